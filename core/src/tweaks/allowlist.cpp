#include "tweaks/allowlist.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "base/unicode.h"

namespace kes::tweaks::allowlist {

namespace {

using base::pyjson::JsonArray;
using base::pyjson::JsonKind;
using base::pyjson::JsonObject;
using base::pyjson::JsonStr;
using base::pyjson::JsonValue;
using reg::Hive;

using Check = Result<void, std::string>;
template <class T> using Field = Result<T, std::string>;
using Source = std::optional<std::string_view>;

constexpr std::string_view kStartupApproved =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved";
constexpr std::string_view kStartupSubkeys[] = {"Run", "Run32", "StartupFolder"};
// A startup-approval value is a 4-byte state followed by an 8-byte time.
constexpr std::size_t kStartupValueBytes = 12;

constexpr std::string_view kDuplicateScheme = "6f3d8a52-1c7e-4b9a-9d2f-5e0c4b7a1e93";
constexpr std::string_view kPowerModes[] = {
    "00000000-0000-0000-0000-000000000000",
    "961cc777-2547-4f9d-8174-7d86181b8a7a",
    "3af9b8d9-7c97-431d-ad78-34a8bfea439f",
    "ded574b5-45a0-4f42-8737-46345c09c238",
};
constexpr std::string_view kProcessorSubgroup = "54533251-82be-4824-96c1-47b60b740d00";
constexpr std::string_view kProcessorSettings[] = {
    "893dee8e-2bef-41e0-89c6-b55d0929964c",
    "bc5038f7-23e0-4960-96da-33abaf5935ec",
};

constexpr std::int64_t kU32Max = std::numeric_limits<std::uint32_t>::max();
constexpr std::int64_t kI32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();

template <std::size_t N> bool one_of(std::string_view text, const std::string_view (&choices)[N]) {
    return std::find(std::begin(choices), std::end(choices), text) != std::end(choices);
}

template <class... Parts> std::size_t hash_parts(const Parts&... parts) {
    std::size_t seed = 0;
    ((seed ^= std::hash<Parts>{}(parts) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2)), ...);
    return seed;
}

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Pairs of hexadecimal digits in either case; the empty text is no bytes.
bool is_hex_text(std::string_view text) {
    return text.size() % 2 == 0 && std::all_of(text.begin(), text.end(), is_hex_digit);
}

bool is_guid(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !is_hex_digit(text[i])) return false;
    }
    return true;
}

// A leading "+" is allowed; a sign of its own or an overflow is not a number.
std::string_view without_plus(std::string_view text) {
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    return text;
}

template <class T> std::optional<T> parse_number(std::string_view text) {
    text = without_plus(text);
    T number{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

// A string without unpaired surrogates.
const std::string* plain(const JsonValue& value) {
    const JsonStr* text = value.as_str();
    return text && !text->units() ? &text->text() : nullptr;
}

bool int_within(const JsonValue& value, std::int64_t low, std::int64_t high) {
    const std::string* text = value.as_int();
    const auto number = text ? parse_number<std::int64_t>(*text) : std::nullopt;
    return number && *number >= low && *number <= high;
}

Unexpected<std::string> missing(std::string_view name) {
    return fail(fmt::format("\"{}\" is missing", name));
}

Unexpected<std::string> wrong(std::string_view name, std::string_view what) {
    return fail(fmt::format("\"{}\" must be {}", name, what));
}

Field<const std::string*> plain_field(const JsonObject& op, std::string_view name) {
    const JsonValue* value = op.find(name);
    if (!value) return missing(name);
    if (const std::string* text = plain(*value)) return text;
    return wrong(name, "a plain string");
}

// A registry value's name, which may hold an unpaired surrogate (WTF-8).
Field<std::string> name_field(const JsonObject& op, std::string_view name) {
    const JsonValue* value = op.find(name);
    if (!value) return missing(name);
    if (const base::pyjson::JsonStr* text = value->as_str()) return text->wtf8();
    return wrong(name, "a string");
}

Field<bool> bool_field(const JsonObject& op, std::string_view name) {
    const JsonValue* value = op.find(name);
    if (!value) return missing(name);
    if (!value->as_bool()) return wrong(name, "true or false");
    return *value->as_bool();
}

Field<std::int64_t> int_field(const JsonObject& op, std::string_view name) {
    const JsonValue* value = op.find(name);
    if (!value) return missing(name);
    const std::string* text = value->as_int();
    const auto number = text ? parse_number<std::int64_t>(*text) : std::nullopt;
    if (!number) return wrong(name, "a signed 64-bit integer");
    return *number;
}

Field<Hive> hive_field(const JsonObject& op) {
    const JsonValue* value = op.find("hive");
    if (!value) return missing("hive");
    const std::string* text = plain(*value);
    if (text && *text == "HKCU") return Hive::CurrentUser;
    if (text && *text == "HKLM") return Hive::LocalMachine;
    return wrong("hive", "\"HKCU\" or \"HKLM\"");
}

Field<const std::string*> guid_field(const JsonObject& op, std::string_view name) {
    auto text = plain_field(op, name);
    if (!text) return fail(text.error());
    if (!is_guid(**text)) return wrong(name, "a GUID text");
    return *text;
}

std::string_view hive_text(Hive hive) {
    return hive == Hive::CurrentUser ? "HKCU" : "HKLM";
}

std::string describe(const RegValueRef& ref) {
    return fmt::format("{}\\{} value \"{}\"", hive_text(ref.hive), ref.path, ref.name);
}

// {"hex": text} and nothing else.
bool is_hex_object(const JsonValue& value) {
    const JsonObject* object = value.as_object();
    if (!object || object->entries.size() != 1) return false;
    const JsonValue* hex = object->find("hex");
    const std::string* text = hex ? plain(*hex) : nullptr;
    return text && is_hex_text(*text);
}

bool all_strings(const JsonValue& value) {
    const JsonArray* items = value.as_array();
    return items &&
           std::all_of(items->begin(), items->end(), [](const JsonValue& item) { return item.as_str(); });
}

// The stored value must be the JSON form of data of that registry type.
Check value_fits(const JsonValue& value, std::int64_t type) {
    switch (type) {
    case reg::kRegNone:
    case reg::kRegBinary:
        if (value.is_null() || is_hex_object(value)) return {};
        return wrong("value", "null or {\"hex\": an even number of hexadecimal digits}");
    case reg::kRegSz:
    case reg::kRegExpandSz:
        if (value.as_str()) return {};
        return wrong("value", "a string");
    case reg::kRegDword:
        if (int_within(value, 0, kU32Max)) return {};
        return wrong("value", "an integer from 0 to 4294967295");
    case reg::kRegMultiSz:
        if (all_strings(value)) return {};
        return wrong("value", "a list of strings");
    case reg::kRegQword: {
        const std::string* text = value.as_int();
        if (text && parse_number<std::uint64_t>(*text)) return {};
        return wrong("value", "an integer from 0 to 18446744073709551615");
    }
    default:
        return wrong("type", "one of the registry types 0, 1, 2, 3, 4, 7 and 11");
    }
}

Check stored_value_fits(const JsonObject& op) {
    auto type = int_field(op, "type");
    if (!type) return fail(type.error());
    static const JsonValue kNull;
    const JsonValue* value = op.find("value");
    return value_fits(value ? *value : kNull, *type);
}

struct RegOp {
    RegValueRef ref;
    bool existed = false;
    std::int64_t type = 0; // when it existed
};

// The fields every stored registry operation has; the value is looked at only when it existed.
Field<RegOp> read_reg_op(const JsonValue& value) {
    const JsonObject* op = value.as_object();
    if (!op) return fail(std::string("a registry operation must be an object"));
    auto kind = plain_field(*op, "op");
    if (!kind) return fail(kind.error());
    if (**kind != "reg") return wrong("op", "\"reg\"");
    auto hive = hive_field(*op);
    if (!hive) return fail(hive.error());
    auto path = plain_field(*op, "path");
    if (!path) return fail(path.error());
    auto name = name_field(*op, "name");
    if (!name) return fail(name.error());
    auto key_existed = bool_field(*op, "key_existed");
    if (!key_existed) return fail(key_existed.error());
    auto existed = bool_field(*op, "existed");
    if (!existed) return fail(existed.error());
    std::int64_t type = 0;
    if (*existed) {
        auto fits = stored_value_fits(*op);
        if (!fits) return fail(fits.error());
        type = *int_field(*op, "type");
    }
    return RegOp{
        {*hive, base::unicode::ascii_lower(**path), base::unicode::ascii_lower(*name)}, *existed, type};
}

// A value that existed is restored only with a type the catalogue writes at that value.
Check type_written_there(const Allowlist& list, const RegOp& op) {
    const auto found = list.registry_values.find(op.ref);
    if (found == list.registry_values.end())
        return fail(fmt::format("{} is not one any tweak changes", describe(op.ref)));
    if (!op.existed || (found->second & type_bit(op.type))) return {};
    return fail(fmt::format("{} is never written with type {}", describe(op.ref), op.type));
}

bool is_startup_key(std::string_view lower_path) {
    const std::string prefix = base::unicode::ascii_lower(kStartupApproved) + "\\";
    if (!lower_path.starts_with(prefix)) return false;
    const std::string_view subkey = lower_path.substr(prefix.size());
    return std::any_of(std::begin(kStartupSubkeys), std::end(kStartupSubkeys),
                       [&](std::string_view name) { return subkey == base::unicode::ascii_lower(name); });
}

// The startup switch stores each approval value it changes, binary data of a fixed size.
Check startup_value_fits(const JsonObject& op, bool existed) {
    if (!existed) return {};
    const JsonValue* type = op.find("type");
    if (!type || !int_within(*type, reg::kRegBinary, reg::kRegBinary))
        return wrong("type", "3 for a startup value");
    const JsonValue* value = op.find("value");
    const JsonObject* object = value ? value->as_object() : nullptr;
    const JsonValue* hex = object ? object->find("hex") : nullptr;
    const std::string* text = hex ? plain(*hex) : nullptr;
    if (!text || !is_hex_text(*text) || text->size() != 2 * kStartupValueBytes)
        return wrong("value", "12 bytes of hexadecimal text for a startup value");
    return {};
}

Check check_reg(const Allowlist& list, const JsonValue& value, Source source) {
    auto op = read_reg_op(value);
    if (!op) return fail(op.error());
    if (list.registry_values.contains(op->ref)) return type_written_there(list, *op);
    if (source == "startup" && is_startup_key(op->ref.path))
        return startup_value_fits(*value.as_object(), op->existed);
    return fail(fmt::format("{} is not one any tweak changes", describe(op->ref)));
}

Check check_reg_flag(const Allowlist& list, const JsonObject& op) {
    auto hive = hive_field(op);
    if (!hive) return fail(hive.error());
    auto path = plain_field(op, "path");
    if (!path) return fail(path.error());
    auto name = plain_field(op, "name");
    if (!name) return fail(name.error());
    auto key = plain_field(op, "key");
    if (!key) return fail(key.error());
    for (std::string_view flag : {"had_key", "value_existed", "key_existed"}) {
        auto present = bool_field(op, flag);
        if (!present) return fail(present.error());
    }
    const JsonValue* old = op.find("old");
    if (old && !old->is_null() && !old->as_str()) return wrong("old", "null or a string");
    const ListEntryRef ref{*hive, base::unicode::ascii_lower(**path), base::unicode::ascii_lower(**name),
                           **key};
    if (list.list_entries.contains(ref)) return {};
    return fail(fmt::format("entry \"{}\" of {}\\{} value \"{}\" is not one any tweak sets", ref.entry,
                            hive_text(ref.hive), ref.path, ref.name));
}

Check check_spi(const Allowlist& list, const JsonObject& op) {
    auto set = int_field(op, "set");
    if (!set) return fail(set.error());
    if (*set < 0 || *set > kU32Max) return wrong("set", "an unsigned 32-bit number");
    auto value = bool_field(op, "value");
    if (!value) return fail(value.error());
    if (list.spi_set_codes.contains(static_cast<std::uint32_t>(*set))) return {};
    return fail(fmt::format("\"set\" {} is not the set code of a system parameter any tweak switches", *set));
}

Check check_flag_only(const JsonObject& op, std::string_view name) {
    auto flag = bool_field(op, name);
    if (!flag) return fail(flag.error());
    return {};
}

Check check_mouse(const Allowlist& list, const JsonObject& op) {
    const JsonValue* live = op.find("live");
    if (!live) return missing("live");
    const JsonArray* params = live->as_array();
    if (!params || params->size() != 3 ||
        !std::all_of(params->begin(), params->end(),
                     [](const JsonValue& param) { return int_within(param, kI32Min, kI32Max); }))
        return wrong("live", "a list of three signed 32-bit integers");
    const JsonValue* reg = op.find("reg");
    if (!reg) return missing("reg");
    const JsonArray* values = reg->as_array();
    if (!values || values->size() != 3) return wrong("reg", "a list of three registry operations");
    for (std::size_t i = 0; i < values->size(); ++i) {
        auto value = read_reg_op((*values)[i]);
        if (!value) return fail(fmt::format("reg[{}]: {}", i, value.error()));
        if (!list.mouse_values.contains(value->ref))
            return fail(fmt::format("reg[{}]: {} is not a mouse value", i, describe(value->ref)));
        if (auto typed = type_written_there(list, *value); !typed)
            return fail(fmt::format("reg[{}]: {}", i, typed.error()));
    }
    return {};
}

Check check_power(const JsonObject& op) {
    auto previous = guid_field(op, "previous");
    if (!previous) return fail(previous.error());
    const JsonValue* created = op.find("created");
    if (!created || created->is_null()) return {};
    const std::string* text = plain(*created);
    if (text && base::unicode::ascii_lower(*text) == kDuplicateScheme) return {};
    return wrong("created", "null or the program's own copy of the high-performance plan");
}

Check check_power_ac_mode(const JsonObject& op) {
    auto previous = plain_field(op, "previous");
    if (!previous) return fail(previous.error());
    if (one_of(base::unicode::ascii_lower(**previous), kPowerModes)) return {};
    return wrong("previous", "a power-mode identifier");
}

// One (subgroup, setting, value) triple of a plugged-in processor setting; gives the setting.
Field<std::string_view> processor_setting(const JsonValue& value) {
    const JsonArray* triple = value.as_array();
    if (!triple || triple->size() != 3)
        return fail(std::string("each of \"values\" must be a list of three"));
    const std::string* subgroup = plain((*triple)[0]);
    if (!subgroup || *subgroup != kProcessorSubgroup)
        return fail(std::string("each of \"values\" must name the processor power subgroup"));
    const std::string* setting = plain((*triple)[1]);
    if (!setting || !one_of(*setting, kProcessorSettings))
        return fail(std::string("each of \"values\" must name a processor state setting"));
    if (!int_within((*triple)[2], 0, 100)) return fail(std::string("each of \"values\" must set 0 to 100"));
    return std::string_view(*setting);
}

Check check_power_ac_index(const JsonObject& op) {
    auto scheme = guid_field(op, "scheme");
    if (!scheme) return fail(scheme.error());
    const JsonValue* values = op.find("values");
    if (!values) return missing("values");
    const JsonArray* triples = values->as_array();
    if (!triples || triples->empty() || triples->size() > 2)
        return wrong("values", "a list of one or two triples");
    std::vector<std::string_view> settings;
    for (const JsonValue& triple : *triples) {
        auto setting = processor_setting(triple);
        if (!setting) return fail(setting.error());
        if (std::find(settings.begin(), settings.end(), *setting) != settings.end())
            return fail(fmt::format("\"values\" names setting {} twice", *setting));
        settings.push_back(*setting);
    }
    return {};
}

Check check(const Allowlist& list, const JsonValue& value, Source source) {
    const JsonObject* op = value.as_object();
    if (!op || op->entries.empty()) return fail(std::string("an operation must be an object with entries"));
    auto kind = plain_field(*op, "op");
    if (!kind) return fail(kind.error());
    const std::string& name = **kind;
    if (name == "reg") return check_reg(list, value, source);
    if (name == "reg_flag") return check_reg_flag(list, *op);
    if (name == "spi") return check_spi(list, *op);
    if (name == "spi_anim") return check_flag_only(*op, "value");
    if (name == "mouse") return check_mouse(list, *op);
    if (name == "sticky_hotkey") return check_flag_only(*op, "was_on");
    if (name == "power") return check_power(*op);
    if (name == "power_ac_mode") return check_power_ac_mode(*op);
    if (name == "power_ac_index") return check_power_ac_index(*op);
    return fail(fmt::format("unknown operation \"{}\"", name));
}

} // namespace

std::size_t RefHash::operator()(const RegValueRef& ref) const {
    return hash_parts(ref.hive, ref.path, ref.name);
}

std::size_t RefHash::operator()(const ListEntryRef& ref) const {
    return hash_parts(ref.hive, ref.path, ref.name, ref.entry);
}

TypeBits type_bit(std::int64_t type) {
    return type >= 0 && type < 32 ? TypeBits{1} << type : 0;
}

Allowlist build(const TweakCatalogue& catalogue) {
    Allowlist list;
    for (const TweakEntry* entry : all_entries(catalogue)) {
        for (const TweakStep& step : entry->steps) {
            if (const auto* value = std::get_if<RegistryValue>(&step)) {
                const bool dword = std::holds_alternative<std::uint32_t>(value->data);
                list.registry_values[{value->hive, base::unicode::ascii_lower(value->path),
                                      base::unicode::ascii_lower(value->name)}] |=
                    type_bit(dword ? reg::kRegDword : reg::kRegSz);
            } else if (const auto* item = std::get_if<ListEntry>(&step)) {
                list.list_entries.insert({item->hive, base::unicode::ascii_lower(item->path),
                                          base::unicode::ascii_lower(item->name), std::string(item->entry)});
            }
        }
    }
    for (std::string_view name : kMouseValueNames) {
        const RegValueRef ref{Hive::CurrentUser, base::unicode::ascii_lower(kMouseKey),
                              base::unicode::ascii_lower(name)};
        list.registry_values[ref] |= type_bit(reg::kRegSz); // the mouse step writes strings
        list.mouse_values.insert(ref);
    }
    list.spi_set_codes = spi_codes();
    return list;
}

const Allowlist& instance() {
    static const Allowlist list = build(catalogue(kEveryBuild));
    return list;
}

Result<void, std::string> verdict(const JsonValue& op, Source source) {
    return check(instance(), op, source);
}

bool check_op(const JsonValue& op, Source source) {
    return verdict(op, source).ok();
}

} // namespace kes::tweaks::allowlist

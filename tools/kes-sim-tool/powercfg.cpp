/*
 * Answers a simulated powercfg run from the JSON section it is handed. The entry point at the end
 * strips the option's prefix, finds the option in a command table and passes the remaining
 * arguments to one handler. A handler checks its arguments, looks up the plan by GUID, and then
 * either formats text or edits the section in place. The section is the only state the handlers
 * share, so each must finish its checks before its first edit and report that edit through the
 * changed flag.
 */
#include "powercfg.h"

#include <algorithm>
#include <charconv>
#include <random>
#include <string_view>

#include <fmt/format.h>

#include "system/power.h"

namespace kes::sim_tool {

namespace {

using base::pyjson::JsonArray;
using base::pyjson::JsonInt;
using base::pyjson::JsonObject;
using base::pyjson::JsonStr;
using base::pyjson::JsonValue;

// These texts carry no line end; failure() appends the CR LF.
constexpr std::string_view kDoesNotExist = "The power scheme, subgroup or setting specified does not exist.";
constexpr std::string_view kInvalidParameters = "Invalid Parameters -- try \"/?\" for help";
constexpr std::string_view kAlreadyExists = "Unable to perform operation. An unexpected error (0xb7) has "
                                            "occurred: Cannot create a file when that file already exists.";
constexpr std::string_view kDeleteActive =
    "Unable to perform operation. An unexpected error (0x5) has occurred: Access is denied.";

// The alias is only printed by query. Lookups compare GUIDs, so an alias given as an argument is
// not resolved.
struct Named {
    std::string_view guid;
    std::string_view name;
    std::string_view alias;
};

struct Alias {
    std::string_view guid;
    std::string_view alias;
};

// Both bounds are inclusive. A setting without an entry in kRanges accepts any 32-bit index and
// prints no range.
struct SettingRange {
    std::string_view guid;
    std::uint32_t minimum;
    std::uint32_t maximum;
    std::string_view units;
};

using system::power::guid_text;
using system::power::kBalancedPlan;
using system::power::kHighPerformancePlan;
using system::power::kMaxProcessorState;
using system::power::kMinProcessorState;
using system::power::kProcessorSubgroup;
using system::power::parse_guid;

constexpr Alias kSchemeAliases[] = {
    {kBalancedPlan, "SCHEME_BALANCED"},
    {"a1841308-3541-4fab-bc81-f71556f20b4a", "SCHEME_MAX"}, // Power saver
    {kHighPerformancePlan, "SCHEME_MIN"},
};
constexpr Named kSubgroups[] = {
    {kProcessorSubgroup, "Processor power management", "SUB_PROCESSOR"},
};
constexpr Named kSettings[] = {
    {kMinProcessorState, "Minimum processor state", "PROCTHROTTLEMIN"},
    {kMaxProcessorState, "Maximum processor state", "PROCTHROTTLEMAX"},
};
constexpr SettingRange kRanges[] = {
    {kMinProcessorState, 0, 100, "%"},
    {kMaxProcessorState, 0, 100, "%"},
};

// Folds ASCII letters only and ignores the locale, which is enough for GUID digits and option
// names.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return out;
}

bool same_guid(std::string_view a, std::string_view b) {
    return lower(a) == lower(b);
}

// Works for a table whose entries have a guid member. The result points into the constant table
// and stays valid for the whole run; null means the GUID is not listed.
template <class T, std::size_t N> const T* find_named(const T (&table)[N], std::string_view guid) {
    const auto* found = std::find_if(std::begin(table), std::end(table),
                                     [&](const T& entry) { return same_guid(entry.guid, guid); });
    return found == std::end(table) ? nullptr : found;
}

ToolAnswer answer(std::string out, bool changed = false) {
    return {0, std::move(out), changed};
}

// Reports the section as unchanged, so a handler may return this only while it has edited nothing.
ToolAnswer failure(std::string_view text) {
    return {1, std::string(text) + "\r\n", false};
}

// A missing key and a value of another type both come back as an empty string, which spares
// callers the null checks.
std::string text_field(const JsonObject& object, std::string_view key) {
    const JsonValue* value = object.find(key);
    const JsonStr* str = value ? value->as_str() : nullptr;
    return str ? str->text() : std::string();
}

bool is_hidden(const JsonObject& plan) {
    const JsonValue* hidden = plan.find("hidden");
    return hidden && hidden->as_bool() && *hidden->as_bool();
}

// Guarantees callers an array: a missing "plans", or one of another type, is replaced by an empty
// list. The reference points into the section, so edits through it are edits of the state.
JsonArray& plans(JsonObject& power) {
    JsonValue* list = power.find("plans");
    if (!list || !list->as_array()) {
        power.set("plans", JsonValue(JsonArray{}));
        list = power.find("plans");
    }
    return *list->as_array();
}

// The plan with that GUID; a hidden one only when asked for, as only copying reaches those.
JsonObject* find_plan(JsonObject& power, std::string_view guid, bool with_hidden) {
    for (JsonValue& value : plans(power)) {
        JsonObject* plan = value.as_object();
        if (!plan || !same_guid(text_field(*plan, "guid"), guid)) continue;
        // The first match decides. A hidden plan ends the search with null, so to the caller it
        // looks the same as an unknown GUID.
        if (is_hidden(*plan) && !with_hidden) return nullptr;
        return plan;
    }
    return nullptr;
}

// An object entry whose key is that GUID in either case.
JsonObject* find_guid_key(JsonObject* object, std::string_view guid) {
    if (!object) return nullptr;
    for (auto& entry : object->entries) {
        if (same_guid(entry.key.text(), guid)) return entry.value.as_object();
    }
    return nullptr;
}

// A setting index as the tool reads it: decimal, or hexadecimal after "0x".
std::optional<std::uint32_t> parse_index(std::string_view text) {
    int base = 10;
    // The prefix counts only with something after it: "0x64" becomes "64" in base 16, giving 100,
    // while a bare "0x" stays decimal and fails below at the "x".
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    std::uint32_t value = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text must be consumed, so "50%" is refused. For an unsigned value from_chars also
    // refuses a minus sign, and it reports 4294967296 as out of range.
    if (text.empty() || error != std::errc() || stop != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string scheme_line(const JsonObject& plan) {
    return fmt::format("Power Scheme GUID: {}  ({})", text_field(plan, "guid"), text_field(plan, "name"));
}

// With named null the text ends after the GUID, without a friendly name or an alias line.
std::string guid_line(std::string_view indent, std::string_view label, std::string_view guid,
                      const Named* named) {
    std::string line = fmt::format("{}{} GUID: {}", indent, label, guid);
    if (named) line += fmt::format("  ({})\r\n{}  GUID Alias: {}", named->name, indent, named->alias);
    return line + "\r\n";
}

std::string setting_lines(std::string_view guid, const JsonObject& values) {
    std::string out = guid_line("    ", "Power Setting", guid, find_named(kSettings, guid));
    if (const SettingRange* range = find_named(kRanges, guid)) {
        out += fmt::format("      Minimum Possible Setting: 0x{:08x}\r\n      Maximum Possible Setting: "
                           "0x{:08x}\r\n      Possible Settings increment: 0x00000001\r\n      Possible "
                           "Settings units: {}\r\n",
                           range->minimum, range->maximum, range->units);
    }
    // An index prints as eight hexadecimal digits, so 100 shows as 0x00000064. One without a
    // usable number prints as zero.
    out += fmt::format("    Current AC Power Setting Index: 0x{:08x}\r\n",
                       base::pyjson::int_as<std::uint32_t>(values.find("ac")).value_or(0));
    out += fmt::format("    Current DC Power Setting Index: 0x{:08x}\r\n",
                       base::pyjson::int_as<std::uint32_t>(values.find("dc")).value_or(0));
    return out;
}

std::string query_text(const JsonObject& plan) {
    const std::string guid = text_field(plan, "guid");
    std::string out = scheme_line(plan) + "\r\n";
    if (const Alias* alias = find_named(kSchemeAliases, guid))
        out += fmt::format("  GUID Alias: {}\r\n", alias->alias);
    const JsonValue* settings = plan.find("settings");
    if (!settings || !settings->as_object()) return out;
    for (const auto& subgroup : settings->as_object()->entries) {
        const JsonObject* members = subgroup.value.as_object();
        if (!members) continue;
        out += guid_line("  ", "Subgroup", subgroup.key.text(), find_named(kSubgroups, subgroup.key.text()));
        for (const auto& setting : members->entries) {
            if (const JsonObject* values = setting.value.as_object())
                out += setting_lines(setting.key.text(), *values);
        }
        out += "\r\n";
    }
    return out;
}

std::string new_guid() {
    std::random_device random;
    platform::Guid guid;
    guid.data1 = random();
    guid.data2 = static_cast<std::uint16_t>(random());
    // The top four bits are fixed to 4, the version of a random GUID: 0xabcd is masked to 0x0bcd
    // and becomes 0x4bcd.
    guid.data3 = static_cast<std::uint16_t>((random() & 0x0fff) | 0x4000);
    for (auto& byte : guid.data4)
        byte = static_cast<std::uint8_t>(random());
    // The top two bits are fixed to binary 10, the GUID variant, so 0xff becomes 0xbf.
    guid.data4[0] = static_cast<std::uint8_t>((guid.data4[0] & 0x3f) | 0x80);
    return guid_text(guid);
}

using Args = std::vector<std::string>;

ToolAnswer get_active(JsonObject& power, const Args& args) {
    if (!args.empty()) return failure(kInvalidParameters);
    const JsonObject* plan = find_plan(power, text_field(power, "active"), false);
    if (!plan) return failure(kDoesNotExist);
    return answer(scheme_line(*plan) + "\r\n");
}

ToolAnswer list(JsonObject& power, const Args& args) {
    if (!args.empty()) return failure(kInvalidParameters);
    const std::string active = text_field(power, "active");
    std::string out = "\r\nExisting Power Schemes (* Active)\r\n-----------------------------------\r\n";
    for (const JsonValue& value : plans(power)) {
        const JsonObject* plan = value.as_object();
        if (!plan || is_hidden(*plan)) continue;
        out += scheme_line(*plan) + (same_guid(text_field(*plan, "guid"), active) ? " *" : "") + "\r\n";
    }
    return answer(std::move(out));
}

ToolAnswer query(JsonObject& power, const Args& args) {
    if (args.size() > 1) return failure(kInvalidParameters);
    // Without an argument the active plan is the one described.
    const JsonObject* plan = find_plan(power, args.empty() ? text_field(power, "active") : args[0], false);
    if (!plan) return failure(kDoesNotExist);
    return answer(query_text(*plan));
}

ToolAnswer set_active(JsonObject& power, const Args& args) {
    if (args.size() != 1) return failure(kInvalidParameters);
    const JsonObject* plan = find_plan(power, args[0], false);
    if (!plan) return failure(kDoesNotExist);
    // Stores the plan's own spelling of the GUID, so the letter case of the argument does not
    // reach the state.
    power.set_str("active", text_field(*plan, "guid"));
    return answer("", true);
}

ToolAnswer duplicate(JsonObject& power, const Args& args) {
    if (args.empty() || args.size() > 2) return failure(kInvalidParameters);
    const JsonObject* source = find_plan(power, args[0], true);
    if (!source) return failure(kDoesNotExist);
    if (args.size() == 2 && !parse_guid(args[1])) return failure(kInvalidParameters);
    const std::string target = args.size() == 2 ? lower(args[1]) : new_guid();
    // Hidden plans count as well: find_plan stops at the first match, so a second plan with the
    // same GUID could not be reached.
    if (find_plan(power, target, true)) return failure(kAlreadyExists);
    // The edits go to a copy because source points into the plan list, whose elements may move
    // when emplace_back grows it.
    JsonObject copy = *source;
    // Without the "hidden" mark the new plan is visible to the other commands.
    copy.entries.erase(std::remove_if(copy.entries.begin(), copy.entries.end(),
                                      [](const auto& entry) { return entry.key.text() == "hidden"; }),
                       copy.entries.end());
    copy.set_str("guid", target);
    // Must be formatted before the copy is moved into the list.
    const std::string line = scheme_line(copy) + "\r\n";
    plans(power).emplace_back(std::move(copy));
    return answer(line, true);
}

ToolAnswer remove(JsonObject& power, const Args& args) {
    if (args.size() != 1) return failure(kInvalidParameters);
    if (!find_plan(power, args[0], false)) return failure(kDoesNotExist);
    // Refusing the active plan keeps "active" from naming a plan that this command has removed.
    if (same_guid(args[0], text_field(power, "active"))) return failure(kDeleteActive);
    JsonArray& list = plans(power);
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const JsonValue& value) {
                                  const JsonObject* plan = value.as_object();
                                  return plan && same_guid(text_field(*plan, "guid"), args[0]);
                              }),
               list.end());
    return answer("", true);
}

ToolAnswer set_ac_value(JsonObject& power, const Args& args) {
    if (args.size() != 4) return failure(kInvalidParameters);
    // Parsed before the lookups, so a malformed number gives the invalid-parameters text even when
    // the plan is unknown too.
    const auto index = parse_index(args[3]);
    if (!index) return failure(kInvalidParameters);
    JsonObject* plan = find_plan(power, args[0], false);
    JsonValue* settings = plan ? plan->find("settings") : nullptr;
    // The inner call finds the subgroup, the outer one the setting inside it. Null passes through
    // both, so the single check below covers a missing plan, settings object, subgroup or setting.
    JsonObject* values =
        find_guid_key(find_guid_key(settings ? settings->as_object() : nullptr, args[1]), args[2]);
    if (!values) return failure(kDoesNotExist);
    const SettingRange* range = find_named(kRanges, args[2]);
    if (range && (*index < range->minimum || *index > range->maximum)) return failure(kInvalidParameters);
    // Stored in decimal whatever the notation of the argument: "0x32" is saved as 50. The "dc"
    // value is left alone.
    values->set("ac", JsonValue(JsonInt{std::to_string(*index)}));
    return answer("", true);
}

struct Command {
    std::string_view name;
    std::string_view short_name;
    ToolAnswer (*run)(JsonObject&, const Args&);
};

// Names must be in lower case because the option is lowered before it is compared. An empty
// short_name means the command has no short form.
constexpr Command kCommands[] = {
    {"getactivescheme", "", get_active},
    {"list", "l", list},
    {"query", "q", query},
    {"setactive", "s", set_active},
    {"duplicatescheme", "", duplicate},
    {"delete", "d", remove},
    {"setacvalueindex", "", set_ac_value},
};

} // namespace

// For example "/Q" becomes "q" and runs query with no further arguments. A lone "/" is too short,
// and "--list" leaves "-list", which matches no command.
ToolAnswer powercfg(JsonObject& power, const std::vector<std::string>& args) {
    if (args.empty() || args[0].size() < 2 || (args[0][0] != '/' && args[0][0] != '-'))
        return failure(kInvalidParameters);
    const std::string option = lower(std::string_view(args[0]).substr(1));
    const Args rest(args.begin() + 1, args.end());
    for (const Command& command : kCommands) {
        if (option == command.name || (!command.short_name.empty() && option == command.short_name))
            return command.run(power, rest);
    }
    return failure(kInvalidParameters);
}

} // namespace kes::sim_tool

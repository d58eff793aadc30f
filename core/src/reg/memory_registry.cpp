#include "reg/memory_registry.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/utf.h"
#include "platform/files.h"
#include "reg/codec.h"

namespace kes::reg {

namespace {

using base::pyjson::JsonEntry;
using base::pyjson::JsonObject;
using base::pyjson::JsonStr;
using base::pyjson::JsonValue;

constexpr std::uint32_t kFileNotFound = 2;
constexpr std::uint32_t kAccessDenied = 5;
constexpr std::uint32_t kBadPathname = 161;
constexpr std::uint32_t kBadDatabase = 1009;      // ERROR_BADDB: an entry of the object is not understood
constexpr std::uint32_t kRegistryIoFailed = 1016; // a change could not be stored

IoError os_error(std::uint32_t code) {
    return IoError::from_os(code, platform::system_message(code));
}

std::string_view hive_key(Hive hive) {
    return hive == Hive::LocalMachine ? "HKLM" : "HKCU";
}

char16_t lower_ascii(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

char16_t upper_ascii(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
}

bool same_name(std::u16string_view a, std::u16string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char16_t x, char16_t y) { return lower_ascii(x) == lower_ascii(y); });
}

// Windows keeps subkeys in the order of their upper-cased names.
bool name_less(std::u16string_view a, std::u16string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char16_t x, char16_t y) {
        return upper_ascii(x) < upper_ascii(y);
    });
}

std::u16string units_of(const JsonStr& s) {
    return s.units() ? *s.units() : base::utf::to_utf16(s.text());
}

using Path = std::vector<std::u16string>;

// The key names of a path. Empty pieces are skipped, as Windows does, but a leading backslash is
// refused like Windows refuses it.
Result<Path> parse_path(std::string_view path) {
    if (auto checked = check_no_nul(path); !checked) return fail(checked.error());
    if (!path.empty() && path.front() == '\\') return fail(os_error(kBadPathname));
    Path names;
    while (!path.empty()) {
        const std::size_t cut = std::min(path.size(), path.find('\\'));
        if (cut > 0) names.push_back(base::utf::to_utf16(path.substr(0, cut)));
        path.remove_prefix(std::min(path.size(), cut + 1));
    }
    return names;
}

// The path the view reaches: the 32-bit view of HKLM\SOFTWARE is HKLM\SOFTWARE\WOW6432Node.
Result<Path> view_path(Hive hive, std::string_view path, RegView view) {
    auto names = parse_path(path);
    if (!names || hive != Hive::LocalMachine || view != RegView::Bits32) return names;
    if (names->empty() || !same_name((*names)[0], u"SOFTWARE")) return names;
    if (names->size() > 1 && same_name((*names)[1], u"WOW6432Node")) return names;
    names->insert(names->begin() + 1, u"WOW6432Node");
    return names;
}

// same_name of the key's units, read from its text as they come: a scan compares the name with every
// entry of a list, and making each entry's units first would cost an allocation an entry.
bool key_names(const JsonStr& key, std::u16string_view name) {
    if (const std::u16string* units = key.units()) return same_name(*units, name);
    const std::string& text = key.text();
    std::size_t at = 0;
    char16_t pair[2];
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = base::utf::decode_utf8(text, pos, true);
        std::size_t count = 1;
        if (c < 0x10000) {
            pair[0] = static_cast<char16_t>(c);
        } else {
            pair[0] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            pair[1] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
            count = 2;
        }
        for (std::size_t i = 0; i < count; ++i, ++at) {
            if (at == name.size() || lower_ascii(pair[i]) != lower_ascii(name[at])) return false;
        }
    }
    return at == name.size();
}

JsonEntry* find_entry(JsonObject& object, std::u16string_view name) {
    for (JsonEntry& entry : object.entries) {
        if (key_names(entry.key, name)) return &entry;
    }
    return nullptr;
}

const JsonEntry* find_entry(const JsonObject& object, std::u16string_view name) {
    return find_entry(const_cast<JsonObject&>(object), name);
}

} // namespace

// Lists this long are looked up through their index; shorter ones are scanned.
constexpr std::size_t kIndexedLength = 16;

class NameIndex {
public:
    // The first entry of the list with the name, compared without regard to ASCII case.
    const JsonEntry* find(const JsonObject& list, std::u16string_view name, std::uint64_t version) {
        if (list.entries.size() < kIndexedLength) return find_entry(list, name);
        std::lock_guard lock(mutex_);
        // The object may have changed with its version: every list is indexed again.
        if (version != version_) {
            lists_.clear();
            version_ = version;
        }
        auto [at, made] = lists_.try_emplace(&list);
        if (made) {
            for (std::size_t i = 0; i < list.entries.size(); ++i)
                at->second.try_emplace(folded(units_of(list.entries[i].key)), i);
        }
        const auto found = at->second.find(folded(name));
        return found == at->second.end() ? nullptr : &list.entries[found->second];
    }

private:
    static std::u16string folded(std::u16string_view name) {
        std::u16string out(name);
        std::transform(out.begin(), out.end(), out.begin(), lower_ascii);
        return out;
    }

    std::mutex mutex_;
    std::uint64_t version_ = 0;
    std::unordered_map<const JsonObject*, std::unordered_map<std::u16string, std::size_t>> lists_;
};

namespace {

// How a read finds an entry by name: through the registry's index of the object's version, or, in a
// change, which works on a copy of its own, by a scan.
struct Lookup {
    NameIndex* index = nullptr;
    std::uint64_t version = 0;

    const JsonEntry* find(const JsonObject& list, std::u16string_view name) const {
        return index ? index->find(list, name, version) : find_entry(list, name);
    }
};

const JsonObject* field_object(const JsonObject& node, std::string_view field) {
    const JsonValue* value = node.find(field);
    return value ? value->as_object() : nullptr;
}

// The field as an object, created empty when missing; a field of another kind is never overwritten.
Result<JsonObject*> ensure_object(JsonObject& node, std::string_view field) {
    JsonValue* value = node.find(field);
    if (!value) {
        node.set(field, JsonValue(JsonObject{}));
        value = node.find(field);
    }
    if (!value->as_object()) return fail(os_error(kBadDatabase));
    return value->as_object();
}

bool is_denied(const JsonObject& node) {
    const JsonValue* denied = node.find("denied");
    return denied && denied->as_bool() && *denied->as_bool();
}

const JsonObject& empty_key() {
    static const JsonObject empty;
    return empty;
}

// The key at the path. A missing key is error 2; a key at or below one marked "denied" error 5.
Result<const JsonObject*> find_key(const JsonObject& registry, Hive hive, const Path& names,
                                   const Lookup& lookup = {}) {
    const JsonObject* node = field_object(registry, hive_key(hive));
    if (!node) node = &empty_key();
    bool denied = is_denied(*node);
    for (const std::u16string& name : names) {
        const JsonObject* keys = field_object(*node, "keys");
        const JsonEntry* entry = keys ? lookup.find(*keys, name) : nullptr;
        if (!entry) return fail(os_error(kFileNotFound));
        node = entry->value.as_object();
        if (!node) return fail(os_error(kBadDatabase));
        denied = denied || is_denied(*node);
    }
    if (denied) return fail(os_error(kAccessDenied));
    return node;
}

Result<JsonObject*> find_key(JsonObject& registry, Hive hive, const Path& names) {
    auto node = find_key(std::as_const(registry), hive, names);
    if (!node) return fail(node.error());
    return const_cast<JsonObject*>(*node);
}

// The key at the path, with every missing key on the way created.
Result<JsonObject*> create_key(JsonObject& registry, Hive hive, const Path& names) {
    auto hive_node = ensure_object(registry, hive_key(hive));
    if (!hive_node) return fail(hive_node.error());
    JsonObject* node = *hive_node;
    if (is_denied(*node)) return fail(os_error(kAccessDenied));
    for (const std::u16string& name : names) {
        auto keys_node = ensure_object(*node, "keys");
        if (!keys_node) return fail(keys_node.error());
        JsonObject& keys = **keys_node;
        if (JsonEntry* entry = find_entry(keys, name)) {
            node = entry->value.as_object();
            if (!node) return fail(os_error(kBadDatabase));
            if (is_denied(*node)) return fail(os_error(kAccessDenied));
            continue;
        }
        keys.entries.push_back({JsonStr::from_units(name), JsonValue(JsonObject{})});
        node = keys.entries.back().value.as_object();
    }
    return node;
}

bool is_hex_form(const JsonValue& data) {
    const JsonObject* object = data.as_object();
    return object && object->find("hex");
}

// A stored {"type": N, "data": DATA} as the raw value.
Result<RegValue> load_value(const JsonValue& stored) {
    const JsonObject* object = stored.as_object();
    const JsonValue* type_value = object ? object->find("type") : nullptr;
    const JsonValue* data = object ? object->find("data") : nullptr;
    const auto type = base::pyjson::int_as<std::uint32_t>(type_value);
    if (!type || !data) return fail(os_error(kBadDatabase));
    // The hex form holds the raw bytes whatever the type.
    auto bytes = codec::encode_data(*data, is_hex_form(*data) ? kRegBinary : *type);
    if (!bytes) return fail(os_error(kBadDatabase));
    return RegValue{std::move(*bytes), *type};
}

JsonValue stored_value(const RegValue& value) {
    JsonValue data = codec::decode(value);
    const auto back = codec::encode_data(data, value.type);
    if (!back || *back != value.data) {
        data = JsonValue(codec::set_string(JsonObject{}, "hex", codec::to_hex(value.data)));
    }
    JsonObject stored;
    codec::set_u32(stored, "type", value.type);
    stored.set("data", std::move(data));
    return JsonValue(std::move(stored));
}

std::uint32_t count_of(const JsonObject& node, std::string_view field) {
    const JsonObject* object = field_object(node, field);
    return object ? static_cast<std::uint32_t>(object->entries.size()) : 0;
}

Result<void> write_allowed(Hive hive, bool admin) {
    if (hive == Hive::LocalMachine && !admin) return fail(os_error(kAccessDenied));
    return {};
}

// The object in memory, guarded by a lock of its own.
class MemoryStore final : public TreeStore {
public:
    MemoryStore(JsonObject tree, bool admin) : tree_(std::move(tree)), admin_(admin) {}

    void read(const std::function<void(const JsonObject& tree, std::uint64_t version)>& read) override {
        std::lock_guard lock(mutex_);
        read(tree_, version_);
    }

    bool change(const std::function<bool(JsonObject& tree, bool admin)>& change) override {
        std::lock_guard lock(mutex_);
        JsonObject tree = tree_;
        if (change(tree, admin_)) {
            tree_ = std::move(tree);
            ++version_;
        }
        return true;
    }

private:
    std::mutex mutex_;
    JsonObject tree_;
    std::uint64_t version_ = 1;
    const bool admin_;
};

} // namespace

MemoryRegistry::MemoryRegistry(JsonObject tree, bool admin)
    : MemoryRegistry(std::make_shared<MemoryStore>(std::move(tree), admin)) {}

MemoryRegistry::MemoryRegistry(std::shared_ptr<TreeStore> store)
    : store_(std::move(store)), index_(std::make_unique<NameIndex>()) {}

MemoryRegistry::~MemoryRegistry() = default;

template <class T, class Read> Result<T> MemoryRegistry::read(Read fn) {
    std::optional<Result<T>> out;
    store_->read([&](const JsonObject& tree, std::uint64_t version) {
        out.emplace(fn(tree, Lookup{index_.get(), version}));
    });
    return std::move(*out);
}

// Runs change on a registry that is kept only when the change succeeds.
template <class T, class Change> Result<T> MemoryRegistry::change(Change fn) {
    std::optional<Result<T>> out;
    const bool stored = store_->change([&](JsonObject& tree, bool admin) {
        out.emplace(fn(tree, admin));
        return out->ok();
    });
    // A store that could not run the change at all leaves no result of it.
    if (!out || (out->ok() && !stored)) return fail(os_error(kRegistryIoFailed));
    return std::move(*out);
}

Result<bool> MemoryRegistry::key_exists(Hive hive, std::string_view path, RegView view) {
    const auto names = view_path(hive, path, view);
    if (!names) return fail(names.error());
    return read<bool>([&](const JsonObject& registry, const Lookup& lookup) -> Result<bool> {
        const auto key = find_key(registry, hive, *names, lookup);
        if (key) return true;
        if (key.error().kind == IoErrorKind::NotFound) return false;
        return fail(key.error());
    });
}

Result<std::optional<RegValue>> MemoryRegistry::read_value(Hive hive, std::string_view path,
                                                           std::string_view name, RegView view) {
    if (auto checked = check_no_nul(path); !checked) return fail(checked.error());
    const auto names = view_path(hive, path, view);
    if (!names) return fail(names.error());
    return read<std::optional<RegValue>>(
        [&](const JsonObject& registry, const Lookup& lookup) -> Result<std::optional<RegValue>> {
            const auto key = find_key(registry, hive, *names, lookup);
            if (!key) {
                if (key.error().kind == IoErrorKind::NotFound) return std::optional<RegValue>();
                return fail(key.error());
            }
            const JsonObject* values = field_object(**key, "values");
            const JsonEntry* entry = values ? lookup.find(*values, base::utf::to_utf16(name)) : nullptr;
            if (!entry) return std::optional<RegValue>();
            auto value = load_value(entry->value);
            if (!value) return fail(value.error());
            return std::optional<RegValue>(std::move(*value));
        });
}

Result<void> MemoryRegistry::set_value(Hive hive, std::string_view path, std::string_view name,
                                       const RegValue& value) {
    if (auto checked = check_no_nul(path); !checked) return fail(checked.error());
    const auto names = parse_path(path);
    if (!names) return fail(names.error());
    return change<void>([&](JsonObject& registry, bool admin) -> Result<void> {
        if (auto allowed = write_allowed(hive, admin); !allowed) return allowed;
        auto key = create_key(registry, hive, *names);
        if (!key) return fail(key.error());
        auto values = ensure_object(**key, "values");
        if (!values) return fail(values.error());
        if (JsonEntry* entry = find_entry(**values, base::utf::to_utf16(name))) {
            entry->value = stored_value(value);
        } else {
            (*values)->entries.push_back(
                {JsonStr::from_units(base::utf::to_utf16(name)), stored_value(value)});
        }
        return {};
    });
}

namespace {

// An emptied list of subkeys or values goes with its last entry, so deleting what was added leaves
// the key stored as it was before.
void drop_if_empty(JsonObject& key, std::string_view field) {
    auto& entries = key.entries;
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [&](const JsonEntry& e) { return !e.key.units() && e.key.text() == field; });
    if (it != entries.end() && it->value.as_object() && it->value.as_object()->entries.empty())
        entries.erase(it);
}

} // namespace

Result<void> MemoryRegistry::delete_value(Hive hive, std::string_view path, std::string_view name) {
    if (auto checked = check_no_nul(path); !checked) return fail(checked.error());
    const auto names = parse_path(path);
    if (!names) return fail(names.error());
    return change<void>([&](JsonObject& registry, bool admin) -> Result<void> {
        auto key = find_key(registry, hive, *names);
        if (!key) return fail(key.error());
        if (auto allowed = write_allowed(hive, admin); !allowed) return allowed;
        JsonValue* values = (*key)->find("values");
        JsonObject* object = values ? values->as_object() : nullptr;
        const JsonEntry* entry = object ? find_entry(*object, base::utf::to_utf16(name)) : nullptr;
        if (!entry) return fail(os_error(kFileNotFound));
        object->entries.erase(object->entries.begin() + (entry - object->entries.data()));
        drop_if_empty(**key, "values");
        return {};
    });
}

Result<KeyInfo> MemoryRegistry::query_info(Hive hive, std::string_view path) {
    const auto names = parse_path(path);
    if (!names) return fail(names.error());
    return read<KeyInfo>([&](const JsonObject& registry, const Lookup& lookup) -> Result<KeyInfo> {
        const auto key = find_key(registry, hive, *names, lookup);
        if (!key) return fail(key.error());
        return KeyInfo{count_of(**key, "keys"), count_of(**key, "values")};
    });
}

Result<void> MemoryRegistry::delete_key(Hive hive, std::string_view path) {
    auto names = parse_path(path);
    if (!names) return fail(names.error());
    return change<void>([&](JsonObject& registry, bool admin) -> Result<void> {
        auto key = find_key(registry, hive, *names);
        if (!key) return fail(key.error());
        // A hive itself cannot be deleted, nor a key that still has subkeys.
        if (names->empty() || count_of(**key, "keys") != 0) return fail(os_error(kAccessDenied));
        if (auto allowed = write_allowed(hive, admin); !allowed) return allowed;
        const std::u16string name = std::move(names->back());
        names->pop_back();
        auto parent = find_key(registry, hive, *names);
        if (!parent) return fail(parent.error());
        JsonObject& keys = *(*parent)->find("keys")->as_object();
        const JsonEntry* entry = find_entry(keys, name);
        keys.entries.erase(keys.entries.begin() + (entry - keys.entries.data()));
        drop_if_empty(**parent, "keys");
        return {};
    });
}

Result<std::vector<NamedValue>> MemoryRegistry::list_values(Hive hive, std::string_view path, RegView view) {
    const auto names = view_path(hive, path, view);
    if (!names) return fail(names.error());
    return read<std::vector<NamedValue>>(
        [&](const JsonObject& registry, const Lookup& lookup) -> Result<std::vector<NamedValue>> {
            const auto key = find_key(registry, hive, *names, lookup);
            if (!key) return fail(key.error());
            std::vector<NamedValue> out;
            const JsonObject* values = field_object(**key, "values");
            for (const JsonEntry& entry : values ? values->entries : empty_key().entries) {
                auto value = load_value(entry.value);
                if (!value) return fail(value.error());
                out.push_back({base::utf::from_utf16(units_of(entry.key)), std::move(*value)});
            }
            return out;
        });
}

Result<std::vector<std::string>> MemoryRegistry::list_subkeys(Hive hive, std::string_view path,
                                                              RegView view) {
    const auto names = view_path(hive, path, view);
    if (!names) return fail(names.error());
    return read<std::vector<std::string>>(
        [&](const JsonObject& registry, const Lookup& lookup) -> Result<std::vector<std::string>> {
            const auto key = find_key(registry, hive, *names, lookup);
            if (!key) return fail(key.error());
            std::vector<std::u16string> subkeys;
            if (const JsonObject* keys = field_object(**key, "keys")) {
                for (const JsonEntry& entry : keys->entries)
                    subkeys.push_back(units_of(entry.key));
            }
            std::stable_sort(subkeys.begin(), subkeys.end(), name_less);
            std::vector<std::string> out;
            for (const std::u16string& name : subkeys)
                out.push_back(base::utf::from_utf16(name));
            return out;
        });
}

JsonObject MemoryRegistry::snapshot() {
    JsonObject out;
    store_->read([&](const JsonObject& tree, std::uint64_t) { out = tree; });
    return out;
}

} // namespace kes::reg

// kes-driver reg: the registry service with values in the registry codec's JSON form. On Linux it
// acts on the simulated PC, in the Windows build on the machine's registry.

#include <cstdio>
#include <optional>

#include <fmt/format.h>

#include "base/pyjson.h"
#include "base/utf.h"
#include "commands.h"
#include "platform/process.h"
#include "reg/codec.h"
#include "reg/registry.h"

namespace kes::driver {

namespace {

using reg::Hive;
using reg::RegView;

// One line, ASCII only, keys in registry order: stable to compare and to read in any console.
constexpr base::pyjson::DumpOptions kLineOptions{std::nullopt, ", ", ": ", true, false};
constexpr base::pyjson::DumpOptions kExportOptions{2, ",", ": ", true, false};

struct RegArgs {
    std::string action;
    Hive hive = Hive::CurrentUser;
    std::string path;
    std::vector<std::string> rest; // name, JSON value
    RegView view = RegView::Bits64;
    std::optional<std::uint32_t> type;
};

std::optional<std::uint32_t> parse_type(const std::string& text) {
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const unsigned long long n = std::stoull(text);
    if (n > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<std::uint32_t>(n);
}

std::optional<RegArgs> parse_args(const Args& args) {
    RegArgs out;
    std::vector<std::string> positional;
    for (std::size_t i = 2; i < args.size(); ++i) {
        const bool has_value = i + 1 < args.size();
        if (args[i] == "--view" && has_value) {
            const std::string& bits = args[++i];
            if (bits != "32" && bits != "64") return std::nullopt;
            out.view = bits == "32" ? RegView::Bits32 : RegView::Bits64;
        } else if (args[i] == "--type" && has_value) {
            out.type = parse_type(args[++i]);
            if (!out.type) return std::nullopt;
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() < 3) return std::nullopt;
    out.action = positional[0];
    if (positional[1] == "HKCU") {
        out.hive = Hive::CurrentUser;
    } else if (positional[1] == "HKLM") {
        out.hive = Hive::LocalMachine;
    } else {
        return std::nullopt;
    }
    out.path = positional[2];
    out.rest.assign(positional.begin() + 3, positional.end());
    return out;
}

void print(std::string text) {
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stdout);
}

int failed(std::string_view text) {
    fmt::print(stderr, "{}\n", text);
    return kFailed;
}

base::pyjson::JsonStr name_str(const std::string& name) {
    return base::pyjson::JsonStr::from_units(base::utf::to_utf16(name));
}

base::pyjson::JsonValue value_json(const reg::RegValue& value) {
    base::pyjson::JsonObject out;
    reg::codec::set_u32(out, "type", value.type);
    out.set("data", reg::codec::decode(value));
    return base::pyjson::JsonValue(std::move(out));
}

// The type a value is written with when none is given: the one its JSON form stands for.
std::uint32_t implied_type(const base::pyjson::JsonValue& value) {
    switch (value.kind()) {
    case base::pyjson::JsonKind::Str:
        return reg::kRegSz;
    case base::pyjson::JsonKind::Array:
        return reg::kRegMultiSz;
    case base::pyjson::JsonKind::Null:
    case base::pyjson::JsonKind::Object:
        return reg::kRegBinary;
    default:
        break;
    }
    const auto classified = reg::codec::classify(value);
    if (classified && !reg::codec::to_unsigned(*classified, 0xFFFFFFFFu) &&
        reg::codec::to_unsigned(*classified, ~std::uint64_t{0})) {
        return reg::kRegQword;
    }
    return reg::kRegDword;
}

int get(reg::Registry& registry, const RegArgs& a) {
    if (a.rest.size() != 1) return usage();
    const auto value = registry.read_value(a.hive, a.path, a.rest[0], a.view);
    if (!value) return failed(value.error().text);
    if (!*value) return failed("the key or the value does not exist");
    print(base::pyjson::dumps(value_json(**value), kLineOptions));
    return kOk;
}

int set(reg::Registry& registry, const RegArgs& a) {
    if (a.rest.size() != 2) return usage();
    const auto value = base::pyjson::loads(a.rest[1]);
    if (!value) {
        fmt::print(stderr, "JSON-VALUE: {} at byte {}\n", value.error().message, value.error().position);
        return kBadArguments;
    }
    const std::uint32_t type = a.type.value_or(implied_type(*value));
    const auto written = reg::codec::encode(registry, a.hive, a.path, a.rest[0], *value, type);
    if (!written) return failed(reg::codec::error_text(written.error()));
    return kOk;
}

int remove(reg::Registry& registry, const RegArgs& a) {
    if (a.rest.size() > 1) return usage();
    const auto deleted = a.rest.empty() ? registry.delete_key(a.hive, a.path)
                                        : registry.delete_value(a.hive, a.path, a.rest[0]);
    if (!deleted) return failed(deleted.error().text);
    return kOk;
}

int list(reg::Registry& registry, const RegArgs& a) {
    if (!a.rest.empty()) return usage();
    const auto subkeys = registry.list_subkeys(a.hive, a.path, a.view);
    if (!subkeys) return failed(subkeys.error().text);
    const auto values = registry.list_values(a.hive, a.path, a.view);
    if (!values) return failed(values.error().text);
    for (const std::string& name : *subkeys) {
        print("key " + base::pyjson::dumps(base::pyjson::JsonValue(name_str(name)), kLineOptions));
    }
    for (const reg::NamedValue& v : *values) {
        print("value " + base::pyjson::dumps(base::pyjson::JsonValue(name_str(v.name)), kLineOptions) + " " +
              base::pyjson::dumps(value_json(v.value), kLineOptions));
    }
    return kOk;
}

// The key and everything below it; a subkey that cannot be read holds {"error": text}.
Result<base::pyjson::JsonObject> export_key(reg::Registry& registry, const RegArgs& a,
                                            const std::string& path) {
    const auto values = registry.list_values(a.hive, path, a.view);
    if (!values) return fail(values.error());
    const auto subkeys = registry.list_subkeys(a.hive, path, a.view);
    if (!subkeys) return fail(subkeys.error());
    base::pyjson::JsonObject value_map;
    for (const reg::NamedValue& v : *values)
        value_map.entries.push_back({name_str(v.name), value_json(v.value)});
    base::pyjson::JsonObject key_map;
    for (const std::string& name : *subkeys) {
        auto sub = export_key(registry, a, path.empty() ? name : path + "\\" + name);
        base::pyjson::JsonObject node = sub ? std::move(*sub) : base::pyjson::JsonObject{};
        if (!sub) node.set_str("error", sub.error().text);
        key_map.entries.push_back({name_str(name), base::pyjson::JsonValue(std::move(node))});
    }
    base::pyjson::JsonObject out;
    out.set("values", base::pyjson::JsonValue(std::move(value_map)));
    out.set("keys", base::pyjson::JsonValue(std::move(key_map)));
    return out;
}

int export_tree(reg::Registry& registry, const RegArgs& a) {
    if (!a.rest.empty()) return usage();
    auto tree = export_key(registry, a, a.path);
    if (!tree) return failed(tree.error().text);
    print(base::pyjson::dumps(base::pyjson::JsonValue(std::move(*tree)), kExportOptions));
    return kOk;
}

} // namespace

int reg_command(const Args& args) {
    const auto a = parse_args(args);
    if (!a) return usage();
    platform::use_binary_stdio();
    const auto registry = reg::make_platform_registry();
    if (a->action == "get") return get(*registry, *a);
    if (a->action == "set") return set(*registry, *a);
    if (a->action == "delete") return remove(*registry, *a);
    if (a->action == "list") return list(*registry, *a);
    if (a->action == "export") return export_tree(*registry, *a);
    return usage();
}

} // namespace kes::driver

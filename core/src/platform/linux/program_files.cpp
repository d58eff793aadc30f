#include "platform/program_files.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>

#include <fmt/format.h>

#include "base/logging.h"
#include "base/unicode.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/linux/sim_pc.h"
#include "platform/linux/sim_state.h"
#include "startup/shell_link.h"
#include "startup/version_resource.h"

namespace kes::platform {

namespace {

constexpr std::string_view kTarget = "kes_core::platform::program_files";

std::string text_of(const base::pyjson::JsonObject& object, std::string_view key) {
    const base::pyjson::JsonValue* value = object.find(key);
    const base::pyjson::JsonStr* text = value ? value->as_str() : nullptr;
    return text ? text->text() : std::string();
}

// The simulated PC's programs by their full path in lower case, made again only for a new version of
// the state: a list of startup programs looks each one up, so a walk per lookup would grow with the
// square of the list.
struct ProgramIndex {
    std::optional<std::uint64_t> version;
    std::unordered_map<std::string, base::pyjson::JsonObject> by_path;
};

std::mutex index_mutex;
ProgramIndex program_index; // guarded by index_mutex

ProgramIndex index_programs(const base::pyjson::JsonObject& state, std::uint64_t version) {
    ProgramIndex index{version, {}};
    if (const base::pyjson::JsonObject* programs = sim::find_section(state, "programs")) {
        for (const base::pyjson::JsonEntry& program : programs->entries) {
            // Of two keys alike but for case, the later one stands.
            if (const base::pyjson::JsonObject* details = program.value.as_object())
                index.by_path.insert_or_assign(base::unicode::to_lower(program.key.text()), *details);
        }
    }
    if (base::logging::enabled(base::logging::Level::Debug))
        base::logging::log(base::logging::Level::Debug, kTarget,
                           fmt::format("Indexed {} programs of the simulated PC", index.by_path.size()));
    return index;
}

// The simulated PC's entry for a program, found by its full path without regard to case.
std::optional<base::pyjson::JsonObject> program_details(std::string_view path) {
    const auto full = full_path(path);
    if (!full) return std::nullopt;
    const std::string wanted = base::unicode::to_lower(*full);
    std::optional<base::pyjson::JsonObject> found;
    sim::read_state([&](const base::pyjson::JsonObject& state, std::uint64_t version) {
        std::lock_guard lock(index_mutex);
        if (program_index.version != version) program_index = index_programs(state, version);
        if (const auto it = program_index.by_path.find(wanted); it != program_index.by_path.end())
            found = it->second;
    });
    return found;
}

} // namespace

std::string shortcut_target(std::string_view path) {
    const auto bytes = read_file(path);
    return bytes ? startup::shell_link::target_path(*bytes) : std::string();
}

// Linux programs carry no version resource; the simulated PC builds one from its table.
std::optional<std::string> version_info(std::string_view path) {
    const auto details = program_details(path);
    if (!details) return std::nullopt;
    startup::version_resource::StringTable table{"040904b0", {}};
    constexpr std::pair<const char*, const char*> kStrings[] = {{"CompanyName", "company"},
                                                                {"FileDescription", "description"},
                                                                {"FileVersion", "version"},
                                                                {"ProductVersion", "version"}};
    for (const auto& [name, key] : kStrings) {
        if (std::string text = text_of(*details, key); !text.empty()) table.strings.emplace_back(name, text);
    }
    return startup::version_resource::build({table}, {0x04B00409});
}

// The program runs from a host folder, which is outside the simulated PC unless placed inside it.
std::optional<std::string> own_exe_path() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return sim::to_windows(exe);
}

std::optional<std::string> env_var_exact(std::string_view name) {
    return sim::env(name);
}

} // namespace kes::platform

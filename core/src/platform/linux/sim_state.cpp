#include "platform/linux/sim_state.h"

#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>

#include <fmt/format.h>

#include "logging.h"
#include "platform/linux/sim_pc.h"
#include "platform/process.h"

namespace kes::platform::sim {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDefaultProfile =
#include "default_profile.inc"
    ;

// When the file was last written and its size, to notice a write by another process.
struct Stamp {
    fs::file_time_type time;
    std::uintmax_t size = 0;
    friend bool operator==(const Stamp&, const Stamp&) = default;
};

struct Loaded {
    fs::path file;
    pyjson::JsonObject state;
    std::optional<Stamp> stamp; // of the file as this process last read or wrote it
};

// ASCII only, so names and texts with unpaired surrogates survive a save.
constexpr pyjson::DumpOptions kStateOptions{1, ",", ": ", true, false};

std::mutex state_mutex;
std::optional<Loaded> loaded; // guarded by state_mutex

pyjson::JsonObject default_state() {
    auto value = pyjson::loads(kDefaultProfile);
    if (!value || !value->as_object()) return {};
    return *value->as_object();
}

std::optional<std::string> read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::optional<Stamp> stamp_of(const fs::path& file) {
    std::error_code ec;
    const auto time = fs::last_write_time(file, ec);
    if (ec) return std::nullopt;
    const auto size = fs::file_size(file, ec);
    if (ec) return std::nullopt;
    return Stamp{time, size};
}

bool save(Loaded& current) {
    std::error_code ec;
    fs::create_directories(current.file.parent_path(), ec);
    const fs::path temp = current.file.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << pyjson::dumps(pyjson::JsonValue(current.state), kStateOptions) << '\n';
        out.flush();
        if (!out) return false;
    }
    fs::rename(temp, current.file, ec);
    current.stamp = stamp_of(current.file);
    return !ec;
}

void set_aside(const fs::path& file, std::string_view reason) {
    const LocalTime t = local_now();
    const fs::path aside = fmt::format("{}.bad-{:04}{:02}{:02}-{:02}{:02}{:02}", file.string(), t.year,
                                       t.month, t.day, t.hour, t.minute, t.second);
    std::error_code ec;
    fs::rename(file, aside, ec);
    logging::warn("kes_core::platform::sim",
                  "Simulated PC state {} was damaged ({}); set aside as {} and reseeded", file.string(),
                  reason, aside.filename().string());
}

pyjson::JsonObject load(const fs::path& file) {
    const auto bytes = read_bytes(file);
    if (!bytes) return default_state();
    auto value = pyjson::loads(*bytes);
    if (value && value->as_object()) return std::move(*value->as_object());
    set_aside(file, value ? "not an object" : value.error().message);
    return default_state();
}

// The Windows tools the core runs, as scripts at their places on the simulated PC.
void install_tools() {
    constexpr std::pair<std::string_view, std::string_view> kTools[] = {
        {"System32\\powercfg.exe", "powercfg"},
        {"System32\\WindowsPowerShell\\v1.0\\powershell.exe", "powershell"},
        {"System32\\wevtutil.exe", "wevtutil"},
    };
    for (const auto& [path, tool] : kTools) {
        if (auto problem = install_tool(path, tool)) {
            logging::warn("kes_core::platform::sim", "Simulated {} not installed: {}", tool, *problem);
        }
    }
    // winget.exe is App Installer's execution alias in the user's folder, not a system program.
    const auto local = env("LOCALAPPDATA");
    const auto problem = local ? install_tool_at(*local + "\\Microsoft\\WindowsApps\\winget.exe", "winget")
                               : std::optional<std::string>("LOCALAPPDATA not set");
    if (problem) logging::warn("kes_core::platform::sim", "Simulated winget not installed: {}", *problem);
}

// The state of the current root, loaded or reloaded as needed; state_mutex must be held.
Loaded& current() {
    const fs::path file = state_file();
    if (loaded && loaded->file == file && stamp_of(file) != loaded->stamp) {
        // A simulated tool (another process) wrote the file: take what it wrote, so that a later
        // save here does not undo it.
        loaded->state = load(file);
        loaded->stamp = stamp_of(file);
    }
    if (!loaded || loaded->file != file) {
        const bool fresh = !fs::exists(file);
        loaded = Loaded{file, load(file), stamp_of(file)};
        if (fresh || !fs::exists(file)) save(*loaded);
        install_tools();
    }
    return *loaded;
}

} // namespace

pyjson::JsonObject default_section(std::string_view key) {
    const pyjson::JsonObject profile = default_state();
    const pyjson::JsonObject* found = find_section(profile, key);
    return found ? *found : pyjson::JsonObject{};
}

fs::path state_file() {
    return root() / "state.json";
}

void read_state(const std::function<void(const pyjson::JsonObject&)>& read) {
    std::lock_guard lock(state_mutex);
    read(current().state);
}

bool change_state(const std::function<bool(pyjson::JsonObject&)>& change) {
    std::lock_guard lock(state_mutex);
    Loaded& state = current();
    pyjson::JsonObject before = state.state;
    if (!change(state.state)) {
        state.state = std::move(before);
        return false;
    }
    return save(state);
}

pyjson::JsonObject& section(pyjson::JsonObject& state, std::string_view key) {
    if (auto* value = state.find(key); value && value->as_object()) return *value->as_object();
    state.set(key, pyjson::JsonValue(pyjson::JsonObject{}));
    return *state.find(key)->as_object();
}

const pyjson::JsonObject* find_section(const pyjson::JsonObject& state, std::string_view key) {
    const auto* value = state.find(key);
    return value ? value->as_object() : nullptr;
}

} // namespace kes::platform::sim

#include "platform/linux/sim_state.h"

#include <chrono>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

#include <fmt/format.h>

#include "base/logging.h"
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

// "%NAME%\\rest" under the simulated folder that NAME names, and that folder; none for another text.
std::optional<std::pair<fs::path, fs::path>> seed_place(std::string_view text) {
    const std::size_t end = text.find('%', 1);
    if (text.empty() || text[0] != '%' || end == std::string_view::npos) return std::nullopt;
    const auto base = env(text.substr(1, end - 1));
    if (!base) return std::nullopt;
    const auto host_base = to_host(*base);
    const auto host = to_host(*base + std::string(text.substr(end + 1)));
    if (!host_base || !host) return std::nullopt;
    return std::pair{*host, *host_base};
}

// The junk a used PC has: temporary files and caches of several ages, each folder on the way as old as
// the file put in it last. Seeded once, with the state, so that what a clean-up removes stays gone.
void seed_junk_files() {
    const pyjson::JsonObject profile = default_state();
    const pyjson::JsonValue* list = profile.find("junk_files");
    if (!list || !list->as_array()) return;
    const auto now = fs::file_time_type::clock::now();
    for (const pyjson::JsonValue& entry : *list->as_array()) {
        const pyjson::JsonObject* file = entry.as_object();
        const pyjson::JsonValue* path = file ? file->find("path") : nullptr;
        const auto bytes = file ? pyjson::int_as<std::uint32_t>(file->find("bytes")) : std::nullopt;
        const auto hours = file ? pyjson::int_as<std::uint32_t>(file->find("age_hours")) : std::nullopt;
        const auto place = path && path->as_str() ? seed_place(path->as_str()->text()) : std::nullopt;
        if (!place || !bytes || !hours) continue;
        const auto& [host, base] = *place;
        std::error_code ec;
        fs::create_directories(host.parent_path(), ec);
        std::ofstream(host, std::ios::binary) << std::string(*bytes, 'x');
        const auto when = now - std::chrono::hours(*hours);
        fs::last_write_time(host, when, ec);
        for (fs::path folder = host.parent_path();
             folder != base && folder.has_relative_path() && folder != root();
             folder = folder.parent_path()) {
            fs::last_write_time(folder, when, ec);
        }
    }
}

// The Windows tools the core runs, as scripts at their places on the simulated PC.
void install_tools() {
    constexpr std::pair<std::string_view, std::string_view> kTools[] = {
        {"System32\\powercfg.exe", "powercfg"},
        {"System32\\WindowsPowerShell\\v1.0\\powershell.exe", "powershell"},
        {"System32\\Dism.exe", "dism"},
        {"System32\\sfc.exe", "sfc"},
        {"System32\\netsh.exe", "netsh"},
        {"System32\\ipconfig.exe", "ipconfig"},
        {"System32\\taskkill.exe", "taskkill"},
        {"System32\\mdsched.exe", "mdsched"},
        {"explorer.exe", "explorer"},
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

// A fresh simulated PC has deleted files in its Recycle Bin and icon cache files beside the thumbnail
// cache, so the Fix-it tools find something to clear and something to leave alone.
void seed_files() {
    const auto drive = env("SystemDrive").value_or("C:");
    const auto local = env("LOCALAPPDATA");
    std::vector<std::pair<std::string, std::string_view>> files = {
        {drive + "\\$Recycle.Bin\\report-draft.docx", "draft of a report, deleted\n"},
        {drive + "\\$Recycle.Bin\\holiday.jpg", "a photo that was deleted\n"},
        {drive + "\\$Recycle.Bin\\old-notes.txt", "notes\n"},
    };
    if (local) {
        const std::string explorer = *local + "\\Microsoft\\Windows\\Explorer\\";
        for (const char* name : {"iconcache_16.db", "iconcache_32.db", "iconcache_256.db", "iconcache_idx.db"})
            files.emplace_back(explorer + name, "icon cache\n");
        files.emplace_back(explorer + "thumbcache_256.db", "thumbnail cache\n");
        files.emplace_back(*local + "\\IconCache.db", "icon cache\n");
    }
    for (const auto& [path, text] : files) {
        const auto host = to_host(path);
        if (!host) continue;
        std::error_code ec;
        fs::create_directories(host->parent_path(), ec);
        std::ofstream out(*host, std::ios::binary | std::ios::trunc);
        out << text;
    }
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
        bool fresh = !fs::exists(file);
        loaded = Loaded{file, load(file), stamp_of(file)};
        fresh = fresh || !fs::exists(file); // a damaged file was set aside and the state reseeded
        // The profile's files are placed once, when the state first holds them: a file the user
        // removes later stays removed.
        const bool new_files = !find_section(loaded->state, "programs");
        if (new_files) {
            loaded->state.set("programs", pyjson::JsonValue(default_section("programs")));
            loaded->state.set("files", pyjson::JsonValue(default_section("files")));
        }
        if (fresh || new_files) {
            place_files(loaded->state);
            save(*loaded);
        }
        if (fresh) seed_junk_files();
        install_tools();
        if (fresh) seed_files();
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

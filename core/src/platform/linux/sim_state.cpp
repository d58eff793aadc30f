#include "platform/linux/sim_state.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/json_file.h"
#include "base/logging.h"
#include "platform/files.h"
#include "platform/linux/host_files.h"
#include "platform/linux/sim_pc.h"
#include "platform/process.h"

namespace kes::platform::sim {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDefaultProfile =
#include "default_profile.inc"
    ;

constexpr std::string_view kTarget = "kes_core::platform::sim";
constexpr std::string_view kTempPrefix = "state-";
constexpr std::string_view kTempSuffix = ".tmp";
// A process keeps the lock for one small read and write; one that keeps it longer is not waited on
// beyond what a busy file of the program's own is.
constexpr std::chrono::milliseconds kLockPatience{1'550};

// Which file was last written, when, and its size, to notice a write by another process. Every save
// makes a new file while the old one still has its name, so two saves in a row never share an inode.
struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    std::int64_t seconds = 0;
    long nanoseconds = 0;
    off_t size = 0;
    friend bool operator==(const Stamp&, const Stamp&) = default;
};

struct Loaded {
    fs::path file;
    base::pyjson::JsonObject state;
    std::optional<Stamp> stamp; // of the file as this process last read or wrote it
    std::uint64_t version = 0;
    // Loaded under the lock: seeded, its stale temporary files removed and its files placed. A state
    // read while another process held the lock is only what that process last saved.
    bool settled = true;
};

// ASCII only, so names and texts with unpaired surrogates survive a save.
constexpr base::pyjson::DumpOptions kStateOptions{1, ",", ": ", true, false};

std::mutex state_mutex;
std::optional<Loaded> loaded;   // guarded by state_mutex
std::uint64_t last_version = 0; // guarded by state_mutex; never given twice, whatever the root
// Warnings made before the program's log was opened (opening it reads the state), told once it is.
std::vector<std::string> held_warnings; // guarded by state_mutex

void warn(std::string message) {
    if (base::logging::enabled(base::logging::Level::Warn))
        return base::logging::warn(kTarget, "{}", message);
    held_warnings.push_back(std::move(message));
}

void tell_held_warnings() {
    if (held_warnings.empty() || !base::logging::enabled(base::logging::Level::Warn)) return;
    for (const std::string& message : std::exchange(held_warnings, {}))
        base::logging::warn(kTarget, "{}", message);
}

base::pyjson::JsonObject default_state() {
    auto value = base::pyjson::loads(kDefaultProfile);
    if (!value || !value->as_object()) return {};
    return *value->as_object();
}

std::optional<Stamp> stamp_of(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return std::nullopt;
    return Stamp{st.st_dev, st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_size};
}

// Holds the state file against other processes (the program, the driver, the simulated tools), waiting
// for another holder up to patience.
Result<FileLock> lock_state(const fs::path& file, std::chrono::milliseconds patience) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    const fs::path lock = base::json_file::lock_path(file.string());
    return lock_host_file(lock, lock.string(), patience);
}

// A temporary file of a save: "state-", six letters or digits, ".tmp".
bool is_temp_name(std::string_view name) {
    return base::json_file::is_temp_name(
        name, kTempPrefix, 6, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", kTempSuffix);
}

// A save killed before its move leaves its temporary file. Saves run under the lock, which the caller
// holds: no other process is writing one now.
void remove_stale_temps(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!is_temp_name(it->path().filename().string())) continue;
        std::error_code removed;
        fs::remove(it->path(), removed);
    }
}

// Writes the state to a new file of a name of its own, then moves it over the state file.
bool save(Loaded& current) {
    std::error_code ec;
    fs::create_directories(current.file.parent_path(), ec);
    std::string temp =
        (current.file.parent_path() / fmt::format("{}XXXXXX{}", kTempPrefix, kTempSuffix)).string();
    const int fd = ::mkstemps(temp.data(), static_cast<int>(kTempSuffix.size()));
    if (fd < 0) return false;
    File out(fd);
    const bool written =
        ::fchmod(fd, 0644) == 0 &&
        out.write_all(base::pyjson::dumps(base::pyjson::JsonValue(current.state), kStateOptions) + "\n").ok();
    out.close();
    if (written) fs::rename(temp, current.file, ec);
    if (!written || ec) {
        std::error_code removed;
        fs::remove(temp, removed);
        return false;
    }
    current.stamp = stamp_of(current.file);
    return true;
}

void set_aside(const fs::path& file, std::string_view reason) {
    std::error_code ec;
    const fs::path aside =
        base::json_file::set_aside_name(file.string(), local_now(), [&](const std::string& name) {
            return fs::exists(fs::symlink_status(name, ec));
        });
    fs::rename(file, aside, ec);
    warn(fmt::format("Simulated PC state {} was damaged ({}); set aside as {} and reseeded", file.string(),
                     reason, aside.filename().string()));
}

struct Read {
    base::pyjson::JsonObject state;
    bool fresh = false; // seeded from the profile: the file was missing or damaged
};

// The state in the file; a file that is missing gives the profile, one that is damaged (unreadable,
// no JSON object, a link loop, a pipe or a folder in its place) is set aside first, under the lock.
Read load(const fs::path& file, bool held) {
    const auto bytes = read_host_file(file);
    if (!bytes) {
        struct stat st {};
        const bool missing = ::lstat(file.c_str(), &st) != 0 && errno == ENOENT;
        if (!missing && held) set_aside(file, bytes.error().text);
        return {default_state(), true};
    }
    auto value = base::pyjson::loads(*bytes);
    if (value && value->as_object()) return {std::move(*value->as_object()), false};
    if (held) set_aside(file, value ? "not an object" : value.error().message);
    return {default_state(), true};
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
    const base::pyjson::JsonObject profile = default_state();
    const base::pyjson::JsonValue* list = profile.find("junk_files");
    if (!list || !list->as_array()) return;
    const auto now = fs::file_time_type::clock::now();
    for (const base::pyjson::JsonValue& entry : *list->as_array()) {
        const base::pyjson::JsonObject* file = entry.as_object();
        const base::pyjson::JsonValue* path = file ? file->find("path") : nullptr;
        const auto bytes = file ? base::pyjson::int_as<std::uint32_t>(file->find("bytes")) : std::nullopt;
        const auto hours = file ? base::pyjson::int_as<std::uint32_t>(file->find("age_hours")) : std::nullopt;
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
            base::logging::warn("kes_core::platform::sim", "Simulated {} not installed: {}", tool, *problem);
        }
    }
    // winget.exe is App Installer's execution alias in the user's folder, not a system program.
    const auto local = env("LOCALAPPDATA");
    const auto problem = local ? install_tool_at(*local + "\\Microsoft\\WindowsApps\\winget.exe", "winget")
                               : std::optional<std::string>("LOCALAPPDATA not set");
    if (problem)
        base::logging::warn("kes_core::platform::sim", "Simulated winget not installed: {}", *problem);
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
        for (const char* name :
             {"iconcache_16.db", "iconcache_32.db", "iconcache_256.db", "iconcache_idx.db"})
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

// The state of the current root, loaded or reloaded as needed; state_mutex must be held, and held tells
// whether the file's lock is. Without it nothing of the root is written: another process may be
// seeding or saving it.
Loaded& current(const fs::path& file, bool held) {
    const bool same_root = loaded && loaded->file == file;
    if (same_root && (loaded->settled || !held) && stamp_of(file) != loaded->stamp) {
        // A simulated tool (another process) wrote the file: take what it wrote, so that a later
        // save here does not undo it.
        loaded->state = load(file, held).state;
        loaded->stamp = stamp_of(file);
        loaded->version = ++last_version;
    }
    if (!same_root && !held) {
        loaded = Loaded{file, load(file, false).state, stamp_of(file), ++last_version, false};
        // Its tools are files of their own, each written only when it differs.
        install_tools();
        return *loaded;
    }
    if (!same_root || (held && !loaded->settled)) {
        remove_stale_temps(file.parent_path());
        Read read = load(file, true);
        const bool fresh = read.fresh;
        loaded = Loaded{file, std::move(read.state), stamp_of(file), ++last_version};
        // The profile's files are placed once, when the state first holds them: a file the user
        // removes later stays removed.
        const bool new_files = !find_section(loaded->state, "programs");
        if (new_files) {
            loaded->state.set("programs", base::pyjson::JsonValue(default_section("programs")));
            loaded->state.set("files", base::pyjson::JsonValue(default_section("files")));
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

base::pyjson::JsonObject default_section(std::string_view key) {
    const base::pyjson::JsonObject profile = default_state();
    const base::pyjson::JsonObject* found = find_section(profile, key);
    return found ? *found : base::pyjson::JsonObject{};
}

fs::path state_file() {
    return root() / "state.json";
}

void read_state(const std::function<void(const base::pyjson::JsonObject&)>& read) {
    read_state([&](const base::pyjson::JsonObject& state, std::uint64_t) { read(state); });
}

void read_state(const std::function<void(const base::pyjson::JsonObject&, std::uint64_t)>& read) {
    std::lock_guard lock(state_mutex);
    tell_held_warnings();
    const fs::path file = state_file();
    // Reading alone needs no lock (every save is a move of a whole file), so it never waits for one:
    // the lock is only tried, so that a first loading may seed the root and tidy it. One that another
    // process holds leaves this reading to what that process last saved, writing nothing. A state
    // loaded and settled whose file is still the one read has nothing to seed or tidy: it is read
    // without trying the lock, which costs a folder check and four system calls a reading.
    if (loaded && loaded->file == file && loaded->settled && stamp_of(file) == loaded->stamp) {
        read(loaded->state, loaded->version);
        return;
    }
    const auto held = lock_state(file, std::chrono::milliseconds(0));
    const Loaded& state = current(file, held.ok());
    read(state.state, state.version);
}

bool change_state(const std::function<bool(base::pyjson::JsonObject&)>& change) {
    // The file's lock is waited for before this process's own, so that a reading on another thread (the
    // UI's) never waits behind a change that waits for another process.
    const fs::path file = state_file();
    const auto held = lock_state(file, kLockPatience);
    std::lock_guard lock(state_mutex);
    tell_held_warnings();
    if (!held) {
        base::logging::warn(kTarget, "Simulated PC state {} not changed: {}", file.string(),
                            held.error().text);
        return false;
    }
    Loaded& state = current(file, true);
    base::pyjson::JsonObject before = state.state;
    if (!change(state.state)) {
        state.state = std::move(before);
        return false;
    }
    state.version = ++last_version;
    return save(state);
}

base::pyjson::JsonObject& section(base::pyjson::JsonObject& state, std::string_view key) {
    if (auto* value = state.find(key); value && value->as_object()) return *value->as_object();
    state.set(key, base::pyjson::JsonValue(base::pyjson::JsonObject{}));
    return *state.find(key)->as_object();
}

const base::pyjson::JsonObject* find_section(const base::pyjson::JsonObject& state, std::string_view key) {
    const auto* value = state.find(key);
    return value ? value->as_object() : nullptr;
}

} // namespace kes::platform::sim

/*
 * Maps the paths, environment and helper programs of a simulated Windows PC onto the Linux host. A
 * drive is a one-letter folder under root(): to_host takes a Windows path apart and finds the host
 * entry without regard to case, and to_windows goes the other way. env answers with the host's
 * value or a derived default, and install_tool builds its target path from it. The installed
 * scripts start kes-sim-tool, while note_exit_code and take_exit_code hand a full 32-bit exit code
 * from one process to another through a file under the root.
 */
#include "platform/linux/sim_pc.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "base/unicode.h"

namespace kes::platform::sim {

namespace fs = std::filesystem;

namespace {

// Unlike a plain getenv test for text, a variable set to nothing is returned as an empty string;
// callers that treat empty as unset test for it themselves.
std::optional<std::string> process_env(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

bool looks_like_windows_path(std::string_view text) {
    // The cast matters: isalpha is undefined for a negative char, which a byte of UTF-8 text can
    // be.
    return text.size() >= 3 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
           is_separator(text[2]);
}

bool iequals_ascii(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The entry of folder whose name matches name without regard to case, or name itself.
fs::path match_entry(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    // The exact spelling wins, which saves reading the folder and settles the choice when two
    // entries differ only in case.
    if (fs::exists(folder / name, ec)) return folder / name;
    const std::string wanted = base::unicode::to_lower(name);
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (base::unicode::to_lower(it->path().filename().string()) == wanted) return it->path();
    }
    // Nothing matched or the folder could not be read: the name is kept as asked, so a path about
    // to be created still gets a host path.
    return folder / name;
}

// The value is that of base with tail appended; with an empty base, tail is the whole value. env
// follows base by calling itself, so a base must never lead back to its own entry.
struct Default {
    std::string_view name;
    std::string_view base; // another variable, or empty for the profile folder's drive
    std::string_view tail;
};

// Simulated defaults, each derived from a variable listed before it.
constexpr std::array<Default, 12> kDefaults{{
    {"SystemDrive", "", "C:"},
    {"SystemRoot", "SystemDrive", "\\Windows"},
    {"windir", "SystemRoot", ""},
    {"USERPROFILE", "SystemDrive", "\\Users\\User"},
    {"HOMEDRIVE", "SystemDrive", ""},
    {"LOCALAPPDATA", "USERPROFILE", "\\AppData\\Local"},
    {"APPDATA", "USERPROFILE", "\\AppData\\Roaming"},
    {"TEMP", "LOCALAPPDATA", "\\Temp"},
    {"TMP", "TEMP", ""},
    {"PROGRAMDATA", "SystemDrive", "\\ProgramData"},
    {"ProgramFiles", "SystemDrive", "\\Program Files"},
    {"ProgramFiles(x86)", "SystemDrive", "\\Program Files (x86)"},
}};

constexpr std::string_view kPathExt = ".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC";

const Default* find_default(std::string_view name) {
    for (const Default& d : kDefaults) {
        if (iequals_ascii(d.name, name)) return &d;
    }
    return nullptr;
}

} // namespace

// KESTRUNE_SIM_ROOT is taken as the whole path, while the other two get a subfolder appended. The
// environment is read again on each call, so a change to it moves the simulated PC at once.
fs::path root() {
    if (auto value = process_env("KESTRUNE_SIM_ROOT"); value && !value->empty()) return fs::path(*value);
    if (auto xdg = process_env("XDG_DATA_HOME"); xdg && !xdg->empty())
        return fs::path(*xdg) / "kestrune/sim-pc";
    const auto home = process_env("HOME");
    return fs::path(home.value_or(".")) / ".local/share/kestrune/sim-pc";
}

namespace {

// A Windows path taken apart: its drive letter and its names, "." dropped and ".." applied, never
// above the drive's root.
struct DrivePath {
    char drive = 'C';
    std::vector<std::string> names;
};

std::optional<DrivePath> split_windows_path(std::string_view windows_path) {
    std::string_view rest = windows_path;
    if (rest.size() >= 4 && is_separator(rest[0]) && is_separator(rest[1]) && rest[2] == '?' &&
        is_separator(rest[3])) {
        rest.remove_prefix(4);
    }
    // A drive letter and colon are required: relative paths and network shares have no host path
    // and end here.
    if (rest.size() < 2 || rest[1] != ':' || !std::isalpha(static_cast<unsigned char>(rest[0]))) {
        return std::nullopt;
    }
    DrivePath parts;
    // Drive folders are named in upper case, and match_entry is not used for them, so "c:\x" and
    // "C:\x" must meet here.
    parts.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
    rest.remove_prefix(2);
    while (!rest.empty()) {
        const auto cut = std::find_if(rest.begin(), rest.end(), is_separator);
        std::string piece(rest.begin(), cut);
        rest.remove_prefix(static_cast<std::size_t>(cut - rest.begin()));
        // Removes the one separator that ended the piece. Doubled separators then give empty
        // pieces, which are skipped: "C:\a\\b\..\c" leaves the names a and c.
        if (!rest.empty()) rest.remove_prefix(1);
        if (piece.empty() || piece == ".") continue;
        if (piece != "..") {
            parts.names.push_back(std::move(piece));
        } else if (!parts.names.empty()) {
            // With no names left, ".." is dropped, so the result cannot climb out of the drive's
            // folder.
            parts.names.pop_back();
        }
    }
    return parts;
}

// The root and the drive's letter joined as one text, as "/" would join them: a path joined to another
// is taken apart into its names first.
std::string drive_text(const DrivePath& parts) {
    std::string host = root().native();
    if (!host.empty() && host.back() != '/') host += '/';
    host += parts.drive;
    return host;
}

fs::path drive_folder(const DrivePath& parts) {
    return fs::path(drive_text(parts));
}

// Made as one text: a path extended name by name would be taken apart again at every step.
fs::path as_written(const DrivePath& parts) {
    std::string host = drive_text(parts);
    for (const std::string& name : parts.names) {
        host += '/';
        host += name;
    }
    return fs::path(std::move(host));
}

} // namespace

// Keeps the spelling given and does not touch the disk, so on a case-sensitive host the result may
// miss an entry that to_host would find.
std::optional<fs::path> to_host_as_written(std::string_view windows_path) {
    const auto parts = split_windows_path(windows_path);
    if (!parts) return std::nullopt;
    return as_written(*parts);
}

std::optional<fs::path> to_host(std::string_view windows_path) {
    const auto parts = split_windows_path(windows_path);
    if (!parts) return std::nullopt;
    // A path that exists as written needs no matching: every folder on its way exists as written too.
    fs::path host = as_written(*parts);
    struct stat st {};
    if (::stat(host.c_str(), &st) == 0) return host;
    // Matching goes folder by folder from the drive down, since each name must be looked up in the
    // folder actually found before it. If the disk has Windows/System32,
    // "C:\WINDOWS\system32\new.txt" becomes C/Windows/System32/new.txt under the root.
    host = drive_folder(*parts);
    for (const std::string& name : parts->names)
        host = match_entry(host, name);
    return host;
}

namespace {

// The part of a host path under the root when neither needs normalising: the root in normal form
// without a trailing separator, the path the root, "/" and names none of which is empty, "." or "..".
std::optional<std::string_view> plain_relative(std::string_view host, std::string_view base) {
    if (base.empty() || base.back() == '/' || fs::path(base).lexically_normal().native() != base) {
        return std::nullopt;
    }
    // The separator test keeps a sibling out: with the root /data/pc, the path /data/pc2/C starts
    // with the same text but is not under it.
    if (host.size() <= base.size() + 1 || !host.starts_with(base) || host[base.size()] != '/') {
        return std::nullopt;
    }
    const std::string_view relative = host.substr(base.size() + 1);
    // The bound is inclusive so that a trailing separator counts: "C/" leaves an empty last piece
    // at start 2, and the path goes to the slower way.
    for (std::size_t start = 0; start <= relative.size();) {
        const std::size_t cut = std::min(relative.find('/', start), relative.size());
        const std::string_view piece = relative.substr(start, cut - start);
        if (piece.empty() || piece == "." || piece == "..") return std::nullopt;
        start = cut + 1;
    }
    return relative;
}

} // namespace

// Gives nothing for a path outside the root or not under a one-letter folder, such as the
// exit-codes folder. With the root /data/pc, /data/pc/C/Users/a.txt becomes "C:\Users\a.txt" and
// /data/pc/C becomes "C:\".
std::optional<std::string> to_windows(const fs::path& host_path) {
    // The walk names every entry this way; splitting the text spares the lexical normalising.
    if (const auto plain = plain_relative(host_path.native(), root().native())) {
        const std::size_t cut = std::min(plain->find('/'), plain->size());
        if (cut != 1 || !std::isalpha(static_cast<unsigned char>((*plain)[0]))) return std::nullopt;
        std::string out = std::string(plain->substr(0, 1)) + ":\\";
        if (cut < plain->size()) out += plain->substr(cut + 1);
        std::replace(out.begin(), out.end(), '/', '\\');
        return out;
    }
    // The slower way for paths with doubled separators, "." or "..", or a root not in normal form.
    // Both sides are normalised as text only; links are not resolved.
    const fs::path relative = host_path.lexically_normal().lexically_relative(root().lexically_normal());
    if (relative.empty() || *relative.begin() == "..") return std::nullopt;
    auto it = relative.begin();
    const std::string drive = it->string();
    if (drive.size() != 1 || !std::isalpha(static_cast<unsigned char>(drive[0]))) return std::nullopt;
    std::string out = drive + ":\\";
    bool first = true;
    for (++it; it != relative.end(); ++it) {
        if (it->empty() || *it == ".") continue;
        if (!first) out += '\\';
        out += it->string();
        first = false;
    }
    return out;
}

namespace {

// Within single quotes the shell takes all but the quote itself literally, so a quote closes the
// text, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shell_quoted(std::string_view text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::optional<std::string> file_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// kes-sim-tool beside this program, else where the build put it; never searched for in the PATH or
// the current folder.
std::optional<fs::path> sim_tool() {
    std::error_code ec;
    const fs::path beside = fs::read_symlink("/proc/self/exe", ec).parent_path() / "kes-sim-tool";
    // If the link could not be read, beside is a bare file name that would be looked up in the
    // current folder; testing ec first prevents that.
    if (!ec && fs::is_regular_file(beside, ec)) return beside;
    const fs::path built = fs::path(KES_SIM_TOOL_DIR) / "kes-sim-tool";
    if (fs::is_regular_file(built, ec)) return built;
    return std::nullopt;
}

} // namespace

// The result is an error text, and nothing means success, here and in install_tool_at.
std::optional<std::string> install_tool(std::string_view windows_relative_path, std::string_view tool) {
    const auto windows = env("SystemRoot");
    if (!windows) return std::string("Windows folder not found");
    return install_tool_at(*windows + "\\" + std::string(windows_relative_path), tool);
}

std::optional<std::string> install_tool_at(std::string_view windows_path, std::string_view tool) {
    const auto program = sim_tool();
    if (!program)
        return std::string("kes-sim-tool was found neither beside this program nor in " KES_SIM_TOOL_DIR);
    const auto script = to_host(windows_path);
    if (!script) return "not a Windows path: " + std::string(windows_path);
    // exec replaces the shell with the tool, so the tool keeps the process id its starter sees,
    // which is the id its exit code note is filed under. The program path is quoted but tool is
    // not, so tool must be one plain shell word.
    const std::string text = "#!/bin/sh\n# " + std::string(tool) + " of the simulated PC\nexec " +
                             shell_quoted(program->string()) + " " + std::string(tool) + " \"$@\"\n";
    // A script that is already right is left alone, so repeated installs write nothing.
    if (file_text(*script) == text) return std::nullopt;
    std::error_code ec;
    fs::create_directories(script->parent_path(), ec);
    // Written beside the target and renamed over it, so that whoever opens the script finds the
    // old text or the whole new one, never a part.
    const fs::path temp = script->string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) return "could not write " + script->string();
    }
    // Set before the rename, so the script can be run from the moment it appears under its name.
    fs::permissions(temp, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec, ec);
    if (!ec) fs::rename(temp, *script, ec);
    if (ec) return "could not install " + script->string() + ": " + ec.message();
    return std::nullopt;
}

namespace {

fs::path exit_code_note(int pid) {
    return root() / "exit-codes" / std::to_string(pid);
}

} // namespace

// Linux passes on only the low 8 bits of an exit status, so the process files its full code under
// its own id before it ends.
void note_exit_code(std::uint32_t code) {
    std::error_code ec;
    // Only the parent folder of this path is used, so the id given here does not matter.
    fs::create_directories(exit_code_note(0).parent_path(), ec);
    std::ofstream(exit_code_note(static_cast<int>(::getpid())), std::ios::trunc) << code;
}

std::optional<std::int32_t> take_exit_code(int pid, int exit_status) {
    const fs::path note = exit_code_note(pid);
    std::ifstream in(note);
    std::uint32_t code = 0;
    const bool read = static_cast<bool>(in >> code);
    in.close();
    std::error_code ec;
    // The note goes even when it could not be parsed, since process ids are reused and a later
    // process must not be given this one.
    if (read || fs::exists(note, ec)) fs::remove(note, ec);
    // The note counts only if its low byte is the status Linux reported: 3010 is 0xBC2, so it goes
    // with status 194. A mismatch means the note does not belong to this exit.
    if (!read || static_cast<int>(code & 0xFF) != exit_status) return std::nullopt;
    return static_cast<std::int32_t>(code);
}

// Names are matched without regard to case only for PATH, PATHEXT and the variables in kDefaults;
// others go to the host's environment as spelled.
std::optional<std::string> env(std::string_view name) {
    // The host's own search path names no Windows folder; the simulated PC searches as Windows does.
    if (iequals_ascii(name, "PATH") || iequals_ascii(name, "PATHEXT")) {
        const bool path = iequals_ascii(name, "PATH");
        auto real = process_env(path ? "PATH" : "PATHEXT");
        // A host PATH such as /usr/bin:/bin fails the test and gives way to the Windows folders
        // below, while PATHEXT is taken whatever it holds.
        if (real && (!path || looks_like_windows_path(*real))) return real;
        if (!path) return std::string(kPathExt);
        const std::string windows = env("SystemRoot").value_or("C:\\Windows");
        return windows + "\\system32;" + windows + ";" + windows + "\\System32\\Wbem;" + windows +
               "\\System32\\WindowsPowerShell\\v1.0\\;" + windows + "\\System32\\OpenSSH\\";
    }
    const Default* d = find_default(name);
    if (!d) return process_env(std::string(name).c_str());
    // getenv heeds case, so the table's spelling is asked for, not the caller's. A host value such
    // as TMP=/tmp is no Windows path and is passed over.
    if (auto real = process_env(std::string(d->name).c_str()); real && looks_like_windows_path(*real)) {
        return real;
    }
    if (d->base.empty()) return std::string(d->tail);
    // With nothing set on the host, TEMP goes through LOCALAPPDATA, USERPROFILE and SystemDrive
    // and comes out as "C:\Users\User\AppData\Local\Temp".
    const auto base = env(d->base);
    return base ? std::optional<std::string>(*base + std::string(d->tail)) : std::nullopt;
}

std::vector<std::string> disk_names() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/sys/block", ec)) {
        // Block devices without hardware behind them, such as loop devices, have no "device" entry
        // and are left out.
        if (fs::exists(entry.path() / "device")) names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified; sorting gives the same list on each call while the disks
    // stay the same.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace kes::platform::sim

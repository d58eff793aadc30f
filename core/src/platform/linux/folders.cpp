#include "platform/folders.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include "base/paths.h"
#include "base/unicode.h"
#include "base/utf.h"
#include "platform/linux/sim_pc.h"

namespace kes::platform {

namespace fs = std::filesystem;

namespace {

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

struct KnownFolder {
    std::string_view id;   // as Windows writes it
    std::string_view base; // the simulated environment variable the folder lies under
    std::string_view tail;
};

// Where a Windows 11 PC keeps its known folders, relative to the simulated environment.
constexpr std::array<KnownFolder, 35> kKnownFolders{{
    {"{5E6C858F-0E22-4760-9AFE-EA3317B67173}", "USERPROFILE", ""},
    {"{B4BFCC3A-DB2C-424C-B029-7FE99A87C641}", "USERPROFILE", "\\Desktop"},
    {"{FDD39AD0-238F-46AF-ADB4-6C85480369C7}", "USERPROFILE", "\\Documents"},
    {"{374DE290-123F-4565-9164-39C4925E467B}", "USERPROFILE", "\\Downloads"},
    {"{4BD8D571-6D19-48D3-BE97-422220080E43}", "USERPROFILE", "\\Music"},
    {"{33E28130-4E1E-4676-835A-98395C3BC3BB}", "USERPROFILE", "\\Pictures"},
    {"{18989B1D-99B5-455B-841C-AB7C74E4DDFC}", "USERPROFILE", "\\Videos"},
    {"{1777F761-68AD-4D8A-87BD-30B759FA33DD}", "USERPROFILE", "\\Favorites"},
    {"{A520A1A4-1780-4FF6-BD18-167343C5AF16}", "USERPROFILE", "\\AppData\\LocalLow"},
    {"{F1B32785-6FBA-4FCF-9D55-7B8E7F157091}", "LOCALAPPDATA", ""},
    {"{352481E8-33BE-4251-BA85-6007CAEDCF9D}", "LOCALAPPDATA", "\\Microsoft\\Windows\\INetCache"},
    {"{2B0F765D-C0E9-4171-908E-08A611B84FF6}", "LOCALAPPDATA", "\\Microsoft\\Windows\\INetCookies"},
    {"{D9DC8A3B-B784-432E-A781-5A1130A75963}", "LOCALAPPDATA", "\\Microsoft\\Windows\\History"},
    {"{3EB685DB-65F9-4CF6-A03A-E3EF65729F3D}", "APPDATA", ""},
    {"{625B53C3-AB48-4EC1-BA1F-A1EF4146FC19}", "APPDATA", "\\Microsoft\\Windows\\Start Menu"},
    {"{A77F5D77-2E2B-44C3-A6A2-ABA601054A51}", "APPDATA", "\\Microsoft\\Windows\\Start Menu\\Programs"},
    {"{B97D20BB-F46A-4C97-BA10-5E3608430854}", "APPDATA",
     "\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"},
    {"{AE50C081-EBD2-438A-8655-8A092E34987A}", "APPDATA", "\\Microsoft\\Windows\\Recent"},
    {"{8983036C-27C0-404B-8F08-102D10DCFD74}", "APPDATA", "\\Microsoft\\Windows\\SendTo"},
    {"{A63293E8-664E-48DB-A079-DF759E0509F7}", "APPDATA", "\\Microsoft\\Windows\\Templates"},
    {"{62AB5D82-FDC1-4DC3-A9DD-070D1D495D97}", "PROGRAMDATA", ""},
    {"{A4115719-D62E-491D-AA7C-E74B8BE3B067}", "PROGRAMDATA", "\\Microsoft\\Windows\\Start Menu"},
    {"{0139D44E-6AFE-49F2-8690-3DAFCAE6FFB8}", "PROGRAMDATA", "\\Microsoft\\Windows\\Start Menu\\Programs"},
    {"{82A5EA35-D9CD-47C5-9629-E15D2F714E6E}", "PROGRAMDATA",
     "\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"},
    {"{0762D272-C50A-4BB0-A382-697DCD729B80}", "SystemDrive", "\\Users"},
    {"{DFDF76A2-C82A-4D63-906A-5644AC457385}", "SystemDrive", "\\Users\\Public"},
    {"{C4AA340D-F20F-4863-AFEF-F87EF2E6BA25}", "SystemDrive", "\\Users\\Public\\Desktop"},
    {"{F38BF404-1D43-42F2-9305-67DE0B28FC23}", "SystemRoot", ""},
    {"{1AC14E77-02E7-4E5D-B744-2EB1AE5198B7}", "SystemRoot", "\\System32"},
    {"{D65231B0-B2F1-4857-A4CE-A8E7C6EA7D27}", "SystemRoot", "\\SysWOW64"},
    {"{FD228CB7-AE11-4AE3-864C-16F3910AB8FE}", "SystemRoot", "\\Fonts"},
    {"{905E63B6-C1BF-494E-B29C-65B732D3D21A}", "ProgramFiles", ""},
    {"{F7F1ED05-9F6D-47A2-AAAE-29D317C6F066}", "ProgramFiles", "\\Common Files"},
    {"{7C5A40EF-A0FB-4BFC-874A-C0F2E0B9FA8E}", "ProgramFiles(x86)", ""},
    {"{DE974D24-D9C6-4D3E-BF91-F4455120B917}", "ProgramFiles(x86)", "\\Common Files"},
}};

// The simulated current folder: the host one when it lies under the simulated PC's root, else the
// simulated profile folder, so that a program started elsewhere still works inside the simulated PC.
std::string current_folder() {
    std::error_code ec;
    const fs::path host = fs::current_path(ec);
    if (!ec) {
        if (auto folder = sim::to_windows(host)) return *folder;
    }
    return sim::env("USERPROFILE").value_or("C:\\");
}

// "X:\" followed by the rest with empty and "." pieces dropped and ".." applied, never above the
// drive's root; a trailing separator stays, as GetFullPathNameW keeps it.
std::string collapse_drive_path(std::string_view drive, std::string_view rest) {
    std::vector<std::string_view> stack;
    std::size_t start = 0;
    while (start <= rest.size()) {
        const std::size_t cut = std::min(rest.find_first_of("\\/", start), rest.size());
        const std::string_view piece = rest.substr(start, cut - start);
        start = cut + 1;
        if (piece.empty() || piece == ".") continue;
        if (piece != "..") {
            stack.push_back(piece);
        } else if (!stack.empty()) {
            stack.pop_back();
        }
    }
    std::string out = std::string(drive) + '\\';
    for (std::size_t i = 0; i < stack.size(); ++i) {
        if (i > 0) out += '\\';
        out += stack[i];
    }
    if (!stack.empty() && !rest.empty() && is_separator(rest.back())) out += '\\';
    return out;
}

std::optional<fs::path> host_path(std::string_view path) {
    const auto full = full_path(path);
    return full ? sim::to_host(*full) : std::nullopt;
}

IoError windows_error(const std::error_code& ec) {
    if (ec == std::errc::no_such_file_or_directory) {
        return IoError::from_os(3, "The system cannot find the path specified.");
    }
    if (ec == std::errc::not_a_directory) return IoError::from_os(267, "The directory name is invalid.");
    if (ec == std::errc::permission_denied) return IoError::from_os(5, "Access is denied.");
    return IoError::make(IoErrorKind::Uncategorized, ec.message());
}

// A name with its lower case, which orders the listing.
struct Listed {
    std::string lower;
    std::string name;
};

// NTFS lists a folder in case-insensitive name order; the simulated PC keeps the same stable order.
bool listing_order(const Listed& a, const Listed& b) {
    return a.lower != b.lower ? a.lower < b.lower : a.name < b.name;
}

} // namespace

std::optional<std::string> env_var(std::string_view name) {
    auto value = sim::env(name);
    if (!value) return std::nullopt;
    return base::utf::to_lossy(*value);
}

// The path is answered whether or not the folder exists yet: a fresh simulated PC has few folders.
std::optional<std::string> known_folder(const Guid& id) {
    const auto known =
        std::find_if(kKnownFolders.begin(), kKnownFolders.end(), [&](const KnownFolder& folder) {
            return base::paths::parse_known_folder_id(folder.id) == id;
        });
    if (known == kKnownFolders.end()) return std::nullopt;
    const auto base = sim::env(known->base);
    if (!base || base->empty()) return std::nullopt;
    return *base + std::string(known->tail);
}

std::optional<std::string> windows_dir() {
    return sim::env("SystemRoot");
}

// Windows spells the folder in lower case, which the look-up must see through.
std::optional<std::string> system_directory() {
    const auto root = sim::env("SystemRoot");
    if (!root || root->empty()) return std::nullopt;
    return *root + "\\system32";
}

// The first variable GetTempPathW reads, with the trailing '\' it adds; otherwise left as set.
std::optional<std::string> temp_path() {
    for (std::string_view name : {"TMP", "TEMP", "USERPROFILE", "SystemRoot"}) {
        auto value = sim::env(name);
        if (!value || value->empty()) continue;
        if (value->back() != '\\') *value += '\\';
        return value;
    }
    return std::nullopt;
}

std::optional<std::string> full_path(std::string_view path) {
    if (path.empty()) return std::nullopt;
    if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
        std::string device(path);
        std::replace(device.begin(), device.end(), '/', '\\');
        return device;
    }
    // A rooted path with its drive is whole: the current folder, which costs a system call and a
    // conversion, is not asked for it.
    if (path.size() >= 3 && path[1] == ':' && is_separator(path[2]))
        return collapse_drive_path(path.substr(0, 2), path.substr(2));
    const std::string current = current_folder();
    std::string drive = current.substr(0, 2);
    std::string rest = current.substr(2) + '\\' + std::string(path);
    if (is_separator(path[0])) {
        rest = path;
    } else if (path.size() >= 2 && path[1] == ':') {
        const bool rooted = path.size() >= 3 && is_separator(path[2]);
        const bool other_drive = ascii_upper(path[0]) != ascii_upper(current[0]);
        // No current folder is kept per drive: another drive's relative path starts at its root.
        if (rooted || other_drive) {
            drive = path.substr(0, 2);
            rest = path.substr(2);
        } else {
            rest = current.substr(2) + '\\' + std::string(path.substr(2));
        }
    }
    return collapse_drive_path(drive, rest);
}

bool is_dir(std::string_view path) {
    const auto host = host_path(path);
    std::error_code ec;
    return host && fs::is_directory(*host, ec);
}

Result<std::vector<std::string>> list_dir(std::string_view path) {
    const auto host = host_path(path);
    if (!host) return fail(windows_error(std::make_error_code(std::errc::no_such_file_or_directory)));
    std::error_code ec;
    std::vector<Listed> listed;
    for (fs::directory_iterator it(*host, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        listed.push_back({base::unicode::to_lower(name), std::move(name)});
    }
    if (ec) return fail(windows_error(ec));
    std::sort(listed.begin(), listed.end(), listing_order);
    std::vector<std::string> names;
    names.reserve(listed.size());
    for (Listed& entry : listed)
        names.push_back(std::move(entry.name));
    return names;
}

} // namespace kes::platform

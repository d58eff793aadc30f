#include "platform/folders.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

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
    Guid id;
    std::string_view base; // the simulated environment variable the folder lies under
    std::string_view tail;
};

// Where a Windows 11 PC keeps its known folders, relative to the simulated environment.
constexpr std::array<KnownFolder, 35> kKnownFolders{{
    {{0x5E6C858F, 0x0E22, 0x4760, {0x9A, 0xFE, 0xEA, 0x33, 0x17, 0xB6, 0x71, 0x73}}, "USERPROFILE", ""},
    {{0xB4BFCC3A, 0xDB2C, 0x424C, {0xB0, 0x29, 0x7F, 0xE9, 0x9A, 0x87, 0xC6, 0x41}},
     "USERPROFILE",
     "\\Desktop"},
    {{0xFDD39AD0, 0x238F, 0x46AF, {0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7}},
     "USERPROFILE",
     "\\Documents"},
    {{0x374DE290, 0x123F, 0x4565, {0x91, 0x64, 0x39, 0xC4, 0x92, 0x5E, 0x46, 0x7B}},
     "USERPROFILE",
     "\\Downloads"},
    {{0x4BD8D571, 0x6D19, 0x48D3, {0xBE, 0x97, 0x42, 0x22, 0x20, 0x08, 0x0E, 0x43}},
     "USERPROFILE",
     "\\Music"},
    {{0x33E28130, 0x4E1E, 0x4676, {0x83, 0x5A, 0x98, 0x39, 0x5C, 0x3B, 0xC3, 0xBB}},
     "USERPROFILE",
     "\\Pictures"},
    {{0x18989B1D, 0x99B5, 0x455B, {0x84, 0x1C, 0xAB, 0x7C, 0x74, 0xE4, 0xDD, 0xFC}},
     "USERPROFILE",
     "\\Videos"},
    {{0x1777F761, 0x68AD, 0x4D8A, {0x87, 0xBD, 0x30, 0xB7, 0x59, 0xFA, 0x33, 0xDD}},
     "USERPROFILE",
     "\\Favorites"},
    {{0xA520A1A4, 0x1780, 0x4FF6, {0xBD, 0x18, 0x16, 0x73, 0x43, 0xC5, 0xAF, 0x16}},
     "USERPROFILE",
     "\\AppData\\LocalLow"},
    {{0xF1B32785, 0x6FBA, 0x4FCF, {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}}, "LOCALAPPDATA", ""},
    {{0x352481E8, 0x33BE, 0x4251, {0xBA, 0x85, 0x60, 0x07, 0xCA, 0xED, 0xCF, 0x9D}},
     "LOCALAPPDATA",
     "\\Microsoft\\Windows\\INetCache"},
    {{0x2B0F765D, 0xC0E9, 0x4171, {0x90, 0x8E, 0x08, 0xA6, 0x11, 0xB8, 0x4F, 0xF6}},
     "LOCALAPPDATA",
     "\\Microsoft\\Windows\\INetCookies"},
    {{0xD9DC8A3B, 0xB784, 0x432E, {0xA7, 0x81, 0x5A, 0x11, 0x30, 0xA7, 0x59, 0x63}},
     "LOCALAPPDATA",
     "\\Microsoft\\Windows\\History"},
    {{0x3EB685DB, 0x65F9, 0x4CF6, {0xA0, 0x3A, 0xE3, 0xEF, 0x65, 0x72, 0x9F, 0x3D}}, "APPDATA", ""},
    {{0x625B53C3, 0xAB48, 0x4EC1, {0xBA, 0x1F, 0xA1, 0xEF, 0x41, 0x46, 0xFC, 0x19}},
     "APPDATA",
     "\\Microsoft\\Windows\\Start Menu"},
    {{0xA77F5D77, 0x2E2B, 0x44C3, {0xA6, 0xA2, 0xAB, 0xA6, 0x01, 0x05, 0x4A, 0x51}},
     "APPDATA",
     "\\Microsoft\\Windows\\Start Menu\\Programs"},
    {{0xB97D20BB, 0xF46A, 0x4C97, {0xBA, 0x10, 0x5E, 0x36, 0x08, 0x43, 0x08, 0x54}},
     "APPDATA",
     "\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"},
    {{0xAE50C081, 0xEBD2, 0x438A, {0x86, 0x55, 0x8A, 0x09, 0x2E, 0x34, 0x98, 0x7A}},
     "APPDATA",
     "\\Microsoft\\Windows\\Recent"},
    {{0x8983036C, 0x27C0, 0x404B, {0x8F, 0x08, 0x10, 0x2D, 0x10, 0xDC, 0xFD, 0x74}},
     "APPDATA",
     "\\Microsoft\\Windows\\SendTo"},
    {{0xA63293E8, 0x664E, 0x48DB, {0xA0, 0x79, 0xDF, 0x75, 0x9E, 0x05, 0x09, 0xF7}},
     "APPDATA",
     "\\Microsoft\\Windows\\Templates"},
    {{0x62AB5D82, 0xFDC1, 0x4DC3, {0xA9, 0xDD, 0x07, 0x0D, 0x1D, 0x49, 0x5D, 0x97}}, "PROGRAMDATA", ""},
    {{0xA4115719, 0xD62E, 0x491D, {0xAA, 0x7C, 0xE7, 0x4B, 0x8B, 0xE3, 0xB0, 0x67}},
     "PROGRAMDATA",
     "\\Microsoft\\Windows\\Start Menu"},
    {{0x0139D44E, 0x6AFE, 0x49F2, {0x86, 0x90, 0x3D, 0xAF, 0xCA, 0xE6, 0xFF, 0xB8}},
     "PROGRAMDATA",
     "\\Microsoft\\Windows\\Start Menu\\Programs"},
    {{0x82A5EA35, 0xD9CD, 0x47C5, {0x96, 0x29, 0xE1, 0x5D, 0x2F, 0x71, 0x4E, 0x6E}},
     "PROGRAMDATA",
     "\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"},
    {{0x0762D272, 0xC50A, 0x4BB0, {0xA3, 0x82, 0x69, 0x7D, 0xCD, 0x72, 0x9B, 0x80}},
     "SystemDrive",
     "\\Users"},
    {{0xDFDF76A2, 0xC82A, 0x4D63, {0x90, 0x6A, 0x56, 0x44, 0xAC, 0x45, 0x73, 0x85}},
     "SystemDrive",
     "\\Users\\Public"},
    {{0xC4AA340D, 0xF20F, 0x4863, {0xAF, 0xEF, 0xF8, 0x7E, 0xF2, 0xE6, 0xBA, 0x25}},
     "SystemDrive",
     "\\Users\\Public\\Desktop"},
    {{0xF38BF404, 0x1D43, 0x42F2, {0x93, 0x05, 0x67, 0xDE, 0x0B, 0x28, 0xFC, 0x23}}, "SystemRoot", ""},
    {{0x1AC14E77, 0x02E7, 0x4E5D, {0xB7, 0x44, 0x2E, 0xB1, 0xAE, 0x51, 0x98, 0xB7}},
     "SystemRoot",
     "\\System32"},
    {{0xD65231B0, 0xB2F1, 0x4857, {0xA4, 0xCE, 0xA8, 0xE7, 0xC6, 0xEA, 0x7D, 0x27}},
     "SystemRoot",
     "\\SysWOW64"},
    {{0xFD228CB7, 0xAE11, 0x4AE3, {0x86, 0x4C, 0x16, 0xF3, 0x91, 0x0A, 0xB8, 0xFE}}, "SystemRoot", "\\Fonts"},
    {{0x905E63B6, 0xC1BF, 0x494E, {0xB2, 0x9C, 0x65, 0xB7, 0x32, 0xD3, 0xD2, 0x1A}}, "ProgramFiles", ""},
    {{0xF7F1ED05, 0x9F6D, 0x47A2, {0xAA, 0xAE, 0x29, 0xD3, 0x17, 0xC6, 0xF0, 0x66}},
     "ProgramFiles",
     "\\Common Files"},
    {{0x7C5A40EF, 0xA0FB, 0x4BFC, {0x87, 0x4A, 0xC0, 0xF2, 0xE0, 0xB9, 0xFA, 0x8E}}, "ProgramFiles(x86)", ""},
    {{0xDE974D24, 0xD9C6, 0x4D3E, {0xBF, 0x91, 0xF4, 0x45, 0x51, 0x20, 0xB9, 0x17}},
     "ProgramFiles(x86)",
     "\\Common Files"},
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
    return utf::to_lossy(*value);
}

// The path is answered whether or not the folder exists yet: a fresh simulated PC has few folders.
std::optional<std::string> known_folder(const Guid& id) {
    const auto known = std::find_if(kKnownFolders.begin(), kKnownFolders.end(),
                                    [&](const KnownFolder& folder) { return folder.id == id; });
    if (known == kKnownFolders.end()) return std::nullopt;
    const auto base = sim::env(known->base);
    if (!base || base->empty()) return std::nullopt;
    return *base + std::string(known->tail);
}

std::optional<std::string> windows_dir() {
    return sim::env("SystemRoot");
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
        listed.push_back({unicode::to_lower(name), std::move(name)});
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

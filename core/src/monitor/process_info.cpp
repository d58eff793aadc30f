/*
 * Supplies a process's image path and its program's file description, with the text work behind
 * them kept in functions that take system lookups as callbacks. Image paths go straight to the
 * platform layer, while descriptions pass through a cache shared by all threads.
 */
#include "monitor/process_info.h"

#include <algorithm>
#include <map>
#include <mutex>

#include <fmt/format.h>

#include "base/unicode.h"
#include "base/utf.h"
#include "platform/no_follow.h"

namespace kes::monitor {

namespace {

class PlatformProcessInfo final : public ProcessInfo {
public:
    std::optional<std::string> image_path(std::uint64_t pid) override { return platform::image_path(pid); }
    std::string file_description(const std::string& path) override {
        return process_info::file_description(path);
    }
};

// Folds A to Z alone, independent of the locale; other bytes, UTF-8 sequences included, must match
// exactly.
char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_ascii_no_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return true;
}

} // namespace

ProcessInfo& platform_process_info() {
    static PlatformProcessInfo info;
    return info;
}

namespace process_info {

std::string file_description(const std::string& path) {
    return cached_description(path, read_file_description);
}

// The lock is released while read runs, so a slow file does not hold up other threads; two threads
// may therefore read the same path at once, and the later result is stored. Empty descriptions are
// cached too. The key is the path alone, whichever read is passed.
std::string cached_description(const std::string& path,
                               const std::function<std::string(const std::string&)>& read) {
    static std::mutex lock;
    static std::map<std::string, std::string> cache;
    {
        std::lock_guard guard(lock);
        if (const auto hit = cache.find(path); hit != cache.end()) return hit->second;
    }
    std::string description = read(path);
    std::lock_guard guard(lock);
    cache[path] = description;
    return description;
}

std::optional<std::string>
dos_path_from_native(std::string_view native,
                     const std::function<std::optional<std::string>(char letter)>& dos_device) {
    if (native.empty()) return std::nullopt;
    if (native.front() != '\\') return std::string(native);
    // The device prefix is the leading empty part, the device folder and the volume: it ends at the
    // third backslash, or with the name.
    const std::size_t volume = native.find('\\', 1);
    if (volume == std::string_view::npos) return std::nullopt;
    // In \Device\HarddiskVolume3\a.exe the cut is at 23, leaving \a.exe as rest. Without a third
    // backslash find gives npos, and min turns that into the full length.
    const std::size_t cut = std::min(native.find('\\', volume + 1), native.size());
    const std::string_view prefix = native.substr(0, cut);
    const std::string_view rest = native.substr(cut);
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const auto device = dos_device(letter);
        // Whole prefixes are compared, so HarddiskVolume1 cannot match HarddiskVolume10.
        if (device && equal_ascii_no_case(*device, prefix)) return fmt::format("{}:{}", letter, rest);
    }
    return std::nullopt;
}

std::vector<std::string>
description_codes(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& translations) {
    std::vector<std::string> codes;
    // The pair 0x0409, 0x04b0 becomes 040904b0. The fixed codes follow the file's own, so they
    // come last in order.
    for (std::size_t i = 0; i < translations.size() && i < 4; ++i) {
        codes.push_back(fmt::format("{:04x}{:04x}", translations[i].first, translations[i].second));
    }
    codes.emplace_back("040904b0");
    codes.emplace_back("040904e4");
    return codes;
}

std::string clean_description(std::u16string_view value) {
    // NULs go first, so that blanks standing before them are at the end when trim runs.
    while (!value.empty() && value.back() == u'\0')
        value.remove_suffix(1);
    return std::string(base::unicode::trim(base::utf::from_utf16_lossy(std::u16string(value))));
}

} // namespace process_info

} // namespace kes::monitor

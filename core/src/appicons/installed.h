#pragma once
// The icons of installed programs for the rows of the Apps page: the Uninstall entries of the
// registry, each row matched to one (by the key name its package id names, else by the normalised
// display names), and the icon its DisplayIcon value names extracted. Reads only; never fails.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "appicons/rgba_icon.h"
#include "reg/registry.h"

namespace kes::appicons {

struct InstalledApp {
    std::string key_name;
    std::string display_name; // never empty
    std::string display_icon; // empty when missing or not a string
    friend bool operator==(const InstalledApp&, const InstalledApp&) = default;
};

struct IconLocation {
    std::string path; // an existing regular .exe, .dll or .ico file
    std::int64_t index = 0;
    friend bool operator==(const IconLocation&, const IconLocation&) = default;
};

// (row name, package id), either possibly cut short by the table with U+2026.
using AppRow = std::pair<std::string, std::string>;
using IconExtract =
    std::function<std::optional<RgbaIcon>(std::string_view path, std::int64_t index, std::uint32_t size)>;

// The Apps page's icon edge: 24 pixels times the window's scale factor (at least 1), rounded, 16...256.
std::uint32_t icon_size_for_scale(double scale);
// The icon of every row that has one, by package id (a later row replaces an earlier one).
std::map<std::string, RgbaIcon> scan_installed(reg::Registry& registry, const std::vector<AppRow>& rows,
                                               std::uint32_t size);
std::map<std::string, RgbaIcon> scan_installed(reg::Registry& registry, const std::vector<AppRow>& rows,
                                               std::uint32_t size, const IconExtract& extract);
// HKLM then HKCU, each in the 64-bit then the 32-bit view, in the registry's order; nothing merged.
std::vector<InstalledApp> read_uninstall(reg::Registry& registry);
// A string value, expanded when it is REG_EXPAND_SZ; empty when absent or not a string.
std::string read_string_value(reg::Registry& registry, reg::Hive hive, std::string_view path,
                              std::string_view name, reg::RegView view);
// The icon file and index a DisplayIcon value names; none unless it names an existing regular
// .exe, .dll or .ico file by a local absolute path.
std::optional<IconLocation> parse_display_icon(std::string_view text);
// The entry whose icon the row gets, by the package-id rule and then the name rule.
std::optional<IconLocation> find_icon(const std::vector<InstalledApp>& apps, std::string_view row_name,
                                      std::string_view package_id);
// The name rule's score of an entry's display name against the row's name; none when no candidate.
std::optional<int> name_score(std::string_view row_name, std::string_view display_name);
// Lower case, without versions, parts in parentheses and processor words; a-z, 0-9 and single spaces.
std::string normalize_name(std::string_view text);
// %NAME%, $NAME and ${NAME} of the process environment.
std::string expand_vars(std::string_view text);
// A process environment variable, letter case of the name ignored, invalid text replaced by U+FFFD.
std::optional<std::string> env_value(std::string_view name);
// Optional sign, ASCII digits that underscores may separate singly, within 64 bits.
std::optional<std::int64_t> parse_int(std::string_view text);

} // namespace kes::appicons

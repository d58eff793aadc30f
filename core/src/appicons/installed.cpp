/*
 * Finds icons for rows of installed programs by matching each row to a registry entry.
 * scan_installed reads the entries once through read_uninstall, then asks find_icon about each
 * row: icon_by_key goes by the package id, and failing that icon_by_name ranks the entries by
 * name_score, which compares names stripped by normalize_name. In both, parse_display_icon turns
 * an entry's icon text into an existing file and an index, and an entry that fails there gives way
 * to the next. The extract function then loads the picture. The order of the entries matters,
 * since the first usable one wins among equals.
 */
#include "appicons/installed.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "appicons/extract.h"
#include "base/unicode.h"
#include "base/utf.h"
#include "platform/no_follow.h"
#include "reg/codec.h"
#include "startup/startup.h"
#include "startup/startup_files.h"
#include "winget/runner.h"

namespace kes::appicons {

namespace {

constexpr std::string_view kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
constexpr int kEqualScore = 1000;
// A prefix match scores this less the difference in length, so it stays below an exact match.
constexpr int kPrefixScore = 500;

struct Pass {
    reg::Hive hive;
    reg::RegView view;
};

// The order decides between duplicates: both searches prefer the earlier entry among equals, so
// the machine's 64-bit view comes first.
constexpr std::array<Pass, 4> kPasses = {{
    {reg::Hive::LocalMachine, reg::RegView::Bits64},
    {reg::Hive::LocalMachine, reg::RegView::Bits32},
    {reg::Hive::CurrentUser, reg::RegView::Bits64},
    {reg::Hive::CurrentUser, reg::RegView::Bits32},
}};

constexpr std::array<std::u32string_view, 6> kProcessorWords = {U"x64",    U"x86",   U"64-bit",
                                                                U"32-bit", U"amd64", U"arm64"};

// Wider than is_name_char: an underscore or an accented letter joins its neighbours into one word
// here, though normalize_name later drops it. So "x86_64" holds no processor word and becomes "x86
// 64".
bool is_word_char(char32_t c) {
    return c == U'_' || base::unicode::is_alphanumeric(c);
}

bool is_digit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

bool is_name_char(char32_t c) {
    return is_digit(c) || (c >= U'a' && c <= U'z');
}

// True where exactly one side of the position is a word character. The ends of the text count as
// non-word, so `at` may equal the length.
bool boundary_at(std::u32string_view text, std::size_t at) {
    const bool before = at > 0 && is_word_char(text[at - 1]);
    const bool after = at < text.size() && is_word_char(text[at]);
    return before != after;
}

std::size_t digits_end(std::u32string_view text, std::size_t at) {
    while (at < text.size() && is_digit(text[at]))
        ++at;
    return at;
}

// Length of a version "v?1.2(.3…)" standing as a word at `at`, 0 when there is none. When no word
// boundary follows the last part, the version ends before it (a "." is a boundary).
std::size_t version_at(std::u32string_view text, std::size_t at) {
    if (!boundary_at(text, at)) return 0;
    // Only a small v is looked for, because normalize_name lowers the text before scanning.
    std::size_t end = at < text.size() && text[at] == U'v' ? at + 1 : at;
    const std::size_t first = end;
    end = digits_end(text, first);
    if (end == first) return 0;
    // Zero can stand for "no such part", since a part after a dot never ends at position 0.
    std::size_t last = 0;
    std::size_t before_last = 0;
    while (end + 1 < text.size() && text[end] == U'.' && is_digit(text[end + 1])) {
        before_last = last;
        last = end = digits_end(text, end + 1);
    }
    // In "1.2.3beta" no boundary follows the 3, so only "1.2" is taken. "1.2beta" has no earlier
    // part to fall back on and is no version, and neither is a lone number such as "7".
    if (last != 0 && boundary_at(text, last)) return last - at;
    return before_last != 0 ? before_last - at : 0;
}

std::size_t processor_word_at(std::u32string_view text, std::size_t at) {
    if (!boundary_at(text, at)) return 0;
    for (std::u32string_view word : kProcessorWords) {
        if (text.substr(at).starts_with(word) && boundary_at(text, at + word.size())) return word.size();
    }
    return 0;
}

// The next position of one character at or after a growing position; each search starts where
// the last one ended, so a whole scan stays linear.
class NextOf {
public:
    NextOf(std::u32string_view text, char32_t c) : text_(text), c_(c) {}
    std::size_t from(std::size_t at) {
        // A match still ahead is reused, and npos is final. The positions asked for must not go
        // backwards, or a match before the stored one would be missed.
        if (!searched_ || (found_ != std::u32string_view::npos && found_ < at)) {
            found_ = text_.find(c_, at);
            searched_ = true;
        }
        return found_;
    }

private:
    std::u32string_view text_;
    char32_t c_;
    std::size_t found_ = std::u32string_view::npos;
    bool searched_ = false;
};

// Name noise at `at`, tried in this order: a version, a part in parentheses on one line, a
// processor word; its length, 0 when there is none.
std::size_t noise_at(std::u32string_view text, std::size_t at, NextOf& next_close, NextOf& next_feed) {
    if (const std::size_t length = version_at(text, at)) return length;
    if (text[at] == U'(') {
        const std::size_t close = next_close.from(at + 1);
        // npos is the largest value, so the test also passes when no line feed is left. The part
        // ends at the first closing parenthesis, even when parentheses are nested.
        if (close != std::u32string_view::npos && next_feed.from(at + 1) > close) return close + 1 - at;
    }
    return processor_word_at(text, at);
}

bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

// Optional "-", then one or more ASCII digits, white space around.
bool matches_icon_index(std::string_view text) {
    std::string_view rest = base::unicode::trim(text);
    if (rest.starts_with('-')) rest.remove_prefix(1);
    return !rest.empty() && std::all_of(rest.begin(), rest.end(), is_ascii_digit);
}

std::string_view strip_quotes(std::string_view text) {
    while (text.starts_with('"'))
        text.remove_prefix(1);
    while (text.ends_with('"'))
        text.remove_suffix(1);
    return text;
}

bool has_icon_extension(std::string_view path) {
    const std::size_t separator = path.find_last_of("\\/");
    const std::string_view file = separator == std::string_view::npos ? path : path.substr(separator + 1);
    const std::size_t dot = file.rfind('.');
    if (dot == std::string_view::npos) return false;
    // A name with nothing but dots before its last dot, such as ".exe", counts as having no
    // extension.
    if (file.substr(0, dot).find_first_not_of('.') == std::string_view::npos) return false;
    const std::string extension = base::unicode::to_lower(file.substr(dot));
    return extension == ".exe" || extension == ".dll" || extension == ".ico";
}

bool is_usable_path(std::string_view path) {
    // Two leading separators mark a network or device path. The test stands before item_metadata
    // so that such a path is refused without being looked up.
    if (path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/'))
        return false;
    if (!winget::is_absolute_path(path) || path.find('\0') != std::string_view::npos) return false;
    const auto metadata = platform::item_metadata(path, true);
    if (!metadata || metadata->directory || metadata->name_surrogate) return false;
    return has_icon_extension(path);
}

std::size_t char_count(std::string_view text) {
    std::size_t count = 0;
    // decode_utf8 moves pos past each character, so this counts characters and not bytes.
    for (std::size_t pos = 0; pos < text.size(); ++count)
        base::utf::decode_utf8(text, pos, true);
    return count;
}

std::string_view without_trailing_ellipses(std::string_view text) {
    while (text.ends_with(kEllipsis))
        text.remove_suffix(kEllipsis.size());
    return text;
}

// The package-id rule: an "ARP\…" id names the entry's key; a shortened one its beginning.
std::optional<IconLocation> icon_by_key(const std::vector<InstalledApp>& apps, std::string_view package_id) {
    if (package_id.size() < 4 || base::unicode::to_lower(package_id.substr(0, 4)) != "arp\\")
        return std::nullopt;
    // Only the part after the last backslash counts: "ARP\Machine\X64\Tool" looks for the key
    // "tool".
    const std::string key =
        base::unicode::to_lower(without_trailing_ellipses(package_id.substr(package_id.rfind('\\') + 1)));
    const bool shortened = package_id.ends_with(kEllipsis);
    for (const InstalledApp& app : apps) {
        const std::string name = base::unicode::to_lower(app.key_name);
        if (name != key && !(shortened && name.starts_with(key))) continue;
        // An entry without a usable icon doesn't end the search, as the same key may exist in
        // another hive or view.
        if (app.display_icon.empty()) continue;
        if (auto location = parse_display_icon(app.display_icon)) return location;
    }
    return std::nullopt;
}

std::optional<IconLocation> icon_by_name(const std::vector<InstalledApp>& apps, std::string_view row_name) {
    struct Candidate {
        int score;
        // Points into apps, which must stay unchanged while the candidates are in use.
        const InstalledApp* app;
    };
    std::vector<Candidate> candidates;
    for (const InstalledApp& app : apps) {
        if (app.display_icon.empty()) continue;
        if (const auto score = name_score(row_name, app.display_name)) candidates.push_back({*score, &app});
    }
    // Stable, so entries of equal score keep the registry's order. Files are looked up only after
    // this, best candidate first, and not at all for those behind the first usable one.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    for (const Candidate& candidate : candidates) {
        if (auto location = parse_display_icon(candidate.app->display_icon)) return location;
    }
    return std::nullopt;
}

} // namespace

std::uint32_t icon_size_for_scale(double scale) {
    // A scale of 1.5 gives 36. Scales below 1 count as 1, and from about 10.7 upwards the result
    // stays at 256.
    const double edge = std::round(24 * std::max(scale, 1.0));
    return static_cast<std::uint32_t>(std::clamp(edge, 16.0, 256.0));
}

std::map<std::string, RgbaIcon> scan_installed(reg::Registry& registry, const std::vector<AppRow>& rows,
                                               std::uint32_t size) {
    return scan_installed(registry, rows, size, extract_icon_rgba);
}

std::map<std::string, RgbaIcon> scan_installed(reg::Registry& registry, const std::vector<AppRow>& rows,
                                               std::uint32_t size, const IconExtract& extract) {
    std::map<std::string, RgbaIcon> icons;
    if (rows.empty()) return icons;
    // Read once for all rows, so every row is matched against the same list.
    const std::vector<InstalledApp> apps = read_uninstall(registry);
    for (const auto& [name, id] : rows) {
        const auto location = find_icon(apps, name, id);
        if (!location) continue;
        // When extraction fails, an icon already stored for the same id by an earlier row stays.
        if (auto icon = extract(location->path, location->index, size))
            icons.insert_or_assign(id, std::move(*icon));
    }
    return icons;
}

std::vector<InstalledApp> read_uninstall(reg::Registry& registry) {
    std::vector<InstalledApp> apps;
    for (const Pass& pass : kPasses) {
        const auto subkeys = registry.list_subkeys(pass.hive, kUninstallKey, pass.view);
        // A hive or view that can't be listed is passed over, and the others still count.
        if (!subkeys) continue;
        for (const std::string& subkey : *subkeys) {
            const std::string path = std::string(kUninstallKey) + "\\" + subkey;
            std::string name = read_string_value(registry, pass.hive, path, "DisplayName", pass.view);
            // Dropping entries without a name here is what keeps display_name from ever being
            // empty.
            if (name.empty()) continue;
            apps.push_back({subkey, std::move(name),
                            read_string_value(registry, pass.hive, path, "DisplayIcon", pass.view)});
        }
    }
    return apps;
}

std::string read_string_value(reg::Registry& registry, reg::Hive hive, std::string_view path,
                              std::string_view name, reg::RegView view) {
    const auto value = registry.read_value(hive, path, name, view);
    // Two levels are checked: the outer one for the read, the inner one for the value itself.
    // Either one missing gives an empty string.
    if (!value || !*value) return {};
    const base::pyjson::JsonValue decoded = reg::codec::decode(**value);
    const base::pyjson::JsonStr* text = decoded.as_str();
    if (!text) return {};
    return (*value)->type == reg::kRegExpandSz ? expand_vars(text->text()) : std::string(text->text());
}

std::optional<IconLocation> parse_display_icon(std::string_view text) {
    // Expanded here as well, because read_string_value leaves variables in a plain string value as
    // they are.
    const std::string s = expand_vars(base::unicode::trim(text));
    std::string_view path = s;
    std::int64_t index = 0;
    if (s.starts_with('"')) {
        const std::size_t close = s.find('"', 1);
        if (close == std::string::npos) return std::nullopt;
        path = std::string_view(s).substr(1, close - 1);
        const std::string_view rest = base::unicode::trim(std::string_view(s).substr(close + 1));
        // Handles text such as "C:\App\app.exe",-3 with its quotes. After a quoted path an index
        // that can't be read counts as 0, and other trailing text is ignored.
        if (rest.starts_with(',')) index = parse_int(rest.substr(1)).value_or(0);
    } else if (const std::size_t comma = s.rfind(','); comma != std::string::npos) {
        const std::string_view after = std::string_view(s).substr(comma + 1);
        // A comma may belong to the path, as in C:\a, b\app.exe, so it splits the text only before
        // a plain number. matches_icon_index is stricter than parse_int, which would also take
        // "+1" or "1_0".
        const auto number = matches_icon_index(after) ? parse_int(after) : std::nullopt;
        if (number) {
            path = base::unicode::trim(std::string_view(s).substr(0, comma));
            index = *number;
        }
    }
    const std::string_view cleaned = strip_quotes(base::unicode::trim(path));
    if (!is_usable_path(cleaned)) return std::nullopt;
    return IconLocation{std::string(cleaned), index};
}

std::optional<IconLocation> find_icon(const std::vector<InstalledApp>& apps, std::string_view row_name,
                                      std::string_view package_id) {
    // The name rule also gets its turn when the key was found but its icon can't be used.
    if (auto location = icon_by_key(apps, package_id)) return location;
    return icon_by_name(apps, row_name);
}

std::optional<int> name_score(std::string_view row_name, std::string_view display_name) {
    const std::string n = normalize_name(row_name);
    const std::size_t c = char_count(n);
    if (c < 2) return std::nullopt;
    const std::string a = normalize_name(display_name);
    if (a.empty()) return std::nullopt;
    if (a == n) return kEqualScore;
    // Names of two or three characters must match exactly; as a prefix they would fit too many
    // programs.
    if (c < 4) return std::nullopt;
    // The added space makes the prefix end at a whole word: "note tool" fits "note tool pro" but
    // not "note toolbox". Either name may be the longer one.
    if (!a.starts_with(n + " ") && !n.starts_with(a + " ")) return std::nullopt;
    const auto difference = static_cast<int>(char_count(a)) - static_cast<int>(c);
    // "note tool" against "note tool pro" is 9 characters against 13 and scores 496, so the
    // closest length ranks first.
    return kPrefixScore - std::abs(difference);
}

std::string normalize_name(std::string_view text) {
    std::string spaced;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t found = text.find(kEllipsis, at);
        const std::size_t end = found == std::string_view::npos ? text.size() : found;
        spaced.append(text.substr(at, end - at));
        if (found == std::string_view::npos) break;
        spaced.push_back(' ');
        at = found + kEllipsis.size();
    }
    // A scan rather than std::regex: the library's matcher recurses once per repetition, and a
    // long name would overflow a job's stack.
    const std::u32string lower = base::utf::to_utf32(base::unicode::to_lower(spaced), true);
    const std::u32string_view chars(lower);
    NextOf next_close(chars, U')');
    NextOf next_feed(chars, U'\n');
    std::string words;
    bool in_word = false;
    for (std::size_t at = 0; at < chars.size();) {
        // Noise is tested before the character itself is considered, and then skipped whole: "App
        // 7 23.01 (x64)" becomes "app 7".
        const std::size_t noise = noise_at(chars, at, next_close, next_feed);
        const bool kept = noise == 0 && is_name_char(chars[at]);
        // The space is added only when a new word begins, so the result has none at either end and
        // never two in a row.
        if (kept && !in_word && !words.empty()) words.push_back(' ');
        if (kept) words.push_back(static_cast<char>(chars[at]));
        in_word = kept;
        at += noise == 0 ? 1 : noise;
    }
    return words;
}

std::string expand_vars(std::string_view text) {
    return startup::expand_vars(text, env_value);
}

std::optional<std::string> env_value(std::string_view name) {
    // The view's length is given so that the zero byte belongs to the set. Neither character can
    // be part of a variable's name.
    if (name.empty() || name.find_first_of(std::string_view("=\0", 2)) != std::string_view::npos)
        return std::nullopt;
    const auto value = startup::process_env(name);
    if (!value) return std::nullopt;
    return base::utf::to_lossy(*value);
}

std::optional<std::int64_t> parse_int(std::string_view text) {
    std::string_view rest = base::unicode::trim(text);
    if (rest.empty()) return std::nullopt;
    const bool negative = rest.starts_with('-');
    if (rest.starts_with('-') || rest.starts_with('+')) rest.remove_prefix(1);
    // Checked once the sign is gone, so "-_1" is refused like "1__0", while "1_000" reads as 1000.
    if (rest.starts_with('_') || rest.ends_with('_') || rest.find("__") != std::string_view::npos)
        return std::nullopt;
    std::string digits;
    for (const char c : rest) {
        if (c != '_') digits.push_back(c);
    }
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), is_ascii_digit)) return std::nullopt;
    // Accumulated negatively, so the most negative value fits too.
    std::int64_t value = 0;
    for (const char c : digits) {
        const int digit = c - '0';
        // Tests before multiplying, since signed overflow is undefined. Division rounds towards
        // zero, which makes the limit exact: after -922337203685477580 a digit of 8 still fits and
        // a 9 is refused.
        if (value < (std::numeric_limits<std::int64_t>::min() + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The most negative value has no positive counterpart, so 9223372036854775808 is accepted
        // only with a minus sign.
        if (value == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
        value = -value;
    }
    return value;
}

} // namespace kes::appicons

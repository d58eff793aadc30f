/*
 * Turns registry values into the text shown for the Windows version, the processor and the
 * graphics adapter. Reads go to the local machine hive in its 64-bit view, and a value that is
 * absent or of the wrong kind becomes nullopt, which the public functions replace with a fallback
 * text. A processor name passes through a fixed chain of small cutters that each rely on the
 * spacing left by the step before. Adapter names are gathered from the display class, filtered,
 * then ordered so that a discrete card wins.
 */
#include "sysinfo.h"

#include <algorithm>
#include <array>
#include <regex>

#include "base/paths.h"
#include "base/unicode.h"
#include "base/utf.h"
#include "reg/codec.h"

namespace kes::health::sysinfo {

namespace {

constexpr std::string_view kCurrentVersion = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr std::string_view kProcessorKey = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
constexpr std::string_view kDisplayClass =
    "SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e968-e325-11ce-bfc1-08002be10318}";
// Matched byte for byte, so a mixed-case "(Tm)" stays in the name.
constexpr std::array<std::string_view, 4> kTrademarks = {"(R)", "(TM)", "(r)", "(tm)"};
// Keep these in lower case: they are searched for in a lower-cased copy of the adapter name.
constexpr std::array<std::string_view, 6> kUnusableWords = {
    "basic display", "basic render", "remote display", "virtual", "parsec", "dummy",
};

// A failed read and a value that does not exist both come back as nullopt, so callers cannot tell
// them apart.
std::optional<base::pyjson::JsonValue> read_decoded(reg::Registry& registry, std::string_view path,
                                                    std::string_view name) {
    auto value = registry.read_value(reg::Hive::LocalMachine, path, name, reg::RegView::Bits64);
    if (!value || !value->has_value()) return std::nullopt;
    return reg::codec::decode(**value);
}

std::optional<std::string> as_number_text(const std::optional<base::pyjson::JsonValue>& value) {
    if (!value || !base::pyjson::int_as<std::int64_t>(*value)) return std::nullopt;
    return std::to_string(*base::pyjson::int_as<std::int64_t>(*value));
}

// Processor names are 48 bytes at most; a planted one is cut to this before it is cleaned.
constexpr std::size_t kMaxCpuNameBytes = 256;

// Cuts to at most the given number of bytes without splitting a character. If the first byte left
// out is a continuation byte (10xxxxxx), the cut moves back to that character's lead byte: with a
// two-byte character at offsets 255 and 256 and a limit of 256, the result has 255 bytes.
std::string_view utf8_prefix(std::string_view text, std::size_t most) {
    if (text.size() <= most) return text;
    while (most > 0 && (static_cast<unsigned char>(text[most]) & 0xC0) == 0x80)
        --most;
    return text.substr(0, most);
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The empty check is needed because all_of is true for an empty range.
bool is_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), is_digit);
}

// Bytes of non-ASCII characters are not word characters here, so they count as the end of a word.
bool is_word_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Where lower (ASCII, lower case) first stands in text with ASCII letters of either case, or npos.
std::size_t find_ascii_icase(std::string_view text, std::string_view lower) {
    if (lower.size() > text.size()) return std::string_view::npos;
    for (std::size_t at = 0; at + lower.size() <= text.size(); ++at) {
        // Only text is folded, so an upper-case letter in lower would never match.
        std::size_t i = 0;
        while (i < lower.size() && ascii_lower(text[at + i]) == lower[i])
            ++i;
        if (i == lower.size()) return at;
    }
    return std::string_view::npos;
}

// The tail handed to the search is exactly as long as lower, so a match can only be at 0.
bool ends_with_ascii_icase(std::string_view text, std::string_view lower) {
    return text.size() >= lower.size() &&
           find_ascii_icase(text.substr(text.size() - lower.size()), lower) == 0;
}

// The cleaning below runs on a name whose words stand one space apart, with none at either end, and
// each step keeps it so.

// "12th Gen " and the like at the start.
std::string_view without_generation(std::string_view name) {
    std::size_t at = 0;
    while (at < name.size() && is_digit(name[at]))
        ++at;
    if (at == 0) return name;
    const std::string_view rest = name.substr(at);
    for (const std::string_view suffix : {"st Gen ", "nd Gen ", "rd Gen ", "th Gen "}) {
        // The suffix includes its trailing space, so "12th Gen Intel Core" becomes "Intel Core"
        // with no space in front. Digits without such a suffix leave the name whole.
        if (rest.starts_with(suffix)) return rest.substr(suffix.size());
    }
    return name;
}

// Every " CPU" that ends a word.
std::string without_cpu_words(std::string_view name) {
    constexpr std::string_view kWord = " CPU";
    std::string kept;
    for (std::size_t at = 0; at < name.size();) {
        // The space before the word goes with it, which keeps single spacing: "i7-8700K CPU @
        // 3.70GHz" becomes "i7-8700K @ 3.70GHz". " CPUs" stays, since a word character follows.
        const bool word = name.substr(at).starts_with(kWord) &&
                          (at + kWord.size() == name.size() || !is_word_char(name[at + kWord.size()]));
        if (word) {
            at += kWord.size();
            continue;
        }
        kept += name[at++];
    }
    return kept;
}

// Up to the first "@", without the space before it.
std::string_view without_clock(std::string_view name) {
    const std::size_t at = name.find('@');
    if (at == std::string_view::npos) return name;
    return name.substr(0, at > 0 && name[at - 1] == ' ' ? at - 1 : at);
}

// Up to the first " with Radeon", in any case.
std::string_view without_radeon(std::string_view name) {
    // When nothing is found the length is npos, and substr then returns the whole name.
    return name.substr(0, find_ascii_icase(name, " with radeon"));
}

// A closing " 12-Core Processor", in any case.
std::string_view without_cores(std::string_view name) {
    constexpr std::string_view kCores = "-core processor";
    if (!ends_with_ascii_icase(name, kCores)) return name;
    const std::size_t digits_end = name.size() - kCores.size();
    std::size_t at = digits_end;
    while (at > 0 && is_digit(name[at - 1]))
        --at;
    // Needs at least one digit with a space before it: "Ryzen 9 5900X 12-Core Processor" becomes
    // "Ryzen 9 5900X", while "Eight-Core Processor" is left for without_processor, which cuts it
    // to "Eight-Core".
    if (at == digits_end || at == 0 || name[at - 1] != ' ') return name;
    return name.substr(0, at - 1);
}

// A closing " Processor", in any case.
std::string_view without_processor(std::string_view name) {
    constexpr std::string_view kProcessor = " processor";
    return ends_with_ascii_icase(name, kProcessor) ? name.substr(0, name.size() - kProcessor.size()) : name;
}

} // namespace

std::optional<base::pyjson::JsonValue> current_version_value(reg::Registry& registry, std::string_view name) {
    return read_decoded(registry, kCurrentVersion, name);
}

std::string windows_version(reg::Registry& registry) {
    const auto major = as_number_text(current_version_value(registry, "CurrentMajorVersionNumber"));
    const auto minor = as_number_text(current_version_value(registry, "CurrentMinorVersionNumber"));
    const auto build = current_version_value(registry, "CurrentBuildNumber");
    // The first three parts are required, and the build must be a string where the other two are
    // integers. The revision is optional: "10.0.19045" is a complete result, and "10.0.19045.3000"
    // is the form with it.
    if (!major || !minor || !build || !build->as_str()) return "unknown";
    std::string version = *major + "." + *minor + "." + build->as_str()->text();
    if (const auto ubr = as_number_text(current_version_value(registry, "UBR"))) version += "." + *ubr;
    return version;
}

std::optional<std::string> read_reg_text(reg::Registry& registry, std::string_view path,
                                         std::string_view name) {
    auto value = registry.read_value(reg::Hive::LocalMachine, path, name, reg::RegView::Bits64);
    if (!value || !value->has_value()) return std::nullopt;
    const std::uint32_t type = (*value)->type;
    // The type is checked before decoding, so binary, numeric and multi-string values are never
    // taken for a name.
    if (type != reg::kRegSz && type != reg::kRegExpandSz) return std::nullopt;
    const base::pyjson::JsonValue decoded = reg::codec::decode(**value);
    const base::pyjson::JsonStr* text = decoded.as_str();
    if (!text || text->units()) return std::nullopt; // units are kept only for unpaired surrogates
    return text->text();
}

std::string strip_trademarks(std::string_view text) {
    std::string stripped;
    for (std::size_t at = 0; at < text.size();) {
        // Marks are dropped in one pass with nothing put in their place; text that only forms a
        // mark after a removal, such as "(T(R)M)", keeps the resulting "(TM)".
        const auto mark = std::find_if(kTrademarks.begin(), kTrademarks.end(),
                                       [&](std::string_view m) { return text.substr(at).starts_with(m); });
        if (mark != kTrademarks.end()) {
            at += mark->size();
            continue;
        }
        stripped += text[at++];
    }
    // Second pass: splits at Unicode white space and rejoins with single spaces. It has to follow
    // the removal, because "Radeon (TM) Graphics" leaves two spaces behind. White space at either
    // end disappears, since empty pieces are not joined.
    std::string joined;
    std::string piece;
    const auto flush = [&] {
        if (piece.empty()) return;
        if (!joined.empty()) joined += ' ';
        joined += piece;
        piece.clear();
    };
    for (std::size_t pos = 0; pos < stripped.size();) {
        const std::size_t start = pos;
        const char32_t c = base::utf::decode_utf8(stripped, pos, true);
        if (base::unicode::is_white_space(c)) {
            flush();
        } else {
            piece.append(stripped, start, pos - start);
        }
    }
    flush();
    return joined;
}

i18n::Msg clean_cpu_name(std::string_view raw) {
    // Both strings are named locals because the cutters return views into them; cleaned is copied
    // into the message before they go away.
    const std::string collapsed = strip_trademarks(utf8_prefix(raw, kMaxCpuNameBytes));
    const std::string name = without_cpu_words(without_generation(collapsed));
    // Runs from the inside out: clock, Radeon, cores, processor. The last two match only at the
    // end of the name, so trailing text must go first, and the core count must precede the bare "
    // Processor", which would otherwise remove half of its pattern.
    const std::string_view cleaned =
        base::unicode::trim(without_processor(without_cores(without_radeon(without_clock(name)))));
    return cleaned.empty() ? i18n::Msg::text("Unknown processor") : i18n::Msg::raw(std::string(cleaned));
}

i18n::Msg cpu_name(reg::Registry& registry) {
    return cpu_name(registry, base::paths::env_var("PROCESSOR_IDENTIFIER"));
}

i18n::Msg cpu_name(reg::Registry& registry, const std::optional<std::string>& identifier) {
    // The identifier stands in only when the registry gives no text; a brand string that cleans to
    // nothing gives "Unknown processor" instead.
    if (const auto brand = read_reg_text(registry, kProcessorKey, "ProcessorNameString"))
        return clean_cpu_name(*brand);
    return clean_cpu_name(identifier.value_or(""));
}

// Returns the next usable name at or after position and leaves position just past it, so repeated
// calls walk the list once. Rejected entries are skipped, and nullopt means the list is used up.
std::optional<std::string> usable_gpu_name(const std::vector<std::string>& texts, std::size_t& position) {
    while (position < texts.size()) {
        const std::string& text = texts[position++];
        const std::string lower = base::unicode::to_lower(text);
        const bool unusable =
            std::any_of(kUnusableWords.begin(), kUnusableWords.end(),
                        [&](std::string_view word) { return lower.find(word) != std::string::npos; });
        if (!unusable) return strip_trademarks(text);
    }
    return std::nullopt;
}

i18n::Msg gpu_name(reg::Registry& registry) {
    // Applied to names already stripped of trademarks: "Arc(TM) A770" matches "arc a" only once
    // the mark is gone.
    static const std::regex discrete("nvidia|radeon rx|geforce|arc a", std::regex::icase);
    const auto subkeys = registry.list_subkeys(reg::Hive::LocalMachine, kDisplayClass, reg::RegView::Bits64);
    std::vector<std::string> texts;
    // A failed listing counts as no adapters and ends in the built-in text.
    for (const std::string& subkey : subkeys.value_or({})) {
        // Adapters sit under numbered subkeys such as "0000"; other subkeys are passed over.
        if (!is_digits(subkey)) continue;
        const std::string path = std::string(kDisplayClass) + "\\" + subkey;
        if (auto text = read_reg_text(registry, path, "DriverDesc")) texts.push_back(std::move(*text));
    }
    std::vector<std::string> usable;
    std::size_t position = 0;
    while (auto name = usable_gpu_name(texts, position))
        usable.push_back(std::move(*name));
    if (usable.empty()) return i18n::Msg::text("Built-in graphics");
    // Stable, so registry order decides among discrete cards, and among the rest when there is
    // none. {"Intel UHD Graphics", "NVIDIA GeForce RTX 3060"} gives the NVIDIA card.
    std::stable_partition(usable.begin(), usable.end(),
                          [](const std::string& name) { return std::regex_search(name, discrete); });
    return i18n::Msg::raw(usable.front());
}

} // namespace kes::health::sysinfo

#include "sysinfo.h"

#include <algorithm>
#include <array>
#include <regex>

#include "base/unicode.h"
#include "base/utf.h"
#include "reg/codec.h"
#include "system/paths.h"

namespace kes::sysinfo {

namespace {

constexpr std::string_view kCurrentVersion = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr std::string_view kProcessorKey = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
constexpr std::string_view kDisplayClass =
    "SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e968-e325-11ce-bfc1-08002be10318}";
constexpr std::array<std::string_view, 6> kUnusableWords = {
    "basic display", "basic render", "remote display", "virtual", "parsec", "dummy",
};

std::optional<pyjson::JsonValue> read_decoded(reg::Registry& registry, std::string_view path,
                                              std::string_view name) {
    auto value = registry.read_value(reg::Hive::LocalMachine, path, name, reg::RegView::Bits64);
    if (!value || !value->has_value()) return std::nullopt;
    return reg::codec::decode(**value);
}

std::optional<std::string> as_number_text(const std::optional<pyjson::JsonValue>& value) {
    if (!value || !pyjson::int_as<std::int64_t>(*value)) return std::nullopt;
    return std::to_string(*pyjson::int_as<std::int64_t>(*value));
}

std::string remove_first(const std::string& text, const std::regex& pattern) {
    return std::regex_replace(text, pattern, "", std::regex_constants::format_first_only);
}

// Processor names are 48 bytes at most; the patterns below recurse once per repeated character, so
// a planted name is cut well inside a job's stack.
constexpr std::size_t kMaxCpuNameBytes = 256;

std::string_view utf8_prefix(std::string_view text, std::size_t most) {
    if (text.size() <= most) return text;
    while (most > 0 && (static_cast<unsigned char>(text[most]) & 0xC0) == 0x80)
        --most;
    return text.substr(0, most);
}

bool is_digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::optional<pyjson::JsonValue> current_version_value(reg::Registry& registry, std::string_view name) {
    return read_decoded(registry, kCurrentVersion, name);
}

std::string windows_version(reg::Registry& registry) {
    const auto major = as_number_text(current_version_value(registry, "CurrentMajorVersionNumber"));
    const auto minor = as_number_text(current_version_value(registry, "CurrentMinorVersionNumber"));
    const auto build = current_version_value(registry, "CurrentBuildNumber");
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
    if (type != reg::kRegSz && type != reg::kRegExpandSz) return std::nullopt;
    const pyjson::JsonValue decoded = reg::codec::decode(**value);
    const pyjson::JsonStr* text = decoded.as_str();
    if (!text || text->units()) return std::nullopt; // units are kept only for unpaired surrogates
    return text->text();
}

std::string strip_trademarks(std::string_view text) {
    static const std::regex marks(R"(\((R|TM|r|tm)\))");
    const std::string stripped = std::regex_replace(std::string(text), marks, "");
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
        const char32_t c = utf::decode_utf8(stripped, pos, true);
        if (unicode::is_white_space(c)) {
            flush();
        } else {
            piece.append(stripped, start, pos - start);
        }
    }
    flush();
    return joined;
}

i18n::Msg clean_cpu_name(std::string_view raw) {
    static const std::regex generation(R"(^\d+(st|nd|rd|th) Gen\s+)");
    static const std::regex cpu_word(R"(\s+CPU\b)");
    static const std::regex clock(R"(\s*@.*$)");
    static const std::regex radeon(R"(\s+with Radeon.*$)", std::regex::icase);
    static const std::regex cores(R"(\s+\d+-Core Processor$)", std::regex::icase);
    static const std::regex processor(R"(\s+Processor$)", std::regex::icase);
    std::string name = strip_trademarks(utf8_prefix(raw, kMaxCpuNameBytes));
    name = remove_first(name, generation);
    name = std::regex_replace(name, cpu_word, "");
    name = remove_first(name, clock);
    name = remove_first(name, radeon);
    name = remove_first(name, cores);
    name = remove_first(name, processor);
    name = std::string(unicode::trim(name));
    return name.empty() ? i18n::Msg::text("Unknown processor") : i18n::Msg::raw(std::move(name));
}

i18n::Msg cpu_name(reg::Registry& registry) {
    return cpu_name(registry, system::paths::env_var("PROCESSOR_IDENTIFIER"));
}

i18n::Msg cpu_name(reg::Registry& registry, const std::optional<std::string>& identifier) {
    if (const auto brand = read_reg_text(registry, kProcessorKey, "ProcessorNameString"))
        return clean_cpu_name(*brand);
    return clean_cpu_name(identifier.value_or(""));
}

std::optional<std::string> usable_gpu_name(const std::vector<std::string>& texts, std::size_t& position) {
    while (position < texts.size()) {
        const std::string& text = texts[position++];
        const std::string lower = unicode::to_lower(text);
        const bool unusable =
            std::any_of(kUnusableWords.begin(), kUnusableWords.end(),
                        [&](std::string_view word) { return lower.find(word) != std::string::npos; });
        if (!unusable) return strip_trademarks(text);
    }
    return std::nullopt;
}

i18n::Msg gpu_name(reg::Registry& registry) {
    static const std::regex discrete("nvidia|radeon rx|geforce|arc a", std::regex::icase);
    const auto subkeys = registry.list_subkeys(reg::Hive::LocalMachine, kDisplayClass, reg::RegView::Bits64);
    std::vector<std::string> texts;
    for (const std::string& subkey : subkeys.value_or({})) {
        if (!is_digits(subkey)) continue;
        const std::string path = std::string(kDisplayClass) + "\\" + subkey;
        if (auto text = read_reg_text(registry, path, "DriverDesc")) texts.push_back(std::move(*text));
    }
    std::vector<std::string> usable;
    std::size_t position = 0;
    while (auto name = usable_gpu_name(texts, position))
        usable.push_back(std::move(*name));
    if (usable.empty()) return i18n::Msg::text("Built-in graphics");
    std::stable_partition(usable.begin(), usable.end(),
                          [](const std::string& name) { return std::regex_search(name, discrete); });
    return i18n::Msg::raw(usable.front());
}

} // namespace kes::sysinfo

#include "system/power.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/paths.h"
#include "base/unicode.h"

namespace kes::system::power {

namespace {

constexpr std::size_t kGuidLength = 36;
constexpr std::array<std::size_t, 4> kHyphens = {8, 13, 18, 23};
constexpr proc::TimeLimit kPowercfgLimit{30, 0};

bool is_hyphen_position(std::size_t i) {
    return std::find(kHyphens.begin(), kHyphens.end(), i) != kHyphens.end();
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool has_guid_shape(std::string_view text) {
    if (text.size() != kGuidLength) return false;
    for (std::size_t i = 0; i < kGuidLength; ++i) {
        const bool fits = is_hyphen_position(i) ? text[i] == '-' : hex_value(text[i]) >= 0;
        if (!fits) return false;
    }
    return true;
}

} // namespace

std::optional<platform::Guid> parse_guid(std::string_view text) {
    if (!has_guid_shape(text)) return std::nullopt;
    std::array<std::uint8_t, 16> bytes{};
    std::size_t digit = 0;
    for (char c : text) {
        if (c == '-') continue;
        bytes[digit / 2] = static_cast<std::uint8_t>(bytes[digit / 2] << 4 | hex_value(c));
        ++digit;
    }
    platform::Guid guid;
    guid.data1 = static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
                 static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
    guid.data2 = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
    guid.data3 = static_cast<std::uint16_t>(bytes[6] << 8 | bytes[7]);
    std::copy(bytes.begin() + 8, bytes.end(), std::begin(guid.data4));
    return guid;
}

std::string guid_text(const platform::Guid& guid) {
    const auto* d = guid.data4;
    return fmt::format("{:08x}-{:04x}-{:04x}-{:02x}{:02x}-{:02x}{:02x}{:02x}{:02x}{:02x}{:02x}", guid.data1,
                       guid.data2, guid.data3, d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
}

std::vector<std::string> find_guids(std::string_view text) {
    std::vector<std::string> found;
    std::size_t i = 0;
    while (i + kGuidLength <= text.size()) {
        const std::string_view piece = text.substr(i, kGuidLength);
        if (!has_guid_shape(piece)) {
            ++i;
            continue;
        }
        found.emplace_back(piece);
        i += kGuidLength;
    }
    return found;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> read_processor_ac_values(PowerControl& power,
                                                                                std::string_view plan) {
    const auto minimum = power.read_ac_value_index(plan, kProcessorSubgroup, kMinProcessorState);
    if (!minimum) return std::nullopt;
    const auto maximum = power.read_ac_value_index(plan, kProcessorSubgroup, kMaxProcessorState);
    if (!maximum) return std::nullopt;
    return std::pair{*minimum, *maximum};
}

std::optional<std::string> PowercfgPower::active_scheme() {
    const auto [ok, text] = run_powercfg({"/getactivescheme"});
    if (!ok) return std::nullopt;
    const auto guids = find_guids(text);
    if (guids.empty()) return std::nullopt;
    return base::unicode::ascii_lower(guids.front());
}

std::vector<std::string> PowercfgPower::list_schemes() {
    const auto [ok, text] = run_powercfg({"/list"});
    if (!ok) return {};
    std::vector<std::string> schemes;
    for (const std::string& guid : find_guids(text)) {
        std::string lower = base::unicode::ascii_lower(guid);
        if (std::find(schemes.begin(), schemes.end(), lower) == schemes.end())
            schemes.push_back(std::move(lower));
    }
    return schemes;
}

bool PowercfgPower::query_scheme(std::string_view plan) {
    return run_powercfg({"/query", std::string(plan)}).first;
}

bool PowercfgPower::set_active(std::string_view plan) {
    return run_powercfg({"/setactive", std::string(plan)}).first;
}

std::pair<bool, std::string> PowercfgPower::run_powercfg(const std::vector<std::string>& args) {
    const auto folder = system_folder();
    if (!folder) return {false, "System32 folder not found"};
    proc::Cmd cmd(base::paths::join(*folder, "powercfg.exe"));
    cmd.args = args;
    cmd.timeout = kPowercfgLimit;
    const proc::TextResult run = proc::run_capture(*runner_, cmd);
    return {run.success, run.text};
}

bool PowercfgPower::set_ac_value_index(std::string_view plan, std::string_view subgroup,
                                       std::string_view setting, std::uint32_t value) {
    return run_powercfg({"/setacvalueindex", std::string(plan), std::string(subgroup), std::string(setting),
                         std::to_string(value)})
        .first;
}

} // namespace kes::system::power

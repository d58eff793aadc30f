/*
 * Turns the output lines of a running command into progress reports. percent_progress takes the
 * leftmost percentage, found by trying number_at at successive positions, cuts it to a whole
 * number and calls state.progress when that differs from state.last. Since state.last is a
 * reference that carries over between calls, the lines of one command must share it.
 */
#include "repair.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "unicode.h"
#include "utf.h"

namespace kes::repair {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

std::size_t digits_from(std::string_view text, std::size_t pos) {
    std::size_t end = pos;
    while (end < text.size() && is_digit(text[end]))
        ++end;
    return end - pos;
}

// The number of "\d{1,3}([.,]\d+)?\s*%" starting at pos, its comma read as a point.
std::optional<std::string> number_at(std::string_view text, std::size_t pos) {
    const std::size_t whole = digits_from(text, pos);
    if (whole == 0 || whole > 3) return std::nullopt;
    std::size_t end = pos + whole;
    if (end < text.size() && (text[end] == '.' || text[end] == ',')) {
        // A point or comma is taken only with digits after it: in "12.%" the number ends at 12,
        // the next character is the point, and the match fails.
        if (const std::size_t fraction = digits_from(text, end + 1)) end += 1 + fraction;
    }
    std::size_t after = end;
    while (after < text.size()) {
        std::size_t next = after;
        if (!unicode::is_white_space(utf::decode_utf8(text, next, true))) break;
        after = next;
    }
    if (after >= text.size() || text[after] != '%') return std::nullopt;
    std::string number(text.substr(pos, end - pos));
    for (char& c : number) {
        if (c == ',') c = '.';
    }
    return number;
}

// The leftmost percentage of the line.
std::optional<std::string> first_percentage(std::string_view line) {
    for (std::size_t pos = 0; pos < line.size(); ++pos) {
        if (auto number = number_at(line, pos)) return number;
    }
    return std::nullopt;
}

} // namespace

void percent_progress(PercentProgress& state, const std::string& line) {
    const auto number = first_percentage(line);
    if (!number) return;
    double t = 0;
    const auto parsed = std::from_chars(number->data(), number->data() + number->size(), t);
    if (parsed.ec != std::errc() || t < 0 || t > 100) return;
    const auto w = static_cast<std::int64_t>(t);
    if (w == state.last) return;
    state.last = w;
    i18n::Msg message = i18n::Msg::text("{step} {pct}%")
                            .set_msg("step", state.step)
                            .set_u64("pct", static_cast<std::uint64_t>(w));
    // Halving gives each of two commands 50 points of one bar: with base 50, "62.5%" becomes 62
    // and is reported as 50 + 31 = 81.
    state.progress(state.base + static_cast<std::uint32_t>(w) / 2, std::move(message));
}

} // namespace kes::repair

/*
 * Converts text between UTF-8 or WTF-8, UTF-16 and UTF-32, one code point at a time. Every
 * multi-byte read goes through decode_checked, which validates the sequence and moves the offset;
 * decode_utf8 turns its failure into U+FFFD, while invalid_utf8_at reports where it happened.
 * UTF-8 output goes through append_utf8, and decode_utf16 pairs surrogates for both UTF-16
 * readers. No state is kept between calls: progress lives in the caller's offset.
 */
#include "utf.h"

#include <optional>

namespace kes::base::utf {

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // The lead byte marks the length and holds the top bits, and each later byte carries six
        // more: U+20AC becomes E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

namespace {

// The code point at pos, or nothing for an invalid or truncated sequence; pos advances either way
// (by one byte on error).
std::optional<char32_t> decode_checked(std::string_view text, std::size_t& pos, bool allow_surrogates) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // pos must be below text.size(), as the lead byte is read before any length check.
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    std::size_t length = 0;
    char32_t c = 0;
    char32_t min = 0;
    // C0 and C1 could only start overlong forms, and F5 and up only values past U+10FFFF; they
    // leave length at 0, as a stray continuation byte does.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07, min = 0x10000;
    }
    // Moving past the lead before any check can fail keeps a loop over bad input advancing; the
    // bytes after it are then tried as leads themselves.
    ++pos;
    if (length == 0 || pos - 1 + length > text.size()) return std::nullopt;
    for (std::size_t i = 0; i + 1 < length; ++i) {
        const unsigned char b = byte(pos + i);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (b & 0x3F);
    }
    // min rejects overlong forms the lead byte lets through: E0 80 80 decodes to 0, below 0x800.
    if (c < min || c > 0x10FFFF || (is_surrogate(c) && !allow_surrogates)) return std::nullopt;
    pos += length - 1;
    return c;
}

} // namespace

char32_t decode_utf8(std::string_view text, std::size_t& pos, bool allow_surrogates) {
    return decode_checked(text, pos, allow_surrogates).value_or(kReplacement);
}

std::optional<std::size_t> invalid_utf8_at(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        // The offset is kept because decode_checked moves pos even when it fails.
        const std::size_t start = pos;
        if (!decode_checked(text, pos, false)) return start;
    }
    return std::nullopt;
}

bool is_valid_utf8(std::string_view text) {
    return !invalid_utf8_at(text);
}

void append_utf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
        return;
    }
    // The 20 bits left after the subtraction split into two halves: U+1F600 gives 0xF600, so D83D
    // and DE00.
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
}

std::u16string to_utf16(std::string_view wtf8) {
    // No character takes more units than bytes, so the units are written in place and the rest cut.
    std::u16string out(wtf8.size(), u'\0');
    std::size_t units = 0;
    for (std::size_t pos = 0; pos < wtf8.size();) {
        const auto byte = static_cast<unsigned char>(wtf8[pos]);
        char32_t c = byte;
        if (byte < 0x80) {
            ++pos;
        } else {
            c = decode_utf8(wtf8, pos, true);
        }
        if (c < 0x10000) {
            out[units++] = static_cast<char16_t>(c);
            continue;
        }
        c -= 0x10000;
        out[units++] = static_cast<char16_t>(0xD800 + (c >> 10));
        out[units++] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
    out.resize(units);
    return out;
}

namespace {

template <class OnUnpaired> std::string decode_utf16(std::u16string_view units, OnUnpaired on_unpaired) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t u = units[i];
        // Only a high surrogate directly followed by a low one forms a pair; a low one first, or a
        // high one at the end, goes to on_unpaired.
        if (is_high_surrogate(u) && i + 1 < units.size() && is_low_surrogate(units[i + 1])) {
            append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else {
            append_utf8(out, is_surrogate(u) ? on_unpaired(u) : u);
        }
    }
    return out;
}

} // namespace

std::string from_utf16(std::u16string_view units) {
    // Returning the surrogate unchanged lets to_utf16 restore the same units later.
    return decode_utf16(units, [](char32_t u) { return u; });
}

std::string from_utf16_lossy(std::u16string_view units) {
    return decode_utf16(units, [](char32_t) { return kReplacement; });
}

std::u32string to_utf32(std::string_view text, bool allow_surrogates) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();)
        out.push_back(decode_utf8(text, pos, allow_surrogates));
    return out;
}

std::string from_utf32(std::u32string_view points) {
    std::string out;
    out.reserve(points.size());
    for (char32_t c : points)
        append_utf8(out, c);
    return out;
}

std::string to_lossy(std::string_view wtf8) {
    std::string out;
    out.reserve(wtf8.size());
    for (std::size_t pos = 0; pos < wtf8.size();) {
        // Surrogates are accepted here so that an encoded one, such as ED A0 80, gives one U+FFFD;
        // strict decoding would give one for each of its three bytes.
        const char32_t c = decode_utf8(wtf8, pos, true);
        append_utf8(out, is_surrogate(c) ? kReplacement : c);
    }
    return out;
}

} // namespace kes::base::utf

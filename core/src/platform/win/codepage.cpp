#include "platform/codepage.h"

#include <windows.h>

namespace kes::platform {

namespace {

// MultiByteToWideChar takes an int length. Longer output is converted in pieces cut after a line
// feed, which is never part of a multi-byte character.
constexpr std::size_t kPieceLimit = std::size_t{1} << 30;

std::string_view next_piece(std::string_view bytes) {
    if (bytes.size() <= kPieceLimit) return bytes;
    const std::size_t line_end = bytes.substr(0, kPieceLimit).rfind('\n');
    return bytes.substr(0, line_end == std::string_view::npos ? kPieceLimit : line_end + 1);
}

} // namespace

std::optional<std::u16string> multi_byte_to_utf16(std::uint32_t code_page, std::string_view bytes) {
    std::u16string units;
    while (!bytes.empty()) {
        const std::string_view piece = next_piece(bytes);
        const int size = static_cast<int>(piece.size());
        const int needed = MultiByteToWideChar(code_page, 0, piece.data(), size, nullptr, 0);
        if (needed <= 0) return std::nullopt;
        const std::size_t at = units.size();
        units.resize(at + static_cast<std::size_t>(needed), u'\0');
        const int written = MultiByteToWideChar(code_page, 0, piece.data(), size,
                                                reinterpret_cast<LPWSTR>(units.data() + at), needed);
        units.resize(at + static_cast<std::size_t>(written > 0 ? written : 0));
        bytes.remove_prefix(piece.size());
    }
    return units;
}

} // namespace kes::platform

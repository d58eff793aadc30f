#pragma once
// Conversion of text in a Windows code page, as the platform answers it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kes::platform {

// MultiByteToWideChar(code_page, 0, bytes): the UTF-16 units, or none when the code page cannot
// convert the bytes. Code page 0 is the ANSI and 1 the OEM code page of the system (on Linux the
// simulated console's 1252 and 850).
std::optional<std::u16string> multi_byte_to_utf16(std::uint32_t code_page, std::string_view bytes);

} // namespace kes::platform

#pragma once
// Text and error helpers shared by the Win32 implementations.

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/io_error.h"
#include "base/utf.h"

namespace kes::platform::win {

// WTF-8 to the UTF-16 the W functions take.
inline std::wstring wide(std::string_view text) {
    const std::u16string units = base::utf::to_utf16(text);
    return std::wstring(units.begin(), units.end());
}

// UTF-16 from Windows to WTF-8, keeping unpaired surrogates.
inline std::string narrow(std::wstring_view units) {
    return base::utf::from_utf16(
        std::u16string_view(reinterpret_cast<const char16_t*>(units.data()), units.size()));
}

// UTF-16 from Windows to UTF-8, unpaired surrogates replaced by U+FFFD.
inline std::string narrow_lossy(std::wstring_view units) {
    return base::utf::from_utf16_lossy(
        std::u16string_view(reinterpret_cast<const char16_t*>(units.data()), units.size()));
}

// An environment variable's UTF-16 value; none when it is not set or the name can't be one.
std::optional<std::wstring> env_units(std::string_view name);

// An IoError for a Windows error code, with the system's message.
IoError os_error(DWORD code);
inline IoError last_error() {
    return os_error(GetLastError());
}

} // namespace kes::platform::win

// The descriptions in program files, from their version information.

#include "monitor/process_info.h"

#include <windows.h>

#include <winver.h>

#include <vector>

#include "platform/win/win_text.h"

namespace kes::monitor::process_info {

std::string read_file_description(const std::string& path) {
    const std::wstring file = platform::win::wide(path);
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), nullptr);
    if (size == 0) return {};
    std::vector<std::byte> block(size);
    if (!GetFileVersionInfoW(file.c_str(), 0, size, block.data())) return {};
    std::vector<std::pair<std::uint16_t, std::uint16_t>> translations;
    void* value = nullptr;
    UINT length = 0;
    if (VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length) && value) {
        const auto* pairs = static_cast<const WORD*>(value);
        for (UINT i = 0; i + 1 < length / 2; i += 2)
            translations.emplace_back(pairs[i], pairs[i + 1]);
    }
    for (const std::string& code : description_codes(translations)) {
        const std::wstring key = platform::win::wide("\\StringFileInfo\\" + code + "\\FileDescription");
        value = nullptr;
        length = 0;
        if (!VerQueryValueW(block.data(), key.c_str(), &value, &length) || !value || length <= 1) continue;
        const std::string description =
            clean_description(std::u16string_view(static_cast<const char16_t*>(value), length));
        if (!description.empty()) return description;
    }
    return {};
}

} // namespace kes::monitor::process_info

#include "platform/program_files.h"

#include <windows.h>

#include <objbase.h>
#include <objidl.h>
#include <shobjidl.h>

#include <utility>
#include <vector>

#include "platform/win/com.h"
#include "platform/win/win_text.h"

namespace kes::platform {

namespace {

constexpr GUID kShellLinkClass = {
    0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID kShellLinkW = {0x000214F9, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID kPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr DWORD kUncPriority = 0x2; // SLGP_UNCPRIORITY

} // namespace

std::string shortcut_target(std::string_view path) {
    const win::ComApartment apartment;
    win::ComPtr<IShellLinkW> link;
    if (CoCreateInstance(kShellLinkClass, nullptr, CLSCTX_INPROC_SERVER, kShellLinkW, link.out_void()) !=
            S_OK ||
        !link)
        return {};
    win::ComPtr<IPersistFile> file;
    if (link->QueryInterface(kPersistFile, file.out_void()) != S_OK || !file) return {};
    const std::wstring name = win::wide(path);
    if (file->Load(name.c_str(), 0) != S_OK) return {};
    std::wstring buffer(MAX_PATH, L'\0');
    WIN32_FIND_DATAW find_data{};
    if (link->GetPath(buffer.data(), MAX_PATH, &find_data, kUncPriority) != S_OK) return {};
    const std::size_t end = buffer.find(L'\0');
    if (end != std::wstring::npos) buffer.resize(end);
    return win::narrow_lossy(buffer);
}

std::optional<std::string> version_info(std::string_view path) {
    const std::wstring name = win::wide(path);
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(name.c_str(), &handle);
    if (size == 0) return std::nullopt;
    std::string data(size, '\0');
    if (!GetFileVersionInfoW(name.c_str(), 0, size, data.data())) return std::nullopt;
    return data;
}

std::optional<std::string> own_exe_path() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD written = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (written == 0) return std::nullopt;
        if (written < buffer.size()) {
            buffer.resize(written);
            return win::narrow_lossy(buffer);
        }
        if (buffer.size() >= 32768 * 2) return std::nullopt;
        buffer.assign(buffer.size() * 2, L'\0');
    }
}

std::optional<std::string> env_var_exact(std::string_view name) {
    const auto units = win::env_units(name);
    if (!units) return std::nullopt;
    return win::narrow(*units);
}

} // namespace kes::platform

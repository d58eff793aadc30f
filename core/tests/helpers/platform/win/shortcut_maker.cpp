#include "shortcut_maker.h"

#include <windows.h>

#include <objbase.h>
#include <objidl.h>
#include <shobjidl.h>

namespace kes::testing {

namespace {

constexpr GUID kShellLinkClass = {
    0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID kShellLinkW = {0x000214F9, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID kPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

std::wstring wide(const std::string& text) {
    const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), units);
    return out;
}

} // namespace

bool make_shortcut(const std::string& link_path, const std::string& target) {
    const HRESULT joined = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    bool saved = false;
    if (CoCreateInstance(kShellLinkClass, nullptr, CLSCTX_INPROC_SERVER, kShellLinkW,
                         reinterpret_cast<void**>(&link)) == S_OK &&
        link->SetPath(wide(target).c_str()) == S_OK &&
        link->QueryInterface(kPersistFile, reinterpret_cast<void**>(&file)) == S_OK) {
        saved = file->Save(wide(link_path).c_str(), TRUE) == S_OK;
    }
    if (file) file->Release();
    if (link) link->Release();
    if (joined == S_OK || joined == S_FALSE) CoUninitialize();
    return saved;
}

} // namespace kes::testing

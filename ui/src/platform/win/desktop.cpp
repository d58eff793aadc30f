#include "platform/desktop.h"

#include <windows.h>

// After windows.h, whose types it uses.
#include <dwmapi.h>
#include <ole2.h>

#include <utility>

#include "base/paths.h"
#include "platform/files.h"
#include "platform/win/win_text.h"

namespace kes::ui::platform {

namespace {

// Looked up at run time: a shell32 without it must not stop the program from loading.
using SetAppIdFn = HRESULT(WINAPI*)(PCWSTR);

constexpr DWORD kUseImmersiveDarkMode = 20;
constexpr DWORD kCaptionColor = 35;
constexpr COLORREF kWindowColour = 0x0019140F; // #0f1419

} // namespace

bool restrict_dll_search() {
    return SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_APPLICATION_DIR) !=
           FALSE;
}

void set_app_identity(std::string_view id) {
    const HMODULE shell = GetModuleHandleW(L"shell32.dll");
    if (!shell) return;
    const auto set = reinterpret_cast<SetAppIdFn>(
        reinterpret_cast<void*>(GetProcAddress(shell, "SetCurrentProcessExplicitAppUserModelID")));
    if (set) set(kes::platform::win::wide(id).c_str());
}

std::uint16_t user_ui_language(reg::Registry&) {
    return GetUserDefaultUILanguage();
}

void use_dark_caption(std::uintptr_t native_window) {
    const HWND window = reinterpret_cast<HWND>(native_window);
    const BOOL dark = TRUE;
    DwmSetWindowAttribute(window, kUseImmersiveDarkMode, &dark, sizeof dark);
    DwmSetWindowAttribute(window, kCaptionColor, &kWindowColour, sizeof kWindowColour);
}

std::optional<std::string> read_program_file(std::string_view folder, std::string_view name) {
    auto bytes = kes::platform::read_file(base::paths::join(folder, name));
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

bool icon_fonts_missing(const std::function<bool(std::string_view family)>&) {
    return false;
}

std::optional<std::string> stand_in_icon_font_file() {
    return std::nullopt;
}

// A clipboard this process doesn't own is left as it is.
void keep_clipboard() {
    (void)OleFlushClipboard();
}

} // namespace kes::ui::platform

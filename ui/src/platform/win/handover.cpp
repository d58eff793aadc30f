/*
 * Finds the window of a copy of the program that is already running and brings it to the user. The
 * search tries the hidden window of class "{class_name}.Tray" first and falls back to the general
 * window search. Activation reads the class of the handle again: a tray window gets a posted
 * kShowRequest, any other window is raised directly.
 */
#include "platform/handover.h"

#include <windows.h>

#include <string>

#include "platform/win/win_text.h"
#include "system/instance.h"

namespace kes::ui::platform {

namespace {

namespace win = kes::platform::win;

constexpr int kClassUnits = 256;

std::string tray_class(std::string_view class_name) {
    return std::string(class_name) + ".Tray";
}

HWND as_window(WindowHandle window) {
    return reinterpret_cast<HWND>(window);
}

std::string class_of(HWND window) {
    wchar_t buffer[kClassUnits];
    const int n = GetClassNameW(window, buffer, kClassUnits);
    // A failed call gives an empty string, which can't equal a tray class because that ends in
    // ".Tray".
    return n > 0 ? win::narrow_lossy(std::wstring_view(buffer, static_cast<std::size_t>(n))) : std::string();
}

bool post_show_request(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    // The running copy may bring its window forward only when this copy lets it.
    if (pid != 0) AllowSetForegroundWindow(pid);
    return PostMessageW(window, kShowRequest, 0, 0) != FALSE;
}

bool bring_to_front(HWND window) {
    if (IsIconic(window)) ShowWindowAsync(window, SW_RESTORE);
    return SetForegroundWindow(window) != FALSE;
}

} // namespace

std::optional<WindowHandle> find_instance_window(std::string_view class_name) {
    const HWND tray = FindWindowW(win::wide(tray_class(class_name)).c_str(), nullptr);
    if (tray) {
        DWORD pid = 0;
        GetWindowThreadProcessId(tray, &pid);
        // This process's own tray window doesn't count, or the program would hand over to itself.
        if (pid != GetCurrentProcessId()) return reinterpret_cast<WindowHandle>(tray);
    }
    system::instance::WindowSearch search = system::instance::search_for_this_process();
    system::instance::search_windows(search);
    return system::instance::best_candidate(search);
}

bool activate_instance_window(bool background, std::string_view class_name, WindowHandle window) {
    if (background) return false;
    const HWND target = as_window(window);
    if (class_of(target) == tray_class(class_name)) return post_show_request(target);
    return bring_to_front(target);
}

} // namespace kes::ui::platform

#include "helpers/test_window.h"

#include <windows.h>

#include "platform/win/win_text.h"

namespace kes::testing {

TestWindow::TestWindow(std::string_view class_name, std::string_view title) {
    const std::wstring wide_class = platform::win::wide(class_name);
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = wide_class.c_str();
    RegisterClassW(&window_class);
    const HWND window =
        CreateWindowExW(0, wide_class.c_str(), platform::win::wide(title).c_str(), WS_OVERLAPPEDWINDOW, 0, 0,
                        100, 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window) failure_ = "error " + std::to_string(GetLastError());
    handle_ = reinterpret_cast<std::uintptr_t>(window);
}

TestWindow::~TestWindow() {
    if (handle_) DestroyWindow(reinterpret_cast<HWND>(handle_));
}

} // namespace kes::testing

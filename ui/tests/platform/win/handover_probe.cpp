// Two copies of this program play the running copy and the second one.
//   tray SECONDS     owns the single-instance mutex, keeps a hidden "Kestrune.Window.Tray" window and
//                    ends with 0 when a show request arrives (3 after SECONDS without one)
//   window SECONDS   owns the mutex and shows a main window "Kestrune" of class "Kestrune.Window"
//                    for SECONDS
//   second           claims the mutex, finds the running copy's window and activates it
// Each prints what it did, one fact a line.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/handover.h"
#include "system/instance.h"

namespace {

constexpr UINT_PTR kTimeout = 1;

std::string text_of(HWND window) {
    return std::to_string(reinterpret_cast<std::uintptr_t>(window));
}

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

LRESULT CALLBACK on_message(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == kes::ui::platform::kShowRequest) {
        say("show request");
        PostQuitMessage(0);
        return 0;
    }
    if (message == WM_TIMER && w == kTimeout) {
        PostQuitMessage(3);
        return 0;
    }
    return DefWindowProcW(window, message, w, l);
}

HWND make_window(const wchar_t* class_name, const wchar_t* title, bool visible) {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = on_message;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = class_name;
    RegisterClassW(&window_class);
    return CreateWindowExW(0, class_name, title, visible ? WS_OVERLAPPEDWINDOW | WS_VISIBLE : WS_OVERLAPPED,
                           CW_USEDEFAULT, CW_USEDEFAULT, 400, 300, nullptr, nullptr, window_class.hInstance,
                           nullptr);
}

int serve(HWND window, int seconds) {
    if (!window) return 4;
    say("window " + text_of(window));
    SetTimer(window, kTimeout, static_cast<UINT>(seconds) * 1000, nullptr);
    say("ready");
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    return static_cast<int>(message.wParam);
}

int claim() {
    const auto claim =
        kes::system::instance::acquire(kes::system::instance::kMutexName, std::chrono::milliseconds(0));
    say("claim " + std::to_string(static_cast<int>(claim)));
    return static_cast<int>(claim);
}

int second() {
    claim();
    const auto window = kes::ui::platform::find_instance_window(kes::system::instance::kWindowClass);
    if (!window) {
        say("not found");
        return 1;
    }
    say("found " + std::to_string(*window));
    const bool activated =
        kes::ui::platform::activate_instance_window(false, kes::system::instance::kWindowClass, *window);
    say(std::string("activated ") + (activated ? "1" : "0"));
    say(std::string("background ") +
        (kes::ui::platform::activate_instance_window(true, kes::system::instance::kWindowClass, *window)
             ? "1"
             : "0"));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 20;
    if (mode == "second") return second();
    if (mode != "tray" && mode != "window") return 2;
    if (claim() != 0) return 5;
    if (mode == "tray") return serve(make_window(L"Kestrune.Window.Tray", L"", false), seconds);
    return serve(make_window(L"Kestrune.Window", L"Kestrune", true), seconds);
}

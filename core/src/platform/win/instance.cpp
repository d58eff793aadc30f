#include "system/instance.h"

#include <windows.h>

#include "platform/win/owned_handle.h"
#include "platform/win/win_text.h"

namespace kes::system::instance {

namespace {

namespace win = platform::win;

constexpr int kTextUnits = 512;
constexpr DWORD kPathUnits = 1024;

HANDLE as_handle(MutexHandle handle) {
    return reinterpret_cast<HANDLE>(handle);
}

HWND as_window(WindowHandle window) {
    return reinterpret_cast<HWND>(window);
}

class RealMutexes final : public NamedMutexes {
public:
    Result<Created> create_owned(std::string_view name) override {
        const HANDLE h = CreateMutexW(nullptr, TRUE, win::wide(name).c_str());
        if (!h) return fail(win::last_error());
        const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
        return Created{reinterpret_cast<MutexHandle>(h), existed};
    }

    bool wait(MutexHandle handle, std::uint32_t milliseconds) override {
        const DWORD answer = WaitForSingleObject(as_handle(handle), milliseconds);
        return answer == WAIT_OBJECT_0 || answer == WAIT_ABANDONED;
    }

    void close(MutexHandle handle) override { CloseHandle(as_handle(handle)); }
};

std::string window_text(int (*read)(HWND, LPWSTR, int), WindowHandle window) {
    wchar_t buffer[kTextUnits];
    const int n = read(as_window(window), buffer, kTextUnits);
    return n > 0 ? win::narrow(std::wstring_view(buffer, static_cast<std::size_t>(n))) : std::string();
}

int read_title(HWND window, LPWSTR buffer, int units) {
    return GetWindowTextW(window, buffer, units);
}

int read_class(HWND window, LPWSTR buffer, int units) {
    return GetClassNameW(window, buffer, units);
}

class RealWindowProbe final : public WindowProbe {
public:
    std::string title(WindowHandle window) override { return window_text(read_title, window); }
    std::string class_name(WindowHandle window) override { return window_text(read_class, window); }

    std::uint32_t owner_pid(WindowHandle window) override {
        DWORD pid = 0;
        GetWindowThreadProcessId(as_window(window), &pid);
        return pid;
    }

    std::optional<std::string> image_path(std::uint32_t pid) override {
        const win::OwnedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
        if (!process) return std::nullopt;
        wchar_t buffer[kPathUnits];
        DWORD units = kPathUnits;
        if (!QueryFullProcessImageNameW(process.get(), 0, buffer, &units)) return std::nullopt;
        return win::narrow(std::wstring_view(buffer, units));
    }

    bool visible(WindowHandle window) override { return IsWindowVisible(as_window(window)) != FALSE; }
};

BOOL CALLBACK on_window(HWND window, LPARAM search) {
    return find_window_cb(reinterpret_cast<WindowHandle>(window), *reinterpret_cast<WindowSearch*>(search));
}

} // namespace

std::shared_ptr<NamedMutexes> make_platform_mutexes() {
    return std::make_shared<RealMutexes>();
}

std::shared_ptr<WindowProbe> make_platform_window_probe() {
    return std::make_shared<RealWindowProbe>();
}

void search_windows(WindowSearch& search) {
    EnumWindows(on_window, reinterpret_cast<LPARAM>(&search));
}

} // namespace kes::system::instance

#include "platform/process.h"

#include <windows.h>

#include <algorithm>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <optional>

#include <fmt/format.h>

#include "platform/win/win_text.h"
#include "platform/win/working_set.h"

namespace kes::platform {

namespace {

void (*fault_handler)(const std::string&) = nullptr;

LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* info) {
    if (fault_handler) {
        const EXCEPTION_RECORD* record = info ? info->ExceptionRecord : nullptr;
        fault_handler(
            record ? fmt::format("exception 0x{:08X} at {}", record->ExceptionCode, record->ExceptionAddress)
                   : std::string("unhandled exception"));
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

std::string module_of(void* address) {
    if (!address) return {};
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module)) {
        return {};
    }
    // The wide call: the ANSI one mangles a module path outside the code page.
    wchar_t name[MAX_PATH];
    const DWORD n = GetModuleFileNameW(module, name, MAX_PATH);
    const std::string path = win::narrow_lossy(std::wstring_view(name, std::min<DWORD>(n, MAX_PATH)));
    const auto cut = path.find_last_of("\\/");
    return fmt::format("{}+0x{:x}", cut == std::string::npos ? path : path.substr(cut + 1),
                       static_cast<const char*>(address) - reinterpret_cast<const char*>(module));
}

} // namespace

std::uint32_t process_id() {
    return GetCurrentProcessId();
}

std::vector<std::string> command_line(int argc, char** argv) {
    int count = 0;
    wchar_t** wide_args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide_args) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i)
        args.push_back(win::narrow(wide_args[i]));
    LocalFree(wide_args);
    return args;
}

void use_binary_stdio() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

Result<std::string> own_program_path() {
    // Long paths need more than MAX_PATH; a result that fills the buffer may have been cut.
    for (DWORD units = MAX_PATH; units <= 32768; units *= 2) {
        std::wstring buffer(units, L'\0');
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), units);
        if (n == 0) return fail(win::last_error());
        if (n < units) return win::narrow(std::wstring_view(buffer.data(), n));
    }
    return fail(win::os_error(ERROR_INSUFFICIENT_BUFFER));
}

std::uint64_t resident_bytes() {
    return win::working_set(GetCurrentProcess());
}

bool is_user_an_admin_cached() {
    static const bool admin = IsUserAnAdmin() != FALSE;
    return admin;
}

static std::optional<OSVERSIONINFOW> os_version() {
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    const auto rtl_get_version = reinterpret_cast<RtlGetVersionFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!rtl_get_version || rtl_get_version(&info) != 0) return std::nullopt;
    return info;
}

std::string windows_version() {
    const auto info = os_version();
    if (!info) return "unknown";
    return fmt::format("{}.{}.{}", info->dwMajorVersion, info->dwMinorVersion, info->dwBuildNumber);
}

std::uint32_t windows_build() {
    const auto info = os_version();
    return info ? info->dwBuildNumber : 0;
}

LocalTime local_now() {
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    const std::uint64_t ticks = (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    SYSTEMTIME utc{};
    SYSTEMTIME local{};
    FileTimeToSystemTime(&now, &utc);
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) local = utc;
    return {local.wYear,
            local.wMonth,
            local.wDay,
            local.wHour,
            local.wMinute,
            local.wSecond,
            static_cast<std::uint32_t>(ticks % 10'000'000) * 100};
}

std::string stack_trace() {
    void* frames[64];
    const USHORT count = RtlCaptureStackBackTrace(0, 64, frames, nullptr);
    std::string text;
    for (USHORT i = 0; i < count; ++i) {
        if (i > 0) text += '\n';
        text += fmt::format("{:>4}: {} {}", i, frames[i], module_of(frames[i]));
    }
    return text;
}

void install_fault_handler(void (*handler)(const std::string& description)) {
    fault_handler = handler;
    SetUnhandledExceptionFilter(on_unhandled_exception);
}

} // namespace kes::platform

#include "helpers/test_child.h"

#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>

namespace kes::testing {

std::string test_child_program() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::u8string path = (std::filesystem::path(self).parent_path() / "kes_test_child.exe").u8string();
    return std::string(path.begin(), path.end());
}

std::string test_writer_program() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::u8string path = (std::filesystem::path(self).parent_path() / "kes_test_writer.exe").u8string();
    return std::string(path.begin(), path.end());
}

InheritableHandle::InheritableHandle() {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    value_ = reinterpret_cast<std::uintptr_t>(CreateEventW(&inherit, TRUE, FALSE, nullptr));
}

InheritableHandle::~InheritableHandle() {
    CloseHandle(reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(value_)));
}

SlowPipe::SlowPipe(std::chrono::milliseconds delay) {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    CreatePipe(&read, &write, nullptr, 0);
    read_ = reinterpret_cast<std::intptr_t>(read);
    write_ = reinterpret_cast<std::intptr_t>(write);
    drain_ = std::thread([read, delay] {
        std::this_thread::sleep_for(delay);
        char buffer[65536];
        DWORD n = 0;
        while (ReadFile(read, buffer, sizeof buffer, &n, nullptr)) {
        }
    });
}

SlowPipe::~SlowPipe() {
    CloseHandle(reinterpret_cast<HANDLE>(write_));
    drain_.join();
    CloseHandle(reinterpret_cast<HANDLE>(read_));
}

bool SlowPipe::write(std::string_view bytes) {
    DWORD written = 0;
    return WriteFile(reinterpret_cast<HANDLE>(write_), bytes.data(), static_cast<DWORD>(bytes.size()),
                     &written, nullptr) &&
           written == bytes.size();
}

HeldWithoutDeleteSharing::HeldWithoutDeleteSharing(const std::string& windows_path) {
    const std::filesystem::path path(std::u8string(windows_path.begin(), windows_path.end()));
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    held_ = file != INVALID_HANDLE_VALUE;
    value_ = reinterpret_cast<std::uintptr_t>(file);
}

HeldWithoutDeleteSharing::~HeldWithoutDeleteSharing() {
    if (held_) CloseHandle(reinterpret_cast<HANDLE>(value_));
}

PipeAtPath::PipeAtPath(const std::string& windows_path) {
    path_ = "\\\\.\\pipe\\kes-test-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(std::hash<std::string>{}(windows_path));
    const std::filesystem::path name(std::u8string(path_.begin(), path_.end()));
    const HANDLE pipe = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT,
                                         PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
    made_ = pipe != INVALID_HANDLE_VALUE;
    value_ = reinterpret_cast<std::uintptr_t>(pipe);
}

PipeAtPath::~PipeAtPath() {
    if (made_) CloseHandle(reinterpret_cast<HANDLE>(value_));
}

} // namespace kes::testing

#include "helpers/test_child.h"

#include <windows.h>

#include <filesystem>

namespace kes::testing {

std::string test_child_program() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::u8string path = (std::filesystem::path(self).parent_path() / "kes_test_child.exe").u8string();
    return std::string(path.begin(), path.end());
}

InheritableHandle::InheritableHandle() {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    value_ = reinterpret_cast<std::uintptr_t>(CreateEventW(&inherit, TRUE, FALSE, nullptr));
}

InheritableHandle::~InheritableHandle() {
    CloseHandle(reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(value_)));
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

} // namespace kes::testing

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

} // namespace kes::testing

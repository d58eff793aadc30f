#include "native_values.h"

#include <windows.h>
#include <winternl.h>

namespace kes::testing {

namespace {

using SetValue = LONG(NTAPI*)(HANDLE, PUNICODE_STRING, ULONG, ULONG, void*, ULONG);
using DeleteValue = LONG(NTAPI*)(HANDLE, PUNICODE_STRING);

template <class F> F ntdll(const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), name)));
}

std::wstring units(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

// Sets the text, or deletes the value when there is none.
bool call(reg::Hive hive, const std::string& path, const std::string& name, const std::string* text) {
    const HKEY root = hive == reg::Hive::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, units(path).c_str(), 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return false;
    std::wstring wide = units(name);
    const auto bytes = static_cast<USHORT>(wide.size() * sizeof(wchar_t));
    UNICODE_STRING counted{bytes, bytes, wide.data()};
    LONG status = -1;
    if (text) {
        std::wstring data = units(*text) + L'\0';
        if (const auto set = ntdll<SetValue>("NtSetValueKey"))
            status =
                set(key, &counted, 0, REG_SZ, data.data(), static_cast<ULONG>(data.size() * sizeof(wchar_t)));
    } else if (const auto remove = ntdll<DeleteValue>("NtDeleteValueKey")) {
        status = remove(key, &counted);
    }
    RegCloseKey(key);
    return status >= 0;
}

} // namespace

NativeValues::~NativeValues() {
    for (const Made& made : made_)
        call(made.hive, made.path, made.name, nullptr);
}

bool NativeValues::set(reg::Hive hive, const std::string& path, const std::string& name,
                       const std::string& text) {
    made_.push_back({hive, path, name});
    return call(hive, path, name, &text);
}

void NativeValues::forget(reg::Hive hive, const std::string& path, const std::string& name) {
    made_.push_back({hive, path, name});
}

} // namespace kes::testing

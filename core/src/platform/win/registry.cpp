// The registry service over the Win32 registry functions. Every open passes the view flag; writes,
// deletes and query_info always use the 64-bit view. No key handle outlives an operation.

#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>

#include "base/logging.h"
#include "platform/win/win_text.h"
#include "reg/registry.h"

namespace kes::reg {

namespace real {

namespace {

using platform::win::os_error;

constexpr std::string_view kTarget = "kes_core::registry";
constexpr DWORD kInitialBuffer = 256;
constexpr DWORD kValueNameUnits = 32768;
constexpr DWORD kValueNameLength = 16384;
constexpr DWORD kKeyNameUnits = 512;
constexpr DWORD kKeyNameLength = 256;

HKEY root_of(Hive hive) {
    return hive == Hive::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

REGSAM view_flag(RegView view) {
    return view == RegView::Bits32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
}

IoError error_of(LSTATUS status) {
    return os_error(static_cast<DWORD>(status));
}

bool is_not_found(const IoError& error) {
    return error.kind == IoErrorKind::NotFound;
}

// Closes the key when the operation returns.
class Key {
public:
    explicit Key(HKEY handle) : handle_(handle) {}
    Key(Key&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    Key& operator=(Key&&) = delete;
    ~Key() {
        if (handle_) RegCloseKey(handle_);
    }
    HKEY get() const { return handle_; }

private:
    HKEY handle_;
};

// Twice the current size, or what Windows reported when that is more; the largest size once doubling
// would leave the signed 32-bit range.
DWORD next_size(DWORD current, DWORD reported) {
    if (static_cast<std::int32_t>(current) < 0) return std::numeric_limits<DWORD>::max();
    return std::max(current * 2, reported);
}

Result<Bytes> zeroed_buffer(DWORD size) {
    try {
        return Bytes(size, 0);
    } catch (const std::bad_alloc&) {
        return fail(os_error(ERROR_OUTOFMEMORY));
    }
}

// A value name holding a NUL reaches its value only through the native calls, which take the name with
// its length; the Win32 ones stop at the NUL and would name another value.
struct NativeCalls {
    using QueryValue = LONG(NTAPI*)(HANDLE, PUNICODE_STRING, int, void*, ULONG, PULONG);
    using SetValue = LONG(NTAPI*)(HANDLE, PUNICODE_STRING, ULONG, ULONG, void*, ULONG);
    using DeleteValue = LONG(NTAPI*)(HANDLE, PUNICODE_STRING);
    using StatusToError = ULONG(NTAPI*)(LONG);
    QueryValue query = nullptr;
    SetValue set = nullptr;
    DeleteValue remove = nullptr;
    StatusToError to_error = nullptr;
};

template <class F> F native(HMODULE module, const char* name) {
    return module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

const NativeCalls* native_calls() {
    static const NativeCalls calls = [] {
        const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        return NativeCalls{native<NativeCalls::QueryValue>(ntdll, "NtQueryValueKey"),
                           native<NativeCalls::SetValue>(ntdll, "NtSetValueKey"),
                           native<NativeCalls::DeleteValue>(ntdll, "NtDeleteValueKey"),
                           native<NativeCalls::StatusToError>(ntdll, "RtlNtStatusToDosError")};
    }();
    return calls.query && calls.set && calls.remove && calls.to_error ? &calls : nullptr;
}

bool holds_nul(std::wstring_view name) {
    return name.find(L'\0') != std::wstring_view::npos;
}

// The name with its length; names longer than a counted string holds are no registry names.
Result<UNICODE_STRING> counted(std::wstring& name) {
    if (name.size() > 32767) return fail(os_error(ERROR_INVALID_PARAMETER));
    const auto bytes = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    return UNICODE_STRING{bytes, bytes, name.data()};
}

IoError status_error(const NativeCalls& calls, LONG status) {
    return os_error(calls.to_error(status));
}

constexpr LONG kBufferOverflow = static_cast<LONG>(0x80000005);
constexpr LONG kBufferTooSmall = static_cast<LONG>(0xC0000023);
constexpr int kPartialInformation = 2;
constexpr std::size_t kPartialHeader = 3 * sizeof(ULONG); // title index, type, data length

Result<RegValue> query_counted(HKEY key, std::wstring name) {
    const NativeCalls* calls = native_calls();
    if (!calls) return fail(os_error(ERROR_PROC_NOT_FOUND));
    auto counted_name = counted(name);
    if (!counted_name) return fail(counted_name.error());
    ULONG size = kInitialBuffer + kPartialHeader;
    for (;;) {
        auto buffer = zeroed_buffer(size);
        if (!buffer) return fail(buffer.error());
        ULONG reported = 0;
        const LONG status =
            calls->query(key, &*counted_name, kPartialInformation, buffer->data(), size, &reported);
        if (status == kBufferOverflow || status == kBufferTooSmall) {
            if (size == std::numeric_limits<DWORD>::max()) return fail(status_error(*calls, status));
            size = next_size(size, reported);
            continue;
        }
        if (status < 0) return fail(status_error(*calls, status));
        ULONG type = 0;
        ULONG length = 0;
        std::copy_n(buffer->data() + sizeof(ULONG), sizeof type, reinterpret_cast<std::uint8_t*>(&type));
        std::copy_n(buffer->data() + 2 * sizeof(ULONG), sizeof length,
                    reinterpret_cast<std::uint8_t*>(&length));
        const std::size_t end = std::min<std::size_t>(buffer->size(), kPartialHeader + length);
        return RegValue{Bytes(buffer->begin() + kPartialHeader, buffer->begin() + end), type};
    }
}

Result<void> set_counted(HKEY key, std::wstring name, const RegValue& value) {
    const NativeCalls* calls = native_calls();
    if (!calls) return fail(os_error(ERROR_PROC_NOT_FOUND));
    auto counted_name = counted(name);
    if (!counted_name) return fail(counted_name.error());
    Bytes data = value.data;
    const LONG status =
        calls->set(key, &*counted_name, 0, value.type, data.data(), static_cast<ULONG>(data.size()));
    if (status < 0) return fail(status_error(*calls, status));
    return {};
}

Result<void> delete_counted(HKEY key, std::wstring name) {
    const NativeCalls* calls = native_calls();
    if (!calls) return fail(os_error(ERROR_PROC_NOT_FOUND));
    auto counted_name = counted(name);
    if (!counted_name) return fail(counted_name.error());
    const LONG status = calls->remove(key, &*counted_name);
    if (status < 0) return fail(status_error(*calls, status));
    return {};
}

} // namespace

Result<Key> open_key(Hive hive, std::string_view path, REGSAM access, RegView view) {
    if (auto checked = check_no_nul(path); !checked) return fail(checked.error());
    HKEY handle = nullptr;
    const LSTATUS status =
        RegOpenKeyExW(root_of(hive), platform::win::wide(path).c_str(), 0, access | view_flag(view), &handle);
    if (status != ERROR_SUCCESS) return fail(error_of(status));
    return Key(handle);
}

// Reads one value by its UTF-16 name, growing the buffer until the data fits.
Result<RegValue> query_value(HKEY key, const std::wstring& name) {
    if (holds_nul(name)) return query_counted(key, name);
    DWORD size = kInitialBuffer;
    for (;;) {
        auto buffer = zeroed_buffer(size);
        if (!buffer) return fail(buffer.error());
        DWORD type = 0;
        DWORD reported = size;
        const LSTATUS status = RegQueryValueExW(key, name.c_str(), nullptr, &type, buffer->data(), &reported);
        if (status == ERROR_MORE_DATA) {
            // A buffer of the largest size that still is not enough can only mean a broken answer.
            if (size == std::numeric_limits<DWORD>::max()) return fail(error_of(status));
            size = next_size(size, reported);
            continue;
        }
        if (status != ERROR_SUCCESS) return fail(error_of(status));
        buffer->resize(std::min(reported, size));
        return RegValue{std::move(*buffer), type};
    }
}

} // namespace real

namespace {

using platform::win::os_error;
using real::error_of;
using real::is_not_found;
using real::open_key;

class RealRegistry final : public Registry {
public:
    Result<bool> key_exists(Hive hive, std::string_view path, RegView view) override {
        const auto key = open_key(hive, path, KEY_READ, view);
        if (key) return true;
        if (is_not_found(key.error())) return false;
        return fail(key.error());
    }

    Result<std::optional<RegValue>> read_value(Hive hive, std::string_view path, std::string_view name,
                                               RegView view) override {
        const auto key = open_key(hive, path, KEY_READ, view);
        if (!key) return missing_or_error(key.error());
        auto value = real::query_value(key->get(), platform::win::wide(name));
        if (!value) return missing_or_error(value.error());
        return std::optional<RegValue>(std::move(*value));
    }

    Result<void> set_value(Hive hive, std::string_view path, std::string_view name,
                           const RegValue& value) override {
        if (auto checked = check_no_nul(path); !checked) return checked;
        if (value.data.size() > std::numeric_limits<DWORD>::max())
            return fail(os_error(ERROR_INVALID_PARAMETER));
        HKEY handle = nullptr;
        const LSTATUS created = RegCreateKeyExW(real::root_of(hive), platform::win::wide(path).c_str(), 0,
                                                nullptr, REG_OPTION_NON_VOLATILE,
                                                KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &handle, nullptr);
        if (created != ERROR_SUCCESS) return fail(error_of(created));
        const real::Key key(handle);
        const std::wstring units = platform::win::wide(name);
        if (real::holds_nul(units)) return real::set_counted(key.get(), units, value);
        const LSTATUS status = RegSetValueExW(key.get(), units.c_str(), 0, value.type, value.data.data(),
                                              static_cast<DWORD>(value.data.size()));
        if (status != ERROR_SUCCESS) return fail(error_of(status));
        return {};
    }

    Result<void> delete_value(Hive hive, std::string_view path, std::string_view name) override {
        const auto key = open_key(hive, path, KEY_SET_VALUE, RegView::Bits64);
        if (!key) return fail(key.error());
        const std::wstring units = platform::win::wide(name);
        if (real::holds_nul(units)) return real::delete_counted(key->get(), units);
        const LSTATUS status = RegDeleteValueW(key->get(), units.c_str());
        if (status != ERROR_SUCCESS) return fail(error_of(status));
        return {};
    }

    Result<KeyInfo> query_info(Hive hive, std::string_view path) override {
        const auto key = open_key(hive, path, KEY_READ, RegView::Bits64);
        if (!key) return fail(key.error());
        DWORD subkeys = 0;
        DWORD values = 0;
        const LSTATUS status = RegQueryInfoKeyW(key->get(), nullptr, nullptr, nullptr, &subkeys, nullptr,
                                                nullptr, &values, nullptr, nullptr, nullptr, nullptr);
        if (status != ERROR_SUCCESS) return fail(error_of(status));
        return KeyInfo{subkeys, values};
    }

    Result<void> delete_key(Hive hive, std::string_view path) override {
        if (auto checked = check_no_nul(path); !checked) return checked;
        const LSTATUS status =
            RegDeleteKeyExW(real::root_of(hive), platform::win::wide(path).c_str(), KEY_WOW64_64KEY, 0);
        if (status != ERROR_SUCCESS) return fail(error_of(status));
        return {};
    }

    Result<std::vector<NamedValue>> list_values(Hive hive, std::string_view path, RegView view) override {
        const auto key = open_key(hive, path, KEY_READ, view);
        if (!key) return fail(key.error());
        std::vector<NamedValue> values;
        std::wstring name(real::kValueNameUnits, L'\0');
        std::size_t skipped = 0;
        std::optional<IoError> first_failure;
        for (DWORD index = 0;; ++index) {
            DWORD length = real::kValueNameLength;
            DWORD type = 0;
            DWORD size = 0;
            const LSTATUS status =
                RegEnumValueW(key->get(), index, name.data(), &length, nullptr, &type, nullptr, &size);
            if (status == ERROR_NO_MORE_ITEMS) break;
            if (status != ERROR_SUCCESS) return fail(error_of(status));
            // Read, and listed, by the units as enumerated: with U+FFFD in place of an unpaired
            // surrogate the name would be another value's.
            const std::wstring raw(name.data(), length);
            auto value = real::query_value(key->get(), raw);
            if (!value) {
                // One value that can't be read (gone since, or refused) must not hide the others.
                if (!first_failure) first_failure = value.error();
                ++skipped;
                continue;
            }
            values.push_back({platform::win::narrow(raw), std::move(*value)});
        }
        if (skipped > 0) {
            base::logging::warn(real::kTarget, "Left out {} value(s) of {}\\{} that couldn't be read: {}",
                                skipped, hive == Hive::LocalMachine ? "HKLM" : "HKCU", path,
                                first_failure->text);
        }
        return values;
    }

    Result<std::vector<std::string>> list_subkeys(Hive hive, std::string_view path, RegView view) override {
        const auto key = open_key(hive, path, KEY_READ, view);
        if (!key) return fail(key.error());
        std::vector<std::string> names;
        std::wstring name(real::kKeyNameUnits, L'\0');
        for (DWORD index = 0;; ++index) {
            DWORD length = real::kKeyNameLength;
            const LSTATUS status =
                RegEnumKeyExW(key->get(), index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
            if (status == ERROR_NO_MORE_ITEMS) return names;
            if (status != ERROR_SUCCESS) return fail(error_of(status));
            // The units as enumerated, as for value names: with U+FFFD in place of an unpaired
            // surrogate the name would open another key, or none.
            names.push_back(platform::win::narrow(std::wstring_view(name.data(), length)));
        }
    }

private:
    static Result<std::optional<RegValue>> missing_or_error(const IoError& error) {
        if (is_not_found(error)) return std::optional<RegValue>();
        return fail(error);
    }
};

} // namespace

std::shared_ptr<Registry> make_platform_registry() {
    return std::make_shared<RealRegistry>();
}

} // namespace kes::reg

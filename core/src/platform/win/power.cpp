#include "system/power.h"

#include <windows.h>

#include <algorithm>

#include "platform/win/win_text.h"

namespace kes::system::power {

namespace {

constexpr UINT kSystemFolderUnits = 520;
constexpr std::uint32_t kNotSupported = 50;     // ERROR_NOT_SUPPORTED
constexpr std::uint32_t kInvalidParameter = 87; // ERROR_INVALID_PARAMETER

using ReadAcValueIndexFn = DWORD(WINAPI*)(HKEY root, const GUID* plan, const GUID* subgroup,
                                          const GUID* setting, DWORD* value);
using GetAcPowerModeFn = DWORD(WINAPI*)(GUID* mode);
using SetAcPowerModeFn = DWORD(WINAPI*)(const GUID* mode);

// Loaded once, from the system folder only, so that no copy planted beside the program is used.
HMODULE power_library() {
    static const HMODULE module = LoadLibraryExW(L"powrprof.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return module;
}

// Looked up at each call: older systems (and Wine) lack some of these, and the program must still run.
template <class Fn> Fn power_function(const char* name) {
    const HMODULE module = power_library();
    if (!module) return nullptr;
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

GUID to_windows(const platform::Guid& id) {
    GUID guid{id.data1, id.data2, id.data3, {}};
    std::copy(std::begin(id.data4), std::end(id.data4), std::begin(guid.Data4));
    return guid;
}

platform::Guid from_windows(const GUID& guid) {
    platform::Guid id;
    id.data1 = guid.Data1;
    id.data2 = guid.Data2;
    id.data3 = guid.Data3;
    std::copy(std::begin(guid.Data4), std::end(guid.Data4), std::begin(id.data4));
    return id;
}

class RealPower final : public PowercfgPower {
public:
    using PowercfgPower::PowercfgPower;

    bool ac_power_mode_supported() override {
        return power_function<GetAcPowerModeFn>("PowerGetUserConfiguredACPowerMode") &&
               power_function<SetAcPowerModeFn>("PowerSetUserConfiguredACPowerMode");
    }

    std::optional<std::string> get_ac_power_mode() override {
        const auto get = power_function<GetAcPowerModeFn>("PowerGetUserConfiguredACPowerMode");
        if (!get) return std::nullopt;
        GUID mode{};
        if (get(&mode) != 0) return std::nullopt;
        return guid_text(from_windows(mode));
    }

    std::uint32_t set_ac_power_mode(std::string_view mode) override {
        const auto id = parse_guid(mode);
        if (!id) return kInvalidParameter;
        const auto set = power_function<SetAcPowerModeFn>("PowerSetUserConfiguredACPowerMode");
        if (!set) return kNotSupported;
        const GUID guid = to_windows(*id);
        return set(&guid);
    }

    std::optional<std::uint32_t> read_ac_value_index(std::string_view plan, std::string_view subgroup,
                                                     std::string_view setting) override {
        const auto plan_id = parse_guid(plan), subgroup_id = parse_guid(subgroup),
                   setting_id = parse_guid(setting);
        if (!plan_id || !subgroup_id || !setting_id) return std::nullopt;
        const auto read = power_function<ReadAcValueIndexFn>("PowerReadACValueIndex");
        if (!read) return std::nullopt;
        const GUID plan_guid = to_windows(*plan_id), subgroup_guid = to_windows(*subgroup_id),
                   setting_guid = to_windows(*setting_id);
        DWORD value = 0;
        if (read(nullptr, &plan_guid, &subgroup_guid, &setting_guid, &value) != 0) return std::nullopt;
        return value;
    }

protected:
    std::optional<std::string> system_folder() override {
        wchar_t buffer[kSystemFolderUnits];
        const UINT count = GetSystemDirectoryW(buffer, kSystemFolderUnits);
        if (count == 0 || count >= kSystemFolderUnits) return std::nullopt;
        return platform::win::narrow(std::wstring_view(buffer, count));
    }
};

} // namespace

std::shared_ptr<PowerControl> make_platform_power(std::shared_ptr<proc::ProcessRunner> runner) {
    return std::make_shared<RealPower>(std::move(runner));
}

} // namespace kes::system::power

#include "platform/services.h"

#include <windows.h>

#include <shlobj.h>

#include "base/file_system.h"
#include "platform/win/win_text.h"
#include "reg/registry.h"
#include "system/power.h"
#include "system/proc.h"

namespace kes::platform {

namespace {

Result<void> spi_call(UINT action, UINT ui_param, void* pv_param, UINT win_ini) {
    if (!SystemParametersInfoW(action, ui_param, pv_param, win_ini)) return fail(win::last_error());
    return {};
}

class RealSpi : public Spi {
public:
    Result<bool> get_flag(std::uint32_t action) override {
        BOOL value = FALSE;
        if (auto r = spi_call(action, 0, &value, 0); !r) return fail(r.error());
        return value != FALSE;
    }

    Result<void> set_flag(std::uint32_t action, bool value) override {
        // These actions take the new value in the pointer argument itself.
        return spi_call(action, 0, reinterpret_cast<void*>(static_cast<std::uintptr_t>(value ? 1 : 0)),
                        SPIF_UPDATEINIFILE);
    }

    Result<bool> get_animation() override {
        ANIMATIONINFO info{sizeof(ANIMATIONINFO), 0};
        if (auto r = spi_call(SPI_GETANIMATION, sizeof info, &info, 0); !r) return fail(r.error());
        return info.iMinAnimate != 0;
    }

    Result<void> set_animation(bool on) override {
        ANIMATIONINFO info{sizeof(ANIMATIONINFO), on ? 1 : 0};
        return spi_call(SPI_SETANIMATION, sizeof info, &info, SPIF_UPDATEINIFILE);
    }

    Result<MouseParams> get_mouse() override {
        int values[3] = {};
        if (auto r = spi_call(SPI_GETMOUSE, 0, values, 0); !r) return fail(r.error());
        return MouseParams{values[0], values[1], values[2]};
    }

    Result<void> set_mouse(const MouseParams& p) override {
        int values[3] = {p.threshold1, p.threshold2, p.acceleration};
        return spi_call(SPI_SETMOUSE, 0, values, 0); // live only, not written to the profile
    }

    Result<std::uint32_t> get_sticky_keys() override {
        STICKYKEYS keys{sizeof(STICKYKEYS), 0};
        if (auto r = spi_call(SPI_GETSTICKYKEYS, sizeof keys, &keys, 0); !r) return fail(r.error());
        return static_cast<std::uint32_t>(keys.dwFlags);
    }

    Result<void> set_sticky_keys(bool shortcut_on) override {
        STICKYKEYS keys{sizeof(STICKYKEYS), 0};
        if (auto r = spi_call(SPI_GETSTICKYKEYS, sizeof keys, &keys, 0); !r) return r;
        keys.dwFlags =
            shortcut_on ? (keys.dwFlags | SKF_HOTKEYACTIVE) : (keys.dwFlags & ~DWORD{SKF_HOTKEYACTIVE});
        return spi_call(SPI_SETSTICKYKEYS, sizeof keys, &keys, SPIF_UPDATEINIFILE);
    }

    void broadcast_change() override {
        for (const wchar_t* area :
             {L"ImmersiveColorSet", L"WindowMetrics", static_cast<const wchar_t*>(nullptr)}) {
            DWORD_PTR result = 0;
            SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(area),
                                SMTO_ABORTIFHUNG, 1000, &result);
        }
    }
};

class RealMachine : public Machine {
public:
    bool is_admin() override { return IsUserAnAdmin() != FALSE; }

    bool has_battery() override {
        SYSTEM_POWER_STATUS status{};
        if (!GetSystemPowerStatus(&status)) return false;
        return status.BatteryFlag != 128 && status.BatteryFlag != 255;
    }
};

class RealMemory : public MemoryStatus {
public:
    std::optional<MemoryReading> status() override {
        MEMORYSTATUSEX status{};
        status.dwLength = sizeof status;
        if (!GlobalMemoryStatusEx(&status)) return std::nullopt;
        return MemoryReading{status.ullTotalPhys, std::min<std::uint32_t>(status.dwMemoryLoad, 100),
                             status.ullAvailPhys};
    }
};

} // namespace

Services make_services() {
    auto ids = std::make_shared<RealIds>();
    auto runner = system::proc::make_platform_runner(); // the power service runs powercfg through it
    return Services{{reg::make_platform_registry(), std::make_shared<RealSpi>(),
                     system::power::make_platform_power(runner), std::make_shared<RealMachine>(), runner,
                     std::make_shared<RealClock>(), ids, std::make_shared<RealFs>(ids)},
                    std::make_shared<RealMemory>()};
}

} // namespace kes::platform

// The Fix-it actions on Windows itself.

#include "repair/repair_actions.h"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include <vector>

#include "base/paths.h"
#include "platform/win/win_text.h"
#include "system/process_memory.h"

namespace kes::repair {

namespace {

constexpr std::uint32_t kAccessDenied = 5;
constexpr std::uint32_t kInputRecordSize = 40;

static_assert(sizeof(INPUT) == kInputRecordSize);
static_assert(sizeof(SHQUERYRBINFO) == 24);

std::optional<std::uint32_t> session_of(DWORD pid) {
    DWORD session = 0;
    if (!ProcessIdToSessionId(pid, &session)) return std::nullopt;
    return static_cast<std::uint32_t>(session);
}

std::optional<std::uint32_t> own_session() {
    return session_of(GetCurrentProcessId());
}

class RealRepairActions final : public PlatformRepairActions {
public:
    RealRepairActions(std::shared_ptr<system::proc::ProcessRunner> runner, std::shared_ptr<Machine> machine,
                      std::shared_ptr<Clock> clock)
        : PlatformRepairActions(std::move(runner), std::move(clock)), machine_(std::move(machine)) {}

    bool explorer_running() override {
        const auto own = own_session();
        const auto processes = system::process_memory::make_platform_process_memory();
        for (const system::process_memory::ProcessEntry& entry :
             system::process_memory::list_processes(*processes)) {
            if (!is_explorer_name(entry.name)) continue;
            if (!own) return true;
            if (session_of(entry.pid) == own) return true;
        }
        return false;
    }

    bool kill_explorer() override {
        return system::proc::run_capture_mixed(runner(), kill_explorer_cmd(own_session())).exit_code == 0;
    }

    bool start_explorer() override {
        if (!machine_->is_admin()) {
            return system::proc::launch_detached(
                       [&](const system::proc::Cmd& cmd) { return runner().run_simple(cmd); },
                       system::proc::Cmd(explorer_path()))
                .ok();
        }
        // runas starts Explorer at the basic-user trust level, without the program's rights.
        system::proc::Cmd cmd(base::paths::join(system::proc::system32_dir(), "runas.exe"));
        cmd.arg("/trustlevel:0x20000").arg(explorer_path());
        cmd.timeout = system::proc::TimeLimit{15, 0};
        cmd.breakaway = true;
        auto run = runner().run_capture(cmd);
        if (!run) {
            const auto* io = std::get_if<IoError>(&run.error().value);
            if (!io || io->code != kAccessDenied) return false;
            cmd.breakaway = false;
            run = runner().run_capture(cmd);
        }
        return run && run->exit_code == 0;
    }

    std::uint32_t send_gpu_reset_keys(std::span<const KeyEvent> keys) override {
        std::vector<INPUT> inputs(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            inputs[i].type = INPUT_KEYBOARD;
            inputs[i].ki.wVk = keys[i].virtual_key;
            inputs[i].ki.wScan = 0;
            inputs[i].ki.dwFlags = keys[i].flags;
            inputs[i].ki.time = 0;
            inputs[i].ki.dwExtraInfo = 0;
        }
        return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), kInputRecordSize);
    }

    std::optional<RecycleBinInfo> recycle_bin_info() override {
        SHQUERYRBINFO info{};
        info.cbSize = sizeof info;
        if (SHQueryRecycleBinW(nullptr, &info) != S_OK) return std::nullopt;
        return RecycleBinInfo{info.i64Size, info.i64NumItems};
    }

    std::int32_t empty_recycle_bin() override {
        const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        const HRESULT result =
            SHEmptyRecycleBinW(nullptr, nullptr, SHERB_NOCONFIRMATION | SHERB_NOPROGRESSUI | SHERB_NOSOUND);
        if (SUCCEEDED(com)) CoUninitialize();
        return static_cast<std::int32_t>(result);
    }

    std::intptr_t run_elevated(std::string_view program) override {
        const std::wstring file = platform::win::wide(program);
        const HINSTANCE instance =
            ShellExecuteW(nullptr, L"runas", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        return reinterpret_cast<std::intptr_t>(instance);
    }

private:
    std::shared_ptr<Machine> machine_;
};

} // namespace

std::shared_ptr<RepairActions>
make_platform_repair_actions(std::shared_ptr<system::proc::ProcessRunner> runner,
                             std::shared_ptr<Machine> machine, std::shared_ptr<Clock> clock) {
    return std::make_shared<RealRepairActions>(std::move(runner), std::move(machine), std::move(clock));
}

} // namespace kes::repair

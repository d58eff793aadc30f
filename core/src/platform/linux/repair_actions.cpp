// The Fix-it actions over the simulated PC. File Explorer is a simulated process that notes its id
// under the root; the Recycle Bin is the folder "C:\$Recycle.Bin" with its files; the icon cache
// files are files under the simulated user's LocalAppData. What Linux cannot do is reported as not
// done: the key chord is only recorded, and other programs' memory is not trimmed.

#include "repair/repair_actions.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/linux/sim_pc.h"
#include "platform/linux/sim_state.h"

namespace kes::repair {

namespace {

namespace fs = std::filesystem;
namespace sim = platform::sim;

constexpr std::int32_t kEmptyFailed = static_cast<std::int32_t>(0x80004005); // E_FAIL
constexpr std::intptr_t kNotFound = 2;                                       // SE_ERR_FNF
constexpr std::intptr_t kStarted = 42;

std::string recycle_bin_path() {
    return sim::env("SystemDrive").value_or("C:") + "\\$Recycle.Bin";
}

std::optional<int> explorer_pid() {
    std::ifstream in(sim::root() / "explorer.pid");
    int pid = 0;
    if (!(in >> pid) || pid <= 0) return std::nullopt;
    return pid;
}

// The process runs and is the simulated explorer (the id was not taken over by another program).
bool is_sim_explorer(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    const std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return cmdline.find("kes-sim-tool") != std::string::npos &&
           cmdline.find(std::string("explorer\0", 9)) != std::string::npos;
}

std::uintmax_t bytes_under(const fs::path& path) {
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    if (ec) return 0;
    if (fs::is_regular_file(status)) return fs::file_size(path, ec);
    if (!fs::is_directory(status)) return 0;
    std::uintmax_t total = 0;
    for (const auto& entry : fs::directory_iterator(path, ec))
        total += bytes_under(entry.path());
    return total;
}

class SimRepairActions final : public PlatformRepairActions {
public:
    using PlatformRepairActions::PlatformRepairActions;

    bool explorer_running() override {
        const auto pid = explorer_pid();
        return pid && is_sim_explorer(*pid);
    }

    // The simulated PC has one session, so the kill names none.
    bool kill_explorer() override {
        return system::proc::run_capture_mixed(runner(), kill_explorer_cmd(std::nullopt)).exit_code == 0;
    }

    bool start_explorer() override {
        return system::proc::launch_detached(
                   [&](const system::proc::Cmd& cmd) { return runner().run_simple(cmd); },
                   system::proc::Cmd(explorer_path()))
            .ok();
    }

    // Recorded under "input" of the simulated state, never sent: no event counts as accepted.
    std::uint32_t send_gpu_reset_keys(std::span<const KeyEvent> keys) override {
        sim::change_state([&](base::pyjson::JsonObject& state) {
            base::pyjson::JsonObject& input = sim::section(state, "input");
            base::pyjson::JsonArray chord;
            for (const KeyEvent& key : keys) {
                base::pyjson::JsonObject event;
                event.set("vk",
                          base::pyjson::JsonValue(base::pyjson::JsonInt{std::to_string(key.virtual_key)}));
                event.set("flags", base::pyjson::JsonValue(base::pyjson::JsonInt{std::to_string(key.flags)}));
                chord.push_back(base::pyjson::JsonValue(std::move(event)));
            }
            base::pyjson::JsonValue* chords = input.find("key_chords");
            if (!chords || !chords->as_array())
                input.set("key_chords", base::pyjson::JsonValue(base::pyjson::JsonArray{}));
            input.find("key_chords")->as_array()->push_back(base::pyjson::JsonValue(std::move(chord)));
            return true;
        });
        return 0;
    }

    // Each entry of the folder is one deleted item; a missing folder is an empty bin.
    std::optional<RecycleBinInfo> recycle_bin_info() override {
        const auto folder = sim::to_host(recycle_bin_path());
        if (!folder) return std::nullopt;
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(*folder, ec))) return RecycleBinInfo{};
        RecycleBinInfo info;
        for (const auto& entry : fs::directory_iterator(*folder, ec)) {
            ++info.items;
            info.size += static_cast<std::int64_t>(bytes_under(entry.path()));
        }
        if (ec) return std::nullopt;
        return info;
    }

    std::int32_t empty_recycle_bin() override {
        const auto folder = sim::to_host(recycle_bin_path());
        if (!folder) return kEmptyFailed;
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(*folder, ec))) return 0;
        bool all = true;
        for (const auto& entry : fs::directory_iterator(*folder, ec)) {
            std::error_code removal;
            fs::remove_all(entry.path(), removal); // links are removed, never followed
            if (removal) all = false;
        }
        return all && !ec ? 0 : kEmptyFailed;
    }

    // Linux has no permission prompt: the program is started as it is.
    std::intptr_t run_elevated(std::string_view program) override {
        return runner().run_simple(system::proc::Cmd(std::string(program))) ? kStarted : kNotFound;
    }
};

} // namespace

std::shared_ptr<RepairActions>
make_platform_repair_actions(std::shared_ptr<system::proc::ProcessRunner> runner, std::shared_ptr<Machine>,
                             std::shared_ptr<Clock> clock) {
    return std::make_shared<SimRepairActions>(std::move(runner), std::move(clock));
}

} // namespace kes::repair

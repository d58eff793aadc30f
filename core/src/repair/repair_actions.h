#pragma once
// The Fix-it repairs' interface to the machine: the thirteen operations through which the tools run
// programs, watch and restart File Explorer, clear the icon cache, send the graphics reset keys,
// free memory, empty the Recycle Bin and ask for elevation. The tools hold only decisions and texts.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/services.h"
#include "optimize/automem.h"
#include "system/proc.h"

namespace kes::repair {

struct RecycleBinInfo {
    std::int64_t size = 0; // bytes
    std::int64_t items = 0;
    friend bool operator==(const RecycleBinInfo&, const RecycleBinInfo&) = default;
};

// One keyboard event: flag 1 marks an extended key, flag 2 a release.
struct KeyEvent {
    std::uint16_t virtual_key = 0;
    std::uint32_t flags = 0;
    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

class RepairActions {
public:
    virtual ~RepairActions() = default;
    // The process runner, for the tools' own program runs.
    virtual system::proc::ProcessRunner& runner() = 0;
    // Sleeps the calling thread through the clock service.
    virtual void sleep(std::chrono::nanoseconds duration) = 0;
    // Whether explorer.exe runs in the program's own Windows session.
    virtual bool explorer_running() = 0;
    // True when the kill command exited with 0.
    virtual bool kill_explorer() = 0;
    // Starts File Explorer (at the user's trust level when elevated); true when it was started.
    virtual bool start_explorer() = 0;
    virtual Result<std::vector<std::string>> icon_cache_files() = 0;
    // True when the file is gone, also when it or its folder was not there.
    virtual bool remove_file(std::string_view path) = 0;
    // The number of events the system accepted.
    virtual std::uint32_t send_gpu_reset_keys(std::span<const KeyEvent> keys) = 0;
    virtual optimize::automem::FreeMemoryResult free_memory() = 0;
    // All drives; none when the query fails.
    virtual std::optional<RecycleBinInfo> recycle_bin_info() = 0;
    // 0 on success, else the system's result code.
    virtual std::int32_t empty_recycle_bin() = 0;
    // An existing path that is neither a folder nor a link, not followed.
    virtual bool is_plain_file(std::string_view path) = 0;
    // The instance value of the start with the elevation request: above 32 when it started, 5 when
    // the user refused.
    virtual std::intptr_t run_elevated(std::string_view program) = 0;
};

// What the actions do alike on every platform: the runner and the clock they were given, the icon
// cache of the user's LocalAppData, removal and the plain-file test without following links, and
// freeing memory through the platform's process list. The platforms add the rest.
class PlatformRepairActions : public RepairActions {
public:
    PlatformRepairActions(std::shared_ptr<system::proc::ProcessRunner> runner, std::shared_ptr<Clock> clock)
        : runner_(std::move(runner)), clock_(std::move(clock)) {}

    system::proc::ProcessRunner& runner() override { return *runner_; }
    void sleep(std::chrono::nanoseconds duration) override { clock_->sleep(duration); }
    Result<std::vector<std::string>> icon_cache_files() override;
    bool remove_file(std::string_view path) override;
    optimize::automem::FreeMemoryResult free_memory() override;
    bool is_plain_file(std::string_view path) override;

private:
    std::shared_ptr<system::proc::ProcessRunner> runner_;
    std::shared_ptr<Clock> clock_;
};

// The actions of this platform: Windows itself, or the simulated PC on Linux.
std::shared_ptr<RepairActions>
make_platform_repair_actions(std::shared_ptr<system::proc::ProcessRunner> runner,
                             std::shared_ptr<Machine> machine, std::shared_ptr<Clock> clock);

// "explorer.exe" with ASCII letters in any case, nothing before or after it.
bool is_explorer_name(std::string_view name);

// The icon cache files under a LocalAppData folder: the "iconcache_*.db" files of
// "Microsoft\Windows\Explorer" (names without regard to case) and "IconCache.db" of the folder itself
// when it is a plain file. The Explorer folder counts only when it is really the folder its path names
// (no link, junction or redirected drive on the way), since the files are deleted by an elevated
// program in a folder the user controls.
std::vector<std::string> icon_cache_files_in(std::string_view local_app_data);

// taskkill.exe of the System32 folder ending every explorer.exe, only in the session when it is known;
// time limit 30 s.
system::proc::Cmd kill_explorer_cmd(std::optional<std::uint32_t> session);
// explorer.exe of the Windows folder.
std::string explorer_path();
// The path's own metadata, not followed: it exists and is neither a folder nor a reparse point.
bool is_plain_file_at(std::string_view path);
// True for a removal that left the file gone: done, or the file or its folder was not there.
bool removed_or_missing(const Result<void>& removal);

} // namespace kes::repair

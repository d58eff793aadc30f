#pragma once
// Freeing memory held by other programs, the memory watcher's loop, and the
// program's own Start-with-Windows value.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/services.h"
#include "reg/registry.h"
#include "startup/own_entry.h"
#include "system/process_memory.h"

namespace kes::optimize::automem {

using startup::own_entry::autostart_command;
using startup::own_entry::kRunValueName;

struct FreeMemoryResult {
    std::uint64_t freed = 0;   // bytes that became available and that trimming can account for
    std::uint32_t trimmed = 0; // processes whose working set was emptied
    std::uint32_t refused = 0; // processes that could not be opened or emptied
    bool trimming_supported = true;
};

// Empties the working set of every process but own_pid and the ids 0 and 4, then waits half a
// second and measures what became available. Other programs move available memory too, so the
// rise counts only up to what the trimmed working sets held, and nothing when none was trimmed.
FreeMemoryResult free_memory_now(system::process_memory::ProcessMemory& processes, std::uint32_t own_pid,
                                 Clock& clock);

// The stop channel of the watcher: a message, or the sender going away, ends the loop.
struct StopState;
class StopReceiver;
class StopSender {
public:
    StopSender(const StopSender&) = delete;
    StopSender& operator=(const StopSender&) = delete;
    StopSender(StopSender&&) noexcept = default;
    StopSender& operator=(StopSender&&) noexcept = default;
    ~StopSender();
    void send();

private:
    friend std::pair<StopSender, StopReceiver> stop_channel();
    explicit StopSender(std::shared_ptr<StopState> state) : state_(std::move(state)) {}
    std::shared_ptr<StopState> state_;
};

class StopReceiver {
public:
    // Waits until a stop or the deadline (none: no deadline); true when the loop must end.
    bool wait_until(std::optional<std::chrono::steady_clock::time_point> deadline);

private:
    friend std::pair<StopSender, StopReceiver> stop_channel();
    explicit StopReceiver(std::shared_ptr<StopState> state) : state_(std::move(state)) {}
    std::shared_ptr<StopState> state_;
};

std::pair<StopSender, StopReceiver> stop_channel();

// Posts a reading of the memory status every period, through the poster to on_reading, until stopped.
void watch_loop(StopReceiver stop, std::chrono::nanoseconds period, MemoryStatus& memory, UiPoster& poster,
                std::function<void(MemoryReading)> on_reading);

} // namespace kes::optimize::automem

namespace kes::optimize::automem {

// The program's own Start-with-Windows value: HKCU Run "Kestrune", starting it hidden with
// "--background"; its StartupApproved twin may switch it off.
inline constexpr std::string_view kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::string_view kApprovalKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

class AutostartValue {
public:
    virtual ~AutostartValue() = default;
    // The command; none when there is no usable value or Windows keeps it switched off.
    virtual Result<std::optional<std::string>> read() = 0;
    // Writes the command and drops an approval value that would keep it switched off.
    virtual Result<void> write(std::string_view command) = 0;
    // Deletes the value and its approval value; missing ones are success.
    virtual Result<void> remove() = 0;
};

class RunValue final : public AutostartValue {
public:
    explicit RunValue(std::shared_ptr<reg::Registry> registry) : registry_(std::move(registry)) {}

    Result<std::optional<std::string>> read() override;
    Result<void> write(std::string_view command) override;
    Result<void> remove() override;

private:
    std::shared_ptr<reg::Registry> registry_;
};

// A drive path ("C:\", "C:/") of an .exe (any case) without a double quote, which would break the
// quoted command; network and device paths are refused.
bool is_autostart_path(std::string_view path);
// Rewrites an existing value whose command names another path; true when it was rewritten. The
// value is never created here. A refused path is InvalidInput "not written to Run: {path}".
Result<bool> refresh_autostart(AutostartValue& value, std::string_view path);
// Whether read gives a command; an error counts as no.
bool autostart_enabled(AutostartValue& value);

} // namespace kes::optimize::automem

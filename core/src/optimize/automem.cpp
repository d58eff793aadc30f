/*
 * Empties other processes' working sets and works out how much memory that released, reads the
 * memory status at intervals until told to stop, and maintains the Run value that starts the
 * program with Windows. The watcher waits on a StopReceiver that shares one StopState with its
 * StopSender, so a sent message and a vanished sender end the loop through the same flag. The Run
 * value has an approval value under a second key: reading consults both, while writing and
 * removing also clear the approval. refresh_autostart and autostart_enabled go through the
 * AutostartValue interface and touch no registry themselves.
 */
#include "automem.h"

#include <algorithm>
#include <limits>

#include "base/unicode.h"
#include "base/utf.h"
#include "reg/codec.h"
#include "startup/startup.h"

namespace kes::optimize::automem {

// Shared by both ends of the channel. The mutex guards stopped, which goes from false to true once
// and is never reset, so a stop sent before the receiver waits is still seen.
struct StopState {
    std::mutex mutex;
    std::condition_variable changed;
    bool stopped = false; // a message was sent or the sender is gone
};

namespace {

constexpr std::uint32_t kIdleProcess = 0;
constexpr std::uint32_t kSystemProcess = 4;

// The flag changes under the lock so that a receiver between testing it and falling asleep cannot
// miss the wake-up. Notifying after the unlock spares the woken thread a wait for the mutex.
void stop(StopState& state) {
    {
        std::lock_guard lock(state.mutex);
        state.stopped = true;
    }
    state.changed.notify_all();
}

} // namespace

// Moving a sender leaves its state_ null, so destroying the moved-from object does not stop the
// loop.
StopSender::~StopSender() {
    if (state_) stop(*state_);
}

// Must not be called on a moved-from sender, whose state_ is null. Sending twice is harmless.
void StopSender::send() {
    stop(*state_);
}

bool StopReceiver::wait_until(std::optional<std::chrono::steady_clock::time_point> deadline) {
    std::unique_lock lock(state_->mutex);
    if (!deadline) {
        state_->changed.wait(lock, [&] { return state_->stopped; });
        return true;
    }
    // The result is the flag itself: false after a plain timeout, true if a stop arrived, even
    // when the deadline has already passed.
    return state_->changed.wait_until(lock, *deadline, [&] { return state_->stopped; });
}

std::pair<StopSender, StopReceiver> stop_channel() {
    auto state = std::make_shared<StopState>();
    return {StopSender(state), StopReceiver(state)};
}

FreeMemoryResult free_memory_now(system::process_memory::ProcessMemory& processes, std::uint32_t own_pid,
                                 Clock& clock) {
    FreeMemoryResult result;
    result.trimming_supported = processes.can_trim();
    const std::optional<std::uint64_t> before = processes.available_physical();
    std::uint64_t held = 0; // what the trimmed working sets held, the most trimming can free
    for (std::uint32_t pid : system::process_memory::process_ids(processes)) {
        if (pid == own_pid || pid == kIdleProcess || pid == kSystemProcess) continue;
        if (const auto working_set = processes.empty_working_set(pid)) {
            ++result.trimmed;
            // The sum saturates instead of wrapping, since a wrapped total would shrink the cap on
            // freed: with 10 left below the maximum, a working set of 50 adds 10.
            held += std::min(*working_set, std::numeric_limits<std::uint64_t>::max() - held);
        } else {
            ++result.refused;
        }
    }
    // Nothing trimmed, nothing freed: only a trim is given time to show in the reading.
    if (result.trimmed == 0) return result;
    clock.sleep(std::chrono::milliseconds(500));
    // If available memory rose by 900 MB but the trimmed sets held 600 MB, freed is 600 MB; a fall
    // leaves it at 0.
    const std::optional<std::uint64_t> after = processes.available_physical();
    // Without both readings nothing can be said to have been freed.
    if (before && after && *after > *before) result.freed = std::min(*after - *before, held);
    return result;
}

void watch_loop(StopReceiver stop, std::chrono::nanoseconds period, MemoryStatus& memory, UiPoster& poster,
                std::function<void(MemoryReading)> on_reading) {
    for (;;) {
        if (const auto reading = memory.status()) {
            // The closure owns copies of the callback and the reading, so it does not depend on
            // this loop's stack when it runs.
            poster.post([on_reading, reading = *reading] { on_reading(reading); });
        }
        const auto now = std::chrono::steady_clock::now();
        std::optional<std::chrono::steady_clock::time_point> deadline;
        // A period too long for the clock would overflow the addition; the deadline then stays
        // empty and only a stop ends the wait.
        if (period <= std::chrono::steady_clock::time_point::max() - now) {
            deadline = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
        }
        if (stop.wait_until(deadline)) return;
    }
}

} // namespace kes::optimize::automem

namespace kes::optimize::automem {

namespace {

using reg::Hive;
using reg::RegView;

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

// Builds the bytes of a REG_SZ value: UTF-16 with the low byte first, then a two-byte terminator.
// "A" becomes 41 00 00 00.
reg::Bytes reg_sz(std::string_view text) {
    reg::Bytes data;
    for (char16_t unit : base::utf::to_utf16(text)) {
        data.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        data.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    data.insert(data.end(), {0, 0});
    return data;
}

Result<void> delete_ignoring_not_found(reg::Registry& registry, std::string_view key) {
    return reg::call_ignoring_not_found(registry, &reg::Registry::delete_value, Hive::CurrentUser, key,
                                        kRunValueName);
}

} // namespace

Result<std::optional<std::string>> RunValue::read() {
    const auto run = registry_->read_value(Hive::CurrentUser, kRunKey, kRunValueName, RegView::Bits64);
    if (!run) return fail(run.error());
    if (!*run) return std::optional<std::string>();
    const base::pyjson::JsonValue decoded = reg::codec::decode(**run);
    const base::pyjson::JsonStr* command = decoded.as_str();
    if (!command || command->units()) return std::optional<std::string>();
    std::optional<base::pyjson::JsonValue> approval;
    const auto approved =
        registry_->read_value(Hive::CurrentUser, kApprovalKey, kRunValueName, RegView::Bits64);
    // A failed read of the approval value is not an error here, unlike one of the Run value:
    // approval stays empty and approved_enabled decides.
    if (approved && *approved) approval = reg::codec::decode(**approved);
    if (!startup::approved_enabled(approval)) return std::optional<std::string>();
    return std::optional<std::string>(command->text());
}

Result<void> RunValue::write(std::string_view command) {
    auto written =
        registry_->set_value(Hive::CurrentUser, kRunKey, kRunValueName, {reg_sz(command), reg::kRegSz});
    // The approval value is left alone when the command could not be written.
    if (!written) return written;
    return delete_ignoring_not_found(*registry_, kApprovalKey);
}

Result<void> RunValue::remove() {
    // Both deletions are tried even if the first fails; the Run value's error takes precedence.
    auto run = delete_ignoring_not_found(*registry_, kRunKey);
    auto approval = delete_ignoring_not_found(*registry_, kApprovalKey);
    return run ? approval : run;
}

bool is_autostart_path(std::string_view path) {
    // Guards the fixed indexes below. "C:a.exe" is long enough but fails later, because its third
    // character is no separator.
    if (path.size() < 3) return false;
    if (is_separator(path[0]) && is_separator(path[1])) return false;
    if (path[1] != ':' || !is_separator(path[2])) return false;
    if (path.find('"') != std::string_view::npos) return false;
    return base::unicode::ascii_lower(path).ends_with(".exe");
}

Result<bool> refresh_autostart(AutostartValue& value, std::string_view path) {
    const auto stored = value.read();
    if (!stored) return fail(stored.error());
    // Comes before the path check, so a bad path is no error while autostart is off.
    if (!*stored) return false;
    if (!is_autostart_path(path))
        return fail(IoError::make(IoErrorKind::InvalidInput, "not written to Run: " + std::string(path)));
    const std::string command = autostart_command(path);
    if (command == **stored) return false;
    auto written = value.write(command);
    if (!written) return fail(written.error());
    return true;
}

bool autostart_enabled(AutostartValue& value) {
    const auto stored = value.read();
    return stored && stored->has_value();
}

} // namespace kes::optimize::automem

#pragma once
// Automatic memory release on the UI side: the controller that keeps the memory watcher running while
// the feature is on, applies the release policy to each reading, runs the release job, keeps the
// Fix-it page's section and the Start-with-Windows value in step with the setting and owns the
// notification-area icon; and the closing, hiding and showing of the main window around that icon.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "base/services.h"
#include "jobs/tasks.h"
#include "optimize/automem.h" // the core's freeing, watcher loop and Run value
#include "shell/shell.h"
#include "tray.h"

namespace kes::ui::tray {

inline constexpr std::uint32_t kReleaseLoad = 85;
inline constexpr std::uint32_t kResetLoad = 80;
inline constexpr std::uint64_t kFloorSeconds = 300;

using FreeMemoryOp = std::function<kes::optimize::automem::FreeMemoryResult()>;

struct ControllerServices {
    std::string exe_path; // empty when the system does not report it
    std::shared_ptr<MemoryStatus> memory_reader;
    FreeMemoryOp free_memory; // runs on the release job's thread
    std::shared_ptr<kes::optimize::automem::AutostartValue> run_value;
    std::shared_ptr<tray::TrayBackend> tray;
};

struct ReleaseState {
    std::optional<std::chrono::nanoseconds> last_release; // since the controller was made
    std::uint32_t low_yield_count = 0;
    bool in_flight = false;
};

struct ReleaseRecord {
    std::string time; // "%H:%M"
    std::uint64_t freed = 0;
};

struct Watcher {
    enum class State { NotStarted, StartFailed, Running };
    State state = State::NotStarted;
    std::optional<kes::optimize::automem::StopSender> stop;
    std::thread thread;
};

struct AutomemController {
    AutomemController(std::shared_ptr<shell::Shell> shell, ControllerServices services, bool enabled,
                      bool locked);
    AutomemController(const AutomemController&) = delete;
    AutomemController& operator=(const AutomemController&) = delete;
    // Ends a watcher still running.
    ~AutomemController();

    ControllerServices services;
    bool icon_wanted = true;
    std::chrono::nanoseconds created;
    std::shared_ptr<shell::Shell> shell;
    ReleaseState release_state;
    Watcher watcher;
    std::unique_ptr<tray::TrayIcon> icon;
    std::optional<std::uint32_t> last_reading;
    std::optional<ReleaseRecord> last_release_record;
    const bool locked; // elevated as another user: the feature can be neither used nor changed
    bool enabled;
    bool hidden = false; // the main window is hidden to the notification area
    // A job on the Run value is running; the starts of those asked for since wait their turn.
    bool run_value_busy = false;
    std::deque<std::function<void()>> run_value_waiting;
};

// The wait after k low-yield releases in a row: 300 s, then 30, 60, 120 and at most 240 minutes.
std::uint64_t wait_seconds(std::uint32_t low_yield_count);
// 2 % of physical memory, at least 64 MiB.
std::uint64_t low_yield_threshold(std::uint64_t total_physical);

// The UI thread's controller: set once at start-up, taken out at shutdown; handlers do nothing
// without one.
void install(std::shared_ptr<AutomemController> controller);
std::shared_ptr<AutomemController> current();

// Starts the watcher and the icon, each unless already there.
void start();
// Ends the watcher (waiting for it), removes the icon and forgets the last reading.
void stop();
// Empties the cell and stops the controller it held.
void shutdown();
void set_enabled(bool on);
// The Fix-it section, the tooltip and the menu labels from the controller's state, in the current
// language.
void refresh_section();

void on_watcher_tick(std::uint64_t total, std::uint32_t load);
void on_release_result(jobs::JobOutcome<kes::optimize::automem::FreeMemoryResult> outcome,
                       MemoryReading reading);
void on_set_auto_release(bool on);
// A release made by hand (the Fix-it page's memory tool): the spacing of automatic releases counts
// from now. Nothing without a controller.
void note_manual_release();
void on_set_start_with_windows(bool on);
// Keeps the program's own Run value in line with the setting, on a job's thread: an existing value is
// pointed at this copy while the feature is on, removed while it is off. Once it is done the section
// shows the value, and after it `then` runs on the UI thread. A locked feature's value is left alone.
void check_autostart(std::function<void()> then);
void on_language_changed();

enum class CloseResponse { Hide, KeepShown };

// The main window's close request: hidden to the notification area while the feature runs with its
// icon (after a one-time notice), else closed unless work is still running.
CloseResponse on_close_requested(shell::Shell& shell);
void hide_to_tray();
void show_window();
// Ends the program from the icon's menu or the notice, with the same care for running jobs as closing.
void quit_requested(shell::Shell& shell);
shell::dialogs::DialogAnswerOutcome on_tray_notice_answered(const std::string& id);
void after_tray_notice(const std::string& id);
void on_tray_command(tray::TrayCommand command);

// Sends the window's close requests to on_close_requested; lives as long as the window.
void install_close_handler(const std::shared_ptr<shell::Shell>& shell);
void install_section_handlers(globals::SharedGlobals& globals);

} // namespace kes::ui::tray

/*
 * Frees memory automatically when its use is high, and keeps the program alive in the notification
 * area to do so. A watcher thread's readings reach on_watcher_tick, which decides by load, elapsed
 * time and earlier yields whether to spawn a release job; on_release_result then updates the wait
 * and the section. Shared state lives in one AutomemController, which handlers look up through
 * current() at each call and do without once shutdown has taken it away. Changes of the Run value
 * go through a queue of their own, and close and exit requests pass the rules that protect a
 * running change.
 */
#include "auto_release.h"

#include <QEvent>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "base/logging.h"
#include "base/settings.h"
#include "base/thread_name.h"
#include "i18n/numbers.h"
#include "jobs/catalogue.h"
#include "startup/own_entry.h"

namespace kes::ui::tray {

namespace {

constexpr std::string_view kTarget = "Kestrune::automem";
constexpr std::string_view kCoreTarget = "kes_core::automem";
constexpr const char* kAppName = "Kestrune";
constexpr auto kWatchPeriod = std::chrono::seconds(5);
constexpr std::uint64_t kFirstBackoffSeconds = 1800;
constexpr std::uint64_t kLongestWaitSeconds = 14'400;
// Bounds the shift in wait_seconds, not the wait: kLongestWaitSeconds is reached well before eight
// doublings.
constexpr std::uint32_t kBackoffDoublings = 8;
// A divisor: one fiftieth, or 2 %, of the physical memory.
constexpr std::uint64_t kLowYieldShare = 50;
constexpr std::uint64_t kLowYieldFloor = 64ULL * 1024 * 1024;
constexpr std::uint64_t kFreedShownFrom = 1'048'576;
constexpr double kBytesPerMb = 1'048'576.0;
constexpr const char* kChangeRunning =
    "A change is still being made. Closing now could leave it half done, so please wait until it finishes.";

// Being thread_local, the pointer is seen only by the thread that called install. On the watcher's
// or a job's thread current() gives null, so code that needs the controller has to run on the
// installing thread.
thread_local std::shared_ptr<AutomemController> g_controller;

i18n::Msg app_text(const char* key) {
    return i18n::Msg::text(key).set_str("app", kAppName);
}

std::string render(const AutomemController& controller, const i18n::Msg& msg) {
    return i18n::render(msg, controller.shell->current_language);
}

std::string tooltip(const AutomemController& controller) {
    return render(controller, tray::tooltip_text(controller.last_reading.has_value(),
                                                 controller.last_reading.value_or(0)));
}

// Wrapping round to 0 would read as "no low yield" and cut the longest wait back to the floor, so
// the count stops at its maximum.
void saturating_increment(std::uint32_t& count) {
    if (count < std::numeric_limits<std::uint32_t>::max()) ++count;
}

// Time since the controller was made, never negative; ReleaseState's times are all on this scale.
std::chrono::nanoseconds elapsed(const AutomemController& controller) {
    const auto now = controller.shell->ctx.clock->monotonic_now();
    return now > controller.created ? now - controller.created : std::chrono::nanoseconds(0);
}

// Whether a reading may start a release; the count of low-yield releases resets below 80 %.
bool release_due(ReleaseState& state, std::uint32_t load, std::chrono::nanoseconds now, bool changing) {
    if (load < kResetLoad) {
        state.low_yield_count = 0;
        return false;
    }
    // A load that is past the reset mark but below kReleaseLoad ends here and leaves the low-yield
    // count as it is.
    if (load < kReleaseLoad || changing || state.in_flight) return false;
    if (!state.last_release) return true;
    // Without this check a negative difference would turn into a huge unsigned number below and
    // pass as a long wait.
    if (now < *state.last_release) return false;
    const auto since = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(now - *state.last_release).count());
    // Only whole seconds count: 1799.9 s is cut to 1799 and doesn't yet meet a wait of 1800. The
    // first test keeps the floor whatever wait_seconds gives.
    return since >= kFloorSeconds && since >= wait_seconds(state.low_yield_count);
}

void start_release(const std::shared_ptr<AutomemController>& controller, MemoryReading reading) {
    // Copied so that the job doesn't reach into the controller from its own thread. The reading
    // travels along to the result, where the yield is judged by the memory total that set off this
    // release.
    const FreeMemoryOp free_memory = controller->services.free_memory;
    controller->shell->tasks->spawn(
        std::string(jobs::kAutoFreeMemory.name), jobs::kAutoFreeMemory.kind, std::nullopt,
        [free_memory](jobs::JobContext&) { return free_memory(); },
        [reading](jobs::JobOutcome<kes::optimize::automem::FreeMemoryResult> outcome) {
            on_release_result(std::move(outcome), reading);
        });
}

void start_watcher(AutomemController& controller) {
    Watcher& watcher = controller.watcher;
    // Makes a repeated start harmless. A failed start isn't tried again either until stop() has
    // put a new Watcher in place.
    if (watcher.state != Watcher::State::NotStarted) return;
    auto [sender, receiver] = kes::optimize::automem::stop_channel();
    try {
        watcher.thread = base::thread_name::start([receiver = std::move(receiver),
                                                   memory = controller.services.memory_reader,
                                                   poster = controller.shell->ctx.ui_poster]() mutable {
            base::thread_name::set("automem watcher");
            kes::optimize::automem::watch_loop(
                std::move(receiver), kWatchPeriod, *memory, *poster,
                [](MemoryReading reading) { on_watcher_tick(reading.total_physical, reading.load_percent); });
        });
    } catch (const std::system_error& error) {
        watcher.state = Watcher::State::StartFailed;
        base::logging::warn(kCoreTarget, "The memory watcher couldn't start: {}", error.what());
        return;
    }
    // The sender is kept only once the thread exists. Running is the state that on_watcher_tick
    // requires and that makes stop() join the thread.
    watcher.stop = std::move(sender);
    watcher.state = Watcher::State::Running;
}

void start_icon(AutomemController& controller) {
    // Does nothing when an icon exists already or there is no tray service. With no icon,
    // on_close_requested falls back to plain_close, so the window isn't hidden out of reach.
    if (!controller.icon_wanted || controller.icon || !controller.services.tray) return;
    controller.icon = controller.services.tray->create(
        tooltip(controller), tray::menu_labels(controller.shell->current_language), on_tray_command);
}

void stop(AutomemController& controller) {
    // The watcher is moved out and replaced first, so readings still waiting in the event queue no
    // longer find a running one. The stop sender has to go before the join, which would otherwise
    // wait for a loop nobody told to end.
    Watcher watcher = std::move(controller.watcher);
    controller.watcher = Watcher{};
    if (watcher.state == Watcher::State::Running) {
        watcher.stop.reset(); // the watcher wakes at once and ends
        watcher.thread.join();
    }
    controller.icon.reset();
    // An icon made later starts with the tooltip for no reading rather than an old percentage.
    controller.last_reading.reset();
}

std::string last_release_text(const AutomemController& controller) {
    const auto& record = controller.last_release_record;
    if (!record) return {};
    // 1,048,576 bytes or more are shown as a size; 1,000,000 bytes already read as nothing extra
    // to free.
    if (record->freed >= kFreedShownFrom)
        return render(controller,
                      i18n::Msg::text("Last automatic release: {time}, freed {size}.")
                          .set_str("time", record->time)
                          .set_string("size", i18n::format_size(static_cast<double>(record->freed),
                                                                controller.shell->current_language)));
    return render(controller, i18n::Msg::text("Last automatic release: {time}, nothing extra to free.")
                                  .set_str("time", record->time));
}

void save_flag(shell::Shell& shell, std::string_view key, bool value) {
    shell::save_setting(shell, key, base::pyjson::JsonValue(value));
}

Result<void> change_start_with_windows(kes::optimize::automem::AutostartValue& run_value,
                                       const std::string& path, bool on) {
    // Removal needs no valid path, so the value can be taken away even where is_autostart_path
    // would refuse to write one.
    if (!on) return run_value.remove();
    if (!kes::optimize::automem::is_autostart_path(path))
        return fail(IoError::make(IoErrorKind::InvalidInput, fmt::format("not written to Run: {}", path)));
    return run_value.write(kes::startup::own_entry::autostart_command(path));
}

// Starts the Run value's jobs one at a time, in the order they were asked for: a switch flipped while
// an earlier change (or the start's check) runs acts after it, never under it.
void run_in_turn(AutomemController& controller, std::function<void()> start_job) {
    if (controller.run_value_busy) {
        controller.run_value_waiting.push_back(std::move(start_job));
        return;
    }
    // Set before the job starts, so a request made while start_job runs joins the queue.
    controller.run_value_busy = true;
    start_job();
}

// A Run value job's end on the UI thread: the next one starts, and once none is left the section
// shows the value.
void end_turn() {
    const auto controller = current();
    if (!controller) return;
    // Cleared before run_in_turn is called, which would otherwise put the job just taken from the
    // front at the back again and start nothing.
    controller->run_value_busy = false;
    if (!controller->run_value_waiting.empty()) {
        std::function<void()> next = std::move(controller->run_value_waiting.front());
        controller->run_value_waiting.pop_front();
        return run_in_turn(*controller, std::move(next));
    }
    refresh_section();
}

// Changes the Run value on a job's thread: on the simulated PC a registry write waits for the state's
// lock, which another process may hold.
void start_autostart_change(AutomemController& controller, bool on, bool told) {
    // Holds copies of the shell, the Run value and the path, so a waiting job doesn't depend on
    // the controller reference. told marks a change the user asked for: it alone shows a message
    // on failure and logs success, while a failure is logged either way.
    run_in_turn(controller, [shell = controller.shell, run_value = controller.services.run_value,
                             path = controller.services.exe_path, on, told] {
        shell->tasks->spawn(
            std::string(jobs::kStartWithWindows.name), jobs::kStartWithWindows.kind, std::nullopt,
            [run_value, path, on](jobs::JobContext&) -> Result<bool> {
                if (auto changed = change_start_with_windows(*run_value, path, on); !changed)
                    return fail(changed.error());
                return on;
            },
            [on, told](jobs::JobOutcome<bool> outcome) {
                const auto controller = current();
                if (!controller) return;
                if (!outcome.is_ok()) {
                    if (on)
                        base::logging::warn(kTarget, "Couldn't change Start with Windows ({})",
                                            outcome.text());
                    else
                        base::logging::warn(kTarget, "Couldn't remove the Start with Windows value ({})",
                                            outcome.text());
                    if (told)
                        shell::show_message(*controller->shell,
                                            i18n::Msg::text("Couldn't change the Windows startup setting."));
                } else if (told) {
                    base::logging::info(kTarget, "Start with Windows (hidden) turned {}", on ? "on" : "off");
                }
                // Reached after failure as well as success; otherwise the busy flag would stay set
                // and the waiting changes would never run.
                end_turn();
            });
    });
}

// Keeps an existing value pointing at this copy while the feature is on, and removes it while it is
// off; true when the value was changed.
Result<bool> settle_autostart(kes::optimize::automem::AutostartValue& run_value, const std::string& path,
                              bool on) {
    if (on) return kes::optimize::automem::refresh_autostart(run_value, path);
    // With nothing to remove the answer is false, which tells apart "no change" from a removal.
    if (!kes::optimize::automem::autostart_enabled(run_value)) return false;
    if (auto removed = run_value.remove(); !removed) return fail(removed.error());
    return true;
}

bool change_running(const shell::Shell& shell) {
    return shell.tasks->registry()->another_change_running();
}

// The close rules without the notification area: a change keeps the window, other jobs are waited for.
CloseResponse plain_close(shell::Shell& shell) {
    // The order matters: a running change refuses the close with a message, other jobs hand the
    // ending to exit_after_checks, and only an idle program goes on to save its settings and quit.
    if (change_running(shell)) {
        shell::show_message(shell, i18n::Msg::text(kChangeRunning));
        return CloseResponse::KeepShown;
    }
    if (shell.tasks->registry()->jobs_running()) {
        shell::exit_after_checks(shell);
        return CloseResponse::KeepShown;
    }
    return shell::end_after_settings(shell, shell::WhileSaving::Hide, shell.quit_loop)
               ? CloseResponse::Hide
               : CloseResponse::KeepShown;
}

shell::dialogs::DialogRequest notice_request() {
    shell::dialogs::DialogRequest request;
    request.kind = shell::dialogs::DialogKind::Info;
    request.title = app_text("{app} keeps running next to the clock to free memory when it's almost full.");
    request.body = i18n::Msg::text("To close it completely, right-click its icon there and choose “Exit”.");
    request.buttons = {{i18n::Msg::text("Exit"), "exit", shell::dialogs::DialogButtonStyle::Outlined},
                       {i18n::Msg::text("OK"), "ok", shell::dialogs::DialogButtonStyle::Filled}};
    request.default_id = "ok";
    // Escape answers like "OK" here, so dismissing the notice hides the window and doesn't exit
    // the program.
    request.cancel_id = "ok";
    return request;
}

// The window's close events, answered by the close rules.
class CloseFilter final : public QObject {
public:
    // The window is the filter's QObject parent and deletes it, which is why install_close_handler
    // keeps no pointer. The filter holds a share of the shell for as long as it lives.
    CloseFilter(std::shared_ptr<shell::Shell> shell, QObject* window)
        : QObject(window), shell_(std::move(shell)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Close) return false;
        // The window is only ever hidden here; closing it would end its platform window.
        event->ignore();
        // On the tray path hide_to_tray has hidden the window already, and the second hide()
        // changes nothing; on the plain path this is where it is hidden.
        if (on_close_requested(*shell_) == CloseResponse::Hide) {
            if (auto* window = qobject_cast<QWindow*>(watched)) window->hide();
        }
        // True ends the event here, so the window's own close handling doesn't see it.
        return true;
    }

private:
    std::shared_ptr<shell::Shell> shell_;
};

} // namespace

// Members are initialised in the order they are declared, so created must be declared ahead of
// shell: its initialiser reads the clock through the parameter, which shell's initialiser then
// moves from.
AutomemController::AutomemController(std::shared_ptr<shell::Shell> shell, ControllerServices services,
                                     bool enabled, bool locked)
    : services(std::move(services)), created(shell->ctx.clock->monotonic_now()), shell(std::move(shell)),
      locked(locked), enabled(enabled) {}

AutomemController::~AutomemController() {
    // Covers a controller destroyed without stop(): the sender goes first so that the join can
    // end. After stop() there is no thread left to join.
    watcher.stop.reset();
    if (watcher.thread.joinable()) watcher.thread.join();
}

// Seconds to wait after a run of low-yield releases: none gives the floor, 1 gives 1800, 2 gives
// 3600, 3 gives 7200 and 4 gives 14,400. A fifth would give 28,800 and is cut to 14,400. Limiting
// the doublings to 8 keeps the shift within 64 bits for any count.
std::uint64_t wait_seconds(std::uint32_t low_yield_count) {
    if (low_yield_count == 0) return kFloorSeconds;
    const std::uint32_t doublings = std::min(low_yield_count - 1, kBackoffDoublings);
    return std::min(kFirstBackoffSeconds << doublings, kLongestWaitSeconds);
}

// With 16 GiB the fiftieth is 343,597,383 bytes, so freeing 200 MB is a low yield. With 2 GiB it
// would be about 43 million bytes, and the floor of 67,108,864 applies instead; the two meet at
// 3200 MiB.
std::uint64_t low_yield_threshold(std::uint64_t total_physical) {
    return std::max(total_physical / kLowYieldShare, kLowYieldFloor);
}

void install(std::shared_ptr<AutomemController> controller) {
    g_controller = std::move(controller);
}

std::shared_ptr<AutomemController> current() {
    return g_controller;
}

// Doesn't look at enabled or locked, so the caller has to decide whether the feature may run.
// Calling it twice adds no second watcher or icon.
void start() {
    const auto controller = current();
    if (!controller) return;
    start_watcher(*controller);
    start_icon(*controller);
}

void stop() {
    if (const auto controller = current()) stop(*controller);
}

void shutdown() {
    // Taken out of g_controller before stopping, so handlers that run from now on find no
    // controller and return. The local pointer keeps it alive until its thread is joined.
    const std::shared_ptr<AutomemController> controller = std::move(g_controller);
    g_controller.reset();
    if (controller) stop(*controller);
}

void set_enabled(bool on) {
    const auto controller = current();
    if (!controller) return;
    // While locked, or when nothing changes, the setting isn't saved and no watcher is touched.
    if (on != controller->enabled && !controller->locked) {
        controller->enabled = on;
        save_flag(*controller->shell, "auto_free_memory", on);
        if (on) {
            base::logging::info(kTarget, "Automatic memory release turned on");
            start();
        } else {
            base::logging::info(kTarget, "Automatic memory release turned off");
            stop(*controller);
            // Forgets the last release and the low-yield count, so after turning the feature on
            // again the first high reading needn't wait.
            controller->release_state = ReleaseState{};
            // The start with Windows depends on this feature, so its value goes too. told is false
            // because the user didn't flip that switch.
            start_autostart_change(*controller, false, false);
            // No icon is left to bring a hidden window back.
            if (controller->hidden) show_window();
        }
    }
    // Runs even when the request was refused, so that the switch on the page returns to the
    // controller's state.
    refresh_section();
}

void refresh_section() {
    const auto controller = current();
    if (!controller) return;
    globals::SharedGlobals& shared = *shell::guard(*controller->shell).globals;
    auto& bridge = shared.automemBridge;
    bridge.writeAutoRelease(controller->enabled);
    bridge.writeElevated(controller->locked);
    bridge.writeAdminNote(QString::fromStdString(
        controller->locked
            ? render(*controller, app_text("Open {app} without administrator to change this option."))
            : std::string()));
    // Reads the Run value afresh, not a remembered request, so after a failed change the switch
    // shows what is really there. With the feature off it shows off without a read.
    bridge.writeStartWithWindows(controller->enabled &&
                                 kes::optimize::automem::autostart_enabled(*controller->services.run_value));
    bridge.writeLastRelease(QString::fromStdString(last_release_text(*controller)));
    if (!controller->icon) return;
    controller->icon->set_tooltip(tooltip(*controller));
    controller->icon->set_labels(tray::menu_labels(controller->shell->current_language));
}

void on_watcher_tick(std::uint64_t total, std::uint32_t load) {
    const auto controller = current();
    // A disabled or locked controller takes no notice of readings, so neither the tooltip nor a
    // release follows from them.
    if (!controller || !controller->enabled || controller->locked) return;
    // A reading posted before the watcher was stopped (on exit, say) starts nothing.
    if (controller->watcher.state != Watcher::State::Running) return;
    controller->last_reading = load;
    if (controller->icon) controller->icon->set_tooltip(tooltip(*controller));
    ReleaseState& state = controller->release_state;
    const auto now = elapsed(*controller);
    if (!release_due(state, load, now, change_running(*controller->shell))) return;
    // Both are set before the job is spawned: the next reading then finds a release under way, and
    // the wait counts from its start, not its end.
    state.in_flight = true;
    state.last_release = now;
    start_release(controller, MemoryReading{total, load});
}

void note_manual_release() {
    // A release made by hand delays the next automatic one in the same way, but the low-yield
    // count stays as it was.
    if (const auto controller = current()) controller->release_state.last_release = elapsed(*controller);
}

void on_release_result(jobs::JobOutcome<kes::optimize::automem::FreeMemoryResult> outcome,
                       MemoryReading reading) {
    const auto controller = current();
    if (!controller) return;
    ReleaseState& state = controller->release_state;
    // Cleared before the failure check; left set, it would keep release_due from allowing another
    // release.
    state.in_flight = false;
    // A job that failed, or could not even start, counts as a release that freed little; the time
    // of its start already holds the next one back.
    if (!outcome.is_ok()) {
        saturating_increment(state.low_yield_count);
        return;
    }
    const kes::optimize::automem::FreeMemoryResult& result = outcome.value();
    // The total comes from the reading that started the release, so the threshold fits the moment
    // of the decision.
    const bool low_yield = result.freed < low_yield_threshold(reading.total_physical);
    if (low_yield) {
        saturating_increment(state.low_yield_count);
    } else {
        state.low_yield_count = 0;
    }
    base::logging::info(
        kTarget, "Automatic memory release at {}% in use: freed {:.0f} MB ({} processes trimmed, {} skipped)",
        reading.load_percent, static_cast<double>(result.freed) / kBytesPerMb, result.trimmed,
        result.refused);
    if (low_yield)
        base::logging::info(
            kTarget,
            "Little memory was freed (it is in use by open programs); the next automatic release waits "
            "at least {} min or until memory use drops below {}%",
            wait_seconds(state.low_yield_count) / 60, kResetLoad);
    const LocalDateTime now = controller->shell->ctx.clock->local_now();
    // Only a completed release is recorded, a low-yield one included; after a failure the section
    // keeps showing the earlier one. The time is local with two digits each, such as 09:05.
    controller->last_release_record =
        ReleaseRecord{fmt::format("{:02}:{:02}", now.hour, now.minute), result.freed};
    refresh_section();
}

void on_set_auto_release(bool on) {
    set_enabled(on);
}

void on_set_start_with_windows(bool on) {
    const auto controller = current();
    if (!controller) return;
    // A refused switch changes nothing, and the refresh puts the page's switch back to the true
    // state.
    if (!controller->enabled || controller->locked) return refresh_section();
    start_autostart_change(*controller, on, true);
}

// Brings the Run value into line with the feature, then calls then, whether the check succeeded or
// failed. With no controller it returns without calling it.
void check_autostart(std::function<void()> then) {
    const auto controller = current();
    if (!controller) return;
    // While locked the Run value is neither read nor written here, and the continuation runs at
    // once.
    if (controller->locked) {
        base::logging::info(kTarget, "Automatic memory release can't be used while elevated as another user");
        if (then) then();
        return;
    }
    // enabled is read when the check is asked for, not when its turn comes. A change queued later
    // runs after it and has the last word.
    run_in_turn(*controller, [shell = controller->shell, run_value = controller->services.run_value,
                              path = controller->services.exe_path, on = controller->enabled,
                              then = std::move(then)] {
        shell->tasks->spawn(
            std::string(jobs::kStartWithWindows.name), jobs::kStartWithWindows.kind, std::nullopt,
            [run_value, path, on](jobs::JobContext&) { return settle_autostart(*run_value, path, on); },
            [on, then](jobs::JobOutcome<bool> outcome) {
                if (!outcome.is_ok()) {
                    if (on)
                        base::logging::warn(kTarget, "Couldn't check the Start with Windows value ({})",
                                            outcome.text());
                    else
                        base::logging::warn(kTarget, "Couldn't remove the Start with Windows value ({})",
                                            outcome.text());
                } else if (on && outcome.value()) {
                    base::logging::info(kTarget, "Start with Windows now points at this copy of the app");
                }
                // Ends the turn first, so the next waiting job has been started, or the section
                // refreshed, before the continuation runs.
                end_turn();
                if (then) then();
            });
    });
}

void on_language_changed() {
    refresh_section();
}

CloseResponse on_close_requested(shell::Shell& shell) {
    const auto controller = current();
    // Hiding needs the icon, since its menu is the way back to a hidden window; without one the
    // ordinary close rules apply.
    if (!controller || !controller->enabled || controller->locked || !controller->icon)
        return plain_close(shell);
    if (base::settings::flag(shell.settings, "tray_notice_shown")) {
        hide_to_tray();
        return CloseResponse::Hide;
    }
    // The first close only asks and leaves the window up; after_tray_notice hides it or quits once
    // the notice is answered.
    shell::show_dialog(shell, notice_request(), on_tray_notice_answered);
    return CloseResponse::KeepShown;
}

shell::dialogs::DialogAnswerOutcome on_tray_notice_answered(const std::string& id) {
    if (const auto controller = current()) {
        // Saved for "Exit" as well as "OK", so either answer keeps the notice from coming back at
        // a later close.
        save_flag(*controller->shell, "tray_notice_shown", true);
        // Waits a turn so that the dialog can close before the window is hidden or the program
        // quits. The controller is looked up again then.
        QTimer::singleShot(0, [id] { after_tray_notice(id); });
    }
    return shell::dialogs::Close{};
}

void after_tray_notice(const std::string& id) {
    const auto controller = current();
    if (!controller) return;
    if (id == "exit") {
        quit_requested(*controller->shell);
        return;
    }
    // The icon's menu stays usable while the notice is up: release may have been turned off meanwhile.
    if (controller->enabled && !controller->locked && controller->icon) hide_to_tray();
}

void hide_to_tray() {
    const auto controller = current();
    if (!controller) return;
    // set_enabled reads this flag to know that turning the feature off must bring the window back.
    controller->hidden = true;
    const shell::WindowRef& window = shell::guard(*controller->shell);
    window.globals->windowBridge.writeWindowHidden(true);
    window.window->hide();
    base::logging::info(kTarget, "Window hidden; still running in the notification area");
}

// Also serves a window that is already visible: quit_requested uses it to bring a minimised or
// covered window forward before showing its message.
void show_window() {
    const auto controller = current();
    if (!controller) return;
    const shell::WindowRef& window = shell::guard(*controller->shell);
    controller->hidden = false;
    window.globals->windowBridge.writeWindowHidden(false);
    // Restored as it was before it was minimised (maximised stays maximised).
    window.window->setWindowStates(window.window->windowStates() & ~Qt::WindowMinimized);
    window.window->show();
    window.window->raise();
    window.window->requestActivate();
    base::logging::info(kTarget, "Window shown again");
}

void quit_requested(shell::Shell& shell) {
    if (change_running(shell)) {
        // The message appears inside the window, so a window hidden in the notification area has
        // to be shown first.
        show_window();
        shell::show_message(shell, i18n::Msg::text(kChangeRunning));
        return;
    }
    // The closure takes the shell by reference, so the shell has to outlive the saving of the
    // settings.
    shell::end_after_settings(shell, shell::WhileSaving::Hide, [&shell] {
        // The watcher stops before the jobs are checked, so no new automatic release can begin
        // while the remaining jobs are waited for.
        stop();
        if (shell.tasks->registry()->jobs_running()) {
            shell::exit_after_checks(shell);
            return;
        }
        if (shell.window.window) shell.window.window->hide();
        shell.quit_loop();
    });
}

void on_tray_command(tray::TrayCommand command) {
    const auto controller = current();
    if (!controller) return;
    switch (command) {
    case tray::TrayCommand::Exit:
        quit_requested(*controller->shell);
        return;
    case tray::TrayCommand::TurnOffAutomaticRelease:
        // Takes the same path as the page's switch: a hidden window comes back, because the icon
        // goes away with the feature.
        set_enabled(false);
        return;
    case tray::TrayCommand::Open:
        break;
    }
    show_window();
}

void install_close_handler(const std::shared_ptr<shell::Shell>& shell) {
    QQuickWindow* window = shell::guard(*shell).window;
    window->installEventFilter(new CloseFilter(shell, window));
}

void install_section_handlers(globals::SharedGlobals& globals) {
    // The handlers capture nothing and find the controller when called, so they may be installed
    // before install() and do nothing harmful after shutdown().
    globals.automemBridge.installSetAutoRelease([](bool on) { on_set_auto_release(on); });
    globals.automemBridge.installSetStartWithWindows([](bool on) { on_set_start_with_windows(on); });
}

} // namespace kes::ui::tray

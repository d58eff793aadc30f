/*
 * Carries one page state through its life: set_live swaps samplers in and out, on_tick turns the
 * newest sample into histories and a latest sample, and refresh_page renders both into the bridge.
 * Ticks come from the sampler's waker and from the QTimer, and last_seen makes a second tick on
 * the same sample do nothing. The state sits in a thread-local slot that install fills, so the
 * callbacks ask current() for it each time. Drive and memory health take a separate path, from a
 * HomeTasks change to refresh_hardware, which doesn't need a sampler.
 */
#include "bridge/monitor/monitor.h"

#include <string>
#include <utility>

#include "base/logging.h"
#include "base/unicode.h"
#include "bridge/monitor/hardware_details.h"
#include "health/sysinfo.h"
#include "shell/dialogs.h"

namespace kes::ui::bridge::monitor {

namespace {

using i18n::Msg;
using jobs::HomeKind;
using kes::monitor::sampler::Sampler;
using kes::monitor::sampler::SamplerConfig;

constexpr std::string_view kTarget = "Kestrune::bridge::monitor";
constexpr int kTimerMilliseconds = 3000;
constexpr double kMemoryStaleSeconds = 60;
constexpr std::uint32_t kMemoryDays = 30;

// Each thread has its own slot. install fills the one of the thread it runs on; current() on
// another thread gets an empty pointer, which is how on_hardware_changed can tell that it must
// post.
std::shared_ptr<MonitorPageState>& slot() {
    thread_local std::shared_ptr<MonitorPageState> state;
    return state;
}

globals::MonitorBridge& bridge_of(MonitorPageState& state) {
    return shell::guard(*state.shell).globals->monitorBridge;
}

// Asks the thread to end and lets it run out on its own; it keeps what it shares alive.
void stop_sampler(std::unique_ptr<Sampler> sampler) {
    // The stop request comes first, then the thread is let go. Joining it here would make the UI
    // thread wait for the sampler's current round.
    sampler->shared()->request_stop();
    if (auto thread = sampler->take_thread(); thread && thread->joinable()) thread->detach();
}

bool runs(Sampler& sampler) {
    return sampler.shared()->running.load() && !sampler.shared()->stop_requested();
}

void refresh_hardware(MonitorPageState& state) {
    refresh_hardware_details(bridge_of(state), hardware_snapshot(state.home_tasks->snapshot()),
                             state.shell->current_language);
}

void show_failed(MonitorPageState& state, bool failed) {
    show_live_readings_failed(bridge_of(state), failed, state.shell->current_language);
}

void request_memory_if_stale(MonitorPageState& state) {
    const jobs::HomeState snapshot = state.home_tasks->snapshot();
    const double now = state.shell->ctx.clock->wall_now();
    const bool fresh = snapshot.mem && snapshot.mem_stamp && now - *snapshot.mem_stamp <= kMemoryStaleSeconds;
    if (!fresh) state.home_tasks->request({HomeKind::Mem}, false);
}

void start_timer(const std::shared_ptr<MonitorPageState>& state) {
    if (!state->timer) {
        state->timer = std::make_unique<QTimer>();
        state->timer->setInterval(kTimerMilliseconds);
        // The state owns the timer, so a shared pointer in this handler would keep the state alive
        // through its own member and its destructor would never run.
        QObject::connect(state->timer.get(), &QTimer::timeout,
                         [weak = std::weak_ptr<MonitorPageState>(state)] {
                             if (const auto alive = weak.lock()) on_tick(*alive);
                         });
    }
    state->timer->start();
}

void stop_timer(MonitorPageState& state) {
    if (state.timer) state.timer->stop();
}

void start_sampler(MonitorPageState& state) {
    std::shared_ptr<UiPoster> poster = state.shell->tasks->poster();
    // The waker can outlive the page state once the thread is detached, so it holds its own shares
    // of the flag and the poster and doesn't touch the state.
    kes::monitor::sampler::Waker waker = [pending = state.tick_pending, poster = std::move(poster)] {
        post_sample_ready(pending, *poster);
    };
    state.sampler =
        state.make_sampler(SamplerConfig{"pc-monitor", std::chrono::seconds(1), 1, true}, std::move(waker));
    state.sampler->start();
}

// The sampler ended or was stopped behind the page's back: say so once.
void notice_failure(MonitorPageState& state) {
    // A wake already posted can still bring a tick after a failure; the flag keeps the warning to
    // one until set_live starts a new sampler and clears it.
    if (state.failed) return;
    state.failed = true;
    stop_timer(state);
    base::logging::warn(kTarget, "Live monitor readings stopped unexpectedly");
    show_failed(state, true);
}

// The listed drive at the index; any index outside the list stands for the Windows drive.
std::string chosen_model(const HardwareSnapshot& snapshot, int index) {
    const auto at = static_cast<std::size_t>(index);
    if (index >= 0 && at < snapshot.drives.size())
        return std::string(base::unicode::trim(snapshot.drives[at].health.model));
    return snapshot.windows_drive ? std::string(base::unicode::trim(snapshot.windows_drive->model)) : "";
}

// The sample as the cards show it: a reading a new sampler has no figure for yet (its first tick has no
// earlier one to measure against) keeps the earlier visit's until one comes.
std::shared_ptr<const LiveSample> shown_sample(MonitorPageState& state,
                                               std::shared_ptr<const LiveSample> sample) {
    // Once one sample has come with all seven readings, later ones pass through as they are, gaps
    // included.
    if (!state.keeping_earlier || !state.latest) return sample;
    const LiveSample& earlier = *state.latest;
    LiveSample shown = *sample;
    const auto keep = [](auto& field, const auto& before) {
        if (!field) field = before;
    };
    keep(shown.cpu_percent, earlier.cpu_percent);
    keep(shown.disk_read_per_sec, earlier.disk_read_per_sec);
    keep(shown.disk_write_per_sec, earlier.disk_write_per_sec);
    keep(shown.net_received_per_sec, earlier.net_received_per_sec);
    keep(shown.net_sent_per_sec, earlier.net_sent_per_sec);
    keep(shown.cpu_rows, earlier.cpu_rows);
    keep(shown.memory_rows, earlier.memory_rows);
    // Tests the raw sample, not the filled copy. latest holds the filled copy, so an earlier
    // figure can last several ticks: a CPU reading of 20% from the last visit stays until a sample
    // brings its own.
    state.keeping_earlier = !(sample->cpu_percent && sample->disk_read_per_sec &&
                              sample->disk_write_per_sec && sample->net_received_per_sec &&
                              sample->net_sent_per_sec && sample->cpu_rows && sample->memory_rows);
    return std::make_shared<const LiveSample>(std::move(shown));
}

void show_information(MonitorPageState& state, Msg title, Msg body) {
    shell::dialogs::DialogRequest request = shell::dialogs::message_request(std::move(title));
    request.body = std::move(body);
    shell::show_dialog(*state.shell, std::move(request), [](const std::string&) {
        return shell::dialogs::DialogAnswerOutcome(shell::dialogs::Close{});
    });
}

} // namespace

MonitorPageState::~MonitorPageState() {
    if (sampler) stop_sampler(std::move(sampler));
}

std::shared_ptr<MonitorPageState> current() {
    return slot();
}

void set_live(const std::shared_ptr<MonitorPageState>& shared, bool on) {
    MonitorPageState& state = *shared;
    if (!on) {
        stop_timer(state);
        if (!state.sampler) return;
        stop_sampler(std::move(state.sampler));
        base::logging::info(kTarget, "Live monitor readings stopped");
        return;
    }
    // A second request to start keeps the running sampler and its histories. One that ended by
    // itself falls through and is replaced, which is how the page recovers after a failure.
    if (state.sampler && runs(*state.sampler)) return;
    if (state.sampler) stop_sampler(std::move(state.sampler));
    state.histories.clear();
    state.adapter_ids.clear();
    state.failed = false;
    // The old number belongs to the previous sampler; kept, it could make on_tick skip a new
    // sample that happens to carry the same one.
    state.last_seen.reset();
    state.keeping_earlier = state.latest != nullptr;
    start_sampler(state);
    base::logging::info(kTarget, "Live monitor readings started");

    show_failed(state, false);
    refresh_page(state);
    start_timer(shared);
    state.home_tasks->refresh_disk_if_stale();
    request_memory_if_stale(state);
}

void on_tick(MonitorPageState& state) {
    // A tick during the sidebar animation is dropped before last_seen moves, so the next tick
    // still takes whichever sample is newest by then.
    if (!state.sampler || shell::guard(*state.shell).globals->windowBridge.sidebarAnimating()) return;
    if (!runs(*state.sampler)) {
        notice_failure(state);
        return;
    }
    const std::shared_ptr<const LiveSample> sample = state.sampler->shared()->latest_sample();
    if (!sample || state.last_seen == sample->sequence) return;
    state.last_seen = sample->sequence;
    // The histories take the raw sample: figures held over from an earlier visit reach the cards
    // but not the charts.
    take_in(state.histories, state.adapter_ids, *sample);
    state.latest = shown_sample(state, sample);
    state.home_tasks->refresh_disk_if_stale();
    // A covered window draws nothing: the histories go on and the page is written once it shows again.
    if (!shell::guard(*state.shell).globals->windowBridge.windowCovered()) refresh_page(state);
}

void refresh_page(MonitorPageState& state) {
    const PageContent content = page_content(state.latest.get(), state.histories, state.kept, state.cpu_name,
                                             state.shell->current_language);
    write_page(bridge_of(state), content);
}

void on_set_live(bool on) {
    if (const auto state = current()) set_live(state, on);
}

void on_drive_health_info(int index) {
    const auto state = current();
    if (!state) return;
    const std::string model = chosen_model(hardware_snapshot(state->home_tasks->snapshot()), index);
    Msg about =
        Msg::text("SSDs wear a little with every write. “Life left” is the drive's own estimate: 100% "
                  "means new. It's read from the drive on this PC; nothing is sent anywhere.");
    Msg body =
        model.empty()
            ? std::move(about)
            : Msg::text("{model}\n\n{about}").set_string("model", model).set_msg("about", std::move(about));
    show_information(*state, Msg::text("Drive health"), std::move(body));
}

void on_memory_health_info() {
    const auto state = current();
    if (!state) return;
    show_information(
        *state, Msg::text("Memory health"),
        Msg::text("Memory errors Windows logged in the last {n} days, and the result of the last full "
                  "memory test if one ran. For a full test, use “Check memory for errors” in Fix-it "
                  "tools. Read on this PC; nothing is sent anywhere.")
            .set_u32("n", kMemoryDays));
}

void post_sample_ready(const std::shared_ptr<std::atomic<bool>>& tick_pending, UiPoster& poster) {
    // exchange returns the old value: true means a posted call hasn't run yet and will find this
    // sample too, so a slow UI thread has one call waiting, not a queue of them.
    if (tick_pending->exchange(true)) return;
    poster.post(on_sample_ready);
}

void on_sample_ready() {
    const auto state = current();
    if (!state) return;
    // Cleared before the tick, not after: a sample published while on_tick runs then posts a call
    // of its own instead of waiting for the timer.
    state->tick_pending->store(false);
    on_tick(*state);
}

void on_hardware_changed(const jobs::HomeCommand& command, UiPoster& poster) {
    if (command.type != jobs::HomeCommand::Type::Changed) return;
    if (command.kind != HomeKind::Disk && command.kind != HomeKind::Mem) return;
    // Finding a state means this is the thread install ran on, and the write happens at once.
    // Elsewhere the slot is empty, so the work is posted, and the posted call looks the state up
    // again on its own thread.
    if (const auto state = current()) {
        refresh_hardware(*state);
        return;
    }
    poster.post([] {
        if (const auto state = current()) refresh_hardware(*state);
    });
}

void on_language_changed() {
    const auto state = current();
    if (!state) return;
    refresh_page(*state);
    refresh_hardware(*state);
    if (state->failed) show_failed(*state, true);
}

void install(const std::shared_ptr<shell::Shell>& shell, std::shared_ptr<jobs::HomeTasks> home_tasks,
             common::SamplerMaker make_sampler) {
    home_tasks->add_observer([poster = shell->tasks->poster()](const jobs::HomeCommand& command) {
        on_hardware_changed(command, *poster);
    });
    auto state = std::make_shared<MonitorPageState>();
    state->cpu_name = health::sysinfo::cpu_name(*shell->ctx.registry);
    state->shell = shell;
    state->home_tasks = std::move(home_tasks);
    state->make_sampler = std::move(make_sampler);
    slot() = state;

    globals::SharedGlobals& g = *shell::guard(*shell).globals;
    g.monitorBridge.installSetLive(on_set_live);
    // The page's button does not say which drive it shows: the Windows drive.
    g.monitorBridge.installDriveHealthInfo(on_drive_health_info);
    g.monitorBridge.installMemoryHealthInfo(on_memory_health_info);
    shell::add_language_hook(*shell, [](i18n::Lang) { on_language_changed(); });
    // on_tick leaves the page unwritten while the window is covered, so the newest content is
    // written as soon as it is uncovered; without this the page would show old figures until the
    // next sample.
    QObject::connect(&g.windowBridge, &globals::WindowBridge::windowCoveredChanged, &g.monitorBridge, [] {
        const auto shown = current();
        if (shown && shown->sampler && !shell::guard(*shown->shell).globals->windowBridge.windowCovered())
            refresh_page(*shown);
    });
    refresh_page(*state);
    refresh_hardware(*state);
    const bool shown = g.windowBridge.currentPage() == static_cast<quint8>(shell::Page::Monitor);
    // Covers a page already open when install runs; later visits come through the bridge's
    // set-live callback.
    if (shown && !g.windowBridge.windowHidden()) set_live(state, true);
}

} // namespace kes::ui::bridge::monitor

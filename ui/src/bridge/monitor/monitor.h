#pragma once
// The Live monitor's bridge: while its page is shown, a sampler thread "pc-monitor" publishes one
// sample a second and wakes the UI thread through a waker that lets at most one tick wait; each tick
// takes the newest sample into the one-minute histories and rebuilds the page. A 3-second timer ticks
// too, and is what notices a sampler that ended by itself. The UI thread never waits for the sampler.
// Also the answers to the page's two information buttons and the hardware details kept in step with
// the Home data coordinator.

#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "bridge/common/sampler_maker.h"
#include "bridge/monitor/page.h"
#include "i18n/msg.h"
#include "jobs/home_tasks.h"
#include "monitor/sampler.h"
#include "shell/shell.h"

namespace kes::ui::bridge::monitor {

struct MonitorPageState {
    MonitorPageState() = default;
    MonitorPageState(const MonitorPageState&) = delete;
    MonitorPageState& operator=(const MonitorPageState&) = delete;
    // A sampler still live is told to stop and left to end on its own.
    ~MonitorPageState();

    i18n::Msg cpu_name;
    std::shared_ptr<shell::Shell> shell;
    std::shared_ptr<jobs::HomeTasks> home_tasks;
    std::shared_ptr<std::atomic<bool>> tick_pending = std::make_shared<std::atomic<bool>>(false);
    common::SamplerMaker make_sampler;

    std::optional<std::uint64_t> last_seen;
    MonitorHistories histories;
    KeptPage kept;
    std::vector<AdapterId> adapter_ids;
    std::unique_ptr<kes::monitor::sampler::Sampler> sampler; // from a start until the next stop
    std::shared_ptr<const LiveSample> latest;                // kept across stops and starts
    // A visit after an earlier one whose new samples don't yet have every reading: the cards keep the
    // earlier readings for those until they come.
    bool keeping_earlier = false;
    bool failed = false;
    std::unique_ptr<QTimer> timer;
};

// Makes the page state, subscribes the hardware listener, answers MonitorBridge's callbacks, shows the
// first texts and, when the Live monitor is the page shown in a visible window, starts the readings.
void install(const std::shared_ptr<shell::Shell>& shell, std::shared_ptr<jobs::HomeTasks> home_tasks,
             common::SamplerMaker make_sampler);
// The state install made; none before.
std::shared_ptr<MonitorPageState> current();

void set_live(const std::shared_ptr<MonitorPageState>& state, bool on);
void on_tick(MonitorPageState& state);
void refresh_page(MonitorPageState& state);

void on_set_live(bool on);
// A negative index means the Windows drive; an index past the list shows the explanation alone.
void on_drive_health_info(int index);
void on_memory_health_info();
// Called by the sampler thread after each publication.
void post_sample_ready(const std::shared_ptr<std::atomic<bool>>& tick_pending, UiPoster& poster);
void on_sample_ready();
// New disk or memory readings refresh the hardware details, on the UI thread.
void on_hardware_changed(const jobs::HomeCommand& command, UiPoster& poster);
void on_language_changed();

} // namespace kes::ui::bridge::monitor

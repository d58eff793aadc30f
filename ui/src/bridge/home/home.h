#pragma once
// The Home bridge: the Home page's state of one main window, the texts of its speed-settings line,
// last-optimised chip, Junk files tile and status notice, the run's progress display, the run's
// observer that ends a run in the results view or the failure dialog, and the coordinator's events
// with the two timers that ask it for fresh drive and memory health.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bridge/common/speed_count.h"
#include "bridge/home/cards.h"
#include "bridge/home/live.h"
#include "bridge/home/progress.h"
#include "bridge/home/run.h"
#include "health/home_data.h"
#include "jobs/home_tasks.h"
#include "shell/shell.h"

namespace kes::ui::bridge::home {

struct StatusNotice {
    i18n::Msg message;
    std::uint8_t kind = 0; // 0 information, 1 warning
    bool offers_admin = false;
};

struct TileTexts {
    std::string value;
    std::string unit;
    std::string caption;
};

// The speed-settings line; none when there is nothing to say.
std::optional<std::string> speed_text(jobs::HomeState::Load state, common::SpeedCount count, i18n::Lang lang);
// "Last optimized today" / "yesterday" / "{n} days ago" by local calendar days; empty without a time
// or for a time of 0.
std::string last_optimized_text(bool loaded, std::optional<double> last_run, double now,
                                const health::home_data::LocalTimeOf& local_time_of, i18n::Lang lang);
// The Junk files tile: GB with one decimal from 1 GiB on, else whole MB.
TileTexts junk_texts(const jobs::HomeState::Junk& junk, i18n::Lang lang);
// "—" with the message as caption.
TileTexts dash_placeholder(const i18n::Msg& message, i18n::Lang lang);

class HomePageState final : public RunReporter {
public:
    HomePageState(std::shared_ptr<shell::Shell> shell, std::shared_ptr<RunState> run,
                  std::shared_ptr<jobs::HomeTasks> home_data);

    std::shared_ptr<shell::Shell> shell;
    std::shared_ptr<RunState> run;
    std::shared_ptr<jobs::HomeTasks> home_data;
    std::optional<StatusNotice> notice;
    // The graphics adapter the Graphics tile names, read once at start.
    i18n::Msg graphics_name;
    std::optional<RunProgress> progress;
    bool is_optimization = true;
    bool live = false;
    bool compact_cards = false;
    // Local calendar dates of the last-optimised chip; the system's zone unless a test sets another.
    health::home_data::LocalTimeOf local_time_of;
    StartupIcons icons;
    jobs::IconExtractor extract_icon;
    LiveReadings live_readings;
    // Ask the coordinator for the drive health every 600 s and the memory health every 1,800 s; each
    // start of such a reading begins the period again.
    QTimer drive_timer;
    QTimer memory_timer;

    void message(const i18n::Msg& message) override;
    bool results_shown() override;
    void run_mode(std::uint32_t mode, std::uint64_t count) override;
    void step(std::uint32_t step, const std::string& text) override;
    void set_last_optimized(double time) override;
    void refresh_animation() override;
    void show_result(optimize::OptimizeResult result) override;
    void undo_summary(const undo::UndoSummary& summary) override;
    void failed() override;

    // The Home page's global while the window lives and this is its UI thread; else none.
    globals::SharedGlobals* live_globals() const;
    void refresh_page(jobs::HomeKind kind);
    // One event of the coordinator: a disk or memory reading started, or a kind's result stored.
    void on_home_event(const jobs::HomeCommand& command);
    void set_status_text();
    void progress_texts();
    // Counts what an undo would put back on a job: the count reads the undo log, whose lock another
    // process may hold.
    void refresh_can_undo();
    void undo_counted(std::size_t count);
    // Shows the undo log's pending problem as the notice unless one of texts (English) already says it.
    void show_undo_log_problem(const std::vector<std::string>& texts);

private:
    void back_to_idle();
};

// Writes one set of step texts into the Home page's global.
void set_progress(globals::HomeBridge& bridge, const StepTexts& texts);

// The UI thread's Home page state; the entry points below do nothing without one.
void install_page_state(std::shared_ptr<HomePageState> state);
std::shared_ptr<HomePageState> page_state();

void on_set_compact_cards(bool compact);
// The results view's undo-all: the same run, through the page state's run state.
void on_undo_all_from_result();
void on_page_shown();
void on_language_changed();
// ResultBridge's close-results: the Home page comes back with fresh readings and its undo offer.
void on_result_closed();

// The Home bridge's share of the start-up wiring: its run state and page state, the coordinator's
// listener, the HomeBridge handlers, the page and language hooks and the first texts.
void install(const std::shared_ptr<shell::Shell>& shell,
             std::shared_ptr<kes::bridge::home::OptimizeProvider> provider,
             std::shared_ptr<jobs::HomeTasks> home_data, LiveServices live);

} // namespace kes::ui::bridge::home

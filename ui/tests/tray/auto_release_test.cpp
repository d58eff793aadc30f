/*
 * Tests the automatic memory release and the tray icon that goes with it, with the clock, the
 * tray, the Run value and the memory readings replaced by fakes. A World builds the shell,
 * installs the controller and shows the window; a test then feeds readings at chosen times, flips
 * switches, closes the window or sends icon commands. Releases and changes of the Run value run as
 * background jobs, so tests let the event loop turn before they look at results. The fakes keep
 * their records in shared objects that can still be read once the controller has let go of its
 * icon. Destroying the World shuts the controller down before the shell goes.
 */
#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "base/settings.h"
#include "support/faulty_fs.h"
#include "support/fixed_spi.h"
#include "support/log_capture.h"
#include "support/posted.h"
#include "support/shell_world.h"
#include "support/suites.h"
#include "tray/auto_release.h"
#include "tray/tray.h"

namespace tray = kes::ui::tray;
using namespace std::chrono_literals;

namespace {

// 17,179,869,184 bytes, the total that readings carry unless a test passes another.
constexpr std::uint64_t k16GiB = 16ULL << 30;
// Compared whole with the dialog's title, as is the notice below, so a change of wording in the
// program must be made here too.
constexpr const char* kChangeMessage =
    "A change is still being made. Closing now could leave it half done, so please wait until it finishes.";
constexpr const char* kNoticeTitle =
    "Kestrune keeps running next to the clock to free memory when it's almost full.";

// Monotonic time as the test moves it; local time always 14:05.
class FakeClock final : public kes::Clock {
public:
    // The hour and minute are what the last-release line shows as 14:05.
    kes::LocalDateTime local_now() override {
        kes::LocalDateTime now;
        now.hour = 14;
        now.minute = 5;
        return now;
    }
    double wall_now() override { return 0.0; }
    std::chrono::nanoseconds monotonic_now() override { return now; }
    // Returns at once, so code that sleeps on this clock neither blocks nor moves the time.
    void sleep(std::chrono::nanoseconds) override {}
    // Starts at 1,000 s. It changes when a test assigns it, so a wait of hours is tested without
    // waiting.
    std::chrono::nanoseconds now{1'000'000'000'000};
};

// What an icon was told, kept after the icon is gone.
struct IconLog {
    std::vector<std::string> tooltips;
    tray::TrayLabels labels;
    // Set by the destructor of FakeIcon, as an icon is taken away by destroying it.
    bool removed = false;
    // Kept here so that a test can send a command as the icon would, even after the icon is gone.
    tray::CommandHandler handler;
};

class FakeIcon final : public tray::TrayIcon {
public:
    explicit FakeIcon(std::shared_ptr<IconLog> log) : log_(std::move(log)) {}
    ~FakeIcon() override { log_->removed = true; }
    void set_tooltip(const std::string& text) override {
        // A repeated text is not recorded, so the list holds changes. The call to back() needs a
        // first entry, which FakeTray::create puts in.
        if (log_->tooltips.back() != text) log_->tooltips.push_back(text);
    }
    void set_labels(const tray::TrayLabels& labels) override { log_->labels = labels; }

private:
    std::shared_ptr<IconLog> log_;
};

// Stands in for the system tray and keeps one log for each icon it made, so the size of the list
// counts creations, not icons still shown.
class FakeTray final : public tray::TrayBackend {
public:
    explicit FakeTray(bool available) : available(available) {}
    std::unique_ptr<tray::TrayIcon> create(const std::string& tooltip, const tray::TrayLabels& labels,
                                           tray::CommandHandler handler) override {
        // No icon can be made, the case in which closing the window must not hide it.
        if (!available) return nullptr;
        // The log starts with the tooltip given at creation, which is why tooltip lists in the
        // tests begin with the plain program name.
        icons.push_back(std::make_shared<IconLog>(IconLog{{tooltip}, labels, false, std::move(handler)}));
        return std::make_unique<FakeIcon>(icons.back());
    }
    bool available;
    std::vector<std::shared_ptr<IconLog>> icons;
};

// The Run value, and whether a change of it ran on the UI thread (on the simulated PC such a change may
// wait for another process). A read on another thread can be held after it took the value, and a write
// can be refused.
class FakeRunValue final : public kes::optimize::automem::AutostartValue {
public:
    // The value is copied before the wait, so a held reader comes back with what was stored when
    // it began, even if the value has changed since. Waiting gives up the mutex, so set() and the
    // getters still work meanwhile. A read on the UI thread is neither counted nor held; holding
    // it would stop the test that has to let it go.
    kes::Result<std::optional<std::string>> read() override {
        std::unique_lock lock(mutex_);
        std::optional<std::string> command = command_;
        if (QThread::currentThread() == qApp->thread()) return command;
        ++reads_off_ui_thread_;
        released_.wait(lock, [this] { return !held_; });
        return command;
    }
    kes::Result<void> write(std::string_view text) override {
        // Refused before anything is stored, so the old value stays. The text of the error turns
        // up in the logged warning.
        if (refuse_writes)
            return kes::fail(kes::IoError::make(kes::IoErrorKind::PermissionDenied, "Access is denied"));
        set(std::string(text));
        return {};
    }
    kes::Result<void> remove() override {
        set(std::nullopt);
        // Counted after the value is cleared, so a test that sees the count rise finds the value
        // already gone. The lock is taken inside set(), as the mutex can't be locked twice by one
        // thread.
        ++removes;
        return {};
    }
    std::optional<std::string> get() const {
        const std::lock_guard lock(mutex_);
        return command_;
    }
    // The mark for the UI thread is never cleared, so one check at a test's end covers the changes
    // before it.
    void set(std::optional<std::string> command) {
        const std::lock_guard lock(mutex_);
        command_ = std::move(command);
        changed_on_ui_thread_ = changed_on_ui_thread_ || QThread::currentThread() == qApp->thread();
    }
    // The value as it was before the test.
    void seed(std::string command) {
        // Leaves the mark for the UI thread alone. Tests call this on that very thread, and using
        // set() would make their later check fail.
        const std::lock_guard lock(mutex_);
        command_ = std::move(command);
    }
    bool changed_on_ui_thread() const {
        const std::lock_guard lock(mutex_);
        return changed_on_ui_thread_;
    }
    int reads_off_ui_thread() const {
        const std::lock_guard lock(mutex_);
        return reads_off_ui_thread_;
    }
    // The flag changes under the mutex so that a reader about to wait can't miss it. The lock ends
    // before the notify, so a woken reader need not wait for it.
    void hold_reads(bool held) {
        {
            const std::lock_guard lock(mutex_);
            held_ = held;
        }
        released_.notify_all();
    }
    // Atomic because the test sets or reads these on its own thread while a job uses them on
    // another.
    std::atomic<bool> refuse_writes = false;
    std::atomic<int> removes = 0;

private:
    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::optional<std::string> command_;
    bool changed_on_ui_thread_ = false;
    int reads_off_ui_thread_ = 0;
    bool held_ = false;
};

// The reading the watcher gets each time, or none: then it runs but posts nothing, and the test alone
// feeds the policy.
class FakeMemory final : public kes::MemoryStatus {
public:
    explicit FakeMemory(std::optional<kes::MemoryReading> reading) : reading_(reading) {}
    std::optional<kes::MemoryReading> status() override {
        // Counts calls even when there is no reading to give, which lets a test show that the
        // watcher ran though nothing was posted.
        ++reads;
        return reading_;
    }
    std::atomic<int> reads = 0;

private:
    // Never changes after construction, so the watcher's thread may read it without a lock.
    const std::optional<kes::MemoryReading> reading_;
};

// What a test may vary about its World. The defaults give an enabled feature, a working tray,
// empty settings and a watcher that posts no readings.
struct Options {
    bool enabled = true;
    bool tray = true;
    // Goes both to the shell, as running elevated as another user, and to the controller; it also
    // keeps the World from starting the feature.
    bool locked = false;
    const char* settings = "{}";
    // Replaced by a test that needs jobs to fail at their start.
    kes::jobs::ThreadStarter starter = kes::jobs::platform_thread_starter();
    std::optional<kes::MemoryReading> reading = std::nullopt;
    std::shared_ptr<kes::FileSystem> fs = nullptr;
};

// A shell world with an automatic-release controller over fakes, its window shown.
struct World : ShellWorld {
    std::shared_ptr<FakeTray> tray;
    std::shared_ptr<FakeRunValue> run_value = std::make_shared<FakeRunValue>();
    std::shared_ptr<FakeMemory> memory;
    // Bytes the next release reports as freed. The default of 1 GiB is well over 2 % of 16 GiB, so
    // a release does not count as low-yield unless the test lowers it.
    std::shared_ptr<std::atomic<std::uint64_t>> freed =
        std::make_shared<std::atomic<std::uint64_t>>(1ULL << 30);
    // Shared with the release function, as is the number of bytes, so the function does not depend
    // on the World's own address. Both are atomic because the release runs as a background job.
    std::shared_ptr<std::atomic<int>> releases = std::make_shared<std::atomic<int>>(0);

    explicit World(const Options& options = {})
        : ShellWorld({.settings = options.settings,
                      .elevated_as_other_user = options.locked,
                      .spi = std::make_shared<FixedSpi>(false),
                      .clock = std::make_shared<FakeClock>(),
                      .fs = options.fs,
                      .starter = options.starter}),
          tray(std::make_shared<FakeTray>(options.tray)),
          memory(std::make_shared<FakeMemory>(options.reading)) {
        // The handlers go in before the controller and the window, so the first close or switch
        // already finds them.
        tray::install_close_handler(shell);
        tray::install_section_handlers(globals);
        tray::ControllerServices parts{
            "C:\\Apps\\Kestrune\\kestrune.exe", memory,
            [freed = freed, releases = releases] {
                // Stands in for freeing memory: counts the call and reports the amount the test
                // chose.
                ++*releases;
                return kes::optimize::automem::FreeMemoryResult{freed->load(), 12, 3};
            },
            run_value, tray};
        tray::install(std::make_shared<tray::AutomemController>(shell, std::move(parts), options.enabled,
                                                                options.locked));
        // Mirrors what a program start has to decide: without the feature, or when locked, there
        // is no watcher and no icon. The section is refreshed in either case, so the switches show
        // the true state.
        if (options.enabled && !options.locked) tray::start();
        tray::refresh_section();
        window()->show();
    }
    // Runs before the members and the shell are destroyed, so the watcher and the icon end while
    // what they use still exists. A test may have called it already, so a second call must do no
    // harm.
    ~World() { tray::shutdown(); }

    // The cast holds because the constructor above always hands the shell a FakeClock.
    FakeClock& clock() const { return static_cast<FakeClock&>(*shell->ctx.clock); }
    tray::AutomemController& controller() const { return *tray::current(); }
    kes::jobs::TaskRegistry& registry() const { return *shell->tasks->registry(); }
    // Empty when no dialog is up, so a title left in the bridge from an answered dialog is not
    // taken for one still shown.
    QString dialog_title() const {
        return shell->current_dialog ? globals.dialogBridge.dialog().title : QString();
    }
    // Reads the saved settings, not the shell's copy in memory, which can differ until a save
    // succeeds.
    bool saved(const char* key) const { return kes::base::settings::flag(saved_settings(), key); }
    // A reading at the given time since the controller was made.
    void tick_at(std::chrono::milliseconds at, std::uint32_t load, std::uint64_t total = k16GiB) {
        // The time counts from the controller's creation, not from the last tick: ticks at 300,000
        // ms and 301,000 ms are one second apart. The clock must move first, as the policy
        // compares against it during the call.
        clock().now = controller().created + at;
        tray::on_watcher_tick(total, load);
    }
    // Lets a running release job end and its result arrive.
    bool settle() {
        // Waiting turns the event loop, which delivers what the job posted back. True at once when
        // no job runs, false if one still runs after 10 s.
        return QTest::qWaitFor([this] { return !registry().jobs_running(); }, 10000);
    }
};

// One step of a policy row: the time since creation, the memory load in percent, and whether this
// reading must start a release.
struct Tick {
    std::chrono::milliseconds at;
    std::uint32_t load;
    bool releases;
};

} // namespace

// Lets a test data column hold the list. The macro specialises a Qt template, so it stands outside
// the unnamed namespace.
Q_DECLARE_METATYPE(QList<Tick>)

class AutoReleaseTest : public QObject {
    Q_OBJECT

private slots:
    void waits_and_thresholds() {
        // Five minutes while no low-yield release has been counted, then 30 minutes doubling up to
        // 240 at a count of four. The largest 32-bit count shows that the cap also holds where
        // plain doubling would overflow.
        const std::pair<std::uint32_t, std::uint64_t> waits[] = {
            {0, 300},   {1, 1800},  {2, 3600},  {3, 7200},
            {4, 14400}, {5, 14400}, {9, 14400}, {4'294'967'295u, 14400}};
        for (const auto& [count, seconds] : waits)
            QVERIFY2(tray::wait_seconds(count) == seconds, qPrintable(QString::number(count)));
        // 2 % of 17,179,869,184 is 343,597,383.68, cut to whole bytes. For 2 GiB, 2 % would be
        // about 43 million, below the floor of 64 MiB, so the floor counts; a total of zero gets
        // it as well.
        QCOMPARE(tray::low_yield_threshold(k16GiB), std::uint64_t(343'597'383));
        QCOMPARE(tray::low_yield_threshold(2ULL << 30), std::uint64_t(67'108'864));
        QCOMPARE(tray::low_yield_threshold(0), std::uint64_t(67'108'864));
    }

    void the_release_policy_data() {
        QTest::addColumn<quint64>("freed");
        QTest::addColumn<QList<Tick>>("ticks");
        // 1 GiB is above the low-yield threshold of a 16 GiB machine and 1 MiB far below it, so
        // these choose between the five-minute wait and the growing one.
        const quint64 plenty = 1ULL << 30;
        const quint64 little = 1ULL << 20;
        QTest::newRow("the first reading at 90 % releases at once") << plenty << QList<Tick>{{0ms, 90, true}};
        // The wait runs from the last start and its end is included: 299,999 ms is too early,
        // 300,000 ms is enough.
        QTest::newRow("299 s after the last start waits, 300 s releases")
            << plenty << QList<Tick>{{0ms, 90, true}, {299'999ms, 90, false}, {300'000ms, 95, true}};
        QTest::newRow("below 85 % never releases")
            << plenty << QList<Tick>{{0ms, 84, false}, {5'000ms, 80, false}, {10'000ms, 79, false}};
        // Each release raises the count, so the starts lie 1,800, 3,600, 7,200 and then 14,400 s
        // apart: 0, 1,800, 5,400, 12,600 and 27,000 s. The last, at 41,400 s, is again 14,400 s
        // later, which shows the cap. Readings just before the first four ends must start nothing.
        QTest::newRow("low-yield releases back off: 30, 60, 120, then 240 minutes")
            << little
            << QList<Tick>{{0ms, 90, true},          {1'799'000ms, 90, false},  {1'800'000ms, 90, true},
                           {5'399'000ms, 90, false}, {5'400'000ms, 90, true},   {12'599'000ms, 90, false},
                           {12'600'000ms, 90, true}, {26'999'000ms, 90, false}, {27'000'000ms, 90, true},
                           {41'400'000ms, 90, true}};
        // With a count of one the next start would be due at 1,800 s. The 79 % reading sets the
        // count to zero, so five minutes after the first start are enough and 301 s releases. That
        // reading of 85 % is also the lowest that may release.
        QTest::newRow("a reading below 80 % resets the count")
            << little << QList<Tick>{{0ms, 90, true}, {300'000ms, 79, false}, {301'000ms, 85, true}};
        // Neither 84 nor 80 % resets or releases. The 90 % reading at 310 s would release had the
        // count been cleared; it has to wait until 1,800 s.
        QTest::newRow("80 to 84 % leaves the count alone") << little
                                                           << QList<Tick>{{0ms, 90, true},
                                                                          {300'000ms, 84, false},
                                                                          {305'000ms, 80, false},
                                                                          {310'000ms, 90, false},
                                                                          {1'800'000ms, 90, true}};
        // An amount equal to the threshold is enough, so the next wait is five minutes. One byte
        // less, in the row below, makes it thirty.
        QTest::newRow("exactly 2 % of 16 GiB is not low-yield")
            << quint64(343'597'383) << QList<Tick>{{0ms, 90, true}, {300'000ms, 90, true}};
        QTest::newRow("one byte less is")
            << quint64(343'597'382)
            << QList<Tick>{{0ms, 90, true}, {300'000ms, 90, false}, {1'800'000ms, 90, true}};
    }

    void the_release_policy() {
        QFETCH(quint64, freed);
        QFETCH(QList<Tick>, ticks);
        // The watcher of this World runs but gets no reading, so no tick comes between those of
        // the row.
        World world;
        *world.freed = freed;
        int expected = 0;
        for (const Tick& tick : ticks) {
            world.tick_at(tick.at, tick.load);
            const QString where = QString("%1 ms at %2 %").arg(tick.at.count()).arg(tick.load);
            // Looked at before the event loop turns, while a job just started still counts as
            // running.
            QVERIFY2(world.registry().jobs_running() == tick.releases, qPrintable(where));
            // The result must arrive before the next tick: it updates the low-yield count, and a
            // release still in flight would hold the next one back whatever the clock says.
            QVERIFY(world.settle());
            // A running total, so a release too many or too few shows at the tick where it
            // happened.
            expected += tick.releases ? 1 : 0;
            QVERIFY2(world.releases->load() == expected, qPrintable(where));
        }
        QVERIFY(!world.controller().release_state.in_flight);
    }

    void a_release_in_flight_or_a_running_change_holds_the_next_back() {
        World world;
        world.tick_at(0ms, 90);
        QVERIFY(world.controller().release_state.in_flight);
        QCOMPARE(world.registry().changes_running(), std::size_t(1)); // the release is itself a change
        // No event loop has turned since the first tick, so its release is still in flight when
        // this reading comes.
        world.tick_at(5'000ms, 90);
        QVERIFY(world.settle());
        QCOMPARE(world.releases->load(), 1);

        // Stands for a change made elsewhere in the program. The 600 s reading is long past the
        // five-minute wait, so the change alone holds the release back.
        const auto optimisation = world.registry().add(kes::jobs::JobKind::Change);
        world.tick_at(600'000ms, 99);
        QVERIFY(!world.controller().release_state.in_flight);
        world.registry().remove(optimisation);
        // Five seconds after the blocked reading the release starts, so a reading that was held
        // back does not restart the wait.
        world.tick_at(605'000ms, 99);
        QVERIFY(world.settle());
        QCOMPARE(world.releases->load(), 2);
    }

    void a_reading_that_arrives_after_stop_starts_nothing() {
        World world;
        // A reading can already be on its way when the watcher stops. It must neither start a job
        // nor be remembered, or a later tooltip would show an old figure.
        tray::stop();
        world.tick_at(0ms, 99);
        QVERIFY(!world.registry().jobs_running());
        QVERIFY(!world.controller().last_reading);
    }

    void readings_while_off_or_locked_do_nothing() {
        // Both states must ignore the reading wholly: no job, no remembered load, and no icon was
        // ever made.
        for (const Options& options : {Options{.enabled = false}, Options{.locked = true}}) {
            World world(options);
            world.tick_at(0ms, 99);
            QVERIFY(!world.registry().jobs_running());
            QVERIFY(!world.controller().last_reading);
            QVERIFY(world.tray->icons.empty());
        }
    }

    // The job that could not start leaves no release in flight: it counts as low-yield, and the
    // next try waits from the refused start.
    void a_release_that_cannot_start_is_retried_later() {
        auto attempts = std::make_shared<int>(0);
        // Refuses each thread asked of it and counts the attempts. The counter is shared because
        // the function is copied into the shell.
        World world(Options{.starter = [attempts](std::size_t, std::function<void()>) {
            ++*attempts;
            return kes::Result<void, std::string>(kes::fail(std::string("no threads left")));
        }});
        // Empties the capture, so the search below sees records made from here on.
        LogCapture::instance().take();
        world.tick_at(0ms, 95);
        QCOMPARE(*attempts, 1);
        QVERIFY(world.settle());
        // A flag left set here would block later releases for good, as no job exists whose end
        // could clear it.
        QVERIFY(!world.controller().release_state.in_flight);
        QCOMPARE(world.controller().release_state.low_yield_count, std::uint32_t(1));
        bool logged = false;
        // Other records may have been logged as well, so one match among them is enough.
        for (const auto& record : LogCapture::instance().take())
            logged = logged ||
                     record.message == "Background job couldn't start: auto_free_memory: no threads left";
        QVERIFY(logged);
        // The count of one means a wait of 1,800 s from the refused start: readings at 299 s and
        // 1,799 s try nothing, the one at 1,800 s tries again.
        world.tick_at(299'000ms, 95);
        world.tick_at(1'799'000ms, 95);
        QCOMPARE(*attempts, 1);
        world.tick_at(1'800'000ms, 95);
        QCOMPARE(*attempts, 2);
        QVERIFY(world.settle());
    }

    void the_last_release_line_data() {
        QTest::addColumn<quint64>("freed");
        QTest::addColumn<QString>("line");
        // 1,048,576 bytes is the smallest amount shown as a figure; one byte less counts as
        // nothing to free.
        QTest::newRow("1,048,576 bytes")
            << quint64(1'048'576) << "Last automatic release: 14:05, freed 1.0 MB.";
        QTest::newRow("1,048,575 bytes")
            << quint64(1'048'575) << "Last automatic release: 14:05, nothing extra to free.";
    }

    void the_last_release_line() {
        QFETCH(quint64, freed);
        QFETCH(QString, line);
        World world;
        // Empty until a release has ended, so the section shows no line before the first one.
        QCOMPARE(world.globals.automemBridge.lastRelease(), QString());
        *world.freed = freed;
        world.tick_at(0ms, 90);
        QVERIFY(world.settle());
        QCOMPARE(world.globals.automemBridge.lastRelease(), line);
        // Both amounts lie far below 343,597,383 bytes, so the release is low-yield whichever line
        // is shown.
        QCOMPARE(world.controller().release_state.low_yield_count, std::uint32_t(1));
    }

    void the_tooltip_follows_the_readings_and_the_language() {
        World world;
        QCOMPARE(world.tray->icons.size(), std::size_t(1));
        IconLog& icon = *world.tray->icons[0];
        QCOMPARE(icon.labels, (tray::TrayLabels{"Open Kestrune", "Turn off automatic release", "Exit"}));
        world.tick_at(0ms, 42);
        // The same load again adds no entry to the log; the first entry is the tooltip from the
        // icon's creation.
        world.tick_at(5'000ms, 42);
        world.tick_at(10'000ms, 43);
        QCOMPARE(icon.tooltips, (std::vector<std::string>{"Kestrune", "Kestrune · memory in use: 42%",
                                                          "Kestrune · memory in use: 43%"}));
        // The language is set directly, then announced. No new reading follows, so the new tooltip
        // must be built from the remembered 43 %.
        world.shell->current_language = kes::i18n::Lang::PtBr;
        tray::on_language_changed();
        QCOMPARE(icon.tooltips.back(), std::string("Kestrune · memória em uso: 43%"));
        QCOMPARE(icon.labels, (tray::TrayLabels{"Abrir Kestrune", "Desligar liberação automática", "Sair"}));
    }

    void the_watchers_readings_reach_the_policy() {
        // Here the watcher's own thread supplies the reading; the other tests call the tick by
        // hand.
        World world(Options{.reading = kes::MemoryReading{k16GiB, 42}});
        // The reading comes from another thread and needs the event loop to arrive, hence the
        // retry.
        QTRY_COMPARE(world.controller().last_reading, std::optional<std::uint32_t>(42));
        QCOMPARE(world.tray->icons[0]->tooltips.back(), std::string("Kestrune · memory in use: 42%"));
        tray::stop(); // wakes the watcher from its five-second wait and joins it
        QVERIFY(!world.controller().watcher.thread.joinable());
        QCOMPARE(world.controller().watcher.state, tray::Watcher::State::NotStarted);
        // Stopping forgets the load and takes the icon away, so a later start does not begin with
        // an old figure.
        QVERIFY(!world.controller().last_reading);
        QVERIFY(world.tray->icons[0]->removed);
    }

    void switching_the_feature_data() {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("on");
        QTest::newRow("off to on") << false << true;
        QTest::newRow("locked: snaps back off") << true << false;
    }

    void switching_the_feature() {
        QFETCH(bool, locked);
        QFETCH(bool, on);
        World world(Options{.enabled = false, .locked = locked});
        // Invoked by name; a renamed or changed method makes the call return false and the test
        // fail here.
        QVERIFY(QMetaObject::invokeMethod(&world.globals.automemBridge, "setAutoRelease", Q_ARG(bool, true)));
        QCOMPARE(world.globals.automemBridge.autoRelease(), on);
        QCOMPARE(world.globals.automemBridge.elevated(), locked);
        QCOMPARE(world.globals.automemBridge.adminNote(),
                 locked ? QString("Open Kestrune without administrator to change this option.") : QString());
        // The save may finish after the switch has returned, so the test waits for it.
        QTRY_COMPARE(world.saved("auto_free_memory"), on);
        QCOMPARE(world.tray->icons.size(), std::size_t(on ? 1 : 0));
        QCOMPARE(world.controller().watcher.state == tray::Watcher::State::Running, on);
        if (!on) return;
        // Gives turning off something to remove; the tick and the count below likewise make its
        // clearing visible.
        world.run_value->seed("\"C:\\Apps\\Kestrune\\kestrune.exe\" --background");
        world.tick_at(0ms, 50);
        world.controller().release_state.low_yield_count = 3;
        tray::set_enabled(false);
        QVERIFY(world.tray->icons[0]->removed);
        QCOMPARE(world.controller().watcher.state, tray::Watcher::State::NotStarted);
        QVERIFY(!world.controller().last_reading);
        QCOMPARE(world.controller().release_state.low_yield_count, std::uint32_t(0));
        // The value is removed by a job, so it can still be there just after the switch. The next
        // check makes sure the removal did not run on the UI thread.
        QTRY_VERIFY(!world.run_value->get());
        QVERIFY(!world.run_value->changed_on_ui_thread());
        QTRY_VERIFY(!world.saved("auto_free_memory"));
        // The watcher did ask for readings while it was on, though it got none to post.
        QVERIFY(world.memory->reads > 0);
    }

    void the_start_with_windows_switch_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("path");
        // A dash stands for no stored value, here and in the start's check below.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("message");
        QTest::newRow("written as the quoted path") << true << "C:\\Apps\\Kestrune\\kestrune.exe"
                                                    << "\"C:\\Apps\\Kestrune\\kestrune.exe\" --background"
                                                    << "";
        // A refusal stores nothing, turns the switch back off and tells the user. With the feature
        // off, in the last row, the switch snaps back without a message.
        QTest::newRow("a network path is refused") << true << "\\\\server\\share\\kestrune.exe"
                                                   << "-"
                                                   << "Couldn't change the Windows startup setting.";
        QTest::newRow("no path is refused") << true << ""
                                            << "-"
                                            << "Couldn't change the Windows startup setting.";
        QTest::newRow("feature off: snaps back") << false << "C:\\Apps\\Kestrune\\kestrune.exe"
                                                 << "-"
                                                 << "";
    }

    void the_start_with_windows_switch() {
        QFETCH(bool, enabled);
        QFETCH(QString, path);
        QFETCH(QString, command);
        QFETCH(QString, message);
        World world(Options{.enabled = enabled});
        // Replaced after the controller was made, which works because the path is used when the
        // switch is flipped.
        world.controller().services.exe_path = path.toStdString();
        QVERIFY(QMetaObject::invokeMethod(&world.globals.automemBridge, "setStartWithWindows",
                                          Q_ARG(bool, true)));
        // A change runs as a job; the section shows its result once the job is over.
        QTRY_VERIFY(!world.registry().jobs_running());
        QCOMPARE(QString::fromStdString(world.run_value->get().value_or("-")), command);
        QCOMPARE(world.globals.automemBridge.startWithWindows(), command != "-");
        QCOMPARE(world.dialog_title(), message);
        // The refused rows stored nothing, so there is nothing to switch off.
        if (command == "-") return;
        QVERIFY(QMetaObject::invokeMethod(&world.globals.automemBridge, "setStartWithWindows",
                                          Q_ARG(bool, false)));
        QTRY_VERIFY(!world.registry().jobs_running());
        QVERIFY(!world.run_value->get());
        QVERIFY(!world.globals.automemBridge.startWithWindows());
        // Covers both the write and the removal, as the mark is never cleared.
        QVERIFY(!world.run_value->changed_on_ui_thread());
    }

    void the_start_s_check_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("warning");
        // The command the controller would write for the World's program path, so a stored value
        // equal to it needs no change.
        const QString own = "\"C:\\Apps\\Kestrune\\kestrune.exe\" --background";
        const QString other = "\"D:\\Old\\kestrune.exe\" --background";
        QTest::newRow("on: a value naming another copy points at this one")
            << true << false << other << false << own << "";
        QTest::newRow("on: no value is made") << true << false << "-" << false << "-"
                                              << "";
        QTest::newRow("on: the right value is left") << true << false << own << false << own << "";
        QTest::newRow("on: a refused rewrite is told, the value left")
            << true << false << other << true << other
            << "Couldn't check the Start with Windows value (Access is denied)";
        // The stored value names another copy, yet it goes too: with the feature off no start
        // entry may stay.
        QTest::newRow("off: the value is removed") << false << false << other << false << "-"
                                                   << "";
        QTest::newRow("locked: the value is left alone") << true << true << other << false << other << "";
    }

    // The start's check reads and changes the Run value on a job's thread, then shows the section and
    // goes on; what it could not do is logged, never passed over.
    void the_start_s_check() {
        QFETCH(bool, enabled);
        QFETCH(bool, locked);
        QFETCH(QString, stored);
        QFETCH(bool, refused);
        QFETCH(QString, left);
        QFETCH(QString, warning);
        World world(Options{.enabled = enabled, .locked = locked});
        if (stored != "-") world.run_value->seed(stored.toStdString());
        world.run_value->refuse_writes = refused;
        // Drops what building the World logged, so the warnings counted below come from the check.
        LogCapture::instance().take();
        bool done = false;
        // The callback must run in each row, also when the check is locked out or its rewrite is
        // refused, as the start goes on from there.
        tray::check_autostart([&done] { done = true; });
        QTRY_VERIFY(done);
        QCOMPARE(QString::fromStdString(world.run_value->get().value_or("-")), left);
        // In the locked row the value stays stored but the switch still shows off.
        QCOMPARE(world.globals.automemBridge.startWithWindows(), enabled && !locked && left != "-");
        QVERIFY(!world.run_value->changed_on_ui_thread());
        // A locked controller does not even read the value, as the count stays at zero.
        QCOMPARE(world.run_value->reads_off_ui_thread() > 0, !locked);
        const QStringList warnings = take_warnings("Kestrune::automem");
        QCOMPARE(warnings, warning.isEmpty() ? QStringList() : QStringList{warning});
    }

    // A switch flipped while the start's check still runs acts after it: the check's rewrite does not
    // bring back a value the user removed.
    void a_switch_flipped_during_the_start_s_check_acts_after_it() {
        World world;
        // Names another copy, so the check wants to rewrite it and could undo the switch.
        world.run_value->seed("\"D:\\Old\\kestrune.exe\" --background");
        world.run_value->hold_reads(true);
        tray::check_autostart({});
        // From here the check has taken the old value and is held before it can act on it.
        QTRY_COMPARE(world.run_value->reads_off_ui_thread(), 1);
        QVERIFY(QMetaObject::invokeMethod(&world.globals.automemBridge, "setStartWithWindows",
                                          Q_ARG(bool, false)));
        // The switch's change has either been made or waits its turn.
        QTRY_VERIFY(world.run_value->removes > 0 || !world.controller().run_value_waiting.empty());
        // The check goes on with the value it read earlier. Had the switch not been made to wait,
        // the check's rewrite would land after the removal and bring the entry back.
        world.run_value->hold_reads(false);
        QVERIFY(world.settle());
        QVERIFY(!world.run_value->get());
        QVERIFY(!world.globals.automemBridge.startWithWindows());
    }

    void the_close_matrix_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("notice_shown");
        QTest::addColumn<int>("job"); // -1 none, else the job kind running
        QTest::addColumn<bool>("hides");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("end"); // "quit", "exit after checks" or "-"
        // Job kinds are carried as plain numbers, so -1 can stand for no job.
        const int none = -1, change = int(kes::jobs::JobKind::Change), check = int(kes::jobs::JobKind::Check);
        QTest::newRow("off, nothing runs: ends") << false << true << false << none << true << ""
                                                 << "quit";
        QTest::newRow("off, a change runs: stays")
            << false << true << false << change << false << kChangeMessage << "-";
        QTest::newRow("off, a check runs: waits for it") << false << true << false << check << false << ""
                                                         << "exit after checks";
        QTest::newRow("on, first close: the notice")
            << true << true << false << none << false << kNoticeTitle << "-";
        // After the notice has been seen, closing hides the window even during a change, since the
        // program and its job go on. Without an icon, in the rows below, the rules are those of
        // the feature being off.
        QTest::newRow("on, notice seen: hidden") << true << true << true << none << true << ""
                                                 << "-";
        QTest::newRow("on, notice seen, a change runs: hidden")
            << true << true << true << change << true << ""
            << "-";
        QTest::newRow("on, no icon: ends") << true << false << true << none << true << ""
                                           << "quit";
        QTest::newRow("on, no icon, a change runs: stays")
            << true << false << false << change << false << kChangeMessage << "-";
    }

    void the_close_matrix() {
        QFETCH(bool, enabled);
        QFETCH(bool, tray);
        QFETCH(bool, notice_shown);
        QFETCH(int, job);
        QFETCH(bool, hides);
        QFETCH(QString, dialog);
        QFETCH(QString, end);
        World world(Options{.enabled = enabled,
                            .tray = tray,
                            .settings = notice_shown ? "{\"tray_notice_shown\": true}" : "{}"});
        // Nothing removes this entry, so the job counts as running for the whole test.
        if (job >= 0) world.registry().add(kes::jobs::JobKind(job));
        QVERIFY(world.window()->isVisible());
        world.window()->close();
        // Tells a window hidden to the tray from one hidden because the program ends.
        const bool to_tray = hides && end == "-";
        // While the program waits for a check the window is already gone, though the close itself
        // was not accepted as hiding.
        QCOMPARE(world.window()->isVisible(), !hides && end != "exit after checks");
        QCOMPARE(world.controller().hidden, to_tray);
        QCOMPARE(world.globals.windowBridge.windowHidden(), to_tray);
        QCOMPARE(world.dialog_title(), dialog);
        QCOMPARE(world.shell->exit_timer != nullptr, end == "exit after checks");
        // With a check running, the end has not come yet at this point; the exit timer checked
        // above stands for it.
        QCOMPARE(world.end, end == "quit" ? end : QString("-"));
    }

    void the_notice_answer_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("change_running");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QString>("end");
        QTest::newRow("OK hides") << "ok" << false << false << "-";
        QTest::newRow("Exit ends") << "exit" << false << false << "quit";
        QTest::newRow("Exit while a change runs: the change message") << "exit" << true << true << "-";
    }

    void the_notice_answer() {
        QFETCH(QString, answer);
        QFETCH(bool, change_running);
        QFETCH(bool, visible);
        QFETCH(QString, end);
        World world;
        if (change_running) world.registry().add(kes::jobs::JobKind::Change);
        // The notice comes first even when a change runs, because hiding would not disturb the
        // change.
        world.window()->close();
        QCOMPARE(world.dialog_title(), QString(kNoticeTitle));
        kes::ui::shell::on_dialog_answered(*world.shell, answer.toStdString());
        // Either answer counts as having seen the notice, so it is not shown a second time.
        QTRY_VERIFY(world.saved("tray_notice_shown"));
        QTRY_COMPARE(world.end, end);
        QTRY_COMPARE(world.dialog_title(), change_running ? QString(kChangeMessage) : QString());
        QTRY_COMPARE(world.window()->isVisible(), visible);
        // The icon goes with the program and stays while the window is hidden or a change blocks
        // the exit.
        QCOMPARE(world.tray->icons[0]->removed, end == "quit");
        world.window()->close();
        QCOMPARE(world.dialog_title(),
                 change_running ? QString(kChangeMessage) : QString()); // no second notice
    }

    // The icon's menu can turn release off while the notice is up: OK then leaves the window shown.
    void the_notice_answered_after_release_was_turned_off() {
        World world;
        world.window()->close();
        QCOMPARE(world.dialog_title(), QString(kNoticeTitle));
        // The notice is still unanswered here, and this command takes away the icon it speaks of.
        tray::on_tray_command(kes::ui::tray::TrayCommand::TurnOffAutomaticRelease);
        kes::ui::shell::on_dialog_answered(*world.shell, "ok");
        // Lets queued work run first, so a hide that came late would be caught by the next check.
        QVERIFY(queued_work_ran());
        QVERIFY(world.window()->isVisible());
        QCOMPARE(world.end, QString("-"));
    }

    void the_icons_commands() {
        // The notice counts as seen, so closing hides the window at once.
        World world(Options{.settings = "{\"tray_notice_shown\": true}"});
        IconLog& icon = *world.tray->icons[0];
        world.window()->close();
        QVERIFY(!world.window()->isVisible());
        icon.handler(tray::TrayCommand::Open);
        QVERIFY(world.window()->isVisible());
        QVERIFY(!world.globals.windowBridge.windowHidden());

        // A minimized window is still visible to Qt, so showing it must also clear the minimized
        // state.
        world.window()->showMinimized();
        tray::show_window();
        QVERIFY(!(world.window()->windowStates() & Qt::WindowMinimized));

        // The close hides the window despite the change, but Exit may not end the program: the
        // window comes back with the message and the icon stays.
        const auto change = world.registry().add(kes::jobs::JobKind::Change);
        world.window()->close();
        icon.handler(tray::TrayCommand::Exit);
        QVERIFY(world.window()->isVisible());
        QCOMPARE(world.dialog_title(), QString(kChangeMessage));
        QVERIFY(!icon.removed);
        kes::ui::shell::on_dialog_answered(*world.shell, "ok");
        world.registry().remove(change);

        // Turning the feature off removes the icon, so a hidden window has to come back, or
        // nothing in the tray could open it again.
        world.window()->close();
        icon.handler(tray::TrayCommand::TurnOffAutomaticRelease);
        QVERIFY(world.window()->isVisible());
        QVERIFY(icon.removed);
        QVERIFY(!world.controller().enabled);
        QVERIFY(!world.globals.automemBridge.autoRelease());
    }

    void exit_from_the_icon_removes_it_before_waiting_for_a_check() {
        World world;
        IconLog& icon = *world.tray->icons[0];
        world.registry().add(kes::jobs::JobKind::Check);
        icon.handler(tray::TrayCommand::Exit);
        // Gone at once, before the event loop turns, so no further command can come from it during
        // the wait.
        QVERIFY(icon.removed);
        QCOMPARE(world.controller().watcher.state, tray::Watcher::State::NotStarted);
        QVERIFY(world.shell->exit_timer);
        // The check is never taken out of the registry, so this end comes although it still counts
        // as running: the wait has a limit.
        QTRY_COMPARE(world.end, QString("ended"));
    }

    // Exit from the icon with a setting the file lacks: the window comes back to say it will be lost,
    // and the icon and the program go once that is answered.
    void exit_from_the_icon_with_a_setting_unsaved() {
        const QString lost = "Your latest settings couldn't be saved to "
                             "C:\\Users\\Bob\\AppData\\Local\\Kestrune\\ui.json, so they'll be lost "
                             "when the app closes.";
        const auto fs = std::make_shared<FaultyFs>();
        World world(Options{.settings = "{\"tray_notice_shown\": true}", .fs = fs});
        IconLog& icon = *world.tray->icons[0];
        // Set after the World is built, so writes from here on fail as if the disk were full.
        fs->fail_write = [](std::string_view) { return std::optional<kes::IoError>(disk_full()); };
        // Changes a setting, which starts a save that fails.
        kes::ui::shell::on_toggle_sidebar(*world.shell);
        QTRY_VERIFY(world.dialog_title().startsWith("Your settings couldn't be saved"));
        // Answers the first message, so the one seen after Exit must be a new one.
        kes::ui::shell::on_dialog_answered(*world.shell, "ok");
        world.window()->close();
        QVERIFY(!world.window()->isVisible());
        icon.handler(tray::TrayCommand::Exit);
        QVERIFY(world.window()->isVisible());
        QCOMPARE(world.dialog_title(), lost);
        // Until the user answers, neither the icon nor the program may go.
        QVERIFY(!icon.removed);
        QCOMPARE(world.end, QString("-"));
        kes::ui::shell::on_dialog_answered(*world.shell, "ok");
        QVERIFY(icon.removed);
        QCOMPARE(world.end, QString("quit"));
        // The toggle reached the settings in memory but not the saved ones, which is just the loss
        // the message warned about.
        QVERIFY(!kes::base::settings::sidebar_expanded(world.shell->settings));
        QVERIFY(kes::base::settings::sidebar_expanded(world.saved_settings()));
    }

    void after_shutdown_handlers_do_nothing() {
        World world;
        // The log belongs to the fake tray, so this reference and its handler outlive the icon.
        IconLog& icon = *world.tray->icons[0];
        tray::shutdown();
        QVERIFY(icon.removed);
        // Commands, readings and switches that arrive late must find the controller gone and
        // return without effect.
        icon.handler(tray::TrayCommand::Exit);
        tray::on_watcher_tick(k16GiB, 99);
        tray::set_enabled(false);
        QCOMPARE(world.end, QString("-"));
        QVERIFY(!world.registry().jobs_running());
        world.window()->close(); // the plain rules still end the program
        QCOMPARE(world.end, QString("quit"));
    }
};

int run_auto_release_tests(int argc, char** argv) {
    AutoReleaseTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "auto_release_test.moc"

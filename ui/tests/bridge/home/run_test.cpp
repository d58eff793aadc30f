/*
 * Drives the optimisation and undo flows of the Home page with fakes for the optimizer, the
 * readings and the display, and checks which steps happen and in what order. The fakes and the
 * reporter write text lines into one shared journal, from the test thread and from job threads; a
 * test starts a flow, waits for the line that ends it, then compares the rest. RunWorld builds the
 * shell, wires the fakes into a run state and installs it, and takes it down at the end. Its
 * thread starter can be told to refuse, which reaches the failure path without the optimizer being
 * called.
 */
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "bridge/home/home.h"
#include "bridge/home/provider.h"
#include "bridge/home/run.h"
#include "shell/start_flow.h"
#include "support/posted.h"
#include "support/shell_world.h"
#include "support/suites.h"
#include "undo/history.h"

namespace home = kes::ui::bridge::home;
using kes::i18n::Msg;
using kes::jobs::HomeKind;

namespace {

// What the fakes and the observer saw, in order, from any thread.
struct Journal {
    // Mutable because the const readers take the lock as well.
    mutable std::mutex mutex;
    QStringList lines;

    void add(const QString& line) {
        const std::lock_guard lock(mutex);
        lines << line;
    }
    // Hands out a copy made under the lock, so a test can search and index it while job threads go
    // on adding lines. Two calls in a row may therefore differ in length.
    QStringList all() const {
        const std::lock_guard lock(mutex);
        return lines;
    }
    // Compares whole lines, so "undo summary 1" does not count as "undo", nor "run with restore
    // point" as "run".
    bool has(const QString& line) const { return all().contains(line); }
};

class FakeOptimizer final : public kes::bridge::home::OptimizeProvider {
public:
    explicit FakeOptimizer(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}

    // A plain bool read on the job's thread, so a test sets it before it starts the flow.
    bool error = false;

    kes::Result<kes::optimize::OptimizeResult, std::string>
    run_optimization(bool restore_point, const kes::bridge::home::RunProgress& progress) override {
        // The restore point choice shows in this line alone, which is how a test can tell that the
        // flag given to the flow arrived here.
        journal_->add(restore_point ? "run with restore point" : "run");
        // Both steps are reported before the error is looked at, so a failing run still journals
        // step 0 and step 6 ahead of "failed".
        progress(0, Msg::text("Freeing up memory…"));
        progress(6, Msg::text("Done"));
        if (error) return kes::fail(std::string("the engine broke"));
        kes::optimize::OptimizeResult result;
        result.applied = 4;
        return result;
    }
    // Puts back as many entries as are pending, one step each.
    kes::undo::UndoSummary undo_all(const kes::undo::UndoProgress& progress) override {
        journal_->add("undo");
        // Nothing lowers pending here, so undoable_count() gives the same number after an undo as
        // before. With pending at 3 the steps are 0, 1 and 2 and the summary says 3; at 0 no step
        // is reported and the summary says 0.
        for (std::uint32_t step = 0; step < pending; ++step)
            progress(step, Msg::text("Putting things back…"));
        return {pending.load(), 0, 0};
    }
    std::size_t undoable_count() override { return pending; }

    // Atomic because the test thread sets it and the undo's job reads it.
    std::atomic<std::uint32_t> pending = 0;

private:
    std::shared_ptr<Journal> journal_;
};

// How the junk probe behaves: None answers at once, StopsOnCancel waits until it is cancelled or
// released, and IgnoresCancel waits for the release alone, however long the cancel flag has been
// set.
enum class Scan { None, StopsOnCancel, IgnoresCancel };

// The Home readings: every one answers at once except a junk scan the test holds.
class FakeHomeData final : public kes::bridge::home::HomeDataProvider {
public:
    explicit FakeHomeData(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}

    // These three flags are shared by the test and the scanning thread: scan picks the behaviour,
    // scanning tells the test that the probe has reached its wait, and release lets it out.
    std::atomic<Scan> scan{Scan::None};
    std::atomic<bool> scanning{false};
    std::atomic<bool> release{false};

    kes::Result<std::uint64_t, std::string> speed_settings() override { return note("speed", 0); }
    // Gives the pair back unchanged, so a last run time read from the snapshot was not made up by
    // this fake.
    std::pair<bool, double> last_run_data(bool found, double time) override { return {found, time}; }
    kes::Result<std::vector<kes::startup::StartupEntry>, std::string> startup_programs() override {
        journal_->add("load startup");
        return std::vector<kes::startup::StartupEntry>{};
    }
    kes::Result<std::optional<std::uint64_t>, std::string>
    junk_probe(const std::atomic<bool>& cancel) override {
        if (scan == Scan::None) {
            journal_->add("load junk");
            return std::optional<std::uint64_t>(1024);
        }
        scanning = true;
        // Polls every 5 ms. A cancel ends the wait just for StopsOnCancel; release ends it in both
        // modes, and the destructor of RunWorld relies on that to get a held scan off its thread.
        while (!release && !(scan == Scan::StopsOnCancel && cancel))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        scan = Scan::None; // the next scan answers at once
        scanning = false;
        // Journaled under its own name instead of "load junk", so a test can place the end of the
        // held scan relative to the start of the run.
        journal_->add("scan ended");
        return std::optional<std::uint64_t>();
    }
    kes::Result<std::vector<kes::health::diskhealth::DriveEntry>, std::string> drive_health() override {
        journal_->add("load disk");
        return std::vector<kes::health::diskhealth::DriveEntry>{};
    }
    kes::Result<kes::health::memhealth::MemoryHealth, std::string> memory_health() override {
        journal_->add("load mem");
        return kes::health::memhealth::MemoryHealth{};
    }

private:
    kes::Result<std::uint64_t, std::string> note(const char* kind, std::uint64_t value) {
        journal_->add(QString("load ") + kind);
        return value;
    }
    std::shared_ptr<Journal> journal_;
};

// Takes the place of the page as the observer of a run and turns each callback into one journal
// line. It keeps no run state of its own, so the order of lines is the order of the calls.
class JournalReporter final : public home::RunReporter {
public:
    explicit JournalReporter(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}

    void message(const Msg& message) override {
        // Rendered in English whatever the shell's language is, so the expected lines can be fixed
        // text.
        journal_->add("message: " + QString::fromStdString(kes::i18n::render(message, kes::i18n::Lang::En)));
    }
    bool results_shown() override { return results; }
    void run_mode(std::uint32_t mode, std::uint64_t count) override {
        // The count is written for kUndoing alone: an undo of three entries gives "mode 2 of 3",
        // while the other modes give just their number, as in "mode 1", and drop the count.
        journal_->add(mode == home::kUndoing ? QString("mode 2 of %1").arg(count)
                                             : QString("mode %1").arg(mode));
    }
    void step(std::uint32_t step, const std::string& text) override {
        journal_->add(QString("step %1 %2").arg(step).arg(QString::fromStdString(text)));
    }
    // Records the call without keeping the time, so what the tests later read from HomeTasks did
    // not come through this method.
    void set_last_optimized(double) override { journal_->add("stored time"); }
    void refresh_animation() override { journal_->add("animation"); }
    void show_result(kes::optimize::OptimizeResult result) override {
        journal_->add(QString("result %1").arg(result.applied));
    }
    void undo_summary(const kes::undo::UndoSummary& summary) override {
        journal_->add(QString("undo summary %1").arg(summary.undone));
    }
    void failed() override { journal_->add("failed"); }

    bool results = false;

private:
    std::shared_ptr<Journal> journal_;
};

// A shell over the simulated PC whose thread starts a test may refuse, with the run state over fakes.
struct RunWorld {
    // Declared before world because members are built in this order and the starter given to world
    // copies this pointer. Journal comes before the fakes for the same reason: they take it in
    // their initialisers.
    std::shared_ptr<std::atomic<bool>> refuse = std::make_shared<std::atomic<bool>>(false);
    ShellWorld world;
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::shared_ptr<FakeOptimizer> optimizer = std::make_shared<FakeOptimizer>(journal);
    std::shared_ptr<FakeHomeData> data = std::make_shared<FakeHomeData>(journal);
    std::shared_ptr<kes::jobs::HomeTasks> home_tasks;
    std::shared_ptr<home::RunState> state;
    std::shared_ptr<JournalReporter> reporter = std::make_shared<JournalReporter>(journal);

    // The starter reads the flag on each call, so a test can refuse threads for part of its run. A
    // refused start returns an error and the body is not run; otherwise the platform's own starter
    // takes over.
    explicit RunWorld(const char* settings = "{}")
        : world({.settings = settings,
                 .starter = [refuse = refuse](std::size_t stack,
                                              std::function<void()> body) -> kes::Result<void, std::string> {
                     if (*refuse) return kes::fail(std::string("no threads left"));
                     return kes::jobs::platform_thread_starter()(stack, std::move(body));
                 }}) {
        home_tasks = kes::jobs::HomeTasks::make(data, world.shell->ctx.clock, *world.shell->tasks);
        state = std::make_shared<home::RunState>(home::RunState{world.shell->tasks, home_tasks, optimizer,
                                                                world.shell->ctx.clock, reporter, false});
        // The flows are free functions that take no state argument, so the state has to be
        // installed before a test calls them.
        home::install_run_state(state);
    }
    ~RunWorld() {
        // Let a held scan out first: its job would otherwise stay in the registry and the wait
        // below could not succeed. The states are uninstalled after the jobs have ended, so that a
        // job still finishing finds them in place.
        data->release = true;
        QTRY_VERIFY_WITH_TIMEOUT(!world.shell->tasks->registry()->jobs_running(), 20000);
        home::install_run_state(nullptr);
        home::install_page_state(nullptr);
    }

    // Returns once the probe is inside its wait, so the flow started next is sure to meet a
    // running scan. The behaviour is set before the request, since the probe reads it as soon as
    // it starts.
    void start_scan(Scan scan) {
        data->scan = scan;
        home_tasks->request({HomeKind::Junk}, false);
        QTRY_VERIFY(data->scanning);
    }
    // The observer's and the optimizer's lines from the first run-mode switch on; the Home loads run on
    // their own threads and interleave freely.
    QStringList run_lines() const {
        QStringList lines;
        for (const QString& line : journal->all())
            if (!line.startsWith("load ") && line != "scan ended") lines << line;
        // Messages written before the first mode line are dropped as well: "message: …", "mode 1",
        // "run" gives "mode 1", "run". A flow that was turned away has no mode line and gives an
        // empty list.
        for (qsizetype first = 0; first < lines.size(); ++first)
            if (lines[first].startsWith("mode ")) return lines.mid(first);
        return {};
    }
};

// The order is part of the check: both steps come before the outcome, and the result is shown
// after the animation and the stored time.
const QStringList kSucceeded = {
    "mode 1", "run", "step 0 Freeing up memory…", "step 6 Done", "animation", "stored time", "result 4"};

} // namespace

class HomeRunTest : public QObject {
    Q_OBJECT

private slots:
    // "end" is the journal line that tells the test the flow is over, and "run" is what
    // run_lines() must then return. An empty "run" means the display was not switched to a run at
    // all.
    void the_run_flow_data() {
        QTest::addColumn<int>("scan");
        QTest::addColumn<bool>("change_elsewhere");
        QTest::addColumn<bool>("provider_error");
        QTest::addColumn<bool>("refuse_threads");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QStringList>("run");
        QTest::newRow("no scan: the run starts at once, its steps before the outcome")
            << int(Scan::None) << false << false << false << "result 4" << kSucceeded;
        QTest::newRow("a scan that stops: the stop job first")
            << int(Scan::StopsOnCancel) << false << false << false << "result 4" << kSucceeded;
        QTest::newRow("a scan still running after 5 s")
            << int(Scan::IgnoresCancel) << false << false << false
            << "message: Almost done — please wait a moment, then try again." << QStringList{};
        QTest::newRow("a change on another page") << int(Scan::None) << true << false << false
                                                  << "message: Another change is still being made on a "
                                                     "different page. Please wait for it to finish, "
                                                     "then try again."
                                                  << QStringList{};
        QTest::newRow("the provider fails")
            << int(Scan::None) << false << true << false << "failed"
            << QStringList{"mode 1", "run", "step 0 Freeing up memory…", "step 6 Done", "failed"};
        // The mode line comes before "failed" because the display is switched on before the thread
        // is asked for, and "run" is absent since the optimizer was not reached.
        QTest::newRow("the run's thread is refused")
            << int(Scan::None) << false << false << true << "failed" << QStringList{"mode 1", "failed"};
    }

    void the_run_flow() {
        QFETCH(int, scan);
        QFETCH(bool, change_elsewhere);
        QFETCH(bool, provider_error);
        QFETCH(bool, refuse_threads);
        QFETCH(QString, end);
        RunWorld w;
        const auto& registry = w.world.shell->tasks->registry();
        // The scan needs a thread of its own, so it is started before threads may be refused.
        if (Scan(scan) != Scan::None) w.start_scan(Scan(scan));
        // Stands for a change made on another page. 0 means that none was registered, and the
        // clean-up further down tests for it.
        const auto other = change_elsewhere ? registry->add(kes::jobs::JobKind::Change) : 0;
        w.optimizer->error = provider_error;
        *w.refuse = refuse_threads;

        home::start_optimization_flow(false);
        // 15 s leaves room for the row in which the flow itself gives up on the scan after 5 s.
        QTRY_VERIFY_WITH_TIMEOUT(w.journal->has(end), 15000);
        // Everything the row held back is let go before the wait for the registry, since a held
        // scan or the extra change would keep it busy until the timeout.
        w.data->release = true;
        if (other) registry->remove(other);
        *w.refuse = false;
        QTRY_VERIFY_WITH_TIMEOUT(!registry->jobs_running(), 15000);

        QTEST(w.run_lines(), "run");
        QVERIFY(!w.state->starting);
        // The run may begin only after the scan has really ended, not merely after it was asked to
        // stop.
        if (Scan(scan) == Scan::StopsOnCancel)
            QVERIFY(w.journal->all().indexOf("scan ended") < w.journal->all().indexOf("run"));
        // The settings start empty, so a time is found here only if this run stored one, and only
        // the rows that end in "result 4" may do so.
        const auto stored = w.home_tasks->snapshot().last_optimized;
        QCOMPARE(stored.found, end == "result 4");
    }

    // A failed or refused run reads every Home reading again, forced, and leaves the stored time alone.
    void a_failed_run_reads_the_five_kinds_again() {
        RunWorld w;
        w.optimizer->error = true;
        // A known earlier time, so the last check can tell "left alone" from both "cleared" and
        // "overwritten".
        w.home_tasks->set_last_optimized(true, 1000.0);
        home::start_optimization_flow(true);
        QTRY_VERIFY_WITH_TIMEOUT(w.journal->has("failed"), 15000);
        for (const char* kind : {"load speed", "load startup", "load junk", "load disk", "load mem"})
            QTRY_VERIFY2(w.journal->has(kind), kind);
        QVERIFY(w.journal->has("run with restore point"));
        QCOMPARE(w.home_tasks->snapshot().last_optimized, (kes::jobs::LastOptimized{true, 1000.0}));
    }

    void a_second_press_while_starting_is_refused() {
        RunWorld w;
        // The held scan keeps the first press in its starting phase, which gives the second press
        // something to collide with.
        w.start_scan(Scan::IgnoresCancel);
        home::start_optimization_flow(false);
        QVERIFY(w.state->starting);
        home::start_optimization_flow(false);
        // The refusal is written before the call returns, and the held scan adds no lines
        // meanwhile, so it must be the last one.
        QCOMPARE(w.journal->all().last(),
                 "message: Another change is still being made on a different page. Please wait for it to "
                 "finish, then try again.");
        // Released well within the 5 s limit, so the first press goes on to a full run. The
        // refusal is not in run_lines() because it came before the mode line.
        w.data->release = true;
        QTRY_VERIFY_WITH_TIMEOUT(w.journal->has("result 4"), 15000);
        QCOMPARE(w.run_lines(), kSucceeded);
    }

    void the_undo_flow_data() {
        QTest::addColumn<int>("pending");
        QTest::addColumn<bool>("results");
        QTest::addColumn<bool>("change_elsewhere");
        QTest::addColumn<bool>("refuse_threads");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QStringList>("run");
        // Filled in with the step number, counted from 0, so three entries end with step 2.
        const QString back = "step %1 Putting things back…";
        QTest::newRow("from Home: as many steps as entries, before the summary")
            << 3 << false << false << false << "undo summary 3"
            << QStringList{"mode 2 of 3", "undo",      back.arg(0),     back.arg(1),
                           back.arg(2),   "animation", "undo summary 3"};
        QTest::newRow("from the results view: its own status, no Home display")
            << 2 << true << false << false << "undo summary 2"
            << QStringList{"mode 3", "undo", back.arg(0), back.arg(1), "animation", "undo summary 2"};
        QTest::newRow("nothing pending still runs")
            << 0 << false << false << false << "undo summary 0"
            << QStringList{"mode 2 of 0", "undo", "animation", "undo summary 0"};
        QTest::newRow("a change on another page")
            << 3 << false << true << false
            << "message: Another change is still being made on a different page. Please wait for it to "
               "finish, then try again."
            << QStringList{};
        // As with a run, the display is switched on first and then the failure is reported. "undo"
        // is missing because the job's body did not run.
        QTest::newRow("the undo's thread is refused: the failure path")
            << 3 << false << false << true << "failed" << QStringList{"mode 2 of 3", "failed"};
    }

    void the_undo_flow() {
        QFETCH(int, pending);
        QFETCH(bool, results);
        QFETCH(bool, change_elsewhere);
        QFETCH(bool, refuse_threads);
        QFETCH(QString, end);
        RunWorld w;
        const auto& registry = w.world.shell->tasks->registry();
        const auto other = change_elsewhere ? registry->add(kes::jobs::JobKind::Change) : 0;
        w.optimizer->pending = std::uint32_t(pending);
        w.reporter->results = results;
        *w.refuse = refuse_threads;
        // The page's count of the undo log came first: it is what offers the undo.
        w.state->undoable = std::size_t(pending);

        home::on_undo_all();
        QTRY_VERIFY_WITH_TIMEOUT(w.journal->has(end), 15000);
        if (other) registry->remove(other);
        *w.refuse = false;
        QTRY_VERIFY_WITH_TIMEOUT(!registry->jobs_running(), 15000);
        QTEST(w.run_lines(), "run");
        // A run that ended reads every Home reading again (on threads, so not while they are refused).
        if (change_elsewhere || refuse_threads) return;
        for (const char* kind : {"load speed", "load startup", "load junk", "load disk", "load mem"})
            QTRY_VERIFY2(w.journal->has(kind), kind);
    }

    // While the undo runs, every other change waits, an optimisation included.
    void an_undo_keeps_other_changes_out() {
        RunWorld w;
        // One entry is enough: the test is about the time during which the undo counts as running.
        w.optimizer->pending = 1;
        // The job leaves the registry on this thread, so it counts until the events are handled.
        home::on_undo_all();
        QVERIFY(w.world.shell->tasks->registry()->changes_running() > 0);
        home::start_optimization_flow(false);
        home::on_undo_all();
        const QString busy =
            "message: Another change is still being made on a different page. Please wait for "
            "it to finish, then try again.";
        // One refusal for the optimisation and one for the second undo, both journaled before
        // their calls returned.
        QCOMPARE(w.journal->all().count(busy), 2);
        QTRY_VERIFY_WITH_TIMEOUT(w.journal->has("undo summary 1"), 15000);
        QCOMPARE(w.journal->all().count("undo"), 1);
        QVERIFY(!w.journal->has("run"));
    }

    void without_a_run_state_nothing_starts() {
        RunWorld w;
        // Replaces the state that RunWorld installed. All three entry points must then return
        // without touching the fakes, which are still alive and would journal a call.
        home::install_run_state(nullptr);
        home::start_optimization_flow(false);
        home::on_undo_all();
        home::on_run_progress(0, "Freeing up memory…");
        QVERIFY(queued_work_ran());
        QVERIFY(w.journal->all().isEmpty());
        QVERIFY(!w.world.shell->tasks->registry()->jobs_running());
    }

    // The window closing has taken the observer: an undo starts nothing.
    void without_an_observer_no_undo_starts() {
        RunWorld w;
        w.optimizer->pending = 2;
        // RunWorld keeps its own pointer to the reporter, so this takes it from the run state
        // alone. The optimizer journals "undo" by itself, so a job started without an observer
        // would still be noticed.
        w.state->observer.reset();
        home::on_undo_all();
        QVERIFY(queued_work_ran());
        QVERIFY(!w.journal->has("undo"));
        QVERIFY(!w.world.shell->tasks->registry()->jobs_running());
    }
};

// Returns what QTest::qExec returns, which is 0 when all tests passed.
int run_home_run_tests(int argc, char** argv) {
    HomeRunTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "run_test.moc"

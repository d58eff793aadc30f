/*
 * Tests the Fix-it page's bridge: when a tool may start, what is asked first, what its row shows
 * during and after the run, and where the keyboard focus goes. Most tests build a FixitWorld,
 * whose fake provider hands out repair actions that stop at a Gate, so a test can look at a
 * running tool for as long as it needs and then open the gate. Results come back through the event
 * loop, which is why tests wait with QTRY_VERIFY or qWaitFor. The last test instead runs each tool
 * on a simulated PC and compares the row with the command-line driver's output.
 */
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <signal.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "bridge/fixit/fixit.h"
#include "platform/linux/sim_state.h"
#include "shell/language.h"
#include "support/loaded_window.h"
#include "support/log_capture.h"
#include "support/posted.h"
#include "support/shell_world.h"
#include "support/suites.h"

namespace fixit = kes::ui::bridge::fixit;
namespace repair = kes::repair;
using kes::i18n::Lang;
using kes::jobs::JobKind;
using kes::jobs::JobOutcome;
using namespace std::chrono_literals;

namespace {

// Holds the job threads of the fakes until the test lets them go.
class Gate {
public:
    // Blocks the calling job thread until open() is called. Once the gate is open a call returns
    // at once, because the condition is tested before sleeping.
    void wait() {
        std::unique_lock lock(mutex_);
        // Counted before the thread sleeps, so a test that sees waiting at 1 knows that the job
        // has got as far as the gate.
        ++waiting;
        cv_.wait(lock, [this] { return open_; });
        --waiting;
    }
    // Opening is for good, as nothing sets open_ back to false. A test that wants to hold a second
    // run has to give the provider a new Gate.
    void open() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        cv_.notify_all();
    }

    // Atomic because the test thread polls it without taking the mutex.
    std::atomic<int> waiting = 0;

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

// Runs no process. The two calls that return output wait at the gate and then report a default
// CapturedOutput.
class GatedRunner final : public kes::system::proc::ProcessRunner {
    using RunResult = kes::Result<kes::system::proc::CapturedOutput, kes::system::proc::RunError>;

public:
    explicit GatedRunner(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}
    RunResult run_capture(const kes::system::proc::Cmd&) override { return finish(); }
    RunResult run_with_timeout(const kes::system::proc::Cmd&, const kes::system::proc::OutputSink&) override {
        return finish();
    }
    // Succeeds at once without waiting, so a tool's simple commands don't count at the gate.
    kes::Result<void> run_simple(const kes::system::proc::Cmd&) override { return {}; }

private:
    RunResult finish() {
        gate_->wait();
        return kes::system::proc::CapturedOutput{};
    }
    // Shared, so the gate lives on while a job still uses it, even after the provider has been
    // given another one.
    std::shared_ptr<Gate> gate_;
};

// Every tool's work waits at the gate; freeing memory throws when told to.
class GatedActions final : public repair::RepairActions {
public:
    // The gate is copied into both members rather than moved, since the actions and their runner
    // have to wait at the same one.
    GatedActions(std::shared_ptr<Gate> gate, bool throw_on_free)
        : gate_(gate), runner_(gate), throw_on_free_(throw_on_free) {}
    kes::system::proc::ProcessRunner& runner() override { return runner_; }
    // Returns at once, so pauses inside a repair cost the tests no time.
    void sleep(std::chrono::nanoseconds) override {}
    bool explorer_running() override { return true; }
    bool kill_explorer() override { return pass(true); }
    bool start_explorer() override { return true; }
    kes::Result<std::vector<std::string>> icon_cache_files() override { return std::vector<std::string>{}; }
    bool remove_file(std::string_view) override { return true; }
    std::uint32_t send_gpu_reset_keys(std::span<const repair::KeyEvent>) override { return pass(0U); }
    kes::optimize::automem::FreeMemoryResult free_memory() override {
        // The throw comes after the wait, so the failure happens on the job thread in the middle
        // of a run and not while the tool is being started.
        gate_->wait();
        if (throw_on_free_) throw std::runtime_error("the process list vanished");
        return {};
    }
    std::optional<repair::RecycleBinInfo> recycle_bin_info() override { return repair::RecycleBinInfo{}; }
    std::int32_t empty_recycle_bin() override { return pass(0); }
    bool is_plain_file(std::string_view) override { return true; }
    std::intptr_t run_elevated(std::string_view) override { return pass(std::intptr_t{42}); }

private:
    // Hands back the given value once the gate is open. It suits the calls whose result is fixed
    // in advance.
    template <typename T> T pass(T value) {
        gate_->wait();
        return value;
    }
    std::shared_ptr<Gate> gate_;
    GatedRunner runner_;
    // Copied from the provider when the actions are made; changing the provider's flag later
    // doesn't affect a run already started.
    bool throw_on_free_;
};

// Counts what the bridge asks for. The tests read actions_made as the number of tools started, and
// the two read counters as the number of readings made.
class FakeProvider final : public kes::bridge::fixit::FixitProvider {
public:
    std::shared_ptr<repair::RepairActions> repair_actions() override {
        ++actions_made;
        // Uses the gate and the flag as they are at this moment, so a test sets both before it
        // starts the tool.
        return std::make_shared<GatedActions>(gate, throw_on_free);
    }
    std::optional<repair::RecycleBinInfo> recycle_bin_info() override {
        ++bin_reads;
        return bin;
    }
    kes::Result<kes::health::memhealth::MemoryHealth, std::string> memory_health() override {
        // Counted before the failure check, so failed readings are included. Readings don't wait
        // at the gate.
        ++memory_reads;
        if (memory_fails) return kes::fail(std::string("event log unreadable"));
        return kes::health::memhealth::MemoryHealth{};
    }

    // May be replaced between two runs; the earlier run keeps its own share of the old gate.
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::atomic<bool> throw_on_free = false;
    std::atomic<bool> memory_fails = false;
    // The size in bytes, then the number of items: the page shows this one as 2 KB in 1 item.
    std::optional<repair::RecycleBinInfo> bin = repair::RecycleBinInfo{2048, 1};
    std::atomic<int> actions_made = 0;
    std::atomic<int> bin_reads = 0;
    std::atomic<int> memory_reads = 0;
};

// Monotonic time the test moves.
class StepClock final : public kes::Clock {
public:
    kes::LocalDateTime local_now() override { return {}; }
    double wall_now() override { return 0.0; }
    std::chrono::nanoseconds monotonic_now() override { return now; }
    void sleep(std::chrono::nanoseconds) override {}
    // Starts at 5 s and changes only when a test assigns it, so the time between two readings is
    // exact.
    std::atomic<std::chrono::nanoseconds> now{5s};
};

// A shell world with the Fix-it bridge installed over a fake provider.
struct FixitWorld {
    // The clock is handed to the world while the members are being initialised, so clock has to
    // stay declared before world. The provider comes after world but is ready by the time this
    // body installs it.
    explicit FixitWorld(WorldOptions options = {}) : world(with_clock(std::move(options), clock)) {
        fixit::install(world.shell, provider);
    }
    ~FixitWorld() {
        // Opened first: a job still held at the gate could not end, and the wait below would run
        // into its time limit.
        provider->gate->open();
        // The jobs end before the next test's state takes the slot. Waited for with qWaitFor: once the
        // test has failed, QTRY_VERIFY no longer waits and would leave them running into the next test.
        const auto registry = world.shell->tasks->registry();
        QVERIFY(QTest::qWaitFor([&] { return !registry->jobs_running(); }));
    }

    // Static because it is called before world exists. A clock set by the test itself is kept.
    static WorldOptions with_clock(WorldOptions options, const std::shared_ptr<StepClock>& clock) {
        if (!options.clock) options.clock = clock;
        return options;
    }
    kes::ui::globals::FixitBridge& bridge() { return world.globals.fixitBridge; }
    // The current state belongs to the process and not to this object. With two worlds alive this
    // gives the cell of the one installed last.
    fixit::FixitCell& cell() { return fixit::current()->cell; }
    // The id has to be one of the tools' exact ids, because the result is dereferenced without a
    // check.
    std::size_t row_of(const char* id) { return *fixit::find_tool(cell(), id); }
    // The Fix-it page in the window, shown and active; none when the window never became active.
    QQuickItem* shown_page() {
        QQuickWindow* window = world.active_window();
        if (!window) return nullptr;
        // The page is switched through the bridge, and the events are then run so that the page is
        // there to be found.
        world.globals.windowBridge.writeCurrentPage(4);
        QCoreApplication::processEvents();
        return LoadedWindow::find_item(window->contentItem(), "fixItPage");
    }
    // The tool's run has ended: it runs no more and its outcome is kept.
    bool ended(const char* id) {
        // Both parts are needed. The outcome of an earlier run is kept during the next one, so a
        // result alone doesn't mean that the tool has stopped.
        const fixit::FixToolEntry& entry = cell().rows[row_of(id)];
        return !entry.running && entry.result.has_value();
    }
    // The tool's row as the page shows it.
    kes::ui::globals::FixToolRowData row(const char* id) {
        // Looks through both lists, as a tool is in one of them. An id found in neither gives a
        // default row.
        for (const auto* model : {&bridge().quickFixesRows(), &bridge().deeperRepairsRows()})
            for (const auto& row : model->rows())
                if (row.id == id) return row;
        return {};
    }
    // Gives an empty text when no dialog is shown, which tests also use to check that none is.
    QString dialog_title() const {
        const auto& dialog = world.shell->current_dialog;
        return dialog ? QString::fromStdString(kes::i18n::render(dialog->request.title, Lang::En))
                      : QString();
    }
    QString dialog_body(Lang lang = Lang::En) const {
        const auto& dialog = world.shell->current_dialog;
        return dialog && dialog->request.body
                   ? QString::fromStdString(kes::i18n::render(*dialog->request.body, lang))
                   : QString();
    }
    // Puts a reading into the cell without a job, then refreshes the page, since the rows don't
    // follow a direct write to the cell by themselves.
    void set_bin(fixit::BinState state, repair::RecycleBinInfo info = {}) {
        cell().bin_state = state;
        cell().bin = info;
        fixit::refresh_page(*fixit::current());
    }
    // The button of the tool's card under the item; none when no card there shows the tool.
    static QQuickItem* tool_button(QQuickItem* under, const QString& id) {
        // A card carries its tool in the "row" property, an object whose id names the tool.
        // Passing a list instead of the page as the parent limits the search to that list.
        for (QQuickItem* card : LoadedWindow::items_in(under, "fixToolCard"))
            if (card->property("row").value<QObject*>()->property("id").toString() == id)
                return LoadedWindow::find_item(card, "outlinedFocus");
        return nullptr;
    }
    // Tabs to the shown question's go button and presses Return on it; false when Tab never reaches it.
    bool confirm_by_keys() {
        QQuickWindow* window = world.window();
        QQuickItem* go = LoadedWindow::find_item(shown_dialogs(window).value(0), "dialogButton_go");
        if (!go) return false;
        // The question opens with cancel as the default, so the focus has to be moved to go. The
        // focused item lies inside the button, hence the ancestor test; four tabs are the limit,
        // so a lost focus can't loop forever.
        for (int tabs = 0; tabs < 4 && !go->isAncestorOf(window->activeFocusItem()); ++tabs)
            QTest::keyClick(window, Qt::Key_Tab);
        if (!go->isAncestorOf(window->activeFocusItem())) return false;
        // A user reads the question before answering it: the answer's Return comes well after the
        // opener's, which is not the same press made twice.
        static quint64 later = 10'000'000;
        // The static counter grows by 10,000 ms on each call, across tests as well: the first
        // answer is stamped 10,010,000 and the second 10,020,000.
        later += 10'000;
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            // Built by hand rather than with keyClick so that the timestamp can be set. sendEvent
            // delivers it before returning, so the question is answered when this method ends.
            QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier, "\r");
            key.setTimestamp(later);
            QCoreApplication::sendEvent(window, &key);
        }
        return true;
    }

    // Declared before world, which takes it during construction.
    std::shared_ptr<StepClock> clock = std::make_shared<StepClock>();
    ShellWorld world;
    std::shared_ptr<FakeProvider> provider = std::make_shared<FakeProvider>();
};

// The busy notice carries its whole message as the title, so the tests compare it with
// dialog_title().
constexpr const char* kBusy = "Something else is still running. Please wait a moment, then try again.";
constexpr const char* kEverything =
    "Permanently delete everything in the Recycle Bin?\n\nThis can't be undone.";
// The general text shown for a failed job; the cause goes to the row's details.
constexpr const char* kFailed = "Something went wrong, so the repair stopped.";

// Makes a finished run's outcome from a text and the restart flag, leaving the other fields at
// their defaults.
repair::RepairOutcome outcome(const char* message, bool restart) {
    repair::RepairOutcome result;
    result.message = kes::i18n::Msg::text(message);
    result.restart = restart;
    return result;
}

// The simulated checker's verdict in the state of the simulated PC under root.
void set_sfc_verdict(const QString& root, const QString& verdict) {
    // Reading the state with a callback that does nothing makes the simulation lay the PC out, so
    // that state.json exists below. KESTRUNE_SIM_ROOT must already point to root.
    kes::platform::sim::read_state([](const kes::base::pyjson::JsonObject&) {});
    QFile file(root + "/state.json");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonObject state = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonObject tools = state.value("repair_tools").toObject();
    // Only the verdict is replaced; the other tool settings and the rest of the state are written
    // back as read.
    tools.insert("sfc_verdict", verdict);
    state.insert("repair_tools", tools);
    // The file was closed after reading because an open QFile can't be opened again. Truncating
    // keeps the end of a longer old text from staying behind the new one.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(state).toJson());
}

// The simulated File Explorer a tool started outlives the tool; it ends with the test.
void end_explorer(const QString& root) {
    QFile pid(root + "/explorer.pid");
    // Without a pid file nothing happens, so this can be called after a tool that started no File
    // Explorer.
    if (pid.open(QIODevice::ReadOnly)) ::kill(pid.readAll().trimmed().toInt(), SIGTERM);
}

// The simulated memory diagnostic that "memtest" starts detached outlives the tool. It reads the state,
// which would lay a removed PC out again, so the PC stays until it has noted its exit code, its last step.
void await_memory_diagnostic(const QString& root) {
    QVERIFY(QTest::qWaitFor([&] { return !QDir(root + "/exit-codes").isEmpty(QDir::Files); }, 10000));
}

// "outcome (tone): text" and its "detail: …" lines as kes-driver prints them for the tool, run on a
// simulated PC of its own, fresh as the page's.
QString driver_outcome(const QString& id, const QString& lang, const QString& sfc_verdict) {
    QTemporaryDir root;
    // Set in this process only for set_sfc_verdict, which works on the PC the variable names.
    qputenv("KESTRUNE_SIM_ROOT", root.path().toUtf8());
    if (!sfc_verdict.isEmpty()) set_sfc_verdict(root.path(), sfc_verdict);
    // Removed again so that this process doesn't go on using the temporary PC. The driver gets the
    // root through its own environment instead.
    qunsetenv("KESTRUNE_SIM_ROOT");
    QProcess driver;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KESTRUNE_SIM_ROOT", root.path());
    // The profile path is fixed and LOCALAPPDATA is taken out, so the settings of the machine
    // running the tests don't reach the driver.
    env.insert("USERPROFILE", "C:\\Users\\Bob");
    env.remove("LOCALAPPDATA");
    driver.setProcessEnvironment(env);
    driver.start(KES_DRIVER, {"fixit", id, "--lang", lang});
    // The result isn't checked here. A driver that didn't start or finish leaves no outcome line,
    // and the calling test fails on that.
    driver.waitForFinished(60000);
    // Both clean-up steps read files under root, so they have to run before the temporary
    // directory is deleted at the end of this function.
    end_explorer(root.path());
    if (id == "memtest") await_memory_diagnostic(root.path());
    QStringList lines;
    // Carriage returns are removed first so that the kept lines compare equal with text joined by
    // plain line feeds. Other output of the driver is left out.
    for (const QString& line : QString::fromUtf8(driver.readAllStandardOutput()).remove('\r').split('\n'))
        if (line.startsWith("outcome (") || line.startsWith("detail: ")) lines << line;
    return lines.join('\n');
}

// Takes every record kept and gives the lines that say a tool started.
QStringList started_tools() {
    QStringList found;
    // take() also empties the capture, so a call whose result is ignored serves to drop the
    // records of whatever ran before.
    for (const auto& record : LogCapture::instance().take())
        if (record.target == "Kestrune::fixit" && record.message.starts_with("Started the Fix-it tool"))
            found << QString::fromStdString(record.message);
    return found;
}
} // namespace

class FixitTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a tool, the state it is requested in, and the single reaction expected. The
    // last rows combine two obstacles to fix which rule is checked first.
    void start_rules_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("elevated");
        QTest::addColumn<int>("bin"); // -1 not read, else the items known
        QTest::addColumn<bool>("change");
        QTest::addColumn<QString>("expected"); // "ask: {title}", "busy", "start" or "nothing"
        QTest::newRow("explorer asks") << "explorer" << false << -1 << false << "ask: Restart File Explorer";
        // Memory is the one tool here that starts without a question.
        QTest::newRow("memory starts at once") << "memory" << false << -1 << false << "start";
        QTest::newRow("memtest needs no admin")
            << "memtest" << false << -1 << false << "ask: Check memory for errors";
        QTest::newRow("internet without admin") << "internet" << false << -1 << false << "nothing";
        QTest::newRow("sfc without admin") << "sfc" << false << -1 << false << "nothing";
        QTest::newRow("sfc as admin") << "sfc" << true << -1 << false << "ask: Repair Windows system files";
        QTest::newRow("internet as admin")
            << "internet" << true << -1 << false << "ask: Fix internet problems";
        // Until the bin has been read it may hold something, so the question is asked; only a bin
        // known to be empty blocks the tool.
        QTest::newRow("bin not read yet") << "bin" << false << -1 << false << "ask: Empty the Recycle Bin";
        QTest::newRow("bin known empty") << "bin" << false << 0 << false << "nothing";
        QTest::newRow("bin holding items") << "bin" << false << 2 << false << "ask: Empty the Recycle Bin";
        QTest::newRow("another change") << "gpu" << false << -1 << true << "busy";
        // Starting without a question doesn't exempt a tool from waiting for other changes.
        QTest::newRow("memory with another change") << "memory" << false << -1 << true << "busy";
        // Both the missing administrator rights and the other change stand in the way. Silence is
        // expected rather than the busy notice, so the rights are checked first.
        QTest::newRow("admin rule before busy") << "sfc" << false << -1 << true << "nothing";
        QTest::newRow("empty bin before busy") << "bin" << false << 0 << true << "nothing";
        // Ids are compared with regard to case, so "GPU" names no tool.
        QTest::newRow("id in another case") << "GPU" << false << -1 << false << "nothing";
    }
    void start_rules() {
        QFETCH(QString, id);
        QFETCH(bool, elevated);
        QFETCH(int, bin);
        QFETCH(bool, change);
        QFETCH(QString, expected);
        WorldOptions options;
        options.elevated = elevated;
        FixitWorld w(options);
        // For 2 this makes 2048 bytes in 2 items, for 0 a bin known to be empty. With -1 the cell
        // stays as installed, not read yet.
        if (bin >= 0) w.set_bin(fixit::BinState::Known, {bin * 1024, bin});
        const auto registry = w.world.shell->tasks->registry();
        // An entry in the job registry is enough to stand for a change made elsewhere; no thread
        // runs for it.
        const auto other = change ? registry->add(JobKind::Change) : 0;
        // Drops records from earlier tests, so the comparison below sees only this request.
        started_tools();
        w.bridge().runTool(id);
        // The log says which tool the user started, and only once it starts.
        QCOMPARE(started_tools(), expected == "start"
                                      ? QStringList{"Started the Fix-it tool \"Free up memory now\""}
                                      : QStringList{});
        QString seen = "nothing";
        if (w.world.shell->current_dialog) {
            const auto& buttons = w.world.shell->current_dialog->request.buttons;
            // Both the notice and the question are dialogs, so the title decides which of them was
            // seen.
            seen = w.dialog_title() == kBusy ? "busy" : "ask: " + w.dialog_title();
            if (seen.startsWith("ask")) {
                // A question has exactly two buttons with cancel first, and cancel is the answer
                // to both Return and Escape, so a careless key press starts nothing.
                QCOMPARE(buttons.size(), std::size_t{2});
                QCOMPARE(buttons[0].id, std::string("cancel"));
                QCOMPARE(buttons[1].id, std::string("go"));
                QCOMPARE(w.world.shell->current_dialog->request.default_id, std::string("cancel"));
                QCOMPARE(w.world.shell->current_dialog->request.cancel_id, std::string("cancel"));
            }
        } else if (w.provider->actions_made == 1) {
            // No dialog and one set of actions made means that the tool went straight to work.
            seen = "start";
        }
        QCOMPARE(seen, expected);
        // No job will end this entry, and the world's destructor waits until no jobs are running.
        if (change) registry->remove(other);
    }

    void a_second_request_while_a_tool_runs_does_nothing() {
        // The gate stays shut for the whole test, so memory is still running at each check.
        // Explorer would normally ask first; here not even its question may appear.
        FixitWorld w;
        int told = 0; // automatic release hears of the one release made by hand
        w.world.shell->released_by_hand = [&] { ++told; };
        started_tools();
        w.bridge().runTool("memory");
        w.bridge().runTool("memory");
        w.bridge().runTool("explorer");
        QCOMPARE(w.provider->actions_made.load(), 1);
        QCOMPARE(started_tools(), QStringList{"Started the Fix-it tool \"Free up memory now\""});
        QCOMPARE(told, 1);
        QVERIFY(!w.world.shell->current_dialog);
        // Every button of both lists is off while it runs, and the running one says so.
        for (const char* id : {"explorer", "icons", "gpu", "memory", "bin", "internet", "sfc", "memtest"})
            QVERIFY2(!w.row(id).canRun, id);
        // Only the running tool's label changes. "Starting…" is the step shown before the job has
        // reported one of its own.
        QCOMPARE(w.row("memory").actionLabel, QString("Working…"));
        QCOMPARE(w.row("memory").step, QString("Starting…"));
        QCOMPARE(w.row("explorer").actionLabel, QString("Restart"));
    }

    // "Empty" pressed from the keyboard and confirmed in its dialog from the keyboard, in the bridge's own
    // order: the dialog hands the keys back, every button is off while the bin empties, the run ends while
    // the button can still run, and only then does the new reading say the bin is empty and turn it off. The
    // keys end on the page itself, never on another tool's button.
    void emptying_the_bin_by_keyboard_leaves_the_keys_on_its_page() {
        FixitWorld w;
        QQuickWindow* window = w.world.window();
        QQuickItem* page = w.shown_page();
        QVERIFY(page);
        QQuickItem* quick = LoadedWindow::find_item(page, "quickFixesList");
        QQuickItem* bin = FixitWorld::tool_button(quick, "bin");
        QVERIFY(bin && bin->isEnabled());
        // The reading that follows the run takes this value. That reading, and not the end of the
        // run, is what turns the button off.
        w.provider->bin = repair::RecycleBinInfo{0, 0};

        // The reason matters: it marks the focus as coming from the keyboard.
        bin->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window, Qt::Key_Space);
        QCOMPARE(w.dialog_title(), QString("Empty the Recycle Bin"));
        QVERIFY(w.confirm_by_keys());
        // One waiting thread means that the emptying has begun and is being held.
        QVERIFY(QTest::qWaitFor([&] { return w.provider->gate->waiting == 1; }));
        w.provider->gate->open();
        QVERIFY(QTest::qWaitFor([&] { return w.row("bin").status == "The Recycle Bin is empty."; }));
        QVERIFY(!w.row("bin").canRun);
        QVERIFY(QTest::qWaitFor([&] { return !w.world.shell->tasks->registry()->jobs_running(); }));
        // Gives focus changes still in the queue a chance to happen before the focus is checked.
        QCoreApplication::processEvents();

        QVERIFY(w.ended("bin"));
        QQuickItem* layer = LoadedWindow::find_item(window->contentItem(), "fixitLayer");
        // The focus has to be on the page's holder exactly; another button inside the page would
        // fail this.
        QCOMPARE(window->activeFocusItem(), LoadedWindow::find_item(layer, "pageHolder"));
    }

    // A tool confirmed from the keyboard keeps the keys on its own button while it runs, off: Return and
    // Space pressed meanwhile reach nothing, not the administrator notice at the page's top nor another
    // card. Once the tool is done its button still has them, with the ring.
    void a_running_tool_keeps_the_keys_and_presses_reach_nothing() {
        FixitWorld w;
        QQuickWindow* window = w.world.window();
        QQuickItem* page = w.shown_page();
        QVERIFY(page);
        // The default world isn't elevated, so the notice is on the page. The test needs it there
        // as a place the keys could wrongly go to.
        QVERIFY(LoadedWindow::find_item(page, "fixItAdminNotice"));
        QQuickItem* button = FixitWorld::tool_button(page, "explorer");
        QVERIFY(button && button->isEnabled());

        button->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window, Qt::Key_Return);
        QVERIFY(w.confirm_by_keys());
        QVERIFY(QTest::qWaitFor([&] { return w.provider->gate->waiting == 1; }));
        QCoreApplication::processEvents();
        // A disabled item would normally lose the focus, so this is the point where the keys could
        // jump elsewhere.
        QCOMPARE(window->activeFocusItem(), button);
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
            QTest::keyClick(window, key);
            QCoreApplication::processEvents();
        }
        QCOMPARE(w.dialog_title(), QString());
        QCOMPARE(w.world.end, QString("-"));
        QVERIFY(w.world.started().isEmpty());
        // Still the one run from the confirmed question: neither key started another tool.
        QCOMPARE(w.provider->actions_made.load(), 1);
        QVERIFY(!LoadedWindow::find_item(page, "fixItAdminNotice")->isAncestorOf(window->activeFocusItem()));

        w.provider->gate->open();
        QVERIFY(QTest::qWaitFor([&] { return w.ended("explorer"); }));
        QCoreApplication::processEvents();
        QCOMPARE(window->activeFocusItem(), button);
        // The focus alone isn't enough; the button must also show it as keyboard focus, which
        // draws the ring.
        QVERIFY(button->property("keyboardFocus").toBool());
    }

    void the_answer_go_starts_from_the_event_loop_and_nothing_else_does() {
        FixitWorld w;
        w.bridge().runTool("gpu");
        kes::ui::shell::on_dialog_answered(*w.world.shell, "cancel");
        // Lets queued work run before counting. Otherwise a count of 0 could just mean that the
        // start hadn't happened yet.
        QVERIFY(queued_work_ran());
        QCOMPARE(w.provider->actions_made.load(), 0);

        w.bridge().runTool("gpu");
        kes::ui::shell::on_dialog_answered(*w.world.shell, "go");
        QVERIFY(!w.cell().running_tool); // not yet: the answer handler has only set a timer
        QTRY_VERIFY(w.row("gpu").actionLabel == "Working…");
        QCOMPARE(w.provider->actions_made.load(), 1);
        w.provider->gate->open();
        QTRY_VERIFY(w.ended("gpu"));

        // A change started elsewhere while the question was up: nothing starts, nothing is said.
        w.bridge().runTool("gpu");
        // The question was allowed when it was asked, so this checks that the rules are applied
        // again when the answer comes.
        const auto other = w.world.shell->tasks->registry()->add(JobKind::Change);
        kes::ui::shell::on_dialog_answered(*w.world.shell, "go");
        QVERIFY(queued_work_ran());
        // Still 1, from the run that ended above.
        QCOMPARE(w.provider->actions_made.load(), 1);
        QVERIFY(!w.world.shell->current_dialog);
        w.world.shell->tasks->registry()->remove(other);
    }

    // A number and a size can be named only when the bin has been read. In the other two states
    // the question speaks of everything in the bin.
    void the_recycle_bin_question_data() {
        QTest::addColumn<int>("state"); // BinState
        QTest::addColumn<qint64>("items");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("portuguese");
        const auto known = int(fixit::BinState::Known);
        QTest::newRow("not read yet")
            << int(fixit::BinState::NotLoaded) << qint64(0) << qint64(0) << kEverything
            << "Excluir permanentemente tudo o que está na Lixeira?\n\nIsso não pode ser desfeito.";
        QTest::newRow("query failed")
            << int(fixit::BinState::Unavailable) << qint64(0) << qint64(0) << kEverything
            << "Excluir permanentemente tudo o que está na Lixeira?\n\nIsso não pode ser desfeito.";
        // 2048 bytes are 2 KB, and a single item takes the singular.
        QTest::newRow("one item")
            << known << qint64(1) << qint64(2048)
            << "Permanently delete 1 item (2 KB) from the Recycle Bin?\n\nThis can't be undone."
            << "Excluir permanentemente 1 item (2 KB) da Lixeira?\n\nIsso não pode ser desfeito.";
        // 5 * 1048576 bytes are 5.0 MB, with a decimal comma in Portuguese; the items take the
        // plural.
        QTest::newRow("several items")
            << known << qint64(3) << qint64(5 * 1048576)
            << "Permanently delete 3 items (5.0 MB) from the Recycle Bin?\n\nThis can't be undone."
            << "Excluir permanentemente 3 itens (5,0 MB) da Lixeira?\n\nIsso não pode ser desfeito.";
    }
    void the_recycle_bin_question() {
        QFETCH(int, state);
        QFETCH(qint64, items);
        QFETCH(qint64, size);
        QFETCH(QString, english);
        QFETCH(QString, portuguese);
        FixitWorld w;
        // The state travels through the table as an int and is turned back into a BinState here.
        w.set_bin(fixit::BinState(state), {size, items});
        QCOMPARE(QString::fromStdString(
                     kes::i18n::render(fixit::recycle_bin_confirm_text(w.cell(), Lang::En), Lang::En)),
                 english);
        QCOMPARE(QString::fromStdString(
                     kes::i18n::render(fixit::recycle_bin_confirm_text(w.cell(), Lang::PtBr), Lang::PtBr)),
                 portuguese);
        // The same text has to reach the dialog that the tool opens, not just come out of the
        // function.
        w.bridge().runTool("bin");
        QCOMPARE(w.dialog_body(), english);
    }

    void the_recycle_bin_note_follows_each_reading() {
        FixitWorld w;
        QCOMPARE(w.row("bin").status, QString());
        QVERIFY(w.row("bin").canRun);
        // Passes a reading to the handler as a finished job would, without a thread, and returns
        // the row as it is afterwards.
        const auto reading = [&](std::optional<repair::RecycleBinInfo> info) {
            fixit::on_recycle_bin_info(JobOutcome<std::optional<repair::RecycleBinInfo>>::ok(info));
            return w.row("bin");
        };
        // The note counts in the same units as the question: 2048 bytes give 2 KB, and 3 * 1048576
        // below give 3.0 MB.
        QCOMPARE(reading(repair::RecycleBinInfo{2048, 1}).status, QString("Right now: 2 KB in 1 item."));
        QCOMPARE(reading(repair::RecycleBinInfo{3 * 1048576, 4}).status,
                 QString("Right now: 3.0 MB in 4 items."));
        const auto empty = reading(repair::RecycleBinInfo{0, 0});
        QCOMPARE(empty.status, QString("The Recycle Bin is empty."));
        QVERIFY(!empty.canRun);
        // An empty optional is a job that ran but got no answer; the error below is a job that
        // failed. Both give the same note.
        QCOMPARE(reading(std::nullopt).status, QString("Couldn't check how much is in the Recycle Bin."));
        fixit::on_recycle_bin_info(JobOutcome<std::optional<repair::RecycleBinInfo>>::err("job failed"));
        QCOMPARE(w.row("bin").status, QString("Couldn't check how much is in the Recycle Bin."));
        // After a failed reading the bin is no longer known to be empty, so the button comes back
        // on.
        QVERIFY(w.row("bin").canRun);
    }

    void progress_rules() {
        WorldOptions options;
        // Elevated because sfc can't be started otherwise.
        options.elevated = true;
        FixitWorld w(options);
        w.bridge().runTool("sfc");
        kes::ui::shell::on_dialog_answered(*w.world.shell, "go");
        QTRY_VERIFY(w.row("sfc").showProgress);
        // The job's own first steps are in before the test's reports.
        QTRY_COMPARE(w.provider->gate->waiting.load(), 1);
        QCoreApplication::processEvents(); // what the job posted before it stopped at the gate
        const std::size_t sfc = w.row_of("sfc");
        const QString first_step = w.row("sfc").step;
        QVERIFY(!first_step.isEmpty());
        struct Report {
            // One more than the percentage, with 0 meaning that the report has no percentage. So 1
            // is 0 %, 31 is 30 %, and 151 is 150 %, which is shown as 1.0.
            std::uint32_t n;
            const char* text;
            double progress;
            bool indeterminate;
            const char* step; // none: the step line from before the reports
        };
        // The order matters, since each report builds on the row left by the one before. The first
        // and last both say 0 %, but only the last follows a measured value and so stops the bar
        // from moving by itself.
        const Report reports[] = {
            {1, "", 0.0, true, nullptr}, // 0 % keeps the bar moving
            {0, "Step 1 of 2: Checking…", 0.0, true, "Step 1 of 2: Checking…"},
            {31, "", 0.30, false, "Step 1 of 2: Checking…"}, // only the bar moves
            {151, "Step 2 of 2", 1.0, false, "Step 2 of 2"}, // above 100 % reads 100 %
            {1, "", 0.0, false, "Step 2 of 2"},              // once measured, 0 % is 0 %
        };
        for (const Report& report : reports) {
            fixit::on_tool_progress(sfc, report.n, report.text);
            const auto row = w.row("sfc");
            QCOMPARE(row.progress, report.progress);
            QCOMPARE(row.progressIndeterminate, report.indeterminate);
            QCOMPARE(row.step, report.step ? QString(report.step) : first_step);
        }
        // A tool without a bar takes only the text; rows not running and unknown rows take nothing.
        fixit::on_tool_progress(w.row_of("memory"), 51, "Freeing…");
        // No tool has row 99; the report has to be dropped without touching any row.
        fixit::on_tool_progress(99, 51, "Freeing…");
        QCOMPARE(w.row("memory").step, QString());
        w.provider->gate->open();
        QTRY_VERIFY(w.ended("sfc"));
        const auto done = w.row("sfc");
        QVERIFY(!done.showProgress);
        QVERIFY(!done.progressIndeterminate);
        QCOMPARE(done.step, QString());
        // A report still in the queue when the run ends must not bring the step line back.
        fixit::on_tool_progress(sfc, 51, "late");
        QCOMPARE(w.row("sfc").step, QString());
    }

    // The outcome's restart flag is not enough for a dialog. Three rows set it for tools whose
    // restart wish is to be ignored.
    void the_restart_dialog_follows_only_two_tools_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("restart");
        QTest::addColumn<bool>("dialog");
        QTest::newRow("sfc asks for a restart") << "sfc" << true << true;
        QTest::newRow("internet asks for a restart") << "internet" << true << true;
        QTest::newRow("sfc without a restart") << "sfc" << false << false;
        QTest::newRow("bin never") << "bin" << true << false;
        QTest::newRow("memory never") << "memory" << true << false;
        QTest::newRow("explorer never") << "explorer" << true << false;
    }
    void the_restart_dialog_follows_only_two_tools() {
        QFETCH(QString, id);
        QFETCH(bool, restart);
        QFETCH(bool, dialog);
        WorldOptions options;
        options.elevated = true;
        FixitWorld w(options);
        const std::size_t row = w.row_of(id.toUtf8().constData());
        // Starts the tool directly, past the question. The job's own work is held at the gate
        // while the outcome is reported by hand below.
        fixit::start_tool(fixit::current(), row);
        fixit::on_tool_finished(JobOutcome<repair::RepairOutcome>::ok(outcome("Repairs done.", restart)),
                                row);
        QCOMPARE(w.row(id.toUtf8().constData()).result, QString("Repairs done."));
        QVERIFY(w.ended(id.toUtf8().constData()));
        QCOMPARE(bool(w.world.shell->current_dialog), dialog);
        if (!dialog) return;
        // The tool table and the cell's rows share their order, so the same index gives the title
        // the dialog must have.
        const auto title =
            kes::i18n::render(kes::i18n::Msg::text(std::string(fixit::kTools[row].title)), Lang::En);
        QCOMPARE(w.dialog_title(), QString::fromStdString(title));
        // The body is the outcome's message, an empty line and the request to restart.
        QCOMPARE(w.dialog_body(), QString("Repairs done.\n\nSave your work, then restart your PC."));
        QCOMPARE(w.world.shell->current_dialog->request.buttons.size(), std::size_t{1});
        QCOMPARE(w.world.shell->current_dialog->request.buttons[0].id, std::string("ok"));
    }

    void a_failed_job_shows_its_error_and_the_next_start_clears_the_mark() {
        FixitWorld w;
        // Set before the tool is started, as the flag is copied when its actions are made.
        w.provider->throw_on_free = true;
        w.bridge().runTool("memory");
        w.provider->gate->open();
        QTRY_VERIFY(w.ended("memory"));
        auto row = w.row("memory");
        QCOMPARE(row.result, QString(kFailed));
        // The text of the exception thrown on the job thread ends up in the details, under the
        // general message.
        QCOMPARE(row.details, QString("the process list vanished"));
        QCOMPARE(row.tone, QString("bad"));
        QVERIFY(row.showOutcome);
        QVERIFY(row.canRun);
        QVERIFY(!w.world.shell->current_dialog);

        // The first gate is open for good. With a new one the second run stays in progress while
        // its row is checked.
        w.provider->gate = std::make_shared<Gate>();
        w.bridge().runTool("memory");
        row = w.row("memory");
        QVERIFY(!row.showOutcome);
        QCOMPARE(row.result, QString()); // the earlier result is kept but not shown while it runs
        QCOMPARE(row.tone, QString("good"));
        QVERIFY(w.cell().rows[w.row_of("memory")].result.has_value());
        w.provider->gate->open();
        QTRY_VERIFY(w.ended("memory"));
    }

    void the_memory_reading_waits_1800_seconds_after_a_good_one() {
        FixitWorld w;
        // One visit to the page at a given time. It waits for the readings to end, so the counters
        // are final when it returns.
        const auto visit = [&](std::chrono::nanoseconds at) {
            w.clock->now = at;
            fixit::start_memory_health_check();
            QTRY_VERIFY(!w.world.shell->tasks->registry()->jobs_running());
        };
        // The page-shown hook is the one the shell runs.
        kes::ui::shell::show_page(*w.world.shell, kes::ui::shell::Page::Fixit);
        QTRY_VERIFY(!w.world.shell->tasks->registry()->jobs_running());
        QCOMPARE(w.provider->memory_reads.load(), 1);
        QCOMPARE(w.provider->bin_reads.load(), 1);
        // 1799 s after the first reading is one second too early, so the memory count stays at 1.
        visit(5s + 1799s);
        QCOMPARE(w.provider->memory_reads.load(), 1);
        QCOMPARE(w.provider->bin_reads.load(), 2); // the bin is read on every visit
        // Exactly 1800 s is enough. This good reading, at 1805 s on the clock, becomes the one
        // that later visits are measured from.
        visit(5s + 1800s);
        QCOMPARE(w.provider->memory_reads.load(), 2);
        // A failed reading keeps the time of the last good one.
        w.provider->memory_fails = true;
        visit(5s + 3600s);
        QCOMPARE(w.provider->memory_reads.load(), 3);
        // The last good reading is now 1801 s old, so another is made at once. Had the failure a
        // second earlier counted, this visit would have been skipped.
        visit(5s + 3601s);
        QCOMPARE(w.provider->memory_reads.load(), 4);
        QVERIFY(w.cell().last_memory_check);
        // The good reading was made at 1805 s on the clock, which began at 5 s; the kept time is
        // the 1800 s between them.
        QCOMPARE(*w.cell().last_memory_check, 1800.0);
    }

    void a_refused_thread_ends_the_run_and_clears_the_job_flags() {
        std::atomic<int> attempts = 0;
        WorldOptions options;
        // Takes the place of starting a thread and refuses each time, so no job's work ever runs.
        options.starter = [&attempts](std::size_t, std::function<void()>) -> kes::Result<void, std::string> {
            ++attempts;
            return kes::fail(std::string("no more threads"));
        };
        FixitWorld w(options);
        w.bridge().runTool("memory");
        QTRY_VERIFY(w.ended("memory"));
        const auto row = w.row("memory");
        QCOMPARE(row.result, QString(kFailed));
        QCOMPARE(row.details, QString("no more threads"));
        QVERIFY(row.showOutcome);
        QVERIFY(row.canRun);
        // The running tool has to be cleared here too, or no other tool could be started.
        QVERIFY(!w.cell().running_tool);

        fixit::start_memory_health_check();
        QTRY_VERIFY(!w.world.shell->tasks->registry()->jobs_running());
        QCOMPARE(w.row("bin").status, QString("Couldn't check how much is in the Recycle Bin."));
        // A flag left set would make the page believe that a reading is still on its way, and the
        // second check below would start nothing.
        QVERIFY(!w.cell().bin_job_running);
        QVERIFY(!w.cell().memory_job_running);
        fixit::start_memory_health_check();
        QTRY_VERIFY(!w.world.shell->tasks->registry()->jobs_running());
        // One attempt for the tool and two for each of the two checks: 1 + 2 + 2.
        QCOMPARE(attempts.load(), 5); // the tool, then the bin and the memory twice
    }

    // Gives the Portuguese texts of the eight tools. The remaining fields follow from the id and
    // are worked out in the test.
    void rows_and_notes_in_both_languages_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("description");
        QTest::newRow("explorer")
            << "explorer"
            << "Reiniciar o Explorador de Arquivos"
            << "Reiniciar"
            << "Use quando a barra de tarefas, o menu Iniciar ou a área de trabalho travar ou não responder.";
        QTest::newRow("icons")
            << "icons"
            << "Corrigir ícones em branco ou errados"
            << "Corrigir ícones"
            << "Use quando os ícones aparecerem em branco, genéricos ou com a imagem errada.";
        QTest::newRow("gpu")
            << "gpu"
            << "Reiniciar o driver de vídeo"
            << "Reiniciar driver"
            << "Use quando a tela piscar, mostrar falhas ou ficar preta com o PC ainda ligado.";
        QTest::newRow("memory") << "memory"
                                << "Liberar memória agora"
                                << "Liberar memória"
                                << "Use quando o PC ficar lento depois de muitos aplicativos abertos.";
        QTest::newRow("bin") << "bin"
                             << "Esvaziar a Lixeira"
                             << "Esvaziar"
                             << "Use para recuperar o espaço ocupado por arquivos que você excluiu.";
        QTest::newRow("internet")
            << "internet"
            << "Corrigir problemas de internet"
            << "Corrigir internet"
            << "Use quando os sites não carregarem, mas outros aparelhos na mesma rede funcionarem bem.";
        QTest::newRow("sfc")
            << "sfc"
            << "Reparar arquivos do sistema do Windows"
            << "Iniciar reparo"
            << "Use quando o Windows mostrar erros, travar ou os aplicativos dele não abrirem.";
        QTest::newRow("memtest")
            << "memtest"
            << "Verificar erros na memória"
            << "Verificar memória"
            << "Use quando o PC trava, reinicia sozinho ou mostra telas azuis sem motivo claro.";
    }
    void rows_and_notes_in_both_languages() {
        QFETCH(QString, id);
        QFETCH(QString, title);
        QFETCH(QString, action);
        QFETCH(QString, description);
        FixitWorld w;
        kes::ui::shell::language::apply_language(*w.world.shell, Lang::PtBr);
        // The rows hold finished texts, so they have to be built again after the language has
        // changed.
        fixit::on_language_changed();
        const auto row = w.row(id.toUtf8().constData());
        QCOMPARE(row.title, title);
        QCOMPARE(row.actionLabel, action);
        QCOMPARE(row.description, description);
        QCOMPARE(row.actionAccessibleLabel, action + " — " + title);
        QCOMPARE(row.progressLabel, "Progresso: " + title);
        // The world isn't elevated, so these two tools are off and their status says why.
        const bool admin = id == "internet" || id == "sfc";
        QCOMPARE(row.status,
                 admin ? QString("Precisa de administrador — use “Reabrir como administrador” no topo.")
                       : QString());
        QCOMPARE(row.canRun, !admin);
        QCOMPARE(row.undoWarning,
                 id == "bin" || id == "internet" ? QString("Não pode ser desfeito.") : QString());
        // Explorer and internet are the first rows of their lists and have no row above to be
        // divided from.
        QCOMPARE(row.showDivider, id != "explorer" && id != "internet");
        QCOMPARE(row.tone, QString("good"));
    }

    void the_lists_and_page_flags() {
        FixitWorld w;
        QStringList quick, deeper;
        for (const auto& row : w.bridge().quickFixesRows().rows())
            quick << row.id;
        for (const auto& row : w.bridge().deeperRepairsRows().rows())
            deeper << row.id;
        QCOMPARE(quick, (QStringList{"explorer", "icons", "gpu", "memory", "bin"}));
        QCOMPARE(deeper, (QStringList{"internet", "sfc", "memtest"}));
        QVERIFY(w.bridge().showAdminNotice());
        QCOMPARE(w.bridge().copyNote(), QString("Stays on this PC until you paste it somewhere"));
        // Changes the note from a promise to a confirmation, which the language switch below has
        // to keep.
        w.bridge().copyDetails();
        QCOMPARE(w.bridge().copyNote(), QString("Copied. Stays on this PC until you paste it somewhere."));
        // A language switch applies the language, then runs the shell's language hooks.
        kes::ui::shell::language::apply_language(*w.world.shell, Lang::PtBr);
        for (const auto& hook : w.world.shell->language_hooks)
            (*hook)(Lang::PtBr);
        QCOMPARE(w.bridge().copyNote(), QString("Copiado. Fica neste PC até você colar em algum lugar."));
        // Starting a tool takes the confirmation back, since the details copied before are about
        // to be out of date.
        w.bridge().runTool("memory");
        QCOMPARE(w.bridge().copyNote(), QString("Fica neste PC até você colar em algum lugar"));

        WorldOptions options;
        options.elevated = true;
        // The first world's job has to end before the second world is installed, as its result
        // would otherwise arrive in the new state.
        w.provider->gate->open();
        QTRY_VERIFY(!w.world.shell->tasks->registry()->jobs_running());
        // From here on the current state is this world's, so w.cell() would no longer give the
        // first one's.
        FixitWorld admin(options);
        QVERIFY(!admin.bridge().showAdminNotice());
        QVERIFY(admin.row("sfc").canRun);
        QCOMPARE(admin.row("sfc").status, QString());
    }

    void the_memory_test_note_data() {
        QTest::addColumn<int>("last_test");
        QTest::addColumn<int>("verdict");
        QTest::addColumn<QString>("note");
        QTest::newRow("never") << int(kes::health::memhealth::kTestNone) << 0 << "Last full test: never.";
        QTest::newRow("no errors") << int(kes::health::memhealth::kTestNoErrors) << 0
                                   << "Last full test: Jan 5, 2025, no errors found.";
        QTest::newRow("errors") << int(kes::health::memhealth::kTestErrorsFound) << 0
                                << "Last full test: Jan 5, 2025, errors found.";
        // The unreadable log outweighs the last test: the row has a result and a date, yet no note
        // is shown.
        QTest::newRow("log unreadable") << int(kes::health::memhealth::kTestNoErrors)
                                        << int(kes::health::memhealth::kVerdictLogUnreadable) << "";
    }
    void the_memory_test_note() {
        QFETCH(int, last_test);
        QFETCH(int, verdict);
        QFETCH(QString, note);
        FixitWorld w;
        QCOMPARE(w.row("memtest").status, QString()); // no reading yet
        kes::health::memhealth::MemoryHealth health;
        health.last_test = std::uint8_t(last_test);
        // Noon UTC is still Jan 5 in time zones from UTC-12 to UTC+11, so the expected date
        // doesn't depend on a usual local setting.
        health.last_test_time = 1736078400.0; // 2025-01-05 12:00 UTC
        health.verdict = std::uint8_t(verdict);
        fixit::on_memory_health(JobOutcome<kes::health::memhealth::MemoryHealth>::ok(health));
        QCOMPARE(w.row("memtest").status, note);
    }

    void each_tool_runs_on_the_simulated_pc_as_the_driver_runs_it_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("sfc_verdict");
        // Eight tools in two languages make 16 rows, each with the simulated PC's own verdict. The
        // two rows below add other results of the system file check.
        for (const char* id : {"explorer", "icons", "gpu", "memory", "bin", "internet", "sfc", "memtest"})
            for (const char* lang : {"en", "pt-BR"})
                QTest::addRow("%s %s", id, lang) << id << lang << "";
        for (const char* verdict : {"repaired", "partly"})
            QTest::addRow("sfc %s", verdict) << "sfc"
                                             << "en" << verdict;
    }
    void each_tool_runs_on_the_simulated_pc_as_the_driver_runs_it() {
        QFETCH(QString, id);
        QFETCH(QString, lang);
        QFETCH(QString, sfc_verdict);
        // Runs before the world is made, because it ends by removing KESTRUNE_SIM_ROOT from this
        // process.
        const QString expected = driver_outcome(id, lang, sfc_verdict);
        // Catches a driver that printed no outcome, which would otherwise show up only as a
        // puzzling difference at the end.
        QVERIFY2(expected.startsWith("outcome ("), qPrintable(expected));

        WorldOptions options;
        // Without elevation internet and sfc would not start.
        options.elevated = true;
        ShellWorld world(options);
        // The program's start (like the driver's) reads the simulated PC's state, which lays the fresh PC
        // out: its Recycle Bin's files and its Windows tools. The world skips that start, so it is done here.
        kes::platform::sim::read_state([](const kes::base::pyjson::JsonObject&) {});
        if (!sfc_verdict.isEmpty()) set_sfc_verdict(world.root.path(), sfc_verdict);
        // A copy, so only the provider made from it gets the real runner and the shell's own
        // context stays as it was.
        kes::Ctx ctx = world.shell->ctx;
        ctx.runner =
            kes::system::proc::make_platform_runner(); // starts what the tools start, as the driver does
        fixit::install(world.shell, kes::bridge::fixit::make_fixit_provider(ctx));
        kes::ui::shell::language::apply_language(*world.shell, lang == "en" ? Lang::En : Lang::PtBr);
        world.globals.fixitBridge.runTool(id);
        // Memory starts without a question; the other tools wait for this answer.
        if (world.shell->current_dialog) kes::ui::shell::on_dialog_answered(*world.shell, "go");
        const auto ended = [&] {
            const fixit::FixToolEntry& entry =
                fixit::current()
                    ->cell.rows[*fixit::find_tool(fixit::current()->cell, id.toUtf8().constData())];
            return !entry.running && entry.result.has_value();
        };
        // Real processes do the work here, so the limit is the same 60 s that the driver gets.
        QTRY_VERIFY_WITH_TIMEOUT(ended(), 60000);
        kes::ui::globals::FixToolRowData row;
        for (const auto* model :
             {&world.globals.fixitBridge.quickFixesRows(), &world.globals.fixitBridge.deeperRepairsRows()})
            for (const auto& each : model->rows())
                if (each.id == id) row = each;
        // Puts the row into the form the driver prints, so that one comparison covers tone,
        // message and details.
        QString shown = "outcome (" + row.tone + "): " + row.result;
        // Splitting an empty text would give one empty line, and with it a detail the driver
        // doesn't print.
        if (!row.details.isEmpty())
            for (const QString& line : row.details.split('\n'))
                shown += "\ndetail: " + line;
        QCOMPARE(shown, expected);
        // A failed job sets this mark. None of the runs here may, the partly repaired one
        // included.
        QVERIFY(!row.showOutcome);
        // The world's root goes away with the world, so File Explorer is ended and the diagnostic
        // awaited while their files can still be read.
        end_explorer(world.root.path());
        if (id == "memtest") await_memory_diagnostic(world.root.path());
        QTRY_VERIFY(!world.shell->tasks->registry()->jobs_running());
    }
};

// Returns what qExec gives, which is 0 when the suite passed.
int run_fixit_tests(int argc, char** argv) {
    FixitTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "fixit_test.moc"

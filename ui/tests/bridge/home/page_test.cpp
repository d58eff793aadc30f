/*
 * Tests the Home page and the results view over a simulated PC, from the bridge properties the
 * window reads down to the registry, ui.json and the undo log on its drive. Each test that needs a
 * shell builds its own world, installs the Home bridge with either a scripted provider or the real
 * engine, and then acts through the bridge or the page state. The page and run states are reached
 * through global accessors, so a world must be installed before they are used, and it clears them
 * when it goes. Work done by jobs is waited for with the QTRY macros, while plain comparisons
 * right after a call check what that call does at once. The two card tests skip the shell and call
 * the text functions directly.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <atomic>

#include "base/pyjson.h"
#include "bridge/home/home.h"
#include "bridge/home/provider.h"
#include "bridge/result/result.h"
#include "shell/start_flow.h"
#include "support/driver_export.h"
#include "support/home_fakes.h"
#include "support/lock_holder.h"
#include "support/shell_world.h"
#include "support/suites.h"
#include "undo/history.h"

namespace home = kes::ui::bridge::home;
using kes::i18n::Lang;
using kes::i18n::Msg;

namespace {

// Both the result built below and the row that expects every note kept use this one constant, so
// the two cannot drift apart.
constexpr const char* kLongAdminNote =
    "A few extra steps need administrator permission, so they were skipped. To include them, use the "
    "“Reopen as administrator” button in this app, then optimize again.";

// An optimisation that reports its first and last step, then fails or succeeds as told.
class StepsOptimizer final : public kes::bridge::home::OptimizeProvider {
public:
    // Set it before the run starts. It is read only after both progress reports, so a failing run
    // has already shown its steps when the error comes back.
    bool error = false;

    kes::Result<kes::optimize::OptimizeResult, std::string>
    run_optimization(bool, const kes::bridge::home::RunProgress& progress) override {
        // Steps count from 0, so 0 is the first of the six and 6 means that all of them are done.
        // No step between is reported.
        progress(0, Msg::text("Freeing up memory…"));
        progress(6, Msg::text("Done"));
        if (error) return kes::fail(std::string("the engine broke"));
        return kes::optimize::OptimizeResult{};
    }
    kes::undo::UndoSummary undo_all(const kes::undo::UndoProgress&) override { return {}; }
    std::size_t undoable_count() override { return 0; }
};

// The Home bridge installed over a shell of the simulated PC.
struct PageWorld {
    // Shared with the thread starter below, which keeps its own copy of the pointer. It is
    // declared before the world because the constructor copies it while the world is being built,
    // and it is atomic so that it may be flipped while other threads start jobs.
    std::shared_ptr<std::atomic<bool>> refuse = std::make_shared<std::atomic<bool>>(false);
    ShellWorld world;
    // Bound to a member of the world, so the world must stay declared above it.
    kes::ui::globals::SharedGlobals& g = world.globals;
    HeldSamplers samplers;
    // The readings the Home jobs return. A test that wants particular values sets them here before
    // the reading is asked for.
    std::shared_ptr<FakeHomeData> data = std::make_shared<FakeHomeData>();

    // Running as another user implies elevation: with other_user true and elevated false, the
    // world is still built elevated. The reverse does not hold, so elevated alone keeps the same
    // account.
    explicit PageWorld(const char* settings = "{}", bool other_user = false, bool elevated = false)
        : world({.settings = settings,
                 .elevated = other_user || elevated,
                 .elevated_as_other_user = other_user,
                 .starter = [refuse = refuse](std::size_t stack,
                                              std::function<void()> body) -> kes::Result<void, std::string> {
                     // The body is dropped without being run, so the caller sees a thread that
                     // could not start rather than a job that failed.
                     if (*refuse) return kes::fail(std::string("no threads left"));
                     return kes::jobs::platform_thread_starter()(stack, std::move(body));
                 }}) {}
    // The order matters. Threads are allowed again first, so that work still on its way can
    // finish; then the jobs are waited for, and only then are the states they may report to taken
    // away.
    ~PageWorld() {
        *refuse = false;
        QTRY_VERIFY_WITH_TIMEOUT(!world.shell->tasks->registry()->jobs_running(), 60000);
        // Both states outlive a single world unless they are cleared, and the next test would
        // otherwise find a page tied to a shell that is gone.
        home::install_run_state(nullptr);
        home::install_page_state(nullptr);
    }

    // Puts the given provider together with the fake readings, the world's own clock and tasks,
    // and the held samplers. Call it before anything that asks for the page state or the run
    // state.
    void install(std::shared_ptr<kes::bridge::home::OptimizeProvider> provider) {
        home::install(world.shell, std::move(provider),
                      kes::jobs::HomeTasks::make(data, world.shell->ctx.clock, *world.shell->tasks),
                      {nullptr, samplers.maker(world.shell->ctx.runner, world.shell->ctx.clock)});
    }
    // The optimisation of the simulated PC, its button wired as the program wires it.
    void install_machine_run() {
        // The bridge is installed first and the button wired after it. The start flow receives the
        // busy check and the function that starts the run, so its questions stand between a press
        // and the run. Tests that call start_optimization_flow themselves pass those questions by.
        install(std::make_shared<home::MachineOptimizeProvider>(world.shell->ctx));
        g.homeBridge.installRunOptimization([shell = world.shell] {
            kes::ui::shell::start_flow::on_run_optimization(shell, home::start_refused_busy,
                                                            home::start_optimization_flow);
        });
    }
    // A file that cannot be opened reads as "-", so a before and after comparison can tell a
    // missing file from an empty one.
    QString ui_json() const {
        QFile file(world.host(ShellWorld::kDataDir) + "/ui.json");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString("-");
    }
    // Joins each button into one string, such as "ok:filled:OK", so that a single list comparison
    // covers identity, style, text and order.
    QStringList button_ids() const {
        QStringList ids;
        for (const auto& button : g.dialogBridge.dialog().buttons)
            ids << button.id + ":" + button.style + ":" + button.label;
        return ids;
    }
};

// A result as the engine gives it: two steps done, a note of its own, two settings already in place.
kes::optimize::OptimizeResult two_step_result(std::uint32_t admin_skipped) {
    // The tests below depend on these numbers, so a change here must be carried into the texts
    // they expect.
    kes::optimize::OptimizeResult result;
    // 2 to the power of 30 bytes, exactly 1 GiB, which the memory card shows as "1.0 GB".
    result.memory_freed = std::uint64_t(1) << 30U;
    result.programs_trimmed = 4;
    // 5 times 2 to the power of 20 bytes, which the junk card shows as "5 MB".
    result.junk_freed = 5 * (std::uint64_t(1) << 20U);
    // The second value of each pair fills {size}: 5U << 20U turns the first line into "Cleaned up
    // 5 MB of junk files". The Game Mode line has no placeholder and so carries no size.
    result.done = {{Msg::text("Cleaned up {size} of junk files (temporary files and caches)"), 5U << 20U},
                   {Msg::text("Game Mode on"), std::nullopt}};
    // The first note may be dropped in favour of a short row in the step list; the second has no
    // short form and has to survive in both cases.
    result.notes = {{Msg::text(kLongAdminNote), std::nullopt}, {Msg::text("Not available"), std::nullopt}};
    // These become one notice, joined by commas: "Already set: Game Mode on, Junk cleaned".
    result.already_set = {{Msg::text("Game Mode on"), std::nullopt},
                          {Msg::text("Junk cleaned"), std::nullopt}};
    // Above 0, the view adds one administrator row and leaves the long note out; at 0 it does the
    // opposite.
    result.admin_skipped = admin_skipped;
    // The speed card's caption comes from this count: 1 reads "1 was changed just now".
    result.applied = 1;
    result.any_applied = true;
    return result;
}

// Every file of the simulated PC's drive with its size, but the program's own log, which a run may add to.
QStringList drive_files(const QString& root) {
    // Two listings are equal when the same paths have the same sizes; contents are not read.
    // Hidden files are included, so that one left behind by a run would show up.
    QStringList files;
    QDirIterator it(root + "/C", QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.endsWith("/app.log")) files << path + " " + QString::number(it.fileInfo().size());
    }
    // QDirIterator promises no order, so without sorting two listings of an unchanged drive could
    // differ.
    files.sort();
    return files;
}

// The administrator flag is folded into the text as " [admin]", so one comparison checks the
// wording, the order and the mark of each row.
QStringList line_rows(kes::ui::globals::ResultBridge& bridge) {
    QStringList rows;
    for (const auto& row : bridge.linesRows().rows())
        rows << row.text + (row.needsAdmin ? " [admin]" : "");
    return rows;
}

// The order is value, unit, detail, spoken label. The expected lists are written in the same
// order.
QStringList card_texts(const kes::ui::globals::ResultCardData& card) {
    return {card.value, card.unit, card.detail, card.label};
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to get its rows. A new test only has to be added under the private slots.
class HomePageTest : public QObject {
    Q_OBJECT

private slots:
    // Drives the page state by hand with no run behind it, so every property can be checked right
    // after the call that should set it.
    void the_progress_display() {
        PageWorld w;
        w.install(std::make_shared<StepsOptimizer>());
        const auto page = home::page_state();
        auto& bridge = w.g.homeBridge;
        // A standing notice shows as kind 1. Entering a run takes it off the page, which is why
        // the kind is expected to fall to 0 below.
        page->notice = home::StatusNotice{Msg::text("Everything was already back the way it was."), 0, false};
        page->set_status_text();
        QCOMPARE(bridge.statusMessageKind(), 1);

        // The count passed is 0 and the display still has six steps, because an optimisation
        // brings its own list of them.
        page->run_mode(home::kOptimizing, 0);
        QCOMPARE(bridge.statusMessageKind(), 0);
        QVERIFY(bridge.running());
        QCOMPARE(bridge.runTitle(), "Optimizing your PC…");
        QCOMPARE(bridge.progressSteps().size(), 6);
        QCOMPARE(bridge.progressSteps().last(), "Wrapping up");
        QVERIFY(bridge.showProgressSteps());
        QCOMPARE(bridge.gaugeLabel(), "Current step");
        QVERIFY(!bridge.live());
        // The value and its detail are two properties, "1" and "/6", that are read side by side.
        QCOMPARE(bridge.gaugeValue() + bridge.gaugeDetail(), "1/6");
        // No step has been reported yet, so none is marked as current, although the gauge already
        // reads 1 of 6.
        QCOMPARE(bridge.progressStepIndex(), -1);

        // Step 1 counted from 0 is the second one, hence "Step 2 of 6", and one finished step out
        // of six gives a fraction of 1/6.
        page->step(1, "Cleaning up junk files…");
        QCOMPARE(bridge.progressStepText(), "Step 2 of 6");
        QCOMPARE(bridge.progressStepDetail(), " · Cleaning up junk files…");
        QCOMPARE(bridge.progressStepFull(), "Step 2 of 6 · Cleaning up junk files…");
        QCOMPARE(bridge.progressStepBare(), "Cleaning up junk files…");
        // The expected value passes through float because the fraction does. QCOMPARE allows
        // doubles to differ only by about one part in 10^12, and the float nearest to 1/6 is
        // further from the double than that.
        QCOMPARE(bridge.progressFraction(), double(float(100.0 / 600.0)));
        QCOMPARE(bridge.gaugeFraction(), bridge.progressFraction());

        page->run_mode(home::kIdle, 0);
        QVERIFY(!bridge.running());
        // A report that arrives after the page went idle is dropped. Step 4 would read "Step 5 of
        // 6", but the text keeps the last step of the run.
        page->step(4, "Setting up for gaming…");
        QCOMPARE(bridge.progressStepText(), "Step 2 of 6");

        // apply_language has done its work when it returns, so the next lines compare at once.
        // Tests that use request_language have to wait for the switch.
        kes::ui::shell::language::apply_language(*w.world.shell, Lang::PtBr);
        page->run_mode(home::kUndoing, 0);
        QCOMPARE(bridge.runTitle(), "Desfazendo…");
        QVERIFY(!bridge.showProgressSteps());
        // An undo whose number of entries is not known yet counts as one step, so the detail is
        // "/1" and not "/0".
        QCOMPARE(bridge.gaugeDetail(), "/1");
        QCOMPARE(bridge.gaugeLabel(), "Etapa atual");

        // An undo begun in the results view speaks through that view's own note, and going back to
        // idle has to take the note away again.
        page->run_mode(home::kUndoingFromResults, 2);
        QCOMPARE(w.g.resultBridge.statusNote(), "Restaurando tudo…");
        QVERIFY(w.g.resultBridge.hasStatusNote());
        QCOMPARE(bridge.runTitle(), "Desfazendo…");
        page->run_mode(home::kIdle, 0);
        QVERIFY(!w.g.resultBridge.hasStatusNote());
    }

    // The Graphics tile names the adapter the registry lists; the simulated PC has a built-in and a
    // discrete one.
    void the_graphics_name_is_the_registrys_discrete_adapter() {
        // The name comes from the simulated registry and not from the fake readings, and it is
        // there as soon as the install returns. Switching the language must leave it alone, since
        // an adapter's name is not a translated text.
        PageWorld w(R"({"language": "en"})");
        w.install(std::make_shared<StepsOptimizer>());
        QCOMPARE(w.g.homeBridge.graphicsName(), "NVIDIA GeForce RTX 3060");
        kes::ui::shell::language::apply_language(*w.world.shell, Lang::PtBr);
        QCOMPARE(w.g.homeBridge.graphicsName(), "NVIDIA GeForce RTX 3060");
    }

    void a_failed_run_ends_in_the_failure_dialog_data() {
        // True starts an undo, false an optimisation. Both have to end in the same dialog.
        QTest::addColumn<bool>("undo");
        QTest::addColumn<bool>("refuse_threads");
        QTest::addColumn<bool>("portuguese");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("copied");
        QTest::addColumn<QStringList>("buttons");
        // Each entry is written as id, style and label, the form button_ids gives.
        const QStringList en = {"folder:link:Open log folder", "copy:text:Copy details", "ok:filled:OK"};
        const QString lead = "Anything it already changed can still be undone from the main screen.\n\n";
        QTest::newRow("the provider fails")
            << false << false << false << "Something went wrong and the app stopped partway."
            << lead + "Copy details: Stays on this PC until you paste it somewhere."
            << lead + "Details copied. Stays on this PC until you paste it somewhere." << en;
        // The starter refuses the job, so the provider is never called. The user must still get
        // the same dialog as for a run that broke halfway.
        QTest::newRow("the job's thread is refused")
            << false << true << false << "Something went wrong and the app stopped partway."
            << lead + "Copy details: Stays on this PC until you paste it somewhere."
            << lead + "Details copied. Stays on this PC until you paste it somewhere." << en;
        // The scripted undo cannot fail by itself, so the dialog in this row can only come from
        // the refused thread.
        QTest::newRow("the undo's thread is refused")
            << true << true << false << "Something went wrong and the app stopped partway."
            << lead + "Copy details: Stays on this PC until you paste it somewhere."
            << lead + "Details copied. Stays on this PC until you paste it somewhere." << en;
        const QString pt_lead = "O que já foi alterado ainda pode ser desfeito na tela inicial.\n\n";
        QTest::newRow("in Portuguese")
            << false << false << true << "Algo deu errado e o aplicativo parou no meio do caminho."
            << pt_lead + "Copiar detalhes: Fica neste PC até você colar em algum lugar."
            << pt_lead + "Detalhes copiados. Fica neste PC até você colar em algum lugar."
            << QStringList{"folder:link:Abrir pasta de logs", "copy:text:Copiar detalhes", "ok:filled:OK"};
    }

    void a_failed_run_ends_in_the_failure_dialog() {
        QFETCH(bool, undo);
        QFETCH(bool, refuse_threads);
        QFETCH(bool, portuguese);
        PageWorld w(R"({"language": "en"})");
        auto provider = std::make_shared<StepsOptimizer>();
        // The flag affects only run_optimization. The rows that refuse the thread end before it is
        // ever read.
        provider->error = true;
        w.install(provider);
        if (portuguese) kes::ui::shell::language::apply_language(*w.world.shell, Lang::PtBr);
        kes::ui::shell::Shell& shell = *w.world.shell;
        // Keeps the test away from the real clipboard. Returning true reports a copy that worked,
        // which is what turns the text into "Details copied."
        shell.clipboard_write = [](const std::string&) { return true; };
        QSignalSpy running(&w.g.homeBridge, &kes::ui::globals::HomeBridge::runningChanged);
        // The Home readings' own jobs end first: a junk scan still running would send the start through
        // the scan's stop job, whose refused thread ends the start with a message instead of the run.
        QTRY_VERIFY_WITH_TIMEOUT(!shell.tasks->registry()->jobs_running(), 60000);
        *w.refuse = refuse_threads;

        // Both calls go past the button's questions, so the first dialog to appear is the failure
        // itself.
        if (undo)
            w.g.homeBridge.undoAll();
        else
            home::start_optimization_flow(false);
        QTRY_VERIFY_WITH_TIMEOUT(shell.current_dialog.has_value(), 15000);
        QCOMPARE(running.count(), 2); // shown, then back to idle
        QVERIFY(!w.g.homeBridge.running());
        QVERIFY(!w.g.windowBridge.resultsShown());
        QVERIFY(!home::run_state()->starting);
        QTEST(w.g.dialogBridge.dialog().title, "title");
        QTEST(w.g.dialogBridge.dialog().message, "body");
        QCOMPARE(w.g.dialogBridge.dialog().kind, "warning");
        // The default and the cancel id are both "ok", so the two joined read "okok". Return and
        // Escape then do the same harmless thing.
        QCOMPARE(w.g.dialogBridge.dialog().defaultId + w.g.dialogBridge.dialog().cancelId, "okok");
        QTEST(w.button_ids(), "buttons");

        // Copying leaves the dialog open, and the second press must give the very same text: the
        // hint is replaced, not added to.
        for (int press = 0; press < 2; ++press) {
            kes::ui::shell::on_dialog_answered(shell, "copy");
            QVERIFY(shell.current_dialog.has_value());
            QTEST(w.g.dialogBridge.dialog().message, "copied");
        }
        kes::ui::shell::on_dialog_answered(shell, "ok");
        QVERIFY(!shell.current_dialog.has_value());
        // A failed run must not count as the last optimisation, nor fill the results view.
        QVERIFY(!w.ui_json().contains("last_optimized"));
        QCOMPARE(w.g.resultBridge.shownCount(), 0);
    }

    // A screen reader takes each change of the gauge with the name it last heard: named for the step,
    // it reads the run's climb, from the run's start to its end, never the load's level.
    void the_gauge_named_for_the_step_reads_only_the_run() {
        PageWorld w;
        w.install(std::make_shared<StepsOptimizer>());
        auto& bridge = w.g.homeBridge;
        const auto page = home::page_state();
        // A load of 40 gives the gauge a level of its own before the run, which must never be
        // heard under the name of the step.
        page->live_readings.cpu = {home::CpuReading::Kind::Value, 40};
        home::processor_card(*page);
        QStringList heard;
        // Records the name and the level together at every change of either, as one decimal of a
        // percentage: 2 of 6 steps is heard as 33.3.
        const auto hear = [&] {
            heard << bridge.gaugeLabel() + " " + QString::number(bridge.gaugeFraction() * 100, 'f', 1);
        };
        // Connected after the processor card is drawn, so the list starts with the first change
        // the run makes.
        QObject::connect(&bridge, &kes::ui::globals::HomeBridge::gaugeLabelChanged, hear);
        QObject::connect(&bridge, &kes::ui::globals::HomeBridge::gaugeFractionChanged, hear);

        page->run_mode(home::kOptimizing, 0);
        // Step 0 leaves the gauge at 0 and is not heard. Steps 2, 4 and 6 give 33.3, 66.7 and
        // 100.0.
        for (std::uint32_t step = 0; step <= 6; step += 2)
            page->step(step, "Wrapping up…");
        page->show_result(two_step_result(0));

        // The order of the two changes is the point. On the way in, the level drops to 0 while the
        // old name still stands, and then the name turns to the step. On the way out, the name
        // turns first, at 100.0, and the level falls after it. The other way round, a listener
        // would hear the load's 40 as a step, or the step falling back to 0.
        QCOMPARE(heard, (QStringList{"Processor load 0.0", "Current step 0.0", "Current step 33.3",
                                     "Current step 66.7", "Current step 100.0", "Measuring… 100.0",
                                     "Measuring… 0.0"}));
    }

    void the_run_time_goes_into_ui_json_data() {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QStringList>("keys");
        // A key that was not there goes to the end, and the others keep their order.
        QTest::newRow("appended") << R"({"language": "pt-BR", "sidebar": "wide"})"
                                  << QStringList{"language", "sidebar", "last_optimized"};
        // A key that is there already keeps its place: it stays first with the new value instead
        // of moving behind the language.
        QTest::newRow("replaced in place")
            << R"({"last_optimized": 12.5, "language": "en"})" << QStringList{"last_optimized", "language"};
    }

    void the_run_time_goes_into_ui_json() {
        QFETCH(QString, settings);
        // Kept in a variable because the world takes a plain pointer into these bytes; they have
        // to live until the constructor is done.
        const QByteArray text = settings.toUtf8();
        PageWorld w(text.constData());
        w.install(std::make_shared<StepsOptimizer>());
        // The quarter has an exact binary form, so the value can be compared for equality after
        // its trip through the text of the file. It also shows that the time is not cut to a whole
        // number.
        home::page_state()->set_last_optimized(1741564800.25);
        QTRY_COMPARE(kes::base::settings::last_optimized(w.world.saved_settings()), 1741564800.25);
        const kes::base::pyjson::JsonObject saved = w.world.saved_settings();
        // The keys are collected in the order of the file, so the row checks their position as
        // well as their presence.
        QStringList keys;
        for (const kes::base::pyjson::JsonEntry& entry : saved.entries)
            keys << QString::fromStdString(entry.key.text());
        QTEST(keys, "keys");
        QCOMPARE(kes::base::settings::last_optimized(saved), 1741564800.25);
    }

    // Four entries of the undo log put back from the Home page's link: the display counts them and
    // stops at three quarters, then the summary takes its place.
    void undo_all_from_home_counts_the_entries() {
        PageWorld w(R"({"language": "en"})");
        auto& history = *w.world.shell->ctx.history;
        // Recorded before the install, so the page's first count already finds them.
        for (const char* key : {"a", "b", "c", "d"})
            QVERIFY(
                kes::undo::history::record(history, {{}, "t", "gaming", "optimize", std::string(key)}).ok());
        // This one has a different source from the four above. It must neither be counted in the
        // steps nor be put back.
        QVERIFY(kes::undo::history::record(history, {{}, "t", "advanced", "advanced", "e"}).ok());
        w.install(std::make_shared<home::MachineOptimizeProvider>(w.world.shell->ctx));
        auto& bridge = w.g.homeBridge;
        // The count comes from a job, so the offer appears some time after the install.
        QTRY_VERIFY(bridge.canUndo());
        QStringList counters;
        // Gathers every counter as it passes, since the run may be over before the test looks
        // again.
        QObject::connect(&bridge, &kes::ui::globals::HomeBridge::progressStepTextChanged,
                         [&] { counters << bridge.progressStepText(); });
        QList<double> ends; // the fraction shown as the display goes
        QObject::connect(&bridge, &kes::ui::globals::HomeBridge::runningChanged, [&] {
            // Taken at the moment the display goes. The last report is step 3 counted from 0, so
            // three of four entries are done and the fraction is 0.75; the summary replaces the
            // display instead of a jump to 1.
            if (!bridge.running()) ends << bridge.progressFraction();
        });

        bridge.undoAll();
        QVERIFY(bridge.running());
        QCOMPARE(bridge.runTitle(), "Undoing…");
        QVERIFY(!bridge.showProgressSteps());
        QTRY_VERIFY_WITH_TIMEOUT(!bridge.running(), 30000);
        QCOMPARE(counters, (QStringList{"Step 1 of 4", "Step 2 of 4", "Step 3 of 4", "Step 4 of 4"}));
        // The text of the last step stays in its property after the run, hidden along with the
        // display.
        QCOMPARE(bridge.progressStepFull(), "Step 4 of 4 · Putting things back…");
        QCOMPARE(ends, QList<double>{0.75});
        QCOMPARE(bridge.statusMessage(), "Everything is back the way it was. Restart to finish.");
        QCOMPARE(bridge.statusMessageKind(), 1);
        QTRY_VERIFY(!bridge.canUndo());
        // The entry switched by hand stays.
        const auto pending = kes::undo::history::pending_entries(history, std::nullopt, std::nullopt).value();
        QCOMPARE(pending.size(), std::size_t(1));
        QCOMPARE(kes::undo::history::entry_source(pending.front()), "advanced");
    }

    // "Undo what Optimize changed" pressed from the keyboard: the link keeps the keys while the undo runs
    // and is gone after it; the keys are then on the Home page itself, never on a control or the sidebar.
    void the_undo_link_pressed_by_keyboard_leaves_the_keys_on_home() {
        PageWorld w(R"({"language": "en"})");
        auto& history = *w.world.shell->ctx.history;
        QVERIFY(kes::undo::history::record(history, {{}, "t", "gaming", "optimize", "a"}).ok());
        w.install(std::make_shared<home::MachineOptimizeProvider>(w.world.shell->ctx));
        QQuickWindow* window = w.world.window();
        window->show();
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        // The link shows once the count of what can be undone, a job of its own, has answered.
        QTRY_VERIFY_WITH_TIMEOUT(w.g.homeBridge.canUndo(), 30000);
        // One pass of the event loop lets the scene catch up with canUndo, because the link exists
        // only while there is something to undo.
        QCoreApplication::processEvents();
        QQuickItem* home = LoadedWindow::find_item(window->contentItem(), "homeLayer");
        QQuickItem* link = LoadedWindow::find_item(home, "undoLink");
        QVERIFY(link);
        QVERIFY(link->isEnabled());
        // The keys are held by an item inside the link, not by the link itself, so this is the
        // item to follow.
        QQuickItem* focus = LoadedWindow::find_item(link, "linkFocus");
        focus->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(focus->hasActiveFocus());
        // A failed check returns from this lambda only, but Qt Test still records it with the text
        // given in when, which tells which moment it was.
        const auto keys_on_home = [&](const char* when) {
            QCoreApplication::processEvents();
            QQuickItem* focused = window->activeFocusItem();
            QVERIFY2(focused && focused == LoadedWindow::find_item(home, "pageHolder"), when);
            QVERIFY2(!focused->activeFocusOnTab(), when);
        };
        // What happened during the run is recorded as it happens, from the bridge's and the window's own
        // signals: the undo's thread may end the run before the key press returns.
        bool started = false, ended = false;
        // Filled only between the start and the end of the run. An entry may be null, which fails
        // the check below, as it should: the keys would then be nowhere.
        QList<QQuickItem*> held_during_run;
        // The first change sets started and the second sets ended, because running goes up once
        // and down once.
        QObject::connect(&w.g.homeBridge, &kes::ui::globals::HomeBridge::runningChanged, window,
                         [&] { (w.g.homeBridge.running() ? started : ended) = true; });
        QObject::connect(window, &QQuickWindow::activeFocusItemChanged, window, [&] {
            if (started && !ended) held_during_run.append(window->activeFocusItem());
        });
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(ended, 30000);
        QVERIFY(started);
        // An empty list passes, since it means that the keys never moved while the undo ran.
        for (QQuickItem* held : held_during_run)
            QVERIFY2(held == focus || held == LoadedWindow::find_item(home, "pageHolder"),
                     "the keys left the link and its page while the undo ran");
        // The count is asked again once the run ends.
        QTRY_VERIFY_WITH_TIMEOUT(!w.g.homeBridge.canUndo(), 30000);
        // The link has to be gone from the scene, not merely disabled, so that no hidden item can
        // keep the keys.
        QVERIFY(!LoadedWindow::find_item(home, "undoLink"));
        keys_on_home("after the undo");
    }

    void undo_all_with_nothing_pending_says_so() {
        PageWorld w(R"({"language": "pt-BR"})");
        w.install(std::make_shared<home::MachineOptimizeProvider>(w.world.shell->ctx));
        kes::ui::shell::language::apply_language(*w.world.shell, Lang::PtBr);
        // Whether there is anything to undo is not known at the press. The display therefore comes
        // up with "/1" and ends in a plain message, not in the failure dialog.
        w.g.homeBridge.undoAll();
        QCOMPARE(w.g.homeBridge.runTitle(), "Desfazendo…");
        QCOMPARE(w.g.homeBridge.gaugeDetail(), "/1");
        QTRY_VERIFY_WITH_TIMEOUT(!w.g.homeBridge.running(), 30000);
        QCOMPARE(w.g.homeBridge.statusMessage(), "Tudo já estava como era antes.");
    }

    // An optimisation of the simulated PC, then its undo from the Home page or from the results view:
    // every value the optimisation changed is back to its earlier bytes, and the log says so.
    void an_undo_puts_the_simulated_pc_back_data() {
        QTest::addColumn<bool>("from_results");
        QTest::newRow("from Home, the results view closed") << false;
        QTest::newRow("from the results view") << true;
    }

    void an_undo_puts_the_simulated_pc_back() {
        QFETCH(bool, from_results);
        PageWorld w(R"({"language": "en"})");
        w.install_machine_run();
        const auto shell = w.world.shell;
        const QString root = w.world.root.path();
        // The registry of the simulated PC is exported as bytes before the run, to be compared
        // byte for byte after the undo.
        const QByteArray user = driver_export(root, "HKCU", "");
        const QByteArray machine = driver_export(root, "HKLM", "");
        QVERIFY(!user.isEmpty() && !machine.isEmpty());

        w.g.homeBridge.runOptimization();
        QTRY_VERIFY(shell->current_dialog.has_value());
        // Declines the offer made by the first dialog and goes on with the run as it is.
        kes::ui::shell::on_dialog_answered(*shell, "continue");
        QTRY_VERIFY_WITH_TIMEOUT(w.g.windowBridge.resultsShown(), 60000);
        // Without this check, a run that changed nothing would make the comparison after the undo
        // pass for no reason.
        QVERIFY(driver_export(root, "HKCU", "") != user);
        // Counted before the undo, to be matched with the number of entries marked undone at the
        // end.
        const std::size_t changed =
            kes::undo::history::pending_entries(*shell->ctx.history, std::nullopt, "optimize").value().size();
        QVERIFY(changed > 0);

        // Created after the optimisation, so it counts only the changes the undo makes.
        QSignalSpy running(&w.g.homeBridge, &kes::ui::globals::HomeBridge::runningChanged);
        if (from_results) {
            w.g.resultBridge.undoAll();
            QCOMPARE(w.g.resultBridge.statusNote(), "Putting everything back…");
        } else {
            // Closed as the results view closes: the link comes back with what there is to undo.
            kes::ui::shell::set_results_shown(*shell, false);
            home::page_state()->refresh_can_undo();
            QTRY_VERIFY(w.g.homeBridge.canUndo());
            w.g.homeBridge.undoAll();
            QVERIFY(w.g.homeBridge.running());
        }
        // Waits for the message and not for running, because an undo from the results view never
        // sets running.
        QTRY_VERIFY_WITH_TIMEOUT(!w.g.homeBridge.statusMessage().isEmpty(), 60000);
        // From the Home page the display is shown and hidden, which makes 2 changes. From the
        // results view it stays away, which makes 0.
        QCOMPARE(running.count(), from_results ? 0 : 2);
        QVERIFY(!w.g.windowBridge.resultsShown());
        QVERIFY(!w.g.resultBridge.hasStatusNote());
        QCOMPARE(w.g.homeBridge.statusMessage(), "Everything is back the way it was. Restart to finish.");
        QTRY_VERIFY(!w.g.homeBridge.canUndo());
        QCOMPARE(driver_export(root, "HKCU", ""), user);
        QCOMPARE(driver_export(root, "HKLM", ""), machine);

        // changes.json, as it is on disk, marks every entry of the run undone.
        const auto entries = kes::undo::history::entries(*shell->ctx.history).value();
        // An entry counts only if it came from the optimisation, has the flag at all and the flag
        // is true. The null test has to come before the value is read.
        std::size_t undone = 0;
        for (const kes::base::pyjson::JsonObject& entry : entries) {
            const kes::base::pyjson::JsonValue* flag = entry.find("undone");
            if (kes::undo::history::entry_source(entry) == "optimize" && flag &&
                kes::base::pyjson::truthy(*flag))
                ++undone;
        }
        QCOMPARE(undone, changed);
        QVERIFY(kes::undo::history::pending_entries(*shell->ctx.history, std::nullopt, std::nullopt)
                    .value()
                    .empty());
    }

    // The run button pressed from the keyboard, then its question dismissed by Escape: no run starts, the
    // simulated PC keeps its registry, undo log and junk files, the offer still stands, and the keys are
    // back on the run button.
    void a_dismissed_question_starts_nothing_data() {
        // Decides which question the press leads to: without rights the offer to go on as
        // administrator, with them the one about a restore point.
        QTest::addColumn<bool>("elevated");
        QTest::addColumn<QString>("title");
        QTest::newRow("the administrator offer") << false << "Run the full optimization?";
        QTest::newRow("the restore point question") << true << "Create a restore point first? (recommended)";
    }
    void a_dismissed_question_starts_nothing() {
        QFETCH(bool, elevated);
        QFETCH(QString, title);
        PageWorld w(R"({"language": "en"})", false, elevated);
        w.install_machine_run();
        const auto shell = w.world.shell;
        const QString root = w.world.root.path();
        QQuickWindow* window = w.world.window();
        window->show();
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        const QByteArray user = driver_export(root, "HKCU", "");
        const QByteArray machine = driver_export(root, "HKLM", "");
        QVERIFY(!user.isEmpty() && !machine.isEmpty());
        // Everything that must stay the same is captured before the press. Whatever the start of
        // the program writes has to be in this listing already.
        const QStringList files = drive_files(root);
        // Guards against a listing that found nothing, which would make the comparison at the end
        // meaningless.
        QVERIFY(files.size() > 1);
        const QString changes = w.world.host(ShellWorld::kDataDir) + "/changes.json";
        // Only a change counts: the log may or may not exist beforehand, and the dismissed
        // question must not create or remove it.
        const bool had_changes = QFile::exists(changes);
        const QString settings = w.ui_json();
        QSignalSpy running(&w.g.homeBridge, &kes::ui::globals::HomeBridge::runningChanged);

        QQuickItem* run = LoadedWindow::find_item(window->contentItem(), "buttonFocus");
        QVERIFY(run);
        // Puts the keys on the button itself, so that the press and the later return of the keys
        // are both about the same item.
        run->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(shell->current_dialog.has_value());
        QCOMPARE(w.g.dialogBridge.dialog().title, title);
        // The default button holds the keys once the shell has counted the dialog.
        QTRY_VERIFY(w.g.dialogBridge.requestCount() > 0);
        // The keys must be inside the dialog, or the Escape below would go to the page behind it.
        QVERIFY(shown_dialogs(window).value(0)->isAncestorOf(window->activeFocusItem()));
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(shown_dialogs(window).isEmpty());
        // A step the answer scheduled would run on the loop's next turn, before this one.
        bool turned = false;
        QTimer::singleShot(0, [&] { turned = true; });
        QTRY_VERIFY(turned);

        QVERIFY(!shell->current_dialog);
        QCOMPARE(running.count(), 0);
        // Asks about change jobs only, since readings of the Home page may well be running at this
        // point.
        QVERIFY(!shell->tasks->registry()->changes_running());
        QVERIFY(!w.g.windowBridge.resultsShown());
        QVERIFY(run->hasActiveFocus());
        QCOMPARE(w.ui_json(), settings);
        QCOMPARE(QFile::exists(changes), had_changes);
        QCOMPARE(drive_files(root), files);
        QCOMPARE(driver_export(root, "HKCU", ""), user);
        QCOMPARE(driver_export(root, "HKLM", ""), machine);
        QVERIFY(kes::undo::history::pending_entries(*shell->ctx.history, std::nullopt, std::nullopt)
                    .value()
                    .empty());
    }

    // The run button as the program wires it, pressed while a change job of another page runs, then
    // again once it is done: the refusal comes before any question, and nothing is marked answered.
    void a_press_while_another_change_runs_is_refused_first() {
        PageWorld w(R"({"language": "en"})");
        w.install_machine_run();
        const auto shell = w.world.shell;
        // The Home readings finish first, so the job added below is the only one the press can
        // meet.
        QTRY_VERIFY_WITH_TIMEOUT(!shell->tasks->registry()->jobs_running(), 60000);
        const QString settings = w.ui_json();
        auto& registry = *shell->tasks->registry();
        // A job in name only: no thread stands behind it, and it counts as running until it is
        // removed with the value returned here.
        const auto change = registry.add(kes::jobs::JobKind::Change);

        w.g.homeBridge.runOptimization();
        // Checked without waiting, because the refusal has to come from the press itself.
        QVERIFY(shell->current_dialog.has_value());
        QCOMPARE(w.g.dialogBridge.dialog().title,
                 "Another change is still being made on a different page. Please wait for it to finish, then "
                 "try again.");
        kes::ui::shell::on_dialog_answered(*shell, "ok");
        QVERIFY(!shell->current_dialog);
        // An unchanged ui.json shows that the refused press did not record the question as
        // answered. The next press can therefore still ask it.
        QCOMPARE(w.ui_json(), settings);

        registry.remove(change);
        w.g.homeBridge.runOptimization();
        QVERIFY(shell->current_dialog.has_value());
        QCOMPARE(w.g.dialogBridge.dialog().title, "Run the full optimization?");
        // Dismissing the question must clear the starting mark too, not only close the dialog.
        kes::ui::shell::on_dialog_answered(*shell, "dismiss");
        QVERIFY(!home::run_state()->starting);
    }

    // The real optimisation over the simulated PC, started from the Home page's callback as the program
    // wires it.
    void an_optimisation_on_the_simulated_pc() {
        PageWorld w(R"({"language": "en"})");
        w.install_machine_run();
        const auto shell = w.world.shell;
        QSignalSpy running(&w.g.homeBridge, &kes::ui::globals::HomeBridge::runningChanged);

        w.g.homeBridge.runOptimization();
        QTRY_VERIFY(shell->current_dialog.has_value());
        QCOMPARE(w.g.dialogBridge.dialog().title, "Run the full optimization?");
        kes::ui::shell::on_dialog_answered(*shell, "continue");
        QTRY_VERIFY_WITH_TIMEOUT(w.g.windowBridge.resultsShown(), 60000);

        QCOMPARE(running.count(), 2);
        QVERIFY(!w.g.homeBridge.running());
        // Once all steps are finished the text is "Done" alone, without a "Step 6 of 6" before it.
        QCOMPARE(w.g.homeBridge.progressStepFull(), "Done");
        QCOMPARE(w.g.homeBridge.progressFraction(), 1.0);
        // The speed card reads "Checking…" until the settings' states are read again after the run.
        const auto changed = [&] { return w.g.resultBridge.speedCard().detail; };
        QTRY_VERIFY2_WITH_TIMEOUT(changed().endsWith("changed just now"), qPrintable(changed()), 60000);
        // The caption begins with the number of changed settings, so a leading "0 " would mean
        // that the run's changes never reached the card.
        QVERIFY2(!changed().startsWith("0 "), qPrintable(changed()));
        const auto entries =
            kes::undo::history::pending_entries(*shell->ctx.history, std::nullopt, "optimize").value();
        QVERIFY(!entries.empty());
        QVERIFY(QFile::exists(w.world.host(ShellWorld::kDataDir) + "/changes.json"));
        QTRY_VERIFY(kes::base::settings::last_optimized(w.world.saved_settings()));
        const auto stored = kes::base::settings::last_optimized(w.world.saved_settings());
        // The page's own snapshot must hold the same time as the file, so that the Home page and
        // the next start of the program agree.
        QCOMPARE(home::page_state()->home_data->snapshot().last_optimized,
                 (kes::jobs::LastOptimized{true, *stored}));

        // The view is filled once, and its close brings the Home page back with the undo offer.
        QCOMPARE(w.g.resultBridge.shownCount(), 1);
        QVERIFY(w.g.resultBridge.linesRows().rowCount() > 0);
        // While the results view is open the Home page offers no undo. Closing the view asks for
        // the count again, and the offer returns with its answer.
        QVERIFY(!w.g.homeBridge.canUndo());
        w.g.resultBridge.closeResults();
        QVERIFY(!w.g.windowBridge.resultsShown());
        QTRY_VERIFY(w.g.homeBridge.canUndo());
    }

    void the_memory_card_data() {
        QTest::addColumn<bool>("portuguese");
        QTest::addColumn<qint64>("bytes"); // -1: the run has no memory figure
        QTest::addColumn<qint64>("programs");
        QTest::addColumn<QStringList>("card"); // value, unit, caption, spoken label
        const qint64 mib = qint64(1) << 20;
        const qint64 gib = qint64(1) << 30;
        // 2/5 of a GiB is 429496729 bytes, or 409.6 MB, which rounds to 410. One program takes the
        // singular.
        QTest::newRow("0.4 GiB from one program")
            << false << gib * 2 / 5 << qint64(1)
            << QStringList{"410", " MB", "from 1 running program",
                           "Memory freed: 410 MB. from 1 running program"};
        // The same amount with no program: in this language, too, the app uses the plural for 0.
        QTest::newRow("0.4 GiB from none, in Portuguese")
            << true << gib * 2 / 5 << qint64(0)
            << QStringList{"410", " MB", "de 0 programas abertos",
                           "Memória liberada: 410 MB. de 0 programas abertos"};
        // The switch to gigabytes happens at exactly 2 to the power of 30 bytes, and from there on
        // the figure has one decimal.
        QTest::newRow("exactly 1 GiB") << false << gib << qint64(2)
                                       << QStringList{"1.0", " GB", "from 2 running programs",
                                                      "Memory freed: 1.0 GB. from 2 running programs"};
        QTest::newRow("exactly 1 GiB, in Portuguese")
            << true << gib << qint64(1)
            << QStringList{"1,0", " GB", "de 1 programa aberto",
                           "Memória liberada: 1,0 GB. de 1 programa aberto"};
        // The unit is chosen from the bytes before rounding. One byte less than a GiB is still
        // megabytes, about 1023.999999, which rounds to 1,024 instead of turning into "1.0 GB".
        QTest::newRow("a byte under 1 GiB is grouped megabytes")
            << false << gib - 1 << qint64(3)
            << QStringList{"1,024", " MB", "from 3 running programs",
                           "Memory freed: 1,024 MB. from 3 running programs"};
        QTest::newRow("grouped megabytes in Portuguese")
            << true << gib - 1 << qint64(3)
            << QStringList{"1.024", " MB", "de 3 programas abertos",
                           "Memória liberada: 1.024 MB. de 3 programas abertos"};
        // 5 * mib / 2 is 2.5 MB exactly. Rounding half to even gives 2, where the usual rounding
        // up would give 3.
        QTest::newRow("a half megabyte goes to the even one")
            << false << 5 * mib / 2 << qint64(3)
            << QStringList{"2", " MB", "from 3 running programs",
                           "Memory freed: 2 MB. from 3 running programs"};
        // With no figure, the caption says so and the 3 programs are left out, both on the card
        // and in the spoken label.
        QTest::newRow("no memory figure")
            << false << qint64(-1) << qint64(3)
            << QStringList{"—", "", "Not available", "Memory freed: —. Not available"};
    }

    void the_memory_card() {
        QFETCH(bool, portuguese);
        QFETCH(qint64, bytes);
        QFETCH(qint64, programs);
        kes::optimize::OptimizeResult result;
        // For -1 the field is left unset, which is different from 0 bytes freed.
        if (bytes >= 0) result.memory_freed = std::uint64_t(bytes);
        result.programs_trimmed = std::uint64_t(programs);
        const auto view =
            kes::ui::bridge::result::result_view(result, {}, portuguese ? Lang::PtBr : Lang::En);
        const auto& card = view.memory;
        QTEST((QStringList{QString::fromStdString(card.value), QString::fromStdString(card.unit),
                           QString::fromStdString(card.caption), QString::fromStdString(card.label)}),
              "card");
    }

    void the_speed_card_data() {
        using Load = kes::jobs::HomeState::Load;
        QTest::addColumn<bool>("portuguese");
        // The state travels through the table as an int and is cast back in the test.
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("on");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("changed");
        QTest::addColumn<QStringList>("card");
        // A count of 1 takes the singular "was"; the other English rows have no verb at all.
        QTest::newRow("one changed") << false << int(Load::Loaded) << 5 << 8 << 1
                                     << QStringList{"5", " of 8", "1 was changed just now",
                                                    "Speed settings on: 5 of 8. 1 was changed just now"};
        // Both numbers are grouped in the manner of the language, with a dot: 1234 becomes
        // "1.234". A count of 0 takes the plural.
        QTest::newRow("none changed, in Portuguese")
            << true << int(Load::Loaded) << 1234 << 2000 << 0
            << QStringList{"1.234", " de 2.000", "0 mudaram agora",
                           "Ajustes de velocidade ativos: 1.234 de 2.000. 0 mudaram agora"};
        // Until the settings have been read, the 3 changes are held back and the caption says that
        // the check is still going on.
        QTest::newRow("not read yet hides the changed count")
            << false << int(Load::None) << 0 << 0 << 3
            << QStringList{"—", "", "Checking…", "Speed settings on: —. Checking…"};
        // A total of 0 gives a dash instead of "0 of 0", but the reading is complete, so the
        // changes are still told.
        QTest::newRow("a total of 0")
            << false << int(Load::Loaded) << 0 << 0 << 3
            << QStringList{"—", "", "3 changed just now", "Speed settings on: —. 3 changed just now"};
        // After a failed reading the 5 of 8 must not be shown, even though the summary holds them.
        // The changed count comes from the run and stays.
        QTest::newRow("a failed reading")
            << false << int(Load::Failed) << 5 << 8 << 2
            << QStringList{"—", "", "2 changed just now", "Speed settings on: —. 2 changed just now"};
    }

    void the_speed_card() {
        QFETCH(bool, portuguese);
        QFETCH(int, state);
        QFETCH(int, on);
        QFETCH(int, total);
        QFETCH(int, changed);
        kes::jobs::HomeState::Speed speed;
        speed.state = static_cast<kes::jobs::HomeState::Load>(state);
        speed.summary = kes::ui::bridge::common::speed_summary({std::uint32_t(on), std::uint32_t(total)});
        const auto card = kes::ui::bridge::result::change_count_text(speed, std::uint32_t(changed),
                                                                     portuguese ? Lang::PtBr : Lang::En);
        QTEST((QStringList{QString::fromStdString(card.value), QString::fromStdString(card.unit),
                           QString::fromStdString(card.caption), QString::fromStdString(card.label)}),
              "card");
    }

    void the_results_view_data() {
        QTest::addColumn<quint32>("admin_skipped");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("notes");
        // The {size} of the first step filled in: 5U << 20U bytes read as 5 MB.
        const QString steps_done = "Cleaned up 5 MB of junk files (temporary files and caches)";
        // Two skipped steps still make one administrator row, and its short text stands in for the
        // long note. Only "Not available" is left among the notes.
        QTest::newRow("steps skipped for rights")
            << quint32(2)
            << QStringList{steps_done, "Game Mode on",
                           "A few extra steps need administrator permission, so they were skipped. [admin]"}
            << "Not available";
        // With nothing skipped there is no short row, so the long note stays, separated from the
        // next by an empty line.
        QTest::newRow("nothing skipped keeps every note")
            << quint32(0) << QStringList{steps_done, "Game Mode on"}
            << QString(kLongAdminNote) + "\n\nNot available";
    }

    // The reporter's result through the bridge: rows in order, the administrator row last, and the
    // long administrator note left out only when the step list carries its short form.
    void the_results_view() {
        QFETCH(quint32, admin_skipped);
        PageWorld w(R"({"language": "en"})");
        w.install(std::make_shared<StepsOptimizer>());
        auto& bridge = w.g.resultBridge;
        // Hands the result straight to the page, as the end of a run does, so no run has to take
        // place.
        home::page_state()->show_result(two_step_result(admin_skipped));
        QVERIFY(w.g.windowBridge.resultsShown());
        QTEST(line_rows(bridge), "lines");
        QTEST(bridge.secondNotice(), "notes");
        QCOMPARE(bridge.withSkips(), admin_skipped > 0);
        QVERIFY(bridge.needsRestart());
        QCOMPARE(bridge.notice(), "Already set: Game Mode on, Junk cleaned");
        QCOMPARE(card_texts(bridge.junkCard()),
                 (QStringList{"5", " MB", "temporary files and caches",
                              "Junk cleaned: 5 MB. temporary files and caches"}));
        QCOMPARE(bridge.memoryCard().value + bridge.memoryCard().unit, "1.0 GB");
        // No speed reading has reached the page yet, so the card waits even though the result
        // already carries one applied change.
        QCOMPARE(bridge.speedCard().detail, "Checking…");
    }

    // Each fresh result starts the view again; a language switch rewrites every text of it and does not.
    void a_fresh_result_and_a_language_switch() {
        PageWorld w(R"({"language": "en"})");
        w.install(std::make_shared<StepsOptimizer>());
        auto& bridge = w.g.resultBridge;
        QStringList reveals;
        // Each result turns reveal off and then on again, so the view can start over even if it
        // was already showing.
        QObject::connect(&bridge, &kes::ui::globals::ResultBridge::revealChanged,
                         [&] { reveals << (bridge.reveal() ? "on" : "off"); });
        home::page_state()->show_result(two_step_result(1));
        QCOMPARE(bridge.shownCount(), 1);
        home::page_state()->show_result(two_step_result(0));
        QCOMPARE(bridge.shownCount(), 2);
        QCOMPARE(reveals, (QStringList{"off", "on", "off", "on"}));
        // The third result has the administrator row again, so that the language switch below has
        // all three kinds of line to rewrite.
        home::page_state()->show_result(two_step_result(1));
        QCOMPARE(line_rows(bridge).size(), 3);

        kes::ui::shell::language::request_language(*w.world.shell, Lang::PtBr);
        QTRY_VERIFY(w.world.shell->current_language == Lang::PtBr);
        // The switch rewrites the texts in place: the count stays at 3, and reveal has changed 6
        // times, twice for each of the three results.
        QCOMPARE(bridge.shownCount(), 3);
        QCOMPARE(reveals.size(), 6);
        QCOMPARE(
            line_rows(bridge),
            (QStringList{
                "Limpamos 5 MB de arquivos desnecessários (arquivos temporários e caches)",
                "Modo de Jogo ativado",
                "Algumas etapas extras precisam de permissão de administrador e foram puladas. [admin]"}));
        QCOMPARE(bridge.notice(), "Já estava assim: Modo de Jogo ativado, Lixo removido");
        QCOMPARE(bridge.secondNotice(), "Indisponível");
        QCOMPARE(card_texts(bridge.memoryCard()),
                 (QStringList{"1,0", " GB", "de 4 programas abertos",
                              "Memória liberada: 1,0 GB. de 4 programas abertos"}));
        QCOMPARE(bridge.junkCard().detail, "arquivos temporários e caches");
        QCOMPARE(bridge.speedCard().detail, "Verificando…");

        // The view closed keeps its result; a later switch still rewrites it.
        bridge.closeResults();
        QVERIFY(!w.g.windowBridge.resultsShown());
        kes::ui::shell::language::request_language(*w.world.shell, Lang::En);
        QTRY_VERIFY(w.world.shell->current_language == Lang::En);
        QCOMPARE(bridge.junkCard().detail, "temporary files and caches");
        QCOMPARE(bridge.shownCount(), 3);
    }

    // A speed reading that arrives while the view is shown turns its card into the count, with no new
    // result.
    void a_speed_reading_rewrites_the_speed_card() {
        PageWorld w(R"({"language": "en"})");
        // Set before the install, so whichever reading comes first already returns 5 of 8.
        w.data->speed = kes::ui::bridge::common::speed_summary({5, 8});
        w.install(std::make_shared<StepsOptimizer>());
        auto& bridge = w.g.resultBridge;
        home::page_state()->show_result(two_step_result(0));
        home::page_state()->home_data->request({kes::jobs::HomeKind::Speed}, true);
        // The reading is a job, so the card changes later. The "1 was changed" comes from the
        // result shown before it, which the page must have kept.
        QTRY_COMPARE(bridge.speedCard().value, "5");
        QCOMPARE(card_texts(bridge.speedCard()),
                 (QStringList{"5", " of 8", "1 was changed just now",
                              "Speed settings on: 5 of 8. 1 was changed just now"}));
        QCOMPARE(bridge.shownCount(), 1);
    }

    // A damaged changes.json at start: the warning names the file it was set aside as and its folder,
    // in the language in use, once.
    void a_damaged_undo_log_at_start() {
        PageWorld w(R"({"language": "en"})");
        // Written before the install, because the first look at the undo log follows from it.
        w.world.write(ShellWorld::kDataDir, "changes.json", "{not json");
        w.install(std::make_shared<home::MachineOptimizeProvider>(w.world.shell->ctx));
        auto& bridge = w.g.homeBridge;
        QTRY_VERIFY(!bridge.statusMessage().isEmpty());
        // The ending of the name varies, so the test finds the file on the drive and expects the
        // message to name exactly that one.
        const QStringList aside =
            QDir(w.world.host(ShellWorld::kDataDir)).entryList({"changes.json.bad-*"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        const QString folder = ShellWorld::kDataDir;
        QCOMPARE(
            bridge.statusMessage(),
            "Your list of changes to undo was damaged, so a new one was started. Changes made before now "
            "can't be undone from this app. The old list was kept as " +
                aside.front() + " in " + folder + ".");
        // Kind 2 sets this warning apart from an ordinary message: the text is there, yet
        // hasStatusMessage stays false.
        QCOMPARE(bridge.statusMessageKind(), 2);
        QVERIFY(!bridge.hasStatusMessage());
        QVERIFY(!bridge.canUndo());

        // The notice has to be rewritten with the same file name and folder, so it must keep them
        // apart from the sentence around them.
        kes::ui::shell::language::request_language(*w.world.shell, Lang::PtBr);
        QTRY_VERIFY(w.world.shell->current_language == Lang::PtBr);
        QCOMPARE(
            bridge.statusMessage(),
            "Sua lista de alterações para desfazer estava danificada, então começamos uma nova. Alterações "
            "feitas antes disso não podem ser desfeitas por este aplicativo. A lista antiga foi guardada "
            "como " +
                aside.front() + " em " + folder + ".");
        // Shown once: the problem is gone for the next look.
        home::page_state()->notice.reset();
        // Looks again after the notice was cleared. Nothing may come back, or the warning would
        // return at every visit to the page.
        home::page_state()->show_undo_log_problem({});
        QVERIFY(!home::page_state()->notice);
    }

    // With the undo log's lock held by another process, neither the page's first look, nor a later
    // one, nor an undo holds the window: an event posted meanwhile is answered before the count of what
    // an undo would put back arrives. The page then says the list couldn't be opened, nothing is put
    // back, and once the lock is free the next look finds what can be undone.
    void a_held_undo_log_lock_does_not_hold_the_window() {
        const QString cant_open =
            "Your undo list couldn't be opened right now, so nothing was changed. Another "
            "program may be using it. Please try again in a moment.";
        PageWorld w(R"({"language": "en"})");
        auto& history = *w.world.shell->ctx.history;
        // Recorded while the lock is still free; with the lock held, the entry could not be set up
        // this way.
        QVERIFY(kes::undo::history::record(history, {{}, "t", "gaming", "optimize", std::string("a")}).ok());
        const QString lock = w.world.host(ShellWorld::kDataDir) + "/changes.json.lock";
        auto& bridge = w.g.homeBridge;
        // What the page shows when the UI thread next answers an event.
        const auto next_answer = [&] {
            // Gives the message and the offer as they stand on the very next turn of the event
            // loop. If the window were held by the lock, the answer would come only after the
            // count, and would show it.
            std::optional<std::pair<QString, bool>> seen;
            QTimer::singleShot(0, [&] { seen.emplace(bridge.statusMessage(), bridge.canUndo()); });
            // The inner lambda is needed because QTRY_VERIFY leaves with a plain return on
            // failure, which a function that returns a value does not allow.
            [&] { QTRY_VERIFY(seen); }();
            // If no answer came, "-" stands in, which matches none of the expected texts.
            return seen.value_or(std::pair{QString("-"), false});
        };

        // Taken before the install, so the page's very first look at the log meets the lock.
        auto holder = std::make_unique<LockHolder>(lock);
        w.install(std::make_shared<home::MachineOptimizeProvider>(w.world.shell->ctx));
        // No message and no offer yet: the window has answered while the look is still waiting for
        // the lock.
        QCOMPARE(next_answer(), (std::pair{QString(), false}));
        QTRY_COMPARE_WITH_TIMEOUT(bridge.statusMessage(), cant_open, 20000);
        QVERIFY(!bridge.canUndo());

        holder.reset();
        // Showing the page again is what asks for a new count; freeing the lock alone does not
        // change the page.
        home::on_page_shown();
        QTRY_VERIFY_WITH_TIMEOUT(bridge.canUndo(), 20000);

        holder = std::make_unique<LockHolder>(lock);
        // The old message is cleared, so the same text further down can only come from the new
        // look.
        home::page_state()->notice.reset();
        home::page_state()->set_status_text();
        home::on_page_shown();
        // The offer from the earlier look stands until the new one has an answer. Only the failed
        // look then withdraws it.
        QCOMPARE(next_answer(), (std::pair{QString(), true}));
        QTRY_COMPARE_WITH_TIMEOUT(bridge.statusMessage(), cant_open, 20000);
        QVERIFY(!bridge.canUndo());

        // Called on the bridge although the offer is gone, to show that the undo itself copes with
        // the held lock as well: it starts, gives up and says why.
        bridge.undoAll();
        QVERIFY(bridge.running());
        QTRY_VERIFY_WITH_TIMEOUT(!bridge.running(), 20000);
        QCOMPARE(bridge.statusMessage(), cant_open);
        holder.reset();
        // The entry is still pending, so the failed undo neither put it back nor marked it.
        QCOMPARE(kes::undo::history::pending_entries(history, std::nullopt, "optimize").value().size(),
                 std::size_t(1));
        home::on_page_shown();
        QTRY_VERIFY_WITH_TIMEOUT(bridge.canUndo(), 20000);
    }

    void the_other_account_notice_data() {
        QTest::addColumn<bool>("other_user");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("portuguese");
        // The notice depends on the account and not on the rights alone, since the settings that
        // change belong to whoever the program runs as.
        QTest::newRow("elevated as another user")
            << true
            << "You're running as a different administrator account. Settings will change for that account, "
               "not yours."
            << "Você está usando outra conta de administrador. As configurações vão mudar para essa conta, "
               "não para a sua.";
        // With the same user the text is empty in both languages, so a switch must not bring the
        // notice up.
        QTest::newRow("the same user") << false << ""
                                       << "";
    }

    void the_other_account_notice() {
        QFETCH(bool, other_user);
        // Only other_user is passed; the world derives the elevation from it.
        PageWorld w(R"({"language": "en"})", other_user);
        w.install(std::make_shared<StepsOptimizer>());
        QTEST(w.g.homeBridge.adminAccountNotice(), "english");
        kes::ui::shell::language::request_language(*w.world.shell, Lang::PtBr);
        QTRY_VERIFY(w.world.shell->current_language == Lang::PtBr);
        QTEST(w.g.homeBridge.adminAccountNotice(), "portuguese");
    }
};

// Gives back the result of qExec, which is 0 when every test passed, so that a caller can combine
// several suites into one exit code.
int run_home_page_tests(int argc, char** argv) {
    HomePageTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "page_test.moc"

/*
 * Tests the Home page bridge as the window sees it: the properties for title, gauge, steps, status
 * and dialogs, and what a run or an undo leaves in the settings and the undo log. PageWorld
 * installs the bridge over a shell of a simulated PC, with either a small scripted optimizer or
 * the real one. Tests call a bridge method, a flow or the page state directly, wait for a property
 * to change, then read the other properties and the stored data. Runs work on their own threads
 * and report back through the event loop, so outcomes are waited for, while the switch to running
 * can be checked straight away.
 */
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <atomic>

#include "base/pyjson.h"
#include "bridge/home.h"
#include "bridge/home_provider.h"
#include "shell/start_flow.h"
#include "support/driver_export.h"
#include "support/home_fakes.h"
#include "support/shell_world.h"
#include "support/suites.h"
#include "undo/history.h"

namespace home = kes::ui::bridge::home;
using kes::i18n::Lang;
using kes::i18n::Msg;

namespace {

// An optimisation that reports its first and last step, then fails or succeeds as told.
class StepsOptimizer final : public kes::bridge::home::OptimizeProvider {
public:
    // Read on the job's thread, so it is set before the flow starts.
    bool error = false;

    kes::Result<kes::optimizer::OptimizeResult, std::string>
    run_optimization(bool, const kes::bridge::home::RunProgress& progress) override {
        // The steps come before the error check, so a failing run has already moved the display
        // when it fails.
        progress(0, Msg::text("Freeing up memory…"));
        progress(6, Msg::text("Done"));
        if (error) return kes::fail(std::string("the engine broke"));
        return kes::optimizer::OptimizeResult{};
    }
    // Reports no steps and an empty summary. Together with the two counts below it says there is
    // nothing to undo, and an undo asked for through the bridge is still attempted.
    kes::optimizer::UndoSummary undo_all(const kes::optimizer::UndoProgress&) override { return {}; }
    std::size_t undoable_count() override { return 0; }
    bool has_undoable() override { return false; }
};

// The Home bridge installed over a shell of the simulated PC.
struct PageWorld {
    // Comes before world, whose starter copies this pointer while world is being built.
    std::shared_ptr<std::atomic<bool>> refuse = std::make_shared<std::atomic<bool>>(false);
    ShellWorld world;
    // A reference into world, so it must be declared after it. It saves the tests from spelling
    // out the longer path.
    kes::ui::globals::SharedGlobals& g = world.globals;
    HeldSamplers samplers;

    // The flag is looked up on every start, so a test can install the page normally and refuse
    // threads afterwards.
    explicit PageWorld(const char* settings = "{}")
        : world({.settings = settings,
                 .starter = [refuse = refuse](std::size_t stack,
                                              std::function<void()> body) -> kes::Result<void, std::string> {
                     if (*refuse) return kes::fail(std::string("no threads left"));
                     return kes::tasks::platform_thread_starter()(stack, std::move(body));
                 }}) {}
    ~PageWorld() {
        *refuse = false;
        // The wait is long because a real optimisation of the simulated PC may still be running.
        // The states are uninstalled after it, so that jobs which are just ending still find them.
        QTRY_VERIFY_WITH_TIMEOUT(!world.shell->tasks->registry()->jobs_running(), 60000);
        home::install_run_state(nullptr);
        home::install_page_state(nullptr);
    }

    // Separate from the constructor so that a test can fill the undo log first: what can be undone
    // shows on the page right after this call. The readings are fakes in every test; only the
    // provider differs.
    void install(std::shared_ptr<kes::bridge::home::OptimizeProvider> provider) {
        home::install(world.shell, std::move(provider),
                      kes::tasks::HomeTasks::make(std::make_shared<FakeHomeData>(), world.shell->ctx.clock,
                                                  *world.shell->tasks),
                      {nullptr, samplers.maker(world.shell->ctx.runner, world.shell->ctx.clock)});
    }
    // Reads the file from disk and not the settings in memory. "-" stands for a file that could
    // not be opened, so a check that a key is absent also holds when nothing was written.
    QString ui_json() const {
        QFile file(world.host(ShellWorld::kDataDir) + "/ui.json");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString("-");
    }
    // Joins each button as id:style:label, in dialog order, so one list comparison covers order,
    // look and text.
    QStringList button_ids() const {
        QStringList ids;
        for (const auto& button : g.dialogBridge.dialog().buttons)
            ids << button.id + ":" + button.style + ":" + button.label;
        return ids;
    }
};

} // namespace

class HomePageTest : public QObject {
    Q_OBJECT

private slots:
    void the_progress_display() {
        PageWorld w;
        w.install(std::make_shared<StepsOptimizer>());
        const auto page = home::page_state();
        auto& bridge = w.g.homeBridge;
        // A notice left from an earlier undo, put there so that the next step can show that a run
        // takes it off the page.
        page->notice = home::StatusNotice{Msg::text("Everything was already back the way it was."), 0, false};
        page->set_status_text();
        QCOMPARE(bridge.statusMessageKind(), 1);

        page->run_mode(home::kOptimizing, 0);
        // Starting a run replaces the notice: the kind goes from 1 to 0 without the test clearing
        // it.
        QCOMPARE(bridge.statusMessageKind(), 0);
        QVERIFY(bridge.running());
        QCOMPARE(bridge.runTitle(), "Optimizing your PC…");
        QCOMPARE(bridge.progressSteps().size(), 6);
        QCOMPARE(bridge.progressSteps().last(), "Wrapping up");
        QVERIFY(bridge.showProgressSteps());
        QCOMPARE(bridge.gaugeLabel(), "Current step");
        QVERIFY(!bridge.live());
        // The value and the detail are joined to check both at once: "1" and "/6". The gauge
        // already shows the first step although no step has been reported, which is why the index
        // is still -1.
        QCOMPARE(bridge.gaugeValue() + bridge.gaugeDetail(), "1/6");
        QCOMPARE(bridge.progressStepIndex(), -1);

        // Steps are counted from 0, so step 1 reads "Step 2 of 6".
        page->step(1, "Cleaning up junk files…");
        QCOMPARE(bridge.progressStepText(), "Step 2 of 6");
        QCOMPARE(bridge.progressStepDetail(), " · Cleaning up junk files…");
        QCOMPARE(bridge.progressStepFull(), "Step 2 of 6 · Cleaning up junk files…");
        QCOMPARE(bridge.progressStepBare(), "Cleaning up junk files…");
        // One of six steps is complete, 100/600 or about 0.167. The expected value goes through
        // float because the property has float precision, and a plain double would differ in the
        // last digits.
        QCOMPARE(bridge.progressFraction(), double(float(100.0 / 600.0)));
        QCOMPARE(bridge.gaugeFraction(), bridge.progressFraction());

        page->run_mode(home::kIdle, 0);
        QVERIFY(!bridge.running());
        // A step that arrives after the display went idle is dropped: the text stays at "Step 2 of
        // 6" where step 4 would have given "Step 5 of 6".
        page->step(4, "Setting up for gaming…");
        QCOMPARE(bridge.progressStepText(), "Step 2 of 6");

        kes::ui::language::apply_language(*w.world.shell, Lang::PtBr);
        // A count of 0 is shown as a total of 1, so the gauge reads "/1" and not "/0". The list of
        // named steps belongs to an optimisation and stays hidden for an undo.
        page->run_mode(home::kUndoing, 0);
        QCOMPARE(bridge.runTitle(), "Desfazendo…");
        QVERIFY(!bridge.showProgressSteps());
        QCOMPARE(bridge.gaugeDetail(), "/1");
        QCOMPARE(bridge.gaugeLabel(), "Etapa atual");

        // An undo started from the results view shows its progress as a note there. The Home title
        // keeps the text of the undo before it, and going idle takes the note away.
        page->run_mode(home::kUndoingFromResults, 2);
        QCOMPARE(w.g.resultBridge.statusNote(), "Restaurando tudo…");
        QVERIFY(w.g.resultBridge.hasStatusNote());
        QCOMPARE(bridge.runTitle(), "Desfazendo…");
        page->run_mode(home::kIdle, 0);
        QVERIFY(!w.g.resultBridge.hasStatusNote());
    }

    // "body" is the message when the dialog opens and "copied" the one after the copy button. The
    // rows differ in how the failure comes about, but the English ones must all end in the same
    // dialog.
    void a_failed_run_ends_in_the_failure_dialog_data() {
        QTest::addColumn<bool>("undo");
        QTest::addColumn<bool>("refuse_threads");
        QTest::addColumn<bool>("portuguese");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("copied");
        QTest::addColumn<QStringList>("buttons");
        // Written in the id:style:label form that button_ids() builds.
        const QStringList en = {"folder:link:Open log folder", "copy:text:Copy details", "ok:filled:OK"};
        const QString lead = "Anything it already changed can still be undone from the main screen.\n\n";
        QTest::newRow("the provider fails")
            << false << false << false << "Something went wrong and the app stopped partway."
            << lead + "Copy details: Stays on this PC until you paste it somewhere."
            << lead + "Details copied. Stays on this PC until you paste it somewhere." << en;
        QTest::newRow("the job's thread is refused")
            << false << true << false << "Something went wrong and the app stopped partway."
            << lead + "Copy details: Stays on this PC until you paste it somewhere."
            << lead + "Details copied. Stays on this PC until you paste it somewhere." << en;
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
        provider->error = true;
        w.install(provider);
        if (portuguese) kes::ui::language::apply_language(*w.world.shell, Lang::PtBr);
        kes::ui::shell::Shell& shell = *w.world.shell;
        // Replaces the clipboard, so the test does not depend on a real one. Returning true makes
        // the copy count as successful, which the "Details copied" text needs.
        shell.clipboard_write = [](const std::string&) { return true; };
        // Connected before the flow starts, since the display may be switched on before the call
        // returns.
        QSignalSpy running(&w.g.homeBridge, &kes::ui::globals::HomeBridge::runningChanged);
        *w.refuse = refuse_threads;

        if (undo)
            w.g.homeBridge.undoAll();
        else
            home::start_optimization_flow(false);
        // The dialog is the last thing a failed flow brings up, so the display and the starting
        // flag can be read once it is there.
        QTRY_VERIFY_WITH_TIMEOUT(shell.current_dialog.has_value(), 15000);
        QCOMPARE(running.count(), 2); // shown, then back to idle
        QVERIFY(!w.g.homeBridge.running());
        QVERIFY(!w.g.windowBridge.resultsShown());
        // Left set, this flag would turn away the next press, so a failure has to clear it too.
        QVERIFY(!home::run_state()->starting);
        QTEST(w.g.dialogBridge.dialog().title, "title");
        QTEST(w.g.dialogBridge.dialog().message, "body");
        QCOMPARE(w.g.dialogBridge.dialog().kind, "warning");
        // Both ids are "ok", so confirming and dismissing the dialog do the same thing.
        QCOMPARE(w.g.dialogBridge.dialog().defaultId + w.g.dialogBridge.dialog().cancelId, "okok");
        QTEST(w.button_ids(), "buttons");

        // Copying leaves the dialog open, and a second press must give the same message again
        // instead of adding to it.
        for (int press = 0; press < 2; ++press) {
            kes::ui::shell::on_dialog_answered(shell, "copy");
            QVERIFY(shell.current_dialog.has_value());
            QTEST(w.g.dialogBridge.dialog().message, "copied");
        }
        kes::ui::shell::on_dialog_answered(shell, "ok");
        QVERIFY(!shell.current_dialog.has_value());
        // A failed run leaves neither a run time in the file nor a result to show.
        QVERIFY(!w.ui_json().contains("last_optimized"));
        QVERIFY(!home::current_result());
    }

    void the_run_time_goes_into_ui_json_data() {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QStringList>("keys");
        // The key order is what these rows check: a new key goes to the end, while an existing one
        // keeps its place and has just its value replaced.
        QTest::newRow("appended") << R"({"language": "pt-BR", "sidebar": "wide"})"
                                  << QStringList{"language", "sidebar", "last_optimized"};
        QTest::newRow("replaced in place")
            << R"({"last_optimized": 12.5, "language": "en"})" << QStringList{"last_optimized", "language"};
    }

    void the_run_time_goes_into_ui_json() {
        QFETCH(QString, settings);
        // A named variable, because constData() points into it and the constructor below reads the
        // text through that pointer.
        const QByteArray text = settings.toUtf8();
        PageWorld w(text.constData());
        w.install(std::make_shared<StepsOptimizer>());
        // A double holds this value exactly, quarter included, so it must come back from the file
        // unchanged. At this size neighbouring float values lie 128 apart, so a detour through
        // float would show.
        home::page_state()->set_last_optimized(1741564800.25);
        const kes::pyjson::JsonObject saved = w.world.saved_settings();
        QStringList keys;
        for (const kes::pyjson::JsonEntry& entry : saved.entries)
            keys << QString::fromStdString(entry.key.text());
        QTEST(keys, "keys");
        QCOMPARE(kes::settings::last_optimized(saved), 1741564800.25);
    }

    // Four entries of the undo log put back from the Home page's link: the display counts them and
    // stops at three quarters, then the summary takes its place.
    void undo_all_from_home_counts_the_entries() {
        PageWorld w(R"({"language": "en"})");
        auto& history = *w.world.shell->ctx.history;
        // Four entries with the source "optimize" and, after them, one with the source "advanced".
        // The undo covers the first four only, so the counter must say "of 4" and not "of 5".
        for (const char* key : {"a", "b", "c", "d"})
            QVERIFY(kes::history::record(history, {{}, "t", "gaming", "optimize", std::string(key)}).ok());
        QVERIFY(kes::history::record(history, {{}, "t", "advanced", "advanced", "e"}).ok());
        // Installed after the log was filled, so the link to undo is offered at once.
        w.install(std::make_shared<home::MachineOptimizeProvider>(w.world.shell->ctx));
        auto& bridge = w.g.homeBridge;
        QVERIFY(bridge.canUndo());
        QStringList counters;
        // Gathers each text as it changes, because the steps may pass faster than a test could
        // poll for them.
        QObject::connect(&bridge, &kes::ui::globals::HomeBridge::progressStepTextChanged,
                         [&] { counters << bridge.progressStepText(); });
        QList<double> ends; // the fraction shown as the display goes
        QObject::connect(&bridge, &kes::ui::globals::HomeBridge::runningChanged, [&] {
            // Read at the moment the display goes idle. The last step reported is number 3 of 4,
            // counted from 0, and that gives 3/4; an undo has no closing step that would bring it
            // to 1.
            if (!bridge.running()) ends << bridge.progressFraction();
        });

        bridge.undoAll();
        QVERIFY(bridge.running());
        QCOMPARE(bridge.runTitle(), "Undoing…");
        QVERIFY(!bridge.showProgressSteps());
        QTRY_VERIFY_WITH_TIMEOUT(!bridge.running(), 30000);
        QCOMPARE(counters, (QStringList{"Step 1 of 4", "Step 2 of 4", "Step 3 of 4", "Step 4 of 4"}));
        QCOMPARE(bridge.progressStepFull(), "Step 4 of 4 · Putting things back…");
        QCOMPARE(ends, QList<double>{0.75});
        QCOMPARE(bridge.statusMessage(), "Everything is back the way it was. Restart to finish.");
        QCOMPARE(bridge.statusMessageKind(), 1);
        QVERIFY(!bridge.canUndo());
        // The entry switched by hand stays.
        const auto pending = kes::history::pending_entries(history, std::nullopt, std::nullopt);
        QCOMPARE(pending.size(), std::size_t(1));
        QCOMPARE(kes::history::entry_source(pending.front()), "advanced");
    }

    void undo_all_with_nothing_pending_says_so() {
        PageWorld w(R"({"language": "pt-BR"})");
        w.install(std::make_shared<home::MachineOptimizeProvider>(w.world.shell->ctx));
        kes::ui::language::apply_language(*w.world.shell, Lang::PtBr);
        // With an empty log the undo still goes through the display, and the page says that there
        // was nothing to put back instead of announcing a restart.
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
        w.install(std::make_shared<home::MachineOptimizeProvider>(w.world.shell->ctx));
        const auto shell = w.world.shell;
        const QString root = w.world.root.path();
        // The lambda holds its own pointer to the shell. The start flow asks for confirmation
        // first and is given the optimisation as the function to call after that.
        w.g.homeBridge.installRunOptimization(
            [shell] { kes::ui::start_flow::on_run_optimization(shell, home::start_optimization_flow); });
        // Both hives as they were before the run, for a byte by byte comparison at the end. An
        // empty export would make that comparison meaningless, so it is ruled out here.
        const QByteArray user = driver_export(root, "HKCU", "");
        const QByteArray machine = driver_export(root, "HKLM", "");
        QVERIFY(!user.isEmpty() && !machine.isEmpty());

        w.g.homeBridge.runOptimization();
        QTRY_VERIFY(shell->current_dialog.has_value());
        kes::ui::shell::on_dialog_answered(*shell, "continue");
        QTRY_VERIFY_WITH_TIMEOUT(w.g.windowBridge.resultsShown(), 60000);
        // Makes sure the optimisation really changed something; without this, an undo that did
        // nothing would pass the comparison below.
        QVERIFY(driver_export(root, "HKCU", "") != user);
        const std::size_t changed =
            kes::history::pending_entries(*shell->ctx.history, std::nullopt, "optimize").size();
        QVERIFY(changed > 0);

        // Attached after the optimisation, so its own two changes of the property are not counted.
        QSignalSpy running(&w.g.homeBridge, &kes::ui::globals::HomeBridge::runningChanged);
        if (from_results) {
            w.g.resultBridge.undoAll();
            // The note is there as soon as the call returns; it has to be read before the undo
            // ends, which clears it.
            QCOMPARE(w.g.resultBridge.statusNote(), "Putting everything back…");
        } else {
            // Closed as the results view closes: the link comes back with what there is to undo.
            kes::ui::shell::set_results_shown(*shell, false);
            home::page_state()->refresh_can_undo();
            QVERIFY(w.g.homeBridge.canUndo());
            w.g.homeBridge.undoAll();
            QVERIFY(w.g.homeBridge.running());
        }
        // The status message comes with the summary, so it marks the end in both rows. Waiting for
        // running to drop would not work from the results view, where it does not change at all.
        QTRY_VERIFY_WITH_TIMEOUT(!w.g.homeBridge.statusMessage().isEmpty(), 60000);
        // From Home the display goes on and off, two changes. From the results view it stays off,
        // and the note is the only sign of progress.
        QCOMPARE(running.count(), from_results ? 0 : 2);
        // Closed in both rows: from Home the test did it, from the results view the undo did.
        QVERIFY(!w.g.windowBridge.resultsShown());
        QVERIFY(!w.g.resultBridge.hasStatusNote());
        QCOMPARE(w.g.homeBridge.statusMessage(), "Everything is back the way it was. Restart to finish.");
        QVERIFY(!w.g.homeBridge.canUndo());
        QCOMPARE(driver_export(root, "HKCU", ""), user);
        QCOMPARE(driver_export(root, "HKLM", ""), machine);

        // changes.json, as it is on disk, marks every entry of the run undone.
        const auto entries = kes::history::entries(*shell->ctx.history);
        std::size_t undone = 0;
        for (const kes::pyjson::JsonObject& entry : entries) {
            // Undone entries stay in the log and are marked, not removed. The flag may be absent,
            // so the pointer is checked before its value is.
            const kes::pyjson::JsonValue* flag = entry.find("undone");
            if (kes::history::entry_source(entry) == "optimize" && flag && kes::pyjson::truthy(*flag))
                ++undone;
        }
        // Matches the number of pending entries counted before the undo, so none was skipped.
        QCOMPARE(undone, changed);
        QVERIFY(kes::history::pending_entries(*shell->ctx.history, std::nullopt, std::nullopt).empty());
    }

    // The real optimisation over the simulated PC, started from the Home page's callback as the program
    // wires it.
    void an_optimisation_on_the_simulated_pc() {
        PageWorld w(R"({"language": "en"})");
        w.install(std::make_shared<home::MachineOptimizeProvider>(w.world.shell->ctx));
        const auto shell = w.world.shell;
        w.g.homeBridge.installRunOptimization(
            [shell] { kes::ui::start_flow::on_run_optimization(shell, home::start_optimization_flow); });
        QSignalSpy running(&w.g.homeBridge, &kes::ui::globals::HomeBridge::runningChanged);

        w.g.homeBridge.runOptimization();
        QTRY_VERIFY(shell->current_dialog.has_value());
        QCOMPARE(w.g.dialogBridge.dialog().title, "Run the full optimization?");
        // The run starts with this answer, not with the button press; until then only the dialog
        // is up.
        kes::ui::shell::on_dialog_answered(*shell, "continue");
        QTRY_VERIFY_WITH_TIMEOUT(w.g.windowBridge.resultsShown(), 60000);

        // Once on and once off. The results view may open only for a run whose display has ended.
        QCOMPARE(running.count(), 2);
        QVERIFY(!w.g.homeBridge.running());
        // The final step stands outside the count: it shows "Done" without "Step … of 6" and fills
        // the gauge, 6 of 6 being 1.0.
        QCOMPARE(w.g.homeBridge.progressStepFull(), "Done");
        QCOMPARE(w.g.homeBridge.progressFraction(), 1.0);
        QVERIFY(home::current_result());
        // A result with nothing applied would still open the view, so the count is checked on its
        // own.
        QVERIFY(home::current_result()->applied > 0);
        const auto entries = kes::history::pending_entries(*shell->ctx.history, std::nullopt, "optimize");
        QVERIFY(!entries.empty());
        QVERIFY(QFile::exists(w.world.host(ShellWorld::kDataDir) + "/changes.json"));
        const auto stored = kes::settings::last_optimized(w.world.saved_settings());
        // Checked before it is dereferenced in the next comparison, which requires the saved time
        // and the one held in memory to be the same.
        QVERIFY(stored);
        QCOMPARE(home::page_state()->home_data->snapshot().last_optimized,
                 (kes::tasks::LastOptimized{true, *stored}));
    }
};

// Hands back the result of QTest::qExec, 0 when everything passed, so the caller can combine
// suites.
int run_home_page_tests(int argc, char** argv) {
    HomePageTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "home_page_test.moc"

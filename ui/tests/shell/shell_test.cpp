/*
 * Drives the shell's handlers over a simulated Windows and checks the outcome in three places: the
 * window's own properties, the bridges it is bound to, and the settings file on disk. A handler
 * changes the window and the bridges at once, so those are compared directly; the file is written
 * away from the UI thread, so its content is waited for. Faults are put in place before the change
 * that has to meet them. Tests with a table take their rows from the function of the same name
 * ending in _data. Where nothing is expected to happen, several tests first let the posted work
 * run, as an early look would prove nothing.
 */
#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "base/settings.h"
#include "bridge/advanced/junk_options.h"
#include "cleanup/catalogue.h"
#include "cleanup/run.h"
#include "shell/start_flow.h"
#include "support/faulty_fs.h"
#include "support/fixed_spi.h"
#include "support/loaded_window.h"
#include "support/lock_holder.h"
#include "support/log_capture.h"
#include "support/posted.h"
#include "support/shell_world.h"
#include "support/suites.h"
#include "tray/auto_release.h"

using kes::ui::shell::Page;
using kes::ui::shell::Shell;
namespace globals = kes::ui::globals;

namespace {

// The shell world with Windows animations as told.
struct World : ShellWorld {
    // The animation answer is fixed here and handed over as the context's spi, which is why spi()
    // below may cast back to FixedSpi without a check. A test that put another object in ctx.spi
    // would break that cast. The settings text is the JSON the world starts from, so "{}" means
    // that no preference has been stored.
    explicit World(bool animations = true, const char* settings = "{}", bool elevated = false)
        : ShellWorld(
              {.settings = settings, .elevated = elevated, .spi = std::make_shared<FixedSpi>(animations)}) {}

    const FixedSpi& spi() const { return static_cast<const FixedSpi&>(*shell->ctx.spi); }
    // Read from the window's property and not from the shell's own state, so a test sees what was
    // really handed to the window.
    bool collapsed() const { return window()->property("sidebarCollapsed").toBool(); }
    bool animate() const { return window()->property("sidebarAnimated").toBool(); }
};

// Compared as the dialog's whole title, so any change of wording has to be made here too. The path
// is the simulated Windows one that a user would see, not the host folder in which the test's
// files lie.
const QString kNotSaved =
    "Your settings couldn't be saved to C:\\Users\\Bob\\AppData\\Local\\Kestrune\\ui.json. "
    "The app goes on using them and keeps trying to save them.";
const QString kLostOnExit = "Your latest settings couldn't be saved to "
                            "C:\\Users\\Bob\\AppData\\Local\\Kestrune\\ui.json, so they'll be lost when the "
                            "app closes.";

// What keeps the world's settings file from being written, by name, until it goes.
struct SaveFailure {
    // Has to be made before the change whose save is to fail. The branches work at different
    // depths: a real lock on the host file, a folder where the lock file belongs, or an error
    // returned by the faulty file system. A kind that matches no branch sets up no fault at all,
    // so the names here and in the test tables must stay the same.
    SaveFailure(const ShellWorld& world, FaultyFs& fs, const QString& kind) {
        const QString lock = world.host(ShellWorld::kDataDir) + "/ui.json.lock";
        if (kind == "held lock") holder = std::make_unique<LockHolder>(lock);
        // In place of the lock file an earlier write left.
        if (kind == "folder at the lock") {
            // A folder can't be made where a file of that name lies, so the lock file goes first.
            // The inner folder keeps the outer one from being empty, so it can't be cleared away
            // with a plain directory removal.
            QFile::remove(lock);
            made = QDir().mkpath(lock + "/keep");
        }
        if (kind == "no space")
            fs.fail_write = [](std::string_view) { return std::optional<kes::IoError>(disk_full()); };
        // Another process's lock, let go of before the next try.
        if (kind == "lock held for one try")
            fs.fail_lock = [once = std::make_shared<std::atomic<bool>>(true)](std::string_view) {
                // The first call swaps true for false and gets true back, so it fails with error
                // 33; the second gets false and goes through. The flag is atomic because the lock
                // is taken away from the UI thread, and shared because an atomic can't be copied
                // along with the lambda.
                return once->exchange(false)
                           ? std::optional<kes::IoError>(kes::IoError::from_os(33, "locked"))
                           : std::nullopt;
            };
    }
    std::unique_ptr<LockHolder> holder;
    // Checked by the tests right after construction, so that a setup that failed isn't mistaken
    // for the behaviour under test.
    bool made = true; // false when the folder couldn't be made
};

// Whether a clean-up run started now from the context would remove programming caches.
bool cleans_dev_caches(kes::Ctx ctx) {
    // Builds the clean-up's catalogue afresh from the context, as the setting stands at the time
    // of the call, and looks for the location by its English label. A changed label would make
    // this answer false for good; the test below therefore asks once with the switch on before it
    // relies on a false answer.
    const auto folders = kes::cleanup::resolve_folders(ctx, false);
    for (const auto& location : kes::cleanup::catalogue(*ctx.registry, folders))
        if (kes::i18n::render(location.label, kes::i18n::Lang::En) == "Programming caches") return true;
    return false;
}

// Once the UI thread has answered every call posted to it before now.
void answer_posted_calls() {
    // Waiting with QTRY_VERIFY runs the event loop, which delivers what was posted earlier. Call
    // this before checking that no dialog has come up: without it the check could pass just
    // because the call that raises the dialog hadn't been delivered yet.
    bool answered = false;
    QTimer::singleShot(0, [&] { answered = true; });
    QTRY_VERIFY(answered);
}

// One step of a window's life: a resize to width × height or, with width 0 and height -1, a toggle.
struct Step {
    int width;
    int height;
    // What must hold once the step is done. The two flags are separate because they don't move
    // together: at 1100 wide the layout is no longer compact, yet a sidebar collapsed at 1000
    // stays collapsed.
    bool compact;
    bool collapsed;
};
// Put in the height, as a resize to nothing is itself a step: {0, 0} is an empty resize, while {0,
// kToggle} is a click on the toggle.
constexpr int kToggle = -1;

// The accessible nodes under the window, in tree order; hidden items are left out.
QList<QAccessibleInterface*> accessible_nodes(QQuickWindow* window) {
    return accessible_tree(QAccessible::queryAccessibleInterface(window));
}

} // namespace

// Test table columns are stored by meta type, and this makes a list of steps one of them. The
// macro has to stand at global scope, outside the unnamed namespace that holds Step.
Q_DECLARE_METATYPE(QList<Step>)

class ShellTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the stored preference, the steps with the state expected after each of them,
    // and the text the file holds for the sidebar at the end. A "-" there means that the key isn't
    // in the file: an automatic collapse is not a choice and must not be saved as one.
    void window_size_rules_data() {
        QTest::addColumn<QString>("sidebar");
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<QString>("saved");
        // Traced: 1000 collapses the sidebar and makes the layout compact; 1100 ends the compact
        // layout but leaves the sidebar collapsed; 1120 brings it back. The gap keeps the sidebar
        // from flipping while a window is dragged to and fro around one width. The last step, an
        // empty resize, leaves everything as it was.
        QTest::newRow("narrowing collapses, 1120 restores") << "wide"
                                                            << QList<Step>{{1100, 740, false, false},
                                                                           {1000, 740, true, true},
                                                                           {1100, 740, false, true},
                                                                           {1120, 740, false, false},
                                                                           {0, 0, false, false}}
                                                            << "-";
        QTest::newRow("starting narrow collapses once")
            << "wide" << QList<Step>{{1000, 740, true, true}, {900, 740, true, true}} << "-";
        // Either side can make the layout compact: 1200 is wide enough, but a height of 690 is too
        // low. The second step sits exactly on both limits and must count as roomy, which catches
        // a comparison that takes in the limit itself.
        QTest::newRow("compact by height, not at exactly 1080 x 700")
            << "wide" << QList<Step>{{1200, 690, true, false}, {1080, 700, false, false}} << "-";
        // Opening the sidebar by hand overrides the automatic collapse for as long as the window
        // stays narrow, even when it shrinks further to 900. Growing to 1080 ends that override,
        // so the next narrowing to 1000 collapses it again. The click is a choice, so "wide" is
        // written, though it is also how the sidebar started.
        QTest::newRow("the toggle on an automatic collapse keeps it wide")
            << "wide"
            << QList<Step>{{1000, 740, true, true},
                           {0, kToggle, true, false},
                           {900, 740, true, false},
                           {1080, 740, false, false},
                           {1000, 740, true, true}}
            << "wide";
        // With a stored compact preference, width never opens the sidebar: 1300 is well past the
        // 1120 that restores an automatic collapse, and it still stays collapsed.
        QTest::newRow("a compact preference stays collapsed")
            << "compact" << QList<Step>{{1300, 740, false, true}, {1000, 740, true, true}} << "compact";
        QTest::newRow("toggling a compact preference")
            << "compact" << QList<Step>{{0, kToggle, false, false}, {0, kToggle, false, true}} << "compact";
    }

    // Runs with Windows animations off, so that after every step the animation flags can be
    // expected to be false. The sidebar is checked once before the first step too, since a stored
    // compact preference has to show before any resize arrives.
    void window_size_rules() {
        QFETCH(QString, sidebar);
        QFETCH(QList<Step>, steps);
        QFETCH(QString, saved);
        World world(false, sidebar == "wide" ? "{}" : "{\"sidebar\": \"compact\"}");
        QCOMPARE(world.collapsed(), sidebar != "wide");
        QCOMPARE(world.globals.windowBridge.compactLayout(), false);
        for (const Step& step : steps) {
            const QString where = QString("%1 x %2").arg(step.width).arg(step.height);
            if (step.height == kToggle) {
                kes::ui::shell::on_toggle_sidebar(*world.shell);
            } else {
                kes::ui::shell::on_window_resized(*world.shell, float(step.width), float(step.height));
            }
            QVERIFY2(world.globals.windowBridge.compactLayout() == step.compact, qPrintable(where));
            QCOMPARE(world.globals.windowBridge.contentInset(), step.compact ? 16.0 : 20.0);
            QVERIFY2(world.collapsed() == step.collapsed, qPrintable(where));
            QVERIFY(!world.animate());
            QVERIFY(!world.globals.windowBridge.sidebarAnimating());
        }
        // The steps above are checked at once, but the save reaches the file later, so this one is
        // waited for.
        QTRY_COMPARE(world.saved_text("sidebar"), saved);
    }

    // A resize to 0 x 0 must be dropped before it is recorded: the last width stays at 1000. Taken
    // at face value it would count as the narrowest window there is.
    void an_empty_resize_changes_nothing() {
        World world;
        kes::ui::shell::on_window_resized(*world.shell, 1000, 740);
        kes::ui::shell::on_window_resized(*world.shell, 0, 0);
        QCOMPARE(world.shell->window_size.last_width, 1000.0F);
    }

    // Goes through the window's own width change and signals instead of calling the handlers, so
    // it covers the wiring between the two. A width of 1000 alone is enough to collapse the
    // sidebar and make the layout compact, and the toggle then opens it again. The page arrives as
    // an int and is held in eight bits.
    void the_window_reports_its_size_and_page() {
        World world(false);
        world.window()->setWidth(1000);
        QVERIFY(world.collapsed());
        QVERIFY(world.globals.windowBridge.compactLayout());
        QVERIFY(QMetaObject::invokeMethod(world.window(), "pageChanged", Q_ARG(int, 4)));
        QCOMPARE(world.globals.windowBridge.currentPage(), quint8(4));
        QVERIFY(QMetaObject::invokeMethod(world.window(), "toggleSidebar"));
        QVERIFY(!world.collapsed());
    }

    // Needs animations on, and follows the timer through a restart: the flags go up with the first
    // toggle, stay up through the second and drop when the timer runs out. The two toggles also
    // cancel each other, so the sidebar ends open while the animation is still running.
    void a_toggle_animates_for_200_ms_after_the_last_one() {
        World world(true);
        kes::ui::shell::on_toggle_sidebar(*world.shell);
        QCOMPARE(world.spi().asked, 0x1042u);
        QVERIFY(world.collapsed());
        QVERIFY(world.animate());
        QVERIFY(world.globals.windowBridge.sidebarAnimating());
        QCOMPARE(world.shell->sidebar_timer.interval(), 200);
        // Lets at least 50 ms pass, since a restart couldn't be told from a timer that simply ran
        // on if nearly all of its time were left. A timer that has ended reports -1, which also
        // passes.
        QTRY_VERIFY(world.shell->sidebar_timer.remainingTime() < 150); // or it has already ended
        // The second toggle gives the full 200 ms again: more than was left, however long this thread
        // is held up between the readings.
        QElapsedTimer since;
        since.start();
        const int left = world.shell->sidebar_timer.remainingTime();
        kes::ui::shell::on_toggle_sidebar(*world.shell);
        QVERIFY(!world.collapsed());
        // With 140 ms left, a restart gives about 200 when the time passed since the reading is
        // added back, well over 165. A timer that merely ran on would add up to about 140 and
        // fail. If it had already ended, left is -1 and the restarted 200 still passes.
        QVERIFY(world.shell->sidebar_timer.remainingTime() + since.elapsed() > left + 25);
        QTRY_VERIFY(!world.globals.windowBridge.sidebarAnimating());
        QVERIFY(!world.animate());
    }

    // The spy counts changes of the flag, so it also catches an animation switched on and off
    // again within the toggle, which reading the flag afterwards would miss.
    void without_windows_animations_the_toggle_is_instant() {
        World world(false);
        QSignalSpy animating(&world.globals.windowBridge, &globals::WindowBridge::sidebarAnimatingChanged);
        kes::ui::shell::on_toggle_sidebar(*world.shell);
        QVERIFY(world.collapsed());
        QVERIFY(!world.animate());
        QCOMPARE(animating.count(), 0);
        QVERIFY(!world.shell->sidebar_timer.isActive());
    }

    // Hooks run in the order they were added. One added while the hooks are running waits for the
    // next showing: "startup 2" adds "startup 3" during the first showing, and it runs in the
    // second. That second showing adds yet another copy, which by the same rule doesn't run, so
    // the list holds exactly three names.
    void page_hooks_run_for_their_page_in_order() {
        World world;
        QStringList ran;
        Shell& shell = *world.shell;
        kes::ui::shell::add_page_hook(shell, Page::Startup, [&] { ran << "startup 1"; });
        kes::ui::shell::add_page_hook(shell, Page::Home, [&] { ran << "home"; });
        kes::ui::shell::add_page_hook(shell, Page::Startup, [&] {
            ran << "startup 2";
            kes::ui::shell::add_page_hook(shell, Page::Startup, [&] { ran << "startup 3"; });
        });
        kes::ui::shell::show_page(shell, Page::Home);
        // Showing Home on a fresh shell runs nothing, not even Home's own hook.
        QCOMPARE(ran, QStringList());
        kes::ui::shell::show_page(shell, Page::Startup);
        QCOMPARE(ran, (QStringList{"startup 1", "startup 2"}));
        // Leaves Startup, so that showing it below is a real change of page.
        kes::ui::shell::show_page(shell, Page::Monitor);
        QCOMPARE(world.globals.windowBridge.currentPage(), quint8(2));
        ran.clear();
        kes::ui::shell::show_page(shell, Page::Startup);
        QCOMPARE(ran, (QStringList{"startup 1", "startup 2", "startup 3"}));
    }

    // The window is deleted while the shell still lives, so the shell must notice that it is gone
    // and throw, rather than reach through a dead pointer.
    void the_shell_stops_once_its_window_is_gone() {
        World world;
        delete world.window();
        QVERIFY_THROWS_EXCEPTION(kes::base::panic::Panic,
                                 kes::ui::shell::show_page(*world.shell, Page::Apps));
    }

    // The stored value counts by its truth, not by its type: non-zero numbers, non-empty text and
    // non-empty objects mean answered, so even the text "no" does. 0.5 catches a conversion to a
    // whole number, which would make it 0, and NaN counts as answered because it isn't zero. A
    // missing key and null both mean that the question is still open.
    void admin_offer_truth_data() {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<bool>("answered");
        QTest::newRow("missing") << "{}" << false;
        QTest::newRow("null") << "{\"admin_offer_answered\": null}" << false;
        QTest::newRow("true") << "{\"admin_offer_answered\": true}" << true;
        QTest::newRow("false") << "{\"admin_offer_answered\": false}" << false;
        QTest::newRow("0") << "{\"admin_offer_answered\": 0}" << false;
        QTest::newRow("10") << "{\"admin_offer_answered\": 10}" << true;
        QTest::newRow("0.5") << "{\"admin_offer_answered\": 0.5}" << true;
        QTest::newRow("0.0") << "{\"admin_offer_answered\": 0.0}" << false;
        QTest::newRow("NaN") << "{\"admin_offer_answered\": NaN}" << true;
        QTest::newRow("empty text") << "{\"admin_offer_answered\": \"\"}" << false;
        QTest::newRow("text") << "{\"admin_offer_answered\": \"no\"}" << true;
        QTest::newRow("empty list") << "{\"admin_offer_answered\": []}" << false;
        QTest::newRow("object") << "{\"admin_offer_answered\": {\"a\": 1}}" << true;
    }

    void admin_offer_truth() {
        QFETCH(QString, settings);
        QFETCH(bool, answered);
        World world(true, settings.toUtf8().constData());
        QCOMPARE(kes::ui::shell::ShellHost(world.shell).admin_offer_answered(), answered);
    }

    // With the settings file's lock held by another process, a sidebar click changes the window at
    // once: the UI thread answers an event posted meanwhile while the file still waits for the lock.
    // The change is written once the lock is free.
    void a_held_settings_lock_does_not_hold_the_window() {
        World world(false);
        LockHolder holder(world.host(ShellWorld::kDataDir) + "/ui.json.lock");
        kes::ui::shell::on_toggle_sidebar(*world.shell);
        QVERIFY(world.collapsed());
        bool answered = false;
        QString saved_meanwhile;
        // The file is read inside the posted call, so the value belongs to the moment when the UI
        // thread answered. Read after the wait, it could already be a later state.
        QTimer::singleShot(0, [&] {
            answered = true;
            saved_meanwhile = world.saved_text("sidebar");
        });
        QTRY_VERIFY(answered);
        QCOMPARE(saved_meanwhile, QString("-"));
        // The wait after this is long because the writer may be between two tries when the lock
        // comes free.
        holder.release();
        QTRY_COMPARE_WITH_TIMEOUT(world.saved_text("sidebar"), QString("compact"), 20000);
    }

    // Ends in _data, so Qt Test doesn't run it as a test by itself; the table function below calls
    // it. The lock held for one try is left out, as its next try succeeds, while the test needs
    // more failures and a file that stays unchanged.
    void save_failures_data() {
        QTest::addColumn<QString>("failure");
        for (const char* failure : {"held lock", "folder at the lock", "no space"})
            QTest::newRow(failure) << QString(failure);
    }

    // While the settings file can't be written, a clean-up run obeys the switch as the window shows it,
    // and the window says once that the settings aren't saved.
    void the_clean_up_obeys_the_window_while_its_file_lags_data() { save_failures_data(); }
    void the_clean_up_obeys_the_window_while_its_file_lags() {
        QFETCH(QString, failure);
        const auto fs = std::make_shared<FaultyFs>();
        ShellWorld world({.settings = R"({"clean_dev_caches": true})", .fs = fs});
        // Shows that the switch is on and that the helper can see it, without which the false
        // answer further down would mean little.
        QVERIFY(cleans_dev_caches(world.shell->ctx));
        const SaveFailure failing(world, *fs, failure);
        QVERIFY(failing.made);
        kes::ui::bridge::advanced::junk_options::on_set_clean_dev_caches(*world.shell, nullptr, false);
        QTRY_COMPARE_WITH_TIMEOUT(world.globals.dialogBridge.dialog().title, kNotSaved, 20000);
        // Here file and window disagree on purpose: the file still says true, and a clean-up must
        // follow the false that the user sees. Reading the setting back from the file at that
        // point would remove caches the user has just chosen to keep.
        QVERIFY(kes::base::settings::flag(world.saved_settings(), "clean_dev_caches"));
        QVERIFY(!cleans_dev_caches(world.shell->ctx));
        // Two more tries fail, and no second note follows.
        const int tried = fs->locks;
        // Tries are counted where the lock is taken, which every kind of failure here passes
        // through. Two more are needed because the count goes up at the start of a try: once the
        // second has begun, the first is over. The posted calls are then answered, so that a
        // second note, had one been sent, would be in the queue by now.
        QTRY_VERIFY_WITH_TIMEOUT(fs->locks >= tried + 2, 20000);
        answer_posted_calls();
        QVERIFY(world.shell->dialog_queue.empty());
        QCOMPARE(world.globals.dialogBridge.dialog().title, kNotSaved);
    }

    // Closing the window, or reopening it as administrator, with a setting not yet in the file writes it
    // first, within the writer's wait; when it can't be written, the window says so and goes once that is
    // answered.
    void closing_writes_the_settings_or_says_they_are_lost_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("road");
        for (const char* failure : {"held lock", "folder at the lock", "no space", "lock held for one try"})
            for (const char* road : {"close", "reopen as administrator"})
                QTest::newRow(qPrintable(QString("%1, %2").arg(failure, road)))
                    << QString(failure) << QString(road);
    }
    void closing_writes_the_settings_or_says_they_are_lost() {
        QFETCH(QString, failure);
        QFETCH(QString, road);
        // The lock held for one try is the case that recovers: a later try gets the setting into
        // the file, so leaving must go through without a word.
        const bool lost = failure != "lock held for one try";
        const auto fs = std::make_shared<FaultyFs>();
        ShellWorld world({.settings = R"({"sidebar": "wide"})", .fs = fs});
        // The copy as administrator starts from what the file holds when it is launched.
        QString relaunched_with = "-";
        // Stands in for launching the elevated copy and records the file's content at that very
        // moment. This is what proves the order, write first and launch second; looking at the
        // file afterwards couldn't tell the two apart.
        world.shell->relaunch_action = [&] {
            relaunched_with = world.saved_text("sidebar");
            return true;
        };
        // True when leaving went through, for either road: a close that answers Hide, or a
        // reopening that has ended the program. A false means that the window stayed to say
        // something.
        const auto leave = [&] {
            if (road == "close")
                return kes::ui::tray::on_close_requested(*world.shell) == kes::ui::tray::CloseResponse::Hide;
            kes::ui::shell::reopen_as_admin(*world.shell);
            return world.end == "quit";
        };
        world.window()->show();
        QSignalSpy shown(world.window(), &QWindow::visibleChanged);
        const SaveFailure failing(world, *fs, failure);
        QVERIFY(failing.made);
        kes::ui::shell::on_toggle_sidebar(*world.shell);
        // Seeing the note proves that a save has failed before the window is asked to leave. It is
        // answered right after, so that no dialog is up and the next one can only come from
        // leaving.
        QTRY_COMPARE_WITH_TIMEOUT(world.globals.dialogBridge.dialog().title, kNotSaved, 20000);
        kes::ui::shell::on_dialog_answered(*world.shell, "ok");
        if (lost) QCOMPARE(world.saved_text("sidebar"), QString("wide"));

        // Drops what the spy saw so far, so that only the changes caused by leaving are compared.
        shown.clear();
        QCOMPARE(leave(), !lost);
        // A close takes the window away at once, and brings it back only to say the settings are lost.
        QList<bool> seen;
        for (const QList<QVariant>& change : shown)
            seen << change.at(0).toBool();
        // Lost: hidden at once, then shown again with the note, so false, true. Written in time:
        // hidden for good, so just false.
        const QList<bool> expected = lost ? QList<bool>{false, true} : QList<bool>{false};
        if (road == "close") QCOMPARE(seen, expected);
        // The copy as administrator is asked for with the window up.
        if (road != "close" && lost) QVERIFY(!seen.contains(false));
        // Nothing is waited for here: by the time leaving has returned, the file must already hold
        // "compact". A save that was merely under way could die with the process.
        if (!lost) {
            QCOMPARE(world.end, QString("quit"));
            QCOMPARE(world.saved_text("sidebar"), QString("compact"));
            if (road != "close") QCOMPARE(relaunched_with, QString("compact"));
            return;
        }
        // With the setting lost, nothing may have happened yet: no exit and no elevated copy,
        // since the user hasn't read the note. The answer further down lets both go ahead, and the
        // copy then starts from the old "wide".
        QCOMPARE(world.end, QString("-"));
        QCOMPARE(relaunched_with, QString("-"));
        QVERIFY(world.window()->isVisible());
        QCOMPARE(world.globals.dialogBridge.dialog().title, kLostOnExit);
        // Leaving again while the note is up neither ends nor says it twice.
        QVERIFY(!leave());
        QVERIFY(world.shell->dialog_queue.empty());
        kes::ui::shell::on_dialog_answered(*world.shell, "ok");
        QCOMPARE(world.end, QString("quit"));
        QCOMPARE(world.saved_text("sidebar"), QString("wide"));
        if (road != "close") QCOMPARE(relaunched_with, QString("wide"));
    }

    // The causes are given as they appear in the message, the system's error number included. A
    // missing file has none: a first start is normal and must not be reported as a failure.
    void settings_the_window_starts_without_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("cause"); // empty: the file's own settings are used, nothing said
        QTest::newRow("denied") << "denied"
                                << "Access is denied. (os error 5)";
        QTest::newRow("held open") << "held open"
                                   << "The process cannot access the file because it is being used by "
                                      "another process. (os error 32)";
        QTest::newRow("a folder") << "a folder"
                                  << "C:\\Users\\Bob\\AppData\\Local\\Kestrune\\ui.json is a folder, not a "
                                     "file of this program";
        QTest::newRow("missing") << "missing"
                                 << "";
        QTest::newRow("readable") << "readable"
                                  << "";
    }

    // A settings file that is there but can't be read is told once the window is up, with its path and
    // why, and logged; the window starts on its defaults and leaves the file as it is.
    void settings_the_window_starts_without() {
        QFETCH(QString, file);
        QFETCH(QString, cause);
        const auto fs = std::make_shared<FaultyFs>();
        ShellWorld world({.fs = fs});
        // The same file under two names: the simulated Windows path, by which the program asks for
        // it and by which the fault is matched, and below it the host path, by which the test
        // itself looks at the disk.
        const std::string name = std::string(ShellWorld::kDataDir) + "\\ui.json";
        const QString path = world.host(ShellWorld::kDataDir) + "/ui.json";
        const QByteArray bytes = R"({"language": "pt-BR", "sidebar": "compact"})";
        if (file == "a folder") QVERIFY(QDir().mkpath(path + "/inside"));
        if (file == "denied" || file == "held open" || file == "readable")
            world.write(ShellWorld::kDataDir, "ui.json", bytes);
        // Fails reads of this one file and lets all others through. The file really exists with
        // readable bytes, so settings that turned up in the result would show that the error had
        // been passed over.
        if (file == "denied" || file == "held open")
            fs->fail_read = [name, code = file == "denied" ? 5u : 32u](std::string_view read) {
                return read == name ? std::optional<kes::IoError>(kes::IoError::from_os(
                                          code, code == 5 ? "Access is denied."
                                                          : "The process cannot access the file because "
                                                            "it is being used by another process."))
                                    : std::nullopt;
            };
        // Empties the log first, so that the warnings counted below come from reading the settings
        // and not from setting up the world.
        LogCapture::instance().take();
        const auto start = kes::ui::shell::read_start_settings(*fs, ShellWorld::kDataDir);
        const QStringList warnings = take_warnings("Kestrune::window");
        if (cause.isEmpty()) {
            QVERIFY(!start.unread);
            QVERIFY(warnings.isEmpty());
            // The readable file asks for a compact sidebar, so it must not be expanded; the
            // missing one gives the default, which is expanded. This tells a file that was used
            // from one that was quietly skipped.
            QCOMPARE(kes::base::settings::sidebar_expanded(start.entries), file != "readable");
            return;
        }
        QVERIFY(start.entries.entries.empty());
        QVERIFY(start.unread);
        QCOMPARE(QString::fromStdString(kes::i18n::render(*start.unread, kes::i18n::Lang::En)),
                 "Your settings couldn't be read from " + QString::fromStdString(name) + " (" + cause +
                     "), so the app is using its defaults for now. The file was left as it is.");
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].contains(QString::fromStdString(name)) && warnings[0].contains(cause),
                 qPrintable(warnings[0]));
        // Holds for all the failing rows: the inner folder has to survive in the folder case and
        // can't exist in the others.
        QCOMPARE(QFileInfo(path + "/inside").isDir(), file == "a folder");
        if (file != "a folder") {
            QFile kept(path);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), bytes);
        }
    }

    void settings_files_that_keep_the_writer_out_data() {
        QTest::addColumn<QString>("file");
        for (const char* file : {"a folder", "unreadable", "damaged"})
            QTest::newRow(file) << QString(file);
    }

    // A settings file the window can't read is never written over: the window says so and keeps
    // trying; a damaged one is set aside, bytes unchanged, before the change is written.
    void settings_files_that_keep_the_writer_out() {
        QFETCH(QString, file);
        const auto fs = std::make_shared<FaultyFs>();
        ShellWorld world({.fs = fs});
        const QString path = world.host(ShellWorld::kDataDir) + "/ui.json";
        // The damaged text breaks off after a comma with no closing brace, so it can't be parsed,
        // although its first key is still plain to see. It must be kept for that reason.
        const QByteArray bytes = file == "damaged" ? R"({"language": "pt-BR", )" : R"({"language": "pt-BR"})";
        if (file == "a folder") {
            QVERIFY(QDir().mkpath(path + "/inside"));
        } else {
            world.write(ShellWorld::kDataDir, "ui.json", bytes);
        }
        if (file == "unreadable")
            fs->fail_read = [name = std::string(ShellWorld::kDataDir) + "\\ui.json"](std::string_view read) {
                return read == name
                           ? std::optional<kes::IoError>(kes::IoError::from_os(5, "Access is denied."))
                           : std::nullopt;
            };
        kes::ui::shell::on_toggle_sidebar(*world.shell);
        // Opening a folder for reading fails, and the helper below then gives an empty string, so
        // the folder case compares with that.
        const QString kept = file == "a folder" ? QString() : QString::fromUtf8(bytes);
        const auto read = [](const QString& name) {
            QFile found(name);
            return found.open(QIODevice::ReadOnly) ? QString::fromUtf8(found.readAll()) : QString();
        };
        if (file != "damaged") {
            QTRY_COMPARE_WITH_TIMEOUT(world.globals.dialogBridge.dialog().title, kNotSaved, 20000);
            QCOMPARE(read(path), kept);
            QCOMPARE(QFileInfo(path + "/inside").isDir(), file == "a folder");
            // The change isn't dropped along with the failed write: the window's copy still holds
            // it, ready for the next try.
            QVERIFY(world.shell->settings_writer->source()->entries().find("sidebar"));
            return;
        }
        QTRY_COMPARE(world.saved_text("sidebar"), QString("compact"));
        const QStringList aside = QDir(world.host(ShellWorld::kDataDir)).entryList({"ui.json.bad-*"});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(read(world.host(ShellWorld::kDataDir) + "/" + aside[0]), kept);
        // A damaged file that was set aside is no save failure, so no note may come. The posted
        // calls are answered first, so that a late one would be seen.
        answer_posted_calls();
        QCOMPARE(world.globals.dialogBridge.dialog().title, QString());
    }

    // The window writes one key at a time through the file's locked read, change and write-back, so a
    // key the driver, another process, saves meanwhile is never lost, and the window's copy takes it in.
    void window_saves_beside_the_driver_lose_no_key() {
        // Each round toggles the sidebar and starts the driver straight away, so that the two
        // processes write the same file at nearly the same time. If either wrote back its whole
        // copy instead of one key, a round would sooner or later wipe out a key of the other,
        // which is why there are 50 of them.
        World world(false);
        // Points the driver at this world's folder. The machine's own LOCALAPPDATA is taken out so
        // that it can't lead the driver to another data folder than the one meant here.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KESTRUNE_SIM_ROOT", world.root.path());
        env.insert("USERPROFILE", "C:\\Users\\Bob"); // the world's data folder
        env.remove("LOCALAPPDATA");
        constexpr int kRounds = 50;
        for (int round = 0; round < kRounds; ++round) {
            kes::ui::shell::on_toggle_sidebar(*world.shell);
            QProcess driver;
            driver.setProcessEnvironment(env);
            driver.start(KES_DRIVER, {"settings", "set", "other_" + QString::number(round), "true"});
            QVERIFY(driver.waitForFinished(60000));
            QCOMPARE(driver.exitCode(), 0);
        }
        // The sidebar starts wide and flips once a round: compact after one, wide after two, so
        // wide again after 50.
        const QString last = kRounds % 2 == 0 ? "wide" : "compact";
        QTRY_COMPARE(world.saved_text("sidebar"), last);
        const auto saved = world.saved_settings();
        for (int round = 0; round < kRounds; ++round)
            QVERIFY2(kes::base::settings::flag(saved, "other_" + std::to_string(round)),
                     qPrintable(QString::number(round)));
        // The window's last write came after the driver's next-to-last key.
        QTRY_VERIFY(kes::base::settings::flag(world.shell->settings, "other_" + std::to_string(kRounds - 2)));
    }

    // A second window over the same data folder, started from the same settings: each window's change is
    // kept beside the other's.
    void two_windows_keep_each_others_changes() {
        // The second shell shares the context, window and tasks but starts from its own copy of
        // the settings, taken before the language changes. When it then saves the sidebar, its
        // copy still has the old language, so writing the whole of it would undo the first
        // window's change.
        World world(false);
        const auto second = std::make_shared<kes::ui::shell::Shell>(world.shell->ctx, ShellWorld::kProgramDir,
                                                                    world.shell->window, world.shell->tasks,
                                                                    world.shell->settings, false, false);
        kes::ui::shell::language::on_switch_language(*world.shell);
        QTRY_COMPARE(world.saved_text("language"), QString("pt-BR"));
        kes::ui::shell::on_toggle_sidebar(*second);
        QTRY_COMPARE(world.saved_text("sidebar"), QString("compact"));
        QCOMPARE(world.saved_text("language"), QString("pt-BR"));
        // Saving also brings the second shell's copy up to date with what it found in the file.
        QTRY_COMPARE(kes::base::settings::language(second->settings),
                     kes::base::settings::Language::Portuguese);
        kes::ui::shell::ShellHost(world.shell).mark_admin_offer_answered();
        QTRY_VERIFY(kes::base::settings::truthy(world.saved_settings(), "admin_offer_answered"));
        QCOMPARE(world.saved_text("sidebar"), QString("compact"));
        QCOMPARE(world.saved_text("language"), QString("pt-BR"));
    }

    // The answer holds in memory at once and reaches the file later. Relaunching reports what the
    // action reports: it is false in this world until an action that succeeds is put in place.
    void marking_the_admin_offer_saves_it() {
        World world;
        kes::ui::shell::ShellHost host(world.shell);
        host.mark_admin_offer_answered();
        QVERIFY(host.admin_offer_answered());
        QTRY_VERIFY(kes::base::settings::truthy(world.saved_settings(), "admin_offer_answered"));
        QVERIFY(!host.relaunch_as_admin());
        world.shell->relaunch_action = [] { return true; };
        QVERIFY(host.relaunch_as_admin());
    }

    void dialogs_show_one_at_a_time_in_order() {
        World world;
        QStringList answers;
        // The title is captured by value because the answer comes long after this helper has
        // returned. Answering "first" asks for another message from inside the answer, which must
        // line up behind "second", already waiting, and not jump ahead of it.
        const auto ask = [&](const char* title, const char* cancel = "no") {
            kes::ui::shell::dialogs::DialogRequest request;
            request.title = kes::i18n::Msg::raw(title);
            request.buttons = {
                {kes::i18n::Msg::raw("Yes"), "yes", kes::ui::shell::dialogs::DialogButtonStyle::Filled},
                {kes::i18n::Msg::raw("No"), "no", kes::ui::shell::dialogs::DialogButtonStyle::Outlined}};
            request.default_id = "yes";
            request.cancel_id = cancel;
            request.kind = kes::ui::shell::dialogs::DialogKind::Question;
            kes::ui::shell::show_dialog(*world.shell, std::move(request), [&, title](const std::string& id) {
                answers << QString("%1: %2").arg(title, QString::fromStdString(id));
                if (QString(title) == "first")
                    kes::ui::shell::show_message(*world.shell, kes::i18n::Msg::raw("follow-up"));
                return kes::ui::shell::dialogs::DialogAnswerOutcome(kes::ui::shell::dialogs::Close{});
            });
        };
        ask("first");
        ask("second");
        const auto& bridge = world.globals.dialogBridge;
        QCOMPARE(bridge.dialog().title, QString("first"));
        QCOMPARE(bridge.dialog().kind, QString("question"));
        QCOMPARE(bridge.dialog().buttons.size(), 2);
        QVERIFY(world.globals.windowBridge.modalOpen());
        QCOMPARE(shown_dialogs(world.window()).size(), 1);
        // A guarded pointer, so that the test can see the layer being destroyed: a new dialog gets
        // a new layer and doesn't reuse this one.
        const QPointer<QQuickItem> first = shown_dialogs(world.window())[0];
        QTRY_COMPARE(bridge.requestCount(), 1);

        // Answers through the bridge's signal, as the window does, instead of calling the handler.
        QVERIFY(
            QMetaObject::invokeMethod(&world.globals.dialogBridge, "dialogAnswered", Q_ARG(QString, "yes")));
        QCOMPARE(bridge.dialog().title, QString("second"));
        // A layer of its own, whose default button the next count focuses.
        QTRY_VERIFY(!first);
        QCOMPARE(shown_dialogs(world.window()).size(), 1);
        QTRY_COMPARE(bridge.requestCount(), 2);
        QQuickWindow* main = world.window();
        // Key presses and focus need an active window, so it is shown and activated before Escape
        // is sent. Escape answers with the request's cancel id, here "no", although the focus is
        // on the default button, "yes".
        main->show();
        main->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(main));
        QTRY_COMPARE(main->activeFocusItem()->parentItem()->objectName(), QString("dialogButton_yes"));
        QTest::keyClick(main, Qt::Key_Escape);
        QCOMPARE(bridge.dialog().title, QString("follow-up"));
        QCOMPARE(bridge.dialog().kind, QString("info"));
        QCOMPARE(bridge.dialog().cancelId, QString("ok"));
        kes::ui::shell::on_dialog_answered(*world.shell, "ok");
        // A second answer with no dialog left must do nothing, as can happen with a quick double
        // click.
        kes::ui::shell::on_dialog_answered(*world.shell, "ok");
        QCOMPARE(answers, (QStringList{"first: yes", "second: no"}));
        QVERIFY(!world.globals.windowBridge.modalOpen());
        QTRY_COMPARE(shown_dialogs(world.window()).size(), 0);
    }

    // Over the window a screen reader finds the dialog's card as a dialog named by its title, holding
    // the card's own stop and the buttons, and nothing else of the dialog; meanwhile the sidebar's entries
    // say they are disabled, and say so no longer once the dialog is answered.
    void a_dialog_over_the_window_is_a_dialog_of_buttons() {
        World world;
        kes::ui::shell::dialogs::DialogRequest request;
        request.title = kes::i18n::Msg::raw("Create a restore point first? (recommended)");
        request.body = kes::i18n::Msg::raw("It's a safety copy of your Windows settings.");
        using kes::ui::shell::dialogs::DialogButtonStyle;
        request.buttons = {
            {kes::i18n::Msg::raw("Skip"), "skip", DialogButtonStyle::Outlined},
            {kes::i18n::Msg::raw("Create restore point"), "create", DialogButtonStyle::Filled}};
        request.default_id = "create";
        request.cancel_id = "skip";
        request.kind = kes::ui::shell::dialogs::DialogKind::Question;
        kes::ui::shell::show_dialog(*world.shell, std::move(request),
                                    [](const std::string&) { return kes::ui::shell::dialogs::Close{}; });
        const QPointer<QQuickItem> layer = shown_dialogs(world.window()).value(0);
        QVERIFY(layer);
        QMap<QAccessible::Role, QStringList> in_dialog;
        QStringList disabled_tabs;
        for (QAccessibleInterface* node : accessible_nodes(world.window())) {
            auto* item = qobject_cast<QQuickItem*>(node->object());
            // Sorted by role, so that anything extra the dialog shows to a screen reader turns up
            // as an unexpected entry, and a missing node as a gap. Nodes that aren't items of the
            // scene, such as the window itself, are passed over.
            if (item && layer->isAncestorOf(item)) in_dialog[node->role()] << node->text(QAccessible::Name);
            if (node->role() == QAccessible::PageTab && node->state().disabled)
                disabled_tabs << node->text(QAccessible::Name);
        }
        const QMap<QAccessible::Role, QStringList> expected{
            {QAccessible::Dialog, {"Create a restore point first? (recommended)"}},
            {QAccessible::Grouping, {"Create a restore point first? (recommended)"}},
            {QAccessible::Button, {"Skip", "Create restore point"}}};
        QCOMPARE(in_dialog, expected);
        QCOMPARE(disabled_tabs.size(), 6);
        kes::ui::shell::on_dialog_answered(*world.shell, "skip");
        // The layer is destroyed a little after the answer, so the tree is read again only once it
        // is gone.
        QTRY_VERIFY(!layer);
        for (QAccessibleInterface* node : accessible_nodes(world.window())) {
            auto* item = qobject_cast<QQuickItem*>(node->object());
            QVERIFY(!item || !item->objectName().startsWith("dialog"));
            if (node->role() == QAccessible::PageTab) QVERIFY(!node->state().disabled);
        }
    }

    // One handler gives three outcomes in turn: keep the dialog as it is, change its body, close
    // it. Each is wrapped in DialogAnswerOutcome because all returns of a lambda must have one
    // type. A second message waits behind it throughout and may come up only after the third
    // answer.
    void an_answer_may_keep_the_dialog_or_replace_its_body() {
        World world;
        int calls = 0;
        kes::ui::shell::dialogs::DialogRequest request =
            kes::ui::shell::dialogs::message_request(kes::i18n::Msg::raw("Busy"));
        request.body = kes::i18n::Msg::raw("first body");
        kes::ui::shell::show_dialog(*world.shell, std::move(request), [&](const std::string&) {
            ++calls;
            if (calls == 1)
                return kes::ui::shell::dialogs::DialogAnswerOutcome(kes::ui::shell::dialogs::KeepOpen{});
            if (calls == 2)
                return kes::ui::shell::dialogs::DialogAnswerOutcome(
                    kes::ui::shell::dialogs::ReplaceBody{kes::i18n::Msg::raw("second body")});
            return kes::ui::shell::dialogs::DialogAnswerOutcome(kes::ui::shell::dialogs::Close{});
        });
        kes::ui::shell::show_message(*world.shell, kes::i18n::Msg::raw("waiting"));
        const auto& bridge = world.globals.dialogBridge;
        QTRY_COMPARE(bridge.requestCount(), 1);
        QQuickItem* layer = shown_dialogs(world.window()).value(0);
        kes::ui::shell::on_dialog_answered(*world.shell, "ok");
        QCOMPARE(bridge.dialog().message, QString("first body"));
        kes::ui::shell::on_dialog_answered(*world.shell, "ok");
        QCOMPARE(bridge.dialog().message, QString("second body"));
        QCOMPARE(bridge.dialog().title, QString("Busy"));
        QVERIFY(world.globals.windowBridge.modalOpen());
        // The body changes in the same layer, and nothing asks for the focus again.
        QCOMPARE(shown_dialogs(world.window()), QList<QQuickItem*>{layer});
        QCOMPARE(LoadedWindow::find_item(layer, "dialogDetail")->property("text").toString(), "second body");
        // The count goes up through this timer. With the timer idle, no new count is on its way,
        // so the unchanged count below is final and not just early.
        QVERIFY(!world.shell->request_counter.isActive());
        QCOMPARE(bridge.requestCount(), 1);
        kes::ui::shell::on_dialog_answered(*world.shell, "ok");
        QCOMPARE(calls, 3);
        QCOMPARE(bridge.dialog().title, QString("waiting"));
    }

    void requests_wait_while_the_privacy_dialog_is_open() {
        World world;
        // Stands for the other dialog being up. The request must be queued, with no layer and no
        // title yet, and be shown as soon as the overlay reports that it has closed.
        world.shell->overlay_open = true;
        kes::ui::shell::show_message(*world.shell, kes::i18n::Msg::raw("later"));
        QCOMPARE(shown_dialogs(world.window()).size(), 0);
        QVERIFY(world.globals.dialogBridge.dialog().title.isEmpty());
        QVERIFY(QMetaObject::invokeMethod(&world.globals.dialogBridge, "overlayClosed"));
        QCOMPARE(world.globals.dialogBridge.dialog().title, QString("later"));
        QCOMPARE(shown_dialogs(world.window()).size(), 1);
    }

    // The path depends on rights and on the stored answer. Elevated, the restore point is asked
    // about; otherwise the offer to reopen comes first, and with that turned down the run starts
    // without a restore point. The column for the start holds "true" or "false" for the restore
    // point, or "-" when no run starts.
    void the_optimisation_start_flow_data() {
        QTest::addColumn<bool>("elevated");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<bool>("refused_busy"); // what the Home page answers when asked first
        QTest::addColumn<bool>("relaunch_launches");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("started");
        QTest::addColumn<QString>("ended"); // "quit", or "-" when the program keeps running
        const QString offer = "Run the full optimization?";
        const QString restore = "Create a restore point first? (recommended)";
        QTest::newRow("refused as busy")
            << false << "{}" << true << true << QStringList{} << QStringList{} << "-"
            << "-";
        QTest::newRow("elevated, create")
            << true << "{}" << false << true << QStringList{"create"} << QStringList{restore} << "true"
            << "-";
        QTest::newRow("elevated, skip")
            << true << "{}" << false << true << QStringList{"skip"} << QStringList{restore} << "false"
            << "-";
        // Dismissed (Escape answers the cancel id): no run, and the offer is still unanswered.
        QTest::newRow("elevated, dismissed")
            << true << "{}" << false << true << QStringList{"cancel"} << QStringList{restore} << "-"
            << "-";
        QTest::newRow("offer dismissed")
            << false << "{}" << false << true << QStringList{"cancel"} << QStringList{offer} << "-"
            << "-";
        // Not elevated, but the offer was answered earlier, so the run starts at once: no
        // question, no restore point.
        QTest::newRow("offer answered before") << false << "{\"admin_offer_answered\": 1}" << false << true
                                               << QStringList{} << QStringList{} << "false"
                                               << "-";
        QTest::newRow("continue without")
            << false << "{}" << false << true << QStringList{"continue"} << QStringList{offer} << "false"
            << "-";
        QTest::newRow("reopen") << false << "{}" << false << true << QStringList{"reopen"}
                                << QStringList{offer} << "-"
                                << "quit";
        // The launch is tried and fails. The program keeps running and no optimization starts in
        // its place, since the user asked for something else.
        QTest::newRow("reopen refused by the prompt")
            << false << "{}" << false << false << QStringList{"reopen"} << QStringList{offer} << "-"
            << "-";
    }

    void the_optimisation_start_flow() {
        QFETCH(bool, elevated);
        QFETCH(QString, settings);
        QFETCH(bool, refused_busy);
        QFETCH(bool, relaunch_launches);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, titles);
        QFETCH(QString, started);
        QFETCH(QString, ended);
        World world(true, settings.toUtf8().constData(), elevated);
        Shell& shell = *world.shell;
        QString start = "-";
        int relaunches = 0;
        shell.relaunch_action = [&] { return ++relaunches, relaunch_launches; };
        int asked = 0; // before any question
        const auto refusal = [&] {
            // Counts just the calls made before a question is up. A busy page must refuse first,
            // so that nobody answers questions for a run that can't start; later calls, made with
            // a dialog open, aren't counted.
            if (!shell.current_dialog) ++asked;
            return refused_busy;
        };
        kes::ui::shell::start_flow::on_run_optimization(world.shell, refusal, [&](bool restore_point) {
            // Still "-" on the first call, so a second start within one flow fails here.
            QCOMPARE(start, QString("-"));
            start = restore_point ? "true" : "false";
        });
        QCOMPARE(asked, 1);
        QStringList shown;
        for (const QString& answer : answers) {
            QTRY_VERIFY(shell.current_dialog.has_value());
            shown << world.globals.dialogBridge.dialog().title;
            // In the table "cancel" means a dismissal, so it is turned into the dialog's own
            // cancel id. The loop below makes sure that no button shares that id, otherwise a
            // dismissal couldn't be told from a choice.
            const QString id = answer == "cancel" ? world.globals.dialogBridge.dialog().cancelId : answer;
            for (const auto& button : world.globals.dialogBridge.dialog().buttons)
                QVERIFY2(button.id != id || answer != "cancel", "a dismissal answers as a button");
            kes::ui::shell::on_dialog_answered(shell, id.toStdString());
        }
        // Lets queued work run before checking that no further question or start has followed.
        QVERIFY(queued_work_ran());
        QVERIFY(!shell.current_dialog);
        QCOMPARE(shown, titles);
        QCOMPARE(start, started);
        QCOMPARE(world.end, ended);
        QCOMPARE(relaunches, answers == QStringList{"reopen"} ? 1 : 0);
        // The offer counts as answered when it was shown and not dismissed, even if the relaunch
        // then failed. Rows that begin with the restore question leave it unanswered.
        const bool offered =
            titles.value(0) == "Run the full optimization?" && answers != QStringList{"cancel"};
        const bool before = settings.contains("admin_offer_answered");
        QTRY_COMPARE(kes::base::settings::truthy(world.saved_settings(), "admin_offer_answered"),
                     offered || before);
    }

    void reopening_is_refused_while_work_runs_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a change") << int(kes::jobs::JobKind::Change) << true;
        QTest::newRow("a plain job") << int(kes::jobs::JobKind::Plain) << true;
        QTest::newRow("a read-only check") << int(kes::jobs::JobKind::Check) << false;
    }

    // The job is put in the registry and never finished, so it is running for as long as the test
    // looks. A refusal must come before the launch, or two copies would be at work; when it does
    // go through, the exit timer shows that this copy is on its way out.
    void reopening_is_refused_while_work_runs() {
        QFETCH(int, kind);
        QFETCH(bool, refused);
        World world;
        Shell& shell = *world.shell;
        bool relaunched = false;
        shell.relaunch_action = [&] { return relaunched = true; };
        shell.tasks->registry()->add(kes::jobs::JobKind(kind));
        kes::ui::shell::reopen_as_admin(shell);
        QCOMPARE(relaunched, !refused);
        QCOMPARE(world.globals.dialogBridge.dialog().title,
                 refused ? QString("Almost done — please wait a moment, then try again.") : QString());
        QCOMPARE(shell.exit_timer != nullptr, !refused);
    }

    void an_exit_waits_half_a_second_for_checks_and_always_for_changes() {
        World world;
        Shell& shell = *world.shell;
        auto& registry = *shell.tasks->registry();
        const auto check = registry.add(kes::jobs::JobKind::Check);
        world.window()->show();
        kes::ui::shell::exit_after_checks(shell);
        QVERIFY(!world.window()->isVisible());
        const QTimer* timer = shell.exit_timer.get();
        QCOMPARE(timer->interval(), 100);
        // A second request to exit must not start the wait over: the timer is still the same
        // object.
        kes::ui::shell::exit_after_checks(shell);
        QCOMPARE(shell.exit_timer.get(), timer);
        QCOMPARE(world.end, QString("-"));
        // The check is still registered, so the wait is cut short and the world reports "ended".
        // The second half reports "quit" instead, because by then its change has been removed and
        // nothing is running.
        QTRY_COMPARE(world.end, QString("ended"));

        World other;
        Shell& waiting = *other.shell;
        const auto change = waiting.tasks->registry()->add(kes::jobs::JobKind::Change);
        kes::ui::shell::exit_after_checks(waiting);
        // Six polls, 100 ms apart at least: the half second is over, and still the change is waited for.
        QSignalSpy polls(waiting.exit_timer.get(), &QTimer::timeout);
        QTRY_VERIFY_WITH_TIMEOUT(polls.count() >= 6, 60000);
        QCOMPARE(other.end, QString("-"));
        waiting.tasks->registry()->remove(change);
        QTRY_COMPARE(other.end, QString("quit"));
        registry.remove(check);
    }

    // Rows matched by place keep it while each row keeps its identity; anything else replaces the
    // whole list.
    void indexed_rows_update_in_place_or_reset() {
        const auto rows = [](std::initializer_list<std::pair<int, const char*>> list) {
            QList<globals::AppRowData> out;
            for (const auto& [index, status] : list) {
                globals::AppRowData row;
                row.index = index;
                row.name = QString("app %1").arg(index);
                row.status = status;
                out << row;
            }
            return out;
        };
        const auto same_index = [](const globals::AppRowData& a, const globals::AppRowData& b) {
            return a.index == b.index;
        };
        globals::RowModel<globals::AppRowData> model;
        // Checks the model's signals and indexes for consistency along the way, so a wrong row
        // range fails the test even where the counts below agree.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The first fill comes before the spies, so its own signals aren't counted.
        model.update_rows(rows({{0, ""}, {1, ""}, {2, ""}}), same_index);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.update_rows(rows({{0, ""}, {1, ""}, {2, "Installing…"}}), same_index);
        // Three rows were handed in but one differs, so a single change is reported, for row 2.
        // Reporting unchanged rows too would make the view redraw them for nothing.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed[0][0].toModelIndex().row(), 2);
        QCOMPARE(reset.count(), 0);
        // The same three apps with the first two swapped: place 0 now holds index 1, so the rows
        // no longer match and the list is replaced. Dropping the last row afterwards does the
        // same, although the two that remain are unchanged.
        model.update_rows(rows({{1, ""}, {0, ""}, {2, "Installing…"}}), same_index);
        QCOMPARE(reset.count(), 1);
        model.update_rows(rows({{1, ""}, {0, ""}}), same_index);
        QCOMPARE(reset.count(), 2);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model.rows(), rows({{1, ""}, {0, ""}}));
    }

    // NaN is never equal to itself, so a row holding it always looks changed and is written each
    // time: two updates, two signals. With 0.5 the first update differs from NaN and is written,
    // and the second is equal and skipped, which makes three.
    void fixit_rows_match_by_place_and_nan_progress_is_always_written() {
        globals::FixToolRowData tool;
        tool.id = "dns";
        tool.progress = qQNaN();
        const auto by_place = [](const globals::FixToolRowData&, const globals::FixToolRowData&) {
            return true;
        };
        globals::RowModel<globals::FixToolRowData> model;
        model.update_rows({tool}, by_place);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.update_rows({tool}, by_place);
        model.update_rows({tool}, by_place);
        QCOMPARE(changed.count(), 2);
        tool.progress = 0.5;
        model.update_rows({tool}, by_place);
        model.update_rows({tool}, by_place);
        QCOMPARE(changed.count(), 3);
        // The matcher accepts any pair, but a different number of rows still replaces the list.
        model.update_rows({tool, tool}, by_place);
        QCOMPARE(reset.count(), 1);
    }
};

// Gives back Qt Test's result, the number of failed tests, so zero means that all passed.
int run_shell_tests(int argc, char** argv) {
    ShellTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "shell_test.moc"

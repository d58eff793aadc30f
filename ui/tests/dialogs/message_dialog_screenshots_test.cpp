// Every message dialog the program shows today, raised by its own flow over the main window, wide and
// compact, in both languages, written to screenshots/ to be looked at, never compared.

#include <QDir>
#include <QImage>
#include <QTest>

#include "bridge/home/home.h"
#include "bridge/home/provider.h"
#include "bridge/home/run.h"
#include "shell/start_flow.h"
#include "support/faulty_fs.h"
#include "support/focus_ring.h"
#include "support/home_fakes.h"
#include "support/loaded_window.h"
#include "support/shell_world.h"
#include "support/suites.h"
#include "tray/auto_release.h"

namespace home = kes::ui::bridge::home;

namespace {

// A provider that is never asked: the failure dialog is raised by the page's own report.
class IdleOptimizer final : public kes::bridge::home::OptimizeProvider {
public:
    kes::Result<kes::optimize::OptimizeResult, std::string>
    run_optimization(bool, const kes::bridge::home::RunProgress&) override {
        return kes::fail(std::string("not asked"));
    }
    kes::undo::UndoSummary undo_all(const kes::undo::UndoProgress&) override { return {}; }
    std::size_t undoable_count() override { return 0; }
};

// Takes the Home bridge's states away again, whatever the test's outcome.
struct HomeStates {
    ~HomeStates() {
        home::install_run_state(nullptr);
        home::install_page_state(nullptr);
    }
};

// Raises the dialog of the given name through the shell as the program does.
void raise(ShellWorld& world, HeldSamplers& samplers, FaultyFs& fs, const QString& dialog) {
    const auto shell = world.shell;
    if (dialog.startsWith("settings-")) {
        // A full disk keeps the sidebar's width out of the settings file; the window says so, and says
        // so again when it closes with it unsaved.
        fs.fail_write = [](std::string_view) { return std::optional<kes::IoError>(disk_full()); };
        kes::ui::shell::on_toggle_sidebar(*shell);
        QTRY_COMPARE(shown_dialogs(world.window()).size(), 1);
        if (dialog == "settings-not-saved") return;
        kes::ui::shell::on_dialog_answered(*shell, "ok");
        (void)kes::ui::tray::on_close_requested(*shell);
        return;
    }
    // The Home bridge refuses a start while a change runs, and shows a failed run.
    home::install(
        shell, std::make_shared<IdleOptimizer>(),
        kes::jobs::HomeTasks::make(std::make_shared<FakeHomeData>(), shell->ctx.clock, *shell->tasks),
        {nullptr, samplers.maker(shell->ctx.runner, shell->ctx.clock)});
    if (dialog == "failure") {
        home::page_state()->failed();
        return;
    }
    const bool busy = dialog == "busy" || dialog == "reopen-refused";
    const auto change = busy ? shell->tasks->registry()->add(kes::jobs::JobKind::Change) : 0;
    if (dialog == "reopen-refused")
        kes::ui::shell::reopen_as_admin(*shell);
    else
        kes::ui::shell::start_flow::on_run_optimization(shell, home::start_refused_busy, [](bool) {});
    if (busy) shell->tasks->registry()->remove(change);
}

// The main window with the Home bridge that raises the dialogs, the numeric font registered first as the
// program does.
struct DialogWorld {
    struct NumericFont {
        NumericFont() { kes::ui::shell::window::register_numeric_font(); }
    };

    explicit DialogWorld(bool elevated) : world({.elevated = elevated, .fs = fs}) {}

    // Shows the window at the size, with the fonts the program picks on this screen and in the language,
    // and raises the dialog over it: it is then the one dialog shown, asked for once.
    void show_raised(const QString& language, QSize size, const QString& dialog) {
        kes::ui::shell::window::use_default_font(world.globals.typography);
        kes::ui::shell::window::use_icon_family_on_screen(world.globals.typography, "Segoe MDL2 Assets");
        if (language == "pt-BR")
            kes::ui::shell::language::apply_language(*world.shell, kes::i18n::Lang::PtBr);
        QQuickWindow* window = world.window();
        window->resize(size);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        raise(world, samplers, *fs, dialog);
        QCOMPARE(shown_dialogs(window).size(), 1);
        // As the user sees it: the default button's ring is on.
        QTRY_COMPARE(world.globals.dialogBridge.requestCount(), dialog == "settings-lost" ? 2 : 1);
    }

    NumericFont font;
    HeldSamplers samplers;
    std::shared_ptr<FaultyFs> fs = std::make_shared<FaultyFs>();
    ShellWorld world;
    HomeStates home_states;
};

// The screenshot's file: screenshots/message-dialog-NAME-WxH.png.
QString shot_file(const QString& name, QSize size) {
    return QString("%1/message-dialog-%2-%3x%4.png")
        .arg(KES_SCREENSHOT_DIR, name)
        .arg(size.width())
        .arg(size.height());
}

} // namespace

class MessageDialogScreenshotsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(QDir().mkpath(KES_SCREENSHOT_DIR)); }

    void writes_its_screenshots_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("elevated");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        const std::pair<const char*, bool> dialogs[] = {
            {"admin-offer", false},    {"restore-point", true}, {"busy", false},
            {"reopen-refused", false}, {"failure", false},      {"settings-not-saved", false},
            {"settings-lost", false}};
        for (const auto& [dialog, elevated] : dialogs)
            for (const QString language : {"en", "pt-BR"})
                for (const QSize size : {QSize(1220, 740), QSize(1000, 640)})
                    QTest::newRow(qPrintable(
                        QString("%1 %2 %3x%4").arg(dialog, language).arg(size.width()).arg(size.height())))
                        << dialog << elevated << language << size;
    }

    void writes_its_screenshots() {
        QFETCH(QString, dialog);
        QFETCH(bool, elevated);
        QFETCH(QString, language);
        QFETCH(QSize, size);
        DialogWorld raised(elevated);
        raised.show_raised(language, size, dialog);
        if (QTest::currentTestFailed()) return;
        ShellWorld& world = raised.world;
        QQuickWindow* window = world.window();
        QQuickItem* card = LoadedWindow::find_item(shown_dialogs(window)[0], "dialogCard");
        QVERIFY(card);
        const QRectF shown = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
        QVERIFY2(QRectF(QPointF(0, 0), size).contains(shown), qPrintable(dialog));
        QCOMPARE(shown.width(), 520.0);

        QCOMPARE(markup_texts(window->contentItem()), QStringList());
        const QImage shot = window->grabWindow();
        QCOMPARE(shot.size(), size);
        const QString file = shot_file(dialog + "-" + language, size);
        QVERIFY2(shot.save(file), qPrintable(file));
        QTRY_VERIFY_WITH_TIMEOUT(!world.shell->tasks->registry()->jobs_running(), 60000);
    }

    void the_card_stop_shows_its_ring_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        for (const QString language : {"en", "pt-BR"})
            for (const QSize size : {QSize(1220, 740), QSize(1000, 640)})
                QTest::newRow(
                    qPrintable(QString("%1 %2x%3").arg(language).arg(size.width()).arg(size.height())))
                    << language << size;
    }

    // Tab from the default button round to the card's own stop: the ring is drawn whole round the card.
    void the_card_stop_shows_its_ring() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        DialogWorld raised(false);
        raised.show_raised(language, size, "admin-offer");
        if (QTest::currentTestFailed()) return;
        ShellWorld& world = raised.world;
        QQuickWindow* window = world.window();
        QQuickItem* stop = LoadedWindow::find_item(shown_dialogs(window)[0], "dialogCardScope");
        QVERIFY(stop);
        for (int i = 0; i < 5 && window->activeFocusItem() != stop; ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        QCOMPARE(window->activeFocusItem(), stop);
        QCOMPARE(markup_texts(window->contentItem()), QStringList());
        const QImage shot = window->grabWindow();
        const QString file = shot_file("card-stop-" + language, size);
        QVERIFY2(shot.save(file), qPrintable(file));
        const QString cut = focus_ring::cut_edges(
            shot, LoadedWindow::find_item(shown_dialogs(window)[0], "dialogCardFocusRing"));
        QVERIFY2(cut.isEmpty(), qPrintable(file + ": cut at " + cut));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!world.shell->tasks->registry()->jobs_running(), 60000);
    }
};

int run_message_dialog_screenshots_tests(int argc, char** argv) {
    MessageDialogScreenshotsTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "message_dialog_screenshots_test.moc"

// The results view after a real optimisation of the simulated PC, wide and compact, in both languages,
// with the run's notes and without them, written to screenshots/ to be looked at, never compared.

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QTest>

#include "bridge/home/home.h"
#include "bridge/home/provider.h"
#include "health/diskhealth.h"
#include "shell/language.h"
#include "shell/start_flow.h"
#include "shell/window.h"
#include "support/home_fakes.h"
#include "support/loaded_window.h"
#include "support/shell_world.h"
#include "support/suites.h"
#include "support/text_bounds.h"

namespace home = kes::ui::bridge::home;

namespace {

// The Home bridge over a shell of the simulated PC, with the machine's optimisation and readings; its
// states go with it, once its jobs have ended.
struct RunWorld {
    ShellWorld world;
    HeldSamplers samplers;

    RunWorld() {
        const auto shell = world.shell;
        const kes::Ctx& ctx = shell->ctx;
        home::install(shell, std::make_shared<home::MachineOptimizeProvider>(ctx),
                      kes::jobs::HomeTasks::make(std::make_shared<home::MachineHomeData>(
                                                     ctx, kes::health::diskhealth::make_platform_devices()),
                                                 ctx.clock, *shell->tasks),
                      {nullptr, samplers.maker(ctx.runner, ctx.clock)});
        world.globals.homeBridge.installRunOptimization([shell] {
            kes::ui::shell::start_flow::on_run_optimization(shell, home::start_refused_busy,
                                                            home::start_optimization_flow);
        });
    }
    ~RunWorld() {
        QTRY_VERIFY_WITH_TIMEOUT(!world.shell->tasks->registry()->jobs_running(), 60000);
        home::install_run_state(nullptr);
        home::install_page_state(nullptr);
    }
};

} // namespace

class ResultScreenshotsTest : public QObject {
    Q_OBJECT

private slots:
    void writes_its_screenshots_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "en";
        QTest::newRow("pt-BR") << "pt-BR";
    }

    void writes_its_screenshots() {
        QFETCH(QString, language);
        kes::ui::shell::window::register_numeric_font();
        RunWorld run;
        ShellWorld& world = run.world;
        const auto shell = world.shell;
        auto& g = world.globals;
        g.motion.writeAnimationsEnabled(false);
        kes::ui::shell::window::use_default_font(g.typography);
        kes::ui::shell::window::use_icon_family_on_screen(g.typography, "Segoe MDL2 Assets");
        if (language == "pt-BR") kes::ui::shell::language::apply_language(*shell, kes::i18n::Lang::PtBr);
        g.homeBridge.runOptimization();
        QTRY_VERIFY(shell->current_dialog.has_value());
        kes::ui::shell::on_dialog_answered(*shell, "continue");
        QTRY_VERIFY_WITH_TIMEOUT(g.windowBridge.resultsShown(), 60000);
        // The speed settings' count is read after the run; a shot taken before it shows "Checking…".
        QTRY_VERIFY_WITH_TIMEOUT(!shell->tasks->registry()->jobs_running(), 60000);

        QQuickWindow* window = world.window();
        for (const bool notes : {true, false}) {
            if (!notes) {
                g.resultBridge.writeNeedsRestart(false);
                g.resultBridge.writeNotice("");
                g.resultBridge.writeSecondNotice("");
            }
            for (const QSize size : kScreenshotSizes) {
                lay_out_at(window, g, size);
                window->show();
                QVERIFY(QTest::qWaitForWindowExposed(window));
                // A shown window takes its new size when the resize event arrives, not at once.
                QTRY_COMPARE(window->contentItem()->height(), qreal(size.height()));
                QCOMPARE(markup_texts(window->contentItem()), QStringList());
                const QImage shot = window->grabWindow();
                QCOMPARE(shot.size(), size);
                QVERIFY(QDir().mkpath(KES_SCREENSHOT_DIR));
                const QString file = QString("%1/result-%2-%3x%4-%5.png")
                                         .arg(KES_SCREENSHOT_DIR, language)
                                         .arg(size.width())
                                         .arg(size.height())
                                         .arg(notes ? "notes" : "nonotes");
                QVERIFY2(shot.save(file), qPrintable(file));
                const QString past = text_bounds::findings(window, file);
                QVERIFY2(past.isEmpty(), qPrintable(past));
            }
        }
    }
};

int run_result_screenshots_tests(int argc, char** argv) {
    ResultScreenshotsTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "result_screenshots_test.moc"

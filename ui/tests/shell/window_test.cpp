/*
 * Checks the choices made at window start-up and how the window's visibility steers drawing and
 * live readings. The folder, font, language and text cases pass in their paths, predicates and
 * numbers, so the machine's own files and settings do not affect them. The last two cases show a
 * real Qt Quick window and read the resulting state from the window bridge of an initialised
 * SharedGlobals. They wait on conditions, because exposure, frames and state changes arrive
 * through the event loop.
 */
#include "shell/window.h"

#include <QQuickWindow>
#include <QTest>

#include <set>

#include "globals/shared_globals.h"
#include "shell/frame_gate.h"
#include "support/suites.h"

using kes::base::settings::Language;
using kes::i18n::Lang;
namespace window = kes::ui::shell::window;

// Counts the update requests the window is sent, passing each on.
class UpdateRequests final : public QObject {
public:
    // The counter is held by reference, so it must outlive this filter.
    UpdateRequests(QWindow* window, int& count) : count_(count) { window->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::UpdateRequest) ++count_;
        // False lets the event travel on to the other filters and the window; true would swallow
        // it and stop the drawing.
        return false;
    }

private:
    int& count_;
};

class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void privacy_folder_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("notices");
        QTest::addColumn<QString>("folder");
        const QString beside = "C:\\App\\AVISO-DE-PRIVACIDADE.md";
        const QString above_target = "C:\\work\\AVISO-DE-PRIVACIDADE.md";
        QTest::newRow("beside the program") << "C:\\App\\kestrune.exe" << QStringList{beside} << "C:\\App";
        // With no notice anywhere, the program's own folder is still the answer.
        QTest::newRow("nowhere") << "C:\\App\\kestrune.exe" << QStringList{} << "C:\\App";
        // Counting up from target: proj is one above and work is two above, so the notice in
        // C:\work is found.
        QTest::newRow("two above target")
            << "C:\\work\\proj\\target\\release\\kestrune.exe" << QStringList{above_target} << "C:\\work";
        QTest::newRow("target in capitals")
            << "C:\\work\\proj\\TARGET\\debug\\kestrune.exe" << QStringList{above_target} << "C:\\work";
        QTest::newRow("beside wins over target")
            << "C:\\work\\proj\\target\\release\\kestrune.exe"
            << QStringList{above_target, "C:\\work\\proj\\target\\release\\AVISO-DE-PRIVACIDADE.md"}
            << "C:\\work\\proj\\target\\release";
        // The folder name must match whole: targets does not count, even though the notice exists
        // at the same height.
        QTest::newRow("not a target folder")
            << "C:\\work\\proj\\targets\\release\\kestrune.exe" << QStringList{above_target}
            << "C:\\work\\proj\\targets\\release";
        // Only the drive root lies above target here, one level instead of two, so the notice in
        // the root is not picked.
        QTest::newRow("target too near the root")
            << "C:\\target\\release\\kestrune.exe" << QStringList{"C:\\AVISO-DE-PRIVACIDADE.md"}
            << "C:\\target\\release";
        QTest::newRow("target with no notice above") << "C:\\work\\proj\\target\\release\\kestrune.exe"
                                                     << QStringList{} << "C:\\work\\proj\\target\\release";
    }

    void privacy_folder() {
        QFETCH(QString, program);
        QFETCH(QStringList, notices);
        QFETCH(QString, folder);
        std::set<std::string> files;
        for (const QString& notice : notices)
            files.insert(notice.toStdString());
        // Matches the exact string, so the code under test must build its paths with the same
        // separators and case as the rows.
        const auto is_file = [&](std::string_view path) { return files.contains(std::string(path)); };
        QCOMPARE(QString::fromStdString(window::privacy_folder(program.toStdString(), is_file)), folder);
    }

    void privacy_folder_without_a_program_path_is_the_current_folder() {
        // The predicate accepts every path, so the empty result comes from the missing program
        // path and not from a failed search.
        QCOMPARE(window::privacy_folder(std::nullopt, [](std::string_view) { return true; }), std::string());
    }

    void icon_font_follows_the_fonts_folder() {
        // Only one path on D: exists, so the second check, with another Windows folder, falls back
        // to the older font.
        const auto fluent = [](std::string_view path) { return path == "D:\\Win\\Fonts\\SegoeIcons.ttf"; };
        QCOMPARE(window::icon_font_family("D:\\Win", fluent), std::string("Segoe Fluent Icons"));
        QCOMPARE(window::icon_font_family("C:\\Windows", fluent), std::string("Segoe MDL2 Assets"));
    }

    // A Windows language id keeps the primary language in its low ten bits and the sublanguage
    // above them. 0x0416, 0x0816 and 0xFC16 all give primary 0x16, while 0x0C0A gives 0x0A.
    // Comparing whole ids would miss the last row.
    void start_language_data() {
        QTest::addColumn<int>("saved");
        QTest::addColumn<int>("ui_language");
        QTest::addColumn<bool>("portuguese");
        QTest::newRow("saved English over a Portuguese Windows") << int(Language::English) << 0x0416 << false;
        QTest::newRow("saved Portuguese over an English Windows")
            << int(Language::Portuguese) << 0x0409 << true;
        QTest::newRow("unset, Brazilian Windows") << int(Language::Unset) << 0x0416 << true;
        QTest::newRow("unset, Portugal's Windows") << int(Language::Unset) << 0x0816 << true;
        QTest::newRow("unset, Spanish Windows") << int(Language::Unset) << 0x0C0A << false;
        QTest::newRow("unset, primary 0x16 in a custom sublanguage")
            << int(Language::Unset) << 0xFC16 << true;
    }

    void start_language() {
        QFETCH(int, saved);
        QFETCH(int, ui_language);
        QFETCH(bool, portuguese);
        const Lang lang = window::start_language(Language(saved), static_cast<std::uint16_t>(ui_language));
        QCOMPARE(lang == Lang::PtBr, portuguese);
    }

    void first_shown_text_has_three_figures() {
        // 78,643,200 bytes divided by 1,048,576 is exactly 75, so the megabytes are binary ones
        // shown with one decimal.
        QCOMPARE(
            window::first_shown_text(412, 530, 78'643'200),
            std::string("Window shown in 412 ms (530 ms since the process started; working set 75.0 MB)"));
        QCOMPARE(window::first_shown_text(0, 0, 0),
                 std::string("Window shown in 0 ms (0 ms since the process started; working set 0.0 MB)"));
    }

    // While covered, the window's update requests draw nothing and the pages are told; the change made
    // meanwhile is drawn once the window shows again, with no further change to ask for it.
    void covered_window_draws_once_shown_again() {
        // Declared before the window and the gate, so the bridge the gate refers to is destroyed
        // after them.
        kes::ui::globals::SharedGlobals globals;
        globals.init();
        QQuickWindow quick;
        quick.resize(200, 100);
        quick.setColor(Qt::white);
        kes::ui::shell::FrameGate gate(&quick, globals.windowBridge);
        int requests = 0;
        // Installed after the gate is made: Qt asks the newest filter first, so a request is
        // counted even if an earlier filter stops it.
        UpdateRequests counter(&quick, requests);
        int frames = 0;
        // The signal may come from a render thread; with this object as context the increment runs
        // on the test thread.
        connect(&quick, &QQuickWindow::frameSwapped, this, [&] { ++frames; });
        quick.show();
        QVERIFY(QTest::qWaitForWindowExposed(&quick));
        // Wait for a first frame, so the counts taken below start from a window that really draws.
        QTRY_VERIFY(frames > 0);
        gate.set_covered(true);
        QVERIFY(globals.windowBridge.windowCovered());
        const int drawn = frames;
        const int asked = requests;
        quick.setColor(Qt::red);
        // Waiting for a new request proves the colour change asked for a frame; without it, an
        // unchanged frame count would say nothing.
        QTRY_VERIFY(requests > asked);
        QCOMPARE(frames, drawn);
        gate.set_covered(false);
        QVERIFY(!globals.windowBridge.windowCovered());
        QTRY_VERIFY(frames > drawn);
    }

    // The live readings stop while the window is not on screen: hidden, minimised or in the tray.
    void window_hidden_follows_the_window() {
        kes::ui::globals::SharedGlobals globals;
        globals.init();
        const auto& bridge = globals.windowBridge;
        QQuickWindow quick;
        quick.resize(200, 100);
        bool in_tray = false;
        // The hook gets the tray state through a callback, so the test can flip it without a real
        // tray icon.
        window::WindowEventHook hook(&quick, globals.windowBridge, std::chrono::steady_clock::now(),
                                     [&] { return in_tray; });
        quick.show();
        QVERIFY(QTest::qWaitForWindowExposed(&quick));
        QTRY_VERIFY(!bridge.windowHidden());
        quick.showMinimized();
        QTRY_VERIFY(bridge.windowHidden());
        quick.showNormal();
        QTRY_VERIFY(!bridge.windowHidden());
        in_tray = true;
        // Flipping the flag sends the window nothing, so an update is requested to give the hook
        // an event to react to. The window itself stays shown, which leaves the tray state as the
        // only reason to count as hidden.
        quick.requestUpdate();
        QTRY_VERIFY(bridge.windowHidden());
        in_tray = false;
        quick.requestUpdate();
        QTRY_VERIFY(!bridge.windowHidden());
        // The tray flag is false again, so hiding alone must be enough.
        quick.hide();
        QTRY_VERIFY(bridge.windowHidden());
    }
};

// The cases create windows, so a GUI application object must exist before this is called.
int run_window_tests(int argc, char** argv) {
    WindowTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "window_test.moc"

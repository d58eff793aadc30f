// Both dialogs shown by the shell over the real main window, on each page: the keys stay inside the
// dialog whatever page lies behind it, Escape answers its cancel from every stop, and when it closes
// the keys go back to the control that opened it.

#include <QKeyEvent>
#include <QTest>

#include "support/loaded_window.h"
#include "support/shell_world.h"
#include "support/suites.h"

namespace shell = kes::ui::shell;

namespace {

// A control behind the dialogs: a Tab stop of the page area that counts the keys it is given.
class KeyProbe final : public QQuickItem {
public:
    explicit KeyProbe(QQuickItem* parent) : QQuickItem(parent) {
        setActiveFocusOnTab(true);
        setSize(QSizeF(40, 40));
        setPosition(QPointF(400, 300));
    }
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        ++keys;
        event->accept();
    }
};

enum class Kind { Message, Privacy };

struct FencedWorld {
    ShellWorld world;
    KeyProbe* probe;
    QStringList answers;
    int closes = 0;

    FencedWorld() : probe(new KeyProbe(world.window()->contentItem())) {
        QQuickWindow* main = world.window();
        main->show();
        main->requestActivate();
        auto& bridge = world.globals.dialogBridge;
        bridge.installDialogAnswered([this](const QString& id) {
            answers << id;
            shell::on_dialog_answered(*world.shell, id.toStdString());
        });
        bridge.installOverlayClosed([this] {
            ++closes;
            shell::on_overlay_closed(*world.shell);
        });
    }
    ~FencedWorld() { delete probe; }

    QQuickWindow* main() const { return world.window(); }
    QQuickItem* focused() const { return main()->activeFocusItem(); }
    QQuickItem* layer(Kind kind) const {
        return shown_dialogs(main(), kind == Kind::Message ? "messageDialog" : "privacyDialog").value(0);
    }
    bool inside(Kind kind, const QQuickItem* item) const {
        QQuickItem* shown = layer(kind);
        return shown && item && shown->isAncestorOf(item);
    }
    void show_page(int page) {
        if (page == 6) {
            shell::set_results_shown(*world.shell, true);
            return;
        }
        shell::set_results_shown(*world.shell, false);
        shell::show_page(*world.shell, static_cast<shell::Page>(page));
    }
    // Opened as its owner opens it; the message asks a question with two buttons, "yes" the default.
    bool open(Kind kind) {
        const auto counted = world.globals.dialogBridge.requestCount();
        if (kind == Kind::Privacy) {
            kes::ui::privacy_notice::show_privacy_notice(*world.shell);
        } else {
            namespace dialogs = kes::ui::dialogs;
            using kes::i18n::Msg;
            dialogs::DialogRequest request;
            request.title = Msg::raw("Go ahead?");
            request.kind = dialogs::DialogKind::Question;
            request.buttons = {{Msg::raw("No"), "no", dialogs::DialogButtonStyle::Outlined},
                               {Msg::raw("Yes"), "yes", dialogs::DialogButtonStyle::Filled}};
            request.default_id = "yes";
            request.cancel_id = "no";
            shell::show_dialog(*world.shell, std::move(request), [](const std::string&) {
                return dialogs::DialogAnswerOutcome(dialogs::Close{});
            });
        }
        // The default button takes the keys again when the shell counts the dialog, a moment later.
        return QTest::qWaitFor([&] {
            return inside(kind, focused()) && focused()->activeFocusOnTab() &&
                   (kind == Kind::Privacy || world.globals.dialogBridge.requestCount() > counted);
        });
    }
};

const char* kind_name(Kind kind) {
    return kind == Kind::Message ? "message" : "privacy";
}

void add_page_rows() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("page");
    const char* pages[] = {"Home",         "Startup apps",      "Live monitor", "Apps & updates",
                           "Fix-it tools", "Advanced settings", "results"};
    for (Kind kind : {Kind::Message, Kind::Privacy})
        for (int page = 0; page < 7; ++page)
            QTest::newRow(qPrintable(QString("%1 over %2").arg(kind_name(kind), pages[page])))
                << static_cast<int>(kind) << page;
}

} // namespace

class DialogFenceTest : public QObject {
    Q_OBJECT

private slots:
    // Tab and Shift+Tab go round the dialog's three stops and never reach the sidebar, the page or the
    // probe behind it; each way round meets the same stops in opposite orders.
    void tab_stays_inside_the_dialog_data() { add_page_rows(); }
    void tab_stays_inside_the_dialog() {
        QFETCH(int, kind);
        QFETCH(int, page);
        const Kind shown = static_cast<Kind>(kind);
        FencedWorld fenced;
        fenced.show_page(page);
        QVERIFY(fenced.open(shown));
        QList<QQuickItem*> forward{fenced.focused()};
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(fenced.main(), Qt::Key_Tab);
            QVERIFY2(fenced.inside(shown, fenced.focused()), qPrintable(QString("Tab %1").arg(i + 1)));
            forward << fenced.focused();
        }
        QCOMPARE(QSet<QQuickItem*>(forward.begin(), forward.end()).size(), 3);
        QCOMPARE(forward[3], forward[0]);
        QCOMPARE(forward[6], forward[0]);
        QList<QQuickItem*> backward{fenced.focused()};
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(fenced.main(), Qt::Key_Tab, Qt::ShiftModifier);
            QVERIFY2(fenced.inside(shown, fenced.focused()), qPrintable(QString("Shift+Tab %1").arg(i + 1)));
            backward << fenced.focused();
        }
        QCOMPARE(backward, (QList<QQuickItem*>{forward[0], forward[2], forward[1], forward[0]}));
        QCOMPARE(fenced.probe->keys, 0);
    }

    // Keys aimed at a control behind the dialog (focus moved there by code) never reach it: Space and
    // Return bring the keys back into the dialog and answer nothing; Escape then closes it.
    void keys_behind_the_dialog_reach_nothing_data() { add_page_rows(); }
    void keys_behind_the_dialog_reach_nothing() {
        QFETCH(int, kind);
        QFETCH(int, page);
        const Kind shown = static_cast<Kind>(kind);
        FencedWorld fenced;
        fenced.show_page(page);
        QVERIFY(fenced.open(shown));
        for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
            fenced.probe->forceActiveFocus(Qt::OtherFocusReason);
            QVERIFY(fenced.probe->hasActiveFocus());
            QTest::keyClick(fenced.main(), key);
            QCOMPARE(fenced.probe->keys, 0);
            QVERIFY(fenced.inside(shown, fenced.focused()));
        }
        QVERIFY(fenced.answers.isEmpty());
        QCOMPARE(fenced.closes, 0);
        QVERIFY(fenced.layer(shown));
        QTest::keyClick(fenced.main(), Qt::Key_Escape);
        QVERIFY(!fenced.layer(shown));
        QCOMPARE(fenced.answers, shown == Kind::Message ? QStringList{"no"} : QStringList{});
        QCOMPARE(fenced.closes, shown == Kind::Privacy ? 1 : 0);
        QCOMPARE(fenced.probe->keys, 0);
    }

    // Escape answers the cancel from each of the dialog's stops, exactly once.
    void escape_cancels_from_every_stop_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("tabs");
        for (Kind kind : {Kind::Message, Kind::Privacy})
            for (int tabs = 0; tabs < 3; ++tabs)
                QTest::newRow(qPrintable(QString("%1 after %2 Tabs").arg(kind_name(kind)).arg(tabs)))
                    << static_cast<int>(kind) << tabs;
    }
    void escape_cancels_from_every_stop() {
        QFETCH(int, kind);
        QFETCH(int, tabs);
        const Kind shown = static_cast<Kind>(kind);
        FencedWorld fenced;
        fenced.show_page(5);
        QVERIFY(fenced.open(shown));
        for (int i = 0; i < tabs; ++i)
            QTest::keyClick(fenced.main(), Qt::Key_Tab);
        QTest::keyClick(fenced.main(), Qt::Key_Escape);
        QVERIFY(!fenced.layer(shown));
        QCOMPARE(fenced.answers, shown == Kind::Message ? QStringList{"no"} : QStringList{});
        QCOMPARE(fenced.closes, shown == Kind::Privacy ? 1 : 0);
    }

    // The control that opened a message has the keys again once it closes, though it took no input
    // while the dialog was up; its ring shows only when it had the keys from the keyboard.
    void closing_gives_the_keys_back_to_the_opener_data() {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("clicked") << false;
        QTest::newRow("tabbed") << true;
    }
    void closing_gives_the_keys_back_to_the_opener() {
        QFETCH(bool, byKeyboard);
        FencedWorld fenced;
        QVERIFY(QTest::qWaitForWindowActive(fenced.main()));
        QQuickItem* toggle = LoadedWindow::find_item(fenced.main()->contentItem(), "sidebarToggle");
        QQuickItem* scope = toggle ? toggle->nextItemInFocusChain(true) : nullptr;
        QVERIFY(scope && toggle->isAncestorOf(scope));
        if (byKeyboard)
            scope->forceActiveFocus(Qt::TabFocusReason);
        else
            QTest::mouseClick(fenced.main(), Qt::LeftButton, {},
                              toggle->mapToScene(QPointF(20, 20)).toPoint());
        QVERIFY(scope->hasActiveFocus());
        QCOMPARE(toggle->property("showFocus").toBool(), byKeyboard);
        QVERIFY(fenced.open(Kind::Message));
        QVERIFY(!toggle->isEnabled());
        QTest::keyClick(fenced.main(), Qt::Key_Escape);
        QVERIFY(!fenced.layer(Kind::Message));
        QVERIFY(toggle->isEnabled());
        QVERIFY(scope->hasActiveFocus());
        QCOMPARE(toggle->property("showFocus").toBool(), byKeyboard);
    }
};

int run_dialog_fence_tests(int argc, char** argv) {
    DialogFenceTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "dialog_fence_test.moc"

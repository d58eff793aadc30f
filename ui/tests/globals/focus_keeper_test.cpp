// Where the keys of a window go when the program, not the user, must move them: a small window of a
// sidebar, a page with its own holder (a lone button, a card of two, a list whose buttons live in
// loaders and whose rows can go, a last button, a button at its own work) and a dialog layer. The keys
// never land on a control the user did not put them on, so Space and Return act on nothing, and the
// next Tab goes on from where they were.

#include <QQuickItem>
#include <QTest>

#include "globals/focus_keeper.h"
#include "support/suites.h"
#include "widgets/widget_host.h"

namespace {

const char* const kWindow = R"(import QtQuick
import Kestrune
Window {
    id: shown
    width: 700; height: 420
    property int presses: 0
    property int lost: 0
    // The list's model drops the row, as a list whose entry went does.
    function removeRow(name) {
        for (let i = 0; i < rows.count; ++i) {
            if ("row" + rows.get(i).n === name) rows.remove(i)
        }
    }
    FocusKeeper {
        id: keeper
        window: shown
        onKeysLost: {
            shown.lost++;
            keeper.hold(pageHolder);
        }
    }
    Item {
        objectName: "sidebar"
        OutlinedButton { objectName: "side"; text: "Side"; onClicked: shown.presses++ }
    }
    Item {
        objectName: "page"
        x: 160; width: 520; height: 400
        Item { id: pageHolder; objectName: "pageHolder"; width: 520; height: 400 }
        OutlinedButton { objectName: "top"; text: "Top"; onClicked: shown.presses++ }
        Item {
            objectName: "card"
            y: 50; width: 400; height: 40
            OutlinedButton { objectName: "cardFirst"; text: "First"; onClicked: shown.presses++ }
            OutlinedButton { objectName: "cardSecond"; x: 150; text: "Second"; onClicked: shown.presses++ }
        }
        Column {
            objectName: "list"
            y: 100
            Repeater {
                model: ListModel {
                    id: rows
                    ListElement { n: 0 }
                    ListElement { n: 1 }
                    ListElement { n: 2 }
                }
                Item {
                    required property int n
                    objectName: "row" + n
                    width: 400; height: 44
                    Loader {
                        objectName: "slot" + n
                        sourceComponent: OutlinedButton {
                            objectName: "rowButton" + n; text: "Row"; onClicked: shown.presses++
                        }
                    }
                }
            }
        }
        OutlinedButton { objectName: "bottom"; y: 300; text: "Bottom"; onClicked: shown.presses++ }
        OutlinedButton { objectName: "busy"; x: 200; y: 300; text: "Run"; onClicked: shown.presses++ }
        Text { objectName: "label"; y: 360; text: "A label" }
    }
    ModalLayer {
        objectName: "dialog"
        visible: false
        width: 700; height: 420
        OutlinedButton { objectName: "inDialog"; x: 300; y: 200; text: "OK" }
    }
}
)";

struct Keys {
    WidgetHost host;

    Keys() { QVERIFY2(host.show_window(kWindow), qPrintable(host.error)); }

    // The named button, or the button a loader holds; its focus scope.
    QQuickItem* button(const QString& name) const { return host.part(name); }
    QQuickItem* scope(const QString& name) const { return WidgetHost::find(button(name), "outlinedFocus"); }
    QQuickItem* focused() const { return host.window->activeFocusItem(); }
    // The button whose scope holds the keys, by name; else the name of the item that holds them.
    QString holder() const {
        QQuickItem* at = focused();
        if (!at) return QString();
        return at->objectName() == "outlinedFocus" ? at->parentItem()->objectName() : at->objectName();
    }
    bool ring() const { return focused() && focused()->parentItem()->property("showFocus").toBool(); }
    int presses() const { return host.window->property("presses").toInt(); }
    kes::ui::globals::FocusKeeper* keeper() const {
        return host.window->findChild<kes::ui::globals::FocusKeeper*>();
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
        QTest::keyClick(host.window.get(), key, modifiers);
        QCoreApplication::processEvents();
    }
    // What the program does to a control: every change is one property write, as its bindings make it.
    void apply(const QString& change, const QString& target) const {
        if (change == "disable") button(target)->setProperty("enabled", false);
        if (change == "hide") host.part(target)->setProperty("visible", false);
        if (change == "unload") host.part(target)->setProperty("active", false);
        if (change == "remove")
            QMetaObject::invokeMethod(host.window.get(), "removeRow", Q_ARG(QVariant, QVariant(target)));
        QCoreApplication::processEvents();
    }
};

} // namespace

class FocusKeeperTest : public QObject {
    Q_OBJECT

private slots:
    void a_lost_control_hands_the_keys_to_its_page_data() {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("backtab");
        QTest::newRow("first of a card disabled") << "cardFirst"
                                                  << "disable"
                                                  << "cardFirst"
                                                  << "cardSecond"
                                                  << "top";
        QTest::newRow("a card hidden") << "cardSecond"
                                       << "hide"
                                       << "card"
                                       << "rowButton0"
                                       << "top";
        QTest::newRow("a row's button taken away") << "rowButton1"
                                                   << "unload"
                                                   << "slot1"
                                                   << "rowButton2"
                                                   << "rowButton0";
        QTest::newRow("a whole row taken away") << "rowButton1"
                                                << "remove"
                                                << "row1"
                                                << "rowButton2"
                                                << "rowButton0";
        QTest::newRow("the last row taken away") << "rowButton2"
                                                 << "remove"
                                                 << "row2"
                                                 << "bottom"
                                                 << "rowButton1";
    }

    // The keys go to the page itself, never to another control, so Space and Return press nothing;
    // Tab goes on to the control after the place they were, Shift+Tab to the one before.
    void a_lost_control_hands_the_keys_to_its_page() {
        QFETCH(QString, holder);
        QFETCH(QString, change);
        QFETCH(QString, target);
        QFETCH(QString, tab);
        QFETCH(QString, backtab);
        for (const bool forward : {true, false}) {
            Keys keys;
            keys.scope(holder)->forceActiveFocus(Qt::TabFocusReason);
            QCOMPARE(keys.holder(), holder);
            keys.apply(change, target);
            QCOMPARE(keys.holder(), QString("pageHolder"));
            keys.key(Qt::Key_Space);
            keys.key(Qt::Key_Return);
            QCOMPARE(keys.presses(), 0);
            QCOMPARE(keys.holder(), QString("pageHolder"));
            QVERIFY(keys.keeper()->keyInput());
            keys.key(Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
            QCOMPARE(keys.holder(), forward ? tab : backtab);
            QVERIFY(keys.ring());
        }
    }

    // The page holding the keys hidden (a view closed) loses them as a control does: they are said lost,
    // so the window puts them on the page now shown.
    void a_hidden_holder_loses_the_keys() {
        Keys keys;
        keys.scope("cardFirst")->forceActiveFocus(Qt::TabFocusReason);
        keys.apply("disable", "cardFirst");
        QCOMPARE(keys.holder(), QString("pageHolder"));
        keys.host.part("pageHolder")->setVisible(false);
        QCoreApplication::processEvents();
        keys.host.part("pageHolder")->setVisible(true);
        QCoreApplication::processEvents();
        QCOMPARE(keys.holder(), QString("pageHolder"));
        QCOMPARE(keys.host.window->property("lost").toInt(), 2);
    }

    // A button at its own work keeps the keys and its place in the Tab chain and ignores presses; when
    // its work ends it takes no keys back from where the user moved them.
    void a_busy_control_keeps_the_keys() {
        for (const bool tab_away : {false, true}) {
            Keys keys;
            QQuickItem* busy = keys.button("busy");
            keys.scope("busy")->forceActiveFocus(Qt::TabFocusReason);
            busy->setProperty("busy", true);
            QCoreApplication::processEvents();
            keys.key(Qt::Key_Space);
            keys.key(Qt::Key_Return);
            QCOMPARE(keys.holder(), QString("busy"));
            QCOMPARE(keys.presses(), 0);
            if (tab_away) keys.key(Qt::Key_Tab, Qt::ShiftModifier);
            const QString went = keys.holder();
            QCOMPARE(went, tab_away ? QString("bottom") : QString("busy"));
            busy->setProperty("busy", false);
            QCoreApplication::processEvents();
            QCOMPARE(keys.holder(), went);
        }
    }

    // Keys put on purpose on something that is no stop (a page clicked on) stay there when the control
    // that had them goes.
    void keys_moved_on_purpose_stay() {
        Keys keys;
        keys.scope("cardFirst")->forceActiveFocus(Qt::TabFocusReason);
        keys.host.part("page")->forceActiveFocus(Qt::MouseFocusReason);
        keys.apply("disable", "cardFirst");
        QCOMPARE(keys.focused(), keys.host.part("page"));
    }

    void a_dialog_gives_the_keys_back_data() {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("change"); // made behind the dialog while it is shown
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the opener as it was: the opener") << "cardSecond"
                                                          << ""
                                                          << ""
                                                          << "cardSecond";
        QTest::newRow("the opener disabled: the page") << "cardSecond"
                                                       << "disable"
                                                       << "cardSecond"
                                                       << "pageHolder";
        QTest::newRow("the opener taken away: the page") << "rowButton1"
                                                         << "unload"
                                                         << "slot1"
                                                         << "pageHolder";
    }

    // While a dialog layer holds the keys nothing behind it moves them; when it is hidden the control
    // that had them has them back with its ring as it was, or the page has them when it can't.
    void a_dialog_gives_the_keys_back() {
        QFETCH(QString, opener);
        QFETCH(QString, change);
        QFETCH(QString, target);
        QFETCH(QString, expected);
        Keys keys;
        keys.scope(opener)->forceActiveFocus(Qt::TabFocusReason);
        QQuickItem* dialog = keys.host.part("dialog");
        dialog->setVisible(true);
        keys.scope("inDialog")->forceActiveFocus(Qt::PopupFocusReason);
        if (!change.isEmpty()) keys.apply(change, target);
        QCOMPARE(keys.holder(), QString("inDialog"));
        dialog->setVisible(false);
        QCoreApplication::processEvents();
        QCOMPARE(keys.holder(), expected);
        keys.key(Qt::Key_Return);
        QCOMPARE(keys.presses(), expected == opener ? 1 : 0);
    }

    void a_focus_request_is_met_or_refused_data() {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<QString>("expected"); // empty: refused, the keys where they were
        QTest::newRow("a usable control: it") << "cardSecond" << false << "cardSecond";
        QTest::newRow("a disabled control: refused") << "bottom" << false << "";
        QTest::newRow("a label: refused") << "label" << false << "";
        QTest::newRow("a control behind a dialog: refused") << "cardSecond" << true << "";
        QTest::newRow("the sidebar behind a dialog: refused") << "side" << true << "";
    }

    // A focus request puts the keys on the very control asked for, with its ring, or is refused and
    // leaves them where they were; behind a dialog they stay in the dialog.
    void a_focus_request_is_met_or_refused() {
        QFETCH(QString, asked);
        QFETCH(bool, dialog);
        QFETCH(QString, expected);
        Keys keys;
        keys.button("bottom")->setProperty("enabled", false);
        keys.scope("top")->forceActiveFocus(Qt::MouseFocusReason);
        if (dialog) {
            keys.host.part("dialog")->setVisible(true);
            keys.scope("inDialog")->forceActiveFocus(Qt::PopupFocusReason);
        }
        const QString before = keys.holder();
        const bool met = keys.keeper()->request(keys.host.part(asked));
        QCoreApplication::processEvents();
        QCOMPARE(met, !expected.isEmpty());
        QCOMPARE(keys.holder(), met ? expected : before);
        if (met) QVERIFY(keys.ring());
    }

    void a_press_made_twice_acts_once_data() {
        // Each press as its key and the milliseconds after the first; "-" for a Tab away and back.
        QTest::addColumn<QString>("presses");
        QTest::addColumn<int>("acted");
        QTest::newRow("Space twice, 30 ms apart") << "space 0, space 30" << 1;
        QTest::newRow("Return twice, 80 ms apart") << "return 0, return 80" << 1;
        QTest::newRow("Return then keypad Enter") << "return 0, enter 30" << 1;
        QTest::newRow("three presses in a row") << "return 0, return 30, return 80" << 1;
        QTest::newRow("Space then Return") << "space 0, return 30" << 2;
        QTest::newRow("Tab away and back between") << "space 0, -, space 30" << 2;
        QTest::newRow("after the keyboard input interval") << "return 0, return 2000" << 2;
    }

    // A second press of the same key soon after the first reaches nothing, whatever holds the keys then;
    // the user moving the keys between makes it a press of its own.
    void a_press_made_twice_acts_once() {
        QFETCH(QString, presses);
        QFETCH(int, acted);
        Keys keys;
        keys.scope("top")->forceActiveFocus(Qt::TabFocusReason);
        const quint64 first = 1'000'000;
        for (const QString& press : presses.split(", ")) {
            if (press == "-") {
                keys.key(Qt::Key_Tab);
                keys.key(Qt::Key_Tab, Qt::ShiftModifier);
                continue;
            }
            const QStringList parts = press.split(' ');
            const Qt::Key key = parts[0] == "space"    ? Qt::Key_Space
                                : parts[0] == "return" ? Qt::Key_Return
                                                       : Qt::Key_Enter;
            const QString text = key == Qt::Key_Space ? " " : "\r";
            for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent event(type, key, Qt::NoModifier, text);
                event.setTimestamp(first + parts[1].toULongLong());
                QCoreApplication::sendEvent(keys.host.window.get(), &event);
            }
        }
        QCoreApplication::processEvents();
        QCOMPARE(keys.presses(), acted);
        QCOMPARE(keys.holder(), QString("top"));
    }

    // A click behind a shown dialog moves nothing, as the dialog's fence says.
    void a_click_behind_a_dialog_is_refused() {
        Keys keys;
        keys.host.part("dialog")->setVisible(true);
        keys.scope("inDialog")->forceActiveFocus(Qt::PopupFocusReason);
        keys.keeper()->click(keys.scope("cardFirst"));
        QCoreApplication::processEvents();
        QCOMPARE(keys.holder(), QString("inDialog"));
    }
};

int run_focus_keeper_tests(int argc, char** argv) {
    FocusKeeperTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "focus_keeper_test.moc"

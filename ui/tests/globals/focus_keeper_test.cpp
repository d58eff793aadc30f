// The keys of a window never left on nothing: a small window of a sidebar, a page (a lone button, a
// card of two, a list whose buttons live in loaders and whose rows can go, a last button) and a dialog
// layer, where the control holding the keys is disabled, hidden or taken away, by itself or behind the
// dialog, and the stop that has them afterwards, with its ring or without.

#include <QQuickItem>
#include <QTest>

#include "support/suites.h"
#include "widgets/widget_host.h"

namespace {

const char* const kWindow = R"(import QtQuick
import Kestrune
Window {
    id: shown
    width: 700; height: 420
    property int lost: 0
    property bool lostByKeyboard: false
    // The list's model drops the row, as a list whose entry went does.
    function removeRow(name) {
        for (let i = 0; i < rows.count; ++i) {
            if ("row" + rows.get(i).n === name) rows.remove(i)
        }
    }
    FocusKeeper {
        window: shown
        onKeysLost: keyboard => { shown.lost++; shown.lostByKeyboard = keyboard; }
    }
    Item {
        objectName: "sidebar"
        OutlinedButton { objectName: "side"; text: "Side" }
    }
    Item {
        objectName: "page"
        x: 160; width: 520; height: 400
        OutlinedButton { objectName: "top"; text: "Top" }
        Item {
            objectName: "card"
            y: 50; width: 400; height: 40
            OutlinedButton { objectName: "cardFirst"; text: "First" }
            OutlinedButton { objectName: "cardSecond"; x: 150; text: "Second" }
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
                        sourceComponent: OutlinedButton { objectName: "rowButton" + n; text: "Row" }
                    }
                }
            }
        }
        OutlinedButton { objectName: "bottom"; y: 300; text: "Bottom" }
    }
    ModalLayer {
        objectName: "dialog"
        visible: false
        width: 700; height: 420
        OutlinedButton { objectName: "inDialog"; x: 300; y: 200; text: "OK" }
    }
}
)";

// A card whose first button is off while it does its own work; every other button counts its presses.
const char* const kBusyWindow = R"(import QtQuick
import Kestrune
Window {
    id: shown
    width: 700; height: 420
    property int presses: 0
    FocusKeeper { window: shown }
    Item {
        objectName: "page"
        width: 700; height: 400
        OutlinedButton { objectName: "top"; text: "Top"; onClicked: shown.presses++ }
        Item {
            objectName: "card"
            y: 50; width: 600; height: 40
            OutlinedButton { objectName: "busy"; property bool working: false; text: "Run" }
            OutlinedButton { objectName: "cardOther"; x: 150; text: "Other"; onClicked: shown.presses++ }
        }
    }
}
)";

struct Keys {
    WidgetHost host;

    explicit Keys(const char* window = kWindow) {
        QVERIFY2(host.show_window(window), qPrintable(host.error));
    }

    // The named button, or the button a loader holds; its focus scope.
    QQuickItem* button(const QString& name) const { return host.part(name); }
    QQuickItem* scope(const QString& name) const { return WidgetHost::find(button(name), "outlinedFocus"); }
    QQuickItem* focused() const { return host.window->activeFocusItem(); }
    // The button whose scope holds the keys, by name; empty when no button's does.
    QString holder() const {
        QQuickItem* at = focused();
        return at && at->objectName() == "outlinedFocus" ? at->parentItem()->objectName() : QString();
    }
    bool ring() const { return focused() && focused()->parentItem()->property("showFocus").toBool(); }
    int lost() const { return host.window->property("lost").toInt(); }
    // What the program does to a control: every change is one property write, as its bindings make it.
    void apply(const QString& change, const QString& target) const {
        if (change == "disable") button(target)->setProperty("enabled", false);
        if (change == "hide") host.part(target)->setProperty("visible", false);
        if (change == "unload") host.part(target)->setProperty("active", false);
        if (change == "remove")
            QMetaObject::invokeMethod(host.window.get(), "removeRow", Q_ARG(QVariant, QVariant(target)));
    }
};

} // namespace

class FocusKeeperTest : public QObject {
    Q_OBJECT

private slots:
    void the_keys_go_to_the_nearest_usable_stop_data() {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first of a card disabled: the card's second") << "cardFirst"
                                                                     << "disable"
                                                                     << "cardFirst"
                                                                     << "cardSecond";
        QTest::newRow("second of a card disabled: the card's first, not the list after it") << "cardSecond"
                                                                                            << "disable"
                                                                                            << "cardSecond"
                                                                                            << "cardFirst";
        QTest::newRow("a card hidden: the page's next stop") << "cardSecond"
                                                             << "hide"
                                                             << "card"
                                                             << "rowButton0";
        QTest::newRow("a row's button taken away: the next row's") << "rowButton1"
                                                                   << "unload"
                                                                   << "slot1"
                                                                   << "rowButton2";
        QTest::newRow("the last row's button taken away: the row before, not the page's next")
            << "rowButton2"
            << "unload"
            << "slot2"
            << "rowButton1";
        QTest::newRow("a whole row taken away: the row now in its place") << "rowButton1"
                                                                          << "remove"
                                                                          << "row1"
                                                                          << "rowButton2";
        QTest::newRow("the last row taken away: the row before, not the page's next") << "rowButton2"
                                                                                      << "remove"
                                                                                      << "row2"
                                                                                      << "rowButton1";
        QTest::newRow("the last stop of the page hidden: the one before it") << "bottom"
                                                                             << "hide"
                                                                             << "bottom"
                                                                             << "rowButton2";
    }

    void the_keys_go_to_the_nearest_usable_stop() {
        QFETCH(QString, holder);
        QFETCH(QString, change);
        QFETCH(QString, target);
        QFETCH(QString, expected);
        for (const bool keyboard : {true, false}) {
            Keys keys;
            keys.scope(holder)->forceActiveFocus(keyboard ? Qt::TabFocusReason : Qt::MouseFocusReason);
            QCOMPARE(keys.holder(), holder);
            keys.apply(change, target);
            QCoreApplication::processEvents();
            QCOMPARE(keys.holder(), expected);
            QCOMPARE(keys.ring(), keyboard);
            QCOMPARE(keys.lost(), 0);
        }
    }

    // With no usable stop left on its page the keys are said to be lost, with their origin, and never
    // handed to the sidebar.
    void a_page_with_no_usable_stop_says_the_keys_are_lost() {
        Keys keys;
        keys.scope("cardFirst")->forceActiveFocus(Qt::TabFocusReason);
        keys.host.part("page")->setProperty("enabled", false);
        QCoreApplication::processEvents();
        QCOMPARE(keys.lost(), 1);
        QCOMPARE(keys.host.window->property("lostByKeyboard").toBool(), true);
        QCOMPARE(keys.holder(), QString());
    }

    // A control disabled while it works gets its keys back when it is enabled again; keys the user moved
    // on meanwhile stay where they went.
    void a_control_enabled_again_takes_its_keys_back() {
        for (const bool moved_on : {false, true}) {
            Keys keys;
            keys.scope("cardFirst")->forceActiveFocus(Qt::TabFocusReason);
            keys.apply("disable", "cardFirst");
            QCoreApplication::processEvents();
            QCOMPARE(keys.holder(), QString("cardSecond"));
            if (moved_on) QTest::keyClick(keys.host.window.get(), Qt::Key_Tab);
            const QString went = keys.holder();
            keys.button("cardFirst")->setProperty("enabled", true);
            QCoreApplication::processEvents();
            QCOMPARE(keys.holder(), moved_on ? went : QString("cardFirst"));
            QVERIFY(keys.ring());
        }
    }

    void a_working_control_keeps_the_keys_data() {
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("expected");
        QTest::newRow("enabled again: the control itself") << "enable"
                                                           << "busy";
        QTest::newRow("still off once its work ended: its card's other button") << "finish"
                                                                                << "cardOther";
        QTest::newRow("hidden while it works: its card's other button") << "hide"
                                                                        << "cardOther";
    }

    // A control off for its own work keeps the keys: no other stop has them meanwhile, so Space and
    // Return act on nothing. They move on only once it is hidden, or stays off after its work; enabled
    // again, it has them back with the ring it had.
    void a_working_control_keeps_the_keys() {
        QFETCH(QString, end);
        QFETCH(QString, expected);
        for (const bool keyboard : {true, false}) {
            Keys keys(kBusyWindow);
            QQuickItem* busy = keys.button("busy");
            keys.scope("busy")->forceActiveFocus(keyboard ? Qt::TabFocusReason : Qt::MouseFocusReason);
            busy->setProperty("working", true);
            busy->setProperty("enabled", false);
            QCoreApplication::processEvents();
            QCOMPARE(keys.holder(), QString());
            for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
                QTest::keyClick(keys.host.window.get(), key);
                QCoreApplication::processEvents();
            }
            QCOMPARE(keys.holder(), QString());
            QCOMPARE(keys.host.window->property("presses").toInt(), 0);
            if (end == "enable") {
                busy->setProperty("working", false);
                busy->setProperty("enabled", true);
            }
            if (end == "finish") busy->setProperty("working", false);
            if (end == "hide") busy->setProperty("visible", false);
            QCoreApplication::processEvents();
            QCOMPARE(keys.holder(), expected);
            QCOMPARE(keys.ring(), keyboard);
        }
    }

    // Keys put on purpose on something that is no stop (a page clicked on) stay there when the control
    // that had them goes.
    void keys_moved_on_purpose_stay() {
        Keys keys;
        keys.scope("cardFirst")->forceActiveFocus(Qt::TabFocusReason);
        keys.host.part("page")->forceActiveFocus(Qt::MouseFocusReason);
        keys.apply("disable", "cardFirst");
        QCoreApplication::processEvents();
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
        QTest::newRow("the opener disabled: its card's other button, not the list after it") << "cardSecond"
                                                                                             << "disable"
                                                                                             << "cardSecond"
                                                                                             << "cardFirst";
        QTest::newRow("the opener taken away: the next row's button") << "rowButton1"
                                                                      << "unload"
                                                                      << "slot1"
                                                                      << "rowButton2";
        QTest::newRow("the page's last stop hidden: the one before it, not the sidebar") << "bottom"
                                                                                         << "hide"
                                                                                         << "bottom"
                                                                                         << "rowButton2";
    }

    // While a dialog layer holds the keys nothing behind it moves them, whatever happens to the control
    // that had them; when the layer is hidden that control has them back, with its ring as it was, or
    // its nearest usable stop when it can no longer take them.
    void a_dialog_gives_the_keys_back() {
        QFETCH(QString, opener);
        QFETCH(QString, change);
        QFETCH(QString, target);
        QFETCH(QString, expected);
        for (const bool keyboard : {true, false}) {
            Keys keys;
            keys.scope(opener)->forceActiveFocus(keyboard ? Qt::TabFocusReason : Qt::MouseFocusReason);
            QQuickItem* dialog = keys.host.part("dialog");
            dialog->setVisible(true);
            keys.scope("inDialog")->forceActiveFocus(Qt::PopupFocusReason);
            if (!change.isEmpty()) keys.apply(change, target);
            QCoreApplication::processEvents();
            QCOMPARE(keys.holder(), QString("inDialog"));
            dialog->setVisible(false);
            QCoreApplication::processEvents();
            QCOMPARE(keys.holder(), expected);
            QCOMPARE(keys.ring(), keyboard);
            QCOMPARE(keys.lost(), 0);
        }
    }
};

int run_focus_keeper_tests(int argc, char** argv) {
    FocusKeeperTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "focus_keeper_test.moc"

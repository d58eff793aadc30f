/*
 * Loads shared widgets into a shown window and checks their measures, colours, key and pointer
 * handling, focus rings and screen reader answers against values written out here. Each test makes
 * its own WidgetHost, hands it QML properties, finds inner items by objectName and then drives
 * them with QtTest events or property changes. The objectNames are therefore part of what is
 * tested: renaming one in the QML breaks the lookup. Animations are off in the host, so a colour
 * can be read as soon as the state behind it has changed; only pointer moves are waited for. Slots
 * ending in _data fill the table for the test they are named after.
 */
#include <QAccessible>
#include <QFontMetricsF>
#include <QSignalSpy>
#include <QTest>

#include "support/suites.h"
#include "widget_host.h"

namespace {

// Position and size in the coordinates of the item's own parent, not of the window. A missing item
// gives a rectangle of negative size, so the comparison fails with a message instead of reading
// through null.
QRectF box(const QQuickItem* item) {
    return item ? QRectF(item->x(), item->y(), item->width(), item->height()) : QRectF(-1, -1, -1, -1);
}

// Read by property name, which needs no private Qt header for the text element. The item must not
// be null.
QFont font_of(const QQuickItem* text) {
    return text->property("font").value<QFont>();
}

// A text measured in its own font at the given size and weight, one line (the text element may add a
// pixel for the last glyph's overhang).
bool measured_as(const QQuickItem* text, int pixels, int weight) {
    // This is the font the item itself uses, so the width is checked against the same family the
    // label was given. The tolerance is that one pixel plus 0.01 for rounding; an empty text has
    // to come out at about 0.
    const QFont font = font_of(text);
    return font.pixelSize() == pixels && font.weight() == weight &&
           qAbs(text->implicitWidth() -
                QFontMetricsF(font).horizontalAdvance(text->property("text").toString())) <= 1.01;
}

// The buttons share their pointer, key, focus and accessibility rules; the text button alone can't be
// disabled, and the filled and text buttons have no accessible description.
struct ButtonKind {
    // The QML type to load, also used as the row's tag in the shared tests.
    const char* type;
    // objectName of the inner item that holds the active focus. It exists whether or not a ring is
    // shown.
    const char* focus;
    // objectName of the ring, which exists only while it is shown, so the tests check for it by
    // looking it up.
    const char* ring;
    // Decides whether the button gets a row in the test of disabled buttons.
    bool disables;
    // Whether the type may be given accessibleDescription. Setting a property that a type doesn't
    // declare would keep the whole QML text from loading.
    bool described;
};
// Rows travel through the data tables as indexes into this array. A button added here joins the
// shared tests without further code, as long as it has a text property, a clicked signal and a
// takeFocus function.
const ButtonKind kButtons[] = {
    {"OutlinedButton", "outlinedFocus", "outlinedFocusRing", true, true},
    {"LinkButton", "linkFocus", "linkFocusRing", true, true},
    {"ActionButton", "actionFocus", "actionFocusRing", true, false},
    {"TextButton", "textFocus", "textFocusRing", false, false},
};

// Whether a screen reader walking down from FROM reaches WANTED.
bool reaches(QAccessibleInterface* from, QAccessibleInterface* wanted) {
    // Walks depth first and compares pointers, which works because Qt keeps one interface for each
    // object. A null start ends the loop at once, and the starting node itself isn't compared.
    for (int i = 0; from && i < from->childCount(); ++i)
        if (from->child(i) == wanted || reaches(from->child(i), wanted)) return true;
    return false;
}

} // namespace

// The class has no fields; whatever a test sets up lives in its local host, so the tests can run
// singly or in another order.
class WidgetsTest : public QObject {
    Q_OBJECT

private slots:
    // ---- OutlinedButton ----

    void outlined_button_takes_the_width_of_its_content_data() {
        QTest::addColumn<QString>("properties");
        // Padding is for one side, and minimum is the width below which the button doesn't shrink.
        QTest::addColumn<qreal>("padding");
        QTest::addColumn<qreal>("minimum");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("icon");
        // Nothing to show, so the minimum decides: twice 22 is 44, less than 64.
        QTest::newRow("empty") << "" << 22.0 << 64.0 << 40.0 << "" << false;
        // The compact button has less padding but a larger minimum: twice 18 is 36, well below 88.
        QTest::newRow("empty, compact") << "compact: true" << 18.0 << 88.0 << 36.0 << "" << false;
        QTest::newRow("short label") << "text: \"OK\"" << 22.0 << 64.0 << 40.0 << "OK" << false;
        QTest::newRow("long label") << "text: \"Reopen as administrator\"" << 22.0 << 64.0 << 40.0
                                    << "Reopen as administrator" << false;
        QTest::newRow("long label, compact") << "text: \"Copy details now\"; compact: true" << 18.0 << 88.0
                                             << 36.0 << "Copy details now" << false;
        QTest::newRow("icon and label") << "text: \"Undo settings changes\"; icon: \"\\ue7a7\"" << 22.0
                                        << 64.0 << 40.0 << "Undo settings changes" << true;
        // The gap after the icon counts even when the label is empty, so the content is the
        // glyph's width plus 8.
        QTest::newRow("icon, empty label") << "icon: \"\\ue7a7\"" << 22.0 << 64.0 << 40.0 << "" << true;
    }

    // Rebuilds the expected width from the parts' own implicit widths instead of fixed totals, so
    // the test doesn't depend on the exact width of the font's glyphs.
    void outlined_button_takes_the_width_of_its_content() {
        QFETCH(QString, properties);
        QFETCH(qreal, padding);
        QFETCH(qreal, minimum);
        QFETCH(qreal, height);
        QFETCH(QString, text);
        QFETCH(bool, icon);
        WidgetHost host;
        QQuickItem* button = host.load("OutlinedButton", properties);
        QVERIFY2(button, qPrintable(host.error));
        QQuickItem* glyph = host.part("outlinedIcon");
        QQuickItem* label = host.part("outlinedLabel");
        // Without an icon the item isn't made at all, rather than made and hidden.
        QCOMPARE(bool(glyph), icon);
        const qreal glyph_width = glyph ? glyph->implicitWidth() : 0;
        QCOMPARE(label->property("text").toString(), text);
        QVERIFY(measured_as(label, 14, 600));
        const qreal content = (icon ? glyph_width + 8 : 0) + label->implicitWidth();
        // With a label 100 pixels wide and no icon, a regular button is 44 + 100 = 144 wide; with
        // a 20 pixel label 64 equals the minimum, and anything shorter stays there.
        QCOMPARE(button->width(), qMax(minimum, 2 * padding + content));
        QCOMPARE(button->height(), height);
        // Half the height makes the ends round: 20 for the regular button, 18 for the compact one.
        QCOMPARE(button->property("radius").toReal(), height / 2);
        // The icon and the label are centred as a group.
        const qreal start = (button->width() - content) / 2;
        QCOMPARE(label->x(), start + (icon ? glyph_width + 8 : 0));
        QCOMPARE(label->height(), height);
        // The glyph's parent is a cell as wide as the glyph and as high as the button, so the
        // cell's place is checked, not the glyph's within it.
        if (glyph) QCOMPARE(box(glyph->parentItem()), QRectF(start, 0, glyph_width, height));
    }

    void outlined_button_shows_its_state_in_colour_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QColor>("content");
        QTest::addColumn<QColor>("outline");
        QTest::newRow("enabled") << true << QColor("#6bd3ff") << QColor("#87929e");
        // The alphas are byte values: 97 of 255 is about 0.38 for the content, 31 of 255 about
        // 0.12 for the outline.
        QTest::newRow("disabled") << false << tint("#dee3ea", 97 / 255.0) << tint("#dee3ea", 31 / 255.0);
    }

    void outlined_button_shows_its_state_in_colour() {
        QFETCH(bool, enabled);
        QFETCH(QColor, content);
        QFETCH(QColor, outline);
        WidgetHost host;
        QQuickItem* button = host.load("OutlinedButton", "text: \"Try again\"; icon: \"\\ue7a7\"");
        QVERIFY2(button, qPrintable(host.error));
        // The pointer is put on the button before it is disabled, so the disabled row checks that
        // a hover already in place is given up.
        QTest::mouseMove(host.window.get(), host.centre());
        button->setEnabled(enabled);
        QVERIFY2(same_colour(host.colour("outlinedLabel"), content),
                 qPrintable(show_colour(host.colour("outlinedLabel"))));
        QVERIFY(same_colour(host.colour("outlinedIcon"), content));
        // The border is a grouped property, an object of its own, so its colour takes two reads.
        QVERIFY2(same_colour(button->property("border").value<QObject*>()->property("color").value<QColor>(),
                             outline),
                 "outline");
        // Hovered: the tint while enabled, none at all while disabled.
        QVERIFY2(same_colour(host.colour("stateLayer"), tint("#6bd3ff", enabled ? 0.08 : 0)),
                 qPrintable(show_colour(host.colour("stateLayer"))));
    }

    // Steps through the states in one window, so each check also shows which state wins when
    // several hold at once. Focus and press give 0.10 and hover gives 0.08.
    void outlined_button_tints_press_hover_and_focus() {
        WidgetHost host;
        QQuickItem* button = host.load("OutlinedButton", "text: \"Check for updates\"");
        QVERIFY2(button, qPrintable(host.error));
        QVERIFY(same_colour(host.colour("stateLayer"), tint("#6bd3ff", 0)));
        button->metaObject()->invokeMethod(button, "takeFocus");
        QVERIFY(same_colour(host.colour("stateLayer"), tint("#6bd3ff", 0.10)));
        QTest::mouseMove(host.window.get(), host.centre());
        // Polled because the hover may arrive a little later through the event loop. The button
        // still has its focus, so falling from 0.10 to 0.08 shows that hover wins over focus.
        QTRY_VERIFY2(same_colour(host.colour("stateLayer"), tint("#6bd3ff", 0.08)),
                     qPrintable(show_colour(host.colour("stateLayer"))));
        QTest::mousePress(host.window.get(), Qt::LeftButton, Qt::NoModifier, host.centre());
        // The pointer is still over the button, so the press wins over the hover.
        QVERIFY(same_colour(host.colour("stateLayer"), tint("#6bd3ff", 0.10)));
        QTest::mouseRelease(host.window.get(), Qt::LeftButton, Qt::NoModifier, host.centre());
        // Back to the hover tint, not the focus tint, as the pointer hasn't left.
        QVERIFY(same_colour(host.colour("stateLayer"), tint("#6bd3ff", 0.08)));
    }

    void outlined_button_rings_itself_five_pixels_out_data() {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<qreal>("radius");
        // The ring adds 5 on each side: 40 + 10 = 50 high, with radius 20 + 5 = 25. The compact
        // row follows the same rule from 36 and 18.
        QTest::newRow("regular") << false << 50.0 << 25.0;
        QTest::newRow("compact") << true << 46.0 << 23.0;
    }

    void outlined_button_rings_itself_five_pixels_out() {
        QFETCH(bool, compact);
        QFETCH(qreal, height);
        QFETCH(qreal, radius);
        WidgetHost host;
        QQuickItem* button = host.load("OutlinedButton",
                                       QString("text: \"Run\"; compact: %1").arg(compact ? "true" : "false"));
        QVERIFY2(button, qPrintable(host.error));
        // The key press is needed because the ring belongs to keyboard focus; the button is the
        // one stop for Tab in this window.
        QTest::keyClick(host.window.get(), Qt::Key_Tab);
        QQuickItem* ring = host.part("outlinedFocusRing");
        QVERIFY(ring);
        // Measured from the ring's parent, so the negative corner puts it 5 pixels up and to the
        // left of the button.
        QCOMPARE(box(ring), QRectF(-5, -5, button->width() + 10, height));
        QCOMPARE(ring->property("radius").toReal(), radius);
        QCOMPARE(ring->property("border").value<QObject*>()->property("width").toReal(), 3.0);
    }

    // ---- both buttons: pointer, keys, focus, accessibility ----

    void buttons_data() {
        // Shared by the data slots of several tests, which call it themselves. QtTest doesn't run
        // it as a test, because its name ends in _data.
        QTest::addColumn<int>("kind");
        for (int i = 0; i < int(std::size(kButtons)); ++i)
            QTest::newRow(kButtons[i].type) << i;
    }
    void buttons_that_disable_data() {
        // Like buttons_data, but without the kinds that can't be disabled. The value stays an
        // index into the full table, so leaving a row out doesn't shift the others.
        QTest::addColumn<int>("kind");
        for (int i = 0; i < int(std::size(kButtons)); ++i)
            if (kButtons[i].disables) QTest::newRow(kButtons[i].type) << i;
    }

    // A click fires once and focuses without a ring; Space and Return then fire; other keys travel on.
    void buttons_fire_on_click_and_keys_data() { buttons_data(); }
    void buttons_fire_on_click_and_keys() {
        QFETCH(int, kind);
        const ButtonKind& b = kButtons[kind];
        WidgetHost host;
        QQuickItem* button = host.load(b.type, "text: \"Copy details\"");
        QVERIFY2(button, qPrintable(host.error));
        // The signal is declared in QML and has no C++ member to point to, so the spy takes it by
        // its text form.
        QSignalSpy clicked(button, SIGNAL(clicked()));
        QTest::mouseClick(host.window.get(), Qt::LeftButton, Qt::NoModifier, host.centre());
        QCOMPARE(clicked.count(), 1);
        // The click has to leave the focus inside the button, or the Space and Return below would
        // go elsewhere.
        QVERIFY(host.part(b.focus)->hasActiveFocus());
        QVERIFY(!host.part(b.ring));
        QTest::keyClick(host.window.get(), Qt::Key_Space);
        QCOMPARE(clicked.count(), 2);
        QTest::keyClick(host.window.get(), Qt::Key_Return);
        QCOMPARE(clicked.count(), 3);
        QTest::keyClick(host.window.get(), Qt::Key_Escape);
        QTest::keyClick(host.window.get(), Qt::Key_A);
        QCOMPARE(clicked.count(), 3);
        // The window's root item counts the keys its children let through. Escape and A give 2; a
        // Space or Return that the button had not taken would raise the number.
        QCOMPARE(host.part("host")->property("keysPassed").toInt(), 2);
    }

    // Tab and focus from code show the ring; a click on the focused button takes it away.
    void buttons_ring_on_keyboard_focus_only_data() { buttons_data(); }
    void buttons_ring_on_keyboard_focus_only() {
        QFETCH(int, kind);
        const ButtonKind& b = kButtons[kind];
        WidgetHost host;
        QQuickItem* button = host.load(b.type, "text: \"Open Microsoft Store\"");
        QVERIFY2(button, qPrintable(host.error));
        // First way to a ring: focus that comes by key.
        QTest::keyClick(host.window.get(), Qt::Key_Tab);
        QVERIFY(host.part(b.focus)->hasActiveFocus());
        QVERIFY(host.part(b.ring));
        // The button has the focus already, so this checks that the click takes away only the ring
        // and leaves the focus.
        QTest::mouseClick(host.window.get(), Qt::LeftButton, Qt::NoModifier, host.centre());
        QVERIFY(host.part(b.focus)->hasActiveFocus());
        QVERIFY(!host.part(b.ring));
        // Sends the focus away first, so the takeFocus below starts from a button that has none.
        host.part("host")->forceActiveFocus();
        QVERIFY(!host.part(b.ring));
        // Second way to a ring: focus given from code, as a dialog or page might do.
        QMetaObject::invokeMethod(button, "takeFocus");
        QVERIFY(host.part(b.focus)->hasActiveFocus());
        QVERIFY(host.part(b.ring));
    }

    // A disabled button ignores the pointer, the keys, focus and its default action, and says so.
    void disabled_buttons_ignore_everything_data() { buttons_that_disable_data(); }
    void disabled_buttons_ignore_everything() {
        QFETCH(int, kind);
        const ButtonKind& b = kButtons[kind];
        WidgetHost host;
        // The property is added only for kinds that declare it; the others are expected to answer
        // with an empty description.
        const QString described = b.described ? "; accessibleDescription: \"A note\"" : "";
        QQuickItem* button = host.load(b.type, "text: \"Try again\"" + described);
        QVERIFY2(button, qPrintable(host.error));
        QSignalSpy clicked(button, SIGNAL(clicked()));
        QAccessibleInterface* a = host.accessible();
        QVERIFY(a);
        // Starts from the window, so the button has to be part of the tree a screen reader walks,
        // not just answer when asked directly.
        QVERIFY(reaches(QAccessible::queryAccessibleInterface(host.window.get()), a));
        QCOMPARE(a->role(), QAccessible::Button);
        QCOMPARE(a->text(QAccessible::Name), QString("Try again"));
        QCOMPARE(a->text(QAccessible::Description), QString(b.described ? "A note" : ""));
        QVERIFY(!a->state().disabled);
        // The default action has to work while the button is enabled. Without this count of 1 the
        // unchanged count further down would prove nothing.
        a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(clicked.count(), 1);

        // Gives the button focus and a ring first, so disabling it has something to take away.
        QMetaObject::invokeMethod(button, "takeFocus");
        button->setEnabled(false);
        QVERIFY(a->state().disabled);
        QVERIFY(!host.part(b.ring));
        // From here each way in is tried on the disabled button: click, both keys, Tab, focus from
        // code and the default action.
        QTest::mouseClick(host.window.get(), Qt::LeftButton, Qt::NoModifier, host.centre());
        QTest::keyClick(host.window.get(), Qt::Key_Space);
        QTest::keyClick(host.window.get(), Qt::Key_Return);
        QTest::keyClick(host.window.get(), Qt::Key_Tab);
        QMetaObject::invokeMethod(button, "takeFocus");
        a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // Still the one click from before the button was disabled.
        QCOMPARE(clicked.count(), 1);
        // Neither the Tab nor the takeFocus call above may have brought the focus back.
        QVERIFY(!host.part(b.focus)->hasActiveFocus());
    }

    // ---- ActionButton and TextButton ----

    // The filled button keeps 22 px each side of its label and is never below 104 px; the text
    // button 12 px of a whole-pixel label width and never below 48 px. Neither wraps its label.
    void filled_and_text_buttons_grow_with_their_label_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("label");
        QTest::addColumn<qreal>("padding");
        QTest::addColumn<qreal>("minimum");
        // The empty label rests on the minimum (44 against 104, 24 against 48) and the last is
        // long enough to outgrow it. The quotes in the tag keep the empty row readable.
        for (const char* label : {"", "OK", "Reopen as administrator"}) {
            QTest::newRow(qPrintable(QString("filled '%1'").arg(label)))
                << "ActionButton" << label << 22.0 << 104.0;
            QTest::newRow(qPrintable(QString("text '%1'").arg(label)))
                << "TextButton" << label << 12.0 << 48.0;
        }
    }

    void filled_and_text_buttons_grow_with_their_label() {
        QFETCH(QString, type);
        QFETCH(QString, label);
        QFETCH(qreal, padding);
        QFETCH(qreal, minimum);
        WidgetHost host;
        QQuickItem* button = host.load(type, QString("text: \"%1\"").arg(label));
        QVERIFY2(button, qPrintable(host.error));
        QQuickItem* text = host.part(type == "ActionButton" ? "actionLabel" : "textLabel");
        QVERIFY(measured_as(text, 14, 600));
        // 0 is Text.NoWrap.
        QCOMPARE(text->property("wrapMode").toInt(), 0);
        // Taking off 0.001 before rounding up keeps floating-point noise from adding a pixel:
        // 100.0004 becomes 100, not 101, while 100.3 still becomes 101.
        const qreal needed = std::ceil(text->implicitWidth() - 0.001) + 2 * padding;
        // The filled button isn't held to whole pixels, so a tolerance of less than one pixel lets
        // the same formula serve both types.
        QVERIFY2(qAbs(button->width() - qMax(minimum, needed)) < 1.0,
                 qPrintable(QString::number(button->width())));
        // Makes sure the long label really passes the minimum; otherwise the row would check the
        // minimum again.
        if (label.size() > 10) QVERIFY(button->width() > minimum);
        QCOMPARE(button->height(), 40.0);
        QCOMPARE(button->property("radius").toReal(), 20.0);
        // The label's middle is on the button's middle, also when the minimum leaves spare room.
        QCOMPARE(text->x() + text->width() / 2, button->width() / 2);
        QCOMPARE(host.accessible()->text(QAccessible::Name), label);
    }

    // Hover, press and keyboard focus tint the filled button in its dark label colour and the text
    // button in the accent; press wins over hover, hover over focus.
    void filled_and_text_buttons_tint_their_state_data() {
        QTest::addColumn<QString>("type");
        // The tint layer has a different objectName in each type, so the row names it along with
        // its colour.
        QTest::addColumn<QString>("layer");
        QTest::addColumn<QString>("tone");
        QTest::newRow("filled") << "ActionButton"
                                << "actionStateLayer"
                                << "#013546";
        QTest::newRow("text") << "TextButton"
                              << "textStateLayer"
                              << "#6bd3ff";
    }

    void filled_and_text_buttons_tint_their_state() {
        QFETCH(QString, type);
        QFETCH(QString, layer);
        QFETCH(QString, tone);
        // A named array, because tint takes a plain character pointer and the bytes have to
        // outlive each call.
        const QByteArray colour = tone.toLatin1();
        WidgetHost host;
        QQuickItem* button = host.load(type, "text: \"Create restore point\"");
        QVERIFY2(button, qPrintable(host.error));
        QVERIFY(same_colour(host.colour(layer), tint(colour, 0)));
        // Focus comes first and stays through the later steps, so each of them shows a state
        // winning over it.
        QMetaObject::invokeMethod(button, "takeFocus");
        QVERIFY2(same_colour(host.colour(layer), tint(colour, 0.10)),
                 qPrintable(show_colour(host.colour(layer))));
        QTest::mouseMove(host.window.get(), host.centre());
        // Hover is waited for; the press and release checks below can then read the colour at
        // once.
        QTRY_VERIFY(same_colour(host.colour(layer), tint(colour, 0.08)));
        QTest::mousePress(host.window.get(), Qt::LeftButton, Qt::NoModifier, host.centre());
        QVERIFY(same_colour(host.colour(layer), tint(colour, 0.10)));
        QTest::mouseRelease(host.window.get(), Qt::LeftButton, Qt::NoModifier, host.centre());
        QVERIFY(same_colour(host.colour(layer), tint(colour, 0.08)));
    }

    // The filled button's own colours, enabled and not.
    void filled_button_greys_out_when_disabled() {
        // Checks the fill and the label in both states. The fill belongs to the button item
        // itself, so it is read from the button and not from a named part.
        WidgetHost host;
        QQuickItem* button = host.load("ActionButton", "text: \"Done\"");
        QVERIFY2(button, qPrintable(host.error));
        QVERIFY(same_colour(button->property("color").value<QColor>(), QColor("#6bd3ff")));
        QVERIFY(same_colour(host.colour("actionLabel"), QColor("#013546")));
        // Hovering before the disabling makes the last check count: the tint has to vanish though
        // the pointer is still there.
        QTest::mouseMove(host.window.get(), host.centre());
        button->setEnabled(false);
        QVERIFY2(same_colour(button->property("color").value<QColor>(), tint("#dee3ea", 31 / 255.0)),
                 qPrintable(show_colour(button->property("color").value<QColor>())));
        QVERIFY(same_colour(host.colour("actionLabel"), tint("#dee3ea", 97 / 255.0)));
        QVERIFY(same_colour(host.colour("actionStateLayer"), tint("#013546", 0)));
    }

    // The ring lies 5 px outside the pill, its radius 5 px more than the pill's.
    void filled_and_text_buttons_ring_five_pixels_out_data() {
        QTest::addColumn<QString>("properties");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("ring");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<qreal>("radius");
        QTest::newRow("filled") << "text: \"OK\""
                                << "ActionButton"
                                << "actionFocusRing" << 50.0 << 25.0;
        QTest::newRow("text") << "text: \"OK\""
                              << "TextButton"
                              << "textFocusRing" << 50.0 << 25.0;
        // A height set from outside carries through to the ring: 28 + 10 = 38 high, radius 14 + 5
        // = 19.
        QTest::newRow("text, 28 high") << "text: \"Show all\"; height: 28"
                                       << "TextButton"
                                       << "textFocusRing" << 38.0 << 19.0;
    }

    // Tab brings the ring up, and its box is then read relative to its parent. Unlike the outlined
    // button's test, this one checks the ring's colour too.
    void filled_and_text_buttons_ring_five_pixels_out() {
        QFETCH(QString, properties);
        QFETCH(QString, type);
        QFETCH(QString, ring);
        QFETCH(qreal, height);
        QFETCH(qreal, radius);
        WidgetHost host;
        QQuickItem* button = host.load(type, properties);
        QVERIFY2(button, qPrintable(host.error));
        QTest::keyClick(host.window.get(), Qt::Key_Tab);
        QQuickItem* shown = host.part(ring);
        QVERIFY(shown);
        QCOMPARE(box(shown), QRectF(-5, -5, button->width() + 10, height));
        QCOMPARE(shown->property("radius").toReal(), radius);
        QCOMPARE(shown->property("border").value<QObject*>()->property("width").toReal(), 3.0);
        QVERIFY(same_colour(shown->property("border").value<QObject*>()->property("color").value<QColor>(),
                            QColor("#6bd3ff")));
    }

    // The text button's default action presses it where it is: no focus, no ring.
    void text_button_default_action_leaves_the_focus() {
        // A click would move the focus to the button; the default action, which assistive tools
        // call, has to send the same signal without doing so.
        WidgetHost host;
        QQuickItem* button = host.load("TextButton", "text: \"Open log folder\"");
        QVERIFY2(button, qPrintable(host.error));
        QSignalSpy clicked(button, SIGNAL(clicked()));
        host.accessible()->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(clicked.count(), 1);
        QVERIFY(!host.part("textFocus")->hasActiveFocus());
        QVERIFY(!host.part("textFocusRing"));
        QVERIFY(!host.accessible()->state().disabled);
    }

    // ---- LinkButton ----

    void link_button_is_as_wide_as_its_label_and_underlined_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("label") << "Undo what Optimize changed";
        // With no text the link shrinks to nothing: it has neither padding nor a minimum width.
        QTest::newRow("empty") << "";
    }

    void link_button_is_as_wide_as_its_label_and_underlined() {
        QFETCH(QString, text);
        WidgetHost host;
        QQuickItem* link = host.load("LinkButton", QString("text: \"%1\"").arg(text));
        QVERIFY2(link, qPrintable(host.error));
        QQuickItem* label = host.part("linkLabel");
        QVERIFY(measured_as(label, 13, 600));
        // No padding on either side, unlike the other buttons.
        QCOMPARE(link->width(), label->implicitWidth());
        QCOMPARE(link->height(), 24.0);
        QCOMPARE(label->y(), (24 - label->height()) / 2);
        QQuickItem* underline = host.part("linkUnderline");
        QCOMPARE(box(underline),
                 QRectF(0, (24 + QFontMetricsF(font_of(label)).ascent()) / 2 + 2, link->width(), 1));
        QMetaObject::invokeMethod(link, "takeFocus");
        // Five pixels out on each side again, so 24 + 10 = 34 high.
        QCOMPARE(box(host.part("linkFocusRing")), QRectF(-5, -5, link->width() + 10, 34));
        // A fixed corner of 9, not the 17 that half the height would give, as the link isn't a
        // pill.
        QCOMPARE(host.part("linkFocusRing")->property("radius").toReal(), 9.0);
    }

    // White under the pointer and while pressed, the underline with it; disabled stays pale.
    void link_button_turns_white_under_the_pointer_data() {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("enabled") << true;
        QTest::newRow("disabled") << false;
    }

    void link_button_turns_white_under_the_pointer() {
        QFETCH(bool, enabled);
        WidgetHost host;
        QQuickItem* link = host.load("LinkButton", "text: \"Undo what Optimize changed\"");
        QVERIFY2(link, qPrintable(host.error));
        // Disabled before the pointer comes near, so the link must stay pale from the first check
        // to the last.
        link->setEnabled(enabled);
        const QColor pale("#bfe9ff");
        const QColor lit = enabled ? QColor("#ffffff") : pale;
        QCOMPARE(host.colour("linkLabel"), pale);
        QTest::mouseMove(host.window.get(), host.centre());
        QTRY_COMPARE(host.colour("linkLabel"), lit);
        QCOMPARE(host.colour("linkUnderline"), lit);
        QTest::mousePress(host.window.get(), Qt::LeftButton, Qt::NoModifier, host.centre());
        QCOMPARE(host.colour("linkLabel"), lit);
        QCOMPARE(host.colour("linkUnderline"), lit);
        // The layer is there but stays clear: the link shows hover and press by its text colour
        // alone.
        QCOMPARE(host.colour("stateLayer"), QColor(Qt::transparent));
        QTest::mouseRelease(host.window.get(), Qt::LeftButton, Qt::NoModifier, host.centre());
        // Let go first, then move to a point inside the 480 by 160 window but far below the link,
        // whose lower edge is at 20 + 24 = 44.
        QTest::mouseMove(host.window.get(), QPoint(300, 140));
        QTRY_COMPARE(host.colour("linkLabel"), pale);
        QCOMPARE(host.colour("linkUnderline"), pale);
    }

    // ---- CompactChip ----

    void compact_chip_is_as_wide_as_its_content_data() {
        QTest::addColumn<QString>("properties");
        QTest::addColumn<QString>("text");
        // Names the item expected before the label; the test also checks that the other kind isn't
        // there.
        QTest::addColumn<QString>("lead"); // the part before the label, if any
        QTest::newRow("empty") << ""
                               << ""
                               << "";
        QTest::newRow("label only") << "text: \"Last optimized today\""
                                    << "Last optimized today"
                                    << "";
        QTest::newRow("icon") << "icon: \"\\ue823\"; text: \"Last optimized today\""
                              << "Last optimized today"
                              << "glyphBadge";
        QTest::newRow("live") << "live: true; text: \"Updating every second\""
                              << "Updating every second"
                              << "statusDot";
        // With both given only the dot appears, so the expected width must not include the glyph.
        QTest::newRow("live wins over icon")
            << "live: true; icon: \"\\ue823\"; text: \"Atualiza a cada segundo\""
            << "Atualiza a cada segundo"
            << "statusDot";
    }

    void compact_chip_is_as_wide_as_its_content() {
        QFETCH(QString, properties);
        QFETCH(QString, text);
        QFETCH(QString, lead);
        WidgetHost host;
        QQuickItem* chip = host.load("CompactChip", properties);
        QVERIFY2(chip, qPrintable(host.error));
        QCOMPARE(bool(host.part("glyphBadge")), lead == "glyphBadge");
        QCOMPARE(bool(host.part("statusDot")), lead == "statusDot");
        qreal lead_width = 0;
        // The dot's cell has a fixed width, while the glyph's width depends on the icon font and
        // is read from the item.
        if (lead == "statusDot") lead_width = 16;
        if (lead == "glyphBadge") lead_width = host.part("glyphBadge")->implicitWidth();
        // 13 pixels on the left, then the lead and a gap of 8 if there is one. With the dot the
        // label starts at 13 + 16 + 8 = 37; without a lead it starts at 13.
        const qreal before_label = 13 + (lead.isEmpty() ? 0 : lead_width + 8);
        QQuickItem* label = host.part("chipLabel");
        QVERIFY(measured_as(label, 13, 600));
        // The right side has 14 pixels, one more than the left.
        QCOMPARE(chip->width(), before_label + label->implicitWidth() + 14);
        QCOMPARE(chip->height(), 32.0);
        QCOMPARE(label->x(), before_label);
        if (lead == "statusDot") {
            QCOMPARE(box(host.part("statusDot")->parentItem()), QRectF(13, 0, 16, 32));
            // Relative to the cell, which is as high as the chip: (32 - 16) / 2 = 8 from the top.
            QCOMPARE(box(host.part("statusHalo")), QRectF(0, 8, 16, 16));
            QVERIFY(same_colour(host.colour("statusHalo"), tint("#90d6a2", 46 / 255.0)));
        }
        QAccessibleInterface* a = host.accessible();
        QCOMPARE(a->role(), QAccessible::StaticText);
        QCOMPARE(a->text(QAccessible::Name), text);
    }

    // A new text re-measures the chip at once; clearing the icon removes its part.
    void compact_chip_follows_its_text_and_icon() {
        WidgetHost host;
        QQuickItem* chip = host.load("CompactChip", "icon: \"\\ue823\"; text: \"Today\"");
        QVERIFY2(chip, qPrintable(host.error));
        QQuickItem* label = host.part("chipLabel");
        // All of the chip but its label: both paddings, the glyph and the gap. This must stay the
        // same when only the text changes.
        const qreal before = chip->width() - label->implicitWidth();
        // Read back at once, with no event loop in between, so the bindings must follow the change
        // directly.
        chip->setProperty("text", "Last optimized 3 days ago");
        QVERIFY(measured_as(label, 13, 600));
        QCOMPARE(chip->width() - label->implicitWidth(), before);
        chip->setProperty("icon", "");
        QVERIFY(!host.part("glyphBadge"));
        // With the glyph gone its gap goes too, and the label moves up to the left padding.
        QCOMPARE(host.part("chipLabel")->x(), 13.0);
    }

    // ---- HomeHeader ----

    void home_header_gives_the_chip_the_right_end_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<QString>("badge");
        QTest::newRow("badge") << 600.0 << "Last optimized today";
        QTest::newRow("no badge") << 600.0 << "";
        // The chip keeps its own width here, so nothing is left for the subtitle and its width has
        // to stop at 0.
        QTest::newRow("narrower than the chip") << 120.0 << "Last optimized today";
        QTest::newRow("too narrow for the subtitle") << 380.0 << "Last optimized today";
    }

    // Works out the subtitle's width from the chip's, then changes the badge and checks the same
    // sums again.
    void home_header_gives_the_chip_the_right_end() {
        QFETCH(qreal, width);
        QFETCH(QString, badge);
        WidgetHost host;
        QQuickItem* header = host.load("HomeHeader",
                                       QString("width: %1; title: \"Your PC\"; subtitle: "
                                               "\"Here's how your computer is doing right now.\"; "
                                               "badgeText: \"%2\"")
                                           .arg(width)
                                           .arg(badge),
                                       QSize(660, 120));
        QVERIFY2(header, qPrintable(host.error));
        QQuickItem* chip = host.part("headerChip");
        QCOMPARE(chip != nullptr, !badge.isEmpty());
        const qreal chip_width = chip ? chip->width() : 0;
        if (chip) {
            // The chip sits inside another item, so its corner is mapped to the header before
            // comparing.
            const QRectF placed(chip->mapToItem(header, QPointF()), chip->size());
            QCOMPARE(placed, QRectF(width - chip_width, 26, chip_width, 32));
        }
        // The subtitle starts at 8 and stays 24 short of the chip. With a header of 600 and a chip
        // of 180 it gets 600 - 8 - 204 = 388; with no chip, 592.
        const qreal subtitle = qMax(0.0, width - 8 - (badge.isEmpty() ? 0 : chip_width + 24));
        QCOMPARE(box(host.part("headerSubtitle")).width(), subtitle);
        QCOMPARE(host.part("headerSubtitle")->x(), 8.0);
        QCOMPARE(host.part("headerSubtitle")->y(), 38.0);
        // One line, elided with "…" where it does not fit.
        QQuickItem* line = host.part("headerSubtitle");
        QCOMPARE(line->property("elide").toInt(), int(Qt::ElideRight));
        // At width 0 there is no line to judge, so these checks are left out.
        if (subtitle > 0) {
            // Cut exactly when the whole text is wider than its room, so a subtitle that fits must
            // not be marked as cut.
            QCOMPARE(line->property("truncated").toBool(), line->implicitWidth() > subtitle);
            QCOMPARE(line->property("lineCount").toInt(), 1);
            QVERIFY(line->property("contentWidth").toReal() <= subtitle);
        }
        QQuickItem* title = host.part("headerTitle");
        QVERIFY(measured_as(title, 28, 600));
        // The title takes its natural width and isn't narrowed by the chip.
        QCOMPARE(box(title), QRectF(8, 0, title->implicitWidth(), 36));
        QCOMPARE(host.accessible("headerTitle")->text(QAccessible::Name), QString("Your PC"));
        // A longer badge narrows the subtitle and keeps the chip's right edge at the header's.
        host.subject()->setProperty("badgeText", "Last optimized 12 days ago");
        // Looked up again, since the row without a badge has no chip until this change makes one.
        chip = host.part("headerChip");
        QVERIFY(chip);
        // The right edge is worked out from the chip's parent, which is what gets moved when the
        // chip grows.
        QCOMPARE(chip->parentItem()->x() + chip->width(), width);
        // There is a chip in every row now, so the gap of 24 always counts.
        QCOMPARE(host.part("headerSubtitle")->width(), qMax(0.0, width - 8 - chip->width() - 24));
    }

    // ---- ProgressStepRow ----

    void progress_step_row_shows_its_state_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QColor>("marker");
        QTest::addColumn<qreal>("border");
        QTest::addColumn<QColor>("borderColour");
        QTest::addColumn<QColor>("number");
        QTest::addColumn<int>("weight");
        QTest::addColumn<QColor>("label");
        const QColor pale = tint("#bfe9ff", 0.4);
        // 0 is pending: a clear marker with a thin outline, number and label in the same pale
        // tone.
        QTest::newRow("pending") << 0 << QColor(Qt::transparent) << 1.0 << pale << tint("#bfe9ff", 0.78)
                                 << 400 << tint("#bfe9ff", 0.78);
        // 1 is current: a filled marker, a dark number on it and a bold white label.
        QTest::newRow("current") << 1 << QColor("#6bd3ff") << 1.0 << QColor("#6bd3ff") << QColor("#013546")
                                 << 600 << QColor("#ffffff");
        // 2 is done. The outline colour is a placeholder, as a border of width 0 isn't compared,
        // but the number's colour still is, because the number is only faded out.
        QTest::newRow("done") << 2 << tint("#90d6a2", 0.2) << 0.0 << pale << tint("#bfe9ff", 0.78) << 400
                              << QColor("#bfe9ff");
    }

    void progress_step_row_shows_its_state() {
        QFETCH(int, state);
        QFETCH(QColor, marker);
        QFETCH(qreal, border);
        QFETCH(QColor, borderColour);
        QFETCH(QColor, number);
        QFETCH(int, weight);
        QFETCH(QColor, label);
        WidgetHost host;
        QQuickItem* row =
            host.load("ProgressStepRow",
                      QString("width: 400; number: 3; label: \"Cleaning junk files\"; state: %1").arg(state));
        QVERIFY2(row, qPrintable(host.error));
        QQuickItem* disc = host.part("stepMarker");
        // The sizes below build on this 22 pixel marker.
        QCOMPARE(box(disc), QRectF(0, 0, 22, 22));
        QVERIFY2(same_colour(host.colour("stepMarker"), marker),
                 qPrintable(show_colour(host.colour("stepMarker"))));
        QObject* outline = disc->property("border").value<QObject*>();
        QCOMPARE(outline->property("width").toReal(), border);
        // A border of width 0 draws nothing, so its colour doesn't matter.
        if (border > 0) QVERIFY(same_colour(outline->property("color").value<QColor>(), borderColour));
        // The number or the check mark, centred in the marker.
        QQuickItem* digits = host.part("stepNumber");
        QQuickItem* check = host.part("stepCheck");
        // Both items exist in every state and trade places by opacity, so the lookups above work
        // for each row.
        QCOMPARE(digits->opacity(), state == 2 ? 0.0 : 1.0);
        QCOMPARE(check->opacity(), state == 2 ? 1.0 : 0.0);
        // The named item is a wrapper; the text itself is its first child, and the check mark
        // below is built the same way.
        QCOMPARE(digits->childItems().value(0)->property("text").toString(), QString("3"));
        QVERIFY(same_colour(digits->childItems().value(0)->property("color").value<QColor>(), number));
        QCOMPARE(digits->x(), (22 - digits->width()) / 2);
        QCOMPARE(check->y(), (22 - check->height()) / 2);
        QQuickItem* glyph = check->childItems().value(0);
        QCOMPARE(glyph->property("glyph").toString(), QString(QChar(0xE73E)));
        QCOMPARE(glyph->property("color").value<QColor>(), QColor("#90d6a2"));
        QQuickItem* text = host.part("stepLabel");
        // The label begins 10 pixels after the marker, at 22 + 10 = 32, and takes the rest of the
        // row: 400 - 32 = 368.
        QCOMPARE(box(text), QRectF(32, 0, 368, 22));
        QCOMPARE(text->property("font").value<QFont>().weight(), weight);
        QVERIFY(same_colour(host.colour("stepLabel"), label));
        QAccessibleInterface* a = host.accessible();
        QCOMPARE(a->role(), QAccessible::ListItem);
        QCOMPARE(a->text(QAccessible::Name), QString("Cleaning junk files"));
        QVERIFY(a->state().checkable);
        // A screen reader hears just done or not done: pending and current both read as unchecked.
        // The cast is there because the state is a bit field, which the macro can't take by
        // reference.
        QCOMPARE(bool(a->state().checked), state == 2);
    }

    // ---- WarningBanner ----

    void warning_banner_offers_the_button_data() {
        QTest::addColumn<bool>("offer");
        QTest::addColumn<bool>("elevated");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<bool>("shown");
        QTest::newRow("offered") << true << false << 100.0 << true;
        // Shorter than the button and its margins need, which tests the lower limit on the
        // button's position.
        QTest::newRow("offered, short banner") << true << false << 50.0 << true;
        // A program that already has administrator rights has nothing to offer, so the flag alone
        // doesn't bring the button.
        QTest::newRow("offered, elevated") << true << true << 100.0 << false;
        QTest::newRow("not offered") << false << false << 100.0 << false;
    }

    void warning_banner_offers_the_button() {
        QFETCH(bool, offer);
        QFETCH(bool, elevated);
        QFETCH(qreal, height);
        QFETCH(bool, shown);
        WidgetHost host;
        // Set before loading, so the banner is built with the right answer.
        host.globals.windowBridge.writeElevated(elevated);
        QQuickItem* banner =
            host.load("WarningBanner",
                      QString("width: 600; height: %1; offerAdmin: %2; text: \"Some settings "
                              "need administrator rights.\"")
                          .arg(height)
                          .arg(offer ? "true" : "false"),
                      QSize(660, 160));
        QVERIFY2(banner, qPrintable(host.error));
        QQuickItem* button = host.part("adminButton");
        QCOMPARE(bool(button), shown);
        QCOMPARE(box(host.part("bannerGlyph")), QRectF(0, 0, 18, 20));
        // The cell starts at 22 and leaves 12 pixels above and below, so its height is the
        // banner's less 24.
        QCOMPARE(box(host.part("bannerIconCell")), QRectF(22, 12, 18, height - 24));
        const qreal button_width = button ? button->width() : 0;
        // The message starts at 22 + 18 + 14 = 54 and ends 14 before the edge: 532 wide alone. A
        // button 200 wide takes that and another gap of 14, leaving 318.
        QCOMPARE(box(host.part("bannerMessage")),
                 QRectF(54, 12, 600 - 54 - 14 - (shown ? button_width + 14 : 0), height - 24));
        QAccessibleInterface* a = host.accessible();
        QCOMPARE(a->role(), QAccessible::StaticText);
        QCOMPARE(a->text(QAccessible::Name), QString("Some settings need administrator rights."));
        // The rest concerns the button and applies only to the rows that show it.
        if (!button) return;
        // Centred in the height inside the margins: (100 - 24 - 40) / 2 = 18. At a banner height
        // of 50 the sum would be negative, so the button stays at the top.
        QCOMPARE(button->y(), qMax(height - 64, 0.0) / 2);
        QCOMPARE(box(button->parentItem()), QRectF(0, 0, button_width, height - 24));
        // Two levels up is the item placed in the banner itself, 14 pixels from its right edge.
        QCOMPARE(button->parentItem()->parentItem()->x(), 600 - 14 - button_width);
        QCOMPARE(button->property("text").toString(), QString("Reopen as administrator"));
        // Turning the flag off takes the button away and gives the message the width.
        banner->setProperty("offerAdmin", false);
        // The button is removed, not hidden, so the lookup finds nothing.
        QVERIFY(!host.part("adminButton"));
        QCOMPARE(host.part("bannerMessage")->width(), 600.0 - 54 - 14);
    }

    // The button fires reopen-as-admin, but not while a dialog is open.
    void warning_banner_button_waits_for_dialogs() {
        WidgetHost host;
        QQuickItem* banner = host.load(
            "WarningBanner", "width: 600; height: 64; offerAdmin: true; text: \"x\"", QSize(660, 120));
        QVERIFY2(banner, qPrintable(host.error));
        QSignalSpy reopen(banner, SIGNAL(reopenAsAdmin()));
        QQuickItem* button = host.part("adminButton");
        // 20 is half of the button's height of 40. The point is worked out once, so both clicks
        // land on the same spot and only the dialog flag differs.
        const QPoint centre = button->mapToScene(QPointF(button->width() / 2, 20)).toPoint();
        // Stands in for an open dialog: the banner looks only at the flag.
        host.globals.windowBridge.writeModalOpen(true);
        QVERIFY(!button->isEnabled());
        QTest::mouseClick(host.window.get(), Qt::LeftButton, Qt::NoModifier, centre);
        QCOMPARE(reopen.count(), 0);
        // The same disabled tone that the outlined button's test writes as 97 of 255; 0.38 is
        // within the tolerance of same_colour.
        QVERIFY(same_colour(host.colour("outlinedLabel"), tint("#dee3ea", 0.38)));
        host.globals.windowBridge.writeModalOpen(false);
        QTest::mouseClick(host.window.get(), Qt::LeftButton, Qt::NoModifier, centre);
        // The same click now counts, so it was the flag that held it back.
        QCOMPARE(reopen.count(), 1);
        QTest::keyClick(host.window.get(), Qt::Key_Space);
        // The click left the focus on the button, so Space reaches it and sends the signal again.
        QCOMPARE(reopen.count(), 2);
    }

    // What an item answers a screen reader follows its own declaration, whichever item of the same
    // toolkit type was asked about first, and every item made from one declaration answers the same way.
    void accessible_kind_follows_each_declaration() {
        WidgetHost host;
        // Four items of the same base type with different declarations: one with Qt's own
        // Accessible.name, one with the accessibleName and accessibleValue properties, and two
        // from a Repeater that also have an activate function.
        QVERIFY2(
            host.show_window("import QtQuick\nWindow {\n width: 300; height: 200\n"
                             " Item { objectName: \"plain\"; Accessible.name: \"Plain\" }\n"
                             " Item { objectName: \"reading\"; property string accessibleName: \"Load\"\n"
                             "  property string accessibleValue: \"5%\"; property int accessibleLevel: 0 }\n"
                             " Repeater {\n  model: 2\n"
                             "  Item {\n   objectName: \"entry\" + index; property int activated: 0\n"
                             "   property string accessibleName: \"Entry \" + index\n"
                             "   function activate() { activated++ }\n  }\n }\n}\n"),
            qPrintable(host.error));
        QQuickItem* root = host.window->contentItem();
        const auto node = [&](const char* name) {
            return QAccessible::queryAccessibleInterface(WidgetHost::find(root, name));
        };
        // Asked about first on purpose: an answer remembered for the type instead of the
        // declaration would then show up in the items after it.
        QAccessibleInterface* plain = node("plain");
        QVERIFY(plain);
        QCOMPARE(plain->text(QAccessible::Name), QString("Plain"));
        // It declares no activate function, so it must not be offered as something to press.
        QVERIFY(plain->role() != QAccessible::Button);
        QCOMPARE(node("reading")->text(QAccessible::Value), QString("5%"));
        QCOMPARE(node("reading")->text(QAccessible::Name), QString("Load"));
        for (const char* name : {"entry0", "entry1"}) {
            QAccessibleInterface* entry = node(name);
            // The item doesn't state a role; with a name and an activate function it answers as a
            // button.
            QCOMPARE(entry->role(), QAccessible::Button);
            // The sixth character of "entry0" is the digit, which gives "Entry 0".
            QCOMPARE(entry->text(QAccessible::Name), QString("Entry %1").arg(QChar(name[5])));
            entry->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            // Each entry has its own counter, so 1 in both shows that the press went to the item
            // asked and not to its twin.
            QCOMPARE(WidgetHost::find(root, name)->property("activated").toInt(), 1);
        }
    }

    // The banner gets no text of its own here, as only the button's label, which the widget
    // supplies, is checked.
    void warning_banner_speaks_portuguese() {
        WidgetHost host;
        // Before loading, and checked, because without the translation file the label would stay
        // English and fail with a less clear message.
        QVERIFY(host.speak_portuguese());
        QQuickItem* banner =
            host.load("WarningBanner", "width: 600; height: 64; offerAdmin: true", QSize(660, 120));
        QVERIFY2(banner, qPrintable(host.error));
        QCOMPARE(host.part("adminButton")->property("text").toString(),
                 QString("Reabrir como administrador"));
    }
};

// Runs the tests with the given QtTest arguments, which can name single tests, and returns 0 when
// all pass.
int run_widgets_tests(int argc, char** argv) {
    WidgetsTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "widgets_test.moc"

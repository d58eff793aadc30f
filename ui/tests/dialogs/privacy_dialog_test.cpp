// The privacy and licence dialog on its own, over a window of any size: the card and its column, the
// notice's keys, scroll bar and focus ring, links and buttons, the toolkit credit, and what a screen
// reader sees.

#include <QAccessible>
#include <QTest>

#include "shell/privacy_notice.h"
#include "support/loaded_window.h"
#include "support/suites.h"
#include "widgets/widget_host.h"

namespace {

constexpr const char* kTitle = "Kestrune — Privacy & license";
constexpr const char* kVersionLine = "Kestrune · Version 2.0.0";
constexpr const char* kShort = "A short notice.";

// A notice far taller than its box, a link at its start.
QString long_notice() {
    QString markdown = "[Read the site](https://example.org/p) before anything else.\n\n";
    for (int i = 1; i <= 150; ++i)
        markdown += QString("Paragraph %1 of the notice, long enough to say something.\n\n").arg(i);
    return kes::ui::shell::privacy_notice::styled_notice(markdown.toStdString());
}

// The dialog as the shell shows it, alone in a window of the given size, over an area that counts the
// presses that get through; what it asks of DialogBridge is kept.
struct PrivacyHost : WidgetHost {
    int closed = 0;
    int folders = 0;
    QStringList links;

    PrivacyHost() {
        auto& bridge = globals.dialogBridge;
        bridge.installOverlayClosed([this] { ++closed; });
        bridge.installOpenOtherFolder([this] { ++folders; });
        bridge.installOpenLink([this](const QString& target) { links << target; });
        bridge.writePrivacyTitle(kTitle);
        bridge.writeVersionLine(kVersionLine);
        bridge.writeToolkitVersion(QString::fromLatin1(qVersion()));
        bridge.writeShowLanguageNote(true);
    }

    QQuickItem* show(const QString& notice, QSize size = QSize(1220, 740)) {
        globals.dialogBridge.writePrivacyNotice(notice);
        if (!show_over_press_counter("PrivacyDialog", size)) return nullptr;
        QQuickItem* dialog = part("privacyDialog");
        if (dialog) QMetaObject::invokeMethod(dialog, "focusCloseButton");
        return dialog;
    }

    qreal number(const char* property) const { return part("privacyDialog")->property(property).toReal(); }
    QRectF scene_box(const QString& name) const {
        QQuickItem* it = part(name);
        return it ? it->mapRectToScene(QRectF(0, 0, it->width(), it->height())) : QRectF();
    }
    QQuickItem* focused() const { return window->activeFocusItem(); }
    bool focus_in(const QString& name) const {
        QQuickItem* it = part(name);
        return it && focused() && (it == focused() || it->isAncestorOf(focused()));
    }
    void click(const QPointF& at) { QTest::mouseClick(window.get(), Qt::LeftButton, {}, at.toPoint()); }
    void click(const QString& name) { click(scene_box(name).center()); }
    // The notice box holds the keys as after Tab.
    void tab_into_notice() { part("privacyNoticeKeys")->forceActiveFocus(Qt::TabFocusReason); }
};

} // namespace

class PrivacyDialogTest : public QObject {
    Q_OBJECT

private slots:
    // The card is at most 760 × 640 and keeps 24 px from every window edge, centred; its shadow lies
    // under it, and the backdrop covers the window.
    void the_card_is_centred_in_the_window_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRectF>("card");
        QTest::newRow("1220 x 740") << QSize(1220, 740) << QRectF(230, 50, 760, 640);
        QTest::newRow("1000 x 640") << QSize(1000, 640) << QRectF(120, 24, 760, 592);
        QTest::newRow("500 wide") << QSize(500, 740) << QRectF(24, 50, 452, 640);
        QTest::newRow("small") << QSize(400, 300) << QRectF(24, 24, 352, 252);
    }

    void the_card_is_centred_in_the_window() {
        QFETCH(QSize, size);
        QFETCH(QRectF, card);
        PrivacyHost host;
        QVERIFY2(host.show(kShort, size), qPrintable(host.error));
        QCOMPARE(host.scene_box("privacyBackdrop"), QRectF(QPointF(0, 0), QSizeF(size)));
        QCOMPARE(host.scene_box("privacyCard"), card);
        QCOMPARE(host.scene_box("privacyShadow"), card);
        QCOMPARE(host.part("privacyCard")->property("radius").toReal(), 30.0);
        QVERIFY(same_colour(host.colour("privacyCard"), QColor("#262a2f")));
        QVERIFY(same_colour(host.colour("privacyBackdrop"), tint("#000000", 0xa0 / 255.0)));
        QQuickItem* glow = host.part("privacyShadowGlow");
        QCOMPARE(box(glow), QRectF(-24, 8 - 24, card.width() + 48, card.height() + 48));
        QCOMPARE(glow->property("blur").toReal(), 24.0);
        QVERIFY(same_colour(host.colour("privacyShadowGlow"), tint("#000000", 0x66 / 255.0)));
        for (const char* row :
             {"privacyTitle", "privacyVersion", "privacyDocsNote", "privacyNoticeBox", "privacyFooter"}) {
            QCOMPARE(host.scene_box(row).x(), card.x() + 24);
            QCOMPARE(host.scene_box(row).width(), card.width() - 48);
        }
    }

    // The column: 24 px above and below, 12 px between the rows present. The notice box takes what the
    // others leave; the note comes and goes with the language and the box grows by its room.
    void the_column_gives_the_notice_box_the_rest() {
        PrivacyHost host;
        QVERIFY2(host.show(kShort), qPrintable(host.error));
        const QRectF card = host.scene_box("privacyCard");
        const QRectF title = host.scene_box("privacyTitle");
        const QRectF version = host.scene_box("privacyVersion");
        const QRectF note = host.scene_box("privacyDocsNote");
        const QRectF footer = host.scene_box("privacyFooter");
        QCOMPARE(title.y(), card.y() + 24);
        QCOMPARE(version.y(), title.bottom() + 12);
        QCOMPARE(note.y(), version.bottom() + 12);
        QCOMPARE(host.scene_box("privacyNoticeBox").y(), note.bottom() + 12);
        QCOMPARE(footer.y(), host.scene_box("privacyNoticeBox").bottom() + 12);
        QCOMPARE(footer.bottom(), card.bottom() - 24);
        QCOMPARE(host.scene_box("privacyNoticeBox").height(), host.number("noticeBoxHeight"));
        QCOMPARE(host.part("privacyNoticeBox")->property("radius").toReal(), 16.0);
        QVERIFY(same_colour(host.colour("privacyNoticeBox"), QColor("#1c2025")));
        QVERIFY(same_colour(host.colour("privacyDocsNote"), QColor("#bdc8d5")));
        QCOMPARE(host.part("privacyDocsNote")->property("font").value<QFont>().pixelSize(), 13);
        QCOMPARE(host.part("privacyTitle")->property("font").value<QFont>().pixelSize(), 16);
        QCOMPARE(host.part("privacyTitle")->property("font").value<QFont>().weight(), 600);
        QCOMPARE(host.part("privacyVersion")->property("font").value<QFont>().pixelSize(), 14);

        const qreal with_note = host.number("noticeBoxHeight");
        host.globals.dialogBridge.writeShowLanguageNote(false);
        QVERIFY(!host.part("privacyDocsNote"));
        QCOMPARE(host.scene_box("privacyNoticeBox").y(), version.bottom() + 12);
        QCOMPARE(host.number("noticeBoxHeight"), with_note + note.height() + 12);
        QCOMPARE(host.scene_box("privacyFooter"), footer);
    }

    // The footer: the credit at its own 308 px on the left, the buttons at the right edge of the rest,
    // 8 px apart, 8 px below the button row's top; "Close" is never narrower than 104 px.
    void the_footer_holds_the_credit_and_the_buttons() {
        PrivacyHost host;
        QVERIFY2(host.show(kShort), qPrintable(host.error));
        const QRectF footer = host.scene_box("privacyFooter");
        const QRectF credit = host.scene_box("toolkitCredit");
        QCOMPARE(host.part("toolkitCredit")->implicitWidth(), 308.0);
        QCOMPARE(credit, QRectF(footer.x(), footer.y(), 308, host.part("toolkitCredit")->implicitHeight()));
        QCOMPARE(footer.height(), qMax(host.part("toolkitCredit")->implicitHeight(), 48.0));
        const QRectF area = host.scene_box("privacyButtonArea");
        QCOMPARE(area.x(), credit.right() + 12);
        QCOMPARE(area.right(), footer.right());
        const QRectF row = host.scene_box("privacyButtonRow");
        QCOMPARE(row, QRectF(area.x(), footer.bottom() - 48, area.width(), 48));
        const QRectF close = host.scene_box("privacyClose");
        const QRectF license = host.scene_box("privacyOpenFolder");
        QCOMPARE(close.right(), row.right());
        QCOMPARE(close.width(), qMax(104.0, host.part("privacyClose")->implicitWidth()));
        QCOMPARE(license.right(), close.x() - 8);
        QCOMPARE(license.width(), host.part("privacyOpenFolder")->implicitWidth());
        for (const QRectF& button : {close, license}) {
            QCOMPARE(button.y(), row.y() + 8);
            QCOMPARE(button.height(), 40.0);
        }
    }

    // The credit panel: the 140 px about column at (2, 2), the 150 px sentence at (144, 2) centred in
    // the panel's height; the panel is as tall as the taller of the two plus 4. A click on the about
    // column opens the toolkit's page.
    void the_credit_shows_the_toolkit_and_its_version() {
        PrivacyHost host;
        QVERIFY2(host.show(kShort), qPrintable(host.error));
        QQuickItem* panel = host.part("toolkitCredit");
        QQuickItem* about = host.part("toolkitAbout");
        QQuickItem* sentence = host.part("toolkitCreditText");
        QCOMPARE(panel->property("radius").toReal(), 16.0);
        QVERIFY(same_colour(host.colour("toolkitCredit"), QColor("#1c2025")));
        QCOMPARE(box(about), QRectF(2, 2, 140, panel->height() - 4));
        QCOMPARE(box(sentence), QRectF(144, 2, 150, panel->height() - 4));
        QCOMPARE(panel->height(), qMax(about->implicitHeight(), sentence->implicitHeight()) + 4);
        QCOMPARE(sentence->property("text").toString(), QString("This app's window is built with Qt."));
        QCOMPARE(sentence->property("font").value<QFont>().pixelSize(), 12);
        QCOMPARE(sentence->property("verticalAlignment").toInt(), int(Qt::AlignVCenter));
        QVERIFY(same_colour(host.colour("toolkitCreditText"), QColor("#bdc8d5")));
        QCOMPARE(host.scene_box("toolkitLogo").width(), 116.0);
        QVERIFY(host.part("toolkitAboutText")
                    ->property("text")
                    .toString()
                    .startsWith(QString("Qt %1\n").arg(qVersion())));
        host.click("toolkitAbout");
        QCOMPARE(host.links, QStringList{"https://www.qt.io/"});
        QCOMPARE(host.closed, 0);
    }

    // The notice's keys move the offset by their steps, never past the top or the end; Return and a
    // key the box leaves alone change nothing and close nothing.
    void the_notice_keys_scroll_within_the_notice_data() {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("expected"); // the offset: "0", "-40", "-0.9H", "-1.8H" or "-R"
        QTest::newRow("Down") << QList<int>{Qt::Key_Down} << "-40";
        QTest::newRow("Down, Up") << QList<int>{Qt::Key_Down, Qt::Key_Up} << "0";
        QTest::newRow("Up at the top") << QList<int>{Qt::Key_Up, Qt::Key_PageUp} << "0";
        QTest::newRow("Page Down") << QList<int>{Qt::Key_PageDown} << "-0.9H";
        QTest::newRow("Space") << QList<int>{Qt::Key_Space} << "-0.9H";
        QTest::newRow("Space, Page Down") << QList<int>{Qt::Key_Space, Qt::Key_PageDown} << "-1.8H";
        QTest::newRow("Page Up") << QList<int>{Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageUp} << "-0.9H";
        QTest::newRow("End") << QList<int>{Qt::Key_End} << "-R";
        QTest::newRow("past the end") << QList<int>{Qt::Key_End, Qt::Key_Down, Qt::Key_PageDown} << "-R";
        QTest::newRow("Home") << QList<int>{Qt::Key_End, Qt::Key_Home} << "0";
        QTest::newRow("Return, Left") << QList<int>{Qt::Key_Return, Qt::Key_Left} << "0";
    }

    void the_notice_keys_scroll_within_the_notice() {
        QFETCH(QList<int>, keys);
        QFETCH(QString, expected);
        PrivacyHost host;
        QVERIFY2(host.show(long_notice()), qPrintable(host.error));
        host.tab_into_notice();
        const qreal box_height = host.number("noticeBoxHeight");
        const qreal range = host.number("noticeScrollRange");
        QVERIFY(range > 2 * box_height);
        QCOMPARE(range, host.number("noticeTextHeight") + 32 - box_height);
        for (int key : keys)
            QTest::keyClick(host.window.get(), Qt::Key(key));
        const QHash<QString, qreal> offsets{{"0", 0},
                                            {"-40", -40},
                                            {"-0.9H", -0.9 * box_height},
                                            {"-1.8H", -1.8 * box_height},
                                            {"-R", -range}};
        QCOMPARE(host.number("noticeScrollY"), offsets.value(expected));
        QCOMPARE(host.part("privacyNoticeScroll")->property("contentY").toReal(), -offsets.value(expected));
        QCOMPARE(host.closed, 0);
        if (expected != "-R") return;
        // At the end the last line ends 16 px above the box's bottom edge.
        QCOMPARE(host.scene_box("privacyNotice").bottom(), host.scene_box("privacyNoticeBox").bottom() - 16);
    }

    // A short notice has no scroll bar, and the keys leave it where it is.
    void a_short_notice_does_not_scroll() {
        PrivacyHost host;
        QVERIFY2(host.show(kShort), qPrintable(host.error));
        host.tab_into_notice();
        QVERIFY(host.number("noticeTextHeight") + 32 <= host.number("noticeBoxHeight") + 0.5);
        QVERIFY(!host.part("privacyScrollbar"));
        for (int key : {Qt::Key_End, Qt::Key_PageDown, Qt::Key_Down, Qt::Key_Space})
            QTest::keyClick(host.window.get(), Qt::Key(key));
        QCOMPARE(host.number("noticeScrollY"), 0.0);
        QCOMPARE(host.number("noticeScrollRange"), 0.0);
    }

    // The thumb: 4 px wide, 4 px in from the box's right edge, its length the box's share of the
    // content and never below 32 px, on a track 8 px short of either end; keys move it.
    void the_thumb_follows_the_offset_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide") << QSize(1220, 740);
        QTest::newRow("low window") << QSize(1220, 330);
    }

    void the_thumb_follows_the_offset() {
        QFETCH(QSize, size);
        PrivacyHost host;
        QVERIFY2(host.show(long_notice(), size), qPrintable(host.error));
        const qreal box_height = host.number("noticeBoxHeight");
        const qreal content = host.number("noticeTextHeight") + 32;
        const qreal length = qMax(box_height * (box_height - 16) / content, 32.0);
        QCOMPARE(host.number("noticeThumbLength"), length);
        QQuickItem* thumb = host.part("scrollThumb");
        QVERIFY(thumb);
        const QRectF notice_box = host.scene_box("privacyNoticeBox");
        QCOMPARE(host.scene_box("scrollThumb"),
                 QRectF(notice_box.right() - 8, notice_box.y() + 8, 4, length));
        host.tab_into_notice();
        QTest::keyClick(host.window.get(), Qt::Key_End);
        // The thumb never rises above the track's top, even when it is longer than the track.
        const qreal bottom_y = qMax(box_height - 16 - length, 0.0) + 8;
        QCOMPARE(host.scene_box("scrollThumb").y(), notice_box.y() + bottom_y);
    }

    // Dragging the thumb scrolls the notice as far as the pointer moves the thumb, stopping at either
    // end; a thumb that fills its track does not scroll.
    void dragging_the_thumb_scrolls_the_notice_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("drag");
        QTest::newRow("down a little") << QSize(1220, 740) << 60.0;
        QTest::newRow("past the end") << QSize(1220, 740) << 2000.0;
        QTest::newRow("box too low") << QSize(1220, 320) << 60.0;
    }

    void dragging_the_thumb_scrolls_the_notice() {
        QFETCH(QSize, size);
        QFETCH(qreal, drag);
        PrivacyHost host;
        QVERIFY2(host.show(long_notice(), size), qPrintable(host.error));
        const qreal box_height = host.number("noticeBoxHeight");
        const qreal length = host.number("noticeThumbLength");
        const qreal range = host.number("noticeScrollRange");
        const QPoint start = host.scene_box("scrollThumb").center().toPoint();
        QTest::mousePress(host.window.get(), Qt::LeftButton, {}, start);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(host.window.get(), start + QPoint(0, int(drag * step / 4)));
        QTest::mouseRelease(host.window.get(), Qt::LeftButton, {}, start + QPoint(0, int(drag)));
        const qreal travel = box_height - 16 - length;
        const qreal expected = travel > 0 ? qMax(-range, -drag * range / travel) : 0.0;
        QCOMPARE(host.number("noticeScrollY"), expected);
    }

    // Tab reaches the notice box with its ring, then the two buttons; a click into the box focuses it
    // without a ring, and a press on the text gives the text the focus instead.
    void the_ring_shows_for_tab_not_for_a_click() {
        PrivacyHost host;
        QVERIFY2(host.show(kShort), qPrintable(host.error));
        QVERIFY(host.focus_in("privacyClose"));
        QStringList visited;
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(host.window.get(), Qt::Key_Tab);
            visited << (host.focus_in("privacyNoticeKeys")   ? "notice"
                        : host.focus_in("privacyOpenFolder") ? "license"
                        : host.focus_in("privacyClose")      ? "close"
                                                             : "elsewhere");
            QCOMPARE(bool(host.part("privacyNoticeFocusRing")), visited.last() == "notice");
        }
        QCOMPARE(visited, (QStringList{"notice", "license", "close"}));
        QTest::keyClick(host.window.get(), Qt::Key_Tab);
        const QRectF ring = host.scene_box("privacyNoticeFocusRing");
        const QRectF notice_box = host.scene_box("privacyNoticeBox");
        QCOMPARE(ring, notice_box.adjusted(-5, -5, 5, 5));
        QCOMPARE(host.part("privacyNoticeFocusRing")->property("radius").toReal(), 21.0);
        QTest::keyClick(host.window.get(), Qt::Key_Tab, Qt::ShiftModifier);
        QVERIFY(host.focus_in("privacyClose"));
        QVERIFY(!host.part("privacyNoticeFocusRing"));

        host.click(QPointF(notice_box.x() + 6, notice_box.bottom() - 6));
        QVERIFY(host.focus_in("privacyNoticeKeys"));
        QVERIFY(host.part("privacyDialog")->property("noticeHasFocus").toBool());
        QVERIFY(!host.part("privacyNoticeFocusRing"));
        host.click(host.scene_box("privacyNotice").topLeft() + QPointF(4, 6));
        QCOMPARE(host.focused(), host.part("privacyNotice"));
        QVERIFY(!host.part("privacyDialog")->property("noticeHasFocus").toBool());
        QTest::keyClick(host.window.get(), Qt::Key_End);
        QCOMPARE(host.number("noticeScrollY"), 0.0);
        QCOMPARE(host.closed, 0);
    }

    // The notice box answers to assistive technology as focused while it holds the keys, by Tab or by a
    // click, and no longer once a button or the text takes them.
    void the_notice_box_is_heard_focused() {
        PrivacyHost host;
        QVERIFY2(host.show(kShort), qPrintable(host.error));
        QAccessibleInterface* notice = host.accessible("privacyNoticeKeys");
        QVERIFY(notice);
        QCOMPARE(notice->role(), QAccessible::StaticText);
        QVERIFY(notice->state().focusable);
        QVERIFY(!notice->state().focused);
        QTest::keyClick(host.window.get(), Qt::Key_Tab);
        QVERIFY(host.focus_in("privacyNoticeKeys"));
        QVERIFY(notice->state().focused);
        QTest::keyClick(host.window.get(), Qt::Key_Tab);
        QVERIFY(!notice->state().focused);
        QVERIFY(host.accessible("privacyOpenFolder")->state().focused);
        const QRectF box = host.scene_box("privacyNoticeBox");
        host.click(QPointF(box.x() + 6, box.bottom() - 6));
        QVERIFY(notice->state().focused);
        host.click(host.scene_box("privacyNotice").topLeft() + QPointF(4, 6));
        QVERIFY(!notice->state().focused);
    }

    // A click on a link asks DialogBridge to open its target, once, and the dialog stays; the folder
    // button asks for the folder, also leaving the dialog open.
    void links_and_the_folder_button_leave_the_dialog_open() {
        PrivacyHost host;
        QVERIFY2(host.show(long_notice()), qPrintable(host.error));
        QQuickItem* text = host.part("privacyNotice");
        QRectF first_letter;
        QMetaObject::invokeMethod(text, "positionToRectangle", Q_RETURN_ARG(QRectF, first_letter),
                                  Q_ARG(int, 2));
        // The link is drawn in the accent colour (its glyphs' cores, whatever the smoothing at their edges).
        const QImage shot = host.window->grabWindow();
        const QRect letters = text->mapRectToScene(first_letter.adjusted(-10, 0, 60, 0)).toRect();
        bool accent = false;
        for (int y = letters.top(); y <= letters.bottom() && !accent; ++y)
            for (int x = letters.left(); x <= letters.right() && !accent; ++x) {
                const QColor seen = shot.pixelColor(x, y);
                accent = qAbs(seen.red() - 0x6b) + qAbs(seen.green() - 0xd3) + qAbs(seen.blue() - 0xff) < 60;
            }
        QVERIFY(accent);
        host.click(text->mapToScene(first_letter.center()));
        QCOMPARE(host.links, QStringList{"https://example.org/p"});
        host.click("privacyOpenFolder");
        QCOMPARE(host.folders, 1);
        QCOMPARE(host.closed, 0);
        QVERIFY(host.part("privacyDialog")->isVisible());
        QCOMPARE(host.part("beneath")->property("presses").toInt(), 0);
    }

    // "Close" by a click, by a key or by its accessible action, and Escape from anything in the card,
    // each ask to close exactly once; presses on the backdrop do nothing.
    void close_and_escape_ask_to_close_once_data() {
        QTest::addColumn<QString>("how");
        for (const char* how : {"click", "space", "action", "escape on close", "escape on license",
                                "escape on notice", "escape on text"})
            QTest::newRow(how) << how;
    }

    void close_and_escape_ask_to_close_once() {
        QFETCH(QString, how);
        PrivacyHost host;
        QVERIFY2(host.show(long_notice()), qPrintable(host.error));
        for (const QPoint at : {QPoint(5, 5), QPoint(1210, 730), QPoint(610, 20)})
            host.click(at);
        QCOMPARE(host.part("beneath")->property("presses").toInt(), 0);
        QCOMPARE(host.closed, 0);
        if (how == "click") host.click("privacyClose");
        if (how == "space") QTest::keyClick(host.window.get(), Qt::Key_Space);
        if (how == "action")
            host.accessible("privacyClose")
                ->actionInterface()
                ->doAction(QAccessibleActionInterface::pressAction());
        if (how == "escape on license")
            QMetaObject::invokeMethod(host.part("privacyOpenFolder"), "takeFocus");
        if (how == "escape on notice") host.tab_into_notice();
        // Past the end of the first line, clear of its link.
        if (how == "escape on text") host.click(host.scene_box("privacyNotice").topRight() + QPointF(-10, 6));
        if (how.startsWith("escape")) QTest::keyClick(host.window.get(), Qt::Key_Escape);
        QCOMPARE(host.closed, 1);
        QCOMPARE(host.folders, 0);
    }

    // A screen reader is told a dialog opened, named by the title and described by the version line,
    // holding, in order, the title, the version line, the note (English only), the notice box named
    // "Privacy & license" and described by the notice's text, the credit group with the toolkit's logo
    // and texts, and the two buttons.
    void a_screen_reader_reads_the_dialog_data() {
        QTest::addColumn<bool>("portuguese");
        QTest::newRow("en") << false;
        QTest::newRow("pt-BR") << true;
    }

    void a_screen_reader_reads_the_dialog() {
        QFETCH(bool, portuguese);
        PrivacyHost host;
        if (portuguese) {
            QVERIFY(host.speak_portuguese());
            host.globals.dialogBridge.writeShowLanguageNote(false);
        }
        QVERIFY2(host.show(kes::ui::shell::privacy_notice::styled_notice("Primeira *linha*.\n\nSegunda.")),
                 qPrintable(host.error));
        QAccessibleInterface* card = host.accessible("privacyCard");
        QCOMPARE(card->role(), QAccessible::Dialog);
        QCOMPARE(card->text(QAccessible::Name), QString(kTitle));
        QCOMPARE(card->text(QAccessible::Description), QString(kVersionLine));
        QList<std::pair<QAccessible::Role, QString>> seen;
        for (int i = 0; i < card->childCount(); ++i)
            seen << std::pair(card->child(i)->role(), card->child(i)->text(QAccessible::Name));
        using R = QAccessible::Role;
        QList<std::pair<R, QString>> expected{{R::StaticText, kTitle}, {R::StaticText, kVersionLine}};
        if (!portuguese)
            expected << std::pair(R::StaticText, QString("The legal documents are in Portuguese."));
        expected << std::pair(R::StaticText, portuguese ? "Privacidade e licença" : "Privacy & license")
                 << std::pair(R::Grouping, portuguese ? "Feito com Qt" : "Made with Qt")
                 << std::pair(R::Button, portuguese ? "Abrir arquivos de licença" : "Open license files")
                 << std::pair(R::Button, portuguese ? "Fechar" : "Close");
        QCOMPARE(seen, expected);
        QCOMPARE(host.accessible("privacyNoticeKeys")->text(QAccessible::Description),
                 QString("Primeira linha.\nSegunda."));
        QAccessibleInterface* credit = host.accessible("toolkitCredit");
        QStringList credit_parts;
        for (int i = 0; i < credit->childCount(); ++i)
            credit_parts << QString::number(credit->child(i)->role()) + " " +
                                credit->child(i)->text(QAccessible::Name);
        QCOMPARE(credit_parts,
                 (QStringList{QString::number(R::Graphic) + " #MadeWithQt",
                              QString::number(R::StaticText) + QString(" Qt %1\nwww.qt.io").arg(qVersion()),
                              QString::number(R::StaticText) + " " +
                                  (portuguese ? "A janela deste aplicativo é feita com Qt."
                                              : "This app's window is built with Qt.")}));
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(host.window.get());
        QCOMPARE(window->childCount(), 1);
        QCOMPARE(window->child(0), card);
    }
};

int run_privacy_dialog_tests(int argc, char** argv) {
    PrivacyDialogTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "privacy_dialog_test.moc"

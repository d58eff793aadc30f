// The widgets of the settings pages' rows: page header, administrator notice, tone note and the on/off
// switch with its toggle.

#include <QAccessible>
#include <QDir>
#include <QEasingCurve>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QTextOption>

#include "support/suites.h"
#include "widget_host.h"

namespace {

// Loads one QML widget at a time into a WidgetHost and checks its geometry, fonts, colours,
// accessible elements and answers to pointer and keys. A test builds its own host, passes a type
// name and a string of QML properties to load, stops with the host's error if that fails, and then
// looks up named parts to measure them. Slots ending in _data supply the rows that the slot of the
// same name fetches by column name. The gallery works through an index: its data slot numbers the
// list of shots and the test slot rebuilds the list to find its shot, so the builders must give
// the same order on both calls.
QRectF box(const QQuickItem* item) {
    // Position is relative to the parent item, so expected rectangles are written in the parent's
    // coordinates. A null item gives a rectangle of negative size, which matches no expected box,
    // so a missing part fails the comparison instead of being dereferenced.
    return item ? QRectF(item->x(), item->y(), item->width(), item->height()) : QRectF(-1, -1, -1, -1);
}

// Reads the font through the property system, because the caller holds a plain QQuickItem, which
// has no font accessor. The item must exist.
QFont font_of(const QQuickItem* text) {
    return text->property("font").value<QFont>();
}

// The border of a QML rectangle is a grouped property: reading it yields an object, and the colour
// is then read from that object. The item must exist and have a border.
QColor border_colour(const QQuickItem* rect) {
    return rect->property("border").value<QObject*>()->property("color").value<QColor>();
}

// The pointer moved onto a point from outside: Qt drops a move to where the last test left the pointer.
void hover(WidgetHost& host, QPoint point) {
    QTest::mouseMove(host.window.get(), QPoint(1, 1));
    QTest::mouseMove(host.window.get(), point);
}

// Every element below an accessible one, depth first, as a screen reader walks the tree.
QList<QAccessibleInterface*> elements_below(QAccessibleInterface* from) {
    // The starting element is not in the result. A child comes before its own descendants, and the
    // recursion ends at elements with no children.
    QList<QAccessibleInterface*> found;
    for (int i = 0; i < from->childCount(); ++i)
        found << from->child(i) << elements_below(from->child(i));
    return found;
}

// Gives the top edge in scene coordinates, the same coordinates in which the widgets report where
// they want to be revealed.
qreal scene_y(const QQuickItem* item) {
    return item->mapToScene(QPointF(0, 0)).y();
}

// Rounds to whole pixels, since the simulated mouse events take a QPoint. Take the point again if
// the item may have moved or changed size.
QPoint scene_centre(const QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// Spliced into a double-quoted QML string, so it must hold no double quote or backslash. Its
// length matters too: the header tests need it to reach the 720 px cap and, when doubled, to fill
// at least three lines.
const char* kStartupSubtitle =
    "Programs that open by themselves when your PC starts. Turning some off helps your "
    "PC start faster. Nothing is uninstalled, and you can turn them back on anytime.";
// Also spliced into a quoted QML string. It has to fit on one line in a notice 1200 px wide and
// wrap in one of 460 px, as the layout rows expect.
const char* kNoticeMessage =
    "Some programs start for everyone who uses this PC. To switch those, the app needs "
    "admin permission.";

// A notice whose button follows the dialogs, as every page binds it.
QString notice_properties(qreal width) {
    // The last property is a live binding, not a value: a test that calls writeModalOpen
    // afterwards changes the button's state without touching the notice.
    return QString("width: %1; message: \"%2\"; actionEnabled: !WindowBridge.modalOpen")
        .arg(width)
        .arg(kNoticeMessage);
}

// The gallery: each widget in each of its states and in both languages, written to
// screenshots/widgets/ to be looked at, never compared.
enum class Act { None, Hover, Press, Focus, DialogOpen };

// One picture of the gallery. The name and the act together must be unique, because with the
// language they form both the test row's tag and the file name.
struct Shot {
    QString name;
    QString type;
    QString english; // the widget's properties with English texts
    QString portuguese;
    // The size given to the host on loading. The grabbed picture must have exactly this size, so
    // one picture pixel per unit is expected.
    QSize size;
    QString target; // the part the pointer goes to
    // Defaults to no interaction, so a list entry that leaves it out shows the widget at rest and
    // gets no suffix in its name.
    Act act = Act::None;
};

// Gives twelve shots: six states at rest, then off and on under each of hover, press and focus.
QList<Shot> switch_shots() {
    // Ends with a separator so that a state's properties can be appended directly. For the plain
    // off state nothing is appended.
    const QString base = "width: 160; height: 32; ";
    QList<Shot> shots;
    const QList<QPair<QString, QString>> states = {{"off", ""},
                                                   {"on", "checked: true"},
                                                   {"locked-off", "locked: true"},
                                                   {"locked-on", "locked: true; checked: true"},
                                                   {"disabled-off", "enabled: false"},
                                                   {"disabled-on", "enabled: false; checked: true"}};
    // Both languages get the same properties, because the caption is the switch's own text and
    // follows the host's language instead of a property.
    for (const auto& [name, properties] : states)
        shots << Shot{"switch-" + name,  "OnOffSwitch", base + properties,
                      base + properties, {200, 72},     "switchToggle"};
    // The names repeat those of the resting shots, but the act adds its suffix, so "switch-off"
    // and "switch-off-hover" stay apart.
    for (const QString& state : {QString("off"), QString("on")}) {
        const QString properties = base + "checked: " + (state == "on" ? "true" : "false");
        for (Act act : {Act::Hover, Act::Press, Act::Focus})
            shots << Shot{"switch-" + state, "OnOffSwitch",  properties, properties,
                          {200, 72},         "switchToggle", act};
    }
    return shots;
}

// Gives ten notice shots, two widths by five acts, followed by two header shots. Here the texts
// are properties, so each language needs its own string.
QList<Shot> notice_and_header_shots() {
    const QString en = QString("message: \"%1\"; actionEnabled: !WindowBridge.modalOpen").arg(kNoticeMessage);
    const QString pt =
        "message: \"Alguns programas abrem para todos que usam este PC. Para mudar esses, o "
        "aplicativo precisa de permissão de administrador.\"; actionEnabled: !WindowBridge.modalOpen";
    QList<Shot> shots;
    // The window is 40 px wider than the widget. The narrow one is taller, 500 by 260 against 840
    // by 130, to leave room for the wrapped message.
    for (int width : {800, 460})
        for (Act act : {Act::None, Act::Hover, Act::Press, Act::Focus, Act::DialogOpen})
            shots << Shot{width == 800 ? "notice" : "notice-narrow",
                          "AdminNotice",
                          QString("width: %1; %2").arg(width).arg(en),
                          QString("width: %1; %2").arg(width).arg(pt),
                          {width + 40, width == 800 ? 130 : 260},
                          "noticeButton",
                          act};
    const QString header_en = QString("title: \"Startup apps\"; subtitle: \"%1\"").arg(kStartupSubtitle);
    const QString header_pt =
        "title: \"Aplicativos de inicialização\"; subtitle: \"Programas que abrem sozinhos "
        "quando o PC liga. Desligar alguns ajuda o PC a iniciar mais rápido. Nada é "
        "desinstalado, e você pode ligá-los de novo quando quiser.\"";
    // The header is shown at rest only. Its target is the widget itself, since the gallery test
    // insists on finding a target even when no pointer is used.
    for (int width : {1000, 420})
        shots << Shot{width == 1000 ? "page-header" : "page-header-narrow",
                      "PageHeader",
                      QString("width: %1; %2").arg(width).arg(header_en),
                      QString("width: %1; %2").arg(width).arg(header_pt),
                      {width + 40, width == 1000 ? 130 : 220},
                      "subject"};
    return shots;
}

QList<Shot> tone_shots() {
    // Each row holds the tone, the English text and the Portuguese text, in that order. The last
    // tone, "status", is one the widget has no look for, so its picture shows the fallback look.
    const QStringList rows[] = {
        {"rowNote", "Starts for everyone who uses this PC.", "Abre para todos que usam este PC."},
        {"faint", "3 of 9 programs start with Windows", "3 de 9 programas abrem com o Windows"},
        {"good", "Done. Your PC is tidier now.", "Pronto. Seu PC está mais arrumado."},
        {"warn", "Some files were in use and were left alone.", "Alguns arquivos estavam em uso e ficaram."},
        {"bad", "That didn't work. Nothing was changed.", "Não deu certo. Nada foi alterado."},
        {"status", "Looking for programs…", "Procurando programas…"},
    };
    // Filled by the two-argument form of arg, which replaces both places in one pass, so a percent
    // sign in a text would not be taken for another place to fill.
    const QString note = "width: 320; tone: \"%1\"; text: \"%2\"";
    QList<Shot> shots;
    for (const QStringList& r : rows)
        shots << Shot{"tone-" + r[0],       "ToneNote", note.arg(r[0], r[1]),
                      note.arg(r[0], r[2]), {360, 72},  "subject"};
    // A long command line in a 320 px note, to show how its text breaks. It shares its tone with
    // the first row, so it needs a name of its own.
    shots << Shot{
        "tone-wrapped",
        "ToneNote",
        note.arg("rowNote", "Starts with: tool.exe --background --quiet, for everyone who uses this PC."),
        note.arg("rowNote", "Abre com: tool.exe --background --quiet, para todos que usam este PC."),
        {360, 72},
        "subject"};
    return shots;
}

// Gives 31 shots, 12 for the switch, 12 for notice and header and 7 for tones. The position in
// this list is what a gallery row stores, so the list must depend on nothing that changes between
// calls.
QList<Shot> gallery_shots() {
    return switch_shots() + notice_and_header_shots() + tone_shots();
}

// Gives the suffix that tells apart shots of the same name. An open dialog reads as "-disabled",
// because that is what it does to the notice's button.
const char* act_name(Act act) {
    switch (act) {
    case Act::None:
        return "";
    case Act::Hover:
        return "-hover";
    case Act::Press:
        return "-pressed";
    case Act::Focus:
        return "-focused";
    case Act::DialogOpen:
        return "-disabled";
    }
    // Reached only by a value outside the enumeration. The cases return for each of its members,
    // so a new member needs a case here or its pictures would share the name of the resting shot.
    return "";
}

} // namespace

// Qt Test runs the private slots as tests and pairs each with its _data slot by name, so the two
// must be renamed together. The class has no fields and no set-up slots: what a test changes lives
// in its own host and goes away with it.
class SettingRowWidgetsTest : public QObject {
    Q_OBJECT

private slots:
    // ---- PageHeader ----

    void page_header_caps_the_subtitle_data() {
        // The expected widths follow from the window: the title gets the width less 8, the
        // subtitle the same but at most 720. So 1000 gives 992 and 720, and 600 gives 592 for
        // both.
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("title");
        QTest::addColumn<qreal>("subtitle");
        QTest::newRow("wide") << 1000.0 << 992.0 << 720.0;
        // The boundary: 728 - 8 is exactly 720, so here the cap and the free width agree. A cap
        // taken from the full width instead of the inset one would show up in this row.
        QTest::newRow("728, the cap exactly") << 728.0 << 720.0 << 720.0;
        QTest::newRow("narrow") << 600.0 << 592.0 << 592.0;
    }

    void page_header_caps_the_subtitle() {
        QFETCH(qreal, width);
        QFETCH(qreal, title);
        QFETCH(qreal, subtitle);
        WidgetHost host;
        QQuickItem* header = host.load(
            "PageHeader",
            QString("width: %1; title: \"Startup apps\"; subtitle: \"%2\"").arg(width).arg(kStartupSubtitle),
            QSize(1040, 240));
        // QVERIFY2 leaves the test on failure, so the parts are looked up and used only after a
        // successful load, and the host's own error becomes the message.
        QVERIFY2(header, qPrintable(host.error));
        QQuickItem* top = host.part("pageTitle");
        QQuickItem* under = host.part("pageSubtitle");
        // Heights are compared with the text's implicit height instead of a number, because they
        // depend on the font. The fixed parts are the 8 px inset, the 2 px gap and the 14 px
        // below.
        QCOMPARE(box(top), QRectF(8, 0, title, top->implicitHeight()));
        QCOMPARE(box(under), QRectF(8, top->height() + 2, subtitle, under->implicitHeight()));
        QCOMPARE(header->height(), top->height() + 2 + under->height() + 14);
        QCOMPARE(font_of(top).pixelSize(), 28);
        QCOMPARE(font_of(top).weight(), 600);
        QCOMPARE(font_of(top).family(), host.globals.typography.displayFamily());
        QCOMPARE(host.colour("pageTitle"), QColor("#dee3ea"));
        QCOMPARE(font_of(under).pixelSize(), 14);
        QCOMPARE(font_of(under).weight(), 400);
        QCOMPARE(font_of(under).family(), host.globals.typography.textFamily());
        QCOMPARE(host.colour("pageSubtitle"), QColor("#bdc8d5"));
        QCOMPARE(host.accessible("pageTitle")->role(), QAccessible::StaticText);
        QCOMPARE(host.accessible("pageTitle")->text(QAccessible::Name), QString("Startup apps"));
        QCOMPARE(host.accessible("pageSubtitle")->text(QAccessible::Name), QString(kStartupSubtitle));
        // The header itself must not be an accessible element. Its two texts already speak for it,
        // and a third element would be an extra stop for a screen reader.
        QVERIFY(!host.accessible());
    }

    // Every extra line of either text lowers the header by that line; the gap and the bottom space stay.
    void page_header_grows_as_its_texts_wrap() {
        WidgetHost host;
        QQuickItem* header = host.load(
            "PageHeader", "width: 1000; title: \"Startup apps\"; subtitle: \"Short.\"", QSize(1040, 300));
        QVERIFY2(header, qPrintable(host.error));
        QQuickItem* top = host.part("pageTitle");
        QQuickItem* under = host.part("pageSubtitle");
        // The sums below count from one line of each text, so the short subtitle has to fit on a
        // single line first.
        QCOMPARE(under->property("lineCount").toInt(), 1);
        const qreal one_line = under->height();
        const qreal title_line = top->height();
        const qreal short_header = header->height();
        QCOMPARE(short_header, title_line + 2 + one_line + 14);

        // Both places take the same argument, which doubles the subtitle and makes it wrap even at
        // the 720 px cap.
        header->setProperty("subtitle", QString("%1 %1").arg(kStartupSubtitle));
        const int lines = under->property("lineCount").toInt();
        QVERIFY(lines >= 3);
        // Only the added lines count: with four lines the header grows by three times the height
        // of one. The title has not changed, so it adds nothing.
        QCOMPARE(header->height(), short_header + (lines - 1) * one_line);

        // A narrower header wraps the title too, and the subtitle moves down with it.
        header->setWidth(120);
        QVERIFY(top->property("lineCount").toInt() > 1);
        QVERIFY(top->height() > title_line);
        // The subtitle's position must come from the title's present height. A position fixed for
        // a one-line title would let the two texts overlap here.
        QCOMPARE(under->y(), top->height() + 2);
        QCOMPARE(header->height(), top->height() + 2 + under->height() + 14);
    }

    // ---- ToneNote ----

    void tone_note_takes_its_look_from_the_tone_data() {
        QTest::addColumn<QString>("properties");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<int>("weight");
        QTest::addColumn<QColor>("colour");
        // A note with no tone set must look like a row note, 12 px and regular weight, which is
        // not the look of an empty or unknown tone.
        QTest::newRow("default") << "" << 12 << 400 << QColor("#bdc8d5");
        QTest::newRow("rowNote") << "tone: \"rowNote\"" << 12 << 400 << QColor("#bdc8d5");
        QTest::newRow("faint") << "tone: \"faint\"" << 12 << 400 << QColor("#bdc8d5");
        QTest::newRow("good") << "tone: \"good\"" << 14 << 600 << QColor("#90d6a2");
        QTest::newRow("warn") << "tone: \"warn\"" << 14 << 600 << QColor("#eebf73");
        QTest::newRow("bad") << "tone: \"bad\"" << 14 << 600 << QColor("#ffb3b0");
        // Tones are matched with their exact case. "Good" therefore gets the fallback, 14 px at
        // weight 400, and not the 600 and green of "good".
        QTest::newRow("Good, capital") << "tone: \"Good\"" << 14 << 400 << QColor("#bdc8d5");
        QTest::newRow("empty") << "tone: \"\"" << 14 << 400 << QColor("#bdc8d5");
        QTest::newRow("unknown") << "tone: \"status\"" << 14 << 400 << QColor("#bdc8d5");
    }

    void tone_note_takes_its_look_from_the_tone() {
        QFETCH(QString, properties);
        QFETCH(int, pixels);
        QFETCH(int, weight);
        QFETCH(QColor, colour);
        WidgetHost host;
        // The row's properties come last, so the empty row leaves the tone unset and tests the
        // widget's own default.
        QQuickItem* note =
            host.load("ToneNote", QString("width: 400; text: \"Starts with: app.exe\"; %1").arg(properties));
        QVERIFY2(note, qPrintable(host.error));
        QCOMPARE(font_of(note).pixelSize(), pixels);
        QCOMPARE(font_of(note).weight(), weight);
        QCOMPARE(font_of(note).family(), host.globals.typography.textFamily());
        QCOMPARE(host.colour("subject"), colour);
        QAccessibleInterface* a = host.accessible();
        QCOMPARE(a->role(), QAccessible::StaticText);
        QCOMPARE(a->text(QAccessible::Name), QString("Starts with: app.exe"));
    }

    // A new tone changes size, weight and colour at once, and the natural height with them; a long note
    // wraps at word boundaries within its width.
    void tone_note_follows_its_tone_and_wraps() {
        WidgetHost host;
        QQuickItem* note = host.load("ToneNote", "width: 200; text: \"Off since the last restart\"");
        QVERIFY2(note, qPrintable(host.error));
        // Taken at the default 12 px tone, so that the height after the change to the 14 px tone
        // can be shown to be larger.
        const qreal small = note->implicitHeight();
        note->setProperty("tone", "bad");
        QCOMPARE(font_of(note).pixelSize(), 14);
        QCOMPARE(font_of(note).weight(), 600);
        QCOMPARE(host.colour("subject"), QColor("#ffb3b0"));
        QVERIFY(note->implicitHeight() > small);

        note->setProperty("text", kNoticeMessage);
        QVERIFY(note->property("lineCount").toInt() > 2);
        QCOMPARE(note->property("wrapMode").toInt(), int(QTextOption::WordWrap));
        // Wrapping at words alone would let a single word wider than the note stick out. The
        // message has no such word at this width, so its widest line must stay within 200.
        QVERIFY(note->property("contentWidth").toReal() <= 200);
    }

    // ---- AdminNotice ----

    void admin_notice_lays_out_one_row_data() {
        // The widths are chosen so that the same message takes one line in the first row and
        // several in the second. The test checks this first, since its height checks depend on it.
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("wraps");
        QTest::newRow("one line") << 1200.0 << false;
        QTest::newRow("wrapped") << 460.0 << true;
    }

    void admin_notice_lays_out_one_row() {
        QFETCH(qreal, width);
        QFETCH(bool, wraps);
        WidgetHost host;
        QQuickItem* notice = host.load("AdminNotice", notice_properties(width), QSize(1260, 200));
        QVERIFY2(notice, qPrintable(host.error));
        QQuickItem* shield = host.part("noticeShield");
        QQuickItem* message = host.part("noticeMessage");
        QQuickItem* cell = host.part("noticeButtonCell");
        QQuickItem* button = host.part("noticeButton");
        QCOMPARE(message->property("lineCount").toInt() > 1, wraps);
        const qreal glyph = shield->implicitWidth();
        const qreal button_width = button->implicitWidth();
        // The tallest of shield, message and the 40 px button sets the row, with 12 px above and
        // below. A one-line message gives 40 + 24 = 64, the least height allowed.
        const qreal height = qMax(qMax(shield->implicitHeight(), message->implicitHeight()), 40.0) + 24;
        QCOMPARE(notice->height(), height);
        QVERIFY(height >= 64);
        // Guards against a message that wraps without lowering the notice: more than 80 px means
        // that the text, not the button, now sets the height.
        if (wraps) QVERIFY(height > 64 + 16);
        QCOMPARE(box(shield), QRectF(22, 12, glyph, height - 24));
        // The 64 is the sum of the fixed spaces: 22 at the left edge, 14 after the shield, 14
        // before the button and 14 at the right edge. The message takes whatever the shield and
        // the button leave.
        QCOMPARE(box(message), QRectF(22 + glyph + 14, 12, width - 64 - glyph - button_width, height - 24));
        QCOMPARE(box(cell), QRectF(width - 14 - button_width, 12, button_width, height - 24));
        // The button keeps its 40 px and is centred in its cell. In a notice 64 px high that puts
        // it at 0; in a taller one half of the extra height goes above it.
        QCOMPARE(box(button), QRectF(0, (height - 24 - 40) / 2, button_width, 40));
        QCOMPARE(shield->property("glyph").toString(), QString(QChar(0xEA18)));
        QCOMPARE(shield->property("size").toInt(), 18);
        QCOMPARE(host.colour("noticeShield"), QColor("#6bd3ff"));
        QCOMPARE(host.colour("subject"), QColor("#1c2025"));
        QCOMPARE(notice->property("radius").toReal(), 20.0);
        QCOMPARE(font_of(message).pixelSize(), 14);
        QCOMPARE(host.colour("noticeMessage"), QColor("#dee3ea"));

        QAccessibleInterface* a = host.accessible();
        QCOMPARE(a->role(), QAccessible::Grouping);
        QCOMPARE(a->text(QAccessible::Name), QString(kNoticeMessage));
        // The message is told by the group's name, not as an element of its own; the shield is decoration.
        QCOMPARE(a->childCount(), 1);
        // The single child must be the button, which also proves that neither the shield nor the
        // message shows up in the group.
        QCOMPARE(a->child(0)->object(), button);
        QAccessibleInterface* b = host.accessible("noticeButton");
        QCOMPARE(b->role(), QAccessible::Button);
        QCOMPARE(b->text(QAccessible::Name), QString("Reopen as administrator"));
    }

    // The button asks for the elevated restart once per press, and not at all while a dialog is open.
    void admin_notice_button_waits_for_dialogs() {
        WidgetHost host;
        QQuickItem* notice = host.load("AdminNotice", notice_properties(800), QSize(860, 140));
        QVERIFY2(notice, qPrintable(host.error));
        // The signal is declared in QML, so there is no C++ member to point to and the spy is
        // connected by its signature. The parameter types must match exactly.
        QSignalSpy reopen(notice, SIGNAL(reopenClicked()));
        QQuickItem* button = host.part("noticeButton");
        QAccessibleInterface* a = host.accessible("noticeButton");
        // Reaches the button through the binding in the notice's properties, as the page would do
        // it.
        host.globals.windowBridge.writeModalOpen(true);
        QVERIFY(!button->isEnabled());
        QVERIFY(a->state().disabled);
        QTest::mouseClick(host.window.get(), Qt::LeftButton, Qt::NoModifier, scene_centre(button));
        // An accessible action does not pass through the mouse, so a disabled button has to refuse
        // it separately. The count is checked after both attempts.
        a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(reopen.count(), 0);

        host.globals.windowBridge.writeModalOpen(false);
        QVERIFY(!a->state().disabled);
        QTest::mouseClick(host.window.get(), Qt::LeftButton, Qt::NoModifier, scene_centre(button));
        QCOMPARE(reopen.count(), 1);
        // A screen reader's press must raise the same signal as a click, and once only.
        a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(reopen.count(), 2);
    }

    // Keyboard focus on the button asks the page to reveal it, once per arrival; a click never does.
    void admin_notice_reveals_its_focused_button() {
        WidgetHost host;
        QQuickItem* notice = host.load("AdminNotice", notice_properties(800), QSize(860, 140));
        QVERIFY2(notice, qPrintable(host.error));
        QSignalSpy reveal(notice, SIGNAL(scrollIntoView(double, double)));
        QQuickItem* button = host.part("noticeButton");
        // The click comes first, while the button has not yet had the focus, so a reveal caused by
        // a focus from the mouse would be counted here.
        QTest::mouseClick(host.window.get(), Qt::LeftButton, Qt::NoModifier, scene_centre(button));
        QCOMPARE(reveal.count(), 0);

        // Focus goes back to the host before Tab, because the click may have left it on the
        // button. Only an arrival from outside counts.
        host.part("host")->forceActiveFocus();
        QTest::keyClick(host.window.get(), Qt::Key_Tab);
        QCOMPARE(reveal.count(), 1);
        QCOMPARE(reveal.at(0).at(0).toReal(), scene_y(button));
        // The same position worked out by hand: 20 px from the window's top to the notice, 12 px
        // of padding, and the button's place in its cell.
        QCOMPARE(reveal.at(0).at(0).toReal(), 20 + 12 + button->y());
        QCOMPARE(reveal.at(0).at(1).toReal(), 40.0);
        // Using the button while it holds the focus is no new arrival, so the page does not scroll
        // again.
        QTest::keyClick(host.window.get(), Qt::Key_Space);
        QCOMPARE(reveal.count(), 1);

        // Leaving and coming back is a second arrival and must be reported again, even though the
        // position is the same.
        host.part("host")->forceActiveFocus();
        QTest::keyClick(host.window.get(), Qt::Key_Tab);
        QCOMPARE(reveal.count(), 2);
    }

    // A language switch relabels the button and re-solves the row for its new width.
    void admin_notice_speaks_portuguese() {
        WidgetHost host;
        QQuickItem* notice = host.load("AdminNotice", notice_properties(800), QSize(860, 140));
        QVERIFY2(notice, qPrintable(host.error));
        QQuickItem* button = host.part("noticeButton");
        // Kept so that the check after the switch proves the width really changed. Without that, a
        // row that was never laid out again would pass.
        const qreal english = button->width();
        QVERIFY(host.speak_portuguese());
        QCOMPARE(button->property("text").toString(), QString("Reabrir como administrador"));
        QVERIFY(button->width() != english);
        QCOMPARE(button->width(), button->implicitWidth());
        // The button stays 14 px from the right edge, so a wider label moves its cell to the left
        // and the message gives up the difference.
        QCOMPARE(host.part("noticeButtonCell")->x(), 800 - 14 - button->width());
        const qreal glyph = host.part("noticeShield")->width();
        QCOMPARE(host.part("noticeMessage")->width(), 800 - 64 - glyph - button->width());
    }

    // ---- SwitchToggle, inside OnOffSwitch ----

    // A click toggles and focuses without a ring; Space and Return toggle; other keys travel on.
    void switch_toggles_on_click_and_keys() {
        WidgetHost host;
        QQuickItem* onOff = host.load("OnOffSwitch", "width: 160; height: 32; label: \"Spotify\"");
        QVERIFY2(onOff, qPrintable(host.error));
        QSignalSpy toggled(onOff, SIGNAL(toggled(bool)));
        QQuickItem* track = host.part("switchToggle");
        QTest::mouseClick(host.window.get(), Qt::LeftButton, Qt::NoModifier, scene_centre(track));
        QCOMPARE(onOff->property("checked").toBool(), true);
        QCOMPARE(toggled.count(), 1);
        QCOMPARE(toggled.at(0).at(0).toBool(), true);
        QVERIFY(host.part("switchFocus")->hasActiveFocus());
        // The ring exists only while it is shown, so a hidden ring is a part that cannot be found.
        // Other tests here rely on the same rule.
        QVERIFY(!host.part("switchFocusRing"));

        QTest::keyClick(host.window.get(), Qt::Key_Space);
        QCOMPARE(onOff->property("checked").toBool(), false);
        QTest::keyClick(host.window.get(), Qt::Key_Return);
        QCOMPARE(onOff->property("checked").toBool(), true);
        // One signal from the click and one from each key. The values must alternate true, false,
        // true, each being the new state and not the old one.
        QCOMPARE(toggled.count(), 3);
        QCOMPARE(toggled.at(1).at(0).toBool(), false);
        QCOMPARE(toggled.at(2).at(0).toBool(), true);
        QTest::keyClick(host.window.get(), Qt::Key_Escape);
        QTest::keyClick(host.window.get(), Qt::Key_A);
        QCOMPARE(toggled.count(), 3);
        // Counts the keys that reached the item around the switch. Two means that Escape and A
        // went through, and that Space and Return were used up by the switch.
        QCOMPARE(host.part("host")->property("keysPassed").toInt(), 2);
        QVERIFY(!host.part("switchFocusRing"));
    }

    // Tab and focus from code show the ring 5 px outside the track; a click hides it but keeps focus.
    void switch_rings_on_keyboard_focus_only() {
        WidgetHost host;
        QQuickItem* onOff = host.load("OnOffSwitch", "width: 160; height: 32");
        QVERIFY2(onOff, qPrintable(host.error));
        QTest::keyClick(host.window.get(), Qt::Key_Tab);
        QQuickItem* ring = host.part("switchFocusRing");
        QVERIFY(ring);
        // The track is 52 by 32, so 5 px on each side gives 62 by 42. The radius of 21 is half of
        // that height, which keeps the ends fully round.
        QCOMPARE(box(ring), QRectF(-5, -5, 62, 42));
        QCOMPARE(ring->property("radius").toReal(), 21.0);
        QCOMPARE(ring->property("border").value<QObject*>()->property("width").toReal(), 3.0);
        QCOMPARE(border_colour(ring), QColor("#6bd3ff"));
        QTest::keyClick(host.window.get(), Qt::Key_Space);
        QCOMPARE(onOff->property("checked").toBool(), true);
        // A key pressed after focus came by Tab must leave the ring in place; only the pointer
        // takes it away.
        QVERIFY(host.part("switchFocusRing"));

        QTest::mouseClick(host.window.get(), Qt::LeftButton, Qt::NoModifier,
                          scene_centre(host.part("switchToggle")));
        QVERIFY(host.part("switchFocus")->hasActiveFocus());
        QVERIFY(!host.part("switchFocusRing"));
        host.part("switchFocus")->forceActiveFocus(Qt::OtherFocusReason);
        QVERIFY(!host.part("switchFocusRing")); // already focused: nothing arrives
        // Focus has to leave first, since asking for focus on an item that already has it changes
        // nothing.
        host.part("host")->forceActiveFocus();
        host.part("switchFocus")->forceActiveFocus(Qt::OtherFocusReason);
        QVERIFY(host.part("switchFocusRing"));
    }

    // A switch turned off while it holds the keys (its change pending) gets them back when it is on
    // again, with the ring only when they came from the keyboard; a later focus from code shows it.
    void switch_keeps_its_focus_origin_while_disabled_data() {
        QTest::addColumn<bool>("byClick");
        QTest::newRow("clicked") << true;
        QTest::newRow("tabbed") << false;
    }
    void switch_keeps_its_focus_origin_while_disabled() {
        QFETCH(bool, byClick);
        WidgetHost host;
        QQuickItem* onOff = host.load("OnOffSwitch", "width: 160; height: 32");
        QVERIFY2(onOff, qPrintable(host.error));
        if (byClick)
            QTest::mouseClick(host.window.get(), Qt::LeftButton, Qt::NoModifier,
                              scene_centre(host.part("switchToggle")));
        else
            QTest::keyClick(host.window.get(), Qt::Key_Tab);
        QVERIFY(host.part("switchFocus")->hasActiveFocus());
        // The ring must be there exactly when focus came by Tab. The same check is repeated after
        // the switch is enabled again.
        QCOMPARE(host.part("switchFocusRing") != nullptr, !byClick);

        // Qt takes active focus from an item that is disabled but remembers that it was the
        // focused one, and gives it back on enabling. That return carries no sign of mouse or
        // keyboard, so the switch has to remember the origin itself.
        onOff->setProperty("enabled", false);
        QVERIFY(!host.part("switchFocus")->hasActiveFocus());
        QVERIFY(!host.part("switchFocusRing"));
        onOff->setProperty("enabled", true);
        QVERIFY(host.part("switchFocus")->hasActiveFocus());
        QCOMPARE(host.part("switchFocusRing") != nullptr, !byClick);

        // Past that change (its queued end has run), focus from code is the code's own and shows the ring.
        QCoreApplication::processEvents();
        // Focus moves away and back from code, so the remembered click must no longer count: the
        // ring is expected in both rows.
        host.part("host")->forceActiveFocus();
        host.part("switchFocus")->forceActiveFocus(Qt::OtherFocusReason);
        QVERIFY(host.part("switchFocusRing"));
    }

    // A switch that is locked or not enabled takes no pointer, key, focus or accessibility input.
    void switch_that_cannot_change_refuses_input_data() {
        QTest::addColumn<QString>("properties");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QColor>("handle");
        // The handle's colour is the one thing that tells locked from disabled when the switch is
        // on. When off, both show the same tint at 0.38.
        QTest::newRow("locked, off") << "locked: true" << false << tint("#dee3ea", 0.38);
        QTest::newRow("locked, on") << "locked: true; checked: true" << true << QColor("#0f1419");
        QTest::newRow("disabled, off") << "enabled: false" << false << tint("#dee3ea", 0.38);
        QTest::newRow("disabled, on") << "enabled: false; checked: true" << true << QColor("#1c2025");
    }

    void switch_that_cannot_change_refuses_input() {
        QFETCH(QString, properties);
        QFETCH(bool, checked);
        QFETCH(QColor, handle);
        WidgetHost host;
        QQuickItem* onOff =
            host.load("OnOffSwitch", "width: 160; height: 32; label: \"OneDrive\"; " + properties);
        QVERIFY2(onOff, qPrintable(host.error));
        QSignalSpy toggled(onOff, SIGNAL(toggled(bool)));
        const QPoint centre = scene_centre(host.part("switchToggle"));
        hover(host, centre);
        QTest::mousePress(host.window.get(), Qt::LeftButton, Qt::NoModifier, centre);
        // While the button is held down, the handle must keep its resting size, 24 px on or 16 px
        // off, and not grow to the 28 px of a switch that can be pressed.
        QCOMPARE(host.part("handle")->width(), checked ? 24.0 : 16.0);
        QVERIFY(same_colour(host.colour("stateLayer"), QColor(Qt::transparent)));
        QVERIFY2(same_colour(host.colour("handle"), handle), qPrintable(show_colour(host.colour("handle"))));
        QTest::mouseRelease(host.window.get(), Qt::LeftButton, Qt::NoModifier, centre);
        // Tab must pass the switch by, so the Space after it finds nothing to toggle.
        QTest::keyClick(host.window.get(), Qt::Key_Tab);
        QTest::keyClick(host.window.get(), Qt::Key_Space);
        QAccessibleInterface* a = host.accessible("switchToggle");
        QVERIFY(a->state().disabled);
        a->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(toggled.count(), 0);
        QCOMPARE(onOff->property("checked").toBool(), checked);
        QVERIFY(!host.part("switchFocus")->hasActiveFocus());
        QVERIFY(!host.part("switchFocusRing"));
        QCOMPARE(host.part("switchTouch")->property("cursorShape").toInt(), int(Qt::ArrowCursor));
        QCOMPARE(host.part("onTrack")->property("color").value<QColor>(), QColor("#2f6f8a"));
        QCOMPARE(border_colour(host.part("offTrack")), QColor("#dee3ea"));
        // Only the off state shows this track, faded to 0.12. When on it is fully hidden, so the
        // two tracks do not mix.
        QCOMPARE(host.part("offTrack")->opacity(), checked ? 0.0 : 0.12);
        // The lock belongs to locked switches, not to disabled ones. The test decides by how the
        // row's properties begin, so a locked row must name that property first.
        QCOMPARE(bool(host.part("switchLock")), properties.startsWith("locked"));
    }

    // The colours of an enabled switch, at rest and under the pointer.
    void switch_shows_its_state_in_colour_data() {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<QColor>("handle");
        QTest::addColumn<QColor>("onTrack");
        QTest::addColumn<QColor>("layer");
        // The on track's colour is checked even when its opacity is 0, so it has to follow the
        // pointer in the off state too.
        QTest::newRow("off") << false << false << QColor("#87929e") << QColor("#6bd3ff")
                             << QColor(Qt::transparent);
        QTest::newRow("off, hovered")
            << false << true << QColor("#bdc8d5") << QColor("#65c6ef") << tint("#dee3ea", 0.08);
        QTest::newRow("on") << true << false << QColor("#013546") << QColor("#6bd3ff")
                            << QColor(Qt::transparent);
        // When on, the pointer changes the track and the state layer but leaves the handle's
        // colour as it was.
        QTest::newRow("on, hovered") << true << true << QColor("#013546") << QColor("#65c6ef")
                                     << tint("#6bd3ff", 0.08);
    }

    void switch_shows_its_state_in_colour() {
        QFETCH(bool, checked);
        QFETCH(bool, hovered);
        QFETCH(QColor, handle);
        QFETCH(QColor, onTrack);
        QFETCH(QColor, layer);
        WidgetHost host;
        QQuickItem* onOff = host.load(
            "OnOffSwitch", QString("width: 160; height: 32; checked: %1").arg(checked ? "true" : "false"));
        QVERIFY2(onOff, qPrintable(host.error));
        if (hovered) hover(host, scene_centre(host.part("switchToggle")));
        // Keeps events running until the handle has its colour. The plain comparisons after it
        // depend on this wait.
        QTRY_VERIFY2(same_colour(host.colour("handle"), handle),
                     qPrintable(show_colour(host.colour("handle"))));
        QCOMPARE(host.colour("onTrack"), onTrack);
        QCOMPARE(host.part("onTrack")->opacity(), checked ? 1.0 : 0.0);
        QCOMPARE(host.part("offTrack")->opacity(), checked ? 0.0 : 1.0);
        QCOMPARE(host.colour("offTrack"), QColor("#31353a"));
        QCOMPARE(border_colour(host.part("offTrack")), QColor("#87929e"));
        QVERIFY2(same_colour(host.colour("stateLayer"), layer),
                 qPrintable(show_colour(host.colour("stateLayer"))));
        QCOMPARE(host.part("switchTouch")->property("cursorShape").toInt(), int(Qt::PointingHandCursor));
    }

    // The handle sits at its end of the track, 16 px off and 24 px on, and grows to 28 px while pressed;
    // the state layer is centred on it, 0.10 while pressed.
    void switch_handle_grows_while_pressed_data() {
        QTest::addColumn<bool>("checked");
        QTest::newRow("off") << false;
        QTest::newRow("on") << true;
    }

    void switch_handle_grows_while_pressed() {
        QFETCH(bool, checked);
        WidgetHost host;
        QQuickItem* onOff = host.load(
            "OnOffSwitch", QString("width: 160; height: 32; checked: %1").arg(checked ? "true" : "false"));
        QVERIFY2(onOff, qPrintable(host.error));
        // The handle's centre is 16 px from its end of the 52 px track: 16 when off and 52 - 16 =
        // 36 when on. The centre stays put while the size changes.
        const qreal centre_x = checked ? 36 : 16;
        const qreal size = checked ? 24 : 16;
        // Off gives a box at 8, 8 of 16 px; on gives 24, 4 of 24 px.
        QCOMPARE(box(host.part("handle")), QRectF(centre_x - size / 2, (32 - size) / 2, size, size));
        QCOMPARE(host.part("handle")->property("radius").toReal(), size / 2);
        // The layer is 40 px, larger than the 32 px track, so it starts 4 px above it and, when
        // off, also 4 px to its left.
        QCOMPARE(box(host.part("stateLayer")), QRectF(centre_x - 20, -4, 40, 40));
        const QPoint centre = scene_centre(host.part("switchToggle"));
        hover(host, centre);
        QTest::mousePress(host.window.get(), Qt::LeftButton, Qt::NoModifier, centre);
        QCOMPARE(box(host.part("handle")), QRectF(centre_x - 14, 2, 28, 28));
        QVERIFY(same_colour(host.colour("stateLayer"), tint(checked ? "#6bd3ff" : "#dee3ea", 0.10)));
        QTest::mouseRelease(host.window.get(), Qt::LeftButton, Qt::NoModifier, centre);
        // The release completes a click, so the handle takes the resting size of the other state:
        // 16 if the switch was on, 24 if it was off.
        QCOMPARE(host.part("handle")->width(), checked ? 16.0 : 24.0);
    }

    // The handle slides only inside the 400 ms window a toggle opens; changes from outside it jump.
    void switch_slides_only_after_a_toggle() {
        WidgetHost host;
        // Set before loading, so that the check below also covers creation: a switch created on
        // must not slide into place even with animations allowed. The other switch tests rely on
        // the host starting with animations off.
        host.globals.motion.writeAnimationsEnabled(true);
        QQuickItem* onOff = host.load("OnOffSwitch", "width: 160; height: 32; checked: true");
        QVERIFY2(onOff, qPrintable(host.error));
        QQuickItem* toggle = host.part("switchToggle");
        // These two objects are found by object name below the toggle, as they are an animation
        // and a timer, not visual parts.
        QObject* slide = toggle->findChild<QObject*>("handleSlide");
        QObject* window = toggle->findChild<QObject*>("toggleWindow");
        QVERIFY(slide && window);
        // Created on: in place, nothing running.
        QCOMPARE(toggle->property("position").toReal(), 1.0);
        QVERIFY(!slide->property("running").toBool());
        QVERIFY(!window->property("running").toBool());
        QCOMPARE(window->property("interval").toInt(), 400);
        const QEasingCurve easing = slide->property("easing").value<QEasingCurve>();
        QCOMPARE(easing.type(), QEasingCurve::BezierSpline);
        // The list holds the two control points and the end point of the curve. The outer brackets
        // keep the macro from splitting the list at its commas.
        QCOMPARE(easing.toCubicSpline(), (QList<QPointF>{{0.215, 0.61}, {0.355, 1}, {1, 1}}));

        // The user's toggle opens the window and slides over the toggle duration.
        QTest::mouseClick(host.window.get(), Qt::LeftButton, Qt::NoModifier, scene_centre(toggle));
        QVERIFY(window->property("running").toBool());
        QCOMPARE(slide->property("duration").toInt(), 120);
        QVERIFY(slide->property("running").toBool());
        // The handle started at 1 and is on its way to 0. A value still above a half right after
        // the click shows that it did not jump.
        QVERIFY(toggle->property("position").toReal() > 0.5);
        QTRY_COMPARE(toggle->property("position").toReal(), 0.0);
        // The window's own tick closes it.
        QTRY_VERIFY(!window->property("running").toBool());
        QVERIFY(!toggle->property("recentlyToggled").toBool());
        // Outside the window the duration is 0, which is what makes a change jump. Inside it the
        // duration was 120.
        QCOMPARE(slide->property("duration").toInt(), 0);

        // Outside the window a change from the row puts the handle in place at once.
        onOff->setProperty("checked", true);
        QCOMPARE(toggle->property("position").toReal(), 1.0);
        QVERIFY(!slide->property("running").toBool());
        QCOMPARE(host.part("handle")->width(), 24.0);

        // Inside it (as a revert 300 ms after a toggle would come) the same change slides.
        toggle->setProperty("recentlyToggled", true);
        // Setting the flag by hand must start the timer as a real toggle does, or the window would
        // stay open.
        QVERIFY(window->property("running").toBool());
        onOff->setProperty("checked", false);
        QVERIFY(slide->property("running").toBool());
        QVERIFY(toggle->property("position").toReal() > 0.5);
        QTRY_COMPARE(toggle->property("position").toReal(), 0.0);
    }

    // With animations off even the user's own toggle jumps.
    void switch_jumps_with_animations_off() {
        WidgetHost host;
        QQuickItem* onOff = host.load("OnOffSwitch", "width: 160; height: 32");
        QVERIFY2(onOff, qPrintable(host.error));
        QQuickItem* toggle = host.part("switchToggle");
        QTest::mouseClick(host.window.get(), Qt::LeftButton, Qt::NoModifier, scene_centre(toggle));
        // The toggle still goes through the same animation, but with a duration of 0, so position
        // and size can be checked without waiting.
        QCOMPARE(toggle->findChild<QObject*>("handleSlide")->property("duration").toInt(), 0);
        QCOMPARE(toggle->property("position").toReal(), 1.0);
        QCOMPARE(host.part("handle")->width(), 24.0);
    }

    // The switch answers as a check box: checkable, its state, enabled, label and description; its
    // default action toggles without moving focus.
    void switch_answers_as_a_check_box() {
        WidgetHost host;
        QQuickItem* onOff = host.load("OnOffSwitch", "width: 160; height: 32; label: \"Microsoft Teams\"; "
                                                     "description: \"Starts with: Teams.exe\"");
        QVERIFY2(onOff, qPrintable(host.error));
        QSignalSpy toggled(onOff, SIGNAL(toggled(bool)));
        QAccessibleInterface* a = host.accessible("switchToggle");
        QVERIFY(a);
        QCOMPARE(a->role(), QAccessible::CheckBox);
        QCOMPARE(a->text(QAccessible::Name), QString("Microsoft Teams"));
        QCOMPARE(a->text(QAccessible::Description), QString("Starts with: Teams.exe"));
        QVERIFY(a->state().checkable);
        QVERIFY(!a->state().checked);
        QVERIFY(!a->state().disabled);
        // The whole list is compared, so the order counts and an additional action would fail the
        // test.
        QCOMPARE(a->actionInterface()->actionNames(),
                 (QStringList{QAccessibleActionInterface::toggleAction(),
                              QAccessibleActionInterface::setFocusAction()}));
        a->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(toggled.count(), 1);
        QVERIFY(a->state().checked);
        // Toggling by a screen reader differs here from a click, which does take the focus.
        QVERIFY(!host.part("switchFocus")->hasActiveFocus());
        // A change from outside must reach the accessible state but raise no signal, so the count
        // stays at 1.
        onOff->setProperty("checked", false);
        QVERIFY(!a->state().checked);
        QCOMPARE(toggled.count(), 1);
        // The wrapper and the caption are no elements of their own: a screen reader meets the switch only.
        QVERIFY(!host.accessible());
        // Starts at the window, not at the switch, so that an element added around the switch
        // would be found as well.
        const QList<QAccessibleInterface*> seen =
            elements_below(QAccessible::queryAccessibleInterface(host.window.get()));
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0]->object(), host.part("switchToggle"));
    }

    // ---- OnOffSwitch ----

    void on_off_switch_packs_against_its_right_edge_data() {
        QTest::addColumn<QString>("properties");
        QTest::addColumn<bool>("portuguese");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("locked");
        // The heights lie above, at and below the track's 32 px, so that centring and its lower
        // limit are both tried. Portuguese rows have longer captions.
        QTest::newRow("off") << "width: 200; height: 32" << false << 32.0 << "Off" << false;
        QTest::newRow("on, taller row")
            << "width: 200; height: 48; checked: true" << false << 48.0 << "On" << false;
        QTest::newRow("locked, low row")
            << "width: 200; height: 24; locked: true" << false << 24.0 << "Off" << true;
        QTest::newRow("desligado") << "width: 200; height: 32" << true << 32.0 << "Desligado" << false;
        QTest::newRow("ligado, locked")
            << "width: 240; height: 40; checked: true; locked: true" << true << 40.0 << "Ligado" << true;
        QTest::newRow("desligado, locked")
            << "width: 240; height: 40; locked: true" << true << 40.0 << "Desligado" << true;
    }

    void on_off_switch_packs_against_its_right_edge() {
        QFETCH(QString, properties);
        QFETCH(bool, portuguese);
        QFETCH(qreal, height);
        QFETCH(QString, caption);
        QFETCH(bool, locked);
        WidgetHost host;
        // The language is set before loading, so the caption must be right from creation. The
        // caption test switches after loading instead.
        if (portuguese) QVERIFY(host.speak_portuguese());
        QQuickItem* onOff = host.load("OnOffSwitch", properties);
        QVERIFY2(onOff, qPrintable(host.error));
        const qreal width = onOff->width();
        QQuickItem* text = host.part("switchCaption");
        QCOMPARE(text->property("text").toString(), caption);
        QCOMPARE(font_of(text).pixelSize(), 12);
        QCOMPARE(font_of(text).family(), host.globals.typography.textFamily());
        QCOMPARE(host.colour("switchCaption"), QColor("#bdc8d5"));
        // A lock adds 24 px before the caption: a box of 14 and a gap of 10.
        const qreal content = (locked ? 24 : 0) + text->implicitWidth();
        // The 67 is the 62 px switch box and the 5 px gap beside it. Content below 64 px counts as
        // 64, which gives the minimum of 131; locked with a caption of 50 px it would be 74 + 67 =
        // 141.
        QCOMPARE(onOff->implicitWidth(), qMax(content, 64.0) + 67);
        QCOMPARE(onOff->property("minimumWidth").toReal(), 131.0);

        // The caption ends 5 px left of the switch box, whose track is 5 px further in.
        QQuickItem* captionBox = host.part("captionBox");
        // The box is placed from the right. In a row of 200 px with a short caption it starts at
        // 200 - 67 - 64 = 69 and ends at 133, with the switch box at 138.
        QCOMPARE(box(captionBox), QRectF(width - 67 - qMax(content, 64.0), 0, qMax(content, 64.0), height));
        QCOMPARE(box(text),
                 QRectF(captionBox->width() - text->implicitWidth(), 0, text->implicitWidth(), height));
        QCOMPARE(box(host.part("switchBox")), QRectF(width - 62, 0, 62, height));
        // Centred in the row but never above its top: a height of 48 gives 8, while 24 gives 0 and
        // not -4, so the track reaches past the bottom of the row.
        QCOMPARE(box(host.part("switchToggle")), QRectF(5, qMax(0.0, (height - 32) / 2), 52, 32));

        QQuickItem* lock = host.part("switchLock");
        QCOMPARE(bool(lock), locked);
        // Rows without a lock are finished here; the rest measures the glyph and then removes it.
        if (!lock) return;
        // The lock follows the caption's left edge, not the box's, so it stays 10 px from the text
        // however long the word is.
        QCOMPARE(box(lock->parentItem()), QRectF(text->x() - 24, 0, 14, height));
        QCOMPARE(lock->property("glyph").toString(), QString(QChar(0xE72E)));
        QCOMPARE(lock->property("size").toInt(), 12);
        QCOMPARE(host.colour("switchLock"), QColor("#bdc8d5"));
        // Unlocking takes the glyph away at once.
        onOff->setProperty("locked", false);
        QVERIFY(!host.part("switchLock"));
        QVERIFY(host.part("switchToggle")->isEnabled());
    }

    // A click writes the new state through and says so once; a state set by the row changes the caption
    // and the handle at once, without a word.
    void on_off_switch_caption_follows_the_state_data() {
        QTest::addColumn<bool>("portuguese");
        QTest::addColumn<QString>("off");
        QTest::addColumn<QString>("on");
        QTest::newRow("English") << false << "Off"
                                 << "On";
        QTest::newRow("Portuguese") << true << "Desligado"
                                    << "Ligado";
    }

    void on_off_switch_caption_follows_the_state() {
        QFETCH(bool, portuguese);
        QFETCH(QString, off);
        QFETCH(QString, on);
        WidgetHost host;
        // Animations are on so that the later change has to jump because the window has closed,
        // not because sliding is disabled.
        host.globals.motion.writeAnimationsEnabled(true);
        QQuickItem* onOff = host.load("OnOffSwitch", "width: 200; height: 32");
        QVERIFY2(onOff, qPrintable(host.error));
        QQuickItem* caption = host.part("switchCaption");
        // The host starts in English, so the Portuguese row also proves that a caption already on
        // screen is translated.
        QCOMPARE(caption->property("text").toString(), QString("Off"));
        if (portuguese) QVERIFY(host.speak_portuguese());
        QCOMPARE(caption->property("text").toString(), off);
        QSignalSpy toggled(onOff, SIGNAL(toggled(bool)));
        QTest::mouseClick(host.window.get(), Qt::LeftButton, Qt::NoModifier,
                          scene_centre(host.part("switchToggle")));
        QCOMPARE(toggled.count(), 1);
        QCOMPARE(toggled.at(0).at(0).toBool(), true);
        QCOMPARE(caption->property("text").toString(), on);
        // Waits for the toggle's window to close. Before that the change below would slide, and
        // the position would not yet be 0 when it is read.
        QTRY_VERIFY(!host.part("switchToggle")->property("recentlyToggled").toBool());

        onOff->setProperty("checked", false);
        QCOMPARE(caption->property("text").toString(), off);
        QCOMPARE(host.part("switchToggle")->property("position").toReal(), 0.0);
        QCOMPARE(toggled.count(), 1);
    }

    // Keyboard focus asks the page to reveal the track, once per arrival; a click never does.
    void on_off_switch_asks_to_be_brought_into_view() {
        WidgetHost host;
        QQuickItem* onOff = host.load("OnOffSwitch", "width: 200; height: 48", QSize(480, 160));
        QVERIFY2(onOff, qPrintable(host.error));
        QSignalSpy reveal(onOff, SIGNAL(bringIntoView(double, double)));
        QQuickItem* track = host.part("switchToggle");
        QTest::mouseClick(host.window.get(), Qt::LeftButton, Qt::NoModifier, scene_centre(track));
        QCOMPARE(reveal.count(), 0);

        host.part("host")->forceActiveFocus();
        QTest::keyClick(host.window.get(), Qt::Key_Tab);
        QCOMPARE(reveal.count(), 1);
        // The track is centred in the 48 px row, (48 - 32) / 2 = 8, below the 20 px the host
        // leaves above the widget.
        QCOMPARE(reveal.at(0).at(0).toReal(), 20 + 8.0);
        QCOMPARE(reveal.at(0).at(0).toReal(), scene_y(track));
        // The height reported is that of the track, not of the 48 px row.
        QCOMPARE(reveal.at(0).at(1).toReal(), 32.0);
        QTest::keyClick(host.window.get(), Qt::Key_Space);
        QCOMPARE(reveal.count(), 1);

        host.part("host")->forceActiveFocus();
        QTest::keyClick(host.window.get(), Qt::Key_Tab);
        QCOMPARE(reveal.count(), 2);
    }
    // ---- the gallery ----

    void writes_the_gallery_data() {
        QTest::addColumn<int>("shot");
        QTest::addColumn<bool>("portuguese");
        // Two languages of 31 shots give 62 rows. A row carries the shot's index, not the shot, so
        // no type has to be registered for the test data.
        const QList<Shot> shots = gallery_shots();
        for (bool portuguese : {false, true})
            for (int i = 0; i < shots.size(); ++i) {
                // The tag becomes the file name, as in "switch-off-hover-pt", so it must be unique
                // and hold only characters a file name allows.
                QTest::newRow(qPrintable(
                    QString("%1%2-%3").arg(shots[i].name, act_name(shots[i].act), portuguese ? "pt" : "en")))
                    << i << portuguese;
            }
    }

    void writes_the_gallery() {
        QFETCH(int, shot);
        QFETCH(bool, portuguese);
        // The list is built anew and read at the row's index, which works because its order is
        // fixed.
        const Shot s = gallery_shots()[shot];
        WidgetHost host;
        if (portuguese) QVERIFY(host.speak_portuguese());
        QVERIFY2(host.load(s.type, portuguese ? s.portuguese : s.english, s.size), qPrintable(host.error));
        QQuickItem* target = host.part(s.target);
        QVERIFY(target);
        const QPoint centre = scene_centre(target);
        switch (s.act) {
        case Act::Hover:
            hover(host, centre);
            break;
        case Act::Press:
            hover(host, centre);
            QTest::mousePress(host.window.get(), Qt::LeftButton, Qt::NoModifier, centre);
            break;
        case Act::Focus:
            QTest::keyClick(host.window.get(), Qt::Key_Tab);
            break;
        // The pointer is moved onto the button after it is disabled, so the picture would show it
        // if the button still reacted to hovering.
        case Act::DialogOpen:
            host.globals.windowBridge.writeModalOpen(true);
            hover(host, centre);
            break;
        case Act::None:
            break;
        }
        // Lets queued changes finish before the picture is taken.
        QCoreApplication::processEvents();
        const QImage picture = host.window->grabWindow();
        // Released only after the grab, since the picture must show the pressed look. It happens
        // before the checks, because a failed one leaves the test and would keep the button down.
        if (s.act == Act::Press)
            QTest::mouseRelease(host.window.get(), Qt::LeftButton, Qt::NoModifier, centre);
        QCOMPARE(picture.size(), s.size);
        const QString folder = QString("%1/widgets").arg(KES_SCREENSHOT_DIR);
        // mkpath also succeeds when the folder is already there, so repeated runs work and their
        // pictures replace the earlier ones.
        QVERIFY(QDir().mkpath(folder));
        const QString file = QString("%1/%2.png").arg(folder, QTest::currentDataTag());
        QVERIFY2(picture.save(file), qPrintable(file));
    }
};

// Returns Qt Test's result, which is 0 when no test failed. It creates no application object, so
// the caller must have one before these tests open windows.
int run_setting_row_widgets_tests(int argc, char** argv) {
    SettingRowWidgetsTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "setting_row_widgets_test.moc"

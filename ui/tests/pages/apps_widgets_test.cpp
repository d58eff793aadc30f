// The Apps and updates page's widgets over records as the apps bridge writes them: an app row's height
// for what it holds, its status area in every state of a row, its badge, divider and error box; the
// error panel's copied note per panel; the App Installer notice's row; the updates heading; and a
// gallery of each in both languages.

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDir>
#include <QFont>
#include <QSignalSpy>
#include <QTest>

#include "apps_bridge_global.h"
#include "support/suites.h"
#include "widgets/widget_host.h"

using kes::ui::globals::AppRowData;

namespace {

// A null item gives a rectangle of negative size, which no laid-out part matches, so a missing
// part shows up as a failed comparison and not as a null dereference.
QRectF box_in(const QQuickItem* item, const QQuickItem* frame) {
    if (!item) return QRectF(-1, -1, -1, -1);
    // Mapping the item's own origin adds up the offsets of every parent between it and the frame.
    // The size is the item's plain width and height, so the result holds for parts that are
    // neither scaled nor rotated.
    return QRectF(item->mapToItem(frame, QPointF(0, 0)), QSizeF(item->width(), item->height()));
}

// Qt Quick's text class is private, so the font is read through the property system by name.
QFont font_of(const QQuickItem* text) {
    return text->property("font").value<QFont>();
}

// Whether a screen reader walking down from FROM reaches WANTED.
bool reaches(QAccessibleInterface* from, QAccessibleInterface* wanted) {
    // The search goes depth first and compares interface pointers. FROM itself is not compared,
    // only what lies below it, and the null test ends the walk at a child that has no interface.
    for (int i = 0; from && i < from->childCount(); ++i)
        if (from->child(i) == wanted || reaches(from->child(i), wanted)) return true;
    return false;
}

// Sets only what a plain row needs and leaves the rest of AppRowData at its defaults, so tests add
// the one field they are about. The letter is worked out here once: "7-Zip" gives "7", and a later
// change of name does not touch it.
AppRowData bare(const QString& name = "Notepad++") {
    AppRowData row;
    row.name = name;
    row.letter = name.left(1).toUpper();
    row.tone = "note";
    row.index = 3;
    return row;
}

// One state of a row as the bridge writes it, with its texts in both languages.
struct RowState {
    // Names the state's row in the test table and its picture in the gallery, so it has to be
    // unique and fit in a file name.
    const char* name;
    const char* status;
    const char* statusPt;
    const char* tone;
    const char* action; // empty: no button
    const char* actionPt;
    // What the status area shows.
    bool check;
    // The colour, size and weight are what the words are expected to have. They are compared only
    // when the state has a status text, which is why the two idle states leave them empty.
    QColor colour;
    int pixels;
    int weight;
};

const QColor kSecondary("#bdc8d5");
// Some tests pick a state by position: 0 is update-idle, 4 is waiting and 9 is update-failed. A
// new state therefore goes after those, or the indices must move with it. Among the states with
// words, "note" is the one tone set at 12 px and weight 400; the others get 14 px and 600.
const RowState kStates[] = {
    {"update-idle", "", "", "note", "Update", "Atualizar", false, {}, 0, 0},
    {"popular-idle", "", "", "note", "Install", "Instalar", false, {}, 0, 0},
    {"checking", "Checking…", "Verificando…", "note", "", "", false, kSecondary, 12, 400},
    {"check-failed", "Couldn't check", "Falha ao verificar", "note", "Install", "Instalar", false, kSecondary,
     12, 400},
    {"waiting", "Waiting", "Aguardando", "note", "", "", false, kSecondary, 12, 400},
    {"updating", "Updating…", "Atualizando…", "warn", "", "", false, QColor("#eebf73"), 14, 600},
    {"installing", "Installing…", "Instalando…", "warn", "", "", false, QColor("#eebf73"), 14, 600},
    {"updated", "Updated", "Atualizado", "good", "", "", true, QColor("#90d6a2"), 14, 600},
    {"installed", "Installed", "Instalado", "good", "", "", true, QColor("#90d6a2"), 14, 600},
    {"update-failed", "Couldn't update", "Falha ao atualizar", "bad", "Try again", "Tentar de novo", false,
     QColor("#ffb3b0"), 14, 600},
    {"install-failed", "Couldn't install", "Falha ao instalar", "bad", "Try again", "Tentar de novo", false,
     QColor("#ffb3b0"), 14, 600},
    {"not-here", "Update it from the app itself", "Atualize pelo próprio aplicativo", "note", "", "", false,
     kSecondary, 12, 400},
    // Outside the bridge's words: plain secondary text, and only the exact "good" brings the check.
    {"other-tone", "Ready", "Pronto", "Good", "", "", false, kSecondary, 14, 600},
    {"status-tone", "Ready", "Pronto", "status", "", "", false, kSecondary, 14, 600},
};

// Builds the record on top of bare(), so a state differs from a plain row only in the fields set
// here. The detail also changes with the language, which gives the Portuguese gallery a longer
// version text to fit.
AppRowData in_state(const RowState& s, bool portuguese = false) {
    AppRowData row = bare("Mozilla Firefox");
    row.detail = portuguese ? "versão desconhecida  →  128.0" : "127.0.2  →  128.0";
    row.status = portuguese ? s.statusPt : s.status;
    row.tone = s.tone;
    row.action = portuguese ? s.actionPt : s.action;
    // The label joins the action with the app's name, as in "Update Mozilla Firefox", so it must
    // come after both are set. A caller that renames the row afterwards keeps the old label unless
    // it builds it again.
    row.actionLabel = row.action + " " + row.name;
    // The English text decides for both languages, which works because each state has either both
    // action texts or neither.
    row.hasAction = QString(s.action) != "";
    row.hue = 20;
    return row;
}

// A list's stand-in: rows stacked at one width in a window, each passing its action on.
struct Rows {
    // The host holds the window that the two row pointers point into, so they are usable only
    // while this object lives. They stay null when the window could not be shown, and each test
    // checks first before going on.
    WidgetHost host;
    QQuickItem* first = nullptr;
    QQuickItem* second = nullptr;
    // Counts each request to copy, including those answered with false, so a test can tell a
    // refused copy from a button that never called the bridge.
    int copies = 0;
    bool copy_works = true;
    int folders = 0;

    explicit Rows(qreal width = 600) {
        // The handlers capture this object's address, so it must stay where it was built; the
        // tests keep it as a local variable. copy_works is read at the moment of the call, which
        // lets a test change the outcome between two presses.
        host.globals.appsBridge.installCopyDetails([this] {
            ++copies;
            return copy_works;
        });
        host.globals.appsBridge.installOpenDataFolder([this] { ++folders; });
        // The hint and the note differ in their opening word, "Copied.", so a test can tell from
        // the text alone which of them a panel is showing.
        host.globals.appsBridge.writeCopyHint("Stays on this PC until you paste it somewhere");
        host.globals.appsBridge.writeCopyNote("Copied. Stays on this PC until you paste it somewhere.");
        // The width goes into both %1 markers: 600 gives a 640 px window with the card 20 px from
        // either side. The second row's y follows the first row's height, and each row takes its
        // implicit height, so a first row that grows pushes the second down.
        const QString qml = QString(R"(import QtQuick
import Kestrune
Window {
 width: %1 + 40; height: 420; color: "#0f1419"
 Rectangle {
  objectName: "card"; x: 20; y: 20; width: %1; height: one.height + two.height; color: "#1c2025"
  AppRow { id: one; objectName: "first"; x: 0; y: 0; width: parent.width; height: implicitHeight }
  AppRow { id: two; objectName: "second"; x: 0; y: one.height; width: parent.width; height: implicitHeight }
 }
})")
                                .arg(width);
        // On failure both row pointers stay null and the reason is in host.error, which the tests
        // print.
        if (!host.show_window(qml)) return;
        first = host.part("first");
        second = host.part("second");
    }

    // The rows laid out for the new record, as when the window next draws.
    void show(QQuickItem* row, const AppRowData& data) {
        // The record is replaced whole, so a changed field takes effect only by passing a full
        // record again. Grabbing the window makes Qt lay out and draw at once; without it a test
        // could measure the sizes of the record before.
        row->setProperty("row", QVariant::fromValue(data));
        (void)host.window->grabWindow();
    }
    // Both rows use the same object names for their parts, so the search has to start at one row
    // and not at the window.
    QQuickItem* in(QQuickItem* row, const QString& name) const { return WidgetHost::find(row, name); }
    // The interface belongs to the part as it is now. A new record can remove or remake a part, so
    // ask again after show() and don't keep the pointer.
    QAccessibleInterface* accessible(QQuickItem* row, const QString& name) const {
        return QAccessible::queryAccessibleInterface(in(row, name));
    }
};

} // namespace

// Each test builds its own window, so no test depends on what another left behind. A slot ending
// in _data fills the table for the test of the same name, which then runs once per table row.
class AppsWidgetsTest : public QObject {
    Q_OBJECT

private slots:
    // ---- AppRow ----

    // The main line is never lower than 64 px and otherwise the text column plus its 10 px paddings;
    // the error box hangs below it, 10 px taller than its panel.
    void a_row_grows_with_what_it_holds_data() {
        // QFETCH finds these columns by name and type, so a rename has to be made in both
        // functions. Whether a row passes 64 px is written down by hand and not computed, so the
        // test checks that each case really lies on the side it was made for.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("error");
        QTest::addColumn<bool>("above64");
        // Long enough to wrap at the test's 420 px, which takes the text column past the 44 px
        // that a 64 px line leaves between its paddings.
        const QString longName =
            "Microsoft Visual C++ 2015-2022 Redistributable (x64) with a name long enough "
            "to wrap onto more lines than one";
        const QString note = "Another change is still being made. Please try again in a moment.";
        QTest::newRow("bare") << "Git"
                              << ""
                              << "" << false << false;
        QTest::newRow("detail") << "Git"
                                << "2.45.1  →  2.46.0"
                                << "" << false << false;
        QTest::newRow("long name") << longName << ""
                                   << "" << false << true;
        QTest::newRow("detail and note") << "Git"
                                         << "2.45.1  →  2.46.0" << note << false << true;
        // The error box alone must not raise the main line, so this case still expects 64 px there
        // and puts the extra height below.
        QTest::newRow("error box") << "Git"
                                   << "2.45.1  →  2.46.0"
                                   << "" << true << false;
        QTest::newRow("everything") << longName << "2.45.1  →  2.46.0" << note << true << true;
    }

    void a_row_grows_with_what_it_holds() {
        QFETCH(QString, name);
        QFETCH(QString, detail);
        QFETCH(QString, note);
        QFETCH(bool, error);
        QFETCH(bool, above64);
        // With nothing in the status area, 420 px leaves 304 for the text column: 78 go on the
        // left, and 22 and 16 on the right.
        Rows rows(420);
        QVERIFY2(rows.first, qPrintable(rows.host.error));
        AppRowData data = bare(name);
        data.detail = detail;
        data.note = note;
        data.errorDetails = error;
        rows.show(rows.first, data);
        QQuickItem* row = rows.first;
        // An empty field means the part does not exist at all, not that it is hidden or has no
        // height, so looking it up must give null.
        QCOMPARE(bool(rows.in(row, "rowDetail")), !detail.isEmpty());
        QCOMPARE(bool(rows.in(row, "rowNote")), !note.isEmpty());
        QCOMPARE(bool(rows.in(row, "rowErrorBox")), error);
        // The column is the name's height plus, for each further line that exists, that line and a
        // 1 px gap. A row with detail and note has two gaps, a bare one none.
        qreal texts = rows.in(row, "rowName")->height();
        for (const char* part : {"rowDetail", "rowNote"})
            if (QQuickItem* line = rows.in(row, part)) texts += 1 + line->height();
        // The expected height follows the hand-written flag, and the two checks below confirm that
        // the measured texts agree with it. If a font change moves a case across the limit, the
        // failure appears there and not as an unexplained height.
        const qreal main = above64 ? texts + 20 : 64;
        if (above64)
            QVERIFY2(texts + 20 > 64, qPrintable(QString::number(texts)));
        else
            QVERIFY(texts + 20 <= 64);
        QCOMPARE(rows.in(row, "rowMainLine")->height(), main);
        // Without an error the box is null and adds 0. With one it spans the row's full 420 px and
        // starts exactly where the main line ends.
        const QQuickItem* box = rows.in(row, "rowErrorBox");
        const qreal boxHeight = box ? rows.in(row, "rowErrorPanel")->height() + 10 : 0;
        QCOMPARE(row->height(), main + boxHeight);
        if (box) QCOMPARE(box_in(box, row), QRectF(0, main, 420, boxHeight));
        // The text column sits 78 px in, centred between the paddings; the badge likewise.
        const QQuickItem* lines = rows.in(row, "rowLines");
        QCOMPARE(box_in(lines, row).x(), 78.0);
        // The space between the paddings is the main line less 20. At 64 px that is 44, so the 40
        // px badge starts at 10 + (44 - 40) / 2 = 12. It ends 62 px in, which leaves 16 px before
        // the text column.
        QCOMPARE(box_in(lines, row).y(), 10 + (main - 20 - lines->height()) / 2);
        QCOMPARE(box_in(rows.in(row, "rowBadge"), row), QRectF(22, 10 + (main - 20 - 40) / 2, 40, 40));
    }

    // A name of one long word breaks within its column and is cut after three lines, so it draws over
    // neither the row's Update button nor the card's edge.
    void a_long_unbroken_name_stays_in_its_column() {
        Rows rows(420);
        QVERIFY2(rows.first, qPrintable(rows.host.error));
        // This state has an Update button, so the name's column ends at a part it could run into.
        AppRowData data = in_state(kStates[0]);
        // A run of one letter has no place where word wrapping could break it, so only breaking
        // inside the word keeps it in the column.
        data.name = QString(906, QChar('W'));
        rows.show(rows.first, data);
        QQuickItem* row = rows.first;
        QQuickItem* name = rows.in(row, "rowName");
        // A text item can paint beyond its own box, so the box is stretched by the difference
        // between painted and laid-out size. With a 200 px item and 260 px of painted text, the
        // right edge moves out by 60, and the checks below would see it.
        const QRectF drawn =
            box_in(name, row).adjusted(0, 0, name->property("contentWidth").toReal() - name->width(),
                                       name->property("contentHeight").toReal() - name->height());
        QVERIFY2(drawn.right() <= box_in(rows.in(row, "rowActionButton"), row).left(),
                 qPrintable(QString::number(drawn.right())));
        QVERIFY(drawn.right() <= 420);
        QCOMPARE(name->property("lineCount").toInt(), 3);
        QVERIFY(box_in(name, row).bottom() <= rows.in(row, "rowMainLine")->height());
    }

    // Every state of a row: which parts the status area has, how its words look, where its cells lie.
    void the_status_area_shows_each_state_data() {
        QTest::addColumn<int>("state");
        // The table carries an index and not the struct, so RowState needs no registration as a Qt
        // meta type.
        for (int i = 0; i < int(std::size(kStates)); ++i)
            QTest::newRow(kStates[i].name) << i;
    }

    void the_status_area_shows_each_state() {
        QFETCH(int, state);
        const RowState& s = kStates[state];
        Rows rows;
        QVERIFY2(rows.first, qPrintable(rows.host.error));
        rows.show(rows.first, in_state(s));
        QQuickItem* row = rows.first;
        QQuickItem* area = rows.in(row, "rowStatusArea");
        QQuickItem* check = rows.in(row, "statusCheck");
        QQuickItem* words = rows.in(row, "statusWords");
        QQuickItem* gap = rows.in(row, "statusGap");
        QQuickItem* button = rows.in(row, "rowActionButton");
        // This test runs in English, so the English texts alone decide which parts to expect.
        const bool hasStatus = QString(s.status) != "";
        const bool hasAction = QString(s.action) != "";
        QCOMPARE(bool(check), s.check);
        QCOMPARE(bool(words), hasStatus);
        // The gap exists only to part words from a button, so check-failed has one, while waiting
        // has only words and update-idle only a button.
        QCOMPARE(bool(gap), hasStatus && hasAction);
        QCOMPARE(bool(button), hasAction);
        if (words) {
            QCOMPARE(words->property("text").toString(), QString(s.status));
            QCOMPARE(rows.host.colour("statusWords"), s.colour);
            QCOMPARE(font_of(words).pixelSize(), s.pixels);
            QCOMPARE(font_of(words).weight(), s.weight);
            QCOMPARE(words->height(), area->height());
            QAccessibleInterface* a = rows.accessible(row, "statusWords");
            QCOMPARE(a->role(), QAccessible::StaticText);
            QCOMPARE(a->text(QAccessible::Name), QString(s.status));
        }
        if (check) {
            // The check is 14 px wide and the words start at 20, which leaves 6 px between them.
            QCOMPARE(box_in(check, area), QRectF(0, 0, 14, area->height()));
            QCOMPARE(box_in(words, area).x(), 20.0);
            QCOMPARE(rows.host.colour("statusCheck"), QColor("#90d6a2"));
        }
        if (gap) QCOMPARE(box_in(gap, area).width(), 6.0);
        // Follows the right edge of the last cell, whether button or words, so the area's width
        // can be compared with what it really holds.
        qreal right = 0;
        if (button) {
            QCOMPARE(button->height(), 36.0);
            QCOMPARE(area->height(), 36.0);
            QVERIFY(button->width() >= 88);
            // The 6 px gap cell with 6 px of spacing on either side makes the 18 px between words
            // and button.
            if (words) QCOMPARE(box_in(button, area).x() - box_in(words, area).right(), 18.0);
            right = box_in(button, area).right();
            QAccessibleInterface* a = rows.accessible(row, "rowActionButton");
            QCOMPARE(a->role(), QAccessible::Button);
            // The spoken name includes the app, so that a screen reader user can tell one row's
            // button from the next row's, though both show the same word.
            QCOMPARE(a->text(QAccessible::Name), QString(s.action) + " Mozilla Firefox");
        } else if (words) {
            right = box_in(words, area).right();
        }
        // The area is as wide as its cells and ends 22 px from the row's right edge; the text column
        // ends 16 px before it, even when the area is empty.
        QCOMPARE(area->width(), right);
        // For an area 100 px wide in the 600 px row, the area runs from 478 to 578 and the text
        // column ends at 462.
        QCOMPARE(box_in(area, row).right(), 600.0 - 22);
        const QQuickItem* column = rows.in(row, "rowTextColumn");
        QCOMPARE(box_in(column, row).right(), 600.0 - 22 - 16 - area->width());
        // No error box is shown here, so the row's height is the main line's. In a 64 px row a 36
        // px area starts at 10 + (44 - 36) / 2 = 14.
        QCOMPARE(box_in(area, row).y(), 10 + (row->height() - 20 - area->height()) / 2);
    }

    // The row's button fires once per activation, by click, key or a screen reader; the row tells its list.
    void the_action_button_reports_each_activation() {
        Rows rows;
        QVERIFY2(rows.first, qPrintable(rows.host.error));
        rows.show(rows.first, in_state(kStates[0]));
        // The signal is named by string because the row is known here only as a QQuickItem, which
        // does not declare it.
        QSignalSpy clicked(rows.first, SIGNAL(actionClicked()));
        QQuickItem* button = rows.in(rows.first, "rowActionButton");
        // The click needs window coordinates, so the button's middle is mapped to the scene; 18 is
        // half of its 36 px height.
        QTest::mouseClick(rows.host.window.get(), Qt::LeftButton, Qt::NoModifier,
                          button->mapToScene(QPointF(button->width() / 2, 18)).toPoint());
        QCOMPARE(clicked.count(), 1);
        // A key goes to the item that has focus, and this test gives the button focus only through
        // the click before it, so the order of the two matters.
        QTest::keyClick(rows.host.window.get(), Qt::Key_Space);
        QCOMPARE(clicked.count(), 2);
        rows.accessible(rows.first, "rowActionButton")
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(clicked.count(), 3);
        // Queued: the button goes, the words take its place.
        rows.show(rows.first, in_state(kStates[4]));
        // The button is looked up again, since the pointer from before belongs to a part the new
        // record has removed.
        QVERIFY(!rows.in(rows.first, "rowActionButton"));
        QVERIFY(rows.in(rows.first, "statusWords"));
    }

    // The main line is the row's list item, named and described by the record.
    void the_main_line_speaks_for_the_row() {
        Rows rows;
        QVERIFY2(rows.first, qPrintable(rows.host.error));
        rows.show(rows.first, in_state(kStates[0]));
        // The list item is a part inside the row, not the row itself, so role, name and
        // description are asked of the main line.
        QAccessibleInterface* a = rows.accessible(rows.first, "rowMainLine");
        QVERIFY(a);
        QCOMPARE(a->role(), QAccessible::ListItem);
        QCOMPARE(a->text(QAccessible::Name), QString("Mozilla Firefox"));
        QCOMPARE(a->text(QAccessible::Description), QString("127.0.2  →  128.0"));
        // The button is reached through the item, as a screen reader walks down to it.
        QVERIFY(reaches(a, rows.accessible(rows.first, "rowActionButton")));
    }

    // The badge's tile takes the hue's colour; a picture sits on the raised surface whatever the hue.
    void the_badge_takes_the_hue_data() {
        QTest::addColumn<int>("hue");
        QTest::addColumn<QString>("tile");
        // The channels run from 0x36 to 0x63, that is 54 to 99. Hue 30 is halfway from red to
        // yellow, so green is 54 + 45 / 2, rounded to 77 or 0x4d. The values just outside the
        // circle, -1 and 360, expect the same tile as 0.
        const std::pair<int, const char*> table[] = {{0, "#633636"},   {30, "#634d36"},  {60, "#636336"},
                                                     {120, "#366336"}, {180, "#366363"}, {200, "#365463"},
                                                     {240, "#363663"}, {300, "#633663"}, {359, "#633636"},
                                                     {-1, "#633636"},  {360, "#633636"}};
        for (const auto& [hue, tile] : table)
            QTest::newRow(qPrintable(QString::number(hue))) << hue << tile;
    }

    void the_badge_takes_the_hue() {
        QFETCH(int, hue);
        QFETCH(QString, tile);
        Rows rows;
        QVERIFY2(rows.first, qPrintable(rows.host.error));
        AppRowData data = bare("7-Zip");
        data.hue = hue;
        rows.show(rows.first, data);
        QCOMPARE(rows.host.colour("rowBadge").name(), tile);
        QCOMPARE(rows.in(rows.first, "badgeLetter")->property("text").toString(), QString("7"));
        // The hue stays in the record, so the changed tile shows that a picture overrides it. The
        // picture also takes the letter's place, so the two are never both present here.
        data.hasIcon = true;
        rows.show(rows.first, data);
        QCOMPARE(rows.host.colour("rowBadge").name(), QString("#262a2f"));
        QVERIFY(!rows.in(rows.first, "badgeLetter"));
        QVERIFY(rows.in(rows.first, "badgePicture"));
    }

    // Every row but a list's first draws the hairline from the text column to the right padding.
    void the_divider_runs_from_the_text_column_data() {
        QTest::addColumn<qreal>("width");
        QTest::newRow("600") << 600.0;
        QTest::newRow("320") << 320.0;
    }

    void the_divider_runs_from_the_text_column() {
        QFETCH(qreal, width);
        Rows rows(width);
        QVERIFY2(rows.first, qPrintable(rows.host.error));
        rows.show(rows.first, bare());
        // The record decides about the divider, not the row's position: the first row has none
        // because bare() leaves the flag at its default.
        AppRowData later = bare("Zoom");
        later.divider = true;
        rows.show(rows.second, later);
        QVERIFY(!rows.in(rows.first, "rowDivider"));
        QQuickItem* divider = rows.in(rows.second, "rowDivider");
        QVERIFY(divider);
        // The line leaves out 78 px on the left and 22 on the right, so it is 500 px long in a 600
        // px row and 220 in a 320 px one.
        QCOMPARE(box_in(divider, rows.second), QRectF(78, 0, width - 100, 1));
        QCOMPARE(rows.host.colour("rowDivider"), QColor("#3e4853"));
    }

    // The row's error box lines its panel up with the text column and stops at the right padding; a
    // row too narrow for the panel still gives it its minimum.
    void the_error_box_places_its_panel_data() {
        QTest::addColumn<qreal>("width");
        QTest::newRow("500") << 500.0;
        QTest::newRow("260") << 260.0;
    }

    void the_error_box_places_its_panel() {
        QFETCH(qreal, width);
        Rows rows(width);
        QVERIFY2(rows.first, qPrintable(rows.host.error));
        AppRowData data = in_state(kStates[9]);
        data.errorDetails = true;
        rows.show(rows.first, data);
        QQuickItem* panel = rows.in(rows.first, "rowErrorPanel");
        QVERIFY(panel);
        const qreal minimum = panel->property("minimumWidth").toReal();
        // In the 260 px row only 160 px remain between text column and padding. The minimum has to
        // be larger than that, or the narrow case would never reach it and would test the same
        // rule as the wide one.
        QVERIFY(minimum > 160);
        // The wide row gives the panel 400 px unless its minimum is larger. In the narrow row the
        // panel keeps its minimum and so reaches past the right padding.
        QCOMPARE(box_in(panel, rows.in(rows.first, "rowErrorBox")),
                 QRectF(78, 0, std::max(width - 100, minimum), panel->height()));
        QVERIFY(panel->height() >= 44);
    }

    // ---- ErrorPanel ----

    // A copy that reached the clipboard turns that panel's note, and only that panel's; one that
    // didn't leaves it. A box made anew starts over; the log folder never touches the note.
    void each_error_panel_has_its_own_copied_note() {
        Rows rows;
        QVERIFY2(rows.first, qPrintable(rows.host.error));
        AppRowData failed = in_state(kStates[9]);
        failed.errorDetails = true;
        // Both rows show the failed record, so two panels exist at once and a note shared between
        // them would be noticed.
        rows.show(rows.first, failed);
        rows.show(rows.second, failed);
        // The note is looked up at each call, because the panel it sits in is removed and made
        // again during the test.
        const auto note = [&](QQuickItem* row) {
            return rows.in(row, "outcomeNote")->property("text").toString();
        };
        // Pressing through the accessibility interface needs neither focus nor a position, so it
        // works the same for both rows.
        const auto press = [&](QQuickItem* row, const char* button) {
            rows.accessible(row, button)
                ->actionInterface()
                ->doAction(QAccessibleActionInterface::pressAction());
        };
        const QString hint = "Stays on this PC until you paste it somewhere";
        const QString copied = "Copied. Stays on this PC until you paste it somewhere.";
        // The refused copy comes first, while the note is still the hint. The count shows that the
        // button did call the bridge, so the unchanged note is the answer to a failure and not to
        // a press that got lost.
        rows.copy_works = false;
        press(rows.first, "copyDetailsButton");
        QCOMPARE(rows.copies, 1);
        QCOMPARE(note(rows.first), hint);
        rows.copy_works = true;
        press(rows.first, "copyDetailsButton");
        QCOMPARE(rows.copies, 2);
        QCOMPARE(note(rows.first), copied);
        QCOMPARE(note(rows.second), hint);
        press(rows.second, "openLogFolderButton");
        QCOMPARE(rows.folders, 1);
        QCOMPARE(note(rows.second), hint);
        // The description stays the hint after the copy.
        QCOMPARE(rows.accessible(rows.first, "copyDetailsButton")->text(QAccessible::Description), hint);
        // A refused copy after a good one does not turn the note back, so the note tells that a
        // copy was made and not how the latest press went.
        rows.copy_works = false;
        press(rows.first, "copyDetailsButton");
        QCOMPARE(note(rows.first), copied);
        // Clearing the flag removes the panel, and the note's state goes with it, which is why the
        // panel made next begins with the hint.
        AppRowData mended = failed;
        mended.errorDetails = false;
        rows.show(rows.first, mended);
        QVERIFY(!rows.in(rows.first, "rowErrorPanel"));
        rows.show(rows.first, failed);
        QCOMPARE(note(rows.first), hint);
    }

    // ---- AppInstallerNotice ----

    // The buttons keep their natural widths and stay centred in the padded row; the message takes the
    // rest and wraps; the sign stays at the top; the card is never lower than 64 px.
    void the_notice_lays_out_one_row_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("wraps");
        QTest::newRow("wide") << 1400.0 << false;
        QTest::newRow("narrow") << 560.0 << true;
    }

    void the_notice_lays_out_one_row() {
        QFETCH(qreal, width);
        QFETCH(bool, wraps);
        WidgetHost host;
        QQuickItem* notice =
            host.load("AppInstallerNotice", QString("width: %1; height: implicitHeight").arg(width),
                      QSize(int(width) + 40, 300));
        QVERIFY2(notice, qPrintable(host.error));
        QQuickItem* message = host.part("noticeMessage");
        QQuickItem* store = host.part("openStoreButton");
        QQuickItem* retry = host.part("noticeRetryButton");
        QQuickItem* glyph = host.part("noticeGlyph");
        const qreal h = notice->height();
        // The card is the taller of message and 40 px button plus 12 px above and below. A message
        // of up to 40 px gives 64; one of 60 px would give 84.
        QCOMPARE(h, std::max(40.0, message->implicitHeight()) + 24);
        QCOMPARE(h > 64, wraps);
        QCOMPARE(notice->property("radius").toReal(), 20.0);
        QCOMPARE(host.colour("subject"), QColor("#1c2025"));
        QCOMPARE(store->width(), store->implicitWidth());
        QCOMPARE(retry->width(), retry->implicitWidth());
        QCOMPARE(store->height(), 40.0);
        const QRectF sign = box_in(glyph, notice);
        // The sign's place and its 24 px height do not depend on the card's height, so it stays
        // beside the first line when the message wraps.
        QCOMPARE(sign, QRectF(22, 12, glyph->implicitWidth(), 24));
        QCOMPARE(host.colour("noticeGlyph"), QColor("#eebf73"));
        QCOMPARE(font_of(glyph).pixelSize(), 18);
        const QRectF text = box_in(message, notice);
        QCOMPARE(text.x(), sign.right() + 14);
        QCOMPARE(text.y(), 12.0);
        QCOMPARE(text.height(), h - 24);
        const QRectF first = box_in(store, notice);
        const QRectF second = box_in(retry, notice);
        // Each part is measured from the right edge of the one before, with 14 px between, up to
        // the card's right padding. The row is thus checked to fill the width without knowing how
        // wide the button texts are.
        QCOMPARE(first.x(), text.right() + 14);
        QCOMPARE(second.x(), first.right() + 14);
        QCOMPARE(second.right(), width - 14);
        // In a 64 px card the buttons start at 12. In one of 84 px they would start at 12 + (60 -
        // 40) / 2 = 22.
        for (const QRectF& b : {first, second})
            QCOMPARE(b.y(), 12 + (h - 24 - 40) / 2);
        QCOMPARE(font_of(message).pixelSize(), 14);
        QCOMPARE(host.colour("noticeMessage"), QColor("#dee3ea"));
    }

    // A card held lower than it asks for puts its buttons at the top of their cells.
    void a_low_notice_pins_its_buttons() {
        WidgetHost host;
        // A height of 50 leaves 26 px between the paddings for 40 px buttons. Centring would put
        // them at 12 + (26 - 40) / 2 = 5, inside the top padding, so the expected place is 12.
        QQuickItem* notice = host.load("AppInstallerNotice", "width: 1400; height: 50", QSize(1440, 120));
        QVERIFY2(notice, qPrintable(host.error));
        QCOMPARE(box_in(host.part("openStoreButton"), notice).y(), 12.0);
        QCOMPARE(box_in(host.part("noticeRetryButton"), notice).y(), 12.0);
    }

    // The message and both buttons are what a screen reader finds; the buttons open the Store and
    // check again, and the card stays.
    void the_notice_offers_the_store_and_a_new_check() {
        WidgetHost host;
        int stores = 0;
        int checks = 0;
        host.globals.appsBridge.installOpenStorePage([&] { ++stores; });
        host.globals.appsBridge.installCheckUpdates([&] { ++checks; });
        QQuickItem* notice =
            host.load("AppInstallerNotice", "width: 900; height: implicitHeight", QSize(940, 120));
        QVERIFY2(notice, qPrintable(host.error));
        QAccessibleInterface* message = host.accessible("noticeMessage");
        QCOMPARE(message->role(), QAccessible::StaticText);
        // Only the opening words are compared, so the rest of the message can be reworded without
        // touching this test.
        QVERIFY(
            message->text(QAccessible::Name).startsWith("This page needs Windows' free “App Installer”."));
        QAccessibleInterface* store = host.accessible("openStoreButton");
        QAccessibleInterface* retry = host.accessible("noticeRetryButton");
        QCOMPARE(store->text(QAccessible::Name), QString("Open Microsoft Store"));
        QCOMPARE(retry->text(QAccessible::Name), QString("Try again"));
        store->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(stores, 1);
        // One button is pressed through accessibility and the other with the mouse, so both ways
        // in are covered. The Store's count stays at 1 afterwards, which shows that each button
        // reaches its own handler.
        QTest::mouseClick(host.window.get(), Qt::LeftButton, Qt::NoModifier,
                          host.centre("noticeRetryButton"));
        QCOMPARE(checks, 1);
        QCOMPARE(stores, 1);
        // The interfaces fetched before the switch are used again after it, so the card must
        // change its texts in place and not build its items anew.
        QVERIFY(host.speak_portuguese());
        QCOMPARE(store->text(QAccessible::Name), QString("Abrir a Microsoft Store"));
        QCOMPARE(retry->text(QAccessible::Name), QString("Tentar de novo"));
        QVERIFY(
            message->text(QAccessible::Name).startsWith("Esta página precisa do “Instalador de Aplicativo”"));
    }

    // ---- AppsPageContent ----

    void the_updates_heading_is_one_line_eight_in() {
        WidgetHost host;
        QQuickItem* heading = host.load("AppsPageContent", "width: 600; height: 30; title: \"Updates\"");
        QVERIFY2(heading, qPrintable(host.error));
        QQuickItem* title = host.part("headingTitle");
        // The title's width is rounded up to a whole pixel, so a text of 57.3 px gets 58 and is
        // not cut. The heading's minimum width below starts from the same rounded figure: 58 + 24
        // = 82.
        QCOMPARE(box_in(title, heading), QRectF(8, 0, std::ceil(title->implicitWidth()), 30));
        QCOMPARE(font_of(title).pixelSize(), 16);
        QCOMPARE(font_of(title).weight(), 600);
        QCOMPARE(host.colour("headingTitle"), QColor("#dee3ea"));
        QCOMPARE(heading->implicitHeight(), title->implicitHeight());
        QCOMPARE(heading->property("minimumWidth").toReal(), std::ceil(title->implicitWidth()) + 24);
        QCOMPARE(host.accessible("headingTitle")->role(), QAccessible::StaticText);
        QCOMPARE(host.accessible("headingTitle")->text(QAccessible::Name), QString("Updates"));
    }

    // ---- gallery ----

    void writes_a_gallery_of_the_widgets_data() {
        QTest::addColumn<bool>("portuguese");
        QTest::newRow("en") << false;
        QTest::newRow("pt") << true;
    }

    // Nothing is compared with stored pictures. The test fails when a widget cannot be built, the
    // language cannot be switched or a file cannot be written; judging the looks is left to
    // whoever opens the images.
    void writes_a_gallery_of_the_widgets() {
        QFETCH(bool, portuguese);
        const QString folder = QString("%1/widgets/apps").arg(KES_SCREENSHOT_DIR);
        // mkpath also succeeds when the folder is already there, so a second run writes over the
        // pictures of the first.
        QVERIFY(QDir().mkpath(folder));
        const QString lang = portuguese ? "pt" : "en";
        // Each state gets a new window, so no picture can show parts left from the state before.
        for (const RowState& s : kStates) {
            Rows rows(640);
            QVERIFY2(rows.first, qPrintable(rows.host.error));
            if (portuguese) {
                // Switching the host changes the widgets' own words, while the record's texts
                // arrive already translated from in_state(). The copy hint has to be written again
                // because Rows puts the English one in when it is built.
                QVERIFY(rows.host.speak_portuguese());
                rows.host.globals.appsBridge.writeCopyHint("Fica neste PC até você colar em algum lugar");
            }
            AppRowData first = in_state(s, portuguese);
            rows.show(rows.first, first);
            AppRowData second = in_state(s, portuguese);
            // in_state() made the letter and the label for Firefox, so the new name means setting
            // both again.
            second.name = "VLC media player";
            second.letter = "V";
            second.hue = 200;
            second.divider = true;
            second.actionLabel = second.action + " " + second.name;
            // Only the two failed states have this tone. Their second row gets a note and the
            // error box, while the first stays plain, so one picture shows the row with and
            // without them.
            if (QString(s.tone) == "bad") {
                second.note = portuguese ? "O instalador parou com o código 1603."
                                         : "The installer stopped with code 1603.";
                second.errorDetails = true;
            }
            rows.show(rows.second, second);
            const QImage shot = rows.host.window->grabWindow();
            const QString file = QString("%1/row-%2-%3.png").arg(folder, s.name, lang);
            QVERIFY2(shot.save(file), qPrintable(file));
        }
        {
            // A name of one long word and one with a line separator, beside the Update button.
            Rows rows(640);
            QVERIFY2(rows.first, qPrintable(rows.host.error));
            if (portuguese) QVERIFY(rows.host.speak_portuguese());
            AppRowData first = in_state(kStates[0], portuguese);
            // The name is replaced after the record is built, so the badge's letter and the
            // button's label stay those of Firefox.
            first.name = QString(906, QChar('W'));
            rows.show(rows.first, first);
            AppRowData second = in_state(kStates[0], portuguese);
            second.name = "Line‹U+2028›Sep App";
            second.divider = true;
            rows.show(rows.second, second);
            const QString file = QString("%1/row-long-name-%2.png").arg(folder, lang);
            QVERIFY2(rows.host.window->grabWindow().save(file), qPrintable(file));
        }
        for (const auto& [name, width] : {std::pair{"notice-wide", 1100}, std::pair{"notice-narrow", 560}}) {
            WidgetHost host;
            // Here the language is chosen before the notice is loaded, so the card is built with
            // the right words from the start.
            if (portuguese) QVERIFY(host.speak_portuguese());
            QVERIFY2(host.load("AppInstallerNotice", QString("width: %1; height: implicitHeight").arg(width),
                               QSize(width + 40, 140)),
                     qPrintable(host.error));
            const QString file = QString("%1/%2-%3.png").arg(folder, name, lang);
            QVERIFY2(host.window->grabWindow().save(file), qPrintable(file));
        }
        WidgetHost host;
        if (portuguese) QVERIFY(host.speak_portuguese());
        // The error panel is loaded alone here, without Rows to write its texts, so the hint must
        // be given to the bridge first.
        host.globals.appsBridge.writeCopyHint(portuguese ? "Fica neste PC até você colar em algum lugar"
                                                         : "Stays on this PC until you paste it somewhere");
        QVERIFY2(host.load("ErrorPanel", "width: 600; height: implicitHeight", QSize(640, 90)),
                 qPrintable(host.error));
        const QString file = QString("%1/error-panel-%2.png").arg(folder, lang);
        QVERIFY2(host.window->grabWindow().save(file), qPrintable(file));
    }
};

// The arguments go on to Qt Test, so its usual options, such as the name of a single test to run,
// work here. The result is zero when every test passed.
int run_apps_widgets_tests(int argc, char** argv) {
    AppsWidgetsTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "apps_widgets_test.moc"

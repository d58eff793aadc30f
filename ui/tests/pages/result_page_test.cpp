// The results view in the main window over ResultBridge as the results bridge fills it: the layout of
// its cards, step rows and notes, the buttons and the link held while an undo runs or a dialog is
// open, scrolling back for a new result and by the thumb, its widgets' strokes and tones, and what a
// screen reader is told.

#include <QAccessible>
#include <QColor>
#include <QTest>

#include "support/loaded_window.h"
#include "support/suites.h"
#include "widgets/widget_host.h"

using kes::ui::globals::ResultCardData;
using kes::ui::globals::ResultLineData;

namespace {

// Serves as a step line in the heading test and as the first notice in the layout test. Both need
// a text that wraps over several lines: a one-line text would leave the row at 50 px and the notes
// no taller than a one-step list.
const char* const kLongStep =
    "Turned off the background apps that keep running after you close them, the tips and suggestions "
    "Windows shows, and the ads in the Start menu, so that they no longer take memory or processor time; "
    "also switched off the search highlights, the widgets board, the activity history and the tracking of "
    "the programs you open, which Windows uses to pick what it shows you first in the Start menu";

// Numbers the lines from 1 and adds the administrator line on top of the count, so step_lines(2,
// true) gives three rows. A count of 0 without that line gives an empty list, for which the layout
// test expects no step list card at all.
QList<ResultLineData> step_lines(int count, bool admin_line = false) {
    QList<ResultLineData> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back({QString("Step %1 done").arg(i + 1), false});
    // The true flag makes the page draw the row as a skipped step, with its own mark and the link
    // to reopen; the plain lines carry false.
    if (admin_line)
        lines.push_back({"A few extra steps need administrator permission, so they were skipped.", true});
    return lines;
}

// The main window showing the results view, its bridge's callbacks counted.
struct ResultWorld : LoadedWindow {
    // Each counter goes up by one per callback, so a test can tell a single press from a double
    // one, and a held button from a working one.
    int closed = 0;
    int undone = 0;
    int reopened = 0;

    // The callbacks capture this, so the object has to stay where it is for as long as the bridge
    // can call them. The cards are filled before the results flag is set and the window shown, so
    // the view has its figures from the first layout on.
    explicit ResultWorld(QSize size = QSize(1220, 740)) {
        auto& bridge = globals.resultBridge;
        bridge.installCloseResults([this] { ++closed; });
        bridge.installUndoAll([this] { ++undone; });
        bridge.installReopenAsAdmin([this] { ++reopened; });
        // The four strings are, in order, the label a screen reader hears, the figure, the caption
        // and the unit. The unit brings its own leading space, as it is drawn right behind the
        // figure.
        bridge.writeMemoryCard(
            {"Memory freed: 1.2 GB. from 4 running programs", "1.2", "from 4 running programs", " GB"});
        bridge.writeJunkCard(
            {"Junk cleaned: 35 MB. temporary files and caches", "35", "temporary files and caches", " MB"});
        bridge.writeSpeedCard(
            {"Speed settings on: 9 of 12. 3 changed just now", "9", "3 changed just now", " of 12"});
        globals.windowBridge.writeResultsShown(true);
        lay_out_at(window(), globals, size);
        show();
    }
    // A failed QCOMPARE returns from the test at once, so the lines that close the dialog at its
    // end may not run. Clearing the flag here covers that way out too.
    ~ResultWorld() { globals.windowBridge.writeModalOpen(false); }

    // The match function answers no for any pair of rows, so no new line passes for an old one.
    // Settling afterwards lets callers look up rows and measure them straight away.
    void lines(const QList<ResultLineData>& rows) {
        globals.resultBridge.linesRows().update_rows(rows, [](const auto&, const auto&) { return false; });
        settle();
    }
    // An empty second text leaves the second notice out of the card. The three writes come first
    // and one settle follows, so the card is measured with all its parts in place.
    void notes(bool restart, const QString& notice, const QString& second) {
        globals.resultBridge.writeNeedsRestart(restart);
        globals.resultBridge.writeNotice(notice);
        globals.resultBridge.writeSecondNotice(second);
        settle();
    }
    // Rows a new model replaced are deleted later, and the new ones are placed when the window draws.
    void settle() const {
        // Delivers the pending deletions at once. Without this, a lookup by name could still find
        // a row or link that has already been replaced, and the row counts would be wrong.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        (void)window()->grabWindow();
    }
    // The base class has to be named here: the item() below hides the base's and itself starts
    // from page(), so an unqualified call would go round without end.
    QQuickItem* page() const { return LoadedWindow::item("resultPage"); }
    // Other pages use some of the same names: the view's own parts are looked for in the view.
    QQuickItem* item(const QString& name) const { return find_item(page(), name); }
    // The interface belongs to Qt's accessibility cache, so callers use the pointer and never
    // delete it.
    QAccessibleInterface* accessible(const QString& name) const {
        return QAccessible::queryAccessibleInterface(item(name));
    }
    // The property is looked up by its name at run time. A name the page does not have reads as 0
    // instead of stopping the build, so renaming a property in the page means changing the string
    // here.
    qreal page_number(const char* property) const { return page()->property(property).toReal(); }
    QQuickItem* scroll() const { return item("resultScroll"); }
    // Turns contentY round, so the top is 0 and scrolling down gives negative numbers; the far end
    // is minus the content height beyond the view.
    qreal offset() const { return -scroll()->property("contentY").toReal(); }
    QList<QQuickItem*> rows() const { return items("resultStepRow"); }
    // Presses through the accessibility interface, as a screen reader would. No pointer position
    // is involved, so it tests another way in than click() does.
    void activate(const QString& name) const {
        QAccessibleInterface* button = accessible(name);
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    // Sends a real mouse press and release to the window at the item's centre, in scene
    // coordinates. The scene itself decides who receives it, so a disabled item is tried as a user
    // would try it.
    void click(const QString& name) const {
        QQuickItem* it = item(name);
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier,
                          it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint());
    }
};

// Whether a screen reader walking down from the interface meets the object.
bool exposed(QAccessibleInterface* from, QObject* target, int depth = 0) {
    // The depth limit ends the walk even if the tree should lead back into itself. An object more
    // than 60 levels down counts as not exposed.
    if (!from || depth > 60) return false;
    if (from->object() == target) return true;
    for (int i = 0; i < from->childCount(); ++i)
        if (exposed(from->child(i), target, depth + 1)) return true;
    return false;
}

// Gives the item's rectangle in scene coordinates, which are the ones mouse events are sent in, so
// the drag test can aim at the thumb with it.
QRectF scene_box(const QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data only supplies the
// rows for the slot of the same name. Each test builds its own ResultWorld or WidgetHost as a
// local, so nothing carries over, and a check that fails and returns early still tears it down.
class ResultPageTest : public QObject {
    Q_OBJECT

private slots:
    // The lower band: nothing, the step list alone, the notes alone, or both side by side at one height.
    void lays_out_the_cards_steps_and_notes_data() {
        QTest::addColumn<int>("steps");
        QTest::addColumn<bool>("notes");
        QTest::newRow("no steps, no notes") << 0 << false;
        QTest::newRow("steps only") << 3 << false;
        QTest::newRow("notes only") << 0 << true;
        QTest::newRow("steps and notes") << 3 << true;
        // The single step is what selects the long notes in the test body. It also keeps the list
        // at 66 px, so the notes become the taller side.
        QTest::newRow("steps and long notes") << 1 << true;
    }

    void lays_out_the_cards_steps_and_notes() {
        QFETCH(int, steps);
        QFETCH(bool, notes);
        ResultWorld w;
        w.lines(step_lines(steps));
        // The data has no column for this, so any further row with one step would get the long
        // notes as well once its notes are on.
        const bool long_notes = steps == 1;
        if (notes)
            w.notes(true, long_notes ? QString(kLongStep) : QString("Already set: Game Mode on"),
                    long_notes ? QString("First problem\n\nSecond problem") : QString());
        const qreal width = w.page()->width();
        // Three equal columns with two gaps of 12 px. A page 1224 px wide gives cards of 400 px at
        // 0, 412 and 824.
        const qreal card_width = (width - 24) / 3;
        QCOMPARE(w.page_number("cardWidth"), card_width);
        const QStringList cards{"memoryCard", "junkCard", "settingsCard"};
        qreal tallest = 0;
        for (int i = 0; i < 3; ++i) {
            QQuickItem* card = w.item(cards[i]);
            tallest = qMax(tallest, card->property("preferredHeight").toReal());
            QCOMPARE(box(card).topLeft(), QPointF(i * (card_width + 12), 0));
            QCOMPARE(card->width(), card_width);
        }
        // The row takes the tallest card's preferred height and stretches the other two to it, so
        // the loop above must have seen all three before this comparison.
        const qreal cards_height = w.page_number("cardsHeight");
        QCOMPARE(cards_height, tallest);
        for (const QString& name : cards)
            QCOMPARE(w.item(name)->height(), cards_height);

        QQuickItem* list = w.item("stepListCard");
        QQuickItem* notices = w.item("noticesCard");
        // With no steps or no notes the card must not exist, rather than be there and hidden. The
        // null checks further down rely on these two comparisons having passed.
        QCOMPARE(bool(list), steps > 0);
        QCOMPARE(bool(notices), notes);
        QCOMPARE(w.rows().size(), steps);
        QQuickItem* content = w.item("scrollContent");
        const qreal lower = cards_height + 12;
        qreal lower_height = 0;
        if (list) {
            const QRectF at = list->mapRectToItem(content, QRectF(0, 0, list->width(), list->height()));
            QCOMPARE(at.topLeft(), QPointF(0, lower));
            // Beside notes, the list spans the first two card columns and the gap between them;
            // alone it takes the whole page. With 400 px cards that is 812 px, and the notes then
            // start at 824.
            QCOMPARE(at.width(), notes ? 2 * card_width + 12 : width);
            lower_height = qMax(lower_height, list->property("preferredHeight").toReal());
            // A one-line step is 50 px high and the list has 8 px of padding above and below, so
            // three steps make 166 px.
            QCOMPARE(list->property("preferredHeight").toReal(), 8 + steps * 50.0 + 8);
        }
        if (notices) {
            const QRectF at =
                notices->mapRectToItem(content, QRectF(0, 0, notices->width(), notices->height()));
            // With steps, the notes line up with the third card; without them they move to the
            // left edge and take the full width.
            QCOMPARE(at.topLeft(), QPointF(steps > 0 ? 2 * (card_width + 12) : 0, lower));
            QCOMPARE(at.width(), steps > 0 ? card_width : width);
            lower_height = qMax(lower_height, notices->property("preferredHeight").toReal());
            // The parts stand 20 px in from the top, 24 px in from the sides, 12 px apart.
            QQuickItem* tip = w.item("resultRestartTip");
            QQuickItem* notice = w.item("resultNotice");
            QCOMPARE(tip->mapToItem(notices, QPointF(0, 0)), QPointF(24, 20));
            QCOMPARE(tip->width(), at.width() - 48);
            QCOMPARE(notice->mapToItem(notices, QPointF(0, 0)), QPointF(24, 20 + tip->height() + 12));
            QCOMPARE(notice->width(), at.width() - 48);
            QCOMPARE(bool(w.item("resultSecondaryNotice")), long_notes);
        }
        // Both sides are stretched to the larger preferred height, so the band ends on one line
        // whichever side has more to show.
        if (list) QCOMPARE(list->height(), lower_height);
        if (notices) QCOMPARE(notices->height(), lower_height);
        // The step list is the taller side with three one-line steps beside short notes.
        if (steps == 3 && notes) QCOMPARE(lower_height, list->property("preferredHeight").toReal());
        // Long notes come only with one step, so the list exists here. Its 66 px must be less than
        // the notes need, or this row would not show the list being stretched.
        if (long_notes) QVERIFY(lower_height > list->property("preferredHeight").toReal());

        // The buttons stand 18 px below the lower band, or 30 px below the cards when there is no
        // band. With cards of 160 px and three steps beside short notes, that is 172 + 166 + 18 =
        // 356; with neither, 190.
        const qreal buttons_y = steps > 0 || notes ? lower + lower_height + 18 : cards_height + 30;
        QCOMPARE(box(w.item("buttonsRow")), QRectF(8, buttons_y, width + 20, 40));
        // The 48 px are the 40 px row and 8 px of room under it. With no band this comes to 30 +
        // 48 = 78 px below the cards, which the next line checks on its own.
        QCOMPARE(w.page_number("scrollContentHeight"), buttons_y + 48);
        if (steps == 0 && !notes) QCOMPARE(w.page_number("scrollContentHeight"), cards_height + 78);
        // The heading takes the top 58 px and 16 px stay free under it, hence 74. The region
        // reaches 20 px past the page's width, just as the buttons row does.
        QCOMPARE(box(w.item("scrollRegion")), QRectF(0, 74, width + 20, w.page()->height() - 74));
        QCOMPARE(box(w.item("doneButton")).topLeft(), QPointF(0, 0));
        QCOMPARE(w.item("undoButton")->x(), w.item("doneButton")->width() + 10);
    }

    // The heading and its badge, the cards' figures, and the rows' look in model order.
    void shows_the_heading_the_cards_and_the_rows() {
        ResultWorld w;
        w.lines({{"Cleaned up 35 MB of junk files", false},
                 {kLongStep, false},
                 {"A few extra steps need administrator permission, so they were skipped.", true}});
        QCOMPARE(w.item("headingText")->property("text").toString(), QString("Done"));
        // No new rows are loaded here, so the heading has to follow the flag by itself.
        w.globals.resultBridge.writeWithSkips(true);
        QCOMPARE(w.item("headingText")->property("text").toString(),
                 QString("Done, with a few things skipped"));
        QCOMPARE(w.item("subheadingText")->property("text").toString(), QString("Here's what we did:"));
        QCOMPARE(box(w.item("resultHeading")), QRectF(8, 0, w.page()->width() - 8, 58));
        QQuickItem* ring = w.item("resultRing");
        QCOMPARE(box(ring), QRectF(0, 1, 56, 56));
        QCOMPARE(w.item("headingTexts")->x(), 72.0);
        QCOMPARE(WidgetHost::find(ring, "ringFade")->opacity(), 1.0);
        w.globals.resultBridge.writeReveal(false);
        // QTRY_COMPARE keeps the event loop running and looks again until the value arrives or its
        // time runs out, so a gradual change of opacity passes as well.
        QTRY_COMPARE(WidgetHost::find(ring, "ringFade")->opacity(), 0.0);

        QQuickItem* speed = w.item("settingsCard");
        QCOMPARE(WidgetHost::find(speed, "tileNumber")->property("text").toString(), QString("9"));
        QCOMPARE(WidgetHost::find(speed, "tileUnit")->property("text").toString(), QString(" of 12"));
        QCOMPARE(WidgetHost::find(speed, "cardCaption")->property("text").toString(),
                 QString("3 changed just now"));
        QCOMPARE(speed->property("color").value<QColor>(), QColor("#004d64"));

        const QList<QQuickItem*> rows = w.rows();
        QCOMPARE(rows.size(), 3);
        // Runs down the list from its 8 px top padding, adding each row's real height. The rows
        // must therefore touch without gaps, and the final y plus 8 px must equal the list's
        // height.
        qreal y = 8;
        QQuickItem* list = w.item("stepListCard");
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(rows[i]->mapToItem(list, QPointF(0, 0)), QPointF(24, y));
            QCOMPARE(rows[i]->width(), list->width() - 48);
            // The divider belongs to the row below it, so the first row has none and a list of one
            // step shows no line.
            QCOMPARE(bool(WidgetHost::find(rows[i], "stepDivider")), i > 0);
            y += rows[i]->height();
        }
        QCOMPARE(rows[0]->height(), 50.0);
        // The long step wraps and grows, 8 px clear of its text either side.
        QQuickItem* long_text = WidgetHost::find(rows[1], "stepText");
        QVERIFY(rows[1]->height() > 50);
        // The 16 px are the 8 px above and below the text. The 24 px badge stays centred however
        // many lines the text takes.
        QCOMPARE(rows[1]->height(), long_text->property("implicitHeight").toReal() + 16);
        QCOMPARE(WidgetHost::find(rows[1], "stepRing")->y(), (rows[1]->height() - 24) / 2);
        QQuickItem* divider = WidgetHost::find(rows[1], "stepDivider");
        // The line starts at 38 px, where the text starts too, and runs to the row's right end
        // along its top edge.
        QCOMPARE(box(divider), QRectF(38, 0, rows[1]->width() - 38, 1));
        QCOMPARE(divider->property("color").value<QColor>(), QColor("#3e4853"));

        // The skipped line: its mark, its text and, without administrator rights, the link 2 px below.
        QQuickItem* detail = WidgetHost::find(rows[2], "stepDetail");
        QVERIFY(detail);
        QQuickItem* text = WidgetHost::find(detail, "detailText");
        const qreal text_height = text->height();
        QCOMPARE(box(WidgetHost::find(detail, "skippedMark")), QRectF(0, 10, 24, 24));
        // The bar sits in the middle of the 24 px mark: 7.68 + 8.64 + 7.68 = 24 across, and 144/13
        // plus half of 24/13 is 12 down. Its thickness equals the check mark's stroke in a ring of
        // the same size.
        QCOMPARE(box(WidgetHost::find(detail, "skippedBar")), QRectF(7.68, 144.0 / 13, 8.64, 24.0 / 13));
        QCOMPARE(box(text).topLeft(), QPointF(38, 10));
        QQuickItem* link = WidgetHost::find(detail, "reopenLink");
        QVERIFY(link);
        QCOMPARE(link->mapToItem(detail, QPointF(0, 0)), QPointF(38, 10 + text_height + 2));
        QCOMPARE(link->height(), 28.0);
        // The link adds its 28 px and the 2 px gap, and 10 px stand above and below. A text of 20
        // px gives max(50, 24) + 20 = 70.
        QCOMPARE(rows[2]->height(), qMax(text_height + 30, 24.0) + 20);
        QCOMPARE(y + 8, list->height());
        w.activate("reopenLink");
        QCOMPARE(w.reopened, 1);

        // Gaining administrator rights takes away the link but keeps the row, so the detail found
        // before is still used. Settling first lets the link really go and the row shrink; the 24
        // px mark then sets the least height.
        w.globals.windowBridge.writeElevated(true);
        w.settle();
        QVERIFY(!WidgetHost::find(detail, "reopenLink"));
        QCOMPARE(rows[2]->height(), qMax(text_height, 24.0) + 20);
    }

    // An undo started here, or an open dialog, holds both buttons and the link; their end frees them.
    void a_running_undo_or_a_dialog_holds_the_actions_data() {
        QTest::addColumn<bool>("undo");
        QTest::newRow("an undo running") << true;
        QTest::newRow("a dialog open") << false;
    }

    void a_running_undo_or_a_dialog_holds_the_actions() {
        QFETCH(bool, undo);
        ResultWorld w;
        w.lines(step_lines(1, true));
        auto& bridge = w.globals.resultBridge;
        if (undo) {
            // No undo is really started: the status note in the bridge is what holds the actions.
            // The text is written before the flag that shows it.
            bridge.writeStatusNote("Putting everything back…");
            bridge.writeHasStatusNote(true);
        } else {
            w.globals.windowBridge.writeModalOpen(true);
        }
        w.settle();
        // Each control is tried by mouse and through the accessibility interface, since blocking
        // one way in does not prove the other is blocked. The sum after the loop must still be 0.
        for (const QString name : {"doneButton", "undoButton", "reopenLink"}) {
            QVERIFY2(!w.item(name)->isEnabled(), qPrintable(name));
            QCOMPARE(w.accessible(name)->state().disabled, true);
            w.click(name);
            w.activate(name);
        }
        QCOMPARE(w.closed + w.undone + w.reopened, 0);
        QQuickItem* note = w.item("resultStatusNote");
        // Only the undo brings a note. With a dialog open the actions are held without one.
        QCOMPARE(bool(note), undo);
        if (note) {
            QCOMPARE(note->property("text").toString(), QString("Putting everything back…"));
            QQuickItem* undo_button = w.item("undoButton");
            // The note stands 10 px to the right of the undo button, measured inside the buttons
            // row and not in the window.
            QCOMPARE(note->mapToItem(w.item("buttonsRow"), QPointF(0, 0)),
                     QPointF(undo_button->x() + undo_button->width() + 10, 0));
            QCOMPARE(note->height(), 40.0);
            QCOMPARE(w.accessible("resultStatusNote")->text(QAccessible::Name),
                     QString("Putting everything back…"));
        }

        // Both causes are cleared whichever one was set, so the checks that follow serve both data
        // rows.
        bridge.writeHasStatusNote(false);
        bridge.writeStatusNote("");
        w.globals.windowBridge.writeModalOpen(false);
        w.settle();
        QVERIFY(!w.item("resultStatusNote"));
        // One real click and two presses by accessibility show that both ways in work again, each
        // callback firing exactly once.
        w.click("doneButton");
        w.activate("undoButton");
        w.activate("reopenLink");
        QCOMPARE(w.closed, 1);
        QCOMPARE(w.undone, 1);
        QCOMPARE(w.reopened, 1);
    }

    // The keyboard reaches Done before the undo button; Space and Return fire, Escape goes on.
    void the_keyboard_reaches_and_fires_the_buttons() {
        ResultWorld w;
        // takeFocus is a function of the button's QML type, so it is called by name through the
        // meta-object. The keys below go to the window, which hands them to whichever item has the
        // focus.
        QMetaObject::invokeMethod(w.item("doneButton"), "takeFocus");
        QTest::keyClick(w.window(), Qt::Key_Space);
        QTest::keyClick(w.window(), Qt::Key_Return);
        // Space and Return count one each. The callback only counts and leaves the results view
        // up, so the second key still finds the same button.
        QCOMPARE(w.closed, 2);
        QTest::keyClick(w.window(), Qt::Key_Escape);
        QCOMPARE(w.closed, 2);
        QTest::keyClick(w.window(), Qt::Key_Tab);
        QVERIFY(w.item("undoButton")->property("showFocus").toBool());
        QTest::keyClick(w.window(), Qt::Key_Return);
        QCOMPARE(w.undone, 1);
    }

    // The thumb shows only while the content is taller than the view; it follows a 100 px drag one to
    // one, and a new result puts the view back at the top.
    void scrolls_by_the_thumb_and_back_for_a_new_result() {
        // The smaller window makes overflow easy to reach: fourteen one-line steps alone need 700
        // px, more than the window's 640.
        ResultWorld w(QSize(1000, 640));
        w.lines(step_lines(2));
        const qreal visible = w.page_number("viewportHeight");
        // Half a pixel of tolerance keeps rounding from counting as overflow; the same margin is
        // used for the opposite case below.
        QVERIFY(w.page_number("scrollContentHeight") <= visible + 0.5);
        QVERIFY(!w.item("resultPageScrollbar"));

        w.lines(step_lines(14, true));
        const qreal content = w.page_number("scrollContentHeight");
        QVERIFY(content > visible + 0.5);
        QQuickItem* thumb = w.item("scrollThumb");
        QVERIFY(thumb);
        // The thumb runs in the view's height less 8 px at each end. Its length is the visible
        // share of the track, but at least 32 px. A view of 500 px over content of 1000 gives a
        // track of 484, a thumb of 242 and a range of 500.
        const qreal track = visible - 16;
        const qreal length = qMax(32.0, visible * track / content);
        const qreal range = content - visible;
        QCOMPARE(thumb->height(), length);
        QCOMPARE(thumb->x(), w.page_number("scrollAreaWidth") - 12);
        QCOMPARE(thumb->y(), 8.0);
        // The thumb's place and the press point are taken before the drag, because the thumb moves
        // with it and would no longer give the start.
        const qreal top = scene_box(thumb).top();
        const QPoint start = scene_box(thumb).center().toPoint();
        QTest::mousePress(w.window(), Qt::LeftButton, Qt::NoModifier, start);
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(w.window(), start + QPoint(0, 10 * step));
        QCOMPARE(scene_box(thumb).top(), top + 100);
        // The thumb's free way, track less length, stands for the whole range. With the numbers
        // 484, 242 and 500, a drag of 100 px scrolls the content by 100 * 500 / 242, about 207 px.
        QCOMPARE(w.offset(), -100 * range / (track - length));
        // Pulls the pointer to the window's last pixel row, past the end of the track. The content
        // must stop at its end and the thumb 8 px above the view's bottom.
        QTest::mouseMove(w.window(), QPoint(start.x(), w.window()->height() - 1));
        QCOMPARE(w.offset(), -range);
        QCOMPARE(thumb->y() + thumb->height(), visible - 8);
        // Lets go where the pointer is, so the drag is over before the new result arrives and
        // cannot hold the view down.
        QTest::mouseRelease(w.window(), Qt::LeftButton, Qt::NoModifier,
                            QPoint(start.x(), w.window()->height() - 1));

        // Only the change of the count matters here. The rows stay as they are, so the content
        // still overflows and the same thumb can be checked at its top position.
        w.globals.resultBridge.writeShownCount(w.globals.resultBridge.shownCount() + 1);
        QCOMPARE(w.offset(), 0.0);
        QCOMPARE(thumb->y(), 8.0);
    }

    void a_screen_reader_hears_the_view_data() {
        QTest::addColumn<bool>("portuguese");
        QTest::addColumn<QStringList>("texts"); // heading, list, done, undo, undo description, tip, link
        QTest::newRow("English") << false
                                 << QStringList{"Done",
                                                "Here's what we did:",
                                                "Done",
                                                "Undo settings changes",
                                                "Puts back the Windows settings Optimize changed. Cleaned-up "
                                                "junk files can't be brought back.",
                                                "Tip: restart your PC to finish.",
                                                "Reopen as administrator"};
        QTest::newRow("Brazilian Portuguese")
            << true
            << QStringList{
                   "Concluído",
                   "Veja o que fizemos:",
                   "Concluído",
                   "Desfazer alterações de configuração",
                   "Restaura as configurações do Windows que a otimização mudou. Arquivos desnecessários "
                   "já limpos não podem ser recuperados.",
                   "Dica: reinicie o PC para concluir.",
                   "Reabrir como administrador"};
    }

    void a_screen_reader_hears_the_view() {
        QFETCH(bool, portuguese);
        QFETCH(QStringList, texts);
        ResultWorld w;
        // Only the page's own texts change with the language. The cards, steps and notice are
        // written by this test and are expected in English in both rows.
        if (portuguese) QVERIFY(w.speak_portuguese());
        w.lines(step_lines(2, true));
        w.notes(true, "Already set: Game Mode on", "");
        const auto name = [&w](const char* item) { return w.accessible(item)->text(QAccessible::Name); };
        QCOMPARE(w.accessible("headingText")->role(), QAccessible::StaticText);
        QCOMPARE(name("headingText"), texts[0]);
        QCOMPARE(w.accessible("memoryCard")->role(), QAccessible::Grouping);
        QCOMPARE(name("memoryCard"), QString("Memory freed: 1.2 GB. from 4 running programs"));
        QCOMPARE(name("settingsCard"), QString("Speed settings on: 9 of 12. 3 changed just now"));
        QCOMPARE(w.accessible("stepListCard")->role(), QAccessible::List);
        QCOMPARE(name("stepListCard"), texts[1]);
        QCOMPARE(w.accessible("stepStatus")->role(), QAccessible::ListItem);
        QCOMPARE(name("stepStatus"), QString("Step 1 done"));
        QCOMPARE(w.accessible("stepDetail")->role(), QAccessible::ListItem);
        QCOMPARE(w.accessible("noticesCard")->role(), QAccessible::Grouping);
        // The group has no name of its own; the tip and the notices inside it carry the words.
        QCOMPARE(name("noticesCard"), QString());
        QCOMPARE(w.accessible("doneButton")->role(), QAccessible::Button);
        QCOMPARE(name("doneButton"), texts[2]);
        // The floor of 104 px holds in both languages, whatever the length of the label.
        QVERIFY(w.item("doneButton")->width() >= 104);
        QCOMPARE(name("undoButton"), texts[3]);
        QCOMPARE(w.accessible("undoButton")->text(QAccessible::Description), texts[4]);
        QCOMPARE(name("tipText"), texts[5]);
        QCOMPARE(name("resultNotice"), QString("Already set: Game Mode on"));
        QCOMPARE(w.accessible("reopenLink")->role(), QAccessible::Button);
        QCOMPARE(name("reopenLink"), texts[6]);
        // The badges are no part of what is read out; the walk that finds the buttons never meets them.
        QAccessibleInterface* top = QAccessible::queryAccessibleInterface(w.window());
        // These two must be found first: they show that the walk gets through the tree, without
        // which the three checks for absence would pass for nothing.
        QVERIFY(exposed(top, w.item("doneButton")));
        QVERIFY(exposed(top, w.item("tipText")));
        QVERIFY(!exposed(top, w.item("resultRing")));
        QVERIFY(!exposed(top, w.item("stepRing")));
        QVERIFY(!exposed(top, w.item("tipGlyph")));
    }

    // The check mark's stroke grows with the badge but never below 1.6 px, on a layer half a stroke
    // larger all round.
    void the_ring_strokes_its_check_mark_data() {
        // The stroke is a thirteenth of the size with a floor of 1.6 px. The two meet at 20.8,
        // since 20.8 / 13 = 1.6; from there on it grows, to about 1.85 at 24 px and 4.31 at 56 px.
        QTest::addColumn<qreal>("size");
        QTest::addColumn<qreal>("stroke");
        QTest::newRow("13 px") << 13.0 << 1.6;
        QTest::newRow("20.8 px") << 20.8 << 1.6;
        QTest::newRow("24 px") << 24.0 << 24.0 / 13;
        QTest::newRow("56 px") << 56.0 << 56.0 / 13;
    }

    void the_ring_strokes_its_check_mark() {
        QFETCH(qreal, size);
        QFETCH(qreal, stroke);
        WidgetHost host;
        QQuickItem* ring = host.load("RingIndicator", QString("size: %1").arg(size));
        QVERIFY2(ring, qPrintable(host.error));
        QCOMPARE(ring->property("stroke").toReal(), stroke);
        QCOMPARE(ring->property("radius").toReal(), size / 2);
        QCOMPARE(host.colour("subject"), QColor("#025228"));
        // At 13 px the layer starts at -0.8 and is 14.6 px wide and high, leaving room for the
        // half of a stroke that lies outside the ring's edge.
        QCOMPARE(box(host.part("ringFade")), QRectF(-stroke / 2, -stroke / 2, size + stroke, size + stroke));
        QQuickItem* check = host.part("ringCheck");
        // The check mark makes up for the layer's negative offset, so its own origin falls on the
        // ring's again and the drawing does not shift as the stroke grows.
        QCOMPARE(check->mapToItem(ring, QPointF(0, 0)), QPointF(0, 0));
        QCOMPARE(check->property("strokeWidth").toReal(), stroke);
        QCOMPARE(check->property("strokeColor").value<QColor>(), QColor("#abf3bd"));
    }

    // Each tone colours the card, its title and caption, its figure and its unit.
    void a_summary_card_takes_its_tone_data() {
        QTest::addColumn<QString>("tone");
        QTest::addColumn<QStringList>("colours"); // background, title and caption, figure, unit
        QTest::newRow("normal") << "normal" << QStringList{"#1c2025", "#bdc8d5", "#dee3ea", "#bdc8d5"};
        QTest::newRow("accent") << "accent" << QStringList{"#004d64", "#bfe9ff", "#ffffff", "#bfe9ff"};
        QTest::newRow("accent-deep") << "accent-deep"
                                     << QStringList{"#002a38", "#bfe9ff", "#ffffff", "#bfe9ff"};
        QTest::newRow("bad") << "bad" << QStringList{"#8c1d18", "#ffdad6", "#ffdad6", "#ffdad6"};
    }

    void a_summary_card_takes_its_tone() {
        QFETCH(QString, tone);
        QFETCH(QStringList, colours);
        WidgetHost host;
        QQuickItem* card =
            host.load("SummaryCard",
                      QString("width: 300; height: 160; title: \"Junk cleaned\"; tone: \"%1\"\n"
                              "value: { \"label\": \"Junk cleaned: 35 MB\", \"value\": \"35\", "
                              "\"detail\": \"temporary files and caches\", \"unit\": \" MB\" }")
                          .arg(tone),
                      QSize(400, 220));
        QVERIFY2(card, qPrintable(host.error));
        QCOMPARE(host.colour("subject"), QColor(colours[0]));
        QCOMPARE(host.colour("cardTitle"), QColor(colours[1]));
        QCOMPARE(host.colour("cardCaption"), QColor(colours[1]));
        QCOMPARE(host.colour("tileNumber"), QColor(colours[2]));
        QCOMPARE(host.colour("tileUnit"), QColor(colours[3]));
        // Title, 4 px, the 50 px figure row, 4 px, the caption, inside 18 px above and 20 px below.
        QQuickItem* title = host.part("cardTitle");
        QQuickItem* tile = host.part("cardTile");
        QQuickItem* caption = host.part("cardCaption");
        QCOMPARE(box(title).topLeft(), QPointF(24, 18));
        // The card's 300 px less 24 px on either side.
        QCOMPARE(title->width(), 252.0);
        QCOMPARE(box(tile), QRectF(24, 18 + title->height() + 4, 252, 50));
        QCOMPARE(caption->y(), tile->y() + 54);
        // The 58 px are the figure row's 50 and the 4 px above and below it. A title of 20 px and
        // a caption of 18 give 18 + 20 + 58 + 18 + 20 = 134.
        QCOMPARE(card->property("preferredHeight").toReal(),
                 18 + title->height() + 58 + caption->height() + 20);
        QCOMPARE(host.accessible()->role(), QAccessible::Grouping);
        // The name is the label from the value, which holds the whole statement, and not the
        // shorter title drawn on the card.
        QCOMPARE(host.accessible()->text(QAccessible::Name), QString("Junk cleaned: 35 MB"));
    }
    // The figure row is the card's inner width, never below the tile's own minimum (its number): in a
    // narrow card the unit elides inside the card rather than the whole line being cut.
    void a_summary_card_floors_its_figure_row_at_the_tile_minimum_data() {
        QTest::addColumn<qreal>("width");
        // Less the 48 px of side padding, the three widths leave 252, 102 and 12 px for the figure
        // row. The last is narrower than the number, so there the floor takes over.
        QTest::newRow("wide") << 300.0;
        QTest::newRow("narrower than the line") << 150.0;
        QTest::newRow("narrower than the number") << 60.0;
    }

    void a_summary_card_floors_its_figure_row_at_the_tile_minimum() {
        QFETCH(qreal, width);
        WidgetHost host;
        QQuickItem* card = host.load(
            "SummaryCard",
            QString("width: %1; height: 160; title: \"Memory freed\"; tone: \"normal\"\n"
                    "value: { \"label\": \"Memory freed: 1.2 GB\", \"value\": \"1.2\", "
                    "\"detail\": \"from 12 programs\", \"unit\": \" GB from programs in the background\" }")
                .arg(width),
            QSize(400, 220));
        QVERIFY2(card, qPrintable(host.error));
        QQuickItem* tile = host.part("cardTile");
        const qreal number = tile->property("numberWidth").toReal();
        QVERIFY(number > 0);
        QCOMPARE(tile->property("minimumWidth").toReal(), number);
        QCOMPARE(tile->width(), qMax(width - 48, number));
        QQuickItem* unit = host.part("tileUnit");
        // The whole line, number and unit together, is compared with the tile's real width, after
        // the floor has been applied.
        const bool fits = tile->property("lineWidth").toReal() <= tile->width();
        // Eliding is checked only where some width is left for the unit. With none left, the
        // truncated flag is not looked at.
        if (tile->property("availableWidth").toReal() > 0)
            QCOMPARE(unit->property("truncated").toBool(), !fits);
        // Where the number fits the card's inner width, the unit must end inside the tile. In the
        // 60 px card the tile is wider than that inner width, so the check does not apply.
        if (width - 48 >= number) QVERIFY(unit->x() + unit->width() <= tile->width());
    }
};

// Creates no application object, so one must exist before the call. The result is 0 when all tests
// pass and otherwise not, so a caller can add up several suites.
int run_result_page_tests(int argc, char** argv) {
    ResultPageTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "result_page_test.moc"

// The Home page while it works: the progress card in the card host, its step line and checklist, and
// the undo link of the optimisation card, alone in a window with the globals the program makes.

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QQuickItem>
#include <QTest>

#include "bridge/home/home.h"
#include "bridge/home/progress.h"
#include "support/suites.h"
#include "widgets/widget_host.h"

namespace home = kes::ui::bridge::home;
using kes::i18n::Lang;

namespace {

// The bench most tests share: one Home page in its own window, with helpers that drive the bridge
// and read items back by object name. Each test builds a fresh one, so neither a run nor a press
// carries over. The undo callback holds this object's address, so a Page has to stay where it was
// constructed.
struct Page {
    WidgetHost host;
    // Null when the page failed to load; host.error then says why, so each test checks this before
    // touching any part.
    QQuickItem* page = nullptr;
    // Grows by one each time the page asks for an undo of everything; nothing is really undone
    // here.
    int undos = 0;

    // The callback and the layout flag go in before the load, so the page is built with them
    // already set. The window is 60 px wider and 40 px higher than the page, which leaves the page
    // its full requested size.
    explicit Page(bool compact = false, QSizeF size = QSizeF(960, 702)) {
        host.globals.homeBridge.installUndoAll([this] { ++undos; });
        host.globals.windowBridge.writeCompactLayout(compact);
        page = host.load("HomePage", QString("width: %1; height: %2").arg(size.width()).arg(size.height()),
                         QSize(int(size.width()) + 60, int(size.height()) + 40));
    }

    kes::ui::globals::HomeBridge& bridge() { return host.globals.homeBridge; }
    QQuickItem* part(const QString& name) const { return host.part(name); }
    // Position is relative to the item's own parent, not to the window. A missing part gives a
    // rectangle of -1s, which matches no expected geometry, so a comparison fails with values to
    // read instead of dereferencing null.
    QRectF rect(const QString& name) const {
        QQuickItem* it = part(name);
        return it ? QRectF(it->x(), it->y(), it->width(), it->height()) : QRectF(-1, -1, -1, -1);
    }
    // The part must exist: unlike rect(), there is no null check.
    QString text(const QString& name) const { return part(name)->property("text").toString(); }
    // Picks the rows out of the list's children by object name, since the list may hold other
    // items too. The result is empty when the list is not shown, and keeps the child order, which
    // the tests take as top to bottom.
    QList<QQuickItem*> rows() const {
        QList<QQuickItem*> found;
        if (QQuickItem* list = part("progressStepList"))
            for (QQuickItem* child : list->childItems())
                if (child->objectName() == "progressStepRow") found << child;
        return found;
    }

    // A run as the bridge shows it: its headline and list, then its progress events, in the language.
    void run(bool optimization, std::uint64_t count,
             const std::vector<std::pair<unsigned, std::string>>& steps, Lang lang = Lang::En) {
        // Optimisations in this file pass a count of 0 and still read "of 6", one for each step
        // name; an undo passes its own count, so 4 gives "Step 2 of 4" at step 1.
        home::RunProgress progress =
            home::new_progress(optimization ? home::kOptimizing : home::kUndoing, count);
        QStringList names;
        for (const std::string& name : home::step_names(lang))
            names << QString::fromStdString(name);
        bridge().writeRunTitle(QString::fromStdString(home::run_heading(optimization, lang)));
        bridge().writeProgressSteps(names);
        bridge().writeShowProgressSteps(optimization);
        // Publishes the state before any event. With an empty step list this is the only step text
        // written, which is what the "before the first step" row looks at.
        home::set_progress(bridge(), home::step_text(progress, lang));
        // The card exists only while running is set, so the headline, list and flags are written
        // first and the new card finds them in place. The events follow, so they reach a card that
        // is already showing.
        bridge().writeRunning(true);
        // Steps count from 0 and the shown counter from 1: {2, text} reads "Step 3 of 6". One
        // progress object is carried through all events, as in a single run.
        for (const auto& [step, text] : steps) {
            progress.step = step;
            progress.text = text;
            home::set_progress(bridge(), home::step_text(progress, lang));
        }
    }
    void click(const QString& name) const {
        QTest::mouseClick(host.window.get(), Qt::LeftButton, {}, host.centre(name));
    }
    // Presses the link as assistive technology would, through its accessible action, with no mouse
    // or key event involved.
    void press_link_action() const {
        host.accessible("undoLink")->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
};

} // namespace

// Qt Test runs the private slots, feeding each one the rows of the slot with the same name plus
// _data. The class has Q_OBJECT inside a .cpp, so the moc output has to be included at the end of
// the file.
class HomeProgressCardTest : public QObject {
    Q_OBJECT

private slots:
    // The card takes the optimisation card's cell: the host's row from the left padding, two grid rows
    // less the inset above and below, its cells centred as one block.
    void the_card_takes_the_optimisation_cards_place_data() {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<qreal>("x");
        QTest::addColumn<qreal>("inset");
        QTest::addColumn<qreal>("title_size");
        QTest::addColumn<qreal>("spacing");
        QTest::newRow("wide") << false << 702.0 << 30.0 << 26.0 << 34.0 << -0.51;
        QTest::newRow("compact") << true << 702.0 << 24.0 << 20.0 << 28.0 << -0.42;
        QTest::newRow("short: the grid at its floor") << false << 600.0 << 30.0 << 26.0 << 34.0 << -0.51;
    }

    void the_card_takes_the_optimisation_cards_place() {
        QFETCH(bool, compact);
        QFETCH(qreal, height);
        QFETCH(qreal, x);
        QFETCH(qreal, inset);
        QFETCH(qreal, title_size);
        QFETCH(qreal, spacing);
        Page home(compact, QSizeF(960, height));
        QVERIFY2(home.page, qPrintable(home.host.error));
        // Only one of the two cards exists at a time: no progress card before the run, no
        // optimisation card during it.
        QVERIFY(!home.part("optimizeProgressCard"));
        home.run(true, 0, {});
        QVERIFY(!home.part("optimizeCard"));
        QQuickItem* card = home.part("optimizeProgressCard");
        QVERIFY(card);
        // Read from the page, not fixed in the table, so the same formula serves the short row,
        // where the grid no longer shrinks with the page.
        const qreal grid = home.page->property("gridHeight").toReal();
        // Three rows with two 12 px gaps fill the grid, so two rows and the gap between them are
        // (grid - 24) * 2 / 3 + 12. A grid of 624 with an inset of 26 would give 400 + 12 - 52 =
        // 360.
        const qreal h = (grid - 24) * 2 / 3 + 12 - 2 * inset;
        const qreal w = home.page->property("cardWidth").toReal();
        QCOMPARE(home.rect("progressCardSlot"), QRectF(x, inset, w, h));
        QCOMPARE(home.rect("optimizeProgressCard"), QRectF(0, 0, w, h));
        // The host grows its rows rather than squeeze the card below its cells' height.
        QVERIFY(h >= card->property("minimumHeight").toReal());
        QQuickItem* cells = home.part("progressCardCells");
        // The block is centred in the spare height, and starts at 0 when there is none. In a card
        // of 300, cells of 260 would start at 20.
        QCOMPARE(cells->y(), qMax(h - cells->implicitHeight(), 0.0) / 2);
        QCOMPARE(home.part("progressTitle")->property("font").value<QFont>().pixelSize(), int(title_size));
        // Fonts keep their letter spacing in 64ths of a pixel.
        QVERIFY(qAbs(home.part("progressTitle")->property("font").value<QFont>().letterSpacing() - spacing) <
                1.0 / 64);

        // The cells down the card: title, 16, the bar, 14, the step line, 2, the note, the list.
        const qreal title = home.rect("progressTitle").height();
        QCOMPARE(home.rect("progressBarRow"), QRectF(0, title + 16, w, 10));
        QCOMPARE(home.rect("progressBar"), QRectF(0, 0, 330, 10));
        // The filler takes whatever the bar leaves, so the two together span the card.
        QCOMPARE(home.rect("progressBarFiller"), QRectF(330, 0, w - 330, 10));
        const qreal step_row = home.rect("stepRow").y();
        // Each offset adds to the ones above. With a title 40 px high the bar starts at 56 and the
        // step line at 40 + 16 + 10 + 14 = 80.
        QCOMPARE(step_row, title + 16 + 10 + 14);
        const qreal note = home.rect("progressNote").y();
        QCOMPARE(note, step_row + home.rect("stepRow").height() + 2);
        QCOMPARE(home.rect("stepListSlot").y(), note + home.rect("progressNote").height());
        // Follows from the row positions below: 20 px above the first row, five steps of 29 and
        // the last row's 22 make 20 + 145 + 22 = 187.
        QCOMPARE(home.rect("progressStepList").height(), 187.0);
        const QList<QQuickItem*> rows = home.rows();
        QCOMPARE(rows.size(), 6);
        for (int k = 0; k < rows.size(); ++k)
            QCOMPARE(QRectF(rows[k]->x(), rows[k]->y(), rows[k]->width(), rows[k]->height()),
                     QRectF(0, 20 + 29 * k, w, 22));

        // The run over, the optimisation card comes back as a new one.
        home.bridge().writeRunning(false);
        QVERIFY(!home.part("optimizeProgressCard"));
        QVERIFY(home.part("optimizeCard"));
    }

    // The bar is 330 px wide at most and never wider than the card.
    void the_bar_stops_at_330_px_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("bar");
        QTest::newRow("narrower than the bar") << 300.0 << 300.0;
        QTest::newRow("exactly the bar") << 330.0 << 330.0;
        QTest::newRow("wider") << 600.0 << 330.0;
    }

    void the_bar_stops_at_330_px() {
        QFETCH(qreal, width);
        QFETCH(qreal, bar);
        // Loads the card by itself, not the whole page, so its width can be set directly; no run
        // is started.
        WidgetHost host;
        QQuickItem* card = host.load("OptimizeProgressCard", QString("width: %1; height: 296").arg(width),
                                     QSize(int(width) + 40, 340));
        QVERIFY2(card, qPrintable(host.error));
        QCOMPARE(host.part("progressBar")->width(), bar);
        QCOMPARE(host.part("progressBar")->x(), 0.0);
        // Shrinks to exactly 0 at 300 and 330, and is 270 at 600.
        QCOMPARE(host.part("progressBarFiller")->width(), width - bar);
    }

    // Before the first event, while a step runs and once the last has ended: which rows are done,
    // which one runs, and whether the counter leads the step line.
    void the_rows_follow_the_running_step_data() {
        QTest::addColumn<int>("step"); // -1: no event yet
        QTest::addColumn<QList<int>>("states");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        // In the states, 2 is a finished row, 1 the running one and 0 one still to come.
        QTest::newRow("before the first step") << -1 << QList<int>{0, 0, 0, 0, 0, 0} << ""
                                               << ""
                                               << "";
        // Step 2 counted from 0: rows 0 and 1 are done and row 2 runs. The separator belongs to
        // the text, not the caption, so the two parts join into the full line without anything
        // added.
        QTest::newRow("step 3") << 2 << QList<int>{2, 2, 1, 0, 0, 0} << "Step 3 of 6"
                                << " · Tuning Windows for speed…"
                                << "Step 3 of 6 · Tuning Windows for speed…";
        // A step equal to the number of rows means nothing runs any more: every row is done and
        // the counter goes away, leaving the text alone.
        QTest::newRow("after the last") << 6 << QList<int>{2, 2, 2, 2, 2, 2} << ""
                                        << "Done"
                                        << "Done";
    }

    void the_rows_follow_the_running_step() {
        QFETCH(int, step);
        QFETCH(QList<int>, states);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        QFETCH(QString, line);
        Page home;
        QVERIFY2(home.page, qPrintable(home.host.error));
        const char* texts[] = {"Freeing up memory…", "Cleaning up junk files…", "Tuning Windows for speed…"};
        std::vector<std::pair<unsigned, std::string>> steps;
        // Handled before the lookup, as texts holds entries for steps 0 to 2 only. The last step
        // is sent first, so the finished state is reached from a running one. A step of -1 matches
        // neither branch and sends no event.
        if (step == 6)
            steps = {{5, "Wrapping up…"}, {6, "Done"}};
        else if (step >= 0)
            steps = {{unsigned(step), texts[step]}};
        home.run(true, 0, steps);

        const QList<QQuickItem*> rows = home.rows();
        QCOMPARE(rows.size(), 6);
        QList<int> shown;
        for (QQuickItem* row : rows)
            shown << row->property("state").toInt();
        QCOMPARE(shown, states);
        // Row numbers count from 1, so the row at index 2 shows 3.
        QCOMPARE(rows[2]->property("number").toInt(), 3);
        QCOMPARE(rows[2]->property("label").toString(), QString("Tuning Windows for speed"));
        for (int k = 0; k < rows.size(); ++k) {
            QAccessibleInterface* row = QAccessible::queryAccessibleInterface(rows[k]);
            QCOMPARE(row->role(), QAccessible::ListItem);
            // Only a finished row is reported as checked; the running row, state 1, is not.
            QCOMPARE(row->state().checked, states[k] == 2);
        }

        QQuickItem* shown_caption = home.part("stepCaption");
        // Without a counter the caption item is absent, not merely empty.
        QCOMPARE(shown_caption != nullptr, !caption.isEmpty());
        const qreal caption_width = shown_caption ? shown_caption->width() : 0;
        if (shown_caption) {
            QCOMPARE(shown_caption->property("text").toString(), caption);
            QCOMPARE(caption_width, shown_caption->implicitWidth());
            QCOMPARE(shown_caption->property("font").value<QFont>().weight(), QFont::DemiBold);
        }
        QCOMPARE(home.text("stepText"), text);
        // The text begins where the caption ends, or at 0 when there is no caption.
        QCOMPARE(home.rect("stepText").x(), caption_width);
        // A screen reader gets one name for the whole row, caption and text joined.
        QCOMPARE(home.host.accessible("stepRow")->text(QAccessible::Name), line);
    }

    // The counter keeps its width; a long step text takes what is left and wraps onto more lines.
    void a_long_step_text_wraps_beside_the_counter() {
        Page home;
        QVERIFY2(home.page, qPrintable(home.host.error));
        home.run(false, 2, {{0, "Putting things back…"}});
        // Measured with the short text first, as the yardstick for the wrapped one.
        const qreal one_line = home.rect("stepText").height();
        // Written straight to the bridge, which replaces the text and leaves the "Step 1 of 2"
        // counter as run() set it.
        home.bridge().writeProgressStepDetail(" · " + QString("Putting things back… ").repeated(12));
        const qreal width = home.page->property("cardWidth").toReal();
        const qreal caption = home.rect("stepCaption").width();
        QCOMPARE(home.rect("stepText").width(), width - caption);
        // More than twice one line, so the text has wrapped at least twice.
        QVERIFY(home.rect("stepText").height() > 2 * one_line);
        QCOMPARE(home.rect("stepRow").height(), home.rect("stepText").height());
        // The caption stretches to the row's full height, although its own text stays on one line.
        QCOMPARE(home.rect("stepCaption").height(), home.rect("stepRow").height());
    }

    void an_undo_shows_its_headline_and_no_list() {
        Page home;
        QVERIFY2(home.page, qPrintable(home.host.error));
        home.run(false, 4, {{1, "Putting things back…"}});
        QCOMPARE(home.text("progressTitle"), QString("Undoing…"));
        QVERIFY(!home.part("progressStepList"));
        QCOMPARE(home.text("stepCaption"), QString("Step 2 of 4"));
        // Without the list the block is shorter; the other gaps stay.
        QQuickItem* cells = home.part("progressCardCells");
        // The note is now the last cell, so the block ends at its lower edge.
        QCOMPARE(cells->implicitHeight(), home.rect("progressNote").y() + home.rect("progressNote").height());
        // The card host takes the run's headline as its accessible name.
        QCOMPARE(home.host.accessible("cardHost")->text(QAccessible::Name), QString("Undoing…"));
    }

    // What a screen reader finds of the card itself: the headline, the bar with its percentage, the
    // whole step line and the note.
    void the_card_reads_out_four_items_data() {
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("value");
        QTest::newRow("0.456") << 0.456 << "46%";
        QTest::newRow("none yet") << 0.0 << "0%";
        // 0.125 is exact in binary, so this is a true tie at 12.5; rounding halves to even would
        // give 12%.
        QTest::newRow("a half rounds up") << 0.125 << "13%";
        QTest::newRow("all") << 1.0 << "100%";
    }

    void the_card_reads_out_four_items() {
        QFETCH(double, progress);
        QFETCH(QString, value);
        Page home;
        QVERIFY2(home.page, qPrintable(home.host.error));
        home.run(true, 0, {{1, "Cleaning up junk files…"}});
        // Set after run(), so none of the writes made there can replace it.
        home.bridge().writeProgressFraction(progress);
        QAccessibleInterface* bar = home.host.accessible("progressBar");
        QCOMPARE(bar->role(), QAccessible::ProgressBar);
        QCOMPARE(bar->text(QAccessible::Name), QString("Progress"));
        QCOMPARE(bar->text(QAccessible::Value), value);
        QCOMPARE(bar->valueInterface()->maximumValue().toInt(), 100);
        QCOMPARE(bar->valueInterface()->minimumValue().toInt(), 0);

        // The host's accessible children that belong to the card, not to the live gauge beside it.
        QAccessibleInterface* host = home.host.accessible("cardHost");
        QQuickItem* card = home.part("optimizeProgressCard");
        QStringList names;
        QList<QAccessible::Role> roles;
        for (int i = 0; i < host->childCount(); ++i) {
            QAccessibleInterface* child = host->child(i);
            auto* item = qobject_cast<QQuickItem*>(child->object());
            // Children without a Quick item, or outside the card, are skipped; the rest keep the
            // order in which the host reports them, which the expected lists depend on. The final
            // empty name belongs to the step list.
            if (!item || !card->isAncestorOf(item)) continue;
            names << child->text(QAccessible::Name);
            roles << child->role();
        }
        QCOMPARE(names,
                 (QStringList{"Optimizing your PC…", "Progress", "Step 2 of 6 · Cleaning up junk files…",
                              "You can keep working. Please don't turn off your PC.", ""}));
        QCOMPARE(roles, (QList<QAccessible::Role>{QAccessible::StaticText, QAccessible::ProgressBar,
                                                  QAccessible::StaticText, QAccessible::StaticText,
                                                  QAccessible::List}));
    }

    void the_card_speaks_portuguese() {
        Page home(true);
        QVERIFY2(home.page, qPrintable(home.host.error));
        QVERIFY(home.host.speak_portuguese());
        // The language is needed here as well as in the host: run() takes the headline, step names
        // and step line from this argument, which defaults to English.
        home.run(true, 0, {{2, "Deixando o Windows mais rápido…"}}, Lang::PtBr);
        QCOMPARE(home.text("progressTitle"), QString("Otimizando seu PC…"));
        QCOMPARE(home.text("progressNote"), QString("Você pode continuar trabalhando. Não desligue o PC."));
        QCOMPARE(home.host.accessible("progressBar")->text(QAccessible::Name), QString("Progresso"));
        QCOMPARE(home.text("stepCaption"), QString("Etapa 3 de 6"));
        QCOMPARE(home.rows()[0]->property("label").toString(), QString("Liberando memória"));
        QCOMPARE(home.rows()[2]->property("state").toInt(), 1);
    }

    // The undo link and the gap above it come and go with what there is to undo.
    void the_undo_link_follows_can_undo() {
        Page home;
        QVERIFY2(home.page, qPrintable(home.host.error));
        QQuickItem* cells = home.part("cardCells");
        // The height without the link, the base for both comparisons below.
        const qreal bare = cells->implicitHeight();
        QVERIFY(!home.part("undoOptimizePanel"));
        home.bridge().writeCanUndo(true);
        QQuickItem* panel = home.part("undoOptimizePanel");
        QVERIFY(panel);
        // The column lays its cells out again before the next frame.
        QTRY_COMPARE(cells->implicitHeight(), bare + 6 + 24);
        QCOMPARE(panel->height(), 24.0);
        // The panel and the spacer each sit inside a cell of their own, so it is the cells'
        // positions that are compared. The spacer is 6 px high and the panel's cell follows
        // directly.
        QCOMPARE(panel->parentItem()->y(), home.part("undoRowSpacer")->parentItem()->y() + 6);
        QCOMPARE(home.rect("undoLink").topLeft(), QPointF(0, 0));
        home.bridge().writeCanUndo(false);
        QVERIFY(!home.part("undoOptimizePanel"));
        QVERIFY(!home.part("undoRowSpacer"));
        // Back to the starting height, so hiding the link leaves no gap behind.
        QTRY_COMPARE(cells->implicitHeight(), bare);
    }

    void each_press_of_the_undo_link_undoes_once() {
        Page home;
        QVERIFY2(home.page, qPrintable(home.host.error));
        home.bridge().writeCanUndo(true);
        QAccessibleInterface* link = home.host.accessible("undoLink");
        QCOMPARE(link->role(), QAccessible::Button);
        QCOMPARE(link->text(QAccessible::Name), QString("Undo what Optimize changed"));
        QCOMPARE(link->text(QAccessible::Description),
                 QString("Startup apps and Advanced settings you switched yourself stay as they are."));
        QVERIFY(!link->state().disabled);

        home.click("undoLink");
        QCOMPARE(home.undos, 1);
        // Focus from a mouse click draws no ring; the Tab focus further down does.
        QVERIFY(!home.part("linkFocusRing"));
        home.click("undoLink");
        QCOMPARE(home.undos, 2);
        // Moves focus elsewhere first, so the next call is a real change of focus with Tab as its
        // reason, whatever the clicks left focused.
        home.part("host")->forceActiveFocus();
        home.part("linkFocus")->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(home.part("linkFocusRing"));
        QTest::keyClick(home.host.window.get(), Qt::Key_Space);
        QTest::keyClick(home.host.window.get(), Qt::Key_Return);
        QTest::keyClick(home.host.window.get(), Qt::Key_A);
        // Space and Return add one each to the 2 from the clicks; the A key adds nothing.
        QCOMPARE(home.undos, 4);
        home.press_link_action();
        QCOMPARE(home.undos, 5);
    }

    void the_undo_link_is_inert_while_a_dialog_is_open() {
        Page home;
        QVERIFY2(home.page, qPrintable(home.host.error));
        home.bridge().writeCanUndo(true);
        // The link gets focus before the dialog opens, so the later key presses are aimed at it
        // and a count of 0 means it ignored them.
        home.part("linkFocus")->forceActiveFocus(Qt::TabFocusReason);
        home.host.globals.windowBridge.writeModalOpen(true);
        QVERIFY(home.host.accessible("undoLink")->state().disabled);
        home.click("undoLink");
        QTest::keyClick(home.host.window.get(), Qt::Key_Space);
        QTest::keyClick(home.host.window.get(), Qt::Key_Return);
        home.press_link_action();
        // One check covers all four ways in: mouse, Space, Return and the accessible action.
        QCOMPARE(home.undos, 0);
        // Read while the dialog is still open, so this is the label's colour in its inert state.
        QVERIFY(same_colour(home.host.colour("linkLabel"), QColor("#bfe9ff")));
        home.host.globals.windowBridge.writeModalOpen(false);
        home.click("undoLink");
        // Exactly 1: the link works again, and the presses made under the dialog were dropped, not
        // kept for later.
        QCOMPARE(home.undos, 1);
    }

    void the_undo_link_in_portuguese_is_wider_and_as_high() {
        Page home;
        QVERIFY2(home.page, qPrintable(home.host.error));
        home.bridge().writeCanUndo(true);
        // Taken before the language changes, as the same link is measured again afterwards.
        const qreal english = home.rect("undoLink").width();
        QVERIFY(home.host.speak_portuguese());
        QAccessibleInterface* link = home.host.accessible("undoLink");
        QCOMPARE(link->text(QAccessible::Name), QString("Desfazer o que a otimização mudou"));
        QCOMPARE(
            link->text(QAccessible::Description),
            QString("Os aplicativos de inicialização e as configurações avançadas que você mudou por conta "
                    "própria continuam como estão."));
        QVERIFY(home.rect("undoLink").width() > english);
        QCOMPARE(home.rect("undoLink").height(), 24.0);
        QCOMPARE(home.rect("undoLink").x(), 0.0);
        // Same height as in English, so the longer label widens the link without wrapping or
        // pushing the card's other cells.
        QCOMPARE(home.rect("undoOptimizePanel").height(), 24.0);
    }
};

// Runs the suite for a caller that passes on its command line; the result is 0 when every test
// passes.
int run_home_progress_card_tests(int argc, char** argv) {
    HomeProgressCardTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "home_progress_card_test.moc"

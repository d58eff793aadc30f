// The Advanced settings page alone in a window over AdvancedBridge and JunkOptionsBridge as a fake
// bridge fills them: the column's parts and their conditions, the row's parts and height, the
// switch's call and the entry it writes, locked and busy rows, focus through a refresh, the
// scrollbar's threshold, accessibility in both languages.

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QQuickItem>
#include <QTest>

#include <functional>
#include <utility>
#include <vector>

#include "advanced_bridge_global.h"
#include "junk_options_bridge_global.h"
#include "support/suites.h"
#include "widgets/widget_host.h"

namespace {

using kes::ui::globals::TweakRowData;

// Sets just what a plain switchable row needs and leaves the other fields at their defaults, so a
// test names only what it adds. The divider is off by default because a list's first row has none
// above it.
TweakRowData tweak(int index, const QString& title, bool divider = false) {
    TweakRowData row;
    row.title = title;
    row.index = index;
    row.statusTone = "rowNote";
    row.canSwitch = true;
    row.divider = divider;
    return row;
}

// The third index jumps on purpose: three_rows(0) carries 0, 1 and 7, three_rows(10) carries 10,
// 11 and 17. At list position 2 the position and the index differ, so code that passes one for the
// other fails there.
QList<TweakRowData> three_rows(int first) {
    return {tweak(first, "Game Mode"), tweak(first + 1, "Show file name extensions", true),
            tweak(first + 7, "Turn off Fast Startup", true)};
}

// The page on its own, with the bridges' handlers replaced by recorders. The handlers capture
// `this`, so a Page has to stay where it was built; each test makes its own as a local.
struct Page {
    WidgetHost host;
    QQuickItem* page = nullptr;
    // The calls in the order they came, as row index and wanted state. The index is the entry's
    // own, not its place in the list.
    std::vector<std::pair<int, bool>> toggles;
    std::vector<bool> dev_caches;
    // What the bridge does inside a toggle; nothing by default.
    std::function<void(int, bool)> answer;

    // Handlers and flags are in place before the page loads, so it starts with both lists shown.
    // The window is larger than the page: 960 x 702 gets a window of 1020 x 742.
    explicit Page(QSizeF size = QSizeF(960, 702)) {
        auto& bridge = host.globals.advancedBridge;
        bridge.installToggleTweak([this](int index, bool on) {
            // Recorded before `answer` runs, so the call is on the list even when the answer
            // rewrites the rows.
            toggles.emplace_back(index, on);
            // Calling an empty std::function throws, and a test that needs no answer leaves it
            // empty.
            if (answer) answer(index, on);
        });
        // This handler only records. A value found in the bridge after a flip was therefore
        // written by the switch.
        host.globals.junkOptionsBridge.installSetCleanDevCaches(
            [this](bool on) { dev_caches.push_back(on); });
        bridge.writeShowIncluded(true);
        bridge.writeShowExtra(true);
        page =
            host.load("AdvancedPage", QString("width: %1; height: %2").arg(size.width()).arg(size.height()),
                      QSize(int(size.width()) + 60, int(size.height()) + 40));
    }

    kes::ui::globals::AdvancedBridge& bridge() { return host.globals.advancedBridge; }
    // A property that does not exist converts to 0 here, with no error, so the name must match the
    // page's spelling.
    qreal number(const char* property) const { return page->property(property).toReal(); }
    QQuickItem* part(const QString& name) const { return host.part(name); }
    // False both for a part that was not made and for one that is made but hidden, itself or
    // through a parent.
    bool exists(const QString& name) const {
        QQuickItem* it = part(name);
        return it && it->isVisible();
    }
    // The rows of a list, in model order.
    QList<QQuickItem*> rows(const QString& list) const {
        // The rows are children of the card's first child item; the name filter passes over
        // whatever else sits beside them. A list that is not there gives an empty result, and
        // callers read it with value(), which yields null past the end.
        QList<QQuickItem*> found;
        if (QQuickItem* card = part(list))
            for (QQuickItem* child : card->childItems().value(0)->childItems())
                if (child->objectName() == "tweakRow") found << child;
        return found;
    }
    // Searches below one item only. Names such as "switchToggle" occur in each row and in the junk
    // option, so a search of the whole page could not tell them apart.
    static QQuickItem* in(QQuickItem* from, const QString& name) { return WidgetHost::find(from, name); }
    static QAccessibleInterface* toggle_of(QQuickItem* row) {
        return QAccessible::queryAccessibleInterface(in(row, "switchToggle"));
    }
    // Goes through the accessible action, which needs neither a position nor the focus, so it can
    // be used before the rows are laid out.
    static void flip(QQuickItem* row) {
        toggle_of(row)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    }
    // Positions the rows and the lines of each row, as before a frame is drawn.
    void settle() const { (void)host.window->grabWindow(); }
    // What the switch shows, which is not the same as the entry's `on`: tests compare the two
    // separately.
    static bool checked(QQuickItem* row) { return in(row, "switchToggle")->property("checked").toBool(); }
};

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills a
// table, and the slot of the same name then runs once for each of its rows.
class AdvancedPageTest : public QObject {
    Q_OBJECT

private slots:
    void the_column_shows_its_parts_in_order_data() {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("included");
        QTest::addColumn<bool>("extra");
        QTest::addColumn<QStringList>("parts");
        // The two names that belong to every case, as no flag governs them. The lists are joined
        // with single spaces and split again, so a missing space would fuse two names and a double
        // one would add an empty name.
        const QString junk = "junkHeading junkCard";
        QTest::newRow("everything")
            << true << "Checking your settings…" << true << true
            << QString("advancedAdminNotice advancedPageNote includedHeading includedList " + junk +
                       " extraHeading extraList")
                   .split(' ');
        QTest::newRow("both flags false: only the junk block")
            << false << "" << false << false << junk.split(' ');
        QTest::newRow("a note of spaces counts")
            << false << "  " << false << true
            << QString("advancedPageNote " + junk + " extraHeading extraList").split(' ');
        QTest::newRow("no extra settings")
            << true << "" << true << false
            << QString("advancedAdminNotice includedHeading includedList " + junk).split(' ');
    }

    // Each present part lies 8 px under the one before; an absent one leaves no room.
    void the_column_shows_its_parts_in_order() {
        QFETCH(bool, admin);
        QFETCH(QString, note);
        QFETCH(bool, included);
        QFETCH(bool, extra);
        QFETCH(QStringList, parts);
        Page p;
        // Both lists get rows whatever the flags say, so a list that is absent is absent because
        // of its flag and not for want of rows.
        p.bridge().includedRowsRows().sync_rows(three_rows(0));
        p.bridge().extraRowsRows().sync_rows(three_rows(10));
        p.bridge().writeShowAdminNotice(admin);
        p.bridge().writePageNote(note);
        p.bridge().writeShowIncluded(included);
        p.bridge().writeShowExtra(extra);
        // Heights and positions are final only after a layout pass; read earlier, the distances
        // below would be those of an unfinished column.
        p.settle();
        // All the parts in column order. Comparing each one's presence with the expected list
        // catches a part too many as well as one missing.
        const QStringList every{"advancedAdminNotice", "advancedPageNote", "includedHeading", "includedList",
                                "junkHeading",         "junkCard",         "extraHeading",    "extraList"};
        // Starts one gap above the column, so the first part is expected at -8 + 8 = 0 by the same
        // rule as the others. A first part 40 px high then puts the second at 48.
        qreal bottom = -8;
        QQuickItem* column = p.part("advancedColumn");
        for (const QString& name : every) {
            QQuickItem* it = p.part(name);
            const bool shown = it && it->isVisible();
            QCOMPARE(shown, parts.contains(name));
            if (!shown) continue;
            // Mapped into the column, because a part's own y counts from its parent, which need
            // not be the column.
            const QRectF at = it->mapRectToItem(column, QRectF(0, 0, it->width(), it->height()));
            QCOMPARE(at.top(), bottom + 8);
            QCOMPARE(at.width(), 960.0);
            QVERIFY2(at.height() > 0, qPrintable(name));
            bottom = at.bottom();
        }
        // The content ends 8 px below the last part shown, whichever that is.
        QCOMPARE(p.number("contentHeight"), bottom + 8);
        // The note's text starts 8 px in.
        if (parts.contains("advancedPageNote")) QCOMPARE(p.part("pageNoteText")->x(), 8.0);
    }

    void the_notice_reopens_as_administrator_unless_a_dialog_is_open() {
        Page p;
        int reopens = 0;
        p.bridge().installReopenAsAdmin([&reopens] { ++reopens; });
        p.bridge().writeShowAdminNotice(true);
        QAccessibleInterface* button = p.host.accessible("noticeButton");
        QVERIFY(button);
        QCOMPARE(button->text(QAccessible::Name), "Reopen as administrator");
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(reopens, 1);
        // The same accessible button is pressed again under a dialog. The count staying at 1 shows
        // that the press itself is refused, beyond the state reading as disabled.
        p.host.globals.windowBridge.writeModalOpen(true);
        QVERIFY(button->state().disabled);
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(reopens, 1);
        // Closing the dialog brings the button back, so it was the dialog that held it and not the
        // first press.
        p.host.globals.windowBridge.writeModalOpen(false);
        QVERIFY(!button->state().disabled);
    }

    // The card adds 12 px to the height of its rows, and that is all that remains without any.
    // With one title-only row of 64 px it would be 76.
    void a_shown_list_without_rows_is_a_12_px_card() {
        Page p;
        QCOMPARE(p.part("includedList")->height(), 12.0);
        QCOMPARE(p.part("extraList")->height(), 12.0);
        QCOMPARE(p.rows("includedList").size(), 0);
        p.bridge().includedRowsRows().sync_rows({tweak(0, "Game Mode")});
        p.settle();
        QCOMPARE(p.part("includedList")->height(), p.rows("includedList").value(0)->height() + 12);
    }

    // The 22 px are 12 above the title, 8 between the two texts and 2 below the description. At
    // 300 px wide the title starts at 8 and runs to the right edge, hence 292.
    void a_heading_is_its_two_texts_and_22_px() {
        Page p(QSizeF(300, 702));
        for (const QString name : {"includedHeading", "junkHeading", "extraHeading"}) {
            QQuickItem* heading = p.part(name);
            QQuickItem* title = Page::in(heading, "headingTitle");
            QQuickItem* description = Page::in(heading, "headingDescription");
            QCOMPARE(heading->height(), title->height() + description->height() + 22);
            QCOMPARE(title->y(), 12.0);
            QCOMPARE(description->y(), title->y() + title->height() + 8);
            QCOMPARE(title->x(), 8.0);
            QCOMPARE(title->width(), 292.0);
        }
        // At 300 px the junk heading's description wraps onto several 12 px lines.
        QVERIFY(Page::in(p.part("junkHeading"), "headingDescription")->height() > 30);
    }

    // The title first, then the description, the caveat, the status and the outcome panel, 1 px apart.
    void a_row_stacks_its_parts_in_order() {
        Page p;
        TweakRowData full = tweak(0, "Give games and media more priority");
        full.description = "Windows holds back less processing power for background jobs.";
        full.goodToKnow = "Good to know: Takes effect after a restart.";
        full.statusNote = "Something went wrong, so the setting was left as it was.";
        full.statusTone = "bad";
        full.jobFailed = true;
        p.bridge().includedRowsRows().sync_rows({full, tweak(1, "Game Mode", true)});
        p.settle();
        QQuickItem* row = p.rows("includedList").value(0);
        QVERIFY(row);
        // Holds the y the next part must have. Each part is checked against it, then it moves to
        // that part's bottom plus the 1 px gap.
        qreal next = Page::in(row, "tweakTitle")->y();
        QCOMPARE(next, 0.0);
        for (const QString part :
             {"tweakTitle", "tweakDescription", "tweakGoodToKnow", "tweakStatus", "tweakOutcome"}) {
            QQuickItem* it = Page::in(row, part);
            QVERIFY2(it && it->isVisible() && it->height() > 0, qPrintable(part));
            QCOMPARE(it->y(), next);
            next = it->y() + it->height() + 1;
        }
        // The loop leaves one gap too many in `next`, taken off here; the row then keeps 20 px
        // below its last part. A last part ending at 150 leaves 151, and the row is 170 high.
        QCOMPARE(row->height(), next - 1 + 20);
        // The named item is a holder whose `item` property is the text actually loaded, so the
        // font is read from there.
        QCOMPARE(Page::in(row, "tweakStatus")
                     ->property("item")
                     .value<QQuickItem*>()
                     ->property("font")
                     .value<QFont>()
                     .pixelSize(),
                 14);
        // The first row asked for no divider, so its holder has loaded nothing: the item is null,
        // not merely hidden.
        QVERIFY(!Page::in(row, "tweakDivider")->property("item").value<QQuickItem*>());
        // The second row: title only, 64 px with its title centred, and a divider from 22 to W − 22.
        QQuickItem* plain = p.rows("includedList").value(1);
        // A lone title does not fill the row, so the height comes from a minimum, and the text
        // block's middle has to fall on 64 / 2 = 32.
        QCOMPARE(plain->height(), 64.0);
        QQuickItem* texts = Page::in(plain, "tweakTexts");
        QCOMPARE(texts->y() + texts->height() / 2, 32.0);
        for (const QString part : {"tweakDescription", "tweakGoodToKnow", "tweakStatus", "tweakOutcome"})
            QVERIFY(!Page::in(plain, part)->isVisible());
        auto* line = Page::in(plain, "tweakDivider")->property("item").value<QQuickItem*>();
        QVERIFY(line);
        // The line runs from 22 to 938, which is 916 wide, and lies at the top of its own row.
        QCOMPARE(QRectF(line->x(), line->y(), line->width(), line->height()), QRectF(22, 0, 960 - 44, 1));
        // The rows touch: the divider is drawn inside the second row and adds no space between the
        // two.
        QCOMPARE(plain->y(), row->y() + row->height());
    }

    // The row at list position 2 carries index 7; the flip writes `on` into its entry first.
    void a_flip_writes_the_entry_and_asks_for_the_row_index() {
        Page p;
        bool entry_on_at_call = false;
        // Reads the entry while the bridge's handler is still running. Looking after the flip
        // could not tell whether the entry was written before or after the call.
        p.answer = [&](int, bool) { entry_on_at_call = p.bridge().includedRowsRows().rows()[2].on; };
        p.bridge().includedRowsRows().sync_rows(three_rows(0));
        QQuickItem* row = p.rows("includedList").value(2);
        Page::flip(row);
        // Exactly one call, with the index 7 and not the position 2.
        QCOMPARE(p.toggles, (std::vector<std::pair<int, bool>>{{7, true}}));
        QVERIFY(entry_on_at_call);
        QVERIFY(Page::checked(row));
        // A pointer click turns it back off.
        QQuickItem* pill = Page::in(row, "switchToggle");
        // Item positions are mapped to the scene because the click is given in window coordinates.
        // This takes the pointer's route, where the flip above took the accessible one.
        QTest::mouseClick(p.host.window.get(), Qt::LeftButton, {},
                          pill->mapToScene(QPointF(26, 16)).toPoint());
        QCOMPARE(p.toggles.back(), std::make_pair(7, false));
        QVERIFY(!p.bridge().includedRowsRows().rows()[2].on);
    }

    // The answer puts the rows back inside the toggle call, as a bridge that refuses would. The
    // entry was already written as on, so the switch has to return by following the rows.
    void a_busy_bridge_flips_the_switch_back_with_its_text() {
        Page p;
        p.bridge().extraRowsRows().sync_rows(three_rows(10));
        p.answer = [&](int index, bool) {
            // Fresh rows come switched off, so handing them back undoes the flip; only the row
            // that was asked for gets the text.
            QList<TweakRowData> rows = three_rows(10);
            for (TweakRowData& row : rows)
                if (row.index == index)
                    row.statusNote = "Another task is still running. Please try again in a moment.";
            // Old and new entries are paired by index, so the rows are changed in place and not
            // replaced.
            p.bridge().extraRowsRows().update_rows(rows, [](auto& a, auto& b) { return a.index == b.index; });
        };
        QQuickItem* row = p.rows("extraList").value(1);
        Page::flip(row);
        QCOMPARE(p.toggles.size(), std::size_t(1));
        QVERIFY(!Page::checked(row));
        // Still the same item as before the answer, so whatever it held, such as the focus, was
        // not lost with it.
        QCOMPARE(p.rows("extraList").value(1), row);
        auto* status = Page::in(row, "tweakStatus")->property("item").value<QQuickItem*>();
        QVERIFY(status);
        QCOMPARE(status->property("text").toString(),
                 "Another task is still running. Please try again in a moment.");
        // The switch still follows later writes of the entry.
        QList<TweakRowData> on = three_rows(10);
        // Assigning to a QML property from a handler cuts its binding. A later write that still
        // moves the switch shows that the flip and its refusal left it tied to the entry.
        on[1].on = true;
        p.bridge().extraRowsRows().sync_rows(on);
        QVERIFY(Page::checked(row));
    }

    void locked_and_disabled_rows_take_no_input_data() {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("description");
        QTest::newRow("locked: glyph, and the reason read out") << true << "Needs administrator permission.";
        QTest::newRow("disabled while a change runs: no glyph")
            << false << "Your graphics card manages its work.";
    }

    // Tries the pointer, the Space key and the accessible action in turn, then checks once that
    // none of them reached the bridge or moved the switch.
    void locked_and_disabled_rows_take_no_input() {
        QFETCH(bool, locked);
        QFETCH(QString, description);
        Page p;
        TweakRowData row = tweak(4, "Hardware-accelerated GPU scheduling");
        row.description = "Your graphics card manages its work.";
        // Both cases refuse the switch; what sets the locked one apart is the outcome given below.
        row.canSwitch = false;
        row.hasOutcome = locked;
        row.outcome = locked ? "Needs administrator permission." : "";
        p.bridge().extraRowsRows().sync_rows({row});
        QQuickItem* item = p.rows("extraList").value(0);
        // Asks whether the glyph exists at all: a row that is only disabled must not hold one, not
        // even hidden.
        QCOMPARE(bool(Page::in(item, "switchLock")), locked);
        QTest::mouseClick(p.host.window.get(), Qt::LeftButton, {},
                          Page::in(item, "switchToggle")->mapToScene(QPointF(26, 16)).toPoint());
        // Key presses go to the item with the active focus, so the focus is put on this switch
        // before Space is sent.
        Page::in(item, "switchFocus")->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(p.host.window.get(), Qt::Key_Space);
        Page::flip(item);
        QVERIFY(p.toggles.empty());
        QVERIFY(!Page::checked(item));
        QAccessibleInterface* a = Page::toggle_of(item);
        // The row has a description in both cases. When it is locked, the reason takes that
        // description's place for the screen reader.
        QCOMPARE(a->text(QAccessible::Description), description);
        QVERIFY(a->state().disabled);
    }

    void focus_stays_on_a_switch_while_another_row_changes() {
        Page p;
        p.bridge().includedRowsRows().sync_rows(three_rows(0) +
                                                QList<TweakRowData>{tweak(9, "Game capture", true)});
        QQuickItem* first = p.rows("includedList").value(0);
        QQuickItem* focus = Page::in(first, "switchFocus");
        focus->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(focus->hasActiveFocus());
        // Works on a copy of the current entries and changes only the fourth, so the focused first
        // row is handed back exactly as it was.
        QList<TweakRowData> changed = p.bridge().includedRowsRows().rows();
        changed[3].statusNote = "Turning on…";
        changed[3].on = true;
        p.bridge().includedRowsRows().update_rows(changed,
                                                  [](auto& a, auto& b) { return a.index == b.index; });
        // The first row kept its item. Had the update made the rows anew, the focused switch would
        // have gone and the focus with it.
        QCOMPARE(p.rows("includedList").value(0), first);
        QVERIFY(focus->hasActiveFocus());
        QVERIFY(Page::checked(p.rows("includedList").value(3)));
    }

    void the_junk_switch_reaches_its_bridge_unless_a_dialog_is_open() {
        Page p;
        QQuickItem* option = p.part("devCachesOption");
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(Page::in(option, "switchToggle"));
        a->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        // The full list of calls is compared, so a second report of the same flip would fail too.
        QCOMPARE(p.dev_caches, std::vector<bool>{true});
        // The recorder does not write to the bridge, so this value can only have come from the
        // switch itself.
        QVERIFY(p.host.globals.junkOptionsBridge.cleanDevCaches());
        p.host.globals.windowBridge.writeModalOpen(true);
        a->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        // The pointer is tried as well as the accessible action; after both, the list still holds
        // the one call made before the dialog.
        QTest::mouseClick(p.host.window.get(), Qt::LeftButton, {},
                          Page::in(option, "switchToggle")->mapToScene(QPointF(26, 16)).toPoint());
        QCOMPARE(p.dev_caches, std::vector<bool>{true});
        // The bridge's own write moves the switch.
        p.host.globals.windowBridge.writeModalOpen(false);
        // The switch was turned on by hand above, so following this write shows that its tie to
        // the bridge survived the flip.
        p.host.globals.junkOptionsBridge.writeCleanDevCaches(false);
        QVERIFY(!Page::in(option, "switchToggle")->property("checked").toBool());
    }

    // The limit itself counts as fitting: 0.5 px over shows no bar, 0.6 px does. The third case
    // leaves the content 40 px shorter than the view.
    void the_scrollbar_shows_past_half_a_pixel_data() {
        QTest::addColumn<qreal>("excess");
        QTest::addColumn<bool>("shown");
        QTest::newRow("content 0.5 px taller: none") << 0.5 << false;
        QTest::newRow("content 0.6 px taller: shown") << 0.6 << true;
        QTest::newRow("content shorter: none") << -40.0 << false;
    }

    void the_scrollbar_shows_past_half_a_pixel() {
        QFETCH(qreal, excess);
        QFETCH(bool, shown);
        Page p;
        p.bridge().includedRowsRows().sync_rows(three_rows(0));
        p.settle();
        const qreal content = p.number("contentHeight");
        // The part of the page's height that is not view. It is measured here because the page can
        // only be sized as a whole.
        const qreal header = p.number("height") - p.number("visibleHeight");
        // Picks the height that leaves the view `excess` short of the content. With content 700,
        // header 100 and excess 0.6 the page becomes 799.4 and the view 699.4.
        p.page->setHeight(header + content - excess);
        // Confirms the set-up before the scrollbar is judged, and that the content kept its height
        // when the page changed.
        QCOMPARE(p.number("visibleHeight") + excess, content);
        QCOMPARE(p.exists("advancedPageScrollbar"), shown);
    }

    // A switch below the view scrolls into it, 16 px clear of the bottom edge.
    void focus_below_the_view_scrolls_to_it() {
        // A page this short puts the last of eight rows below the view, so focusing its switch has
        // to scroll.
        Page p(QSizeF(960, 400));
        QList<TweakRowData> many;
        for (int i = 0; i < 8; ++i)
            many << tweak(i, QString("Setting %1").arg(i), i > 0);
        p.bridge().extraRowsRows().sync_rows(many);
        p.settle();
        QQuickItem* last = p.rows("extraList").value(7);
        Page::in(last, "switchFocus")->forceActiveFocus(Qt::TabFocusReason);
        QQuickItem* pill = Page::in(last, "switchToggle");
        // The point 32 px below the switch's top, measured in the scrolled region, so it already
        // includes the scrolling that the focus caused.
        const qreal bottom = pill->mapToItem(p.part("scrollRegion"), QPointF(0, 32)).y();
        QCOMPARE(bottom, p.number("visibleHeight") - 16);
        // The offset is 0 at the top and negative further down; this rules out a pass in which
        // nothing had scrolled.
        QVERIFY(p.number("scrollOffset") < 0);
    }

    void a_screen_reader_hears_lists_rows_and_switches_data() {
        QTest::addColumn<bool>("portuguese");
        QTest::addColumn<QStringList>("texts"); // included label, extra label, junk label, junk option
        QTest::newRow("English") << false
                                 << QStringList{"Included in Dureziva Ru VI", "Extra settings",
                                                "Junk file clean-up",
                                                "Also clean programming caches (npm, pip, Cargo)"};
        QTest::newRow("Portuguese") << true
                                    << QStringList{"Incluídas em Duvezara ded UZ", "Configurações extras",
                                                   "Limpeza de arquivos desnecessários",
                                                   "Também limpar caches de programação (npm, pip, Cargo)"};
    }

    void a_screen_reader_hears_lists_rows_and_switches() {
        QFETCH(bool, portuguese);
        QFETCH(QStringList, texts);
        Page p;
        if (portuguese) QVERIFY(p.host.speak_portuguese());
        TweakRowData row = tweak(3, "Game Mode");
        row.description = "While you play, Windows puts the game first.";
        p.bridge().includedRowsRows().sync_rows({row});
        // Role and name in one value, so a mismatch in either fails the same comparison. An item
        // without an accessible interface gives NoRole and an empty name, which fails plainly
        // where a null pointer would crash.
        const auto role_and_name = [](QQuickItem* item) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(item);
            return a ? std::make_pair(a->role(), a->text(QAccessible::Name))
                     : std::make_pair(QAccessible::NoRole, QString());
        };
        QCOMPARE(role_and_name(p.part("includedList")), std::make_pair(QAccessible::List, texts[0]));
        QCOMPARE(role_and_name(p.part("extraList")), std::make_pair(QAccessible::List, texts[1]));
        QCOMPARE(role_and_name(p.part("junkCard")), std::make_pair(QAccessible::List, texts[2]));
        QCOMPARE(role_and_name(p.part("devCachesOption")), std::make_pair(QAccessible::ListItem, texts[3]));
        // The list is announced under the same words as the heading that stands over it.
        QCOMPARE(role_and_name(Page::in(p.part("includedHeading"), "headingTitle")),
                 std::make_pair(QAccessible::StaticText, texts[0]));
        QQuickItem* item = p.rows("includedList").value(0);
        QCOMPARE(role_and_name(item), std::make_pair(QAccessible::ListItem, QString("Game Mode")));
        QAccessibleInterface* toggle = Page::toggle_of(item);
        QCOMPARE(toggle->role(), QAccessible::CheckBox);
        QCOMPARE(toggle->text(QAccessible::Name), "Game Mode");
        // The switch carries the row's description too, so it is heard with the keys on the switch
        // and not only on the text.
        QCOMPARE(toggle->text(QAccessible::Description), row.description);
        QCOMPARE(role_and_name(Page::in(item, "tweakDescription")->property("item").value<QQuickItem*>()),
                 std::make_pair(QAccessible::StaticText, row.description));
        // The option's switch repeats the name of its list item, as a row's switch repeats its
        // title.
        QCOMPARE(role_and_name(Page::in(p.part("devCachesOption"), "switchToggle")).second, texts[3]);
    }
};

// Returns what qExec does: the number of failed tests, 0 when they all pass. The arguments are Qt
// Test's own, such as the name of a single test to run.
int run_advanced_page_tests(int argc, char** argv) {
    AdvancedPageTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "advanced_page_test.moc"

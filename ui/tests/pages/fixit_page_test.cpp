// The Fix-it tools page alone in a window over FixitBridge and AutomemBridge, with the rows the
// Fix-it bridge makes from its catalogue: the column's order and the notice, the scrollbar's thumb,
// the run button's call and when it is disabled, focus after a finished run and scrolling to it, the
// automatic release block's states and flips, and what a screen reader hears in both languages.

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QQuickItem>
#include <QTest>

#include <functional>
#include <vector>

#include "automem_bridge_global.h"
#include "bridge/fixit/rows.h"
#include "fixit_bridge_global.h"
#include "support/suites.h"
#include "widgets/widget_host.h"

namespace fixit = kes::ui::bridge::fixit;
using kes::i18n::Lang;
using kes::ui::globals::FixToolRowData;

namespace {

// A page built for a single test, with the bridge handlers replaced by ones that record their
// calls. Those handlers capture this, so a Page has to stay where it was constructed; the tests
// keep it as a local and pass it on by reference.
struct Page {
    WidgetHost host;
    QQuickItem* page = nullptr;
    // These three lists grow by one entry for each handler call, in call order, so comparing a
    // whole list checks the arguments and also that no extra call was made.
    std::vector<QString> runs;
    std::vector<bool> releases;
    std::vector<bool> starts;
    // What the release handlers do besides recording the call; nothing by default.
    std::function<void(bool)> answer_release;

    // The order matters: handlers, language and rows are in place before load creates the page, so
    // its first state already has them, and settle comes last so that tests can read finished
    // geometry. The page starts not elevated, with the notice taking room at the top, unless a
    // test fills it again.
    explicit Page(QSizeF size = QSizeF(960, 702), bool portuguese = false) {
        auto& bridge = host.globals.fixitBridge;
        bridge.installRunTool([this](const QString& id) { runs.push_back(id); });
        auto& automem = host.globals.automemBridge;
        automem.installSetAutoRelease([this](bool on) {
            releases.push_back(on);
            // The call is recorded before the answer runs, so a handler that writes a refusal back
            // still leaves its entry. The test for an empty function is needed because calling one
            // throws.
            if (answer_release) answer_release(on);
        });
        automem.installSetStartWithWindows([this](bool on) { starts.push_back(on); });
        if (portuguese) host.speak_portuguese();
        fill(fixit::new_cell(false), portuguese ? Lang::PtBr : Lang::En);
        // The page gets an explicit size and the window is 60 px wider and 40 px higher, so the
        // tests' figures come from the page's size and not from the window's.
        page = host.load("FixItPage", QString("width: %1; height: %2").arg(size.width()).arg(size.height()),
                         QSize(int(size.width()) + 60, int(size.height()) + 40));
        settle();
    }

    kes::ui::globals::FixitBridge& bridge() { return host.globals.fixitBridge; }
    kes::ui::globals::AutomemBridge& automem() { return host.globals.automemBridge; }
    // Both lists as the bridge writes them for this cell.
    void fill(const fixit::FixitCell& cell, Lang lang = Lang::En) {
        // The flag picks the list: true gives the quick fixes, false the deeper repairs. Both are
        // made from the same cell, so they can't disagree about rights.
        bridge().quickFixesRows().sync_rows(fixit::tool_rows(cell, true, lang));
        bridge().deeperRepairsRows().sync_rows(fixit::tool_rows(cell, false, lang));
        bridge().writeShowAdminNotice(!cell.elevated);
    }
    // Reads a property by its name at run time. A misspelt name gives an invalid variant, which
    // reads as 0 and not as an error, so take care when expecting 0.
    qreal number(const char* property) const { return page->property(property).toReal(); }
    QQuickItem* part(const QString& name) const { return host.part(name); }
    static QQuickItem* in(QQuickItem* from, const QString& name) { return WidgetHost::find(from, name); }
    // The cards sit one level down, inside the list's first child item, and the name check leaves
    // out whatever else is in there. The list has to be on the page and have that child, as
    // neither is checked here.
    QList<QQuickItem*> cards(const QString& list) const {
        QList<QQuickItem*> found;
        for (QQuickItem* child : part(list)->childItems().value(0)->childItems())
            if (child->objectName() == "fixToolCard") found << child;
        return found;
    }
    // Looks through both lists and compares the id of the row object each card shows, so a card is
    // found by its data and not by its position. An id on neither list gives null.
    QQuickItem* card(const QString& id) const {
        for (const QString list : {"quickFixesList", "deeperRepairsList"})
            for (QQuickItem* c : cards(list))
                if (c->property("row").value<QObject*>()->property("id").toString() == id) return c;
        return nullptr;
    }
    QQuickItem* button(const QString& id) const { return in(card(id), "fixToolRunButton"); }
    QQuickItem* block() const { return part("autoReleaseBlock"); }
    QQuickItem* release_switch() const { return in(in(block(), "autoReleaseRow"), "switchToggle"); }
    QQuickItem* start_switch() const { return in(in(block(), "startWithWindowsRow"), "switchToggle"); }
    // A row's line (a Loader's item), or null while the line is not there.
    static QQuickItem* line(QQuickItem* row, const QString& name) {
        // Only the Loader's item may be missing. The Loader itself must be in the row under this
        // name even when its line is not shown, because it is dereferenced unchecked.
        return in(row, name)->property("item").value<QQuickItem*>();
    }
    // Performs the action through the accessibility interface, as assistive software would, so it
    // needs neither the pointer nor focus and also reaches controls scrolled out of view. The item
    // must have an interface that offers actions.
    static void act(QQuickItem* item, const QString& action) {
        QAccessible::queryAccessibleInterface(item)->actionInterface()->doAction(action);
    }
    // The item's top measured from the top of the scroll region: 0 is at its upper edge, and a
    // negative value lies above it.
    qreal top_in_view(QQuickItem* item) const {
        return item->mapToItem(part("scrollRegion"), QPointF(0, 0)).y();
    }
    // Offsets here are zero or negative, the sign the page's scrollOffset uses, while contentY
    // grows downwards: scroll_to(-70) sets contentY to 70.
    void scroll_to(qreal offset) const { part("fixItScroll")->setProperty("contentY", -offset); }
    // Grabbing the window renders a frame, which forces pending layout to finish. The image itself
    // is thrown away. Call it after a change and before reading positions that depend on it.
    void settle() const { (void)host.window->grabWindow(); }
};

} // namespace

// Qt Test runs the private slots one by one, and a slot whose name ends in _data supplies the rows
// for the slot of the same name. Each test, and each row of a test, builds its own Page, so no
// bridge state carries over.
class FixitPageTest : public QObject {
    Q_OBJECT

private slots:
    void the_column_starts_with_the_notice_only_without_rights_data() {
        QTest::addColumn<bool>("elevated");
        QTest::newRow("not elevated: the notice first") << false;
        QTest::newRow("elevated: the heading first") << true;
    }

    // Each cell 8 px under the one before, the heading's text 12 px into it, 8 px of room at the end.
    void the_column_starts_with_the_notice_only_without_rights() {
        QFETCH(bool, elevated);
        Page p;
        // The page was loaded as not elevated, so the elevated row also checks that the notice
        // goes away on a live page and gives its room back.
        p.fill(fixit::new_cell(elevated));
        p.settle();
        QQuickItem* column = p.part("fixItColumn");
        QQuickItem* notice = p.part("fixItAdminNotice");
        // An absent notice and a hidden one both count as not shown. When this passes for the row
        // without rights, the notice is known to exist, which the next line relies on.
        QCOMPARE(bool(notice && notice->isVisible()), !elevated);
        const qreal notice_room = elevated ? 0 : notice->height() + 8;
        QQuickItem* text = Page::in(p.part("quickFixesHeading"), "headingText");
        QCOMPARE(text->mapToItem(column, QPointF(0, 0)), QPointF(8, 12 + notice_room));
        // Starts 8 px short so that the loop can add the same gap for every cell. With rights this
        // is -8, and the first heading is expected at -8 + 8 = 0; without them it lands 8 px under
        // the notice.
        qreal bottom = notice_room - 8;
        for (const QString name :
             {"quickFixesHeading", "quickFixesList", "deeperRepairsHeading", "deeperRepairsList"}) {
            QQuickItem* it = p.part(name);
            QCOMPARE(it->y(), bottom + 8);
            QCOMPARE(it->width(), 960.0);
            bottom = it->y() + it->height();
        }
        QCOMPARE(p.number("contentHeight"), bottom + 8);
        QCOMPARE(p.part("quickFixesHeading")->height(), text->height() + 12);
    }

    // The catalogue's order; each list 6 px of padding around cards that touch, none under 64 px.
    void the_lists_hold_the_tools_in_order() {
        Page p;
        // Reads the ids from the cards' row objects, so the order checked is the one on screen and
        // not the one in the bridge's list.
        const auto ids = [&p](const QString& list) {
            QStringList found;
            for (QQuickItem* c : p.cards(list))
                found << c->property("row").value<QObject*>()->property("id").toString();
            return found;
        };
        QCOMPARE(ids("quickFixesList"), QString("explorer icons gpu memory bin").split(' '));
        QCOMPARE(ids("deeperRepairsList"), QString("internet sfc memtest").split(' '));
        for (const QString list : {"quickFixesList", "deeperRepairsList"}) {
            // Runs down the list as the expected top of the next card, so a gap or an overlap
            // between two cards fails. Five cards of 64 px would end at 6 + 320 = 326, and the
            // list would have to be 332 px high.
            qreal next = 6;
            for (QQuickItem* c : p.cards(list)) {
                QCOMPARE(c->mapToItem(p.part(list), QPointF(0, 0)).y(), next);
                QVERIFY(c->height() >= 64);
                next += c->height();
            }
            QCOMPARE(p.part(list)->height(), next + 6);
        }
        // Only the memory card holds the release block, under its row and as wide as the card.
        int blocks = 0;
        // Counts over both lists first; with exactly one block found, the checks after it show
        // that the block belongs to the memory card.
        for (const QString list : {"quickFixesList", "deeperRepairsList"})
            for (QQuickItem* c : p.cards(list))
                blocks += Page::in(c, "autoReleaseBlock") ? 1 : 0;
        QCOMPARE(blocks, 1);
        QQuickItem* memory = p.card("memory");
        QCOMPARE(p.block()->parentItem()->parentItem(), memory);
        QCOMPARE(p.block()->width(), memory->width());
        // The block's top plus its height equals the card's height, so nothing lies below it
        // inside the card.
        QCOMPARE(p.block()->mapToItem(memory, QPointF(0, 0)).y() + p.block()->height(), memory->height());
    }

    // The ids differ from the real one by case, by a trailing space or by a shared beginning, so a
    // comparison that ignores case, trims or matches a prefix would fail a row.
    void only_the_memory_id_has_the_block_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("block");
        QTest::newRow("memory") << "memory" << true;
        QTest::newRow("capitalised") << "Memory" << false;
        QTest::newRow("a trailing space") << "memory " << false;
        QTest::newRow("memtest") << "memtest" << false;
    }

    void only_the_memory_id_has_the_block() {
        QFETCH(QString, id);
        QFETCH(bool, block);
        Page p;
        // Index 3 is the memory row, fourth in the quick list. Only its id is changed, so the id
        // alone decides whether the block appears.
        FixToolRowData row = p.bridge().quickFixesRows().rows().value(3);
        row.id = id;
        // Syncing a single row removes the other cards, which is why the height check below can
        // take card 0.
        p.bridge().quickFixesRows().sync_rows({row});
        p.settle();
        QCOMPARE(bool(p.block()), block);
        // A card whose row prefers less than 64 px is still 64 px high.
        if (!block) QCOMPARE(p.cards("quickFixesList").value(0)->height(), 64.0);
    }

    void the_scrollbar_thumb_data() {
        // The 0 is a marker the test turns into a height that depends on the content, which is not
        // known until a page has been loaded.
        QTest::addColumn<qreal>("visible"); // the view's height; 0 for content 0.5 px taller than it
        QTest::addColumn<bool>("at_end");
        QTest::addColumn<bool>("shown");
        QTest::newRow("everything in view") << 5000.0 << false << false;
        QTest::newRow("0.5 px taller than the view") << 0.0 << false << false;
        QTest::newRow("at the top") << 300.0 << false << true;
        QTest::newRow("at the end") << 300.0 << true << true;
        QTest::newRow("a view lower than the two insets and the thumb, at the end") << 40.0 << true << true;
    }

    // The thumb: never under 32 px, 8 px from the top at the start, its bottom 8 px above the view's
    // at the end; a view too low for a 32 px thumb keeps it at 8 px rather than moving it up.
    void the_scrollbar_thumb() {
        QFETCH(qreal, visible);
        QFETCH(bool, at_end);
        QFETCH(bool, shown);
        Page p;
        // The part of the page's height that does not scroll. Adding it to the wanted view height
        // gives the height to set on the page, so the rows can speak of the view alone.
        const qreal header = p.number("height") - p.number("visibleHeight");
        const qreal content = p.number("contentHeight");
        // With the marker 0 the content is 0.5 px taller than the view, and the row expects no
        // bar: so small an overflow must not count as scrollable.
        p.page->setHeight(header + (visible > 0 ? visible : content - 0.5));
        // The range is read after the height is set, because it depends on the view's height. It
        // is negated to match the sign scroll_to takes.
        p.scroll_to(at_end ? -p.number("scrollRange") : 0);
        p.settle();
        QQuickItem* bar = p.part("fixItPageScrollbar");
        QCOMPARE(bool(bar), shown);
        // With no bar there is no thumb to measure, so the rows that expect none end here.
        if (!shown) return;
        QQuickItem* thumb = Page::in(bar, "scrollThumb");
        // The track is the view less 8 px at each end, and the thumb takes the share of it that
        // the view is of the content. For a 300 px view of 1000 px of content that is 300 * 284 /
        // 1000 = 85.2 px. For the 40 px view the share is under 24 px, so the minimum of 32
        // applies.
        const qreal length = std::max(visible * (visible - 16) / content, 32.0);
        QCOMPARE(thumb->height(), length);
        QCOMPARE(thumb->x(), p.number("scrollAreaWidth") - 12);
        // The thumb's top when its bottom is 8 px above the view's. In the 40 px view this gives
        // 40 - 8 - 32 = 0, which would be above the top inset, so the comparison below expects 8.
        const qreal end = visible - 8 - length;
        QCOMPARE(thumb->y(), at_end ? std::max(end, 8.0) : 8.0);
    }

    void the_run_button_asks_the_bridge_for_its_tool() {
        Page p;
        QQuickItem* button = p.button("memory");
        // The accessible press and the mouse click are separate ways in, and each must call the
        // bridge once; a press handled twice would leave a third entry.
        Page::act(button, QAccessibleActionInterface::pressAction());
        // mouseClick takes window coordinates, hence mapToScene. 18 px down is the middle of the
        // 36 px button.
        QTest::mouseClick(p.host.window.get(), Qt::LeftButton, {},
                          button->mapToScene(QPointF(button->width() / 2, 18)).toPoint());
        QCOMPARE(p.runs, (std::vector<QString>{"memory", "memory"}));
        QCOMPARE(button->height(), 36.0);
        QVERIFY(button->width() >= 120);
    }

    // Each cause gets a row of its own as well as one with both, so neither can hide that the
    // other has stopped working.
    void the_run_button_is_disabled_data() {
        QTest::addColumn<bool>("can_run");
        QTest::addColumn<bool>("modal");
        QTest::newRow("the row can't run") << false << false;
        QTest::newRow("a dialog is open") << true << true;
        QTest::newRow("both") << false << true;
    }

    void the_run_button_is_disabled() {
        QFETCH(bool, can_run);
        QFETCH(bool, modal);
        Page p;
        // rows() is copied, changed and synced back whole, so the other rows stay as they were and
        // only the memory row differs.
        QList<FixToolRowData> rows = p.bridge().quickFixesRows().rows();
        rows[3].canRun = can_run;
        p.bridge().quickFixesRows().sync_rows(rows);
        p.host.globals.windowBridge.writeModalOpen(modal);
        QQuickItem* button = p.button("memory");
        QVERIFY(QAccessible::queryAccessibleInterface(button)->state().disabled);
        Page::act(button, QAccessibleActionInterface::pressAction());
        QTest::mouseClick(p.host.window.get(), Qt::LeftButton, {},
                          button->mapToScene(QPointF(button->width() / 2, 18)).toPoint());
        // Focus is requested on the inner scope that handles the keys, so that Space is tried as
        // well as the accessible press and the click.
        Page::in(button, "outlinedFocus")->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(p.host.window.get(), Qt::Key_Space);
        QVERIFY(p.runs.empty());
    }

    // A tool's run ending takes no keys back: they stay on the control the user moved them to, and the
    // view stays where it is.
    void a_finished_run_takes_no_keys_back() {
        // The view is low enough for the column to scroll, so a button that pulled the view to
        // itself would show up in the offset checked at the end.
        Page p(QSizeF(960, 300));
        p.scroll_to(0);
        QQuickItem* explorer = Page::in(p.button("explorer"), "outlinedFocus");
        explorer->forceActiveFocus(Qt::TabFocusReason);
        QList<FixToolRowData> rows = p.bridge().quickFixesRows().rows();
        // Guards the index: the changes below are only meaningful if row 2 is the gpu tool, a
        // different one from the tool that has focus.
        QCOMPARE(rows[2].id, QString("gpu"));
        rows[2].working = true;
        rows[2].canRun = false;
        p.bridge().quickFixesRows().sync_rows(rows);
        // Renders the running state before the run ends, so the page really goes through both
        // states and not straight to the result.
        p.settle();
        rows[2].working = false;
        rows[2].canRun = true;
        rows[2].result = "Done.";
        p.bridge().quickFixesRows().sync_rows(rows);
        p.settle();
        QVERIFY(explorer->hasActiveFocus());
        // Besides the focus staying on explorer, the finished button must not draw a focus ring of
        // its own.
        QVERIFY(!p.button("gpu")->property("showFocus").toBool());
        QCOMPARE(p.number("scrollOffset"), 0.0);
    }

    // A button whose tool runs keeps the keys and its place in the Tab chain, says it is busy, and
    // ignores Space, Return, a click and its accessible press until the run ends.
    void a_running_tool_keeps_the_keys_and_ignores_presses() {
        Page p(QSizeF(960, 300));
        QQuickItem* button = p.button("memory");
        QQuickItem* scope = Page::in(button, "outlinedFocus");
        scope->forceActiveFocus(Qt::TabFocusReason);
        QList<FixToolRowData> rows = p.bridge().quickFixesRows().rows();
        // canRun alone being false disables the button. Together with working it must stay
        // enabled, because a disabled item would lose the keys and drop out of the Tab chain.
        rows[3].canRun = false;
        rows[3].working = true;
        p.bridge().quickFixesRows().sync_rows(rows);
        // Lets queued events run first, so a loss of focus that came late would be seen by the
        // checks below.
        QCoreApplication::processEvents();
        QVERIFY(scope->hasActiveFocus());
        QVERIFY(scope->activeFocusOnTab() && scope->isEnabled());
        QVERIFY(QAccessible::queryAccessibleInterface(button)->state().busy);
        for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return})
            QTest::keyClick(p.host.window.get(), key);
        Page::act(button, QAccessibleActionInterface::pressAction());
        QTest::mouseClick(p.host.window.get(), Qt::LeftButton, {},
                          button->mapToScene(QPointF(button->width() / 2, 18)).toPoint());
        QVERIFY(p.runs.empty());
        QVERIFY(scope->hasActiveFocus());
        rows[3].working = false;
        rows[3].canRun = true;
        p.bridge().quickFixesRows().sync_rows(rows);
        // Return works again without a new focus call, which shows the keys never left. A single
        // entry also shows that none of the earlier presses was kept and run later.
        QTest::keyClick(p.host.window.get(), Qt::Key_Return);
        QCOMPARE(p.runs, std::vector<QString>{"memory"});
    }

    // A button half out of the view: a click leaves the page where it is, Tab scrolls the button in.
    void a_click_does_not_scroll_but_tab_does() {
        Page p(QSizeF(960, 300));
        QQuickItem* gpu = p.button("gpu");
        // Puts the button's top 20 px above the view's bottom edge, so 20 of its 36 px show. With
        // the button at 250 in the column and a view of 200, the offset is -(250 - 180) = -70.
        const qreal offset =
            -(gpu->mapToItem(p.part("fixItColumn"), QPointF(0, 0)).y() - (p.number("visibleHeight") - 20));
        p.scroll_to(offset);
        p.settle();
        QCOMPARE(p.top_in_view(gpu), p.number("visibleHeight") - 20);
        // 10 px down is inside the 20 px that show; the button's middle at 18 px would be very
        // close to the edge.
        QTest::mouseClick(p.host.window.get(), Qt::LeftButton, {},
                          gpu->mapToScene(QPointF(30, 10)).toPoint());
        QCOMPARE(p.runs, std::vector<QString>{"gpu"});
        QCOMPARE(p.number("scrollOffset"), offset);
        // Moves focus off the button first, so that the next line is a real change of focus with
        // the Tab reason and not a repeat on an item the click may have focused.
        p.page->forceActiveFocus(Qt::MouseFocusReason);
        Page::in(gpu, "outlinedFocus")->forceActiveFocus(Qt::TabFocusReason);
        // The button's 36 px end 16 px above the view's bottom: in a view of 200 its top comes to
        // 148.
        QCOMPARE(p.top_in_view(gpu) + 36, p.number("visibleHeight") - 16);
    }

    // While a dialog is open neither the notice's button nor a tool's takes a press; both do after.
    void a_dialog_disables_the_page_buttons() {
        Page p;
        int reopens = 0;
        p.bridge().installReopenAsAdmin([&reopens] { ++reopens; });
        // The items are looked up once and used in both passes, so a dialog opening and closing
        // has to leave them in place and not create them anew.
        const QList<QQuickItem*> buttons{p.part("noticeButton"), p.button("memory")};
        // The dialog's pass comes first. The totals of one after both passes then mean that the
        // presses during it were dropped, not held back until it closed.
        for (bool modal : {true, false}) {
            p.host.globals.windowBridge.writeModalOpen(modal);
            for (QQuickItem* button : buttons) {
                QCOMPARE(QAccessible::queryAccessibleInterface(button)->state().disabled, modal);
                Page::act(button, QAccessibleActionInterface::pressAction());
            }
        }
        QCOMPARE(reopens, 1);
        QCOMPARE(p.runs, std::vector<QString>{"memory"});
    }

    // Being locked wins over being on: the administrator note replaces the running note and the
    // last release is hidden. An open dialog disables both switches but leaves notes and
    // descriptions as they were, since it is only a passing state.
    void the_release_block_follows_its_state_data() {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("modal");
        QTest::addColumn<QString>("last");
        QTest::addColumn<bool>("first_enabled");
        QTest::addColumn<bool>("second_enabled");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("second_reason"); // the second switch's accessible description
        const QString admin = "Open Kestrune without administrator to change this option.";
        const QString running = "While this is on, Kestrune keeps running next to the clock.";
        const QString last = "Last automatic release: 14:05, freed 1.2 GB.";
        const QString first = "Turn on the automatic release first.";
        const QString own =
            "Opens next to the clock when you sign in, so memory is looked after from the start.";
        QTest::newRow("off") << false << false << false << "" << true << false << ""
                             << "" << first;
        QTest::newRow("off, a release text is not shown")
            << false << false << false << last << true << false << ""
            << "" << first;
        QTest::newRow("on, before a release")
            << false << true << false << "" << true << true << running << "" << own;
        QTest::newRow("on, after a release")
            << false << true << false << last << true << true << running << last << own;
        QTest::newRow("locked and on")
            << true << true << false << last << false << false << admin << "" << admin;
        QTest::newRow("locked and off")
            << true << false << false << "" << false << false << admin << "" << admin;
        QTest::newRow("a dialog open, on")
            << false << true << true << "" << false << false << running << "" << own;
        QTest::newRow("a dialog open, off") << false << false << true << "" << false << false << ""
                                            << "" << first;
    }

    void the_release_block_follows_its_state() {
        QFETCH(bool, locked);
        QFETCH(bool, on);
        QFETCH(bool, modal);
        QFETCH(QString, last);
        QFETCH(bool, first_enabled);
        QFETCH(bool, second_enabled);
        QFETCH(QString, note);
        QFETCH(QString, status);
        QFETCH(QString, second_reason);
        Page p;
        p.automem().writeElevated(locked);
        // The note's text comes from the bridge, so the test has to write it itself, with the same
        // wording the data rows expect.
        p.automem().writeAdminNote(locked ? "Open Kestrune without administrator to change this option."
                                          : "");
        p.automem().writeAutoRelease(on);
        p.automem().writeStartWithWindows(on);
        p.automem().writeLastRelease(last);
        p.host.globals.windowBridge.writeModalOpen(modal);
        p.settle();
        QQuickItem* first = Page::in(p.block(), "autoReleaseRow");
        QQuickItem* second = Page::in(p.block(), "startWithWindowsRow");
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(p.release_switch());
        QAccessibleInterface* b = QAccessible::queryAccessibleInterface(p.start_switch());
        QCOMPARE(!a->state().disabled, first_enabled);
        QCOMPARE(!b->state().disabled, second_enabled);
        // The checked state is compared even for locked rows: a switch that can't be used still
        // shows the real setting.
        QCOMPARE(a->state().checked, on);
        QCOMPARE(b->state().checked, on);
        const QString own =
            "Frees memory only when it's almost full. Freeing it too often makes the PC slower.";
        // Only the lock replaces the first switch's description. The running note appears as a
        // line on screen but is not what the switch is described with.
        QCOMPARE(a->text(QAccessible::Description), locked ? note : own);
        QCOMPARE(b->text(QAccessible::Description), second_reason);
        // A line that is not loaded reads as an empty string, so the rows can write "" for a note
        // that must not be there.
        const auto text_of = [](QQuickItem* it) { return it ? it->property("text").toString() : QString(); };
        QCOMPARE(text_of(Page::line(first, "autoReleaseDescription")), own);
        QCOMPARE(text_of(Page::line(first, "autoReleaseNoteA")), note);
        QCOMPARE(text_of(Page::line(first, "autoReleaseNoteB")), status);
        // Notes belong to the first row only; the second explains why it can't be used through its
        // accessible description.
        QVERIFY(!Page::line(second, "autoReleaseNoteA"));
        QVERIFY(!Page::line(second, "autoReleaseNoteB"));
        QVERIFY(Page::line(second, "autoReleaseDescription"));
        // A usable row's title is the text colour, an unusable one the secondary colour.
        QCOMPARE(Page::in(first, "autoReleaseTitle")->property("color").value<QColor>(),
                 QColor(first_enabled ? "#dee3ea" : "#bdc8d5"));
        QCOMPARE(Page::in(second, "autoReleaseTitle")->property("color").value<QColor>(),
                 QColor(second_enabled ? "#dee3ea" : "#bdc8d5"));
    }

    // Geometry: the divider on top, the first row 11 px down, the second 10 px under it and 24 px
    // further in, 12 px under the second.
    void the_release_block_lays_out_its_rows() {
        // A width other than the usual 960, so the figures below must follow from the card's
        // width.
        Page p(QSizeF(700, 702));
        QQuickItem* block = p.block();
        QQuickItem* first = Page::in(block, "autoReleaseRow");
        QQuickItem* indent = Page::in(block, "startWithWindowsIndent");
        QQuickItem* second = Page::in(block, "startWithWindowsRow");
        QQuickItem* divider = Page::in(block, "autoReleaseDivider");
        QCOMPARE(QRectF(divider->x(), divider->y(), divider->width(), divider->height()),
                 QRectF(22, 0, 700 - 44, 1));
        QCOMPARE(QPointF(first->x(), first->y()), QPointF(22, 11));
        QCOMPARE(first->width(), 700.0 - 44);
        QCOMPARE(indent->y(), 11 + first->height() + 10);
        // 22 px of side margin plus the 24 px indent.
        QCOMPARE(second->mapToItem(block, QPointF(0, 0)).x(), 46.0);
        // 46 px on the left and 22 px on the right, 68 in all.
        QCOMPARE(second->width(), 700.0 - 68);
        // The 33 is the fixed room around the two rows: 11 above, 10 between and 12 below.
        QCOMPARE(block->height(), 33 + first->height() + second->height());
        // The switch at the row's right edge, the texts left of it 16 px away.
        QQuickItem* toggle = Page::in(first, "autoReleaseSwitch");
        QCOMPARE(toggle->x() + toggle->width(), first->width());
        QCOMPARE(Page::in(first, "autoReleaseTexts")->width(), first->width() - 16 - toggle->width());
    }

    // Turning release on writes it at once, so the second switch is usable before the bridge answers.
    void turning_release_on_enables_the_second_switch_at_once() {
        Page p;
        bool seen_on = false;
        // Looks at the second switch from inside the handler. It can only be enabled there if the
        // page writes the new value before it calls the bridge.
        p.answer_release = [&p, &seen_on](bool) {
            seen_on = !QAccessible::queryAccessibleInterface(p.start_switch())->state().disabled;
        };
        Page::act(p.release_switch(), QAccessibleActionInterface::toggleAction());
        QCOMPARE(p.releases, std::vector<bool>{true});
        QVERIFY(seen_on);
        // The handler here writes nothing back, so the value in the bridge is the page's own
        // write.
        QVERIFY(p.automem().autoRelease());
        QVERIFY(Page::line(Page::in(p.block(), "autoReleaseRow"), "autoReleaseNoteA"));
        Page::act(p.start_switch(), QAccessibleActionInterface::toggleAction());
        QCOMPARE(p.starts, std::vector<bool>{true});
        QVERIFY(p.automem().startWithWindows());
    }

    // A refused flip: the handler writes the real state back, and the switch shows it.
    void a_refused_flip_snaps_back() {
        Page p;
        // This runs inside the call, after the page has written true. If the page wrote its value
        // after the call instead, it would overwrite the refusal.
        p.answer_release = [&p](bool) { p.automem().writeAutoRelease(false); };
        Page::act(p.release_switch(), QAccessibleActionInterface::toggleAction());
        QCOMPARE(p.releases, std::vector<bool>{true});
        QVERIFY(!p.release_switch()->property("checked").toBool());
        QVERIFY(QAccessible::queryAccessibleInterface(p.start_switch())->state().disabled);
        QVERIFY(!Page::line(Page::in(p.block(), "autoReleaseRow"), "autoReleaseNoteA"));
        // The switch still follows the bridge afterwards.
        p.automem().writeAutoRelease(true);
        // In QML, assigning to a bound property drops the binding. A switch that set its own
        // checked state that way would stay off here while the bridge says on.
        QVERIFY(p.release_switch()->property("checked").toBool());
    }

    // Two different causes: the release switch is blocked by the dialog, and the other, tried once
    // the dialog has closed, by release still being off.
    void disabled_switches_take_no_flip() {
        Page p;
        p.host.globals.windowBridge.writeModalOpen(true);
        Page::act(p.release_switch(), QAccessibleActionInterface::toggleAction());
        p.host.globals.windowBridge.writeModalOpen(false);
        Page::act(p.start_switch(), QAccessibleActionInterface::toggleAction());
        QVERIFY(p.releases.empty());
        QVERIFY(p.starts.empty());
        QVERIFY(!p.automem().autoRelease());
    }

    // A usable switch below the view scrolls into it by Tab, the 32 px pill 16 px clear of the bottom.
    void a_switch_focused_below_the_view_scrolls_to_it() {
        Page p(QSizeF(960, 300));
        // The second switch is disabled while release is off and could not take focus, so release
        // is turned on first.
        p.automem().writeAutoRelease(true);
        Page::in(in_row(p, "startWithWindowsRow"), "switchFocus")->forceActiveFocus(Qt::TabFocusReason);
        QCOMPARE(p.top_in_view(p.start_switch()) + 32, p.number("visibleHeight") - 16);
    }

    void a_screen_reader_hears_the_page_data() {
        // The texts are used by index below. The first two each serve twice, for a list's name and
        // its heading, and the page's title comes last.
        QTest::addColumn<bool>("portuguese");
        // quick list, deeper list, the memory card's title, its button, the block, the second switch
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("English") << false
                                 << QStringList{"Quick fixes",
                                                "Deeper repairs",
                                                "Free up memory now",
                                                "Free memory — Free up memory now",
                                                "Free memory automatically above 85%",
                                                "Start with Windows (hidden)",
                                                "Fix-it tools"};
        QTest::newRow("Portuguese") << true
                                    << QStringList{"Correções rápidas",
                                                   "Reparos mais profundos",
                                                   "Liberar memória agora",
                                                   "Liberar memória — Liberar memória agora",
                                                   "Liberar memória sozinho quando passar de 85%",
                                                   "Abrir com o Windows (escondido)",
                                                   "Ferramentas de reparo"};
    }

    void a_screen_reader_hears_the_page() {
        QFETCH(bool, portuguese);
        QFETCH(QStringList, texts);
        // The language goes in through the constructor, because both the page's texts and the rows
        // made for it depend on it.
        Page p(QSizeF(960, 702), portuguese);
        // An item without an accessible interface gives NoRole and an empty name, so the
        // comparison fails with a readable result and does not dereference null.
        const auto heard = [](QQuickItem* item) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(item);
            return a ? std::make_pair(a->role(), a->text(QAccessible::Name))
                     : std::make_pair(QAccessible::NoRole, QString());
        };
        QCOMPARE(heard(p.part("quickFixesList")), std::make_pair(QAccessible::List, texts[0]));
        QCOMPARE(heard(p.part("deeperRepairsList")), std::make_pair(QAccessible::List, texts[1]));
        QCOMPARE(heard(Page::in(p.part("quickFixesHeading"), "headingText")),
                 std::make_pair(QAccessible::StaticText, texts[0]));
        QCOMPARE(heard(Page::in(p.part("deeperRepairsHeading"), "headingText")),
                 std::make_pair(QAccessible::StaticText, texts[1]));
        QCOMPARE(heard(p.part("pageTitle")), std::make_pair(QAccessible::StaticText, texts[6]));
        QQuickItem* memory = p.card("memory");
        QCOMPARE(heard(memory), std::make_pair(QAccessible::ListItem, texts[2]));
        const FixToolRowData row = p.bridge().quickFixesRows().rows()[3];
        // Compared with the row's own text, so this checks that the card passes it on, in either
        // language, and not how it is worded.
        QCOMPARE(QAccessible::queryAccessibleInterface(memory)->text(QAccessible::Description),
                 row.description);
        QCOMPARE(heard(p.button("memory")), std::make_pair(QAccessible::Button, texts[3]));
        // The button's description is the tool's note: none for memory, the Recycle Bin's for bin.
        QCOMPARE(QAccessible::queryAccessibleInterface(p.button("internet"))->text(QAccessible::Description),
                 p.bridge().deeperRepairsRows().rows()[0].status);
        // Without this the comparison above would also pass with both texts empty.
        QVERIFY(!p.bridge().deeperRepairsRows().rows()[0].status.isEmpty());
        QCOMPARE(heard(p.block()), std::make_pair(QAccessible::Grouping, texts[4]));
        QCOMPARE(heard(p.release_switch()), std::make_pair(QAccessible::CheckBox, texts[4]));
        QCOMPARE(heard(p.start_switch()), std::make_pair(QAccessible::CheckBox, texts[5]));
        // The switch is disabled at this point, as release is off, but must still be announced as
        // something that can be checked.
        QVERIFY(QAccessible::queryAccessibleInterface(p.start_switch())->state().checkable);
        // The notice's message in the language shown.
        QCOMPARE(heard(p.part("fixItAdminNotice")).first, QAccessible::Grouping);
        QVERIFY(
            heard(p.part("fixItAdminNotice")).second.startsWith(portuguese ? "Dois reparos" : "Two repairs"));
    }

private:
    // Searches the whole release block for the name, so it can return a row as well as something
    // inside one. It stands outside the slots section, so Qt Test does not run it as a test.
    static QQuickItem* in_row(const Page& p, const QString& name) { return Page::in(p.block(), name); }
};

// Returns what qExec returns: 0 when every test passed, otherwise a count of failures, so the
// caller can add it up or use it as an exit status.
int run_fixit_page_tests(int argc, char** argv) {
    FixitPageTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "fixit_page_test.moc"

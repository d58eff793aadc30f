// The Home page's frame and its optimisation card, alone in a window with the globals the program
// makes: grid sizes against the window, notices, the card host's row, the scrollbar, the button's
// input and accessibility, and the two changes the page reports to its bridge.

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

#include <vector>

#include "support/health_card.h"
#include "support/loaded_window.h"
#include "support/suites.h"
#include "widgets/widget_host.h"

namespace {

// Long enough to wrap in a notice, so layout checks that use it see real multi-line text; one test
// joins two copies to force even more lines.
const char* kLongNotice = "Some settings couldn't be undone because the undo log is damaged. The rest of the "
                          "changes were put back, and the log was set aside so that the next run starts a "
                          "new one.";

// Holds the loaded page and a record of what it asked of its bridge. The installed callbacks
// capture this, so a Page has to stay at the address it was built at: copying or moving one would
// leave the callbacks writing to the old object.
struct Page {
    WidgetHost host;
    // Null when the page failed to load; tests check it first and print host.error, since the
    // helpers below rely on a loaded page.
    QQuickItem* page = nullptr;
    int runs = 0;
    int reopens = 0;
    int startup_pages = 0;
    // The reported values in the order they came, so a test can compare the whole sequence and
    // notice a repeated or an extra report.
    std::vector<bool> live_calls;
    std::vector<bool> compact_calls;

    // Handlers and the compact flag are set before the page loads. A report made during loading
    // would therefore be recorded, and starting compact does not count as a change of layout.
    explicit Page(QSizeF size = QSizeF(960, 702), bool compact = false) {
        auto& home = host.globals.homeBridge;
        home.installRunOptimization([this] { ++runs; });
        home.installReopenAsAdmin([this] { ++reopens; });
        home.installOpenStartupPage([this] { ++startup_pages; });
        home.installSetLive([this](bool shown) { live_calls.push_back(shown); });
        home.installSetCompactCards([this](bool c) { compact_calls.push_back(c); });
        host.globals.windowBridge.writeCompactLayout(compact);
        // The window is 60 px wider and 40 px taller than the page, which leaves room for what is
        // drawn beyond the page's edge, such as the scroll thumb.
        page = host.load("HomePage", QString("width: %1; height: %2").arg(size.width()).arg(size.height()),
                         QSize(int(size.width()) + 60, int(size.height()) + 40));
    }
    // The tiles without their health lines, so their content fits the rows' floors.
    void hide_health_lines() {
        // One hidden record serves the three lines: the two of the drive and the one of the
        // memory.
        kes::ui::globals::HomeCardData hidden;
        hidden.hidden = true;
        auto& home = host.globals.homeBridge;
        home.writeDriveHealth(hidden);
        home.writeDriveHealthSummary(hidden);
        home.writeMemoryHealth(hidden);
    }
    // The heights the two metered tiles' contents take.
    qreal need(const char* tile) const { return part(tile)->property("neededHeight").toReal(); }

    // A misspelt or missing property reads as 0 here rather than failing, so compare the result
    // with a value other than 0 where possible.
    qreal number(const char* property) const { return page->property(property).toReal(); }
    QQuickItem* part(const QString& name) const { return host.part(name); }
    // True for an item that is both created and visible. Visibility in Qt Quick takes in the
    // parents, so an item inside a hidden parent counts as absent too.
    bool exists(const QString& name) const {
        QQuickItem* it = part(name);
        return it && it->isVisible();
    }
    // Position and size in the parent's coordinates, not the window's. A missing item gives a
    // rectangle of -1s, which matches no expected geometry, so the comparison fails with a
    // readable value instead of crashing.
    QRectF rect(const QString& name) const {
        QQuickItem* it = part(name);
        return it ? QRectF(it->x(), it->y(), it->width(), it->height()) : QRectF(-1, -1, -1, -1);
    }
    QQuickItem* flick() const { return part("homeScroll"); }
    QAccessibleInterface* button() const { return host.accessible("optimizeButton"); }
    // Presses through the accessibility interface, the way assistive technology does, without a
    // mouse or key event. The button must exist, as neither pointer is checked.
    void press_button_action() const {
        button()->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    // The reason passed matters: focus that arrives by Tab shows the focus ring, while a click on
    // the button hides it.
    void tab_to_button() const {
        QQuickItem* focus = part("buttonFocus");
        focus->forceActiveFocus(Qt::TabFocusReason);
    }
};

} // namespace

// Each test builds its own Page, so no counters, language or bridge values carry over from one to
// the next. A slot ending in _data fills the table that Qt Test runs the slot of the same name
// against, once per row.
class HomeFrameTest : public QObject {
    Q_OBJECT

private slots:
    // The page keeps 72 px of its height for itself, so 702 leaves 630 for the grid and 600 leaves
    // exactly 528. The grid column is the height before any growth for the tiles' content; the
    // test works that growth out from the measured tiles.
    void the_grid_fills_the_view_or_scrolls_data() {
        QTest::addColumn<qreal>("height");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<qreal>("grid");
        QTest::addColumn<bool>("scrollbar");
        QTest::addColumn<bool>("lines"); // the tiles' health lines shown
        QTest::newRow("tall: the rows share what is left") << 702.0 << false << 630.0 << false << false;
        QTest::newRow("exactly 528 left") << 600.0 << false << 528.0 << false << false;
        // 599.5 leaves 527.5, half a pixel under the floor, which is still let through; 599.4 in
        // the next row leaves 527.4 and crosses the limit. The pair pins the tolerance from both
        // sides.
        QTest::newRow("0.5 px short: still no scrollbar") << 599.5 << false << 528.0 << false << false;
        QTest::newRow("0.6 px short: the scrollbar") << 599.4 << false << 528.0 << true << false;
        QTest::newRow("short: 528 and a scrollbar") << 520.0 << false << 528.0 << true << false;
        QTest::newRow("compact, tall") << 610.0 << true << 538.0 << false << false;
        // The compact floor is lower: three rows of 150 and two gaps of 12 make 474, against three
        // rows of 168 and the same gaps for 528.
        QTest::newRow("compact, short: 474 and a scrollbar") << 520.0 << true << 474.0 << true << false;
        // Three health lines take more than the floors: the rows grow to the tiles' content.
        QTest::newRow("tall, with health lines") << 702.0 << false << 630.0 << false << true;
        QTest::newRow("short, with health lines") << 520.0 << false << 528.0 << true << true;
        QTest::newRow("compact, short, with health lines") << 520.0 << true << 474.0 << true << true;
    }

    // Checks the grid's height first and then the place of each tile, all derived from the row
    // height, so that a wrong share of the space shows up in the tile that got it.
    void the_grid_fills_the_view_or_scrolls() {
        QFETCH(qreal, height);
        QFETCH(bool, compact);
        // Not const, because it is raised below when the two metered tiles need more than two
        // rows.
        QFETCH(qreal, grid);
        QFETCH(bool, scrollbar);
        QFETCH(bool, lines);
        Page home(QSizeF(960, height), compact);
        QVERIFY2(home.page, qPrintable(home.host.error));
        if (!lines) home.hide_health_lines();
        // Takes off the two 12 px gaps and splits the rest in three: 630 gives rows of 202, 528
        // gives 168 and 474 gives 150.
        const qreal floor_row = (grid - 24) / 3;
        const qreal memory = home.need("memoryTile"), storage = home.need("storageTile");
        // Checks the premise of the table: a tile outgrows its row just in the short windows with
        // health lines. At 702 the 202 px rows hold the lines, so without this check the growing
        // cases could quietly stop testing growth.
        QCOMPARE(std::max(memory, storage) > floor_row, lines && height < 600);
        // The two share the card host's height: the rows grow only for what they need together.
        grid = std::max(grid, 3 * (memory + storage) / 2 + 24);
        // With needs of 170 and 190, for example, two rows must hold 360, so a row is 180 and the
        // grid 3 * 180 + 24 = 564.
        QCOMPARE(home.number("gridHeight"), grid);
        QCOMPARE(home.rect("cardGrid"), QRectF(0, 0, 960, grid));
        QCOMPARE(home.exists("homePageScrollbar"), scrollbar);
        // The content is at least as tall as the view, so a grid that fits leaves nothing to
        // scroll. In the 599.5 case the content is 528 against a view of 527.5, and still no
        // scrollbar is shown.
        QCOMPARE(home.flick()->property("contentHeight").toReal(), qMax(grid, height - 72));
        // The tiles' cells: 4 columns of (960 − 36) / 4 = 231 and 3 rows, 12 px apart.
        const qreal row = (grid - 24) / 3;
        // The border between the two tiles moves down by what Memory lacks, or up by what Storage
        // lacks. At most one of the two terms is above zero, since the grid was raised until both
        // needs fit in two rows. With rows of 168 and a Storage need of 180, upper is 156.
        const qreal upper = row + std::max(memory - row, 0.0) - std::max(storage - row, 0.0);
        QCOMPARE(home.rect("memoryTile"), QRectF(3 * 243, 0, 231, upper));
        // Storage takes what is left of the two rows, so its bottom edge stays at 2 * row + 12
        // wherever the border lies.
        QCOMPARE(home.rect("storageTile"), QRectF(3 * 243, upper + 12, 231, 2 * row - upper));
        QVERIFY(upper >= memory && 2 * row - upper >= storage);
        // The third row starts at 2 * (row + 12) and keeps its plain height: the trade between
        // Memory and Storage does not reach it.
        QCOMPARE(home.rect("graphicsTile"), QRectF(0, 2 * (row + 12), 231, row));
        QCOMPARE(home.rect("privateTile"), QRectF(3 * 243, 2 * (row + 12), 231, row));
        // The host covers three columns with their two gaps, 717 px, and two rows with the gap
        // between them.
        QCOMPARE(home.rect("cardHost"), QRectF(0, 0, 3 * 231 + 24, 2 * row + 12));
    }

    // A Storage tile whose wrapped lines need more than its row takes it from the Memory tile above,
    // whose content leaves it over: the window that fits the floors still shows the whole page, and
    // both tiles keep their content and their meters' bottom padding.
    void the_storage_tile_takes_what_the_memory_tile_leaves_over() {
        // A height of 600 leaves exactly 528, so rows are at their floor of 168 and any growth of
        // the grid would bring up the scrollbar.
        Page home(QSizeF(960, 600), false);
        QVERIFY2(home.page, qPrintable(home.host.error));
        kes::ui::globals::HomeCardData hidden;
        hidden.hidden = true;
        auto& bridge = home.host.globals.homeBridge;
        bridge.writeMemoryHealth(hidden);
        bridge.writeDriveHealth(hidden);
        // A text this long wraps in a 231 px tile, and that alone pushes Storage past its row
        // while the Memory tile has no health line.
        bridge.writeDriveHealthSummary(
            health_card("2 drives — see Live monitor for the other one", "", "", "good"));
        const qreal memory = home.need("memoryTile"), storage = home.need("storageTile");
        // The rest holds just when Storage needs more than one row and both together no more than
        // two. Fonts decide the real heights, so the message prints them if the premise fails.
        QVERIFY2(storage > 168 && memory + storage <= 2 * 168,
                 qPrintable(QString("memory %1, storage %2").arg(memory).arg(storage)));
        QCOMPARE(home.number("gridHeight"), 528.0);
        QVERIFY(!home.exists("homePageScrollbar"));
        // Should Storage need 180, Memory gets 336 - 180 = 156 and Storage starts 12 px below
        // that, at 168.
        QCOMPARE(home.rect("memoryTile"), QRectF(3 * 243, 0, 231, 2 * 168 - storage));
        QCOMPARE(home.rect("storageTile"), QRectF(3 * 243, 2 * 168 - storage + 12, 231, storage));
        QCOMPARE(home.rect("graphicsTile"), QRectF(0, 2 * 180, 231, 168));
        for (const auto& [tile, meter] :
             {std::pair{"memoryTile", "memoryMeter"}, std::pair{"storageTile", "storageMeter"}}) {
            QQuickItem* bar = WidgetHost::find(home.part(tile), meter);
            // In the tile that gave up height and in the one that gained it, the meter ends 24 px
            // above the bottom edge.
            QCOMPARE(bar->y() + bar->height(), home.part(tile)->height() - 24);
        }
        // Once the two need more than two rows together, the rows grow and the page scrolls.
        bridge.writeMemoryHealth(
            health_card("RAM: ", "No errors", "tested 12 days ago, and again today", "good"));
        // This line joins the wrapped summary written earlier, which is still shown, so Storage
        // grows further while Memory gains its own line.
        bridge.writeDriveHealth(
            health_card("SSD health: ", "Good", "97% life left and a long while to go", "good"));
        // Measured again, because the needed heights changed with the new lines.
        const qreal both = home.need("memoryTile") + home.need("storageTile");
        QVERIFY(both > 2 * 168);
        // Two rows must now hold both tiles, so a row is half of their sum; as that is more than
        // 168, the grid passes the 528 px the view has.
        QCOMPARE(home.number("gridHeight"), 3 * both / 2 + 24);
        QVERIFY(home.exists("homePageScrollbar"));
    }

    // The card host's row: the card from the left padding, the fixed gauge at the right end, centred
    // in the row's height.
    void the_card_host_sets_the_card_beside_the_gauge_data() {
        // The card's rectangle is in the host's coordinates, the gauge's in those of its holder,
        // which is why the gauge's x is 0 in both rows.
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QRectF>("card");
        QTest::addColumn<QRectF>("gauge");
        // Host 717 × 416 (rows of 202): content 364 high, or 376 compact.
        QTest::newRow("wide") << false << QRectF(30, 26, 717 - 340, 364) << QRectF(0, 50, 264, 264);
        // The margins above and below are 20 px here and 26 px in the wide row, hence 416 - 40 =
        // 376 and 416 - 52 = 364. The gauge is centred in that height: (376 - 232) / 2 = 72, and
        // (364 - 264) / 2 = 50.
        QTest::newRow("compact") << true << QRectF(24, 20, 717 - 292, 376) << QRectF(0, 72, 232, 232);
    }

    // The slot carries the position in the host; the card fills the slot from (0, 0), and the
    // gauge's holder follows the slot's right edge after a gap of 20 px, or 16 when compact.
    void the_card_host_sets_the_card_beside_the_gauge() {
        QFETCH(bool, compact);
        QFETCH(QRectF, card);
        QFETCH(QRectF, gauge);
        Page home(QSizeF(960, 702), compact);
        QVERIFY2(home.page, qPrintable(home.host.error));
        QCOMPARE(home.rect("optimizeCardSlot"), card);
        QCOMPARE(home.rect("optimizeCard"), QRectF(0, 0, card.width(), card.height()));
        QCOMPARE(home.part("gaugeHolder")->x(), card.right() + (compact ? 16 : 20));
        QCOMPARE(home.rect("liveGauge"), gauge);
    }

    // The kind picks the widget for the status message: 1 the plain line, 2 the banner, and 0 or
    // an unknown number neither. The account banner depends on its own text alone and can stand
    // above either one.
    void notices_stack_above_the_grid_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("none") << QString() << 0 << QStringList{};
        QTest::newRow("the green line") << QString() << 1 << QStringList{"noteText"};
        QTest::newRow("the banner") << QString() << 2 << QStringList{"noticeBanner"};
        QTest::newRow("an unknown kind: nothing") << QString() << 3 << QStringList{};
        QTest::newRow("account banner alone")
            << "You're running as a different administrator account." << 0 << QStringList{"adminBanner"};
        QTest::newRow("account banner and the line") << "You're running as a different administrator account."
                                                     << 1 << QStringList{"adminBanner", "noteText"};
        QTest::newRow("account banner and the banner")
            << "You're running as a different administrator account." << 2
            << QStringList{"adminBanner", "noticeBanner"};
    }

    // The status text is written for each row, even for kinds that show nothing, so it is the kind
    // and not an empty text that keeps a notice away.
    void notices_stack_above_the_grid() {
        QFETCH(QString, account);
        QFETCH(int, kind);
        QFETCH(QStringList, shown);
        Page home;
        QVERIFY2(home.page, qPrintable(home.host.error));
        auto& bridge = home.host.globals.homeBridge;
        bridge.writeAdminAccountNotice(account);
        bridge.writeStatusMessage(kLongNotice);
        bridge.writeStatusMessageKind(kind);
        // Running top edge: each notice shown adds its height and a 12 px gap.
        qreal y = 0;
        // The order of this list is the expected order from top to bottom.
        for (const char* notice : {"adminBanner", "noteText", "noticeBanner"}) {
            const bool expected = shown.contains(notice);
            QCOMPARE(home.exists(notice), expected);
            // An absent notice must leave no gap, so it adds nothing to the running position.
            if (!expected) continue;
            QCOMPARE(home.part(notice)->y(), y);
            QVERIFY(home.part(notice)->height() > 16);
            y += home.part(notice)->height() + 12;
        }
        // With no notice y is still 0 and the grid starts at the very top.
        QCOMPARE(home.part("cardGrid")->y(), y);
        QCOMPARE(home.number("scrollContentHeight"), y + home.number("gridHeight"));
        // The notice of the message's kind shows it.
        if (QQuickItem* line = home.part("noteText"))
            QCOMPARE(line->property("text").toString(), QString(kLongNotice));
        if (QQuickItem* banner = home.part("noticeBanner"))
            QCOMPARE(banner->property("text").toString(), QString(kLongNotice));
    }

    void a_long_green_line_wraps_and_pushes_the_grid_down() {
        Page home;
        QVERIFY2(home.page, qPrintable(home.host.error));
        auto& bridge = home.host.globals.homeBridge;
        bridge.writeStatusMessage("Done.");
        bridge.writeStatusMessageKind(1);
        // Height of a single line, taken as the measure before the text is replaced.
        const qreal one_line = home.part("noteText")->height();
        bridge.writeStatusMessage(QString(kLongNotice) + " " + kLongNotice);
        // A factor of 1.5 tells two or more lines from one without relying on the font's exact
        // line height.
        QVERIFY(home.part("noteText")->height() > 1.5 * one_line);
        QCOMPARE(home.part("cardGrid")->y(), home.part("noteText")->height() + 12);
        QCOMPARE(home.part("noteText")->width(), 952.0);
    }

    // Only the status banner offers to reopen as administrator, and only while not elevated.
    void the_reopen_offer_follows_the_flag_and_elevation_data() {
        // The offers column goes into the bridge's HasStatusMessage flag; the button column says
        // whether the banner should then contain the button.
        QTest::addColumn<bool>("offers");
        QTest::addColumn<bool>("elevated");
        QTest::addColumn<bool>("button");
        QTest::newRow("offered, not elevated") << true << false << true;
        QTest::newRow("offered, elevated") << true << true << false;
        QTest::newRow("not offered") << false << false << false;
    }

    void the_reopen_offer_follows_the_flag_and_elevation() {
        QFETCH(bool, offers);
        QFETCH(bool, elevated);
        QFETCH(bool, button);
        Page home;
        QVERIFY2(home.page, qPrintable(home.host.error));
        auto& bridge = home.host.globals.homeBridge;
        home.host.globals.windowBridge.writeElevated(elevated);
        // The account banner is up as well, so that its lack of a button is tested while the
        // status banner may have one.
        bridge.writeAdminAccountNotice("You're running as a different administrator account.");
        bridge.writeStatusMessage("Some steps need administrator rights.");
        bridge.writeHasStatusMessage(offers);
        // The kind alone brings up the banner, so it is there to be searched even in the row where
        // the flag is false.
        bridge.writeStatusMessageKind(2);
        QVERIFY(!WidgetHost::find(home.part("adminBanner"), "adminButton"));
        QQuickItem* reopen = WidgetHost::find(home.part("noticeBanner"), "adminButton");
        QCOMPARE(reopen != nullptr, button);
        // The rows without an offer end here, as there is nothing to click.
        if (!reopen) return;
        // The button sits inside the banner, so its centre is mapped to the scene to get the
        // window position the click needs.
        QTest::mouseClick(home.host.window.get(), Qt::LeftButton, {},
                          reopen->mapToScene(QPointF(reopen->width() / 2, reopen->height() / 2)).toPoint());
        QCOMPARE(home.reopens, 1);
    }

    // The order counts: the keys are sent with no call to tab_to_button(), so they rely on the
    // button holding the focus once the click is done. The running total shows that each press
    // starts exactly one run, not one on press and another on release.
    void each_way_of_pressing_the_button_runs_once() {
        Page home;
        QVERIFY2(home.page, qPrintable(home.host.error));
        QTest::mouseClick(home.host.window.get(), Qt::LeftButton, {}, home.host.centre("optimizeButton"));
        QCOMPARE(home.runs, 1);
        QTest::keyClick(home.host.window.get(), Qt::Key_Space);
        QCOMPARE(home.runs, 2);
        QTest::keyClick(home.host.window.get(), Qt::Key_Return);
        QCOMPARE(home.runs, 3);
        home.press_button_action();
        QCOMPARE(home.runs, 4);
        // Other keys go on to the items around it.
        QQuickItem* host = home.part("host");
        QTest::keyClick(home.host.window.get(), Qt::Key_A);
        QCOMPARE(home.runs, 4);
        // Exactly 1 means that A was passed on, and also that the Space and Return before it were
        // used up by the button.
        QCOMPARE(host->property("keysPassed").toInt(), 1);
    }

    void the_button_is_a_named_push_button() {
        Page home;
        QVERIFY2(home.page, qPrintable(home.host.error));
        QAccessibleInterface* button = home.button();
        QVERIFY(button);
        QCOMPARE(button->role(), QAccessible::Button);
        QCOMPARE(button->text(QAccessible::Name), QString("Dureziva Ru VI"));
        QVERIFY(!button->state().disabled);
        // The whole list is compared, so a further action, or another order, fails the test. The
        // parentheses keep the commas inside the braces from splitting the macro's arguments.
        QCOMPARE(button->actionInterface()->actionNames(),
                 (QStringList{QAccessibleActionInterface::pressAction(),
                              QAccessibleActionInterface::setFocusAction()}));
        // Reached from the card host, a group named after the card.
        QAccessibleInterface* group = button->parent();
        QVERIFY(group);
        QCOMPARE(group->role(), QAccessible::Grouping);
        QCOMPARE(group->text(QAccessible::Name), QString("A faster PC in one click"));
        // The link must hold both ways: the button names the group as its parent, and the group
        // lists the button among its children.
        QVERIFY(group->indexOfChild(button) >= 0);
    }

    void an_open_dialog_greys_the_button_and_stops_its_input() {
        Page home;
        QVERIFY2(home.page, qPrintable(home.host.error));
        // The focus is put on the button before the dialog opens, so the keys below would reach it
        // if the dialog did not stop them.
        home.tab_to_button();
        home.host.globals.windowBridge.writeModalOpen(true);
        QTest::mouseClick(home.host.window.get(), Qt::LeftButton, {}, home.host.centre("optimizeButton"));
        QTest::keyClick(home.host.window.get(), Qt::Key_Space);
        QTest::keyClick(home.host.window.get(), Qt::Key_Return);
        home.press_button_action();
        // One check after the click, the two keys and the accessibility action: none of the four
        // may start a run.
        QCOMPARE(home.runs, 0);
        QVERIFY(home.button()->state().disabled);
        QVERIFY(same_colour(home.host.colour("optimizeButton"), tint("#dee3ea", 0.12)));
        QVERIFY(same_colour(home.host.colour("optimizeButtonLabel"), tint("#dee3ea", 0.38)));
        // No hover or focus tint remains, although the pointer was just on the button and the
        // focus had been given to it.
        QVERIFY(same_colour(home.host.colour("buttonStateLayer"), Qt::transparent));
        QVERIFY(!home.exists("buttonShadow"));
        QVERIFY(!home.exists("optimizeButtonFocusRing"));
        // Closing the dialog gives the button back.
        home.host.globals.windowBridge.writeModalOpen(false);
        QVERIFY(same_colour(home.host.colour("optimizeButton"), QColor("#6bd3ff")));
        QVERIFY(same_colour(home.host.colour("optimizeButtonLabel"), QColor("#013546")));
        QVERIFY(home.exists("buttonShadow"));
        // The count is 1 and not more, so the presses made under the dialog were dropped rather
        // than kept for later.
        QTest::mouseClick(home.host.window.get(), Qt::LeftButton, {}, home.host.centre("optimizeButton"));
        QCOMPARE(home.runs, 1);
    }

    void tab_shows_the_ring_and_a_click_does_not() {
        Page home;
        QVERIFY2(home.page, qPrintable(home.host.error));
        const QColor focused = tint("#013546", 0.10);
        home.tab_to_button();
        QVERIFY(home.exists("optimizeButtonFocusRing"));
        // The ring stands 5 px outside the button on each side: 228 + 10 by 56 + 10.
        QCOMPARE(home.rect("optimizeButtonFocusRing"), QRectF(-5, -5, 238, 66));
        QVERIFY2(same_colour(home.host.colour("buttonStateLayer"), focused),
                 qPrintable(show_colour(home.host.colour("buttonStateLayer"))));
        // A click on the focused button keeps the focus but hides the ring.
        QTest::mouseClick(home.host.window.get(), Qt::LeftButton, {}, home.host.centre("optimizeButton"));
        QVERIFY(home.part("buttonFocus")->hasActiveFocus());
        QVERIFY(!home.exists("optimizeButtonFocusRing"));
        // The pointer still over it: the hover tint, not the focus one.
        QVERIFY2(same_colour(home.host.colour("buttonStateLayer"), tint("#013546", 0.08)),
                 qPrintable(show_colour(home.host.colour("buttonStateLayer"))));
        // Focus from code, once it has been elsewhere, shows it again.
        home.part("host")->forceActiveFocus();
        QVERIFY(!home.exists("optimizeButtonFocusRing"));
        // The focus has to leave the button first; the card's own takeFocus then brings the ring
        // back without a Tab press.
        QMetaObject::invokeMethod(home.part("optimizeCard"), "takeFocus");
        QVERIFY(home.exists("optimizeButtonFocusRing"));
    }

    void the_button_follows_its_label_in_portuguese() {
        Page home(QSizeF(960, 702), true);
        QVERIFY2(home.page, qPrintable(home.host.error));
        QCOMPARE(home.rect("optimizeButton").size(), QSizeF(228, 48));
        // The language changes on a page that is already loaded, so the texts and the button's
        // width have to follow without a reload.
        QVERIFY(home.host.speak_portuguese());
        QCOMPARE(home.button()->text(QAccessible::Name), QString("Duvezara ded UZ"));
        QCOMPARE(home.part("cardTitle")->property("text").toString(),
                 QString("Um PC mais rápido em um clique"));
        QCOMPARE(home.button()->parent()->text(QAccessible::Name), QString("Um PC mais rápido em um clique"));
        const qreal label = home.part("optimizeButtonLabel")->implicitWidth();
        // The button grows with its label but not below 228 px: a label of 150 would need 222 and
        // leaves it at 228, one of 180 makes it 252.
        QCOMPARE(home.rect("optimizeButton").width(), qMax(228.0, 72 + label));
        home.tab_to_button();
        // The compact button is 48 px high, so the ring is 58 px high; its width follows the
        // button's.
        QCOMPARE(home.rect("optimizeButtonFocusRing"),
                 QRectF(-5, -5, home.rect("optimizeButton").width() + 10, 58));
    }

    // While a run goes the card is gone and the host is named after the run.
    void a_run_takes_the_card_away() {
        Page home;
        QVERIFY2(home.page, qPrintable(home.host.error));
        auto& bridge = home.host.globals.homeBridge;
        bridge.writeRunTitle("Optimizing your PC…");
        bridge.writeRunning(true);
        // Asks for the item itself instead of exists(): the card must be removed, not merely
        // hidden.
        QVERIFY(!home.part("optimizeCard"));
        QCOMPARE(home.host.accessible("cardHost")->text(QAccessible::Name), QString("Optimizing your PC…"));
        QVERIFY(home.exists("liveGauge"));
        bridge.writeRunning(false);
        QVERIFY(home.exists("optimizeCard"));
        QCOMPARE(home.host.accessible("cardHost")->text(QAccessible::Name),
                 QString("A faster PC in one click"));
    }

    // The fraction is given apart from the texts, as the bridge takes them separately. The reads
    // column is what a screen reader should get: the value and its unit joined, or nothing while
    // measuring.
    void a_screen_reader_finds_the_gauge_and_hears_it_move_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("reads");
        QTest::newRow("processor load") << "Processor load"
                                        << "23"
                                        << "%" << 0.23 << "23%";
        // The 6.0 keeps this a floating-point division; 2 / 6 would be 0.
        QTest::newRow("a step of a run") << "Current step"
                                         << "2"
                                         << "/6" << 2 / 6.0 << "2/6";
        QTest::newRow("a full processor") << "Processor load"
                                          << "100"
                                          << "%" << 1.0 << "100%";
        // While it measures the gauge shows a dash: a reader is given no level, rather than 0.
        QTest::newRow("measuring") << "Processor load"
                                   << "—"
                                   << "" << 0.0 << "";
    }

    // Walking the window's tree as a screen reader does, the gauge is a progress indicator named by its
    // caption, reading its number and unit, and its level on the 0..100 scale as the reading moves.
    void a_screen_reader_finds_the_gauge_and_hears_it_move() {
        QFETCH(QString, label);
        QFETCH(QString, value);
        QFETCH(QString, detail);
        QFETCH(double, fraction);
        QFETCH(QString, reads);
        Page home;
        QVERIFY2(home.page, qPrintable(home.host.error));
        auto& bridge = home.host.globals.homeBridge;
        // Looks for role and name together in the window's accessible tree, so a gauge that exists
        // but is not exposed there gives null.
        const auto gauge_in_tree = [&]() -> QAccessibleInterface* {
            for (QAccessibleInterface* node :
                 accessible_tree(QAccessible::queryAccessibleInterface(home.host.window.get())))
                if (node->role() == QAccessible::ProgressBar && node->text(QAccessible::Name) == label)
                    return node;
            return nullptr;
        };
        // Starts from a known 5 % so that the row's reading arrives as a change, and is read
        // through the same interface that was fetched before it.
        bridge.writeGaugeLabel(label);
        bridge.writeGaugeValue("5");
        bridge.writeGaugeDetail("%");
        bridge.writeGaugeFraction(0.05f);
        QAccessibleInterface* gauge = gauge_in_tree();
        QVERIFY(gauge);
        QCOMPARE(gauge->object(), home.part("liveGauge"));
        QCOMPARE(gauge->text(QAccessible::Value), QString("5%"));
        bridge.writeGaugeValue(value);
        bridge.writeGaugeDetail(detail);
        bridge.writeGaugeFraction(float(fraction));
        QCOMPARE(gauge->text(QAccessible::Value), reads);
        QAccessibleValueInterface* range = gauge->valueInterface();
        // While measuring there must be no value interface at all, and so no range left to check.
        if (reads.isEmpty()) {
            QVERIFY(!range);
            return;
        }
        QVERIFY(range);
        // The bridge stores a float, so the expected level passes through float too: 0.23 as a
        // float differs from the double by more than QCOMPARE allows.
        const double level = double(float(fraction)) * 100;
        QCOMPARE(range->currentValue().toDouble(), level);
        QCOMPARE(range->minimumValue().toDouble(), 0.0);
        QCOMPARE(range->maximumValue().toDouble(), 100.0);
    }

    void the_card_shows_the_speed_line_and_the_undo_gap_when_there_are_data() {
        Page home;
        QVERIFY2(home.page, qPrintable(home.host.error));
        auto& bridge = home.host.globals.homeBridge;
        // The height of the cells before any data, against which the growth is measured at the
        // end.
        const qreal bare = home.part("cardCells")->implicitHeight();
        // Without data the two items are not there at all, so they cannot leave a gap in the
        // column.
        QVERIFY(!home.part("speedSettingsMeter"));
        QVERIFY(!home.part("undoRowSpacer"));
        bridge.writeSpeedSettingsTotal(5);
        bridge.writeSpeedSettingsOn(3);
        bridge.writeSpeedSettingsText("3 of 5 speed settings on");
        bridge.writeHasSpeedSettingsText(true);
        bridge.writeCanUndo(true);
        QQuickItem* meter = home.part("speedSettingsMeter");
        QVERIFY(meter);
        QCOMPARE(QAccessible::queryAccessibleInterface(meter)->text(QAccessible::Name),
                 QString("3 of 5 speed settings on"));
        QList<QQuickItem*> segments;
        // Filtered by object name, since the meter's child items may include others than the
        // segments.
        for (QQuickItem* child : home.part("speedMeter")->childItems())
            if (child->objectName() == "segment") segments << child;
        QCOMPARE(segments.size(), 5);
        QCOMPARE(segments[1]->width(), 12.8);
        // With 3 of 5 on, index 2 is the last lit segment and index 3 the first dim one, so the
        // two checks pin the border between them.
        QVERIFY(same_colour(segments[2]->property("color").value<QColor>(), QColor("#6bd3ff")));
        QVERIFY(same_colour(segments[3]->property("color").value<QColor>(), tint("#bfe9ff", 0.18)));
        QCOMPARE(home.part("undoRowSpacer")->height(), 6.0);
        // The card grows by the meter's height and the 6 px spacer and nothing else.
        QCOMPARE(home.part("cardCells")->implicitHeight(), bare + meter->height() + 6);
        // The block of cells stays centred in the card.
        QQuickItem* cells = home.part("cardCells");
        QCOMPARE(cells->y(), (home.part("optimizeCard")->height() - cells->implicitHeight()) / 2);
    }

    // The bridge hears of the two changes only when they happen, never at the start.
    void live_and_compact_are_reported_on_change_only() {
        Page home;
        QVERIFY2(home.page, qPrintable(home.host.error));
        auto& window = home.host.globals.windowBridge;
        // The handlers were in place before loading, so empty lists show that the start itself
        // reported nothing.
        QVERIFY(home.live_calls.empty());
        QVERIFY(home.compact_calls.empty());
        // The page is live while page 0 is shown, no results cover it and the window is neither
        // hidden nor covered. Going to 2 reports false, 3 changes nothing, and 0 reports true;
        // showing and closing the results gives the next false and true.
        window.writeCurrentPage(2);
        window.writeCurrentPage(3);
        window.writeCurrentPage(0);
        window.writeResultsShown(true);
        window.writeResultsShown(false);
        window.writeWindowHidden(true);
        // Hiding has already reported false. Changing page while hidden and then showing the
        // window on page 1 adds nothing; the return to page 0 reports true.
        window.writeCurrentPage(1);
        window.writeWindowHidden(false);
        window.writeCurrentPage(0);
        QCOMPARE(home.live_calls, (std::vector<bool>{false, true, false, true, false, true}));
        // Two reasons overlap: covered reports false, hidden adds nothing, and uncovering is
        // silent because the window is still hidden. One true comes when the last reason goes.
        window.writeWindowCovered(true);
        window.writeWindowHidden(true);
        window.writeWindowCovered(false);
        window.writeWindowHidden(false);
        QCOMPARE(home.live_calls, (std::vector<bool>{false, true, false, true, false, true, false, true}));
        window.writeCompactLayout(true);
        // Writing the same value again must not be reported, hence two entries for three writes.
        window.writeCompactLayout(true);
        window.writeCompactLayout(false);
        QCOMPARE(home.compact_calls, (std::vector<bool>{true, false}));
    }

    // Calls the page's function by name rather than clicking the tile, so the dialog check is
    // proved to hold for that function itself.
    void the_startup_tile_opens_its_page_unless_a_dialog_is_open() {
        Page home;
        QVERIFY2(home.page, qPrintable(home.host.error));
        QMetaObject::invokeMethod(home.page, "activateStartupTile");
        QCOMPARE(home.startup_pages, 1);
        home.host.globals.windowBridge.writeModalOpen(true);
        QMetaObject::invokeMethod(home.page, "activateStartupTile");
        QCOMPARE(home.startup_pages, 1);
    }

    // A 348 px view over the 528 px grid.
    void the_thumb_follows_the_view_and_drags_it() {
        Page home(QSizeF(960, 420));
        QVERIFY2(home.page, qPrintable(home.host.error));
        // Keeps the grid at its 528 px floor; the health lines could make it taller and change the
        // numbers below.
        home.hide_health_lines();
        // View 348 of 528: thumb 348 × 332 / 528, range 180.
        const qreal thumb = 348.0 * 332 / 528;
        // The track is the 348 px view less 8 px at either end, 332. The thumb takes the share of
        // it that the view has of the content, about 218.8, which leaves about 113.2 px of travel
        // for the 180 px range.
        QCOMPARE(home.number("scrollThumbLength"), thumb);
        QCOMPARE(home.number("scrollRange"), 180.0);
        QQuickItem* bar = home.part("scrollThumb");
        QCOMPARE(home.rect("scrollThumb"), QRectF(960 + 20 - 12, 8, 4, thumb));
        // Dragged down by its whole travel, and beyond: the end, and no further.
        const QPoint grab = bar->mapToScene(QPointF(2, 20)).toPoint();
        // Cut down to 113, as mouse positions are whole pixels; the expected positions below use
        // the exact travel.
        const int travel = int(332 - thumb);
        QTest::mousePress(home.host.window.get(), Qt::LeftButton, {}, grab);
        QVERIFY(same_colour(home.host.colour("scrollThumb"), QColor("#87929e")));
        QTest::mouseMove(home.host.window.get(), grab + QPoint(0, travel / 2));
        // Half the travel is 56 px, which scrolls 56 * 180 / 113.2, about 89 px.
        QCOMPARE(home.flick()->property("contentY").toReal(), (travel / 2) * 180 / (332 - thumb));
        // 40 px past the end of the travel: the view stops at 180 and the thumb 8 px above the
        // bottom.
        QTest::mouseMove(home.host.window.get(), grab + QPoint(0, travel + 40));
        QCOMPARE(home.flick()->property("contentY").toReal(), 180.0);
        QCOMPARE(bar->y(), 348 - 8 - thumb);
        // Far above the track, with the button still held, the same drag goes back to 0 and no
        // lower.
        QTest::mouseMove(home.host.window.get(), grab + QPoint(0, -400));
        QCOMPARE(home.flick()->property("contentY").toReal(), 0.0);
        QTest::mouseRelease(home.host.window.get(), Qt::LeftButton, {}, grab + QPoint(0, -400));
        // The wheel moves the view, and the thumb with it.
        QWheelEvent wheel(QPointF(400, 200), home.host.window->mapToGlobal(QPointF(400, 200)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(home.host.window.get(), &wheel);
        // One notch of the wheel, an angle delta of -120 with no pixel delta, scrolls 48 px down
        // from the top.
        QCOMPARE(home.flick()->property("contentY").toReal(), 48.0);
        QCOMPARE(bar->y(), (332 - thumb) * 48 / 180 + 8);
        // Grown tall enough, the page drops its scrollbar and shows its top.
        home.page->setHeight(702);
        QVERIFY(!home.exists("homePageScrollbar"));
        // The view stood at 48 before the page grew, so this shows that the old offset is dropped
        // along with the scrollbar.
        QCOMPARE(home.flick()->property("contentY").toReal(), 0.0);
    }
};

// Returns Qt Test's own result, which is 0 when every test passed.
int run_home_frame_tests(int argc, char** argv) {
    HomeFrameTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "home_frame_test.moc"

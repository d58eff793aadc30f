// The Live monitor page: the grid's placement for wide and narrow widths, the
// health slots and their cards over the bridge's records, set-live once per
// change, the keys, scrollbar threshold and bringing a focused card into view,
// what a screen reader is told; and screenshots after ten seconds of live
// readings on the simulated PC, wide and compact, in both languages.

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

#include "bridge/monitor/hardware_details.h"
#include "bridge/monitor/monitor.h"
#include "globals/monitor_layout.h"
#include "shell/frame_gate.h"
#include "support/home_fakes.h"
#include "support/loaded_window.h"
#include "support/shell_world.h"
#include "support/suites.h"
#include "support/text_bounds.h"

namespace globals = kes::ui::globals;
using globals::DetailLineData;
using globals::DriveHealthRowData;
using globals::monitor_grid;

namespace {

using Rects = QList<QRectF>;
// Facts as label, value and note.
using Facts = QList<QStringList>;
// The order is the grid's: kCards[i] stands at MonitorGrid::cards[i]. Indices 0 to 6 are the
// metric cards with a chart, 7 and 8 the two process lists, and loops that stop at 7 lean on this
// split. A new card has to take the same place in both lists.
const QStringList kCards = {"processorCard",      "memoryCard",         "diskCard",
                            "networkCard",        "temperatureCard",    "graphicsCard",
                            "graphicsMemoryCard", "processorProcesses", "memoryProcesses"};

// Builds a healthy drive with counted facts, so that a test can work out what a cell says from its
// index: fact 0 is "Fact 0" with "90%", fact 3 is "Fact 3" with "93%". The facts carry no note and
// are short.
DriveHealthRowData drive(const QString& title, int lines) {
    DriveHealthRowData d;
    d.title = title;
    d.verdict = "Healthy";
    d.kind = "SSD";
    d.summary = "SSD · Healthy. ";
    d.tone = 2;
    for (int i = 0; i < lines; ++i) {
        DetailLineData line;
        line.label = QString("Fact %1").arg(i);
        line.value = QString("%1%").arg(90 + i);
        d.lines << line;
    }
    return d;
}

// The page in the main window without a shell; its callbacks recorded.
struct Page {
    // The window is declared first, so it is destroyed last, after the lists its callbacks write
    // to. Nothing is called back between the two unless the window's teardown changes live.
    LoadedWindow w;
    QQuickItem* page = nullptr;
    QList<bool> lives;
    QList<int> drive_infos;
    int memory_infos = 0;

    // The callbacks are installed before the layout and before the page is looked up, so that a
    // call made from then on is counted. The constructor neither shows the window nor opens the
    // page: a test can fill in records first and then call show_page().
    explicit Page(QSize size = QSize(1400, 1000)) {
        w.globals.monitorBridge.installSetLive([this](bool on) { lives << on; });
        w.globals.monitorBridge.installDriveHealthInfo([this](int index) { drive_infos << index; });
        w.globals.monitorBridge.installMemoryHealthInfo([this] { ++memory_infos; });
        lay_out_at(w.window(), w.globals, size);
        page = w.item("liveMonitorPage");
    }
    // Page 2 is the live monitor. It is chosen before the window appears, so the first frame is
    // already this page. The result says whether the window was shown and has to be checked, since
    // grabs and key presses need a shown window.
    bool show_page() {
        w.globals.windowBridge.writeCurrentPage(2);
        return w.show();
    }
    // Hands over the whole list of drives, not an addition to it. The memory card's slot follows
    // from its length: with two drives it is slot 2.
    void drives(const QList<DriveHealthRowData>& rows) {
        w.globals.monitorBridge.drivesRows().sync_rows(rows);
    }
    // Gives null when the page has no item of that name, which the tests use to show that a slot
    // does not exist. The search starts at the page, so items elsewhere in the window are not
    // found.
    QQuickItem* item(const QString& name) const { return LoadedWindow::find_item(page, name); }
    // For an item that loads another: returns what it has loaded, or null both when the loader is
    // missing and when it holds nothing at the moment. A hidden failure line is told from a shown
    // one this way.
    QQuickItem* card(const QString& loader) const {
        QQuickItem* l = item(loader);
        return l ? qobject_cast<QQuickItem*>(l->property("item").value<QObject*>()) : nullptr;
    }
    QQuickItem* slot(int index) const { return item(QString("healthSlot%1").arg(index)); }
    // The card stands in the slot's "card" property, and a slot beyond the memory card has no card
    // to give, so callers that index past the drives have to expect null.
    QQuickItem* slot_card(int index) const {
        QQuickItem* s = slot(index);
        if (!s) return nullptr;
        return qobject_cast<QQuickItem*>(s->property("card").value<QObject*>());
    }
    // Minus the scroll position: 0 at the top and negative further down, so a view scrolled by 40
    // px gives -40. The lower limit is visibleHeight - contentHeight.
    qreal offset() const { return -item("monitorScroll")->property("contentY").toReal(); }
    qreal real(const char* property) const { return page->property(property).toReal(); }
    // The key goes to the window, which passes it to the item that has the focus. A test therefore
    // gives a card the focus first, through takeFocus, or the page would not see the key.
    void key(Qt::Key key) { QTest::keyClick(w.window(), key); }
};

// The page in a shell's window, its samplers held by the test: a reading is published as a sampler's
// thread publishes it and waited for until the page has taken it.
struct LivePage {
    // The starter reports success and drops the function it is given, so work started through it
    // never runs and cannot disturb the readings the test publishes. The world comes first because
    // the two members below are built from its shell and clock.
    ShellWorld world{
        {.starter = [](std::size_t, std::function<void()>) -> kes::Result<void, std::string> { return {}; }}};
    // Built from fake home data and the shell's own clock and tasks. It refers to the tasks inside
    // the world's shell, one more reason to keep it declared after the world, which then outlives
    // it.
    std::shared_ptr<kes::jobs::HomeTasks> home = kes::jobs::HomeTasks::make(
        std::make_shared<FakeHomeData>(), world.shell->ctx.clock, *world.shell->tasks);
    HeldSamplers samplers;

    // The monitor is installed with a maker from the held samplers, so when the page goes live the
    // sampler it gets is one the test can see in samplers.made and publish through.
    LivePage() {
        kes::ui::bridge::monitor::install(world.shell, home,
                                          samplers.maker(world.shell->ctx.runner, world.shell->ctx.clock));
    }
    // Shows the window at 1220 × 740 and opens the page.
    bool show_page() {
        // Size first, then show, then the page: the page opens in an exposed window at its final
        // size. On false the page has not been opened and no reading should be published.
        lay_out_at(world.window(), world.globals, QSize(1220, 740));
        world.window()->show();
        if (!QTest::qWaitForWindowExposed(world.window())) return false;
        world.globals.windowBridge.writeCurrentPage(2);
        return true;
    }
    // The state as it is now, shared with the bridge. A test may keep the pointer across leaving
    // and reopening the page and go on reading the histories through it.
    std::shared_ptr<kes::ui::bridge::monitor::MonitorPageState> monitor() const {
        return kes::ui::bridge::monitor::current();
    }
    // Publishes one sample and returns once the page has taken it. The sequence has to differ from
    // the last one seen, or the wait would end at once and prove nothing. A timeout fails the test
    // but returns from this method alone, so the caller carries on. Memory is fixed at 4 of 16 GB,
    // which is the 25 percent given.
    void reading(std::uint64_t sequence, double cpu_percent) {
        kes::monitor::LiveSample s;
        s.sequence = sequence;
        s.cpu_percent = cpu_percent;
        s.memory_total = 16.0 * (1ull << 30);
        s.memory_used = 4.0 * (1ull << 30);
        s.memory_percent = 25;
        samplers.publish(s);
        QTRY_COMPARE(monitor()->last_seen, std::optional<std::uint64_t>(sequence));
    }
    QQuickItem* processor_card() const {
        return LoadedWindow::find_item(world.window()->contentItem(), "processorCard");
    }
};

// A fact's width in its row: label, value and note at their single-line
// widths, 8 px apart, never below 170 px outside the compact window.
qreal fact_width(const DetailLineData& line, const QFont& regular, const QFont& strong, bool compact) {
    // Each text is rounded up to whole pixels on its own, before the sum, and an empty one counts
    // as 0. A label of 30.2 px and a value of 24.5 px give 31 + 8 + 25 = 64 px, so the fact takes
    // 64 px in the compact window and 170 px outside it.
    const auto natural = [](const QFont& font, const QString& text) {
        return text.isEmpty() ? 0.0 : std::ceil(QFontMetricsF(font).horizontalAdvance(text));
    };
    qreal width = natural(regular, line.label) + 8 + natural(strong, line.value);
    if (!line.note.isEmpty()) width += 8 + natural(regular, line.note);
    return std::max(compact ? 0.0 : 170.0, width);
}

// The card's fact rows and cells read from its items against the rule: facts
// 2r and 2r + 1 share a row when their widths and the 20 px between them fit
// the row (card width - 40), else each stands on its own row; a row's left
// cell at 0, its right cell 20 px after the left one's width, so rows do not
// share columns; inside a cell the label, value and note 8 px apart; each
// cell read as "label: value note".
void check_fact_geometry(QQuickItem* card, const QList<DetailLineData>& lines, const QString& family,
                         const QString& where) {
    // The fonts are built here from the rule and not taken from the card, so a card drawn in a
    // wrong size or weight fails instead of being measured by its own mistake. Labels and notes
    // use the regular one, values the strong one.
    QFont regular(family);
    regular.setPixelSize(13);
    QFont strong = regular;
    strong.setWeight(QFont::DemiBold);
    // Compares the three attributes the rule sets and leaves out the rest, because a full QFont
    // comparison would also fail on attributes that make no difference here.
    const auto same_font = [](const QFont& font, const QFont& expected) {
        return font.family() == expected.family() && font.pixelSize() == expected.pixelSize() &&
               font.weight() == expected.weight();
    };
    const bool compact = card->property("compact").toBool();
    // 20 px of padding on either side, which is why the rows are expected at x = 20 further down.
    const qreal row_width = card->width() - 40;
    // The expected rows as line indices.
    QList<QList<int>> expected;
    // The pairs are fixed by index and do not move up when one breaks: with four facts of which
    // the first two are too wide together, the rows are {0}, {1}, {2, 3}. Fact 1 is not tried with
    // fact 2, even if those two would fit.
    for (int i = 0; i < lines.size(); i += 2) {
        const bool pair =
            i + 1 < lines.size() && fact_width(lines[i], regular, strong, compact) + 20 +
                                            fact_width(lines[i + 1], regular, strong, compact) <=
                                        row_width;
        // A pair that fits makes one row, a pair that does not makes two, and the last fact of an
        // odd count makes one by itself. Two facts on the 170 px floor need 170 + 20 + 170 = 360
        // px.
        if (pair)
            expected << QList<int>{i, i + 1};
        else if (i + 1 < lines.size())
            expected << QList<int>{i} << QList<int>{i + 1};
        else
            expected << QList<int>{i};
    }
    QList<QQuickItem*> rows;
    LoadedWindow::collect(card, "healthFactRow", rows);
    // The order in which the items are collected says nothing about where they stand, so they are
    // sorted from top to bottom before row r is held against expected[r].
    std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
    // The counts have to match before the loop, which indexes expected by the rows found. As in
    // any helper, a failed check returns from here and not from the test, so callers look at
    // currentTestFailed() afterwards.
    QVERIFY2(
        rows.size() == expected.size(),
        qPrintable(QString("%1: %2 rows, %3 expected").arg(where).arg(rows.size()).arg(expected.size())));
    // The first row starts below 12 px of padding, the header, the card's own note and a gap of 6
    // px. The rows then follow every 20 px with nothing between them.
    const qreal top =
        12 + card->property("headerHeight").toReal() + card->property("noteHeight").toReal() + 6;
    for (int r = 0; r < rows.size(); ++r) {
        const QString at = QString("%1, row %2").arg(where).arg(r);
        QCOMPARE(box(rows[r]), QRectF(20, top + 20 * r, row_width, 20));
        QList<QQuickItem*> cells;
        LoadedWindow::collect(rows[r], "healthFactCell", cells);
        // A row has two cells even when one fact stands alone; the second is then hidden, not
        // absent. This also guards the indexing of cells below.
        QVERIFY2(cells.size() == 2, qPrintable(at));
        // Sorted by index and not by x, so that a cell standing in the wrong place is reported as
        // misplaced and not taken for its neighbour.
        std::sort(cells.begin(), cells.end(), [](QQuickItem* a, QQuickItem* b) {
            return a->property("index").toInt() < b->property("index").toInt();
        });
        QVERIFY2(!cells[1]->isVisible() || expected[r].size() == 2, qPrintable(at));
        // The left edge expected for the next cell. It starts at 0 in each row, so the right
        // cell's place depends on this row's left fact and not on the rows above.
        qreal x = 0;
        for (int c = 0; c < expected[r].size(); ++c) {
            const DetailLineData& line = lines[expected[r][c]];
            const QString in = QString("%1, \"%2\"").arg(at, line.label);
            QQuickItem* cell = cells[c];
            const qreal width = fact_width(line, regular, strong, compact);
            QVERIFY2(cell->isVisible(), qPrintable(in));
            // Exact comparison works because the expected x is a sum of whole pixels: 0 for the
            // left cell, and the rounded-up width plus 20 for the right one.
            QVERIFY2(cell->x() == x,
                     qPrintable(QString("%1: x %2, %3 expected").arg(in).arg(cell->x()).arg(x)));
            // A lone fact wider than the row is clipped at the row's end.
            QVERIFY2(cell->width() == std::min(width, row_width),
                     qPrintable(QString("%1: width %2, %3 expected").arg(in).arg(cell->width()).arg(width)));
            // Clipping is asked of every shown cell, since a text keeps its full width even where
            // its cell had to be cut to the row.
            QVERIFY2(cell->clip(), qPrintable(in));
            QQuickItem* label = LoadedWindow::find_item(cell, "healthFactLabel");
            QQuickItem* value = LoadedWindow::find_item(cell, "healthFactValue");
            QQuickItem* note = LoadedWindow::find_item(cell, "healthFactNote");
            QCOMPARE(label->property("text").toString(), line.label);
            QCOMPARE(value->property("text").toString(), line.value);
            QVERIFY2(same_font(label->property("font").value<QFont>(), regular), qPrintable(in));
            QVERIFY2(same_font(value->property("font").value<QFont>(), strong), qPrintable(in));
            const qreal label_width = std::ceil(QFontMetricsF(regular).horizontalAdvance(line.label));
            const qreal value_width = std::ceil(QFontMetricsF(strong).horizontalAdvance(line.value));
            // The texts keep their natural widths when the cell is widened to its floor. With a 31
            // px label and a 25 px value in a 170 px cell, the value runs from 39 to 64 and the
            // rest of the cell stays empty on the right.
            QCOMPARE(box(label), QRectF(0, 0, label_width, 20));
            QCOMPARE(box(value), QRectF(label_width + 8, 0, value_width, 20));
            // The note is loaded on demand: a fact without one must leave the loader inactive, and
            // only an existing note has a place to check.
            QCOMPARE(note->property("active").toBool(), !line.note.isEmpty());
            if (!line.note.isEmpty()) QCOMPARE(note->x(), label_width + 8 + value_width + 8);
            // What is read aloud is one phrase for the whole cell, and a missing note leaves no
            // trailing space: "Speed: 2,933 MT/s (rated 3,200)" but "Life left: 98%".
            QCOMPARE(QAccessible::queryAccessibleInterface(cell)->text(QAccessible::Name),
                     line.label + ": " + line.value + (line.note.isEmpty() ? QString() : " " + line.note));
            // The uncut width is used here. That is harmless for a cut cell, because a fact wider
            // than the row has no right neighbour to place.
            x = width + 20;
        }
    }
}

} // namespace

// Three kinds of tests share this suite: the grid's functions called directly with no window, the
// page over records written by hand (Page), and the page fed by samplers (LivePage and the last
// test). Each test builds its own window, so none depends on another's order. A slot ending in
// _data supplies the rows of the slot named before it. Because the class stands in a .cpp with
// Q_OBJECT, moc's output has to be included at the end.
class MonitorPageTest : public QObject {
    Q_OBJECT

private slots:
    // ---- The grid ----

    void grid_places_every_card_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("healthRow");
        QTest::addColumn<double>("gridHeight");
        QTest::addColumn<Rects>("cards");
        // The height left is 900 - 72 for the heading - 200 for the health row - 40 for gaps =
        // 588. With q = (588 - 60) / 6 = 88, a metric card is 2q + 12 = 188 high and a process
        // list 3q + 24 = 288, so three of the former and two of the latter fill the same 588 with
        // gaps of 12.
        QTest::newRow("1200 × 900") << 1200.0 << 900.0 << 0.0 << 200.0 << 588.0
                                    << Rects{
                                           {0, 0, 620, 188},     {632, 0, 304, 188},   {0, 200, 304, 188},
                                           {316, 200, 304, 188}, {632, 200, 304, 188}, {0, 400, 620, 188},
                                           {632, 400, 304, 188}, {948, 0, 252, 288},   {948, 300, 252, 288}};
        // The line's 30 px are taken from the grid's height and added to each y: 1000 - 72 - 30 -
        // 174 - 40 = 684. Across, the process lists take 252 and a gap of 12, which leaves 924, or
        // three columns of 300 with two gaps.
        QTest::newRow("1188 × 1000 under a failure line")
            << 1188.0 << 1000.0 << 30.0 << 174.0 << 684.0
            << Rects{{0, 30, 612, 220},    {624, 30, 300, 220},  {0, 262, 300, 220},
                     {312, 262, 300, 220}, {624, 262, 300, 220}, {0, 494, 612, 220},
                     {624, 494, 300, 220}, {936, 30, 252, 336},  {936, 378, 252, 336}};
        // 900 is the first wide width. The height would leave 700 - 72 - 150 - 40 = 438, less than
        // the floor of 474, so the floor holds and the page scrolls instead of squeezing the
        // cards.
        QTest::newRow("900, short: the grid's floor")
            << 900.0 << 700.0 << 0.0 << 150.0 << 474.0
            << Rects{{0, 0, 420, 150},     {432, 0, 204, 150},   {0, 162, 204, 150},
                     {216, 162, 204, 150}, {432, 162, 204, 150}, {0, 324, 420, 150},
                     {432, 324, 204, 150}, {648, 0, 252, 231},   {648, 243, 252, 231}};
        // One pixel less than wide turns to two columns. Half of 899 - 12 is 443.5, cut to 443,
        // and the right column is set against the right edge at 899 - 443 = 456, so the odd pixel
        // goes into the gap. Rows are 190 high and the process lists 300: 5 × 190 + 300 + 5 × 12 =
        // 1310.
        QTest::newRow("899: narrow") << 899.0 << 2000.0 << 30.0 << 150.0 << 1310.0
                                     << Rects{
                                            {0, 30, 899, 190},  {0, 232, 443, 190},   {456, 232, 443, 190},
                                            {0, 434, 443, 190}, {456, 434, 443, 190}, {0, 636, 899, 190},
                                            {0, 838, 443, 190}, {0, 1040, 443, 300},  {456, 1040, 443, 300}};
        // The narrow grid does not share out the view's height: 300 px here and 2000 px above give
        // the same 1310.
        QTest::newRow("narrow whatever the height")
            << 600.0 << 300.0 << 0.0 << 150.0 << 1310.0
            << Rects{{0, 0, 600, 190},   {0, 202, 294, 190},   {306, 202, 294, 190},
                     {0, 404, 294, 190}, {306, 404, 294, 190}, {0, 606, 600, 190},
                     {0, 808, 294, 190}, {0, 1010, 294, 300},  {306, 1010, 294, 300}};
        // A health row height that is not a number must not spread into the rectangles. The grid
        // falls back to its floor of 474, although 900 px would leave room for more.
        QTest::newRow("wide, health row not a number")
            << 1200.0 << 900.0 << 0.0 << std::numeric_limits<double>::quiet_NaN() << 474.0
            << Rects{{0, 0, 620, 150},     {632, 0, 304, 150},   {0, 162, 304, 150},
                     {316, 162, 304, 150}, {632, 162, 304, 150}, {0, 324, 620, 150},
                     {632, 324, 304, 150}, {948, 0, 252, 231},   {948, 243, 252, 231}};
    }

    void grid_places_every_card() {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(double, top);
        QFETCH(double, healthRow);
        QFETCH(double, gridHeight);
        QFETCH(Rects, cards);
        // Called without a content height, so these rows also cover the default for that last
        // argument.
        const globals::MonitorGrid grid = monitor_grid(width, height, top, healthRow);
        QCOMPARE(grid.grid_height, gridHeight);
        QCOMPARE(grid.cards, cards);
    }

    // A metric card whose content (a title wrapped in a narrow column) takes
    // more than the grid's share lifts the grid just enough: its rows are
    // 2q + 12 high with q = floor((G - 60) / 6).
    void grid_gives_each_card_its_content_data() {
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("need");
        QTest::addColumn<double>("gridHeight");
        QTest::addColumn<double>("cardHeight");
        QTest::newRow("no content given") << 700.0 << 0.0 << 474.0 << 150.0;
        QTest::newRow("content within the floor") << 700.0 << 150.0 << 474.0 << 150.0;
        // The floor's q is 69, giving 150. For 151 the next whole q is 70, so the card becomes 152
        // and the grid 6 × 70 + 60 = 480: rows grow in steps of two pixels, never to an odd
        // height.
        QTest::newRow("a pixel past the floor") << 700.0 << 151.0 << 480.0 << 152.0;
        QTest::newRow("a wrapped title") << 700.0 << 184.0 << 576.0 << 184.0;
        // The need is a minimum and not a fixed height: 184 would be met by a grid of 576, but the
        // view offers 588, so the cards take 188.
        QTest::newRow("the visible height is more") << 900.0 << 184.0 << 588.0 << 188.0;
    }

    void grid_gives_each_card_its_content() {
        QFETCH(double, height);
        QFETCH(double, need);
        QFETCH(double, gridHeight);
        QFETCH(double, cardHeight);
        const globals::MonitorGrid grid = monitor_grid(1200, height, 0, 200, need);
        QCOMPARE(grid.grid_height, gridHeight);
        // The seven metric cards share one height, so one card's long content raises them all.
        for (int i = 0; i < 7; ++i)
            QCOMPARE(grid.cards[i].height(), cardHeight);
        // The last process list has to end where the grid does, whatever height the content led
        // to; at 480 px the lists are 234 each with 12 between them.
        QCOMPARE(grid.cards[8].bottom(), gridHeight);
    }

    // Converting a double that is outside int's range, or not a number, is undefined in C++, so
    // the helpers have to settle those cases before the cast: not a number gives 0 and too large a
    // value the nearest limit. Halves round away from zero, on both sides of it.
    void whole_numbers_saturate() {
        QCOMPARE(globals::whole(std::numeric_limits<double>::quiet_NaN()), 0);
        QCOMPARE(globals::whole(1e12), std::numeric_limits<int>::max());
        QCOMPARE(globals::whole(-1e12), std::numeric_limits<int>::min());
        QCOMPARE(globals::nearest(2.5), 3);
        QCOMPARE(globals::nearest(-2.5), -3);
    }

    // Slots per row, rows for 0 to 3 drives and the memory card, and a slot's
    // width.
    void health_slots_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("drives");
        QTest::addColumn<int>("rows");
        QTest::addColumn<double>("slotWidth");
        // The memory card always takes a slot, so d drives need d + 1. In pairs that is (d + 2) /
        // 2 in whole numbers: two drives make three cards and two rows, three drives make four
        // cards and still two rows. A wide slot is (1200 - 12) / 2 = 594.
        for (int d = 0; d <= 3; ++d) {
            QTest::addRow("wide, %d drives", d) << 1200.0 << d << (d + 2) / 2 << 594.0;
            QTest::addRow("narrow, %d drives", d) << 899.0 << d << d + 1 << 899.0;
        }
        QTest::newRow("900, one drive") << 900.0 << 1 << 1 << 444.0;
    }

    void health_slots() {
        QFETCH(double, width);
        QFETCH(int, drives);
        QFETCH(int, rows);
        QFETCH(double, slotWidth);
        QCOMPARE(globals::health_row_count(drives, width), rows);
        QCOMPARE(globals::health_slot_width(width), slotWidth);
    }

    // ---- The page ----

    // The page lays its cards out as the layout says, and moves them under a
    // failure line.
    void page_places_its_cards_from_the_layout_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide") << QSize(1400, 1000);
        QTest::newRow("narrow") << QSize(960, 740);
    }

    void page_places_its_cards_from_the_layout() {
        QFETCH(QSize, size);
        Page p(size);
        QVERIFY(p.show_page());
        // The same page is used with the line off and then on, so the second round shows that
        // cards already placed move, not just that a new page starts out right.
        for (const bool failed : {false, true}) {
            p.w.globals.monitorBridge.writeFailureText(
                failed ? "Live readings stopped unexpectedly. Open another "
                         "page and come back to try again."
                       : "");
            QQuickItem* line = p.card("monitorFailureLine");
            QCOMPARE(line != nullptr, failed);
            // Measured from the line itself, since its text may wrap at the narrow size, plus the
            // 8 px that keep the grid off it.
            const qreal top = failed ? line->height() + 8 : 0;
            QCOMPARE(p.real("gridTop"), top);
            const qreal first = p.item("firstHealthRow")->height();
            // The expected grid is worked out from the page's own current sizes, including the
            // content height its cards ask for. The test checks that the page obeys the layout
            // function; the numbers themselves are checked by the grid tests.
            const globals::MonitorGrid grid =
                monitor_grid(p.page->width(), p.page->height(), top, first, p.real("cardsNeed"));
            for (int i = 0; i < kCards.size(); ++i)
                QCOMPARE(box(p.item(kCards[i])), grid.cards[i]);
            // From here down the page is a chain: 8 px under the grid come the health cards, 8 px
            // under them the note, and the content ends 32 px below the cards. The 8 and the 32
            // are the 40 px that the grid leaves free in its height.
            QCOMPARE(p.real("healthTop"), top + grid.grid_height + 8);
            QCOMPARE(p.item("temperatureNote")->y(), p.real("healthTop") + p.real("healthHeight") + 8);
            QCOMPARE(p.real("contentHeight"), p.real("healthTop") + p.real("healthHeight") + 32);
        }
        QCOMPARE(p.item("memoryCard")->property("accent").toBool(), true);
        QCOMPARE(p.item("processorCard")->property("accent").toBool(), false);
        // The area starts under the 72 px heading and reaches past the page's right edge by the
        // window's content inset.
        QCOMPARE(box(p.item("monitorScrollArea")),
                 QRectF(0, 72, p.page->width() + p.w.globals.windowBridge.contentInset(),
                        p.real("visibleHeight")));
    }

    // Once per change of live, none for its first value.
    void page_sets_live_once_per_change() {
        // The window is shown on whatever page it starts with, not through show_page(), so that
        // the list can be seen to be empty before live changes for the first time.
        Page p;
        QVERIFY(p.w.show());
        QCOMPARE(p.lives, QList<bool>());
        const auto page = [&](int n) { p.w.globals.windowBridge.writeCurrentPage(quint8(n)); };
        const auto hidden = [&](bool h) { p.w.globals.windowBridge.writeWindowHidden(h); };
        page(2);
        QCOMPARE(p.lives, (QList<bool>{true}));
        // Hiding twice gives one call: the callback follows the change of the value, not the
        // number of writes.
        hidden(true);
        hidden(true);
        QCOMPARE(p.lives, (QList<bool>{true, false}));
        hidden(false);
        QCOMPARE(p.lives, (QList<bool>{true, false, true}));
        // Going from the monitor to page 4 and on to page 1 ends live once; the second step is
        // between two pages that are not live.
        page(4);
        page(1);
        QCOMPARE(p.lives, (QList<bool>{true, false, true, false}));
        // Hiding and showing the window while another page is open leaves live false throughout,
        // so nothing is added.
        hidden(true);
        hidden(false);
        QCOMPARE(p.lives, (QList<bool>{true, false, true, false}));
        // A window wholly covered by other windows keeps its readings; hidden, it does not.
        const auto covered = [&](bool c) { p.w.globals.windowBridge.writeWindowCovered(c); };
        page(2);
        covered(true);
        QCOMPARE(p.lives, (QList<bool>{true, false, true, false, true}));
        // Hidden outweighs covered: it ends live while the window is still covered, and uncovering
        // a hidden window does not start it again. Only when it is no longer hidden does the last
        // true arrive.
        hidden(true);
        covered(false);
        QCOMPARE(p.lives, (QList<bool>{true, false, true, false, true, false}));
        hidden(false);
        QCOMPARE(p.lives, (QList<bool>{true, false, true, false, true, false, true}));
    }

    // Slot k shows drive k while k < D, the memory card at D, nothing beyond; one
    // or two per row.
    void health_slots_show_drive_memory_or_nothing_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("drives");
        for (int d = 0; d <= 3; ++d) {
            QTest::addRow("wide, %d drives", d) << QSize(1400, 1000) << d;
            QTest::addRow("narrow, %d drives", d) << QSize(960, 740) << d;
        }
    }

    void health_slots_show_drive_memory_or_nothing() {
        QFETCH(QSize, size);
        QFETCH(int, drives);
        Page p(size);
        QList<DriveHealthRowData> rows;
        // Drive i gets i + 1 facts, so the last drive has as many facts as there are drives. The
        // checks at the end use this to see odd and even counts with one number.
        for (int i = 0; i < drives; ++i)
            rows << drive(QString("Drive %1:").arg(QChar('C' + i)), i + 1);
        p.drives(rows);
        QVERIFY(p.show_page());
        const int n = p.page->property("slotsPerRow").toInt();
        QCOMPARE(n, p.page->width() >= 900 ? 2 : 1);
        // The slots fill whole rows: with two drives and two per row, ceil(3 / 2) × 2 = 4, so
        // slots 0 and 1 are drives, 2 is the memory card and 3 is empty.
        const int slot_count = int(std::ceil((drives + 1.0) / n)) * n;
        for (int k = 0; k < slot_count; ++k) {
            QQuickItem* s = p.slot(k);
            QVERIFY2(s, qPrintable(QString("slot %1").arg(k)));
            QCOMPARE(s->property("showsDrive").toBool(), k < drives);
            QCOMPARE(s->property("showsMemory").toBool(), k == drives);
            QCOMPARE(s->width(), globals::health_slot_width(p.page->width()));
            QCOMPARE(s->x(), (k % n) * (s->width() + 12));
            // The slot that merely fills up the row asks for no height, so it cannot stretch the
            // row beside the memory card.
            if (k > drives) QCOMPARE(s->property("preferredHeight").toReal(), 0.0);
        }
        QVERIFY(!p.slot(slot_count));
        // Without drives there is no drive card to look into, and drives - 1 would ask for slot
        // -1.
        if (drives < 1) return;
        // Fact rows: ceil(lines / 2); each shown fact says "Label: value".
        QQuickItem* card = p.slot_card(drives - 1);
        QList<QQuickItem*> rowsShown;
        LoadedWindow::collect(card, "healthFactRow", rowsShown);
        QCOMPARE(rowsShown.size(), (drives + 1) / 2);
        QList<QQuickItem*> cells;
        LoadedWindow::collect(card, "healthFactCell", cells);
        int visible = 0;
        for (QQuickItem* cell : cells) {
            // An odd count leaves a hidden cell in the last row. It is passed over without raising
            // the count, which doubles as the index of the next expected fact.
            if (!cell->isVisible()) continue;
            QCOMPARE(QAccessible::queryAccessibleInterface(cell)->text(QAccessible::Name),
                     QString("Fact %1: %2%").arg(visible).arg(90 + visible));
            ++visible;
        }
        QCOMPARE(visible, drives);
        // The card fills its slot, which may be higher than the card asks for when its neighbour
        // is taller; what it asks for itself is checked separately below. One fact asks for 20 px
        // of rows, three for 40.
        QCOMPARE(card->height(), p.slot(drives - 1)->height());
        QCOMPARE(card->property("preferredHeight").toReal(),
                 12 + card->property("headerHeight").toReal() + 6 + 20.0 * ((drives + 1) / 2) + 14);
    }

    // Fact cells at their own widths, two to a row where they fit, against
    // facts chosen to show each rule: short facts on the floor, a note, rows
    // whose left facts differ, pairs too wide for the card, an odd count.
    void health_fact_cells_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<Facts>("facts");
        QTest::addColumn<int>("rows");
        // Five facts make the pairs 0 and 1, 2 and 3, and a lone fifth, hence three rows. The same
        // facts are used in both windows, where the floor of 170 px applies only to the wide one.
        const Facts memory = {{"Modules", "2 × 8 GB DDR4", ""},
                              {"Speed", "2,933 MT/s", "(rated 3,200)"},
                              {"Errors, last 30 days", "12 not corrected", ""},
                              {"Last full test", "Never", ""},
                              {"Life left", "98%", ""}};
        QTest::newRow("wide, short and long facts") << QSize(1400, 1000) << memory << 3;
        QTest::newRow("wide, short facts on the floor")
            << QSize(1400, 1000)
            << Facts{{"Life", "98%", ""}, {"Temp", "40 °C", "(hot)"}, {"On", "3 days", ""}} << 2;
        // The two left facts differ in length, so the right ones start at different x. A layout
        // that lined them up in columns would fail here.
        QTest::newRow("wide, rows not in columns")
            << QSize(1400, 1000)
            << Facts{{"Life left", "97%", ""},
                     {"Temperature", "41 °C", ""},
                     {"Powered on since the last check", "375 days", ""},
                     {"Written", "48.0 TB", ""}}
            << 2;
        QTest::newRow("compact, short facts") << QSize(960, 740) << memory << 3;
        // A run of a wide letter makes a value whose width is large in any proportional font, so
        // the pair is too wide without a pixel count written into the test.
        const QString wide_value(30, QChar('W'));
        QTest::newRow("compact, a pair too wide, then a pair that fits")
            << QSize(960, 740)
            << Facts{{"Label", wide_value, ""},
                     {"Other", wide_value, "(note)"},
                     {"Short", "1", ""},
                     {"Also", "2", ""}}
            << 3;
        // The first fact fills its row and is cut at the end of it; the second still gets a row of
        // its own, so two facts make two rows.
        QTest::newRow("compact, a fact wider than the card")
            << QSize(960, 740) << Facts{{"Label", QString(60, QChar('W')), ""}, {"Short", "1", ""}} << 2;
    }

    void health_fact_cells() {
        QFETCH(QSize, size);
        QFETCH(Facts, facts);
        QFETCH(int, rows);
        Page p(size);
        DriveHealthRowData d = drive("Drive C:", 0);
        for (const QStringList& fact : facts) {
            DetailLineData line;
            line.label = fact[0];
            line.value = fact[1];
            line.note = fact[2];
            // All facts get the same kind, which is why one value colour is expected of every cell
            // below. Labels and notes keep their own colour.
            line.kind = 4;
            d.lines << line;
        }
        p.drives({d});
        QVERIFY(p.show_page());
        QQuickItem* card = p.slot_card(0);
        QVERIFY(card);
        QCOMPARE(card->property("compact").toBool(), p.w.globals.windowBridge.compactLayout());
        QCOMPARE(card->property("factRows").toInt(), rows);
        check_fact_geometry(card, d.lines, p.w.globals.typography.textFamily(), QTest::currentDataTag());
        // A failed check inside the helper has only left the helper. Without this the test would
        // go on over items already known to be wrong.
        if (QTest::currentTestFailed()) return;
        QList<QQuickItem*> cells;
        LoadedWindow::collect(card, "healthFactCell", cells);
        for (QQuickItem* cell : cells) {
            if (!cell->isVisible()) continue;
            QQuickItem* label = LoadedWindow::find_item(cell, "healthFactLabel");
            QQuickItem* value = LoadedWindow::find_item(cell, "healthFactValue");
            QQuickItem* note = LoadedWindow::find_item(cell, "healthFactNote");
            QCOMPARE(label->property("color").value<QColor>(), QColor("#bdc8d5"));
            QCOMPARE(value->property("color").value<QColor>(), QColor("#ffb3b0"));
            if (!note->property("active").toBool()) continue;
            // The text inside the loader exists only while the note is active, so the inactive
            // ones are skipped before this line reads its font and colour.
            auto* text = qobject_cast<QQuickItem*>(note->property("item").value<QObject*>());
            const QFont note_font = text->property("font").value<QFont>();
            QCOMPARE(note_font.pixelSize(), 13);
            QCOMPARE(note_font.weight(), QFont::Normal);
            QCOMPARE(text->property("color").value<QColor>(), QColor("#bdc8d5"));
            QCOMPARE(text->height(), 20.0);
        }
    }

    // The first readings fill the cards' captions, legends and notes: the
    // grid, every card and the health rows stay where they were.
    void the_page_stays_still_when_the_first_readings_arrive_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1220 × 740") << QSize(1220, 740);
        QTest::newRow("1000 × 640") << QSize(1000, 640);
        QTest::newRow("960 × 740, narrow") << QSize(960, 740);
        QTest::newRow("1920 × 1080") << QSize(1920, 1080);
    }

    void the_page_stays_still_when_the_first_readings_arrive() {
        QFETCH(QSize, size);
        Page p(size);
        QVERIFY(p.show_page());
        // Takes down where everything stands. The top of the health rows and the content's height
        // travel in one more rectangle, whose x and width mean nothing, so that a single
        // comparison covers the cards and the rest of the page.
        const auto places = [&p] {
            Rects out;
            for (const QString& name : kCards)
                out << box(p.item(name));
            out << QRectF(0, p.real("healthTop"), 0, p.real("contentHeight"));
            return out;
        };
        const Rects before = places();
        // Three shapes of content are tried: a caption under the value, a two-line legend, and a
        // message in place of a chart. Together they fill each text the cards may gain, and a
        // height that depended on one of them would move the rows below.
        globals::MonitorCardData caption;
        caption.value = "23";
        caption.unit = "%";
        caption.detail = "3.2 GHz · 8 cores · 143 processes";
        globals::MonitorCardData legend;
        legend.value = "9.4";
        legend.unit = " GB";
        legend.firstLine = "In use 6.6 GB";
        legend.secondLine = "Available 9.4 GB";
        globals::MonitorCardData message;
        message.note = "Not available on this PC";
        message.showChart = false;
        auto& bridge = p.w.globals.monitorBridge;
        bridge.writeProcessorCard(caption);
        bridge.writeMemoryCard(legend);
        bridge.writeDiskCard(legend);
        bridge.writeNetworkCard(legend);
        bridge.writeTemperatureCard(message);
        bridge.writeGraphicsCard(caption);
        bridge.writeGraphicsMemoryCard(legend);
        QCOMPARE(places(), before);
    }

    // The health cards over the window code's own records at every screenshot
    // size in both languages: the rated speed in the note's style after the
    // memory speed, and the facts at their own widths, two to a row where they
    // fit. Written to be looked at.
    void health_cards_screenshots() {
        namespace diskhealth = kes::health::diskhealth;
        namespace memhealth = kes::health::memhealth;
        diskhealth::DriveEntry ssd;
        ssd.health.model = "Vendor NVMe 1TB";
        ssd.health.media = diskhealth::MediaKind::Ssd;
        ssd.health.verdict = diskhealth::DriveVerdict::Good;
        ssd.health.life_percent = 97;
        ssd.health.temperature_c = 41;
        ssd.health.power_on_hours = 9000;
        // 48 × 10^12 bytes, which is 48 TB in decimal units. The first factor is already u128, so
        // the whole product is computed in that type and does not overflow an int.
        ssd.health.bytes_written = diskhealth::u128(48) * 1000 * 1000 * 1000 * 1000;
        ssd.letters = {'C'};
        ssd.is_system = true;
        memhealth::MemoryModule stick;
        stick.size_mb = 8192;
        stick.memory_type = "DDR4";
        // The rated and the configured speed differ on purpose: the rated one then appears as the
        // note that the test looks for.
        stick.speed = 3200;
        stick.configured_speed = 2933;
        memhealth::MemoryHealth memory;
        memory.modules = {stick, stick};
        memory.corrected = 2;
        // The verdict comes from the same function the program has for it, so the picture shows a
        // verdict that fits the counts set above and not one invented here.
        memory.verdict =
            memhealth::verdict(memory.last_test, true, true, memory.corrected, memory.uncorrected);
        kes::ui::bridge::monitor::HardwareSnapshot snapshot;
        snapshot.drives = {ssd};
        snapshot.memory = memory;
        const QString folder = QString("%1/monitor").arg(KES_SCREENSHOT_DIR);
        QVERIFY(QDir().mkpath(folder));
        for (const bool pt : {false, true}) {
            for (const QSize size : kScreenshotSizes) {
                Page p(size);
                // The language is set in two places: here for the page's own texts, and in the
                // call below for the records, whose texts are written by the bridge. Leaving one
                // out would mix two languages in one picture.
                if (pt) QVERIFY(p.w.speak_portuguese());
                kes::ui::bridge::monitor::refresh_hardware_details(
                    p.w.globals.monitorBridge, snapshot, pt ? kes::i18n::Lang::PtBr : kes::i18n::Lang::En);
                QVERIFY(p.show_page());
                // One drive is in slot 0, so the memory card is in slot 1.
                QQuickItem* memory_card = p.slot_card(1);
                QVERIFY(memory_card);
                // Only the speed's cell carries a note: the rated speed.
                QList<QQuickItem*> notes;
                LoadedWindow::collect(memory_card, "healthFactNote", notes);
                QCOMPARE(std::count_if(notes.begin(), notes.end(),
                                       [](QQuickItem* note) { return note->property("active").toBool(); }),
                         1);
                const QString where =
                    QString("%1 %2x%3").arg(pt ? "pt" : "en").arg(size.width()).arg(size.height());
                const QString family = p.w.globals.typography.textFamily();
                check_fact_geometry(p.slot_card(0), p.w.globals.monitorBridge.drivesRows().rows()[0].lines,
                                    family, where + ", drive");
                check_fact_geometry(memory_card, p.w.globals.monitorBridge.memoryDetails().lines, family,
                                    where + ", memory");
                if (QTest::currentTestFailed()) return;
                auto* scroll = p.item("monitorScroll");
                // Brings the health cards 40 px below the top of the view, so a strip of the grid
                // stays in the picture. The clamp keeps the position within what can be scrolled:
                // 0 if the cards are near the top, scrollRange if the content ends sooner.
                scroll->setProperty("contentY",
                                    std::clamp(p.real("healthTop") - 40, 0.0, p.real("scrollRange")));
                const QString file = QString("%1/health-cards-%2-%3x%4.png")
                                         .arg(folder, pt ? "pt" : "en")
                                         .arg(size.width())
                                         .arg(size.height());
                // The texts on screen are checked before the picture is saved, and the text bounds
                // after it, so a text that runs over its place still leaves its picture to look
                // at.
                QCOMPARE(markup_texts(p.w.window()->contentItem()), QStringList());
                QVERIFY2(p.w.window()->grabWindow().save(file), qPrintable(file));
                const QString past = text_bounds::findings(p.w.window(), file);
                QVERIFY2(past.isEmpty(), qPrintable(past));
            }
        }
    }

    // "Drive health: <name>" and the summary; "Memory health"; the verdict
    // block's line.
    void health_cards_tell_a_screen_reader() {
        Page p;
        // A drive with neither title nor kind: its card must be called "Drive health" with no
        // colon left hanging, and the prefix for the kind must not be loaded.
        DriveHealthRowData untitled = drive("", 2);
        untitled.kind = "";
        p.drives({drive("Drive C:", 4), untitled});
        globals::MemoryDetailsData memory;
        memory.verdict = "No problems found";
        memory.summary = "No problems found. ";
        p.w.globals.monitorBridge.writeMemoryDetails(memory);
        QVERIFY(p.show_page());
        const auto said = [](QQuickItem* item, QAccessible::Text text) {
            return QAccessible::queryAccessibleInterface(item)->text(text);
        };
        QCOMPARE(QAccessible::queryAccessibleInterface(p.slot_card(0))->role(), QAccessible::Button);
        QCOMPARE(said(p.slot_card(0), QAccessible::Name), QString("Drive health: Drive C:"));
        QCOMPARE(said(p.slot_card(0), QAccessible::Description), QString("SSD · Healthy. "));
        QCOMPARE(said(p.slot_card(1), QAccessible::Name), QString("Drive health"));
        QCOMPARE(said(p.slot_card(2), QAccessible::Name), QString("Memory health"));
        QQuickItem* block = LoadedWindow::find_item(p.slot_card(0), "healthVerdictBlock");
        QCOMPARE(said(block, QAccessible::Name), QString("Drive C:"));
        QCOMPARE(said(block, QAccessible::Description), QString("SSD · Healthy. "));
        QVERIFY(!LoadedWindow::find_item(p.slot_card(1), "healthKindPrefix")->property("active").toBool());
        // The language changes while the page is open, so the names have to follow without new
        // records. "Drive C:" stays as it is because it comes from the record.
        QVERIFY(p.w.speak_portuguese());
        QCOMPARE(said(p.slot_card(0), QAccessible::Name), QString("Saúde do disco: Drive C:"));
        QCOMPARE(said(p.slot_card(2), QAccessible::Name), QString("Saúde da memória"));
        QCOMPARE(said(p.item("monitorTitle"), QAccessible::Name), QString("Monitor ao vivo"));
        QCOMPARE(said(p.item("processorCard"), QAccessible::Name), QString("Processador"));
    }

    // A click on the third card asks about drive 2 and shows no ring; Tab shows
    // it; Space and Return activate; the default action does too.
    void health_cards_activate_by_pointer_keys_and_action() {
        // Tall enough to show most of the page but not all of it; three drives and the memory card
        // make two rows of two, and the cards used below are in both.
        Page p(QSize(1400, 1600));
        p.drives({drive("Drive C:", 2), drive("Drive D:", 2), drive("Drive E:", 2)});
        QVERIFY(p.show_page());
        // The second row of health cards starts below the view: scroll to the end.
        p.item("monitorScroll")->setProperty("contentY", p.real("contentHeight") - p.real("visibleHeight"));
        QQuickItem* third = p.slot_card(2);
        // Worked out after the scroll, since the click goes to a point in the window: a point
        // taken earlier would hit whatever stands there now.
        const QPoint centre = third->mapToScene(QPointF(third->width() / 2, third->height() / 2)).toPoint();
        QTest::mouseClick(p.w.window(), Qt::LeftButton, Qt::NoModifier, centre);
        QCOMPARE(p.drive_infos, (QList<int>{2}));
        // The click has activated the card, but the ring is for the keyboard. Both the card's
        // property and the loader that draws the ring are checked, so neither can differ from the
        // other.
        QVERIFY(third->property("focusRingVisible").toBool() == false);
        QVERIFY(!LoadedWindow::find_item(third, "healthCardFocusRing")->property("active").toBool());
        QVERIFY(QMetaObject::invokeMethod(p.slot_card(0), "takeFocus"));
        QVERIFY(p.slot_card(0)->property("focusRingVisible").toBool());
        QVERIFY(LoadedWindow::find_item(p.slot_card(0), "healthCardFocusRing")->property("active").toBool());
        // Space and Return each ask about drive 0 once, and A does nothing: the list grows from
        // {2} to {2, 0, 0}.
        p.key(Qt::Key_Space);
        p.key(Qt::Key_Return);
        p.key(Qt::Key_A);
        QCOMPARE(p.drive_infos, (QList<int>{2, 0, 0}));
        // With three drives the memory card is in slot 3. The press action has to reach the memory
        // callback and leave the count of drive calls at 3.
        QAccessibleInterface* memory = QAccessible::queryAccessibleInterface(p.slot_card(3));
        memory->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(p.memory_infos, 1);
        QCOMPARE(p.drive_infos.size(), 3);
    }

    // The keys scroll by their steps within the content; End with a short content
    // stays at the top.
    void keys_scroll_within_the_content() {
        Page p(QSize(960, 740));
        p.drives({drive("Drive C:", 2)});
        QVERIFY(p.show_page());
        QVERIFY(QMetaObject::invokeMethod(p.slot_card(0), "takeFocus"));
        const qreal v = p.real("visibleHeight"), content = p.real("contentHeight");
        // The steps below can be told from the limits only if there is enough to scroll: with less
        // than 40 px of it, Down would stop early.
        QVERIFY(content > v + 100);
        // Giving the card the focus may have scrolled it into view, so Home sets a known start
        // before the steps are measured.
        p.key(Qt::Key_Home);
        QCOMPARE(p.offset(), 0.0);
        p.key(Qt::Key_Down);
        QCOMPARE(p.offset(), -40.0);
        p.key(Qt::Key_Up);
        // The first Up undoes the Down; the second has nowhere to go and must stop at 0.
        p.key(Qt::Key_Up);
        QCOMPARE(p.offset(), 0.0);
        p.key(Qt::Key_PageDown);
        // A page step is 0.9 of the view, cut at the end. With v = 600 and 1000 px of content, the
        // step would be -540 but the end is at -400, so qMax gives -400. PageUp from there would
        // reach +140, and qMin holds it at 0.
        QCOMPARE(p.offset(), qMax(-0.9 * v, v - content));
        p.key(Qt::Key_End);
        QCOMPARE(p.offset(), v - content);
        p.key(Qt::Key_PageDown);
        QCOMPARE(p.offset(), v - content);
        p.key(Qt::Key_PageUp);
        QCOMPARE(p.offset(), qMin(v - content + 0.9 * v, 0.0));
        QVERIFY(p.item("monitorScrollbarSlot")->property("active").toBool());
    }

    // A wheel step scrolls the cards' title icons under the page's heading with the rest of their
    // cards: nothing of them is drawn over the title and subtitle.
    void a_wheel_step_draws_nothing_over_the_heading_data() {
        QTest::addColumn<bool>("portuguese");
        QTest::newRow("en") << false;
        QTest::newRow("pt") << true;
    }

    void a_wheel_step_draws_nothing_over_the_heading() {
        QFETCH(bool, portuguese);
        Page p(QSize(1220, 740));
        // Three drives with six facts each make the content higher than the view, so the wheel has
        // somewhere to go.
        p.drives({drive("Drive C:", 6), drive("Drive D:", 6), drive("Drive E:", 6)});
        if (portuguese) QVERIFY(p.w.speak_portuguese());
        QVERIFY(p.show_page());
        QQuickItem* subtitle = p.item("monitorSubtitle");
        QQuickItem* clip = p.item("monitorScrollClip");
        QVERIFY(subtitle && clip && clip->clip());
        // The heading: from the page's top to the scrolled area, as wide as the subtitle (the chip
        // beside it pulses).
        const qreal clip_top = clip->mapToItem(p.page, QPointF(0, 0)).y();
        // The rectangle is turned into scene coordinates and widened to whole pixels, because it
        // is used to cut a piece out of the grabbed window.
        const QRect heading =
            p.page->mapRectToScene(QRectF(0, 0, subtitle->x() + subtitle->width(), clip_top)).toAlignedRect();
        const QImage before = p.w.window()->grabWindow().copy(heading);
        const QPointF at = clip->mapToScene(QPointF(clip->width() / 2, clip->height() / 2));
        // One notch of an ordinary wheel is 120 in angle units, negative for scrolling down; there
        // is no pixel delta. The event is sent to the window at the middle of the clipped area, so
        // that it reaches the scrolled cards.
        QWheelEvent wheel(at, p.w.window()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(p.w.window(), &wheel);
        QCOMPARE(p.offset(), -48.0);
        // The icons stand above the scrolled area now, over the heading, and only the clip hides them.
        for (const char* card : {"processorCard", "memoryCard"}) {
            QQuickItem* icon = LoadedWindow::find_item(p.item(card), "cardTitleIcon");
            QVERIFY(icon);
            // In the clip's own coordinates the top edge is 0, so a bottom of 0 or less means the
            // icon is wholly above it. It must also meet the heading, or the equal pictures below
            // would prove nothing about clipping.
            const QRectF box = icon->mapRectToItem(clip, QRectF(0, 0, icon->width(), icon->height()));
            QVERIFY2(box.bottom() <= 0 && clip->mapRectToScene(box).intersects(QRectF(heading)), card);
        }
        QCOMPARE(p.w.window()->grabWindow().copy(heading), before);
    }

    // The wide grid fills the view exactly; half a pixel more shows no scrollbar,
    // 0.6 px does, and End then reaches the end.
    void scrollbar_shows_past_half_a_pixel_data() {
        QTest::addColumn<double>("over");
        QTest::addColumn<bool>("shown");
        QTest::newRow("fits") << 0.0 << false;
        QTest::newRow("half a pixel over") << 0.5 << false;
        QTest::newRow("0.6 px over") << 0.6 << true;
    }

    void scrollbar_shows_past_half_a_pixel() {
        QFETCH(double, over);
        QFETCH(bool, shown);
        Page p(QSize(1400, 1000));
        QVERIFY(p.show_page());
        const qreal first = p.item("firstHealthRow")->height();
        // The grid at its floor for these cards: 474 px unless their content needs more.
        const qreal grid = monitor_grid(p.page->width(), 0, 0, first, p.real("cardsNeed")).grid_height;
        // 72 for the heading and 40 for the gaps make the content fill the view exactly; taking
        // off the excess leaves the grid at its floor and makes the content larger than the view
        // by just that much.
        p.page->setHeight(72 + grid + first + 40 - over);
        QCOMPARE(p.real("contentHeight") - p.real("visibleHeight"), over);
        QCOMPARE(p.item("monitorScrollbarSlot")->property("active").toBool(), shown);
    }

    // A card that takes the keyboard focus below the view ends 8 px above its
    // lower edge; one above it, 8 px below its upper edge.
    void focused_card_comes_into_view() {
        Page p(QSize(960, 740));
        QList<DriveHealthRowData> rows;
        // Twelve drives, C to N, in one column make a page many times the view's height, so the
        // second card starts below the view and the first is out of sight after End.
        for (int i = 0; i < 12; ++i)
            rows << drive(QString("Drive %1:").arg(QChar('C' + i)), 2);
        p.drives(rows);
        QVERIFY(p.show_page());
        const qreal areaTop = p.item("monitorScrollArea")->mapToScene(QPointF(0, 0)).y();
        const qreal v = p.real("visibleHeight");
        // A card's top measured from the top of the view: negative means it starts above the view,
        // and top plus height beyond v means it ends below it.
        const auto top_of = [&](QQuickItem* card) { return card->mapToScene(QPointF(0, 0)).y() - areaTop; };
        QQuickItem* second = p.slot_card(1);
        // The card must really be out of view beforehand, otherwise taking the focus would have
        // nothing to scroll and the next check would fail for another reason.
        QVERIFY(top_of(second) + second->height() > v);
        QVERIFY(QMetaObject::invokeMethod(second, "takeFocus"));
        QCOMPARE(top_of(second) + second->height(), v - 8);
        p.key(Qt::Key_End);
        QQuickItem* first = p.slot_card(0);
        QVERIFY(top_of(first) < 0);
        QVERIFY(QMetaObject::invokeMethod(first, "takeFocus"));
        QCOMPARE(top_of(first), 8.0);
    }

    // ---- Screenshots after ten seconds of live readings ----

    // Covered by other windows, the window draws nothing but its readings and their minute go on: shown
    // again, the page draws every sample taken meanwhile, not a chart started over.
    void a_covered_window_keeps_the_readings_and_their_minute() {
        LivePage p;
        // The gate ties the window to the bridge's covered state. It is created before the window
        // is shown, and the test tells it directly whether the window is covered.
        kes::ui::shell::FrameGate gate(p.world.window(), p.world.globals.windowBridge);
        QVERIFY(p.show_page());
        QCOMPARE(p.samplers.made.size(), std::size_t(1));
        const auto monitor = p.monitor();
        p.reading(1, 10);
        // Counts the frames the window has presented, so that the test can tell a new frame after
        // uncovering from the ones drawn before.
        int frames = 0;
        connect(p.world.window(), &QQuickWindow::frameSwapped, this, [&] { ++frames; });

        gate.set_covered(true);
        // Being covered must not ask the sampler to stop: the readings below are published through
        // this same sampler.
        QVERIFY(!p.samplers.made.back().shared->stop_requested());
        // Five more readings while nothing is drawn, 20 to 60 percent. Together with the first
        // they make the six points expected of the history, and the last one is the "60" the card
        // shows.
        for (std::uint64_t sequence = 2; sequence <= 6; ++sequence)
            p.reading(sequence, 10.0 * static_cast<double>(sequence));
        // Still one sampler: a second would mean that the page had gone out of live and back, and
        // the minute with it.
        QCOMPARE(p.samplers.made.size(), std::size_t(1));
        QCOMPARE(monitor->histories.cpu.series()[0].size(), std::size_t(6));

        // Taken just before uncovering, so that the wait ends with a frame drawn after it. The
        // card is looked at only then.
        const int drawn = frames;
        gate.set_covered(false);
        QTRY_VERIFY(frames > drawn);
        QQuickItem* card = p.processor_card();
        QVERIFY(card);
        QCOMPARE(card->property("valueText").toString(), QString("60"));
        const auto shown = card->property("chart").value<globals::MonitorChartData>();
        // The expected curve is computed afresh from the whole history. An equal path shows that
        // the samples taken while covered are in the chart, not only the latest value.
        const auto whole =
            kes::ui::bridge::monitor::update_chart(monitor->histories.cpu, kes::i18n::Lang::En);
        QCOMPARE(shown.linePath, whole.line_path);
        // Leaves the page while the window and the state still exist, so that live ends and the
        // sampler is asked to stop before they are destroyed.
        p.world.globals.windowBridge.writeCurrentPage(0);
    }

    // The processor chart's painted item shows the bridge's record as it stands: after each reading, and
    // after the page is left and opened again, when its minute starts over.
    void the_chart_shows_the_record_after_a_reading_and_a_return_to_the_page() {
        LivePage p;
        QVERIFY(p.show_page());
        const auto monitor = p.monitor();
        // Compares three things that have to agree: the chart held by the painted item, the
        // bridge's record, and a curve computed from the history. A record that never reached the
        // item would fail the first comparison, a stale record the later ones. A failure here
        // leaves only this lambda.
        const auto shows_the_record = [&](std::size_t points) {
            QQuickItem* card = p.processor_card();
            QQuickItem* plot = card ? LoadedWindow::find_item(card, "liveChartCurves") : nullptr;
            QVERIFY(plot);
            const auto shown = plot->property("chart").value<globals::MonitorChartData>();
            QCOMPARE(shown, p.world.globals.monitorBridge.processorChart());
            QCOMPARE(monitor->histories.cpu.series()[0].size(), points);
            const auto whole =
                kes::ui::bridge::monitor::update_chart(monitor->histories.cpu, kes::i18n::Lang::En);
            QCOMPARE(shown.linePath, whole.line_path);
            QCOMPARE(shown.dotY, double(whole.dot_y));
            // An empty area would mean that the item has no marker to paint, even if its record is
            // right.
            QVERIFY(!plot->property("markerBounds").toRectF().isEmpty());
        };
        p.reading(1, 20);
        p.reading(2, 80);
        shows_the_record(2);
        p.reading(3, 35);
        shows_the_record(3);

        // Leaving the page asks the sampler to stop. The test waits for that before it returns, so
        // that the old sampler is known to be finished with when the new one is made.
        p.world.globals.windowBridge.writeCurrentPage(0);
        QTRY_VERIFY(p.samplers.made.back().shared->stop_requested());
        p.world.globals.windowBridge.writeCurrentPage(2);
        // Coming back makes a second sampler and does not wake the first; reading() has to publish
        // through the new one.
        QCOMPARE(p.samplers.made.size(), std::size_t(2));
        // The new sampler counts from 1 again. One point in the history, not four, shows that the
        // minute has started over in the same state object the test has held since the beginning.
        p.reading(1, 60);
        shows_the_record(1);
        p.reading(2, 10);
        shows_the_record(2);
        p.world.globals.windowBridge.writeCurrentPage(0);
    }

    void screenshots_after_live_readings() {
        ShellWorld world(
            {.starter = [](std::size_t, std::function<void()>) -> kes::Result<void, std::string> {
                return {};
            }});
        auto home = kes::jobs::HomeTasks::make(std::make_shared<FakeHomeData>(), world.shell->ctx.clock,
                                               *world.shell->tasks);
        // Here the sampler is the platform's own from the shell's context and not one held by the
        // test, so the readings come at their own pace and the test has to wait for them.
        kes::ui::bridge::monitor::install(world.shell, home,
                                          kes::ui::bridge::common::platform_sampler(world.shell->ctx));
        // Chosen before the window is shown, so that the icons in the pictures come from a real
        // icon font.
        kes::ui::shell::window::use_icon_family_on_screen(world.globals.typography, "Segoe MDL2 Assets");
        lay_out_at(world.window(), world.globals, QSize(1220, 740));
        world.window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(world.window()));
        world.globals.windowBridge.writeCurrentPage(2);
        // Ten seconds of readings: ten samples in the processor chart, however slowly they come.
        const auto monitor = kes::ui::bridge::monitor::current();
        // The wait is for a number of samples and not for a span of time, so a slow machine gives
        // the same ten points. The two minutes are a limit, not an expected duration.
        QTRY_VERIFY_WITH_TIMEOUT(monitor->histories.cpu.series()[0].size() >= 10, 120000);
        const QString folder = QString("%1/monitor").arg(KES_SCREENSHOT_DIR);
        QVERIFY(QDir().mkpath(folder));
        for (const bool pt : {false, true}) {
            // Through the window's switch, so the page's records are written again too.
            if (pt) {
                QVERIFY(QMetaObject::invokeMethod(world.window(), "switchLanguage"));
                // The switch may finish later than the call, so the pictures wait until the shell
                // itself reports the new language.
                QTRY_COMPARE(world.shell->current_language, kes::i18n::Lang::PtBr);
            }
            for (const QSize size : kScreenshotSizes) {
                // Noted before the size changes: a sample that differs from it was taken after the
                // layout began to change, which is what the wait below needs.
                const auto seen = monitor->last_seen;
                lay_out_at(world.window(), world.globals, size);
                // The charts are drawn again at the new size with the next sample.
                QTRY_VERIFY_WITH_TIMEOUT(monitor->last_seen != seen, 60000);
                const QString file = QString("%1/live-monitor-%2-%3.png")
                                         .arg(folder,
                                              size.width() < 1080   ? "compact"
                                              : size.width() < 1600 ? "wide"
                                                                    : "1920x1080",
                                              pt ? "pt" : "en");
                QCOMPARE(markup_texts(world.window()->contentItem()), QStringList());
                QVERIFY2(world.window()->grabWindow().save(file), qPrintable(file));
                const QString past = text_bounds::findings(world.window(), file);
                QVERIFY2(past.isEmpty(), qPrintable(past));
                // Every chart keeps its card's bottom padding, wrapped titles and all.
                QQuickItem* page = LoadedWindow::find_item(world.window()->contentItem(), "liveMonitorPage");
                // The first seven names are the metric cards; the process lists after them have no
                // chart panel to measure.
                for (int i = 0; i < 7; ++i) {
                    QQuickItem* card = LoadedWindow::find_item(page, kCards[i]);
                    QQuickItem* chart = LoadedWindow::find_item(card, "chartPanelPart");
                    QVERIFY(card && chart);
                    // The chart's top plus its height must leave at least 14 px at the card's
                    // bottom. A title that wraps pushes the chart down, and without a higher card
                    // the chart would run into that padding.
                    QVERIFY2(chart->y() + card->property("chartHeight").toReal() <= card->height() - 14,
                             qPrintable(file + ": " + kCards[i]));
                }
            }
        }
        // No counters the simulated PC lacks are made up: a card without a reading
        // says so.
        for (const auto& card :
             {world.globals.monitorBridge.graphicsCard(), world.globals.monitorBridge.graphicsMemoryCard(),
              world.globals.monitorBridge.temperatureCard()})
            QVERIFY2(card.value == "—" || card.note.isEmpty(), qPrintable(card.value + " / " + card.note));
        // The counterpart to the loop above: the processor does have readings, so a dash here
        // would mean that no sample reached the cards at all.
        QVERIFY(world.globals.monitorBridge.processorCard().value != "—");
        world.globals.windowBridge.writeCurrentPage(0);
    }
};

// Gives back what QTest::qExec returns, which is 0 when every test passed, so that the caller can
// add it to the results of other suites.
int run_monitor_page_tests(int argc, char** argv) {
    MonitorPageTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "monitor_page_test.moc"

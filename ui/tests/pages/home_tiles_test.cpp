// The Home page's six status tiles in a window with the globals the program makes: their columns,
// the health lines' one-line test, the temperature parts, the Startup apps tile's input, icons and
// chip, the watermarks and privacy facts, and what a screen reader hears of them in both languages.

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QFont>
#include <QQuickItem>
#include <QTest>

#include "support/health_card.h"
#include "support/suites.h"
#include "widgets/widget_host.h"

using kes::ui::globals::HomeCardData;
using kes::ui::globals::HomeStartupIconData;

namespace {

// Loads the real HomePage into a test window and checks what it makes of values written to the
// Home bridge. A test makes a Page, writes bridge fields, finds items by object name through in,
// part or named, and compares their geometry, colours and accessible texts with numbers worked out
// from the layout's measures. Bindings follow a write at once, so the items are read straight
// afterwards without waiting. The tiles stand in four columns: a page 960 px wide leaves (960 −
// 36) / 4 = 231 px for each, the number most sums here start from.
struct Page {
    WidgetHost host;
    // Null when the page did not load; host.error then holds the reason. The tests check this
    // before they touch an item.
    QQuickItem* page = nullptr;
    // Counts how often the page asked for the Startup page, by pointer, key or accessible action
    // alike.
    int startup_pages = 0;

    explicit Page(qreal width = 960, bool compact = false) {
        // The handler keeps a pointer to this Page, so the object must stay where it was made; the
        // tests hold it as a local variable. It is installed before the page is loaded, like the
        // layout flag on the next line.
        host.globals.homeBridge.installOpenStartupPage([this] { ++startup_pages; });
        host.globals.windowBridge.writeCompactLayout(compact);
        // Six decimals keep a fractional width, which the test of the exact flip width depends on.
        // The window is 60 px wider than the page.
        page = host.load("HomePage", QString("width: %1; height: 702").arg(width, 0, 'f', 6),
                         QSize(int(width) + 60, 760));
    }

    kes::ui::globals::HomeBridge& bridge() { return host.globals.homeBridge; }
    QQuickItem* part(const QString& name) const { return host.part(name); }
    // Searches inside one tile, because names such as lineState and lineDetail occur in more than
    // one of them.
    QQuickItem* in(const QString& tile, const QString& name) const {
        return WidgetHost::find(part(tile), name);
    }
    // Position and size in the coordinates of the item's own parent, not of the tile or the
    // window. A missing item gives an empty rectangle.
    QRectF rect(QQuickItem* it) const {
        return it ? QRectF(it->x(), it->y(), it->width(), it->height()) : QRectF();
    }
    // Read from the page, since the row height follows the window's height and layout; the tests
    // count from it to place what hangs from a tile's bottom edge.
    qreal row_height() const { return page->property("rowHeight").toReal(); }
    qreal column_width() const { return page->property("columnWidth").toReal(); }
    QAccessibleInterface* accessible(QQuickItem* it) const {
        return QAccessible::queryAccessibleInterface(it);
    }
    QString name(QQuickItem* it) const { return accessible(it)->text(QAccessible::Name); }
    QColor colour(QQuickItem* it) const { return it->property("color").value<QColor>(); }
    int pixels(QQuickItem* it) const { return it->property("font").value<QFont>().pixelSize(); }
    // For names that repeat, such as the icons and the privacy facts. The order is that of the
    // visual tree, so an index into the result is the row's index.
    QList<QQuickItem*> named(const QString& tile, const QString& name) const {
        QList<QQuickItem*> found;
        collect(part(tile), name, found);
        return found;
    }
    // Goes depth first and puts a match ahead of the matches inside it; the starting item itself
    // is not tested. It walks childItems, the visual children, because items made by a repeater or
    // a loader need not be QObject children of the place where they are shown.
    static void collect(QQuickItem* from, const QString& name, QList<QQuickItem*>& found) {
        for (QQuickItem* child : from->childItems()) {
            if (child->objectName() == name) found << child;
            collect(child, name, found);
        }
    }
    // The reason makes this count as keyboard focus, which shows the ring; a click gives focus
    // without it.
    void tab_to_startup_tile() { in("startupTile", "startupFocus")->forceActiveFocus(Qt::TabFocusReason); }
};

HomeCardData health_line(const QString& label, const QString& state, const QString& detail,
                         const QString& tone) {
    HomeCardData line = health_card(label, state, detail, tone);
    // The note is not drawn as part of the line; it reaches a screen reader as the line's
    // description.
    line.note = "What the line is based on.";
    return line;
}

// The two layouts a table runs through.
void wide_and_compact() {
    // Called from the _data slots, so the column and the two rows land in the table of whichever
    // test is being prepared.
    QTest::addColumn<bool>("compact");
    QTest::newRow("wide") << false;
    QTest::newRow("compact") << true;
}

QList<HomeStartupIconData> icon_rows(const QList<int>& hues) {
    QList<HomeStartupIconData> rows;
    for (int hue : hues) {
        HomeStartupIconData row;
        // The size is read before the row is added, so the first row gets A, the second B and so
        // on; the scheme holds for up to 26 rows.
        row.letter = QString(QChar('A' + int(rows.size())));
        row.name = row.letter + " app";
        row.hue = hue;
        rows << row;
    }
    return rows;
}

} // namespace

// Each test makes a Page of its own, so bridge values, focus and the click count start fresh. A
// loop over cases makes a new Page in each round for the same reason.
class HomeTilesTest : public QObject {
    Q_OBJECT

private slots:
    // The Memory tile's column, its line hidden: heading, 8, value, 6, caption, and the meter at the
    // bottom edge.
    void the_memory_tile_stacks_its_parts_and_keeps_the_meter_at_the_bottom_data() { wide_and_compact(); }

    void the_memory_tile_stacks_its_parts_and_keeps_the_meter_at_the_bottom() {
        QFETCH(bool, compact);
        Page home(960, compact);
        QVERIFY2(home.page, qPrintable(home.host.error));
        home.bridge().writeMemoryFree("9.4");
        home.bridge().writeMemoryUnit(" GB free");
        home.bridge().writeMemoryDetail("of 16 GB · 41% in use");
        home.bridge().writeMemorySegments(5);
        // The paddings are written out here instead of read from the page, so a changed measure in
        // the layout fails the test. The bottom one is larger than the top one in both layouts.
        const qreal side = compact ? 18 : 22, top = compact ? 14 : 18, bottom = compact ? 18 : 24;
        const qreal value_height = compact ? 34 : 40, bar = compact ? 10 : 12;
        // 231 less the padding on both sides: 187 px wide, 195 px compact.
        const qreal inner = 231 - 2 * side;
        HomeCardData hidden;
        // The flag alone is enough to close the line up; the card's other fields keep their
        // defaults.
        hidden.hidden = true;
        home.bridge().writeMemoryHealth(hidden);
        QQuickItem* heading = home.in("memoryTile", "memoryHeading");
        QCOMPARE(home.rect(heading).topLeft(), QPointF(side, top));
        QQuickItem* value = home.in("memoryTile", "memoryValue");
        // The sums chain down from the measured heading, whose height depends on the font, while
        // the gaps of 8 and 6 and the value's height are fixed.
        QCOMPARE(value->y(), top + heading->height() + 8);
        QCOMPARE(value->height(), value_height);
        QCOMPARE(value->property("valueFontSize").toReal(), compact ? 32.0 : 38.0);
        QCOMPARE(value->width(), inner);
        QQuickItem* caption = home.in("memoryTile", "memoryCaption");
        QCOMPARE(caption->y(), value->y() + value_height + 6);
        QCOMPARE(home.pixels(caption), 12);
        QVERIFY(same_colour(home.colour(caption), QColor("#bdc8d5")));
        QQuickItem* line = home.in("memoryTile", "memoryLine");
        // The line has to give up its height as well as its visibility, or an empty 19 px strip
        // would stay under the caption.
        QCOMPARE(line->height(), 0.0);
        QVERIFY(!line->isVisible());
        QQuickItem* meter = home.in("memoryTile", "memoryMeter");
        // Counted from the bottom edge: the meter starts 24 + 12 = 36 px above it in the wide
        // layout and 18 + 10 = 28 px in the compact one.
        QCOMPARE(home.rect(meter), QRectF(side, home.row_height() - bottom - bar, inner, bar));
        QCOMPARE(meter->property("value").toInt(), 5);
        // A shown line takes its 19 px under the caption; the meter stays put.
        home.bridge().writeMemoryHealth(health_line("Memory: ", "Good", "no errors", "good"));
        QCOMPARE(line->y(), caption->y() + caption->height());
        QCOMPARE(line->height(), 19.0);
        // The same place as before the line appeared, so the column above does not push the meter
        // while there is room to spare.
        QCOMPARE(meter->y(), home.row_height() - bottom - bar);
        QVERIFY(same_colour(home.colour(home.part("memoryTile")), QColor("#1c2025")));
        QCOMPARE(home.part("memoryTile")->property("radius").toReal(), 28.0);
    }

    // A label wider than the whole line wraps inside it, the state word on the line below, and the
    // next line and the meter move down with it; a label that fits keeps the one 19 px line.
    void a_health_line_wraps_a_label_wider_than_the_line() {
        // Three cases: a long label without a state word, a long label with one, and a short label
        // that must not wrap.
        for (const auto& [state, wraps] :
             {std::pair{"", true}, std::pair{"Good", true}, std::pair{"", false}}) {
            Page home(960);
            QVERIFY2(home.page, qPrintable(home.host.error));
            const QString label = wraps ? "2 discos — veja no Monitor ao vivo, e mais um pouco" : "2 discos";
            home.bridge().writeDriveHealthSummary(health_line(label, state, "", "good"));
            QQuickItem* line = home.in("storageTile", "storageLine2");
            QQuickItem* text = WidgetHost::find(line, "lineLabel");
            QQuickItem* word = WidgetHost::find(line, "lineState");
            QCOMPARE(line->property("labelWraps").toBool(), wraps);
            if (!wraps) {
                QCOMPARE(line->height(), 19.0);
                continue;
            }
            // A wrapping label takes the full width of the line; the lines below prove that it
            // really broke and that no part of it sticks out.
            QCOMPARE(text->width(), line->width());
            QVERIFY(text->property("lineCount").toInt() >= 2);
            QVERIFY(text->property("contentWidth").toReal() <= line->width());
            // Checked for an empty state too: the word keeps its place under the label even when
            // it has nothing to show.
            QCOMPARE(word->position(), QPointF(0, text->height() + 3));
            // The state's row counts only when there is a state. A label 38 px high gives 38 + 3 =
            // 41 px without one and 60 px with "Good".
            QCOMPARE(line->height(), text->height() + 3 + (*state ? 19 : 0));
            QQuickItem* meter = home.in("storageTile", "storageMeter");
            // Only a lower bound, because the free space between the lines and the meter depends
            // on the tile's height.
            QVERIFY(meter->y() >= line->y() + line->height());
        }
    }

    // The three texts on one line exactly while the inner width holds all three; one pixel less and
    // the detail wraps onto its own line below.
    void a_health_line_flips_at_its_exact_width() {
        HomeCardData record = health_line("Disk health: ", "Good", "98% life left, 31 °C", "good");
        // The width is measured and not written down, since it depends on the fonts of the
        // machine.
        qreal needed = 0;
        {
            // Lives in a block of its own, so the measuring page is gone before the pages under
            // test are made.
            Page probe;
            QVERIFY2(probe.page, qPrintable(probe.host.error));
            probe.bridge().writeDriveHealth(record);
            for (const char* text : {"lineLabel", "lineState", "lineDetail"})
                needed += probe.in("storageLine1", text)->implicitWidth();
        }
        for (const auto& [inner, fits] : {std::pair{needed, true}, std::pair{needed - 1, false}}) {
            // The column sum turned round: the inner width plus 2 × 22 of padding, four times,
            // plus 36 between the columns. An inner width of 187 gives back 4 × 231 + 36 = 960.
            Page home(4 * (inner + 44) + 36);
            QVERIFY2(home.page, qPrintable(home.host.error));
            home.bridge().writeDriveHealth(record);
            QQuickItem* line = home.in("storageTile", "storageLine1");
            // Proves that the page width led to exactly the inner width wanted; without this the
            // two cases could both land on the same side of the limit.
            QCOMPARE(line->width(), inner);
            QCOMPARE(line->property("fits").toBool(), fits);
            QQuickItem* detail = home.in("storageTile", "lineDetail");
            QQuickItem* second = home.in("storageTile", "lineSecond");
            // Two items take turns: lineDetail stands in the first row, lineSecond below it, and
            // just one of them is visible.
            QCOMPARE(detail->isVisible(), fits);
            QCOMPARE(second->isVisible(), !fits);
            QCOMPARE(line->height(), fits ? 19.0 : 19 + second->height());
            if (!fits) {
                QCOMPARE(home.rect(second), QRectF(0, 19, inner, second->implicitHeight()));
                QCOMPARE(second->property("text").toString(), QString("98% life left, 31 °C"));
                // Without a second-line text the line keeps its 19 px.
                HomeCardData bare = record;
                // Clearing detailTrimmed alone is enough to take the second row away; the card's
                // other texts stay as they were.
                bare.detailTrimmed.clear();
                home.bridge().writeDriveHealth(bare);
                QCOMPARE(line->height(), 19.0);
            }
            // The second line follows the first.
            QCOMPARE(home.in("storageTile", "storageLine2")->y(), line->y() + line->height());
        }
    }

    // Only the exact words "bad" and "attention" have colours of their own; an empty or unknown
    // tone falls back to the colour of "good". The comparison respects case, so "Bad" gets the
    // good colour too.
    void tone_words_choose_the_colours_data() {
        QTest::addColumn<QString>("tone");
        QTest::addColumn<QString>("colour");
        QTest::newRow("bad") << "bad"
                             << "#ffb3b0";
        QTest::newRow("attention") << "attention"
                                   << "#eebf73";
        QTest::newRow("good") << "good"
                              << "#90d6a2";
        QTest::newRow("empty") << ""
                               << "#90d6a2";
        QTest::newRow("another case is not bad") << "Bad"
                                                 << "#90d6a2";
    }

    void tone_words_choose_the_colours() {
        QFETCH(QString, tone);
        QFETCH(QString, colour);
        Page home;
        QVERIFY2(home.page, qPrintable(home.host.error));
        home.bridge().writeMemoryHealth(health_line("Memory: ", "Check", "", tone));
        home.bridge().writeStorageSize("of 512 GB · ");
        home.bridge().writeStorageStatus("Getting full");
        // The same tone goes in by two ways, as part of a health card and as a field of its own,
        // and both have to end in the same colour.
        home.bridge().writeStorageTone(tone);
        QVERIFY(same_colour(home.colour(home.in("memoryTile", "lineState")), QColor(colour)));
        QVERIFY(same_colour(home.colour(home.in("storageTile", "storageStatus")), QColor(colour)));
        QCOMPARE(home.pixels(home.in("memoryTile", "lineState")), 12);
    }

    // The storage caption row: the size at its own width, the status word in the rest, one text for a
    // screen reader.
    void the_storage_caption_row_joins_size_and_status() {
        Page home;
        QVERIFY2(home.page, qPrintable(home.host.error));
        home.bridge().writeStorageSize("of 512 GB · ");
        home.bridge().writeStorageStatus("Plenty of space");
        QQuickItem* row = home.in("storageTile", "storageCaptionRow");
        QQuickItem* size = home.in("storageTile", "storageSize");
        QQuickItem* status = home.in("storageTile", "storageStatus");
        // The status begins where the size text naturally ends, with no gap added, since the
        // separator is part of the size text. The next check has it fill the row to the end.
        QCOMPARE(status->x(), size->implicitWidth());
        QCOMPARE(status->x() + status->width(), row->width());
        // The row speaks for both texts, so they are joined in the order shown.
        QCOMPARE(home.name(row), QString("of 512 GB · Plenty of space"));
        QCOMPARE(status->property("font").value<QFont>().weight(), 600);
    }

    // The readout, the 6 px gap and the bar exist together; the name's size and colour follow them.
    void the_temperature_parts_come_and_go_together_data() { wide_and_compact(); }

    void the_temperature_parts_come_and_go_together() {
        QFETCH(bool, compact);
        Page home(960, compact);
        QVERIFY2(home.page, qPrintable(home.host.error));
        home.bridge().writeGraphicsName("NVIDIA GeForce RTX 3060");
        const qreal side = compact ? 18 : 22, bottom = compact ? 16 : 22, value_height = compact ? 34 : 40;
        QQuickItem* heading = home.in("graphicsTile", "graphicsHeading");
        QQuickItem* name = home.in("graphicsTile", "graphicsName");
        // Looks the items up anew on each call. They are created and destroyed with the flag, so
        // pointers kept from an earlier look would not do.
        const auto parts = [&] {
            return QList<bool>{home.in("graphicsTile", "temperatureReadout") != nullptr,
                               home.in("graphicsTile", "temperatureGap") != nullptr,
                               home.in("graphicsTile", "temperatureBar") != nullptr};
        };
        // Nothing about a temperature has been written yet, so this is the default state; the name
        // then takes the place under the heading that the readout gets later.
        QCOMPARE(parts(), (QList<bool>{false, false, false}));
        QCOMPARE(name->y(), heading->y() + heading->height() + 8);
        QCOMPARE(home.pixels(name), 14);
        QVERIFY(same_colour(home.colour(name), QColor("#dee3ea")));
        home.bridge().writeTemperatureValue("75");
        home.bridge().writeTemperatureWord(" · Warm");
        home.bridge().writeTemperatureCelsius(75);
        home.bridge().writeHasTemperature(true);
        QCOMPARE(parts(), (QList<bool>{true, true, true}));
        QQuickItem* readout = home.in("graphicsTile", "temperatureReadout");
        // The parent of the readout holds its place in the column, so the parent's y is compared
        // and not the readout's own.
        QCOMPARE(readout->parentItem()->y(), heading->y() + heading->height() + 8);
        QCOMPARE(readout->height(), value_height);
        // The page adds the unit: the bridge supplied only "75" and the word.
        QCOMPARE(home.name(readout), QString("75 °C · Warm"));
        QVERIFY(same_colour(readout->property("labelColor").value<QColor>(), QColor("#bdc8d5")));
        // The warm colour follows this flag and not the number, which stays at 75 throughout.
        home.bridge().writeTemperatureHot(true);
        QVERIFY(same_colour(readout->property("labelColor").value<QColor>(), QColor("#eebf73")));
        // The name moves down by the readout and the gap: in the wide layout 40 + 6 = 46 px lower
        // than without a temperature.
        QCOMPARE(name->y(), readout->parentItem()->y() + value_height + 6);
        QCOMPARE(home.pixels(name), 12);
        QVERIFY(same_colour(home.colour(name), QColor("#bdc8d5")));
        QQuickItem* bar = home.in("graphicsTile", "temperatureBar");
        QCOMPARE(bar->parentItem()->x(), side);
        // Counted from the bottom edge: 22 + 16 = 38 px above it in the wide layout, 16 + 16 = 32
        // px in the compact one.
        QCOMPARE(bar->parentItem()->y(), home.row_height() - bottom - 16);
        QCOMPARE(QSizeF(bar->width(), bar->height()), QSizeF(231 - 2 * side, 16));
        // From here on readout and bar point to items that are gone; only the name and the heading
        // may still be used.
        home.bridge().writeHasTemperature(false);
        QCOMPARE(parts(), (QList<bool>{false, false, false}));
        QCOMPARE(name->y(), heading->y() + heading->height() + 8);
    }

    // The marker is 14 px wide and centred on its temperature, so its left edge is celsius / 100 ×
    // 187 − 7, held between 0 and 187 − 14 = 173. For 50 °C that is 93.5 − 7 = 86.5; for 100 °C
    // the sum gives 180 and is held at 173.
    void the_marker_stands_at_its_temperature_data() {
        QTest::addColumn<double>("celsius");
        QTest::addColumn<double>("x"); // on a 187 px track
        QTest::newRow("0 °C: at the left end") << 0.0 << 0.0;
        QTest::newRow("below 0") << -12.0 << 0.0;
        QTest::newRow("50 °C: in the middle") << 50.0 << 187 / 2.0 - 7;
        QTest::newRow("100 °C: at the right end") << 100.0 << 187 - 14.0;
        QTest::newRow("above 100") << 130.0 << 187 - 14.0;
        // Inside the scale and still held back: 3.74 − 7 is below 0, so the marker stays at the
        // left end instead of sticking out of the track.
        QTest::newRow("2 °C: held 7 px inside") << 2.0 << 0.0;
    }

    void the_marker_stands_at_its_temperature() {
        QFETCH(double, celsius);
        QFETCH(double, x);
        Page home;
        QVERIFY2(home.page, qPrintable(home.host.error));
        home.bridge().writeTemperatureCelsius(celsius);
        home.bridge().writeHasTemperature(true);
        QQuickItem* marker = home.in("graphicsTile", "temperatureMarker");
        // The expected positions are worked out for this width, the 231 px tile less 2 × 22 of
        // padding, so it is checked first.
        QCOMPARE(marker->parentItem()->width(), 187.0);
        QCOMPARE(home.rect(marker), QRectF(x, 0, 14, 16));
        QVERIFY(same_colour(home.colour(marker), QColor("#dee3ea")));
        QCOMPARE(marker->property("radius").toReal(), 7.0);
        QQuickItem* track = home.in("graphicsTile", "temperatureTrack");
        // The track is half as high as the marker and stands centred behind it: 4 + 8 + 4 = 16.
        QCOMPARE(home.rect(track), QRectF(0, 4, 187, 8));
    }

    // A click opens the page and focuses the tile without a ring; Tab shows the ring and the 10 %
    // highlight; Space and Return open the page, Escape goes on to the items around it.
    void the_startup_tile_opens_its_page_from_the_pointer_and_the_keys() {
        Page home;
        QVERIFY2(home.page, qPrintable(home.host.error));
        QQuickItem* tile = home.part("startupTile");
        QQuickItem* focus = home.in("startupTile", "startupFocus");
        // A real click at the centre of the tile, which also leaves the pointer there for the
        // hover check below.
        QTest::mouseClick(home.host.window.get(), Qt::LeftButton, {}, home.host.centre("startupTile"));
        QCOMPARE(home.startup_pages, 1);
        QVERIFY(focus->hasActiveFocus());
        QVERIFY(!home.page->property("startupFocusVisible").toBool());
        QVERIFY(!home.in("startupTile", "startupTileFocusRing"));
        // The pointer still over it: the hover tint.
        QVERIFY(same_colour(home.colour(home.in("startupTile", "startupStateLayer")), tint("#dee3ea", 0.08)));
        // Takes the pointer off the tile, so that the tint seen later can come from the focus
        // alone.
        QTest::mouseMove(home.host.window.get(), QPoint(5, 5));
        QVERIFY(same_colour(home.colour(home.in("startupTile", "startupStateLayer")), Qt::transparent));
        // The click has already focused the tile. Focus is taken away first, so that it enters
        // again with the Tab reason and the ring is decided afresh.
        home.part("host")->forceActiveFocus();
        home.tab_to_startup_tile();
        QVERIFY(home.page->property("startupFocusVisible").toBool());
        QQuickItem* ring = home.in("startupTile", "startupTileFocusRing");
        QVERIFY(ring);
        // The ring stands 5 px outside the tile on all four sides, so it is 10 px wider and
        // higher, and its radius is the tile's 28 plus 5.
        QCOMPARE(home.rect(ring), QRectF(-5, -5, tile->width() + 10, tile->height() + 10));
        QCOMPARE(ring->property("radius").toReal(), 33.0);
        QVERIFY(same_colour(home.colour(home.in("startupTile", "startupStateLayer")), tint("#dee3ea", 0.10)));
        QTest::keyClick(home.host.window.get(), Qt::Key_Space);
        QCOMPARE(home.startup_pages, 2);
        QTest::keyClick(home.host.window.get(), Qt::Key_Return);
        QCOMPARE(home.startup_pages, 3);
        // Counts the keys that reach the item around the page. The tile keeps Space and Return for
        // itself, while Escape and A have to travel on, which adds 2.
        const int passed = home.part("host")->property("keysPassed").toInt();
        QTest::keyClick(home.host.window.get(), Qt::Key_Escape);
        QTest::keyClick(home.host.window.get(), Qt::Key_A);
        QCOMPARE(home.startup_pages, 3);
        QCOMPARE(home.part("host")->property("keysPassed").toInt(), passed + 2);
        // Focus leaving the tile takes the ring with it.
        home.part("host")->forceActiveFocus();
        // The ring is looked up again because the item is removed when focus leaves, not just
        // hidden.
        QVERIFY(!home.in("startupTile", "startupTileFocusRing"));
    }

    // A screen reader hears a button with the bridge's label; its action opens the page, and an open
    // dialog makes it unavailable and takes away every input and the highlight.
    void the_startup_tile_is_a_button_a_dialog_disables() {
        Page home;
        QVERIFY2(home.page, qPrintable(home.host.error));
        home.bridge().writeStartupAccessibleText("Startup apps: 7 of 9 programs start with Windows");
        // Kept for the whole test, so the state checks further down show that the same interface
        // changes with the dialog.
        QAccessibleInterface* tile = home.accessible(home.part("startupTile"));
        QCOMPARE(tile->role(), QAccessible::Button);
        QCOMPARE(tile->text(QAccessible::Name), QString("Startup apps: 7 of 9 programs start with Windows"));
        QVERIFY(!tile->state().disabled);
        tile->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(home.startup_pages, 1);
        // The chevron is decoration: the tile's name says where it leads.
        QQuickItem* chevron = home.in("startupTile", "startupChevron");
        QVERIFY(chevron);
        // Goes through the children a screen reader can reach; the chevron has to exist as an item
        // and be missing from these.
        for (int i = 0; i < tile->childCount(); ++i)
            QVERIFY(tile->child(i)->object() != chevron);
        // The tile gets the focus before the dialog opens, so the Space sent later really is aimed
        // at it.
        home.tab_to_startup_tile();
        home.host.globals.windowBridge.writeModalOpen(true);
        QVERIFY(tile->state().disabled);
        tile->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTest::mouseClick(home.host.window.get(), Qt::LeftButton, {}, home.host.centre("startupTile"));
        QTest::keyClick(home.host.window.get(), Qt::Key_Space);
        // Still the one opening from before the dialog: the accessible action, the click and the
        // key have each been ignored.
        QCOMPARE(home.startup_pages, 1);
        QVERIFY(same_colour(home.colour(home.in("startupTile", "startupStateLayer")), Qt::transparent));
        // The tile has to work again once the dialog closes, without being made anew.
        home.host.globals.windowBridge.writeModalOpen(false);
        QTest::mouseClick(home.host.window.get(), Qt::LeftButton, {}, home.host.centre("startupTile"));
        QCOMPARE(home.startup_pages, 2);
    }

    // One badge per row at i × (size + 8), the chip 8 px after the last; the letters in their hue.
    void the_startup_icons_and_the_chip_data() { wide_and_compact(); }

    void the_startup_icons_and_the_chip() {
        QFETCH(bool, compact);
        Page home(960, compact);
        QVERIFY2(home.page, qPrintable(home.host.error));
        const qreal size = compact ? 34 : 40, radius = compact ? 11 : 13;
        // Five rows with hues around the colour circle. The last is negative and has to wrap: −60
        // gives the same colour as 300, the last entry in the list of letters' colours.
        home.bridge().startupIconsRows().sync_rows(icon_rows({0, 30, 120, 240, -60}));
        home.bridge().writeHealthChip("+6");
        const QList<QQuickItem*> icons = home.named("startupTile", "startupIcon");
        QCOMPARE(icons.size(), 5);
        const QStringList letters = {"#f9d2d2", "#f9e6d2", "#d2f9d2", "#d2d2f9", "#f9d2f9"};
        for (int i = 0; i < icons.size(); ++i) {
            // A step is the badge plus 8 px: 0, 48, 96, 144 and 192 in the wide layout, multiples
            // of 42 in the compact one.
            QCOMPARE(home.rect(icons[i]), QRectF(i * (size + 8), 0, size, size));
            QCOMPARE(icons[i]->property("radius").toReal(), radius);
            QQuickItem* letter = WidgetHost::find(icons[i], "badgeLetter");
            QVERIFY(letter);
            QCOMPARE(letter->property("text").toString(), QString(QChar('A' + i)));
            QCOMPARE(home.colour(letter).name(), letters[i]);
            QCOMPARE(home.pixels(letter), compact ? 13 : 15);
        }
        QQuickItem* chip = home.in("startupTile", "startupMoreChip");
        QVERIFY(chip);
        // Five steps along, at 240 px wide or 210 px compact. That is beyond the row's own width
        // checked below, so the places depend on the number of icons and not on the room left.
        QCOMPARE(chip->parentItem()->x(), 5 * (size + 8));
        QCOMPARE(QSizeF(chip->width(), chip->height()), QSizeF(size, size));
        QCOMPARE(chip->property("radius").toReal(), radius);
        QCOMPARE(home.in("startupTile", "moreCount")->property("text").toString(), QString("+6"));
        // The border is a grouped property, an object with properties of its own, so the colour
        // takes a second lookup.
        QObject* border = chip->property("border").value<QObject*>();
        QVERIFY(same_colour(border->property("color").value<QColor>(), QColor("#3e4853")));
        QQuickItem* row = home.in("startupTile", "startupIconRow");
        const qreal side = compact ? 18 : 22;
        // The row ends short of the right edge to leave room for the chevron: 231 − 22 − 44 = 165
        // px wide, 231 − 18 − 40 = 173 px compact.
        QCOMPARE(home.rect(row), QRectF(side, home.row_height() - (compact ? 16 : 20) - size,
                                        231 - side - (compact ? 40 : 44), size));
        // Without a chip text there is no chip; without rows, the chip takes the first place.
        home.bridge().writeHealthChip("");
        // An empty text removes the chip item altogether, while the icons stay as they are.
        QVERIFY(!home.in("startupTile", "startupMoreChip"));
        home.bridge().startupIconsRows().sync_rows({});
        home.bridge().writeHealthChip("+9");
        QVERIFY(home.named("startupTile", "startupIcon").isEmpty());
        // With no icons the sum of steps is 0, so the chip starts at the left edge of the row.
        QCOMPARE(home.in("startupTile", "startupMoreChip")->parentItem()->x(), 0.0);
    }

    void the_startup_tile_leaves_room_for_its_chevron_data() { wide_and_compact(); }

    void the_startup_tile_leaves_room_for_its_chevron() {
        QFETCH(bool, compact);
        Page home(960, compact);
        QVERIFY2(home.page, qPrintable(home.host.error));
        // The right side gives up 44 or 40 px for the chevron instead of the usual padding.
        const qreal side = compact ? 18 : 22, inner = 231 - side - (compact ? 40 : 44);
        QQuickItem* chevron = home.in("startupTile", "startupChevron");
        // The chevron starts at 231 − 22 − 14 = 195 in the wide layout, and the texts end at 22 +
        // 165 = 187, so 8 px stay free between them. The compact numbers, 199 and 191, leave the
        // same gap.
        QCOMPARE(home.rect(chevron), QRectF(231 - side - 14, compact ? 16 : 20, 14, 16));
        QCOMPARE(home.in("startupTile", "startupHeading")->width(), inner);
        QCOMPARE(home.in("startupTile", "startupCaption")->width(), inner);
        QCOMPARE(home.in("startupTile", "startupValue")->height(), compact ? 34.0 : 40.0);
    }

    // The two watermarks hang 12 px past the right edge and 22 px below the bottom, whatever the layout.
    void the_watermarks_hang_from_the_lower_right_corner_data() { wide_and_compact(); }

    void the_watermarks_hang_from_the_lower_right_corner() {
        QFETCH(bool, compact);
        Page home(960, compact);
        QVERIFY2(home.page, qPrintable(home.host.error));
        for (const auto& [tile, mark, glyph] : {std::tuple{"junkTile", "junkTileWatermark", 0xE74D},
                                                std::tuple{"privateTile", "privacyTileWatermark", 0xEA18}}) {
            QQuickItem* watermark = home.in(tile, mark);
            QVERIFY(watermark);
            // 112 px square, from 131 to 243 across a 231 px tile, which is 12 px past its edge;
            // from 90 px above the bottom to 22 px below it.
            QCOMPARE(home.rect(watermark), QRectF(231 - 100, home.row_height() - 90, 112, 112));
            QCOMPARE(watermark->property("glyph").toString(), QString(QChar(glyph)));
            QCOMPARE(home.pixels(watermark), 112);
            // The alpha is checked apart from the colour, because rgb() leaves transparency out;
            // 20 of 255 is about 8%.
            QCOMPARE(home.colour(watermark).alpha(), 20);
            QCOMPARE(home.colour(watermark).rgb(), QColor("#bdc8d5").rgb());
            // Drawn first, behind the texts.
            QCOMPARE(watermark->parentItem()->childItems().first(), watermark);
        }
    }

    // The Junk files column packed at the top; the Private tile's facts 3 px apart under a 12 px gap.
    void the_junk_and_private_columns_data() { wide_and_compact(); }

    void the_junk_and_private_columns() {
        QFETCH(bool, compact);
        Page home(960, compact);
        QVERIFY2(home.page, qPrintable(home.host.error));
        home.bridge().writeJunkValue("1.2");
        home.bridge().writeJunkStatus(" GB");
        home.bridge().writeJunkDetail("can be cleaned up");
        const qreal side = compact ? 18 : 22, top = compact ? 14 : 18;
        QQuickItem* heading = home.in("junkTile", "junkHeading");
        QQuickItem* value = home.in("junkTile", "junkValue");
        QCOMPARE(home.rect(heading).topLeft(), QPointF(side, top));
        QCOMPARE(value->y(), top + heading->height() + 8);
        // The caption follows the value by its fixed height and the 6 px gap, as in the Memory
        // tile, and not by the free space in the tile.
        QCOMPARE(home.in("junkTile", "junkCaption")->y(), value->y() + (compact ? 34 : 40) + 6);
        QCOMPARE(home.name(value), QString("1.2 GB"));
        QQuickItem* private_heading = home.in("privateTile", "privateHeading");
        const QList<QQuickItem*> facts = home.named("privateTile", "privacyFact");
        QCOMPARE(facts.size(), 3);
        // Where the first fact should begin; the loop carries this y on from one fact to the next.
        qreal y = private_heading->y() + private_heading->height() + 12;
        for (QQuickItem* fact : facts) {
            QQuickItem* text = WidgetHost::find(fact, "factText");
            // The facts lie deeper in the tree than the heading, so their corner is mapped into
            // tileClip before it is compared.
            QCOMPARE(fact->mapToItem(home.in("privateTile", "tileClip"), QPointF(0, 0)), QPointF(side, y));
            // The 3 px belong to the fact's own height. Adding that height to y below therefore
            // includes the gap, and no spacing is counted separately.
            QCOMPARE(fact->height(), text->height() + 3);
            QCOMPARE(fact->width(), 231 - 2 * side);
            QCOMPARE(home.pixels(text), compact ? 13 : 14);
            QVERIFY(same_colour(home.colour(text), QColor("#dee3ea")));
            y += fact->height();
        }
    }

    // The tiles' names, the facts and the Startup apps heading in each language; the rows are made
    // again with the new texts.
    void the_tiles_speak_the_language_of_the_moment() {
        // Wider than in the other tests: (1200 − 36) / 4 makes columns of 291 px.
        Page home(1200);
        QVERIFY2(home.page, qPrintable(home.host.error));
        const QStringList tiles = {"memoryTile", "storageTile", "graphicsTile", "junkTile", "privateTile"};
        const auto names = [&] {
            QStringList said;
            for (const QString& tile : tiles) {
                QAccessibleInterface* group = home.accessible(home.part(tile));
                // A wrong role adds an extra entry, so the comparison of the lists fails and shows
                // which tile it was.
                if (group->role() != QAccessible::Grouping) said << "not a group";
                said << group->text(QAccessible::Name);
            }
            return said;
        };
        // Finds the facts again at each call, because the items seen before the language changes
        // are not the ones shown after it.
        const auto facts = [&] {
            QStringList said;
            for (QQuickItem* fact : home.named("privateTile", "privacyFact"))
                said << home.name(WidgetHost::find(fact, "factText"));
            return said;
        };
        QCOMPARE(names(), (QStringList{"Memory", "Storage", "Graphics", "Junk files", "Private"}));
        QCOMPARE(facts(), (QStringList{"No account", "No tracking", "Nothing is sent to the developer"}));
        // Switched while the page is open, with no reload, so the names have to follow by
        // themselves.
        QVERIFY(home.host.speak_portuguese());
        QCOMPARE(names(), (QStringList{"Memória", "Armazenamento", "Placa de vídeo",
                                       "Arquivos desnecessários", "Privado"}));
        QCOMPARE(facts(), (QStringList{"Sem conta", "Sem rastreamento", "Nada é enviado ao desenvolvedor"}));
        QCOMPARE(home.in("startupTile", "startupHeading")->property("text").toString(),
                 QString("Aplicativos de inicialização"));
    }

    // What a screen reader finds inside the tiles: the values, the captions, and the health lines by
    // their own label and description rather than the texts shown.
    void the_tiles_parts_speak_their_texts() {
        Page home;
        QVERIFY2(home.page, qPrintable(home.host.error));
        home.bridge().writeMemoryFree("9.4");
        home.bridge().writeMemoryUnit(" GB free");
        home.bridge().writeMemoryDetail("of 16 GB · 41% in use");
        HomeCardData line = health_line("Memory: ", "Good", "no errors", "good");
        // The name spoken for the line. It takes the place of the label, state and detail that are
        // drawn.
        line.tertiary = "Memory health: Good";
        line.note = "No memory errors in the last 30 days.";
        home.bridge().writeMemoryHealth(line);
        home.bridge().writeGraphicsName("Intel UHD Graphics 620");
        QAccessibleInterface* tile = home.accessible(home.part("memoryTile"));
        QStringList said;
        for (int i = 0; i < tile->childCount(); ++i)
            said << tile->child(i)->text(QAccessible::Name);
        // The heading is not among the children, since the group around them already carries its
        // text as a name. The value and its unit are heard as one text.
        QCOMPARE(said, (QStringList{"9.4 GB free", "of 16 GB · 41% in use", "Memory health: Good"}));
        QAccessibleInterface* health = home.accessible(home.in("memoryTile", "memoryLine"));
        QCOMPARE(health->role(), QAccessible::StaticText);
        QCOMPARE(health->text(QAccessible::Description), QString("No memory errors in the last 30 days."));
        // The drawn texts can still be reached one by one below the line; the state word is the
        // second of them.
        QCOMPARE(health->child(1)->text(QAccessible::Name), QString("Good"));
        QCOMPARE(home.name(home.in("graphicsTile", "graphicsName")), QString("Intel UHD Graphics 620"));
    }
};

// Runs the tests on an object that lives only for this call, and returns 0 only when none of them
// failed.
int run_home_tiles_tests(int argc, char** argv) {
    HomeTilesTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "home_tiles_test.moc"

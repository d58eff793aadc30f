/*
 * Checks the arithmetic that lays out the home page, giving plain numbers to free functions
 * without opening a window. A test with a _data twin runs once for each row of that table; the
 * others compare fixed values. The steps chain: a card's need becomes a host minimum, which sets
 * the grid's height together with the tile minimum and the height the window leaves. The tests
 * share no state, so their order does not matter.
 */
#include <QTest>

#include <algorithm>
#include <cmath>

#include "globals/home_layout.h"
#include "support/suites.h"

using namespace kes::ui::globals;

// Qt Test finds the private slots by name through the meta-object: a table must be called after
// its test plus _data, and the moc include at the end supplies that meta-object.
class HomeLayoutTest : public QObject {
    Q_OBJECT

private slots:
    // The grid gets height − notices − 72, but at least three rows and 24 px of gaps. Rows are no
    // lower than 168, or 150 compact, hence 528 and 474. The 200 px card changes nothing: its host
    // of 316 needs rows of only (316 − 12) / 2 = 152.
    void the_grid_fills_the_view_above_its_floor_data() {
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("notices");
        QTest::addColumn<double>("cardMinimum");
        QTest::addColumn<double>("tileMinimum");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<double>("grid");
        QTest::newRow("tall window: what is left") << 702.0 << 0.0 << 200.0 << 0.0 << false << 630.0;
        QTest::newRow("notices take their share") << 702.0 << 90.0 << 200.0 << 0.0 << false << 540.0;
        QTest::newRow("below 528 left: 528") << 590.0 << 0.0 << 200.0 << 0.0 << false << 528.0;
        QTest::newRow("notices push it under the floor") << 702.0 << 120.0 << 200.0 << 0.0 << false << 528.0;
        QTest::newRow("compact, below 474 left: 474") << 520.0 << 0.0 << 200.0 << 0.0 << true << 474.0;
        QTest::newRow("compact, tall: what is left") << 610.0 << 0.0 << 200.0 << 0.0 << true << 538.0;
        // A card needing 400 px: host 452, rows of 220, so at least 3 × 220 + 24.
        QTest::newRow("a tall card raises the rows") << 702.0 << 0.0 << 400.0 << 0.0 << false << 684.0;
        // Compact adds 40 to the card instead of 52: host 440, rows of (440 − 12) / 2 = 214, so 3
        // × 214 + 24 = 666.
        QTest::newRow("a tall compact card") << 610.0 << 0.0 << 400.0 << 0.0 << true << 666.0;
        // A tile whose content needs 190 px: rows of 190 whatever the window leaves.
        QTest::newRow("a tall tile raises the rows") << 590.0 << 0.0 << 200.0 << 190.0 << false << 594.0;
        QTest::newRow("a tall tile in a tall window") << 702.0 << 0.0 << 200.0 << 190.0 << false << 630.0;
        // The window leaves 640 − 150 − 72 = 418, so the tile decides: 3 × 176 + 24 = 552.
        QTest::newRow("compact, notices and a tall tile")
            << 640.0 << 150.0 << 200.0 << 176.0 << true << 552.0;
        // Ordered comparisons with NaN are false, so a careless maximum could let it through as
        // the grid's height.
        QTest::newRow("no height yet: the floor") << std::nan("") << 0.0 << 200.0 << 0.0 << false << 528.0;
    }

    void the_grid_fills_the_view_above_its_floor() {
        QFETCH(double, height);
        QFETCH(double, notices);
        QFETCH(double, cardMinimum);
        QFETCH(double, tileMinimum);
        QFETCH(bool, compact);
        QFETCH(double, grid);
        QCOMPARE(home_grid_height(height, notices, home_card_host_minimum(cardMinimum, compact), tileMinimum,
                                  compact),
                 grid);
    }

    // The two tiles beside the card host in rows of 200: each its row unless its content needs more,
    // taken from the other; the grid's tile minimum is what they need together, halved.
    void the_side_tiles_share_the_card_host_data() {
        QTest::addColumn<double>("upperNeed");
        QTest::addColumn<double>("lowerNeed");
        QTest::addColumn<double>("upper");
        QTest::addColumn<double>("minimum");
        QTest::newRow("both within a row") << 150.0 << 190.0 << 200.0 << 170.0;
        // The lower tile takes 212 of the 400, leaving 188; the minimum is (170 + 212) / 2 = 191.
        QTest::newRow("the lower one needs more") << 170.0 << 212.0 << 188.0 << 191.0;
        QTest::newRow("the upper one needs more") << 230.0 << 160.0 << 230.0 << 195.0;
        QTest::newRow("together exactly two rows") << 180.0 << 220.0 << 180.0 << 200.0;
    }

    void the_side_tiles_share_the_card_host() {
        QFETCH(double, upperNeed);
        QFETCH(double, lowerNeed);
        QFETCH(double, upper);
        QFETCH(double, minimum);
        QCOMPARE(home_upper_tile_height(200, upperNeed, lowerNeed), upper);
        QCOMPARE(home_side_tiles_minimum(upperNeed, lowerNeed), minimum);
        QVERIFY(upper >= upperNeed && 2 * 200 - upper >= lowerNeed);
        // Rows that their minimum sets hold both.
        const double row = std::max(minimum, 168.0);
        // This is the tightest row that still fits, as each minimum in the table is above 168.
        // With needs of 170 and 212 the row is 191, and 382 − 212 leaves the upper tile exactly
        // 170.
        const double fitted = home_upper_tile_height(row, upperNeed, lowerNeed);
        QVERIFY(fitted >= upperNeed && 2 * row - fitted >= lowerNeed);
    }

    void the_gauge_alone_sets_the_host_minimum() {
        // 264 + 52, and 232 + 40 compact: under the floors, so the floors hold.
        QCOMPARE(home_card_host_minimum(0, false), 316.0);
        QCOMPARE(home_card_host_minimum(0, true), 272.0);
        QCOMPARE(home_card_host_minimum(300, false), 352.0);
    }

    void the_card_takes_what_the_gauge_leaves_data() {
        QTest::addColumn<double>("hostWidth");
        QTest::addColumn<double>("cardMinimum");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<double>("cardX");
        QTest::addColumn<double>("cardWidth");
        QTest::addColumn<double>("gaugeX");
        // 900 − 30 − 26 − 20 − 264 and 900 − 24 − 20 − 16 − 232.
        QTest::newRow("wide") << 900.0 << 228.0 << false << 30.0 << 560.0 << 610.0;
        QTest::newRow("compact") << 900.0 << 228.0 << true << 24.0 << 608.0 << 648.0;
        // The wide sum leaves 500 − 340 = 160, under the minimum of 228, so the gauge moves to 30
        // + 228 + 20 = 278 rather than the card shrinking.
        QTest::newRow("narrow host: the card keeps its minimum")
            << 500.0 << 228.0 << false << 30.0 << 228.0 << 278.0;
    }

    void the_card_takes_what_the_gauge_leaves() {
        QFETCH(double, hostWidth);
        QFETCH(double, cardMinimum);
        QFETCH(bool, compact);
        QFETCH(double, cardX);
        QFETCH(double, cardWidth);
        QFETCH(double, gaugeX);
        QCOMPARE(home_card_x(compact), cardX);
        QCOMPARE(home_card_width(hostWidth, cardMinimum, compact), cardWidth);
        QCOMPARE(home_gauge_x(hostWidth, cardMinimum, compact), gaugeX);
    }

    // Centring gives (364 − 264) / 2 = 50, and (300 − 232) / 2 = 34 compact. A 200 px row would
    // give −32, which is held at 0.
    void the_gauge_is_centred_but_never_above_the_row() {
        QCOMPARE(home_gauge_top(364, false), 50.0);
        QCOMPARE(home_gauge_top(300, true), 34.0);
        QCOMPARE(home_gauge_top(200, false), 0.0);
        QCOMPARE(home_column_width(1000), 241.0);
    }
};

int run_home_layout_tests(int argc, char** argv) {
    HomeLayoutTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "home_layout_test.moc"

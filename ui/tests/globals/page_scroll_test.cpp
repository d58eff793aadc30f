/*
 * Checks the scrolling arithmetic of a page: which offset brings a card or row into view, how far
 * a step or a dragged thumb moves, where six columns start and how the scrollbar is placed.
 * Offsets run from 0 at the top down to view − content, so scrolling down makes them more
 * negative, and the expected offsets stay within that range. A view of 500 px over 1,500 px of
 * content thus ends at −1000. The tests share no state and need no window.
 */
#include <QTest>

#include <cmath>
#include <limits>

#include "globals/page_scroll.h"
#include "support/suites.h"

using namespace kes::ui::globals;

class PageScrollTest : public QObject {
    Q_OBJECT

private slots:
    // A page 500 px high over 1,500 px of content; cards report their tops in the page's coordinates,
    // in which the visible top stands at -offset.
    void bring_into_view_keeps_a_16_px_margin_data() {
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("content");
        QTest::addColumn<double>("expected");
        // The visible top is at 100, so the card at 110 needs an offset of −(110 − 16) = −94.
        QTest::newRow("10 px below the top: 6 px back") << -100.0 << 110.0 << 80.0 << 1500.0 << -94.0;
        QTest::newRow("16 px below the top: no change") << -100.0 << 116.0 << 80.0 << 1500.0 << -100.0;
        QTest::newRow("at the very top the offset stays 0") << 0.0 << 10.0 << 80.0 << 1500.0 << 0.0;
        // The card ends at 640, so the offset becomes −(640 + 16 − 500) = −156.
        QTest::newRow("below the view: bottom 16 px above its end")
            << -100.0 << 560.0 << 80.0 << 1500.0 << -156.0;
        // The top margin is looked at before the bottom one. A top of 120 clears 100 + 16, so the
        // bottom at 720 decides: −(720 + 16 − 500) = −236. In the next row 105 does not clear it,
        // so the top decides: −(105 − 16) = −89.
        QTest::newRow("taller than the view, top clear: aligned by its bottom")
            << -100.0 << 120.0 << 600.0 << 1500.0 << -236.0;
        QTest::newRow("taller than the view, top hidden: aligned by its top")
            << -100.0 << 105.0 << 600.0 << 1500.0 << -89.0;
        // The margin asks for −(1560 + 16 − 500) = −1076, beyond the last offset.
        QTest::newRow("past the content's end: clamped to it")
            << -900.0 << 1480.0 << 80.0 << 1500.0 << -1000.0;
        QTest::newRow("content shorter than the view never scrolls") << 0.0 << 420.0 << 100.0 << 450.0 << 0.0;
    }

    void bring_into_view_keeps_a_16_px_margin() {
        QFETCH(double, offset);
        QFETCH(double, top);
        QFETCH(double, height);
        QFETCH(double, content);
        QFETCH(double, expected);
        QCOMPARE(bring_into_view(offset, top, height, -offset, 500, content), expected);
    }

    // The Live monitor's rows: positions relative to the content's top at offset 0 (reference 40).
    void bring_span_into_view_shows_the_top_first_data() {
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("bottom");
        QTest::addColumn<double>("expected");
        QTest::newRow("inside: unchanged") << -100.0 << 240.0 << 400.0 << -100.0;
        // Less the reference of 40 the span ends at 600, so the offset is −(600 + 8 − 500) = −108.
        QTest::newRow("bottom hidden: 8 px above the end") << 0.0 << 440.0 << 640.0 << -108.0;
        QTest::newRow("bottom hidden near the end: the content's end")
            << -500.0 << 1390.0 << 1540.0 << -1000.0;
        QTest::newRow("top hidden: 8 px below the top") << -300.0 << 240.0 << 400.0 << -192.0;
        // A span of 860 px cannot fit in 500, so its start is kept: −(240 − 40 − 8) = −192.
        QTest::newRow("hidden both ways: the top wins") << -300.0 << 240.0 << 1100.0 << -192.0;
        // Here 44 − 40 − 8 = −4 would give an offset of +4, above the content, so it is held at 0.
        QTest::newRow("top near the start: offset 0") << -300.0 << 44.0 << 100.0 << 0.0;
    }

    void bring_span_into_view_shows_the_top_first() {
        QFETCH(double, offset);
        QFETCH(double, top);
        QFETCH(double, bottom);
        QFETCH(double, expected);
        QCOMPARE(bring_span_into_view(offset, top, bottom, 40, 500, 1500), expected);
    }

    // A positive step scrolls down and is therefore subtracted: −100 − 60 = −160. Results past an
    // end are held there: −950 − 120 = −1070 becomes −1000, and −30 + 60 = 30 becomes 0.
    void scroll_by_stops_at_both_ends_data() {
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("content");
        QTest::addColumn<double>("expected");
        QTest::newRow("a step down") << -100.0 << 60.0 << 1500.0 << -160.0;
        QTest::newRow("a step up") << -100.0 << -60.0 << 1500.0 << -40.0;
        QTest::newRow("larger than what is left: the end") << -950.0 << 120.0 << 1500.0 << -1000.0;
        QTest::newRow("up at the top: stays 0") << 0.0 << -60.0 << 1500.0 << 0.0;
        QTest::newRow("up past the top: 0") << -30.0 << -60.0 << 1500.0 << 0.0;
        QTest::newRow("content shorter than the view: 0") << 0.0 << 60.0 << 300.0 << 0.0;
    }

    void scroll_by_stops_at_both_ends() {
        QFETCH(double, offset);
        QFETCH(double, step);
        QFETCH(double, content);
        QFETCH(double, expected);
        QCOMPARE(scroll_by(offset, step, 500, content), expected);
    }

    // A cell is the floored sixth of the width less five gaps of 12: (1000 − 60) / 6 gives 156, so
    // columns start 168 apart. A width of 1001 still gives 156, and the left edge shifts every
    // column by 20.
    void six_columns_share_the_width_less_the_gaps_data() {
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("width");
        QTest::addColumn<QList<double>>("columns");
        QTest::newRow("1,000 px") << 0.0 << 1000.0 << QList<double>{0, 168, 336, 504, 672, 840};
        QTest::newRow("floored sixth, from a left edge")
            << 20.0 << 1001.0 << QList<double>{20, 188, 356, 524, 692, 860};
        // Converting NaN or an out-of-range double to an integer is undefined in C++, so this row
        // and the next fix the outcome: NaN leaves only the gaps of 12, and 1e12 gives cells of
        // 2147483647, hence steps of 2147483659.
        QTest::newRow("not a number: cells of 0")
            << 0.0 << std::nan("") << QList<double>{0, 12, 24, 36, 48, 60};
        QTest::newRow("beyond 32 bits: saturated")
            << 0.0 << 1e12
            << QList<double>{
                   0, 2147483659.0, 2 * 2147483659.0, 3 * 2147483659.0, 4 * 2147483659.0, 5 * 2147483659.0};
    }

    void six_columns_share_the_width_less_the_gaps() {
        QFETCH(double, left);
        QFETCH(double, width);
        QFETCH(QList<double>, columns);
        QList<double> found;
        for (int i = 0; i < 6; ++i)
            found << column_x(left, width, i);
        QCOMPARE(found, columns);
    }

    // The limit is strict: 500.5, which a double holds exactly, still shows no bar.
    void the_scrollbar_exists_past_half_a_pixel_data() {
        QTest::addColumn<double>("content");
        QTest::addColumn<bool>("shown");
        QTest::newRow("equal") << 500.0 << false;
        QTest::newRow("0.5 px more") << 500.5 << false;
        QTest::newRow("0.6 px more") << 500.6 << true;
        QTest::newRow("shorter") << 300.0 << false;
    }

    void the_scrollbar_exists_past_half_a_pixel() {
        QFETCH(double, content);
        QFETCH(bool, shown);
        QCOMPARE(scrollbar_shown(500, content), shown);
    }

    void the_thumb_spans_the_track_in_proportion() {
        // 500 px in view of 1,000: half the 484 px track, starting 8 px down.
        QCOMPARE(thumb_length(500, 1000), 242.0);
        QCOMPARE(scroll_range(500, 1000), 500.0);
        QCOMPARE(thumb_top(500, 242, 500, 0), 8.0);
        // The thumb can travel 484 − 242 = 242 px, so half the range puts it at 8 + 121 = 129.
        QCOMPARE(thumb_top(500, 242, 500, -250), 129.0);
        QCOMPARE(thumb_top(500, 242, 500, -500), 500 - 8 - 242.0);
        // Never shorter than 32 px; content of 0 divides by 1; nothing to scroll keeps it at the top.
        QCOMPARE(thumb_length(500, 100000), 32.0);
        // This is 484 × 500 / 1: the length has a lower bound but no cap at the track, so
        // thumb_top and dragging must cope with a thumb longer than the track.
        QCOMPARE(thumb_length(500, 0), 242000.0);
        QCOMPARE(scroll_range(500, 300), 0.0);
        QCOMPARE(thumb_top(500, 32, 0, -40), 8.0);
        // A 40 px view has a 24 px track the 32 px thumb overfills: scrolled or not, it stays at 8.
        QCOMPARE(thumb_top(40, 32, 60, 0), 8.0);
        QCOMPARE(thumb_top(40, 32, 60, -60), 8.0);
    }

    void dragging_the_thumb_scrolls_in_proportion_data() {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("delta");
        QTest::addColumn<double>("thumb");
        QTest::addColumn<double>("expected");
        // Track 484 px, thumb 242 px: the thumb's 242 px of travel is the whole 500 px range.
        QTest::newRow("the whole travel: the whole range") << 0.0 << 242.0 << 242.0 << -500.0;
        QTest::newRow("half the travel") << 0.0 << 121.0 << 242.0 << -250.0;
        // The drag counts from the offset at its start: −250 + 60.5 × 500 / 242 = −125.
        QTest::newRow("from a scrolled start, back up") << -250.0 << -60.5 << 242.0 << -125.0;
        QTest::newRow("past the end: the end") << -400.0 << 200.0 << 242.0 << -500.0;
        QTest::newRow("past the top: the top") << -100.0 << -300.0 << 242.0 << 0.0;
        // With no travel, 484 − thumb is 0 or negative and cannot serve as a divisor, so the
        // current offset comes back. As −77 differs from the start of 0, the row shows which of
        // the two is returned.
        QTest::newRow("thumb as long as the track: nothing moves") << 0.0 << 50.0 << 484.0 << -77.0;
        QTest::newRow("thumb longer than the track: nothing moves") << 0.0 << 50.0 << 600.0 << -77.0;
    }

    void dragging_the_thumb_scrolls_in_proportion() {
        QFETCH(double, start);
        QFETCH(double, delta);
        QFETCH(double, thumb);
        QFETCH(double, expected);
        // The first argument is the current offset, −77 in every row so that it stands out in a
        // result; the two 500s are the view's height and the scroll range.
        QCOMPARE(thumb_drag_offset(-77, start, delta, 500, thumb, 500), expected);
    }
};

int run_page_scroll_tests(int argc, char** argv) {
    PageScrollTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "page_scroll_test.moc"

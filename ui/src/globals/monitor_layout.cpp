/*
 * Turns a page size into card rectangles and health-slot counts by pure arithmetic with no stored
 * state. The width alone picks the wide or the narrow grid, and the same threshold picks two
 * health slots a row or one, so both change together. Card starts between columns are rounded and
 * card widths floored, both through whole(), and MonitorLayout::grid repacks the result for the
 * markup.
 */
#include "monitor_layout.h"

#include <QVariantList>

#include <cmath>
#include <limits>

namespace kes::ui::globals {

int whole(double value) {
    // NaN and the limits are dealt with before the cast, since converting a double outside int's
    // range is undefined.
    if (std::isnan(value)) return 0;
    if (value >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return int(value);
}

int nearest(double value) {
    return whole(std::round(value));
}

namespace {

int floored(double value) {
    return whole(std::floor(value));
}

// The grid height whose rows (2q + 12 high, q = floor((G - 60) / 6)) are at least need high.
double grid_for_card(double need) {
    // Written as a negation so that NaN also means no need. A need of 151 gives 6 * 70 + 60 = 480,
    // whose cards are 152 high; 150 gives 474.
    if (!(need > 0)) return 0;
    return 6 * std::ceil((need - 12) / 2) + 60;
}

MonitorGrid wide_grid(double width, double height, double grid_top, double first_health_row,
                      double card_need) {
    MonitorGrid grid;
    // Three columns, three gaps of 12 and the 252 side column make up the width: 900 leaves c =
    // 204.
    const double c = (width - 288) / 3;
    const double fill = std::max(height - 72, 0.0) - grid_top - (first_health_row + 40);
    grid.column_width = c;
    // A NaN fill is caught first, as std::max would give an answer that depends on argument order.
    const double filled = std::isnan(fill) ? 474 : std::max(474.0, fill);
    grid.grid_height = std::max(filled, grid_for_card(card_need));
    // The height is cut into six tracks of q with five gaps of 12; a metric card spans two tracks,
    // a side card three. At 474, q is 69, cards are 150 high and both stacks end at 474.
    const double q = floored((grid.grid_height - 60) / 6);
    const double h = 2 * q + 12;
    const auto row = [&](int k) { return grid_top + k * (q + 12); };
    const double wide = floored(2 * c + 12), narrow = floored(c);
    const double second = nearest(c + 12), third = nearest(2 * (c + 12));
    grid.cards = {QRectF(0, row(0), wide, h),
                  QRectF(third, row(0), narrow, h),
                  QRectF(0, row(2), narrow, h),
                  QRectF(second, row(2), narrow, h),
                  QRectF(third, row(2), narrow, h),
                  QRectF(0, row(4), wide, h),
                  QRectF(third, row(4), narrow, h),
                  QRectF(width - 252, row(0), 252, 3 * q + 24),
                  QRectF(width - 252, row(3), 252, 3 * q + 24)};
    return grid;
}

MonitorGrid narrow_grid(double width, double grid_top) {
    MonitorGrid grid;
    const double c = (width - 12) / 2;
    grid.column_width = c;
    // Five steps of 202 and the last row's 300.
    grid.grid_height = 1310;
    const double half = floored(c), second = nearest(c + 12);
    const auto row = [&](int k) { return grid_top + k * 202; };
    grid.cards = {
        QRectF(0, row(0), width, 190), QRectF(0, row(1), half, 190),      QRectF(second, row(1), half, 190),
        QRectF(0, row(2), half, 190),  QRectF(second, row(2), half, 190), QRectF(0, row(3), width, 190),
        QRectF(0, row(4), half, 190),  QRectF(0, row(5), half, 300),      QRectF(second, row(5), half, 300)};
    return grid;
}

} // namespace

MonitorGrid monitor_grid(double width, double height, double grid_top, double first_health_row,
                         double card_need) {
    if (width >= kMonitorWideWidth) return wide_grid(width, height, grid_top, first_health_row, card_need);
    return narrow_grid(width, grid_top);
}

int health_slots_per_row(double width) {
    return width >= kMonitorWideWidth ? 2 : 1;
}

int health_row_count(int drives, double width) {
    // The added one is the memory card's slot, so three drives take two rows when wide and four
    // when narrow.
    return whole(std::ceil(double(std::max(drives, 0) + 1) / health_slots_per_row(width)));
}

double health_slot_width(double width) {
    const int n = health_slots_per_row(width);
    return floored((width - 12 * (n - 1)) / n);
}

QVariantMap MonitorLayout::grid(double width, double height, double gridTop, double firstHealthRow,
                                double cardNeed) const {
    const MonitorGrid grid = monitor_grid(width, height, gridTop, firstHealthRow, cardNeed);
    QVariantList cards;
    for (const QRectF& card : grid.cards)
        cards << card;
    return {{"columnWidth", grid.column_width}, {"gridHeight", grid.grid_height}, {"cards", cards}};
}

} // namespace kes::ui::globals

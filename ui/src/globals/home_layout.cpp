/*
 * Pure functions from lengths and the compact flag to the Home page's frame lengths. The card
 * host's minimum and the side tiles' minimum feed the grid height, which settles the rows. Across
 * the host, the gauge's x builds on the card's x and width.
 */
#include "home_layout.h"

#include <algorithm>
#include <cmath>

namespace kes::ui::globals {
namespace {

constexpr double kHeaderBand = 72;
constexpr double kGap = 12;

double row_padding(bool compact) {
    return compact ? 20 : 26;
}
double row_spacing(bool compact) {
    return compact ? 16 : 20;
}
double right_padding(bool compact) {
    return compact ? 20 : 26;
}
double row_floor(bool compact) {
    return compact ? 150 : 168;
}

} // namespace

double home_column_width(double page_width) {
    // A page 1236 wide gives (1236 - 36) / 4 = 300.
    return (page_width - 3 * kGap) / 4;
}

double home_gauge_size(bool compact) {
    return compact ? 232 : 264;
}

double home_card_host_minimum(double card_minimum, bool compact) {
    return 2 * row_padding(compact) + std::max(card_minimum, home_gauge_size(compact));
}

double home_grid_height(double page_height, double notices_height, double card_host_minimum,
                        double tile_minimum, bool compact) {
    // The host spans two rows and their gap: a minimum of 316 asks for 152 a row, so the 168 floor
    // wins and the grid needs 528.
    const double row = std::max({(card_host_minimum - kGap) / 2, row_floor(compact), tile_minimum});
    const double needed = 3 * row + 2 * kGap;
    const double available = page_height - kHeaderBand - notices_height;
    // Comparisons with NaN are false, so without the isnan test NaN would be returned.
    if (std::isnan(available) || needed > available) return needed;
    return available;
}

double home_side_tiles_minimum(double upper_need, double lower_need) {
    return (upper_need + lower_need) / 2;
}

double home_upper_tile_height(double row_height, double upper_need, double lower_need) {
    // With rows of 168 and needs of 200 and 100, the upper tile takes 200, leaving the lower 136.
    return row_height + std::max(upper_need - row_height, 0.0) - std::max(lower_need - row_height, 0.0);
}

double home_card_x(bool compact) {
    return compact ? 24 : 30;
}

double home_card_width(double host_width, double card_minimum_width, bool compact) {
    // A regular host of 800 leaves 800 - 30 - 26 - 20 - 264 = 460.
    const double left = host_width - home_card_x(compact) - right_padding(compact) - row_spacing(compact) -
                        home_gauge_size(compact);
    return std::max(left, card_minimum_width);
}

double home_gauge_x(double host_width, double card_minimum_width, bool compact) {
    return home_card_x(compact) + home_card_width(host_width, card_minimum_width, compact) +
           row_spacing(compact);
}

double home_gauge_top(double content_height, bool compact) {
    return std::max(content_height - home_gauge_size(compact), 0.0) * 0.5;
}

} // namespace kes::ui::globals

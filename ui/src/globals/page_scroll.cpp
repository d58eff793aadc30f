/*
 * Computes scroll offsets and scrollbar geometry for a page, keeping no state. An offset is 0 at
 * the top and goes negative down to visible - content. The range and thumb length feed thumb_top,
 * and thumb_drag_offset maps a drag back to an offset.
 */
#include "page_scroll.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kes::ui::globals {
namespace {

constexpr double kViewMargin = 16;
constexpr double kSpanMargin = 8;
constexpr double kTrackInset = 8;
constexpr double kMinimumThumb = 32;

double clamp_offset(double offset, double visible, double content) {
    // Content shorter than the view makes both bounds zero, which keeps std::clamp's low bound
    // from passing its high one.
    return std::clamp(offset, -std::max(content - visible, 0.0), 0.0);
}

// A float's whole part as a 32-bit number the way a saturating cast takes it: not a number is 0.
std::int32_t saturated_floor(float value) {
    if (std::isnan(value)) return 0;
    const float floored = std::floor(value);
    // As a float this limit rounds to 2147483648, so >= stops the first value the cast could not
    // hold.
    if (floored >= 2147483647.0F) return std::numeric_limits<std::int32_t>::max();
    if (floored <= -2147483648.0F) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(floored);
}

} // namespace

double bring_into_view(double offset, double top, double height, double reference, double visible,
                       double content) {
    // Here r already includes the scroll, so only the shortfall is added to the offset. With
    // visible 600, r 590 and height 40, the offset drops by 630 - 584 = 46.
    const double r = top - reference;
    double next = offset;
    if (r < kViewMargin)
        next = offset + (kViewMargin - r);
    else if (r + height > visible - kViewMargin)
        next = offset - (r + height - (visible - kViewMargin));
    return clamp_offset(next, visible, content);
}

double bring_span_into_view(double offset, double top, double bottom, double reference, double visible,
                            double content) {
    const double b = bottom - reference;
    // Unlike in bring_into_view, b excludes the scroll. The top is tested after this with the new
    // offset, so a span taller than the view ends up showing its top.
    if (offset + b > visible) offset = std::max(visible - content, visible - b - kSpanMargin);
    const double t = top - reference;
    if (offset + t < 0) offset = std::min(kSpanMargin - t, 0.0);
    return offset;
}

double scroll_by(double offset, double step, double visible, double content) {
    return std::max(std::min(visible - content, 0.0), std::min(offset - step, 0.0));
}

double column_x(double left, double grid_width, int column) {
    const std::int32_t cell = saturated_floor((static_cast<float>(grid_width) - 60.0F) / 6.0F);
    // Widened to double before the gap is added, so a saturated cell cannot overflow.
    return left + column * (static_cast<double>(cell) + 12);
}

bool scrollbar_shown(double visible, double content) {
    return content > visible + 0.5;
}

double thumb_length(double visible, double content) {
    // A view of 600 over content of 1200 gives 600 * 584 / 1200 = 292.
    return std::max(visible * (visible - 2 * kTrackInset) / std::max(content, 1.0), kMinimumThumb);
}

double scroll_range(double visible, double content) {
    return std::max(content - visible, 0.0);
}

double thumb_top(double visible, double thumb, double range, double offset) {
    const double track = visible - 2 * kTrackInset;
    const double travelled = range > 0 ? -offset / range : 0;
    // A thumb longer than its track stays at the track's top rather than moving up out of it.
    return std::max(track - thumb, 0.0) * travelled + kTrackInset;
}

double thumb_drag_offset(double current, double start_offset, double delta, double visible, double thumb,
                         double range) {
    const double travel = visible - 2 * kTrackInset - thumb;
    if (!(travel > 0)) return current;
    // Inverse of thumb_top, measured from the drag's start so that moves don't accumulate error:
    // with travel 292 and range 600, a drag of 146 scrolls 300.
    return std::clamp(start_offset - delta * range / travel, -range, 0.0);
}

} // namespace kes::ui::globals

/*
 * Turns gauge angles into SVG path commands and decides which ticks are lit. Arc ends and tick
 * ends all go through one polar-to-integer conversion, so they share a centre and rounding. The
 * functions keep no state and can be called in any order.
 */
#include "gauge_paths.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace kes::ui::globals {
namespace {

constexpr float kRadians = 0.017453292f;
constexpr float kCentre = 13200.0f;
constexpr float kArcRadius = 11200.0f;

// Nearest whole number, halves away from zero, saturated to 32 bits; not-a-number gives 0.
std::int32_t whole(float value) {
    if (std::isnan(value)) return 0;
    const float rounded = std::round(value);
    // The 32-bit maximum becomes 2147483648 as a float, so >= is needed: casting that value would
    // be undefined.
    if (rounded >= float(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (rounded <= float(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(rounded);
}

QPoint on_ring(float angle, float radius) {
    return {whole(std::cos(angle) * radius + kCentre), whole(std::sin(angle) * radius + kCentre)};
}

QString point(QPoint p) {
    return QString("%1 %2").arg(p.x()).arg(p.y());
}

std::pair<QPoint, QPoint> tick_ends(int index) {
    // Tick 3 lies at 180° and runs from 3200 13200 to 3600 13200.
    const float angle = (10.0f * float(index) + 150.0f) * kRadians;
    const float inner = index % 6 == 0 ? 9100.0f : 9600.0f;
    return {on_ring(angle, 10000.0f), on_ring(angle, inner)};
}

} // namespace

QPoint gauge_arc_end(float sweep) {
    // std::min keeps a NaN sweep, whose end point then reads 0 0.
    return on_ring((std::min(sweep, 239.999f) + 150.0f) * kRadians, kArcRadius);
}

QString gauge_arc_path(float sweep) {
    // Exactly 180° still takes the small-arc flag.
    const char* large = sweep > 180.0f ? "1" : "0";
    // The fixed start is the 150° ring point, rounded: 13200 − 9699.48 gives 3501.
    return QString("M3501 18800 A11200 11200 0 %1 1 %2").arg(large, point(gauge_arc_end(sweep)));
}

QString gauge_tick_path(int index) {
    const auto [outer, inner] = tick_ends(index);
    return QString("M%1 L%2").arg(point(outer), point(inner));
}

bool gauge_tick_lit(int index, float shown) {
    // At 0.5 the limit is 270.01°, so tick 12, at 270°, is lit.
    return shown > 0.002f && 10.0f * float(index) + 150.0f <= shown * 240.0f + 150.0f + 0.01f;
}

int gauge_lit_ticks(float shown) {
    int lit = 0;
    // Stopping at the first unlit tick works because tick angles rise with the index.
    while (lit < 25 && gauge_tick_lit(lit, shown))
        ++lit;
    return lit;
}

} // namespace kes::ui::globals

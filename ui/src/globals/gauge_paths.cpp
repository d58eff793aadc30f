#include "gauge_paths.h"

#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kes::ui::globals {
namespace {

constexpr float kRadians = 0.017453292f;
constexpr float kCentre = 13200.0f;
constexpr float kArcRadius = 11200.0f;

// Nearest whole number, halves away from zero, saturated to 32 bits; not-a-number gives 0.
std::int32_t whole(float value) {
    if (std::isnan(value)) return 0;
    const float rounded = std::round(value);
    if (rounded >= float(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    if (rounded <= float(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(rounded);
}

QString point(float angle, float radius) {
    return QString("%1 %2").arg(whole(std::cos(angle) * radius + kCentre)).arg(whole(std::sin(angle) * radius + kCentre));
}

} // namespace

QString gauge_arc_path(float sweep) {
    // std::min keeps a NaN sweep, whose end point then reads 0 0.
    const float angle = (std::min(sweep, 239.999f) + 150.0f) * kRadians;
    const char* large = sweep > 180.0f ? "1" : "0";
    return QString("M3501 18800 A11200 11200 0 %1 1 %2").arg(large, point(angle, kArcRadius));
}

QString gauge_arc_outline(float sweep, qreal size, qreal stroke_width) {
    if (!(sweep > 0) || !(size > 0) || !(stroke_width > 0)) return {};
    const qreal radius = 112 * size / 264;
    const QRectF ring(size / 2 - radius, size / 2 - radius, 2 * radius, 2 * radius);
    // Qt counts angles anticlockwise on screen; the gauge counts them clockwise.
    QPainterPath arc;
    arc.arcMoveTo(ring, -150);
    arc.arcTo(ring, -150, -qreal(std::min(sweep, 239.999f)));
    QPainterPathStroker stroker;
    stroker.setWidth(stroke_width);
    stroker.setCapStyle(Qt::RoundCap);
    const QPainterPath outline = stroker.createStroke(arc);
    QString commands;
    for (int i = 0; i < outline.elementCount(); ++i) {
        const QPainterPath::Element e = outline.elementAt(i);
        const char* lead = e.isMoveTo() ? "M" : e.isLineTo() ? "L" : e.isCurveTo() ? "C" : " ";
        commands += QString("%1%2 %3").arg(QLatin1String(lead)).arg(e.x, 0, 'f', 2).arg(e.y, 0, 'f', 2);
    }
    return commands;
}

QString gauge_tick_path(int index) {
    const float angle = (10.0f * float(index) + 150.0f) * kRadians;
    const float inner = index % 6 == 0 ? 9100.0f : 9600.0f;
    return QString("M%1 L%2").arg(point(angle, 10000.0f), point(angle, inner));
}

bool gauge_tick_lit(int index, float shown) {
    return shown > 0.002f && 10.0f * float(index) + 150.0f <= shown * 240.0f + 150.0f + 0.01f;
}

} // namespace kes::ui::globals

/*
 * Fits a path to a box with one transform and strokes it there, so that the pen's width is not
 * scaled with the path.
 */
#include "chart_path.h"

#include <QPainter>
#include <QPen>

namespace kes::ui::globals {
QTransform chart_path_map(const QRectF& view, const QRectF& box) {
    // Applied to a point in reverse order: a view of 0 to 1000 on a box at x 10, 200 wide, takes
    // 500 to 110.
    QTransform map;
    map.translate(box.x(), box.y());
    map.scale(box.width() / view.width(), box.height() / view.height());
    map.translate(-view.x(), -view.y());
    return map;
}

QPainterPath fit_chart_path(const QPainterPath& path, const QRectF& view, const QRectF& box) {
    if (view.width() <= 0 || view.height() <= 0) return {};
    return chart_path_map(view, box).map(path);
}

void paint_chart_path(QPainter& painter, const QPainterPath& fitted, const ChartPathLook& look) {
    painter.setRenderHint(QPainter::Antialiasing);
    // Also keeps a zero width from the dash division below.
    if (look.stroke_width <= 0 || look.stroke_color.alpha() == 0) return;
    QPen pen(look.stroke_color, look.stroke_width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    // A pen's dash pattern counts in stroke widths.
    if (look.dash_length > 0)
        pen.setDashPattern({look.dash_length / look.stroke_width, look.dash_length / look.stroke_width});
    painter.strokePath(fitted, pen);
}

} // namespace kes::ui::globals

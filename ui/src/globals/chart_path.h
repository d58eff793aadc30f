#pragma once
// A live chart's paths moved from their view box onto a box, and a line stroked on whole widths,
// solid or dashed.

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QTransform>

namespace kes::ui::globals {

// The map from the view box onto the box, each coordinate scaled on its own axis; the view box is not
// empty.
QTransform chart_path_map(const QRectF& view, const QRectF& box);

// The path moved from the view box onto the box, each coordinate scaled on its own axis.
QPainterPath fit_chart_path(const QPainterPath& path, const QRectF& view, const QRectF& box);

struct ChartPathLook {
    qreal stroke_width = 0;
    QColor stroke_color = Qt::transparent;
    qreal dash_length = 0; // px on and px off; 0 draws a solid stroke
};

// Strokes a fitted path with the look.
void paint_chart_path(QPainter& painter, const QPainterPath& fitted, const ChartPathLook& look);

} // namespace kes::ui::globals

/*
 * Holds a tick's index, stroke width and colour, and paints them as one line. A setter ignores an
 * unchanged value; otherwise it stores it, schedules a repaint and then signals. The next
 * updatePaintNode reads the stored values and hands path and pen to the painted node.
 */
#include "gauge_tick.h"

#include <QPainterPath>
#include <QPen>
#include <QSGTransformNode>

#include "gauge_paths.h"
#include "painted_path_node.h"

namespace kes::ui::globals {
namespace {

constexpr qreal kViewBox = 26400;

} // namespace

GaugeTick::GaugeTick(QQuickItem* parent) : QQuickItem(parent) {
    // Without this flag the scene graph doesn't call updatePaintNode.
    setFlag(ItemHasContents);
}

QString GaugeTick::commands() const {
    return gauge_tick_path(tick_);
}

void GaugeTick::setTick(int tick) {
    if (tick == tick_) return;
    tick_ = tick;
    update();
    emit tickChanged();
}

void GaugeTick::setStrokeWidth(qreal width) {
    if (width == stroke_width_) return;
    stroke_width_ = width;
    update();
    emit strokeWidthChanged();
}

void GaugeTick::setStrokeColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
    emit strokeColorChanged();
}

void GaugeTick::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    // The path depends on the size alone, so a move needs no repaint.
    if (now.size() != before.size()) update();
}

QSGNode* GaugeTick::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    const auto [frame, painted] = framed_path(old, stroke_width_, window());
    const auto [outer, inner] = gauge_tick_ends(tick_);
    // At a width of 264, x 13200 lands at 132; the stroke width isn't scaled.
    const qreal sx = width() / kViewBox;
    const qreal sy = height() / kViewBox;
    QPainterPath path;
    path.moveTo(outer.x() * sx, outer.y() * sy);
    path.lineTo(inner.x() * sx, inner.y() * sy);
    QPen pen;
    pen.setColor(color_);
    pen.setWidthF(stroke_width_);
    pen.setJoinStyle(Qt::BevelJoin);
    pen.setMiterLimit(4);
    pen.setCapStyle(Qt::RoundCap);
    painted->set(path, pen, Qt::NoBrush);
    return frame;
}

} // namespace kes::ui::globals

#include "path_drawing.h"

#include <QLinearGradient>
#include <QPen>
#include <QSGTransformNode>
#include <QTransform>

#include "painted_path_node.h"
#include "svg_path_data.h"

namespace kes::ui::globals {

PathDrawing::PathDrawing(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
}

template <typename T> void PathDrawing::change(T& field, const T& value) {
    if (field == value) return;
    field = value;
    update();
    emit lookChanged();
}

void PathDrawing::setCommands(const QString& commands) {
    if (commands == commands_) return;
    commands_ = commands;
    path_ = svg_path(commands_);
    update();
    emit commandsChanged();
}

void PathDrawing::setViewboxWidth(qreal width) {
    change(viewbox_width_, width);
}

void PathDrawing::setViewboxHeight(qreal height) {
    change(viewbox_height_, height);
}

void PathDrawing::setStrokeWidth(qreal width) {
    if (width == stroke_width_) return;
    stroke_width_ = width;
    update();
    emit strokeWidthChanged();
}

void PathDrawing::setStrokeColor(const QColor& color) {
    change(stroke_color_, color);
}

void PathDrawing::setFillColor(const QColor& color) {
    change(fill_color_, color);
}

void PathDrawing::setFillEndColor(const QColor& color) {
    change(fill_end_color_, color);
}

void PathDrawing::setFillEnd(const QPointF& end) {
    change(fill_end_, end);
}

void PathDrawing::setCapStyle(CapStyle cap) {
    change(cap_, cap);
}

void PathDrawing::setJoinStyle(JoinStyle join) {
    change(join_, join);
}

void PathDrawing::setPixelAligned(bool aligned) {
    change(pixel_aligned_, aligned);
}

void PathDrawing::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    if (now.size() != before.size()) update();
}

QSGNode* PathDrawing::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    const auto [frame, painted] = framed_path(old, stroke_width_, window());
    const qreal sx = viewbox_width_ > 0 ? width() / viewbox_width_ : 0;
    const qreal sy = viewbox_height_ > 0 ? height() / viewbox_height_ : 0;
    QPen pen(stroke_color_);
    pen.setWidthF(stroke_width_);
    pen.setCapStyle(Qt::PenCapStyle(cap_));
    pen.setJoinStyle(Qt::PenJoinStyle(join_));
    pen.setMiterLimit(4);
    QBrush brush(fill_color_);
    if (!fill_end_.isNull()) {
        QLinearGradient gradient(QPointF(), fill_end_);
        gradient.setColorAt(0, fill_color_);
        gradient.setColorAt(1, fill_end_color_);
        brush = QBrush(gradient);
    }
    painted->set(QTransform::fromScale(sx, sy).map(path_), pen, brush, pixel_aligned_);
    return frame;
}

} // namespace kes::ui::globals

#include "gauge_tick.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QQuickWindow>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <QSGTransformNode>

#include <algorithm>

#include "gauge_paths.h"

namespace kes::ui::globals {
namespace {

constexpr qreal kViewBox = 26400;

// The stroke, drawn straight onto the window with the renderer's painter, clipped to what the renderer
// repaints; it says it draws only inside its path's box grown by the stroke width.
class TickNode final : public QSGRenderNode {
public:
    explicit TickNode(QQuickWindow* window) : window_(window) {}

    void set(const QPainterPath& path, const QPen& pen) {
        path_ = path;
        pen_ = pen;
        const qreal reach = std::max(1.0f, float(pen.widthF()));
        bounds_ = path.boundingRect().adjusted(-reach, -reach, reach, reach);
        markDirty(QSGNode::DirtyMaterial);
    }

    void render(const RenderState* state) override {
        auto* painter = static_cast<QPainter*>(
            window_->rendererInterface()->getResource(window_, QSGRendererInterface::PainterResource));
        if (!painter) return;
        const QRegion* clip = state->clipRegion();
        // The clip is in the window's pixels, so it is set before the transform.
        if (clip && !clip->isEmpty()) painter->setClipRegion(*clip, Qt::ReplaceClip);
        painter->setTransform(matrix()->toTransform());
        painter->setOpacity(inheritedOpacity());
        painter->setPen(pen_.widthF() > 0 && pen_.color() != Qt::transparent ? pen_ : QPen(Qt::NoPen));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(path_);
    }
    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return bounds_; }

private:
    QQuickWindow* window_;
    QPainterPath path_;
    QPen pen_;
    QRectF bounds_;
};

QSGTransformNode* moved_by(QSGTransformNode* node, qreal by) {
    QMatrix4x4 matrix;
    matrix.translate(float(by), float(by));
    if (node->matrix() != matrix) node->setMatrix(matrix);
    return node;
}

} // namespace

GaugeTick::GaugeTick(QQuickItem* parent) : QQuickItem(parent) {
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
    if (now.size() != before.size()) update();
}

QSGNode* GaugeTick::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    // As a path element's shape sits in its frame, grown by half the stroke width on every side, and
    // back: the same two steps give the painter the same transform to the last bit.
    auto* frame = old ? static_cast<QSGTransformNode*>(old) : new QSGTransformNode;
    if (!old) {
        auto* shape = new QSGTransformNode;
        shape->appendChildNode(new TickNode(window()));
        frame->appendChildNode(shape);
    }
    auto* shape = moved_by(static_cast<QSGTransformNode*>(moved_by(frame, -stroke_width_ / 2)->firstChild()),
                           stroke_width_ / 2);
    const auto [outer, inner] = gauge_tick_ends(tick_);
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
    static_cast<TickNode*>(shape->firstChild())->set(path, pen);
    return frame;
}

} // namespace kes::ui::globals

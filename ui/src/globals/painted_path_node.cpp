#include "painted_path_node.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSGTransformNode>

#include <algorithm>

namespace kes::ui::globals {
namespace {

QSGTransformNode* moved_by(QSGTransformNode* node, qreal by) {
    QMatrix4x4 matrix;
    matrix.translate(float(by), float(by));
    if (node->matrix() != matrix) node->setMatrix(matrix);
    return node;
}

// The transform with its origin rounded to a whole device pixel, as the painter rounds an image's
// place; one that turns or shears is kept.
QTransform on_whole_pixels(const QTransform& transform, qreal ratio) {
    if (transform.type() > QTransform::TxScale) return transform;
    const auto whole = [ratio](qreal at) { return qRound(at * ratio) / ratio; };
    return QTransform(transform.m11(), 0, 0, transform.m22(), whole(transform.dx()), whole(transform.dy()));
}

} // namespace

void PaintedPathNode::set(const QPainterPath& path, const QPen& pen, const QBrush& brush, bool aligned) {
    path_ = path;
    pen_ = pen;
    brush_ = brush;
    aligned_ = aligned;
    // It says it draws only inside its path's box grown by the stroke width, which also holds the
    // stroke moved by up to half a pixel onto whole pixels.
    const qreal reach = std::max(1.0f, float(pen.widthF()));
    bounds_ = path.boundingRect().adjusted(-reach, -reach, reach, reach);
    markDirty(QSGNode::DirtyMaterial);
}

void PaintedPathNode::render(const RenderState* state) {
    auto* painter = static_cast<QPainter*>(
        window_->rendererInterface()->getResource(window_, QSGRendererInterface::PainterResource));
    if (!painter) return;
    // The clip is what the renderer repaints of the node. A node wholly outside a clipping parent is
    // asked to draw too, with nothing to repaint; drawn unclipped, it would land over what stands there.
    const QRegion* clip = state->clipRegion();
    if (!clip || clip->isEmpty()) return;
    // The clip is in the window's pixels, so it is set before the transform.
    painter->setClipRegion(*clip, Qt::ReplaceClip);
    const QTransform transform = matrix()->toTransform();
    painter->setTransform(aligned_ ? on_whole_pixels(transform, painter->device()->devicePixelRatio())
                                   : transform);
    painter->setOpacity(inheritedOpacity());
    painter->setPen(pen_.widthF() > 0 && pen_.color() != Qt::transparent ? pen_ : QPen(Qt::NoPen));
    painter->setBrush(
        brush_.style() != Qt::NoBrush && brush_.color() != Qt::transparent ? brush_ : QBrush(Qt::NoBrush));
    painter->drawPath(path_);
}

FramedPath framed_path(QSGNode* old, qreal stroke_width, QQuickWindow* window) {
    auto* frame = old ? static_cast<QSGTransformNode*>(old) : new QSGTransformNode;
    if (!old) {
        auto* shape = new QSGTransformNode;
        shape->appendChildNode(new PaintedPathNode(window));
        frame->appendChildNode(shape);
    }
    auto* shape = moved_by(static_cast<QSGTransformNode*>(moved_by(frame, -stroke_width / 2)->firstChild()),
                           stroke_width / 2);
    return {frame, static_cast<PaintedPathNode*>(shape->firstChild())};
}

} // namespace kes::ui::globals

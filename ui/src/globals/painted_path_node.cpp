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

} // namespace

void PaintedPathNode::set(const QPainterPath& path, const QPen& pen, const QBrush& brush) {
    path_ = path;
    pen_ = pen;
    brush_ = brush;
    // It says it draws only inside its path's box grown by the stroke width.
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
    painter->setTransform(matrix()->toTransform());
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

#include "painted_path_node.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSGTransformNode>

#include <algorithm>
#include <cmath>
#include <utility>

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
    const QPen drawn_pen = pen.widthF() > 0 && pen.color() != Qt::transparent ? pen : QPen(Qt::NoPen);
    const QBrush drawn_brush =
        brush.style() != Qt::NoBrush && brush.color() != Qt::transparent ? brush : QBrush(Qt::NoBrush);
    if (!now_.is(path, drawn_pen, drawn_brush)) {
        std::swap(now_, before_);
        if (!now_.is(path, drawn_pen, drawn_brush))
            now_ = Stroke{path, drawn_pen, drawn_brush, {}, {}, {}, {}};
    }
    aligned_ = aligned;
    // It says it draws only inside its path's box grown by the stroke width, which also holds the
    // stroke moved by up to half a pixel onto whole pixels.
    const qreal reach = std::max(1.0f, float(pen.widthF()));
    bounds_ = path.boundingRect().adjusted(-reach, -reach, reach, reach);
    markDirty(QSGNode::DirtyMaterial);
}

// The path drawn once into an image of the device pixels it may cover, for a transform that moves
// it by whole device pixels from the one it was drawn for. Drawn over the window, each pixel comes out
// as the painter's own blend of its coverage gives it.
const QImage& PaintedPathNode::drawn_for(const QTransform& device, QPainter::RenderHints hints,
                                         QPoint& corner) {
    const QPoint whole(int(std::floor(device.dx())), int(std::floor(device.dy())));
    const QTransform within = device * QTransform::fromTranslate(-whole.x(), -whole.y());
    Stroke& drawn = now_;
    if (drawn.image.isNull() || within != drawn.within || hints != drawn.hints) {
        const QRect box = within.mapRect(bounds_).toAlignedRect();
        drawn.within = within;
        drawn.hints = hints;
        drawn.corner = box.topLeft();
        drawn.image = QImage(box.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        drawn.image.fill(Qt::transparent);
        QPainter painter(&drawn.image);
        painter.setRenderHints(hints);
        painter.setTransform(within * QTransform::fromTranslate(-box.left(), -box.top()));
        painter.setPen(drawn.pen);
        painter.setBrush(drawn.brush);
        painter.drawPath(drawn.path);
    }
    corner = drawn.corner + whole;
    return drawn.image;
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
    const qreal ratio = painter->device()->devicePixelRatio();
    const QTransform placed = matrix()->toTransform();
    const QTransform transform = aligned_ ? on_whole_pixels(placed, ratio) : placed;
    const qreal opacity = inheritedOpacity();
    // A stroke that the renderer repaints at every step of a neighbour's animation is blended from an
    // image, not stroked again. A faded, turned or gradient one, whose pixels an image would round
    // otherwise, is drawn.
    const bool plain = now_.brush.style() == Qt::NoBrush || now_.brush.style() == Qt::SolidPattern;
    if (opacity < 1 || transform.type() > QTransform::TxScale || !plain) {
        painter->setTransform(transform);
        painter->setOpacity(opacity);
        painter->setPen(now_.pen);
        painter->setBrush(now_.brush);
        painter->drawPath(now_.path);
        return;
    }
    QPoint corner;
    const QImage& image =
        drawn_for(transform * QTransform::fromScale(ratio, ratio), painter->renderHints(), corner);
    painter->setTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    painter->setOpacity(1);
    painter->drawImage(corner, image);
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

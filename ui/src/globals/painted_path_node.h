#pragma once
// A path drawn onto the window with the software renderer's painter, clipped to what the renderer
// repaints, set in nodes as a path element sets it: its frame grown by half the stroke width on every
// side and the shape moved back into it. The same two steps give the painter the same transform to the
// last bit, and so the same pixels. It is stroked once into an image of its device pixels, which each
// repaint blends over the window as the painter blends the stroke's coverage, until the path, its look
// or its place within a device pixel changes. The image of the look before stays too, so a path that
// goes back to it, as a dial's tick goes between lit and unlit, is not stroked again.

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QSGRenderNode>

class QQuickWindow;
class QSGTransformNode;

namespace kes::ui::globals {

class PaintedPathNode final : public QSGRenderNode {
public:
    explicit PaintedPathNode(QQuickWindow* window) : window_(window) {}

    // A pen of no width or no colour draws nothing, as a transparent brush does. An aligned path has
    // its origin moved to the nearest whole device pixel when drawn.
    void set(const QPainterPath& path, const QPen& pen, const QBrush& brush, bool aligned);

    void render(const RenderState* state) override;
    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return bounds_; }

private:
    // A path, its look, and its image once drawn.
    struct Stroke {
        QPainterPath path;
        QPen pen;
        QBrush brush;
        QImage image;      // the path drawn, null until it is first asked for
        QPoint corner;     // the image's top left in the device pixels it was drawn for
        QTransform within; // that transform, less its whole device pixels
        QPainter::RenderHints hints;

        bool is(const QPainterPath& p, const QPen& s, const QBrush& f) const {
            return pen == s && brush == f && path == p;
        }
    };

    const QImage& drawn_for(const QTransform& device, QPainter::RenderHints hints, QPoint& corner);

    QQuickWindow* window_;
    Stroke now_;
    Stroke before_;
    QRectF bounds_;
    bool aligned_ = false;
};

struct FramedPath {
    QSGTransformNode* frame;
    PaintedPathNode* painted;
};

// The nodes under old, made when old is null, set for this stroke width.
FramedPath framed_path(QSGNode* old, qreal stroke_width, QQuickWindow* window);

} // namespace kes::ui::globals

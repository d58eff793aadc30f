#pragma once
// A blurred rounded rectangle: the glow under a shape, drawn as an image, since the software renderer
// shades no effects. The shape is the item's box less the blur on every side; its glow fills the whole
// box. Glows of one look share one image, which their textures show without a copy.

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace kes::ui::globals {

// The glow of a rounded rectangle of the given corner radius inset by blur in an image of the given
// size: the shape's coverage blurred to a Gaussian of deviation blur / 2, in the colour.
QImage blurred_glow(QSize size, qreal radius, qreal blur, const QColor& color);

// The same glow, kept: one asked again is shared, and one of the height and look of a kept one is that
// one widened or narrowed, with no blur.
QImage soft_glow_image(QSize size, qreal radius, qreal blur, const QColor& color);

class SoftGlow : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY lookChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY lookChanged)
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY lookChanged)

public:
    explicit SoftGlow(QQuickItem* parent = nullptr);

    QColor color() const { return color_; }
    qreal radius() const { return radius_; }
    qreal blur() const { return blur_; }
    void setColor(const QColor& color);
    void setRadius(qreal radius);
    void setBlur(qreal blur);

protected:
    void componentComplete() override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& now, const QRectF& before) override;

signals:
    void lookChanged();

private:
    QColor color_;
    qreal radius_ = 0;
    qreal blur_ = 0;
    qint64 shown_ = 0;
};

} // namespace kes::ui::globals

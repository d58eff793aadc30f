#pragma once
// One scale tick of the Home gauge: a round-capped stroke along the tick's path in the gauge's view box,
// drawn by the renderer's painter as a path element draws it, pixel for pixel, but without one: a new
// colour is a new pen for the next frame, where a path element's look asks for a polish and with it a
// second frame that draws nothing new.

#include <QColor>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kes::ui::globals {

class GaugeTick : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int tick READ tick WRITE setTick NOTIFY tickChanged)
    Q_PROPERTY(QString commands READ commands NOTIFY tickChanged)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY strokeWidthChanged)
    Q_PROPERTY(QColor strokeColor READ strokeColor WRITE setStrokeColor NOTIFY strokeColorChanged)

public:
    explicit GaugeTick(QQuickItem* parent = nullptr);

    int tick() const { return tick_; }
    QString commands() const;
    qreal strokeWidth() const { return stroke_width_; }
    QColor strokeColor() const { return color_; }
    void setTick(int tick);
    void setStrokeWidth(qreal width);
    void setStrokeColor(const QColor& color);

signals:
    void tickChanged();
    void strokeWidthChanged();
    void strokeColorChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& now, const QRectF& before) override;

private:
    int tick_ = 0; // 0 to 24, from the start of the scale
    qreal stroke_width_ = 0;
    QColor color_ = Qt::transparent;
};

} // namespace kes::ui::globals

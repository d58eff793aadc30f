#pragma once
// A path given as SVG path data, its view box laid on the item's box, stroked and filled by the
// renderer's painter as a path element draws it, without a path element's three objects and the
// library they come from. The fill is one colour, or a linear gradient from fillColor at the item's
// origin to fillEndColor at fillEnd, in the item's pixels, where fillEnd is set. A stroke along the
// box's edge is drawn whole, half its width past the box. A pixel-aligned drawing lands with its
// origin on the nearest whole device pixel, where an image of it would, wherever its item sits.

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kes::ui::globals {

class PathDrawing : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString commands READ commands WRITE setCommands NOTIFY commandsChanged)
    Q_PROPERTY(qreal viewboxWidth READ viewboxWidth WRITE setViewboxWidth NOTIFY lookChanged)
    Q_PROPERTY(qreal viewboxHeight READ viewboxHeight WRITE setViewboxHeight NOTIFY lookChanged)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY strokeWidthChanged)
    Q_PROPERTY(QColor strokeColor READ strokeColor WRITE setStrokeColor NOTIFY lookChanged)
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor NOTIFY lookChanged)
    Q_PROPERTY(QColor fillEndColor READ fillEndColor WRITE setFillEndColor NOTIFY lookChanged)
    Q_PROPERTY(QPointF fillEnd READ fillEnd WRITE setFillEnd NOTIFY lookChanged)
    Q_PROPERTY(CapStyle capStyle READ capStyle WRITE setCapStyle NOTIFY lookChanged)
    Q_PROPERTY(JoinStyle joinStyle READ joinStyle WRITE setJoinStyle NOTIFY lookChanged)
    Q_PROPERTY(bool pixelAligned READ pixelAligned WRITE setPixelAligned NOTIFY lookChanged)

public:
    enum CapStyle { FlatCap = Qt::FlatCap, SquareCap = Qt::SquareCap, RoundCap = Qt::RoundCap };
    Q_ENUM(CapStyle)
    enum JoinStyle { MiterJoin = Qt::MiterJoin, BevelJoin = Qt::BevelJoin, RoundJoin = Qt::RoundJoin };
    Q_ENUM(JoinStyle)

    explicit PathDrawing(QQuickItem* parent = nullptr);

    QString commands() const { return commands_; }
    qreal viewboxWidth() const { return viewbox_width_; }
    qreal viewboxHeight() const { return viewbox_height_; }
    qreal strokeWidth() const { return stroke_width_; }
    QColor strokeColor() const { return stroke_color_; }
    QColor fillColor() const { return fill_color_; }
    QColor fillEndColor() const { return fill_end_color_; }
    QPointF fillEnd() const { return fill_end_; }
    CapStyle capStyle() const { return cap_; }
    JoinStyle joinStyle() const { return join_; }
    bool pixelAligned() const { return pixel_aligned_; }
    void setCommands(const QString& commands);
    void setViewboxWidth(qreal width);
    void setViewboxHeight(qreal height);
    void setStrokeWidth(qreal width);
    void setStrokeColor(const QColor& color);
    void setFillColor(const QColor& color);
    void setFillEndColor(const QColor& color);
    void setFillEnd(const QPointF& end);
    void setCapStyle(CapStyle cap);
    void setJoinStyle(JoinStyle join);
    void setPixelAligned(bool aligned);

signals:
    void commandsChanged();
    void strokeWidthChanged();
    void lookChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& now, const QRectF& before) override;

private:
    template <typename T> void change(T& field, const T& value);

    QString commands_;
    QPainterPath path_; // in the view box
    qreal viewbox_width_ = 0;
    qreal viewbox_height_ = 0;
    qreal stroke_width_ = 0;
    QColor stroke_color_ = Qt::transparent;
    QColor fill_color_ = Qt::transparent;
    QColor fill_end_color_ = Qt::transparent;
    QPointF fill_end_;
    CapStyle cap_ = SquareCap;
    JoinStyle join_ = BevelJoin;
    bool pixel_aligned_ = false;
};

} // namespace kes::ui::globals

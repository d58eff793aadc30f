#pragma once
// A stroked line of a live chart's frame, painted: a path text of absolute M, L, C and Z commands in a
// view box, fitted onto the item's box less half the stroke width on every side, so a stroke centred on
// the line lands inside the item and keeps its width whatever the item's size; solid or dashed.

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string_view>

namespace kes::ui::globals {

// The path the text describes in view-box units; none for a text that is not made of absolute
// M, L, C and Z commands with their numbers.
std::optional<QPainterPath> parse_chart_path(std::string_view text);
// The path moved from the view box onto the box, each coordinate scaled on its own axis.
QPainterPath fit_chart_path(const QPainterPath& path, const QRectF& view, const QRectF& box);

struct ChartPathLook {
    qreal stroke_width = 0;
    QColor stroke_color = Qt::transparent;
    qreal dash_length = 0; // px on and px off; 0 draws a solid stroke
};

// Strokes a fitted path with the look.
void paint_chart_path(QPainter& painter, const QPainterPath& fitted, const ChartPathLook& look);

class ChartPath : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(qreal viewWidth READ viewWidth WRITE setViewWidth NOTIFY shapeChanged)
    Q_PROPERTY(qreal viewHeight READ viewHeight WRITE setViewHeight NOTIFY shapeChanged)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY shapeChanged)
    Q_PROPERTY(QColor strokeColor READ strokeColor WRITE setStrokeColor NOTIFY lookChanged)
    Q_PROPERTY(qreal dashLength READ dashLength WRITE setDashLength NOTIFY lookChanged)
    // False while the path text could not be read; nothing is painted then.
    Q_PROPERTY(bool valid READ valid NOTIFY pathChanged)
    // The fitted path's bounds in the item, for checks of where the view box lands.
    Q_PROPERTY(QRectF fittedBounds READ fittedBounds NOTIFY fittedChanged)

public:
    explicit ChartPath(QQuickItem* parent = nullptr);

    QString path() const { return text_; }
    qreal viewWidth() const { return view_width_; }
    qreal viewHeight() const { return view_height_; }
    qreal strokeWidth() const { return look_.stroke_width; }
    QColor strokeColor() const { return look_.stroke_color; }
    qreal dashLength() const { return look_.dash_length; }
    bool valid() const { return parsed_.has_value(); }
    QRectF fittedBounds() const { return fitted_.boundingRect(); }

    void setPath(const QString& text);
    void setViewWidth(qreal width);
    void setViewHeight(qreal height);
    void setStrokeWidth(qreal width);
    void setStrokeColor(const QColor& color);
    void setDashLength(qreal length);

    void paint(QPainter* painter) override;

signals:
    void pathChanged();
    void shapeChanged();
    void lookChanged();
    void fittedChanged();

protected:
    void geometryChange(const QRectF& next, const QRectF& old) override;

private:
    void refit();

    QString text_;
    std::optional<QPainterPath> parsed_ = QPainterPath();
    QPainterPath fitted_;
    qreal view_width_ = 0;
    qreal view_height_ = 0;
    ChartPathLook look_;
};

} // namespace kes::ui::globals

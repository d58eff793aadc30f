#pragma once
// One layer of a live chart, painted: a path text of absolute M, L, C and Z commands in a view box,
// fitted onto the item's box less half the stroke width on every side, so a stroke centred on the
// curve lands inside the item and keeps its width whatever the item's size. The fill, when it has a
// colour, fades from its top colour at the item's top edge to its bottom colour at the bottom edge.

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string_view>

namespace kes::ui::globals {

// The path the text describes in view-box units; none for a text that is not made of absolute
// M, L, C and Z commands with their numbers.
std::optional<QPainterPath> parse_chart_path(std::string_view text);
// The path moved from the view box onto the box, each coordinate scaled on its own axis.
QPainterPath fit_chart_path(const QPainterPath& path, const QRectF& view, const QRectF& box);

// The fitted path with its curves flattened into straight segments about a pixel long or longer: a
// chart's curve then costs the stroker one segment per pixel it crosses, not an offset curve per
// reading. A path without curves comes back as it was.
QPainterPath pixel_polyline(const QPainterPath& fitted);

struct ChartPathLook {
    qreal stroke_width = 0;
    QColor stroke_color = Qt::transparent;
    QColor fill_top = Qt::transparent;
    QColor fill_bottom = Qt::transparent;
    qreal dash_length = 0; // px on and px off; 0 draws a solid stroke
    // Round caps and bevelled joins, which a curve flattened into pixel-long segments turns too little
    // at to tell from round ones at a fraction of their cost; flat caps and miter joins otherwise.
    bool round = false;
};

// Paints a fitted path into a box of the given size with the look.
void paint_chart_path(QPainter& painter, const QPainterPath& fitted, QSizeF size, const ChartPathLook& look);

class ChartPath : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    // Or the path as the property `sourceField` of the record `source`, read here: geometry as it is,
    // a text read as `path` is. Passed through the markup's script engine every second, a chart's path
    // would make that engine collect its garbage far more often.
    Q_PROPERTY(QVariant source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QString sourceField READ sourceField WRITE setSourceField NOTIFY sourceChanged)
    Q_PROPERTY(qreal viewWidth READ viewWidth WRITE setViewWidth NOTIFY shapeChanged)
    Q_PROPERTY(qreal viewHeight READ viewHeight WRITE setViewHeight NOTIFY shapeChanged)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY shapeChanged)
    Q_PROPERTY(QColor strokeColor READ strokeColor WRITE setStrokeColor NOTIFY lookChanged)
    Q_PROPERTY(QColor fillTop READ fillTop WRITE setFillTop NOTIFY lookChanged)
    Q_PROPERTY(QColor fillBottom READ fillBottom WRITE setFillBottom NOTIFY lookChanged)
    Q_PROPERTY(qreal dashLength READ dashLength WRITE setDashLength NOTIFY lookChanged)
    Q_PROPERTY(bool round READ round WRITE setRound NOTIFY lookChanged)
    // False while the path text could not be read; nothing is painted then.
    Q_PROPERTY(bool valid READ valid NOTIFY pathChanged)
    // The fitted path's bounds in the item, for checks of where the view box lands.
    Q_PROPERTY(QRectF fittedBounds READ fittedBounds NOTIFY fittedChanged)

public:
    explicit ChartPath(QQuickItem* parent = nullptr);

    QString path() const { return text_; }
    QVariant source() const { return source_; }
    QString sourceField() const { return source_field_; }
    qreal viewWidth() const { return view_width_; }
    qreal viewHeight() const { return view_height_; }
    qreal strokeWidth() const { return look_.stroke_width; }
    QColor strokeColor() const { return look_.stroke_color; }
    QColor fillTop() const { return look_.fill_top; }
    QColor fillBottom() const { return look_.fill_bottom; }
    qreal dashLength() const { return look_.dash_length; }
    bool round() const { return look_.round; }
    bool valid() const { return parsed_.has_value(); }
    QRectF fittedBounds() const { return fitted_.boundingRect(); }

    void setPath(const QString& text);
    void setSource(const QVariant& source);
    void setSourceField(const QString& field);
    void setViewWidth(qreal width);
    void setViewHeight(qreal height);
    void setStrokeWidth(qreal width);
    void setStrokeColor(const QColor& color);
    void setFillTop(const QColor& color);
    void setFillBottom(const QColor& color);
    void setDashLength(qreal length);
    void setRound(bool round);

    void paint(QPainter* painter) override;

signals:
    void pathChanged();
    void sourceChanged();
    void shapeChanged();
    void lookChanged();
    void fittedChanged();

protected:
    void geometryChange(const QRectF& next, const QRectF& old) override;

private:
    void refit();
    void take_source_path();
    bool take_parsed(std::optional<QPainterPath> parsed);
    void take_field(const QVariant& value);

    QString text_;
    QVariant source_;
    QString source_field_;
    std::optional<QPainterPath> parsed_ = QPainterPath();
    QPainterPath fitted_;
    qreal view_width_ = 0;
    qreal view_height_ = 0;
    ChartPathLook look_;
};

} // namespace kes::ui::globals

#pragma once
// The curves of one live chart, painted in one image so a new minute repaints the chart once: the
// fade under the main line down to the item's bottom edge, the second line, then the main line. The
// paths come from the fields `linePath` and `secondPath` of a chart record, in a 1000 × 1000 view box
// (y grows downward) that lands on the plot box; the item is that box grown by the strokes' reach.

#include <QColor>
#include <QPainterPath>
#include <QPolygonF>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace kes::ui::globals {

// The fitted path's first subpath as a polyline: each curve cut into as few even steps of its
// parameter as keep every piece within a quarter pixel of it, but never more than the whole pixel
// columns it crosses, and a point kept only where it reaches a column the last kept one did not; the
// path's last point is always kept. A chart's line so costs no more segments than the chart is wide,
// and far fewer where it bends gently.
QPolygonF column_polyline(const QPainterPath& fitted);

// The band a line of the width covers, as one polygon to fill with the winding rule; the line needs
// two points at least.
QPolygonF line_band(const QPolygonF& line, qreal width);

struct ChartCurves {
    QPolygonF line;
    QPolygonF second;
    QPolygonF fill; // under the line, down to the bottom; none for a line of fewer than two points
};

// The record's two paths fitted from the view box onto the plot box as column polylines, and the fill.
ChartCurves fit_chart_curves(const QPainterPath& line, const QPainterPath& second, const QRectF& plot,
                             qreal bottom);

struct ChartPlotLook {
    qreal line_width = 2;
    QColor line_color = Qt::transparent;
    qreal second_width = 1.5;
    QColor second_color = Qt::transparent;
    QColor fill_top = Qt::transparent;    // at the plot's top edge
    QColor fill_bottom = Qt::transparent; // at the bottom
};

// Paints the fill, fading from the plot's top down to the bottom, then the second line, then the line,
// each line as the band it covers, with flat ends.
void paint_chart_curves(QPainter& painter, const ChartCurves& curves, const ChartPlotLook& look, qreal top,
                        qreal bottom);

class ChartPlot : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // A record with the fields `linePath` and `secondPath` as geometry; anything else shows nothing.
    Q_PROPERTY(QVariant source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QRectF plot READ plot WRITE setPlot NOTIFY plotChanged)
    Q_PROPERTY(qreal lineWidth READ lineWidth WRITE setLineWidth NOTIFY lookChanged)
    Q_PROPERTY(QColor lineColor READ lineColor WRITE setLineColor NOTIFY lookChanged)
    Q_PROPERTY(qreal secondWidth READ secondWidth WRITE setSecondWidth NOTIFY lookChanged)
    Q_PROPERTY(QColor secondColor READ secondColor WRITE setSecondColor NOTIFY lookChanged)
    Q_PROPERTY(QColor fillTop READ fillTop WRITE setFillTop NOTIFY lookChanged)
    Q_PROPERTY(QColor fillBottom READ fillBottom WRITE setFillBottom NOTIFY lookChanged)
    // The polylines' bounds in the item, for checks of where the view box lands; empty without a line.
    Q_PROPERTY(QRectF lineBounds READ lineBounds NOTIFY fittedChanged)
    Q_PROPERTY(QRectF secondBounds READ secondBounds NOTIFY fittedChanged)
    // The fade's bounds, empty where there is none: a line of fewer than two points has no area.
    Q_PROPERTY(QRectF fillBounds READ fillBounds NOTIFY fittedChanged)

public:
    explicit ChartPlot(QQuickItem* parent = nullptr);

    QVariant source() const { return source_; }
    QRectF plot() const { return plot_; }
    qreal lineWidth() const { return look_.line_width; }
    QColor lineColor() const { return look_.line_color; }
    qreal secondWidth() const { return look_.second_width; }
    QColor secondColor() const { return look_.second_color; }
    QColor fillTop() const { return look_.fill_top; }
    QColor fillBottom() const { return look_.fill_bottom; }
    QRectF lineBounds() const { return curves_.line.boundingRect(); }
    QRectF secondBounds() const { return curves_.second.boundingRect(); }
    QRectF fillBounds() const { return curves_.fill.boundingRect(); }

    void setSource(const QVariant& source);
    void setPlot(const QRectF& plot);
    void setLineWidth(qreal width);
    void setLineColor(const QColor& color);
    void setSecondWidth(qreal width);
    void setSecondColor(const QColor& color);
    void setFillTop(const QColor& color);
    void setFillBottom(const QColor& color);

    void paint(QPainter* painter) override;

signals:
    void sourceChanged();
    void plotChanged();
    void lookChanged();
    void fittedChanged();

protected:
    void geometryChange(const QRectF& next, const QRectF& old) override;

private:
    void refit();

    QVariant source_;
    QPainterPath line_path_;
    QPainterPath second_path_;
    QRectF plot_;
    ChartCurves curves_;
    ChartPlotLook look_;
};

} // namespace kes::ui::globals

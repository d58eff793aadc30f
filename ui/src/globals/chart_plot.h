#pragma once
// The plot of one live chart, painted in one image so a new minute repaints the chart once: the frame
// (dashed grid lines and the baseline), the fade under the main line down to its bottom edge, the second
// line, then the main line; over them the marker on the newest reading. The paths and the marker come
// from a chart record, in a 1000 × 1000 view box (y grows downward) that lands on the plot box; the item
// is that box grown by the strokes' reach and the frame's width. Given the opaque colour beneath it as
// its fill colour, the image is opaque, so the renderer draws nothing under it.
// The curves are kept in an image of their own. The minute is laid so that a tick that moves it on by one
// slot moves every unchanged point by the same whole number of pixels: the image is scrolled by that
// much and only the columns whose curves changed are painted again.

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPolygonF>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "monitor_bridge_global.h"

namespace kes::ui::globals {

// The fitted path's first subpath as a polyline: each curve cut into as few even steps of its
// parameter as keep every piece within a quarter pixel of it, but never more than the whole pixel
// columns it crosses, and a point kept only where it reaches a column the last kept one did not; the
// path's last point is always kept. A chart's line so costs no more segments than the chart is wide,
// and far fewer where it bends gently.
QPolygonF column_polyline(const QPainterPath& fitted);

// Where the slots of a chart's minute land: the view box maps linearly onto the plot, moved right by
// at most half a device pixel, so that one slot later every reading lies a whole number of device
// pixels further left (5 or 6 for slots of 5.27): the phase counts the slots the chart has moved on, and
// the move is the part of their travel the whole pixels have not yet taken. Without a slot grid (a count
// below 2) nothing moves.
struct SlotColumns {
    int count = 0; // slots in the minute
    qint64 phase = 0;
    qreal dpr = 1;
};

// The slot count of a record's paths: the view box's width over the narrowest step between two points
// that follow each other, when that step divides it; 0 where it does not or no two points follow.
int slot_count(const QPainterPath& line, const QPainterPath& second);

// The whole device pixels a chart's readings move left when its phase goes from PHASE − 1 to PHASE.
int slot_shift(const SlotColumns& columns, qreal plot_width);

// How far right the slots lie of the plot's own place, in px (see SlotColumns).
qreal slot_drift(const SlotColumns& columns, const QRectF& plot);

// The shape a line of the width covers, as one path to fill: round at its ends and joins. The line
// needs two points at least.
QPainterPath line_shape(const QPolygonF& line, qreal width);

// A stretch of a chart path between two of its points: where it lies in slots before the newest, and
// its shape, which does not change as it moves on: its ends' heights and its control points' offsets.
struct ChartStretch {
    qreal from = 0; // the older end
    qreal to = 0;
    bool curve = false;
    std::array<qreal, 6> shape{};
};

// The stretches of a record's two paths, in slots of a minute of COUNT slots, and whether each path is
// one subpath whose points run rightward strictly, as the curves through them then do.
struct ChartStretches {
    int count = 0;
    std::array<std::vector<ChartStretch>, 2> paths;
    std::array<bool, 2> rising{};
};

struct ChartCurves {
    QPolygonF line;
    QPolygonF second;
    QPolygonF fill; // under the line, down to the bottom; none for a line of fewer than two points
    std::optional<QPointF> marker; // the centre of the marker on the newest reading
};

// The record's two paths fitted from the view box onto the plot box as column polylines, and the fill.
ChartCurves fit_chart_curves(const QPainterPath& line, const QPainterPath& second, const QRectF& plot,
                             qreal bottom, const SlotColumns& columns = {});

// The curves fit_chart_curves fits, held to the points a painting of the columns FROM..TO with lines
// reaching REACH px reads, which it then paints as from the whole curves; none for columns too many
// for one piece. Each path is one subpath whose points run rightward strictly (see ChartStretches):
// only then does a part tell how its whole is painted. The columns are in the painter's units. Their
// marker is left out.
std::optional<ChartCurves> fit_chart_curves_near(const QPainterPath& line, const QPainterPath& second,
                                                 const QRectF& plot, qreal bottom, const SlotColumns& columns,
                                                 qreal reach, qreal from, qreal to);

struct ChartPlotLook {
    qreal line_width = 2;
    QColor line_color = Qt::transparent;
    qreal second_width = 1.5;
    QColor second_color = Qt::transparent;
    QColor fill_top = Qt::transparent;    // at the plot's top edge
    QColor fill_bottom = Qt::transparent; // at the bottom
    // The marker's rings from the outside in, 12, 9 and 5.6 px across.
    QColor marker_halo = Qt::transparent;
    QColor marker_ring = Qt::transparent;
    QColor marker_dot = Qt::transparent;
};

// Paints the fill, fading from the plot's top down to the bottom, then the second line, then the line,
// each line with round ends and joins; only in the columns from FROM to TO where given. The painter
// paints on a premultiplied ARGB image, moved and scaled at most.
void paint_chart_curves(QPainter& painter, const ChartCurves& curves, const ChartPlotLook& look, qreal top,
                        qreal bottom, qreal from = -1e9, qreal to = 1e9);

// The grid lines and baseline a chart's curves lie on, in the item.
struct ChartFrame {
    QList<qreal> grid_rows; // the top of each dashed line's row
    qreal baseline_row = 0; // the top of the solid line's row
    qreal left = 0;         // where each line starts
    qreal width = 0;
    QColor color = Qt::transparent;
};

// The marker's rings drawn once for a look, each to be laid on whole pixels; none for a transparent
// colour.
struct MarkerSprites {
    std::array<QImage, 3> rings;
};
MarkerSprites marker_sprites(const ChartPlotLook& look);

// The marker on the newest reading, an item over the curves that a new reading moves: were it drawn
// into the curves' image, that image would reach over the caption above the plot, which would then be
// drawn again every second.
class ChartMarker final : public QQuickPaintedItem {
public:
    explicit ChartMarker(QQuickItem* parent);
    // The rings around CENTRE, in the parent's coordinates, each on whole pixels; hidden without one.
    void show_at(std::optional<QPointF> centre, const MarkerSprites* sprites);
    void paint(QPainter* painter) override;

private:
    const MarkerSprites* sprites_ = nullptr;
    std::array<QPoint, 3> corners_{}; // each ring's top left in the item
};

class ChartPlot : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kes::ui::globals::MonitorChartData chart READ chart WRITE setChart NOTIFY chartChanged)
    Q_PROPERTY(QRectF plot READ plot WRITE setPlot NOTIFY plotChanged)
    // The y in the item the fade reaches down to.
    Q_PROPERTY(qreal fadeBottom READ fadeBottom WRITE setFadeBottom NOTIFY plotChanged)
    Q_PROPERTY(qreal lineWidth READ lineWidth WRITE setLineWidth NOTIFY lookChanged)
    Q_PROPERTY(QColor lineColor READ lineColor WRITE setLineColor NOTIFY lookChanged)
    Q_PROPERTY(qreal secondWidth READ secondWidth WRITE setSecondWidth NOTIFY lookChanged)
    Q_PROPERTY(QColor secondColor READ secondColor WRITE setSecondColor NOTIFY lookChanged)
    Q_PROPERTY(QColor fillTop READ fillTop WRITE setFillTop NOTIFY lookChanged)
    Q_PROPERTY(QColor fillBottom READ fillBottom WRITE setFillBottom NOTIFY lookChanged)
    Q_PROPERTY(QColor markerHalo READ markerHalo WRITE setMarkerHalo NOTIFY lookChanged)
    Q_PROPERTY(QColor markerRing READ markerRing WRITE setMarkerRing NOTIFY lookChanged)
    Q_PROPERTY(QColor markerDot READ markerDot WRITE setMarkerDot NOTIFY lookChanged)
    // The frame's rows in the item; its lines start at the plot's left edge and run frameWidth px.
    Q_PROPERTY(QList<qreal> gridRows READ gridRows WRITE setGridRows NOTIFY frameChanged)
    Q_PROPERTY(qreal baselineRow READ baselineRow WRITE setBaselineRow NOTIFY frameChanged)
    Q_PROPERTY(qreal frameWidth READ frameWidth WRITE setFrameWidth NOTIFY frameChanged)
    Q_PROPERTY(QColor frameColor READ frameColor WRITE setFrameColor NOTIFY frameChanged)
    // The polylines' bounds in the item, for checks of where the view box lands; empty without a line.
    Q_PROPERTY(QRectF lineBounds READ lineBounds NOTIFY fittedChanged)
    Q_PROPERTY(QRectF secondBounds READ secondBounds NOTIFY fittedChanged)
    // The fade's bounds, empty where there is none: a line of fewer than two points has no area.
    Q_PROPERTY(QRectF fillBounds READ fillBounds NOTIFY fittedChanged)
    // The marker's outer ring's bounds, empty without a marker.
    Q_PROPERTY(QRectF markerBounds READ markerBounds NOTIFY fittedChanged)

public:
    explicit ChartPlot(QQuickItem* parent = nullptr);

    MonitorChartData chart() const { return chart_; }
    QRectF plot() const { return plot_; }
    qreal fadeBottom() const { return fade_bottom_; }
    qreal lineWidth() const { return look_.line_width; }
    QColor lineColor() const { return look_.line_color; }
    qreal secondWidth() const { return look_.second_width; }
    QColor secondColor() const { return look_.second_color; }
    QColor fillTop() const { return look_.fill_top; }
    QColor fillBottom() const { return look_.fill_bottom; }
    QColor markerHalo() const { return look_.marker_halo; }
    QColor markerRing() const { return look_.marker_ring; }
    QColor markerDot() const { return look_.marker_dot; }
    QList<qreal> gridRows() const { return frame_.grid_rows; }
    qreal baselineRow() const { return frame_.baseline_row; }
    qreal frameWidth() const { return frame_.width; }
    QColor frameColor() const { return frame_.color; }
    QRectF lineBounds() const { return curves().line.boundingRect(); }
    QRectF secondBounds() const { return curves().second.boundingRect(); }
    QRectF fillBounds() const { return curves().fill.boundingRect(); }
    QRectF markerBounds() const;

    void setChart(const MonitorChartData& chart);
    void setPlot(const QRectF& plot);
    void setFadeBottom(qreal bottom);
    void setLineWidth(qreal width);
    void setLineColor(const QColor& color);
    void setSecondWidth(qreal width);
    void setSecondColor(const QColor& color);
    void setFillTop(const QColor& color);
    void setFillBottom(const QColor& color);
    void setMarkerHalo(const QColor& color);
    void setMarkerRing(const QColor& color);
    void setMarkerDot(const QColor& color);
    void setGridRows(const QList<qreal>& rows);
    void setBaselineRow(qreal row);
    void setFrameWidth(qreal width);
    void setFrameColor(const QColor& color);

    void paint(QPainter* painter) override;

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

signals:
    void chartChanged();
    void plotChanged();
    void lookChanged();
    void frameChanged();
    void fittedChanged();

private:
    void refit();
    const ChartCurves& curves() const;
    qreal curves_top() const;
    void repaint_whole();
    bool scroll_on(const MonitorChartData& old);
    void bring_image_up_to_date();
    void place_marker();
    void restyle_marker();

    MonitorChartData chart_;
    QRectF plot_;
    qreal fade_bottom_ = 0;
    // Fitted when first wanted after a scroll: a tick paints only a few columns, which need but a few
    // of the points.
    mutable ChartCurves curves_;
    mutable bool curves_fitted_ = true;
    ChartPlotLook look_;
    ChartFrame frame_;
    QImage grid_strip_; // drawn again for a new frame
    SlotColumns columns_;
    QImage curves_image_;              // the curves alone, in device pixels
    bool whole_ = true;                // the image is to be painted again whole
    int shift_ = 0;                    // device pixels the image is to move left, then
    QList<std::pair<int, int>> dirty_; // the device columns to paint again after it moved
    ChartStretches stretches_;         // of chart_, once a tick has scrolled to it; else of no count
    MarkerSprites sprites_;
    ChartMarker* marker_;
};

} // namespace kes::ui::globals

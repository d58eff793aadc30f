#include "chart_plot.h"

#include <QLinearGradient>
#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "chart_path.h"

namespace kes::ui::globals {
namespace {

QPointF bezier_at(QPointF start, QPointF first, QPointF second, QPointF end, qreal t) {
    const qreal u = 1 - t;
    return u * u * u * start + 3 * u * u * t * first + 3 * u * t * t * second + t * t * t * end;
}

// The marker's rings from the outside in.
constexpr std::array<qreal, 3> kRingDiameters{12, 9, 5.6};
// The marker item's side: the outer ring laid on whole pixels around any centre fits in it.
constexpr int kMarkerBox = 15;

// How far a piece of a flattened curve may stray from it, in px.
constexpr qreal kFlatness = 0.25;

QPointF unit_normal(QPointF from, QPointF to) {
    const QPointF d = to - from;
    const qreal length = std::hypot(d.x(), d.y());
    return length > 0 ? QPointF(-d.y() / length, d.x() / length) : QPointF();
}

// The antialiasing rasterizer splits a shape into bands of rows until each band's cells fit its small
// pool, and walks the whole outline once per band: a long jagged outline costs about the square of its
// length. Cut at whole pixel columns into pieces of a bounded outline, the shape costs its length and
// keeps its pixels, each pixel lying wholly in one piece.
constexpr qreal kBandPieceTravel = 100; // px of the line's travel per piece of a line's band
constexpr qreal kFillPieceTravel = 400; // and of the fade under it, whose pieces cost more to start

// The whole columns at which to cut the shape along the line, from REACH px before its first point to
// REACH px past its last, each piece covering about TRAVEL px of the line's way.
std::vector<int> piece_edges(const QPolygonF& line, qreal travel, qreal reach) {
    std::vector<int> edges{int(std::floor(line.first().x() - reach))};
    qreal run = 0;
    for (qsizetype i = 1; i < line.size(); ++i) {
        const QPointF step = line[i] - line[i - 1];
        run += std::abs(step.x()) + std::abs(step.y());
        const int column = int(std::floor(line[i].x()));
        if (run > travel && column > edges.back()) {
            edges.push_back(column);
            run = 0;
        }
    }
    edges.push_back(int(std::ceil(line.last().x() + reach)) + 1);
    return edges;
}

// The part of the polygon on the kept side of the vertical line at X; inside it the winding of every
// point is the polygon's.
QPolygonF clip_at(const QPolygonF& polygon, qreal x, bool keep_right) {
    QPolygonF out;
    const qsizetype n = polygon.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF a = polygon[i];
        const QPointF b = polygon[(i + 1) % n];
        const bool a_in = keep_right ? a.x() >= x : a.x() <= x;
        const bool b_in = keep_right ? b.x() >= x : b.x() <= x;
        if (a_in) out << a;
        if (a_in != b_in) out << QPointF(x, a.y() + (x - a.x()) / (b.x() - a.x()) * (b.y() - a.y()));
    }
    return out;
}

void fill_columns(QPainter& painter, const QPolygonF& polygon, int from, int to) {
    painter.drawPolygon(clip_at(clip_at(polygon, from, true), to, false), Qt::WindingFill);
}

bool runs_rightward(const QPolygonF& line) {
    return std::is_sorted(line.begin(), line.end(), [](QPointF a, QPointF b) { return a.x() < b.x(); });
}

// The band a line of the width covers, piece by piece: each piece the band of the stretch of line
// whose segments reach its columns, cut to them.
void fill_band(QPainter& painter, const QPolygonF& line, qreal width) {
    const QPolygonF whole = line_band(line, width);
    if (!runs_rightward(line)) {
        painter.drawPolygon(whole, Qt::WindingFill);
        return;
    }
    const qsizetype n = line.size();
    const std::vector<int> edges = piece_edges(line, kBandPieceTravel, width);
    qsizetype first = 0;
    for (std::size_t e = 0; e + 1 < edges.size(); ++e) {
        // A side point lies at most the width from its line point.
        while (first + 1 < n && line[first + 1].x() < edges[e] - width)
            ++first;
        qsizetype last = first;
        while (last + 1 < n && line[last].x() <= edges[e + 1] + width)
            ++last;
        QPolygonF piece;
        for (qsizetype i = first; i <= last; ++i)
            piece << whole[i];
        for (qsizetype i = last; i >= first; --i)
            piece << whole[2 * n - 1 - i];
        fill_columns(painter, piece, edges[e], edges[e + 1]);
    }
}

void stroke(QPainter& painter, const QPolygonF& line, qreal width, const QColor& color) {
    if (line.size() < 2 || width <= 0 || color.alpha() == 0) return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    fill_band(painter, line, width);
}

// The area under the line down to BOTTOM, piece by piece.
void fill_under(QPainter& painter, const QPolygonF& line, qreal bottom) {
    if (!runs_rightward(line)) {
        QPolygonF whole = line;
        whole << QPointF(line.last().x(), bottom) << QPointF(line.first().x(), bottom);
        painter.drawPolygon(whole);
        return;
    }
    const qsizetype n = line.size();
    const std::vector<int> edges = piece_edges(line, kFillPieceTravel, 0);
    qsizetype first = 0;
    for (std::size_t e = 0; e + 1 < edges.size(); ++e) {
        while (first + 1 < n && line[first + 1].x() <= edges[e])
            ++first;
        qsizetype last = first;
        while (last + 1 < n && line[last].x() < edges[e + 1])
            ++last;
        QPolygonF piece = line.mid(first, last - first + 1);
        piece << QPointF(line[last].x(), bottom) << QPointF(line[first].x(), bottom);
        fill_columns(painter, piece, edges[e], edges[e + 1]);
    }
}

// A dashed grid line WIDTH px long, 1 px wide, 3 px on and 3 px off, as an image two rows high: the line
// runs across their middle from half a pixel in. So it lies where the renderer always put it: it was a
// painted item of its own half a pixel up and left of its row, which the renderer lays on whole pixels.
QImage dashed_strip(qreal width, const QColor& color) {
    QImage strip(qCeil(width) + 1, 2, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    QPainterPath line(QPointF(0.5, 1));
    line.lineTo(0.5 + width, 1);
    paint_chart_path(painter, line, {1, color, 3});
    return strip;
}

// Paints the baseline along its row and the grid line's STRIP at each grid row, from LEFT; the strip is
// drawn once for a frame, as stroking its dashes costs more than the rest of the chart.
void paint_chart_frame(QPainter& painter, const ChartFrame& frame, const QImage& strip) {
    if (frame.width <= 0 || frame.color.alpha() == 0) return;
    // On whole pixels, as a rectangle of its own is drawn.
    painter.fillRect(QRect(qRound(frame.left), qRound(frame.baseline_row), qCeil(frame.width), 1),
                     frame.color);
    for (const qreal row : frame.grid_rows)
        painter.drawImage(QPoint(qRound(frame.left), qRound(row)), strip);
}

} // namespace

// Each point moved half the width to either side along the mean of its two segments' normals,
// lengthened where the line turns so the band keeps its width (to twice at most). Filled, it costs a
// fraction of what the stroker's outline with a join at every point does.
QPolygonF line_band(const QPolygonF& line, qreal width) {
    const qsizetype n = line.size();
    QPolygonF out(2 * n);
    QPointF before = unit_normal(line[0], line[1]);
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF after = i + 1 < n ? unit_normal(line[i], line[i + 1]) : before;
        const QPointF mean = before + after;
        const qreal square = QPointF::dotProduct(mean, mean);
        // |mean| is twice the cosine of half the turn; the side is mean / |mean| over that cosine.
        const QPointF side = square > 0 ? mean * (width / std::max(square, 1.0)) : QPointF();
        out[i] = line[i] + side;
        out[2 * n - 1 - i] = line[i] - side;
        before = after;
    }
    return out;
}

QPolygonF column_polyline(const QPainterPath& fitted) {
    QPolygonF out;
    if (fitted.elementCount() == 0) return out;
    const auto keep = [&out](QPointF point) {
        if (std::floor(point.x()) != std::floor(out.last().x())) out << point;
    };
    QPointF start = fitted.elementAt(0);
    out << start;
    for (int i = 1; i < fitted.elementCount() && !fitted.elementAt(i).isMoveTo(); ++i) {
        const QPainterPath::Element element = fitted.elementAt(i);
        if (element.isCurveTo() && i + 2 < fitted.elementCount()) {
            const QPointF first = element;
            const QPointF second = fitted.elementAt(i + 1);
            const QPointF end = fitted.elementAt(i + 2);
            // As few even steps of the parameter as keep each piece within the flatness of the curve
            // (a piece strays at most 3/4 of the control points' bend over the square of the count),
            // and no more than whole columns the curve crosses.
            const QPointF bend_start = start - 2 * first + second;
            const QPointF bend_end = first - 2 * second + end;
            const qreal bend =
                std::max(std::hypot(bend_start.x(), bend_start.y()), std::hypot(bend_end.x(), bend_end.y()));
            const int columns = int(std::abs(std::floor(end.x()) - std::floor(start.x())));
            const int pieces =
                std::clamp(int(std::ceil(std::sqrt(0.75 * bend / kFlatness))), 1, std::max(columns, 1));
            for (int k = 1; k < pieces; ++k)
                keep(bezier_at(start, first, second, end, qreal(k) / pieces));
            i += 2;
            start = end;
        } else {
            start = element;
        }
        keep(start);
    }
    if (out.last() == start) return out;
    if (out.size() > 1 && std::floor(out.last().x()) == std::floor(start.x()))
        out.last() = start;
    else
        out << start;
    return out;
}

ChartCurves fit_chart_curves(const QPainterPath& line, const QPainterPath& second, const QRectF& plot,
                             qreal bottom) {
    const QRectF view(0, 0, 1000, 1000);
    ChartCurves curves{column_polyline(fit_chart_path(line, view, plot)),
                       column_polyline(fit_chart_path(second, view, plot)),
                       {},
                       std::nullopt};
    if (curves.line.size() >= 2)
        curves.fill << curves.line << QPointF(curves.line.last().x(), bottom)
                    << QPointF(curves.line.first().x(), bottom);
    return curves;
}

void paint_chart_curves(QPainter& painter, const ChartCurves& curves, const ChartPlotLook& look, qreal top,
                        qreal bottom) {
    painter.setRenderHint(QPainter::Antialiasing);
    if (!curves.fill.isEmpty() && (look.fill_top.alpha() > 0 || look.fill_bottom.alpha() > 0)) {
        QLinearGradient fade(0, top, 0, bottom);
        fade.setColorAt(0, look.fill_top);
        fade.setColorAt(1, look.fill_bottom);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fade);
        fill_under(painter, curves.line, curves.fill.last().y());
    }
    stroke(painter, curves.second, look.second_width, look.second_color);
    stroke(painter, curves.line, look.line_width, look.line_color);
}

// Each ring as the scene's own round rectangles are drawn: on whole pixels, as wide as its diameter
// rounds to, its corners rounded by whole pixels up to half of it.
MarkerSprites marker_sprites(const ChartPlotLook& look) {
    MarkerSprites sprites;
    const std::array<QColor, 3> colors{look.marker_halo, look.marker_ring, look.marker_dot};
    for (std::size_t i = 0; i < kRingDiameters.size(); ++i) {
        if (colors[i].alpha() == 0) continue;
        const qreal side = std::round(kRingDiameters[i]);
        const qreal radius = std::floor(std::min(side / 2, kRingDiameters[i] / 2));
        QImage& ring = sprites.rings[i];
        ring = QImage(static_cast<int>(side), static_cast<int>(side), QImage::Format_ARGB32_Premultiplied);
        ring.fill(Qt::transparent);
        QPainter painter(&ring);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors[i]);
        painter.drawRoundedRect(QRectF(0, 0, side, side), radius, radius);
    }
    return sprites;
}

ChartMarker::ChartMarker(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setSize(QSizeF(kMarkerBox, kMarkerBox));
    setVisible(false);
}

void ChartMarker::show_at(std::optional<QPointF> centre, const MarkerSprites* sprites) {
    setVisible(centre.has_value());
    if (!centre) return;
    const QPoint origin(int(std::floor(centre->x())) - kMarkerBox / 2,
                        int(std::floor(centre->y())) - kMarkerBox / 2);
    std::array<QPoint, 3> corners;
    for (std::size_t i = 0; i < kRingDiameters.size(); ++i) {
        const qreal half = kRingDiameters[i] / 2;
        corners[i] =
            QPoint(int(std::round(centre->x() - half)), int(std::round(centre->y() - half))) - origin;
    }
    setPosition(origin);
    if (corners == corners_ && sprites == sprites_) return;
    corners_ = corners;
    sprites_ = sprites;
    update();
}

void ChartMarker::paint(QPainter* painter) {
    if (!sprites_) return;
    for (std::size_t i = 0; i < kRingDiameters.size(); ++i)
        if (!sprites_->rings[i].isNull()) painter->drawImage(corners_[i], sprites_->rings[i]);
}

ChartPlot::ChartPlot(QQuickItem* parent) : QQuickPaintedItem(parent), marker_(new ChartMarker(this)) {
    setAntialiasing(true);
    connect(this, &ChartPlot::lookChanged, this, [this] { update(); });
    connect(this, &ChartPlot::frameChanged, this, [this] {
        grid_strip_ = QImage();
        update();
    });
    connect(this, &QQuickPaintedItem::fillColorChanged, this,
            [this] { setOpaquePainting(fillColor().alpha() == 255); });
}

// A record whose paths are the ones shown is not fitted or painted again; its marker only moves.
void ChartPlot::setChart(const MonitorChartData& chart) {
    if (chart == chart_) return;
    const bool moved = chart.linePath != chart_.linePath || chart.secondPath != chart_.secondPath;
    chart_ = chart;
    emit chartChanged();
    if (moved) {
        refit();
        return;
    }
    place_marker();
    emit fittedChanged();
}

void ChartPlot::setPlot(const QRectF& plot) {
    if (plot == plot_) return;
    plot_ = plot;
    emit plotChanged();
    refit();
}

void ChartPlot::setFadeBottom(qreal bottom) {
    if (bottom == fade_bottom_) return;
    fade_bottom_ = bottom;
    emit plotChanged();
    refit();
}

void ChartPlot::setLineWidth(qreal width) {
    if (width == look_.line_width) return;
    look_.line_width = width;
    emit lookChanged();
}

void ChartPlot::setLineColor(const QColor& color) {
    if (color == look_.line_color) return;
    look_.line_color = color;
    emit lookChanged();
}

void ChartPlot::setSecondWidth(qreal width) {
    if (width == look_.second_width) return;
    look_.second_width = width;
    emit lookChanged();
}

void ChartPlot::setSecondColor(const QColor& color) {
    if (color == look_.second_color) return;
    look_.second_color = color;
    emit lookChanged();
}

void ChartPlot::setFillTop(const QColor& color) {
    if (color == look_.fill_top) return;
    look_.fill_top = color;
    emit lookChanged();
}

void ChartPlot::setFillBottom(const QColor& color) {
    if (color == look_.fill_bottom) return;
    look_.fill_bottom = color;
    emit lookChanged();
}

void ChartPlot::setMarkerHalo(const QColor& color) {
    if (color == look_.marker_halo) return;
    look_.marker_halo = color;
    restyle_marker();
}

void ChartPlot::setMarkerRing(const QColor& color) {
    if (color == look_.marker_ring) return;
    look_.marker_ring = color;
    restyle_marker();
}

void ChartPlot::setMarkerDot(const QColor& color) {
    if (color == look_.marker_dot) return;
    look_.marker_dot = color;
    restyle_marker();
}

void ChartPlot::setGridRows(const QList<qreal>& rows) {
    if (rows == frame_.grid_rows) return;
    frame_.grid_rows = rows;
    emit frameChanged();
}

void ChartPlot::setBaselineRow(qreal row) {
    if (row == frame_.baseline_row) return;
    frame_.baseline_row = row;
    emit frameChanged();
}

void ChartPlot::setFrameWidth(qreal width) {
    if (width == frame_.width) return;
    frame_.width = width;
    emit frameChanged();
}

void ChartPlot::setFrameColor(const QColor& color) {
    if (color == frame_.color) return;
    frame_.color = color;
    emit frameChanged();
}

QRectF ChartPlot::markerBounds() const {
    if (!curves_.marker) return {};
    const QPointF reach(kRingDiameters[0] / 2, kRingDiameters[0] / 2);
    return QRectF(*curves_.marker - reach, *curves_.marker + reach);
}

void ChartPlot::refit() {
    curves_ = fit_chart_curves(chart_.linePath, chart_.secondPath, plot_, fade_bottom_);
    place_marker();
    emit fittedChanged();
    update();
}

void ChartPlot::restyle_marker() {
    sprites_ = marker_sprites(look_);
    marker_->update();
    emit lookChanged();
}

void ChartPlot::place_marker() {
    curves_.marker.reset();
    if (chart_.hasDot)
        curves_.marker = plot_.topLeft() + QPointF(plot_.width() * chart_.dotX, plot_.height() * chart_.dotY);
    marker_->show_at(curves_.marker, &sprites_);
}

void ChartPlot::paint(QPainter* painter) {
    ChartFrame frame = frame_;
    frame.left = plot_.left();
    if (grid_strip_.isNull()) grid_strip_ = dashed_strip(frame_.width, frame_.color);
    paint_chart_frame(*painter, frame, grid_strip_);
    paint_chart_curves(*painter, curves_, look_, plot_.top(), fade_bottom_);
}

} // namespace kes::ui::globals

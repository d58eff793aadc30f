#include "chart_plot.h"

#include <QLinearGradient>
#include <QPainter>
#include <QQuickWindow>
#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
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

// A tick repaints this many columns or fewer from a few of the curves' points.
constexpr qreal kFewColumns = 64;

// The device columns a line's stroke lays at a time.
constexpr int kLaidColumns = 64;

// The part of the polygon on the kept side of the vertical line at X; inside it the winding of every
// point is the polygon's.
QPolygonF clip_at(const QPolygonF& polygon, qreal x, bool keep_right) {
    QPolygonF out;
    const qsizetype n = polygon.size();
    // A cut adds a point where an edge crosses the line: a few for the short outlines painted here.
    out.reserve(n + 4);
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

void fill_columns(QPainter& painter, const QPolygonF& polygon, qreal from, qreal to) {
    painter.drawPolygon(clip_at(clip_at(polygon, from, true), to, false), Qt::WindingFill);
}

bool runs_rightward(const QPolygonF& line) {
    return std::is_sorted(line.begin(), line.end(), [](QPointF a, QPointF b) { return a.x() < b.x(); });
}

// The columns a painting is held to.
struct Columns {
    qreal from;
    qreal to;
};

QPointF unit_normal(QPointF from, QPointF to) {
    const QPointF d = to - from;
    const qreal length = std::sqrt(d.x() * d.x() + d.y() * d.y());
    return length > 0 ? QPointF(-d.y() / length, d.x() / length) : QPointF();
}

// Where a line turns by more than this (|mean normal|² = 4 cos²(turn / 2), here 40°), its band's outer
// side would stand visibly past the round join, so the join is a disc.
constexpr qreal kSharpTurn = 3.53;

// The band a line of the width covers, as runs of polygons to fill with the winding rule, and the
// points that get a disc of the width: each end, for its round cap, and each sharp turn, for its round
// join. Inside a run each point is moved half the width to either side along the mean of its two
// segments' normals, lengthened where the line turns so the band keeps its width (to twice at most); a
// run ends square at a sharp turn, where the next begins square, and the disc rounds the corner between.
// Filled, it costs a fraction of what the stroker's outline with a round join at every point does.
struct BandRun {
    qsizetype from = 0; // the line points it covers
    qsizetype to = 0;
    qsizetype at = 0; // where its first point's sides lie among the band's
};

struct LineBand {
    std::vector<BandRun> runs;
    // Each run's sides, one point for each of its line points, the runs one after another.
    std::vector<QPointF> left;    // along the normals
    std::vector<QPointF> right;   // against them
    std::vector<qsizetype> discs; // indices into the line, in order

    // Point I of the outline of RUN's points LO..HI: one side forward, the other back.
    QPointF outline_point(const BandRun& run, qsizetype lo, qsizetype hi, qsizetype i) const {
        const qsizetype side = hi - lo + 1;
        return i < side ? left[std::size_t(run.at + lo - run.from + i)]
                        : right[std::size_t(run.at + hi - run.from - (i - side))];
    }

    // The outlines of the band of points FIRST..LAST.
    std::vector<QPolygonF> pieces(qsizetype first, qsizetype last) const {
        std::vector<QPolygonF> out;
        for (const BandRun& run : runs) {
            const qsizetype lo = std::max(run.from, first);
            const qsizetype hi = std::min(run.to, last);
            if (hi <= lo) continue;
            QPolygonF outline;
            outline.reserve(2 * (hi - lo + 1));
            for (qsizetype i = 0; i < 2 * (hi - lo + 1); ++i)
                outline << outline_point(run, lo, hi, i);
            out.push_back(std::move(outline));
        }
        return out;
    }
};

LineBand line_band(const QPolygonF& line, qreal width) {
    const qsizetype n = line.size();
    LineBand out;
    // A sharp turn gives its point a second pair of sides.
    out.left.reserve(std::size_t(n) + 16);
    out.right.reserve(std::size_t(n) + 16);
    out.discs.push_back(0);
    BandRun run;
    const auto add_sides = [&](QPointF point, QPointF side) {
        out.left.push_back(point + side);
        out.right.push_back(point - side);
    };
    QPointF before = unit_normal(line[0], line[1]);
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF after = i + 1 < n ? unit_normal(line[i], line[i + 1]) : before;
        const QPointF mean = before + after;
        const qreal square = QPointF::dotProduct(mean, mean);
        if (square < kSharpTurn && i > 0 && i + 1 < n) {
            run.to = i;
            add_sides(line[i], before * (width / 2));
            out.runs.push_back(run);
            run = BandRun{i, i, qsizetype(out.left.size())};
            add_sides(line[i], after * (width / 2));
            out.discs.push_back(i);
        } else {
            // |mean| is twice the cosine of half the turn; the side is mean / |mean| over that cosine.
            add_sides(line[i], square > 0 ? mean * (width / std::max(square, 1.0)) : QPointF());
        }
        before = after;
    }
    run.to = n - 1;
    out.runs.push_back(run);
    out.discs.push_back(n - 1);
    return out;
}

// The corners of a disc of the diameter around the centre, turning as ORIENTATION's sign says.
constexpr int kDiscSides = 16;

QPointF disc_corner(QPointF centre, qreal diameter, qreal orientation, int k) {
    static const std::array<QPointF, kDiscSides> kCircle = [] {
        std::array<QPointF, kDiscSides> circle;
        for (int i = 0; i < kDiscSides; ++i)
            circle[std::size_t(i)] =
                QPointF(std::cos(2 * M_PI * i / kDiscSides), std::sin(2 * M_PI * i / kDiscSides));
        return circle;
    }();
    const QPointF on = kCircle[std::size_t(k)];
    return centre + QPointF(on.x(), orientation < 0 ? -on.y() : on.y()) * (diameter / 2);
}

QPolygonF disc(QPointF centre, qreal diameter, qreal orientation) {
    QPolygonF out;
    out.reserve(kDiscSides);
    for (int k = 0; k < kDiscSides; ++k)
        out << disc_corner(centre, diameter, orientation, k);
    return out;
}

// Twice the signed area of the polygon of COUNT points, POINT(i) the i-th.
template <class Point> qreal signed_area(qsizetype count, const Point& point) {
    qreal sum = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const QPointF a = point(i);
        const QPointF b = point((i + 1) % count);
        sum += a.x() * b.y() - b.x() * a.y();
    }
    return sum;
}

// A channel times an 8-bit weight, as the toolkit's blending rounds it.
quint32 weigh(quint32 pixel, quint32 weight) {
    quint32 t = (pixel & 0xff00ff) * weight;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    quint32 u = ((pixel >> 8) & 0xff00ff) * weight;
    u = u + ((u >> 8) & 0xff00ff) + 0x800080;
    return (t & 0xff00ff) | (u & 0xff00ff00);
}

// The band of the line's points FIRST..LAST and the discs of its ends and sharp turns among them, cut
// to the columns FROM..TO.
std::vector<QPolygonF> band_polygons(const QPolygonF& line, const LineBand& band, qreal width,
                                     qsizetype first, qsizetype last, qreal from, qreal to) {
    std::vector<QPolygonF> out = band.pieces(first, last);
    if (out.empty()) return out;
    const QPolygonF& front = out.front();
    const qreal orientation = signed_area(front.size(), [&](qsizetype i) { return front[i]; });
    const auto begin = std::lower_bound(band.discs.begin(), band.discs.end(), first);
    const auto end = std::upper_bound(band.discs.begin(), band.discs.end(), last);
    for (auto at = begin; at != end; ++at)
        out.push_back(disc(line[*at], width, orientation));
    for (QPolygonF& piece : out)
        piece = clip_at(clip_at(piece, from, true), to, false);
    return out;
}

// The same as one shape, so a disc over the band is not painted twice.
QPainterPath band_shape(const QPolygonF& line, const LineBand& band, qreal width, qsizetype first,
                        qsizetype last, qreal from, qreal to) {
    QPainterPath shape;
    shape.setFillRule(Qt::WindingFill);
    for (const QPolygonF& polygon : band_polygons(line, band, width, first, last, from, to))
        shape.addPolygon(polygon);
    return shape;
}

// The whole numbers at or below and at or above X, for X well within an int's range: the library's
// rounding takes several times as long, and a grid rounds twice for every cell an edge crosses.
int floor_of(double x) {
    const int whole = int(x);
    return whole - int(double(whole) > x);
}

int ceil_of(double x) {
    const int whole = int(x);
    return whole + int(double(whole) < x);
}

// The part of each pixel of a grid a polygon covers, added up edge by edge: each edge adds to every
// cell it crosses the signed area between it and the cell's right side, and to the next cell what it
// leaves for the cells right of it; summed along a row, a cell's total is its covered part. The grid is
// COLUMNS wide and as many rows high as it holds cells for; points are in its cells' units. A row's
// cells come from the edges that cross it alone, each worked out from the edge's own ends, so a row
// comes out the same whichever other rows the grid holds. Its cells are the thread's own, kept zero
// between grids: a grid of a chart's size is mostly cells no edge reaches, which are then never
// cleared.
class CoverGrid {
public:
    CoverGrid(int columns, int rows)
        : columns_(columns), rows_(rows), cells_(kept_cells()), reach_(std::size_t(rows), {columns, 0}) {
        const std::size_t size = std::size_t((columns + 2) * rows);
        if (cells_.size() < size) cells_.resize(size);
    }

    ~CoverGrid() {
        for (int row = 0; row < rows_; ++row) {
            const auto [from, to] = reach_[std::size_t(row)];
            double* cell = &cells_[std::size_t(row * (columns_ + 2))];
            if (from < to) std::fill(cell + from, cell + std::min(to, columns_ + 2), 0.0);
        }
    }

    CoverGrid(const CoverGrid&) = delete;
    CoverGrid& operator=(const CoverGrid&) = delete;

    // Adds the closed outline of COUNT points, POINT(i) the i-th in the grid's units.
    template <class Point> void add_outline(qsizetype count, const Point& point) {
        const QPointF first = point(0);
        QPointF from = first;
        for (qsizetype i = 1; i < count; ++i) {
            const QPointF to = point(i);
            add_edge(from, to);
            from = to;
        }
        add_edge(from, first);
    }

    // Each cell's covered part, from 0 to 1, a winding over one held to whole, in place of the
    // area added.
    void sum_rows() {
        for (int row = 0; row < rows_; ++row) {
            double* cell = &cells_[std::size_t(row * (columns_ + 2))];
            double run = 0;
            for (int column = reach_[std::size_t(row)].first; column < reach(row).second; ++column) {
                run += cell[column];
                cell[column] = std::min(std::abs(run), 1.0);
            }
        }
    }

    double at(int column, int row) const { return cells_[std::size_t(row * (columns_ + 2) + column)]; }

    // The columns of the row an edge touched; left and right of them nothing is covered, as a closed
    // polygon's edges add up to nothing.
    std::pair<int, int> reach(int row) const {
        const auto [from, to] = reach_[std::size_t(row)];
        return {from, std::min(to, columns_)};
    }

private:
    void add_edge(QPointF a, QPointF b) {
        if (a.y() == b.y()) return;
        const double sign = a.y() < b.y() ? 1 : -1;
        if (a.y() > b.y()) std::swap(a, b);
        const double slope = (b.x() - a.x()) / (b.y() - a.y());
        const int first = std::max(0, floor_of(a.y()));
        const int last = std::min(rows_, ceil_of(b.y()));
        for (int row = first; row < last; ++row) {
            const double top = std::max<double>(row, a.y());
            const double end = std::min<double>(row + 1, b.y());
            const double x = a.x() + (top - a.y()) * slope;
            const double next = a.x() + (end - a.y()) * slope;
            double* cell = &cells_[std::size_t(row * (columns_ + 2))];
            add_across(cell, reach_[std::size_t(row)], std::min(x, next), std::max(x, next),
                       (end - top) * sign);
        }
    }

    // The row's share of an edge crossing it from X0 to X1 (X0 <= X1) for HEIGHT of the row.
    void add_across(double* cell, std::pair<int, int>& reach, double x0, double x1, double height) const {
        x0 = std::clamp<double>(x0, 0, columns_);
        x1 = std::clamp<double>(x1, 0, columns_);
        const int left = floor_of(x0);
        const int right = ceil_of(x1);
        reach.first = std::min(reach.first, left);
        reach.second = std::max(reach.second, right + 2);
        if (right <= left + 1) {
            const double mid = 0.5 * (x0 + x1) - left;
            cell[left] += height * (1 - mid);
            cell[left + 1] += height * mid;
            return;
        }
        // The edge's height over its width: the cells it passes whole take that much each.
        const double per = 1 / (x1 - x0);
        const double in_first = x0 - left;
        const double first_share = 0.5 * per * (1 - in_first) * (1 - in_first);
        const double in_last = x1 - right + 1;
        const double last_share = 0.5 * per * in_last * in_last;
        cell[left] += height * first_share;
        if (right == left + 2) {
            cell[left + 1] += height * (1 - first_share - last_share);
        } else {
            const double second = per * (1.5 - in_first);
            cell[left + 1] += height * (second - first_share);
            for (int column = left + 2; column < right - 1; ++column)
                cell[column] += height * per;
            const double before_last = second + double(right - left - 3) * per;
            cell[right - 1] += height * (1 - before_last - last_share);
        }
        cell[right] += height * last_share;
    }

    static std::vector<double>& kept_cells() {
        thread_local std::vector<double> cells;
        return cells;
    }

    int columns_;
    int rows_;
    std::vector<double>& cells_;
    std::vector<std::pair<int, int>> reach_;
};

// Lays COLOUR over the painter's image where the band of the line's points FIRST..LAST and the discs
// of its ends and sharp turns among them cover it, in the device columns LEFT..RIGHT, each pixel by the
// part of it they cover: their parts added up and held to whole, as the toolkit's rasterizer adds up the
// parts of overlapping outlines. The parts are summed down each column, a grid row for each: a pixel's
// part so comes from the edges that cross its column alone, and the columns of a painting held to a few
// come out as those of a painting of the whole, with nothing cut. That rasterizer sets up and walks the
// outline of every piece of a line; this costs a few operations a pixel the line crosses.
void lay_band(QPainter& painter, const QPolygonF& line, const LineBand& band, qreal width,
              const QColor& colour, qsizetype first, qsizetype last, int left, int right) {
    QImage& image = *static_cast<QImage*>(painter.device());
    const QTransform to_device = painter.deviceTransform();
    const int height = image.height();
    if (left >= right || height <= 0) return;
    CoverGrid grid(height, right - left);
    // Each image column a row of the grid, each image row a column. A painter moved and scaled at most,
    // as a chart's is, maps a point with two products rather than a call.
    const bool scaled = to_device.type() <= QTransform::TxScale;
    const auto cell = [&](QPointF point) {
        const QPointF device = scaled ? QPointF(to_device.m11() * point.x() + to_device.dx(),
                                                to_device.m22() * point.y() + to_device.dy())
                                      : to_device.map(point);
        return QPointF(device.y(), device.x() - left);
    };
    std::optional<qreal> orientation;
    for (const BandRun& run : band.runs) {
        const qsizetype lo = std::max(run.from, first);
        const qsizetype hi = std::min(run.to, last);
        if (hi <= lo) continue;
        const auto outline = [&](qsizetype i) { return band.outline_point(run, lo, hi, i); };
        if (!orientation) orientation = signed_area(2 * (hi - lo + 1), outline);
        grid.add_outline(2 * (hi - lo + 1), [&](qsizetype i) { return cell(outline(i)); });
    }
    if (!orientation) return;
    const auto begin = std::lower_bound(band.discs.begin(), band.discs.end(), first);
    const auto end = std::upper_bound(band.discs.begin(), band.discs.end(), last);
    for (auto at = begin; at != end; ++at) {
        const QPointF centre = line[*at];
        grid.add_outline(kDiscSides,
                         [&](qsizetype k) { return cell(disc_corner(centre, width, *orientation, int(k))); });
    }
    grid.sum_rows();
    const quint32 source = qPremultiply(colour.rgba());
    auto* const pixels = reinterpret_cast<quint32*>(image.bits());
    const qsizetype stride = image.bytesPerLine() / qsizetype(sizeof(quint32));
    for (int column = left; column < right; ++column) {
        const auto [from_row, to_row] = grid.reach(column - left);
        for (int row = std::max(from_row, 0); row < to_row; ++row) {
            const double cover = grid.at(row, column - left);
            // The rasterizer's coverage is in 256ths, a whole pixel counting 255.
            // Summed in another order, a part that falls on a step could land a hair below it.
            const quint32 weight = quint32(std::clamp(int(cover * 256 + 1e-9), 0, 255));
            if (weight == 0) continue;
            quint32& pixel = pixels[row * stride + column];
            const quint32 laid = weight == 255 ? source : weigh(source, weight);
            pixel = pixel == 0 ? laid : laid + weigh(pixel, 255 - (laid >> 24));
        }
    }
}

// The line, round at its ends and joins, filled in the held columns.
void stroke(QPainter& painter, const QPolygonF& line, qreal width, const QColor& color, Columns held) {
    if (line.size() < 2 || width <= 0 || color.alpha() == 0) return;
    const qsizetype n = line.size();
    if (!runs_rightward(line)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(band_shape(line, line_band(line, width), width, 0, n - 1, held.from, held.to));
        return;
    }
    // The device columns held that the band reaches: a side point lies at most the width from its line
    // point, a disc's half of it. They are laid a few at a time, each few from the band of the stretch of
    // line whose segments reach them, so a grid stays small however wide the chart.
    const QTransform to_device = painter.deviceTransform();
    const QTransform to_line = to_device.inverted();
    const int width_in_pixels = static_cast<const QImage*>(painter.device())->width();
    // A held edge is a whole device column, which at a fractional pixel ratio can come back from the
    // painter's units a hair to either side of it.
    constexpr qreal kSlack = 1e-6;
    const qreal reach_left = to_device.map(QPointF(std::max(held.from, line.first().x() - width), 0)).x();
    const qreal reach_right = to_device.map(QPointF(std::min(held.to, line.last().x() + width), 0)).x();
    const int left = std::max(0, floor_of(reach_left + kSlack));
    const int right = std::min(width_in_pixels, ceil_of(reach_right - kSlack));
    qsizetype first = 0;
    for (int from = left; from < right; from += kLaidColumns) {
        const int to = std::min(from + kLaidColumns, right);
        const qreal x_from = to_line.map(QPointF(from, 0)).x();
        const qreal x_to = to_line.map(QPointF(to, 0)).x();
        while (first + 1 < n && line[first + 1].x() < x_from - width)
            ++first;
        qsizetype last = first;
        while (last + 1 < n && line[last].x() <= x_to + width)
            ++last;
        // A point's sides and joins follow from its two neighbours alone, so the band of the stretch with
        // one more point at each end outlines these points as the whole line's band does, at the cost of
        // the few columns painted rather than of the whole line.
        const qsizetype start = std::max<qsizetype>(first - 1, 0);
        const qsizetype end = std::min(last + 1, n - 1);
        if (end <= start) continue;
        const QPolygonF stretch = line.mid(start, end - start + 1);
        lay_band(painter, stretch, line_band(stretch, width), width, color, first - start, last - start, from,
                 to);
    }
}

// The part of a pixel row a line of height Y (in the row's own units: 0 at its top, growing
// downward) leaves clear below it down to DEPTH, and its antiderivative over Y: what a straight piece of
// line sweeping from one height to another covers of the row is their difference over the sweep.
qreal row_cover(qreal y, qreal depth) {
    return std::clamp(depth - y, qreal(0), depth);
}

qreal row_cover_integral(qreal y, qreal depth) {
    if (y <= 0) return depth * y;
    if (y >= depth) return depth * depth / 2;
    return depth * y - y * y / 2;
}

// The width of the row the piece from A to B (left to right) leaves clear below it.
qreal piece_cover(QPointF a, QPointF b, qreal row, qreal depth) {
    const qreal ya = a.y() - row;
    const qreal yb = b.y() - row;
    const qreal across = b.x() - a.x();
    if (std::abs(yb - ya) < 1e-6) return across * row_cover((ya + yb) / 2, depth);
    return across * (row_cover_integral(yb, depth) - row_cover_integral(ya, depth)) / (yb - ya);
}

// The fade's premultiplied colours at its two ends, and its colour at a device row's centre: the
// toolkit's gradient looks its colour up in a table of 1024 steps.
struct FadeColours {
    std::array<qreal, 4> top{}; // alpha, red, green, blue, each times alpha, from 0 to 255
    std::array<qreal, 4> bottom{};
    qreal from = 0; // the device rows the fade runs between
    qreal to = 0;

    FadeColours(const QColor& top_color, const QColor& bottom_color, qreal top_row, qreal bottom_row)
        : top(premultiplied(top_color)), bottom(premultiplied(bottom_color)), from(top_row), to(bottom_row) {}

    static std::array<qreal, 4> premultiplied(const QColor& c) {
        const qreal a = c.alphaF();
        return {255 * a, 255 * c.redF() * a, 255 * c.greenF() * a, 255 * c.blueF() * a};
    }

    quint32 at(int row) const {
        constexpr int kSteps = 1024;
        const qreal centre = row + 0.5;
        const qreal t = to > from ? std::clamp((centre - from) / (to - from), qreal(0), qreal(1)) : 0;
        const qreal step = (int(t * (kSteps - 1) + 0.5) + 0.5) / kSteps;
        quint32 pixel = 0;
        for (std::size_t i = 0; i < 4; ++i)
            pixel = pixel << 8 | quint32(top[i] + (bottom[i] - top[i]) * step + 0.5);
        return pixel;
    }
};

// The area under a line that runs rightward, down to BOTTOM, laid over the painter's image column by
// column: each pixel takes the fade's colour by how much of it the area covers, worked out from the
// line's pieces across it. It costs a few operations a pixel, where the toolkit's rasterizer sets up and
// walks a whole outline for every few columns.
void fade_under(QPainter& painter, const QPolygonF& line, qreal bottom, Columns held, const QLineF& fade,
                const ChartPlotLook& look) {
    QImage& image = *static_cast<QImage*>(painter.device());
    const QTransform to_device = painter.deviceTransform();
    const qreal depth_end = to_device.map(QPointF(0, bottom)).y();
    const FadeColours colours_of(look.fill_top, look.fill_bottom, to_device.map(fade.p1()).y(),
                                 to_device.map(fade.p2()).y());
    const qreal left = to_device.map(QPointF(std::max(line.first().x(), held.from), 0)).x();
    const qreal right = to_device.map(QPointF(std::min(line.last().x(), held.to), 0)).x();
    const int first_column = std::max(0, int(std::floor(left)));
    const int last_column = std::min(image.width(), int(std::ceil(right)));
    const int last_row = std::min(image.height(), int(std::ceil(depth_end)));
    if (first_column >= last_column || last_row <= 0) return;
    // Only the line's points from the one before the first column to the one past the last.
    const auto by_x = [](QPointF p, qreal x) { return p.x() < x; };
    const QTransform to_line = to_device.inverted();
    const qsizetype lo = std::max<qsizetype>(
        0, std::lower_bound(line.begin(), line.end(), to_line.map(QPointF(left, 0)).x(), by_x) -
               line.begin() - 1);
    const qsizetype hi = std::min<qsizetype>(
        line.size() - 1,
        std::lower_bound(line.begin(), line.end(), to_line.map(QPointF(right, 0)).x(), by_x) - line.begin());
    if (hi <= lo) return;
    std::vector<QPointF> points;
    points.reserve(std::size_t(hi - lo + 1));
    for (qsizetype i = lo; i <= hi; ++i)
        points.push_back(to_device.map(line[i]));
    std::vector<quint32> colours(std::size_t(last_row), 0);
    std::vector<char> coloured(std::size_t(last_row), 0);
    const auto colour = [&](int row) {
        if (!coloured[std::size_t(row)]) {
            colours[std::size_t(row)] = colours_of.at(row);
            coloured[std::size_t(row)] = 1;
        }
        return colours[std::size_t(row)];
    };
    // Each scan line looked up afresh would copy-check the image at every pixel.
    auto* const pixels = reinterpret_cast<quint32*>(image.bits());
    const qsizetype stride = image.bytesPerLine() / qsizetype(sizeof(quint32));
    const auto lay = [&](int row, int column, quint32 weight) {
        if (weight == 0) return;
        quint32* pixel = pixels + row * stride + column;
        const quint32 source = weight == 255 ? colour(row) : weigh(colour(row), weight);
        *pixel = *pixel == 0 ? source : source + weigh(*pixel, 255 - (source >> 24));
    };
    const auto height_at = [&](std::size_t i, qreal x) {
        const QPointF a = points[i - 1];
        const QPointF b = points[i];
        return b.x() > a.x() ? a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x()) : b.y();
    };
    std::vector<QPointF> pieces;
    // Of each column the line spans whole, the first row wholly under it; those rows are laid after the
    // columns, each row's colour worked out once.
    std::vector<int> under(std::size_t(last_column - first_column), last_row);
    int first_under = last_row;
    std::size_t next = 1;
    for (int column = first_column; column < last_column; ++column) {
        const qreal from = std::max<qreal>(column, left);
        const qreal to = std::min<qreal>(column + 1, right);
        if (from >= to) continue;
        // The line's pieces across the column, as points from its left to its right.
        while (next + 1 < points.size() && points[next].x() <= from)
            ++next;
        pieces.clear();
        pieces.emplace_back(from, height_at(next, from));
        std::size_t end = next;
        for (; end < points.size() && points[end].x() < to; ++end)
            if (points[end].x() > from) pieces.push_back(points[end]);
        end = std::min(end, points.size() - 1);
        pieces.emplace_back(to, height_at(end, to));
        qreal highest = pieces.front().y();
        qreal lowest = highest;
        for (const QPointF& p : pieces) {
            highest = std::min(highest, p.y());
            lowest = std::max(lowest, p.y());
        }
        // The rows the line crosses, then those wholly under it. The rasterizer's coverage is in 256ths,
        // a whole pixel counting 255.
        const int crossed = std::clamp(int(std::ceil(lowest)), 0, last_row);
        int row = std::max(0, int(std::floor(highest)));
        for (; row < crossed; ++row) {
            const qreal depth = std::min<qreal>(1, depth_end - row);
            qreal cover = 0;
            for (std::size_t k = 0; k + 1 < pieces.size(); ++k)
                cover += piece_cover(pieces[k], pieces[k + 1], row, depth);
            lay(row, column, quint32(std::clamp(int(cover * 256), 0, 255)));
        }
        if (to - from == 1) {
            under[std::size_t(column - first_column)] = row;
            first_under = std::min(first_under, row);
            continue;
        }
        for (; row < last_row; ++row) {
            const qreal depth = std::min<qreal>(1, depth_end - row);
            lay(row, column, quint32(std::clamp(int((to - from) * depth * 256), 0, 255)));
        }
    }
    if (first_under >= last_row) return;
    std::vector<quint32> sources(std::size_t(last_row - first_under));
    for (int row = first_under; row < last_row; ++row) {
        const qreal depth = std::min<qreal>(1, depth_end - row);
        const quint32 weight = quint32(std::clamp(int(depth * 256), 0, 255));
        sources[std::size_t(row - first_under)] = weight == 0     ? 0
                                                  : weight == 255 ? colour(row)
                                                                  : weigh(colour(row), weight);
    }
    for (int column = first_column; column < last_column; ++column) {
        const int from_row = under[std::size_t(column - first_column)];
        if (from_row >= last_row) continue;
        quint32* pixel = pixels + qsizetype(from_row) * stride + column;
        const quint32* source = sources.data() + (from_row - first_under);
        const quint32* const sources_end = sources.data() + sources.size();
        for (; source != sources_end; ++source, pixel += stride) {
            if (*pixel == 0)
                *pixel = *source;
            else if (*source != 0)
                *pixel = *source + weigh(*pixel, 255 - (*source >> 24));
        }
    }
}

// The area under the line down to BOTTOM, fading from FADE's top to its bottom.
void fill_under(QPainter& painter, const QPolygonF& line, qreal bottom, Columns held, const QLineF& fade,
                const ChartPlotLook& look) {
    if (runs_rightward(line)) {
        fade_under(painter, line, bottom, held, fade, look);
        return;
    }
    QLinearGradient gradient(fade.p1(), fade.p2());
    gradient.setColorAt(0, look.fill_top);
    gradient.setColorAt(1, look.fill_bottom);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    QPolygonF whole = line;
    whole << QPointF(line.last().x(), bottom) << QPointF(line.first().x(), bottom);
    fill_columns(painter, whole, held.from, held.to);
}

// Where a chart's slots land in device pixels (see SlotColumns).
struct SlotMap {
    qreal right;   // the plot's right edge, in device pixels
    double across; // one slot's width in device pixels
    qint64 phase;
    qreal step; // one slot in the view box
    qreal dpr;

    SlotMap(const SlotColumns& columns, const QRectF& plot)
        : right(plot.right() * columns.dpr), across(plot.width() * columns.dpr / (columns.count - 1)),
          phase(columns.phase), step(1000.0 / (columns.count - 1)), dpr(columns.dpr) {}

    // The whole pixel the phase's newest slot was moved to, of its exact place.
    double edge(qint64 k) const { return std::floor(double(k) * across + 0.5); }
    // How far the minute lies right of its place: the part of the slots' travel the whole pixels did not
    // take, within half a pixel.
    double drift() const { return double(phase) * across - edge(phase); }
    qreal slot_of(qreal x) const { return (1000 - x) / step; }
    qreal device_x(qreal u) const { return right - u * across + drift(); }
};

// The narrowest step rightward between two points of the path's first subpath that the curves run
// through, steps of half a pixel or less left out; from NARROWEST, 0 for none yet.
qreal narrowest_step(const QPainterPath& path, qreal narrowest) {
    std::optional<qreal> last;
    const auto take = [&](qreal x) {
        if (last && x - *last > 0.5 && (narrowest == 0 || x - *last < narrowest)) narrowest = x - *last;
        last = x;
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element& e = path.elementAt(i);
        if (i > 0 && e.isMoveTo()) break;
        if (e.isCurveTo()) {
            i += 2;
            if (i < path.elementCount()) take(path.elementAt(i).x);
            continue;
        }
        take(e.x);
    }
    return narrowest;
}

// The stretches of the path's first subpath; RISING tells whether the path is that subpath alone and
// its points run rightward strictly.
std::vector<ChartStretch> stretches_of(const QPainterPath& path, const SlotMap& map, bool& rising) {
    std::vector<ChartStretch> out;
    const int n = path.elementCount();
    rising = true;
    if (n == 0) return out;
    // A curve takes three elements.
    out.reserve(std::size_t(n) / 3 + 1);
    QPointF start = path.elementAt(0);
    int i = 1;
    for (; i < n; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) break;
        ChartStretch stretch;
        QPointF end = e;
        if (e.isCurveTo() && i + 2 < n) {
            const QPointF first = e;
            const QPointF second = path.elementAt(i + 1);
            end = path.elementAt(i + 2);
            stretch.curve = true;
            stretch.shape = {start.y(), first.x() - start.x(), first.y(), end.x() - second.x(), second.y(),
                             end.y()};
            rising = rising && start.x() < first.x() && first.x() < second.x() && second.x() < end.x();
            i += 2;
        } else {
            stretch.shape = {start.y(), 0, 0, 0, 0, end.y()};
            rising = rising && start.x() < end.x();
        }
        stretch.from = map.slot_of(start.x());
        stretch.to = map.slot_of(end.x());
        out.push_back(stretch);
        start = end;
    }
    rising = rising && i >= n;
    return out;
}

// Whether NOW is the stretch BEFORE moved on by one slot. The view box keeps hundredths, so a shape may
// differ by a rounding step.
bool moved_on(const ChartStretch& before, const ChartStretch& now) {
    constexpr qreal kSlack = 0.015;
    if (before.curve != now.curve || std::abs(now.from - before.from - 1) > 1e-3 ||
        std::abs(now.to - before.to - 1) > 1e-3)
        return false;
    for (std::size_t i = 0; i < now.shape.size(); ++i)
        if (std::abs(before.shape[i] - now.shape[i]) > kSlack) return false;
    return true;
}

// The image's rows from the top, its pixels detached once rather than once a row.
template <class Each> void for_each_row(QImage& image, Each each) {
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const int height = image.height();
    for (int y = 0; y < height; ++y)
        each(reinterpret_cast<quint32*>(bits + y * stride));
}

// Moves each row of the image LEFT device pixels to the left, leaving the columns it frees clear.
void scroll_left(QImage& image, int left) {
    const int width = image.width();
    left = std::clamp(left, 0, width);
    for_each_row(image, [width, left](quint32* row) {
        std::memmove(row, row + left, std::size_t(width - left) * sizeof(quint32));
        std::fill(row + width - left, row + width, 0u);
    });
}

void clear_columns(QImage& image, int from, int to) {
    for_each_row(image, [from, to](quint32* row) { std::fill(row + from, row + to, 0u); });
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

QPainterPath line_shape(const QPolygonF& line, qreal width) {
    if (line.size() < 2) return {};
    return band_shape(line, line_band(line, width), width, 0, line.size() - 1, -1e9, 1e9);
}

namespace {

// Where a path's elements land: scaled and moved as the toolkit maps a path onto a box, then moved right.
struct PathFit {
    qreal sx = 1;
    qreal sy = 1;
    qreal dx = 0;
    qreal dy = 0;
    qreal drift = 0;

    QPointF at(const QPainterPath& path, int i) const {
        const QPainterPath::Element& e = path.elementAt(i);
        return QPointF(sx * e.x + dx + drift, sy * e.y + dy);
    }
};

// A run of a path's column polyline, and whether it holds the polyline's first and last points.
struct PolylineRun {
    QPolygonF points;
    bool first = false;
    bool last = false;
};

// The first element of the stretch that holds the first of the path's elements lying at or past X, for
// a path of one subpath whose elements run rightward.
int stretch_reaching(const QPainterPath& path, const PathFit& fit, qreal x) {
    int lo = 1;
    int hi = path.elementCount();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (fit.at(path, mid).x() < x)
            lo = mid + 1;
        else
            hi = mid;
    }
    while (lo > 1 && lo < path.elementCount() && path.elementAt(lo).type == QPainterPath::CurveToDataElement)
        --lo;
    return lo;
}

// The points of the column polyline of the path as FIT lands it (see column_polyline) that the
// stretches between two of its points reaching the columns FROM..TO keep, the whole where WHOLE; but
// for the whole, the path is of one subpath whose elements run rightward. A stretch's points follow
// from its own elements and the column of the point kept last, which is always the column its first
// element lands in, so those of the stretches out of reach are never worked out. The run is empty where
// no stretch reaches the columns.
PolylineRun polyline_run(const QPainterPath& path, const PathFit& fit, bool whole, qreal from, qreal to) {
    PolylineRun run;
    QPolygonF& out = run.points;
    const int n = path.elementCount();
    if (n == 0) return {{}, true, true};
    const int begin = whole ? 1 : stretch_reaching(path, fit, from);
    QPointF start = fit.at(path, begin - 1);
    // A point a column at most, and the two ends; the chart's paths run from their first point's column
    // to their last's.
    const qreal span = qAbs(fit.at(path, n - 1).x() - start.x());
    out.reserve(qCeil(whole ? span : std::min(span, to - from)) + 3);
    qreal column = std::floor(start.x()); // of the point kept last
    const auto keep = [&](QPointF point) {
        if (std::floor(point.x()) == column) return;
        out << point;
        column = std::floor(point.x());
    };
    if (n == 1 || path.elementAt(1).isMoveTo()) return {{start}, true, true};
    bool inside = false;
    for (int i = begin; i < n && !path.elementAt(i).isMoveTo(); ++i) {
        const bool curve = path.elementAt(i).isCurveTo() && i + 2 < n;
        const QPointF end = fit.at(path, curve ? i + 2 : i);
        qreal left = std::min(start.x(), end.x());
        qreal right = std::max(start.x(), end.x());
        QPointF first;
        QPointF second;
        if (curve) {
            first = fit.at(path, i);
            second = fit.at(path, i + 1);
            left = std::min({left, first.x(), second.x()});
            right = std::max({right, first.x(), second.x()});
        }
        if (!whole && (right < from || left > to)) {
            // Past the run: the rest of the polyline is not in it.
            if (inside) return run;
            column = std::floor(end.x());
            start = end;
            i += curve ? 2 : 0;
            continue;
        }
        if (!inside) {
            inside = true;
            run.first = i == 1;
            if (run.first) out << start;
        }
        if (curve) {
            // As few even steps of the parameter as keep each piece within the flatness of the curve
            // (a piece strays at most 3/4 of the control points' bend over the square of the count),
            // and no more than whole columns the curve crosses.
            const QPointF bend_start = start - 2 * first + second;
            const QPointF bend_end = first - 2 * second + end;
            const qreal bend = std::sqrt(std::max(QPointF::dotProduct(bend_start, bend_start),
                                                  QPointF::dotProduct(bend_end, bend_end)));
            const int columns = int(std::abs(std::floor(end.x()) - std::floor(start.x())));
            const int pieces =
                std::clamp(int(std::ceil(std::sqrt(0.75 * bend / kFlatness))), 1, std::max(columns, 1));
            for (int k = 1; k < pieces; ++k)
                keep(bezier_at(start, first, second, end, qreal(k) / pieces));
            i += 2;
        }
        start = end;
        keep(start);
    }
    // The last point is the path's end; a run that holds none of the points before it cannot tell
    // where it goes.
    if (out.isEmpty()) return {};
    run.last = true;
    if (out.last() == start) return run;
    if ((out.size() > 1 || !run.first) && std::floor(out.last().x()) == std::floor(start.x()))
        out.last() = start;
    else
        out << start;
    return run;
}

// Whether the run stands for its whole polyline in a painting of the columns FROM..TO with a line
// reaching REACH: a stroke takes the points from the one before the last lying short of the reach to
// the one after the first lying past it, and the fade one point either side of the columns.
bool stands_for_whole(const PolylineRun& run, qreal from, qreal to, qreal reach) {
    const auto before =
        std::count_if(run.points.begin(), run.points.end(), [&](QPointF p) { return p.x() < from - reach; });
    const auto after =
        std::count_if(run.points.begin(), run.points.end(), [&](QPointF p) { return p.x() > to + reach; });
    return (run.first || before >= 2) && (run.last || after >= 2);
}

} // namespace

QPolygonF column_polyline(const QPainterPath& fitted) {
    return polyline_run(fitted, {}, true, 0, 0).points;
}

int slot_count(const QPainterPath& line, const QPainterPath& second) {
    const qreal narrowest = narrowest_step(second, narrowest_step(line, 0));
    if (narrowest == 0) return 0;
    const int steps = int(std::round(1000 / narrowest));
    return steps >= 1 && std::abs(1000.0 / steps - narrowest) < 0.05 ? steps + 1 : 0;
}

int slot_shift(const SlotColumns& columns, qreal plot_width) {
    if (columns.count < 2) return 0;
    const SlotMap map(columns, QRectF(0, 0, plot_width, 1));
    return int(map.edge(columns.phase) - map.edge(columns.phase - 1));
}

qreal slot_drift(const SlotColumns& columns, const QRectF& plot) {
    return columns.count >= 2 ? SlotMap(columns, plot).drift() / columns.dpr : 0;
}

namespace {

// The fade's outline: under the line, down to the bottom; none for a line of fewer than two points.
void close_fill(ChartCurves& curves, qreal bottom) {
    if (curves.line.size() >= 2)
        curves.fill << curves.line << QPointF(curves.line.last().x(), bottom)
                    << QPointF(curves.line.first().x(), bottom);
}

} // namespace

ChartCurves fit_chart_curves(const QPainterPath& line, const QPainterPath& second, const QRectF& plot,
                             qreal bottom, const SlotColumns& columns) {
    const QRectF view(0, 0, 1000, 1000);
    const qreal drift = slot_drift(columns, plot);
    const auto fit = [&](const QPainterPath& path) {
        // Moved in place: the fitted path is its own, so this copies nothing.
        QPainterPath fitted = fit_chart_path(path, view, plot);
        fitted.translate(drift, 0);
        return fitted;
    };
    ChartCurves curves{column_polyline(fit(line)), column_polyline(fit(second)), {}, std::nullopt};
    close_fill(curves, bottom);
    return curves;
}

std::optional<ChartCurves> fit_chart_curves_near(const QPainterPath& line, const QPainterPath& second,
                                                 const QRectF& plot, qreal bottom, const SlotColumns& columns,
                                                 qreal reach, qreal from, qreal to) {
    if (columns.count < 2 || to - from > kFewColumns || !(plot.width() > 0)) return std::nullopt;
    const QTransform map = chart_path_map(QRectF(0, 0, 1000, 1000), plot);
    const PathFit fit{map.m11(), map.m22(), map.dx(), map.dy(), slot_drift(columns, plot)};
    // Two slots past the reach on either side hold the two points a stroke reads there, unless a gap
    // spans more: then a wider run.
    const qreal slot = plot.width() / (columns.count - 1);
    ChartCurves curves;
    for (const auto& [path, polyline] :
         {std::pair{&line, &curves.line}, std::pair{&second, &curves.second}}) {
        PolylineRun run;
        for (qreal margin = reach + 2 * slot + 2;; margin *= 4) {
            run = polyline_run(*path, fit, false, from - margin, to + margin);
            if (stands_for_whole(run, from, to, reach)) break;
        }
        *polyline = std::move(run.points);
    }
    close_fill(curves, bottom);
    return curves;
}

namespace {

// The columns, in device pixels from 0, that a tick from the record OLD to NEW repaints once the curves'
// image has moved left by the shift: those of each stretch of curve between two slots that is not the
// old one's moved on by a slot, grown by MARGIN, and the curves' first and last stretches; none when the
// new paths are not the old ones moved on (every stretch changed), which repaints the whole. The old
// record's stretches are taken from KNOWN where they were worked out for the same count, and the new
// record's are written to STRETCHES.
std::optional<QList<std::pair<int, int>>>
changed_columns(const MonitorChartData& old, const MonitorChartData& now, const SlotColumns& columns,
                const QRectF& plot, int margin, ChartStretches known, ChartStretches& stretches) {
    if (columns.count < 2) return std::nullopt;
    const SlotMap map(columns, plot);
    stretches.count = columns.count;
    // Spans in slots before the newest, older end first.
    std::vector<std::pair<qreal, qreal>> spans;
    bool kept = false;
    const std::array<std::pair<const QPainterPath*, const QPainterPath*>, 2> paths{
        std::pair{&old.linePath, &now.linePath}, std::pair{&old.secondPath, &now.secondPath}};
    for (std::size_t p = 0; p < paths.size(); ++p) {
        bool old_rising = false;
        const std::vector<ChartStretch> before = known.count == columns.count
                                                     ? std::move(known.paths[p])
                                                     : stretches_of(*paths[p].first, map, old_rising);
        stretches.paths[p] = stretches_of(*paths[p].second, map, stretches.rising[p]);
        const std::vector<ChartStretch>& after = stretches.paths[p];
        std::vector<bool> matched(before.size(), false);
        for (std::size_t k = 0; k < after.size(); ++k) {
            // A stretch moved on by one slot sits one place further on in the old path, or in the same
            // place while the minute is still filling; one found nowhere else is only painted again.
            auto was = before.end();
            for (const std::size_t place : {k + 1, k})
                if (was == before.end() && place < before.size() && moved_on(before[place], after[k]))
                    was = before.begin() + qsizetype(place);
            // The first and last stretches carry the line's ends and the fade's sides.
            if (was != before.end() && k > 0 && k + 1 < after.size()) {
                matched[std::size_t(was - before.begin())] = true;
                kept = true;
                continue;
            }
            if (was != before.end()) matched[std::size_t(was - before.begin())] = true;
            spans.emplace_back(after[k].from, after[k].to);
        }
        for (std::size_t k = 0; k < before.size(); ++k)
            if (!matched[k]) spans.emplace_back(before[k].from + 1, before[k].to + 1);
    }
    if (!kept) return std::nullopt;
    std::vector<std::pair<int, int>> columns_of;
    for (const auto& [from, to] : spans) {
        const qreal left = std::min(map.device_x(from), map.device_x(to));
        const qreal right = std::max(map.device_x(from), map.device_x(to));
        columns_of.emplace_back(int(std::floor(left)) - margin, int(std::ceil(right)) + margin);
    }
    std::sort(columns_of.begin(), columns_of.end());
    QList<std::pair<int, int>> merged;
    for (const auto& span : columns_of) {
        if (!merged.isEmpty() && span.first <= merged.last().second)
            merged.last().second = std::max(merged.last().second, span.second);
        else
            merged.append(span);
    }
    return merged;
}

} // namespace

void paint_chart_curves(QPainter& painter, const ChartCurves& curves, const ChartPlotLook& look, qreal top,
                        qreal bottom, qreal from, qreal to) {
    painter.setRenderHint(QPainter::Antialiasing);
    const Columns held{from, to};
    if (!curves.fill.isEmpty() && (look.fill_top.alpha() > 0 || look.fill_bottom.alpha() > 0))
        fill_under(painter, curves.line, curves.fill.last().y(), held, QLineF(0, top, 0, bottom), look);
    stroke(painter, curves.second, look.second_width, look.second_color, held);
    stroke(painter, curves.line, look.line_width, look.line_color, held);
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
    connect(this, &ChartPlot::lookChanged, this, &ChartPlot::repaint_whole);
    connect(this, &ChartPlot::frameChanged, this, [this] {
        grid_strip_ = QImage();
        update();
    });
    connect(this, &QQuickPaintedItem::fillColorChanged, this,
            [this] { setOpaquePainting(fillColor().alpha() == 255); });
}

namespace {

// Whether the paths hold the same elements, exactly: the toolkit's comparison works out a path's bounds
// first, which costs more than going through the elements.
bool same_path(const QPainterPath& a, const QPainterPath& b) {
    const int n = a.elementCount();
    if (n != b.elementCount() || a.fillRule() != b.fillRule()) return false;
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = a.elementAt(i);
        const QPainterPath::Element f = b.elementAt(i);
        if (e.type != f.type || e.x != f.x || e.y != f.y) return false;
    }
    return true;
}

} // namespace

// A record whose paths are the ones shown is not fitted or painted again; its marker only moves.
void ChartPlot::setChart(const MonitorChartData& chart) {
    const bool moved =
        !same_path(chart.linePath, chart_.linePath) || !same_path(chart.secondPath, chart_.secondPath);
    if (!moved && chart.dotX == chart_.dotX && chart.dotY == chart_.dotY && chart.hasDot == chart_.hasDot)
        return;
    const MonitorChartData old = std::exchange(chart_, chart);
    emit chartChanged();
    if (moved && !scroll_on(old)) {
        refit();
        return;
    }
    place_marker();
    emit fittedChanged();
    if (moved) update();
}

// A record that moves the minute on by one slot scrolls the curves' image; one that changes more than a
// third of the columns, or comes before the image was first painted, repaints it whole.
bool ChartPlot::scroll_on(const MonitorChartData& old) {
    // The stretches kept are the old record's; a return before the new one's are worked out keeps none.
    ChartStretches known = std::exchange(stretches_, {});
    if (whole_ || curves_image_.isNull()) return false;
    const int count = slot_count(chart_.linePath, chart_.secondPath);
    if (count < 2 || count != columns_.count) return false;
    SlotColumns next = columns_;
    ++next.phase;
    const int margin = int(std::ceil(std::max(look_.line_width, look_.second_width) * next.dpr)) + 2;
    const auto changed = changed_columns(old, chart_, next, plot_, margin, std::move(known), stretches_);
    if (!changed) return false;
    int painted = 0;
    for (const auto& [from, to] : *changed)
        painted += to - from;
    if (3 * painted > curves_image_.width()) return false;
    const int shift = slot_shift(next, plot_.width());
    columns_ = next;
    curves_fitted_ = false;
    shift_ += shift;
    for (auto& [from, to] : dirty_) {
        from -= shift;
        to -= shift;
    }
    dirty_ += *changed;
    return true;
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
    columns_.count = slot_count(chart_.linePath, chart_.secondPath);
    curves_fitted_ = false;
    place_marker();
    emit fittedChanged();
    repaint_whole();
}

const ChartCurves& ChartPlot::curves() const {
    if (curves_fitted_) return curves_;
    const std::optional<QPointF> marker = curves_.marker;
    curves_ = fit_chart_curves(chart_.linePath, chart_.secondPath, plot_, fade_bottom_, columns_);
    curves_.marker = marker;
    curves_fitted_ = true;
    return curves_;
}

// Where the curves' reach may begin, in the item: above it the image holds nothing. Between a scroll
// and the whole curves' fit, from their stretches, as a curve lies within its control points.
qreal ChartPlot::curves_top() const {
    qreal top = height();
    if (curves_fitted_ || stretches_.count == 0) {
        for (const QPolygonF* line : {&curves().line, &curves().second})
            if (!line->isEmpty()) top = std::min(top, line->boundingRect().top());
    } else {
        const qreal scale = plot_.height() / 1000;
        for (const std::vector<ChartStretch>& stretches : stretches_.paths)
            for (const ChartStretch& stretch : stretches)
                for (const qreal y : {stretch.shape[0], stretch.shape[2], stretch.shape[4], stretch.shape[5]})
                    top = std::min(top, plot_.top() + y * scale);
    }
    return std::max<qreal>(0, std::floor(top - std::max(look_.line_width, look_.second_width) - 1));
}

// The slots are laid on the device pixels of the window the chart is shown in.
void ChartPlot::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickPaintedItem::itemChange(change, value);
    if (change != ItemSceneChange && change != ItemDevicePixelRatioHasChanged) return;
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1;
    if (dpr == columns_.dpr) return;
    columns_.dpr = dpr;
    refit();
}

void ChartPlot::repaint_whole() {
    whole_ = true;
    update();
}

// The curves' image in line with the curves: painted whole after a change of size, look or device pixel
// ratio, or of more than a slot's move; else moved left by the pixels the slots moved and painted again
// only in the columns that changed.
void ChartPlot::bring_image_up_to_date() {
    const qreal dpr = columns_.dpr;
    const QSize size(qCeil(width() * dpr), qCeil(height() * dpr));
    if (curves_image_.size() != size) whole_ = true;
    if (whole_) {
        // Kept where it fits: a chart painted whole after a new scale reuses its memory.
        if (curves_image_.size() != size) curves_image_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
        curves_image_.setDevicePixelRatio(dpr);
        curves_image_.fill(Qt::transparent);
        QPainter painter(&curves_image_);
        paint_chart_curves(painter, curves(), look_, plot_.top(), fade_bottom_);
    } else if (shift_ != 0 || !dirty_.isEmpty()) {
        scroll_left(curves_image_, shift_);
        // Ticks between two frames may name the same columns: each is cleared and painted once, as a
        // pixel painted twice over is blended twice.
        std::sort(dirty_.begin(), dirty_.end());
        QList<std::pair<int, int>> held;
        for (const auto& [from, to] : std::as_const(dirty_)) {
            const int left = std::max(from, 0);
            const int right = std::min(to, size.width());
            if (left >= right) continue;
            if (!held.isEmpty() && left <= held.last().second)
                held.last().second = std::max(held.last().second, right);
            else
                held.append({left, right});
        }
        for (const auto& [from, to] : std::as_const(held))
            clear_columns(curves_image_, from, to);
        QPainter painter(&curves_image_);
        const qreal reach = std::max(look_.line_width, look_.second_width);
        for (const auto& [from, to] : std::as_const(held)) {
            const qreal left = from / dpr;
            const qreal right = to / dpr;
            const std::optional<ChartCurves> near =
                curves_fitted_ || !stretches_.rising[0] || !stretches_.rising[1]
                    ? std::nullopt
                    : fit_chart_curves_near(chart_.linePath, chart_.secondPath, plot_, fade_bottom_, columns_,
                                            reach, left, right);
            paint_chart_curves(painter, near ? *near : curves(), look_, plot_.top(), fade_bottom_, left,
                               right);
        }
    }
    whole_ = false;
    shift_ = 0;
    dirty_.clear();
}

void ChartPlot::restyle_marker() {
    sprites_ = marker_sprites(look_);
    marker_->update();
    emit lookChanged();
}

void ChartPlot::place_marker() {
    curves_.marker.reset();
    if (chart_.hasDot)
        curves_.marker = plot_.topLeft() + QPointF(plot_.width() * chart_.dotX + slot_drift(columns_, plot_),
                                                   plot_.height() * chart_.dotY);
    marker_->show_at(curves_.marker, &sprites_);
}

void ChartPlot::paint(QPainter* painter) {
    ChartFrame frame = frame_;
    frame.left = plot_.left();
    if (grid_strip_.isNull()) grid_strip_ = dashed_strip(frame_.width, frame_.color);
    paint_chart_frame(*painter, frame, grid_strip_);
    bring_image_up_to_date();
    // Nothing is drawn above the lines' reach: the rows from there down are all the image holds.
    const qreal top = curves_top();
    if (top >= height()) return;
    const qreal dpr = curves_image_.devicePixelRatio();
    const QRectF rows(0, top, width(), height() - top);
    painter->drawImage(rows, curves_image_, QRectF(rows.topLeft() * dpr, rows.size() * dpr));
}

} // namespace kes::ui::globals

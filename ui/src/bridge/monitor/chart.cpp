#include "bridge/monitor/chart.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "bridge/monitor/texts.h"
#include "i18n/numbers.h"

namespace kes::ui::bridge::monitor {

namespace {

constexpr double kBox = 1000.0;

std::vector<double> smooth_once(const std::vector<double>& v) {
    const std::size_t n = v.size();
    std::vector<double> w(n);
    w[0] = (2 * v[0] + v[1]) / 3;
    for (std::size_t i = 1; i + 1 < n; ++i)
        w[i] = (2 * v[i] + v[i - 1] + v[i + 1]) * 0.25;
    w[n - 1] = (3 * v[n - 1] + v[n - 2]) * 0.25;
    return w;
}

// A coordinate kept to hundredths of a unit, as the chart's figures have always been given, so a
// chart draws what it drew from them.
double hundredths(double v) {
    return std::round(v * 100) / 100;
}

// Zero at a peak, a trough or a flat side, else the harmonic mean of the neighbouring secants.
double tangent(double before, double after) {
    if (before * after <= 0) return 0;
    return 2 / (1 / before + 1 / after);
}

} // namespace

std::vector<double> smooth(const std::vector<double>& values) {
    if (values.size() <= 2) return values;
    return smooth_once(smooth_once(values));
}

std::vector<Point> to_points(const std::vector<Reading>& readings, std::size_t slot_count, double scale) {
    const double step = kBox / static_cast<double>(std::max<std::size_t>(slot_count, 2) - 1);
    const std::size_t n = readings.size();
    std::vector<double> xs;
    std::vector<double> ys;
    xs.reserve(n);
    ys.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!readings[i]) continue;
        xs.push_back(kBox - step * static_cast<double>(n - 1 - i));
        ys.push_back(std::min(scale, std::max(0.0, *readings[i])));
    }
    ys = smooth(ys);
    std::vector<Point> points;
    points.reserve(xs.size());
    for (std::size_t k = 0; k < xs.size(); ++k)
        points.push_back({xs[k], (1 - ys[k] / scale) * kBox});
    return points;
}

namespace {

// The positions of the path's elements, in the order curve() adds them.
std::vector<QPointF> curve_positions(const std::vector<Point>& points) {
    const std::size_t n = points.size();
    std::vector<QPointF> out;
    out.reserve(1 + 3 * (n - 1));
    out.emplace_back(hundredths(points[0].x), hundredths(points[0].y));
    if (n == 1) return out;
    if (n == 2) {
        out.emplace_back(hundredths(points[1].x), hundredths(points[1].y));
        return out;
    }
    std::vector<double> d(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double dx = points[i + 1].x - points[i].x;
        d[i] = dx == 0 ? 0 : (points[i + 1].y - points[i].y) / dx;
    }
    std::vector<double> m(n);
    m[0] = d[0];
    m[n - 1] = d[n - 2];
    for (std::size_t i = 1; i + 1 < n; ++i)
        m[i] = tangent(d[i - 1], d[i]);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const Point& a = points[i];
        const Point& b = points[i + 1];
        const double h = (b.x - a.x) / 3;
        out.emplace_back(hundredths(a.x + h), hundredths(a.y + m[i] * h));
        out.emplace_back(hundredths(b.x - h), hundredths(b.y - m[i + 1] * h));
        out.emplace_back(hundredths(b.x), hundredths(b.y));
    }
    return out;
}

QPainterPath curve_through(const std::vector<QPointF>& at) {
    QPainterPath out;
    // A move and three elements a segment, so the path grows without being copied.
    out.reserve(int(at.size()));
    out.moveTo(at[0]);
    if (at.size() == 2) out.lineTo(at[1]);
    for (std::size_t i = 1; i + 2 < at.size(); i += 3)
        out.cubicTo(at[i], at[i + 1], at[i + 2]);
    return out;
}

// PATH made the curve through POINTS: in place where it was one through as many points (the same
// elements, only moved), which costs a fraction of adding the elements again.
void remake_curve(QPainterPath& path, const std::vector<Point>& points) {
    if (points.empty()) {
        path = QPainterPath();
        return;
    }
    const std::vector<QPointF> at = curve_positions(points);
    if (path.elementCount() != int(at.size())) {
        path = curve_through(at);
        return;
    }
    for (std::size_t i = 0; i < at.size(); ++i)
        path.setElementPositionAt(int(i), at[i].x(), at[i].y());
}

} // namespace

QPainterPath curve(const std::vector<Point>& points) {
    return curve_through(curve_positions(points));
}

namespace {

constexpr double kAutoScaleHeadroom = 1.15;

// The largest value from 0 up; no number at all is passed over.
double largest(const std::vector<double>& values) {
    double top = 0;
    for (double value : values)
        if (!std::isnan(value) && value > top) top = value;
    return top;
}

std::vector<double> present(const std::vector<Reading>& readings) {
    std::vector<double> values;
    values.reserve(readings.size());
    for (const Reading& reading : readings)
        if (reading) values.push_back(*reading);
    return values;
}

double peak_of(const ChartHistory& history) {
    double peak = 0;
    for (const auto& series : history.series())
        peak = std::max(peak, largest(present(series)));
    return peak;
}

double scale_of(const ChartHistory& history) {
    if (!history.auto_scale()) return std::max(history.floor(), std::numeric_limits<double>::min());
    double top = 0;
    for (const auto& series : history.series())
        top = std::max(top, largest(smooth(present(series))));
    const double scaled = kAutoScaleHeadroom * top;
    return std::isnan(scaled) ? history.floor() : std::max(history.floor(), scaled);
}

std::string caption(const ChartHistory& history, double peak, i18n::Lang lang) {
    switch (history.kind()) {
    case ChartKind::Percent:
        return history.auto_scale() ? std::string() : i18n::format_fixed(history.floor(), 0, lang) + "%";
    case ChartKind::Temperature:
        return history.auto_scale() ? std::string() : i18n::format_fixed(history.floor(), 0, lang) + " °C";
    default:
        if (!(peak > 0)) return {};
        return i18n::render(
            i18n::Msg::text("peak {value}").set_string("value", rate_per_second_text(peak, lang)), lang);
    }
}

} // namespace

ChartHistory::ChartHistory(bool auto_scale, double floor, std::size_t series_count, ChartKind kind)
    : auto_scale_(auto_scale), floor_(floor), kind_(kind), series_(series_count) {
    for (auto& ring : series_)
        ring.reserve(kCapacity);
}

void ChartHistory::push(std::size_t series, Reading reading) {
    std::vector<Reading>& ring = series_[series];
    if (ring.size() == kCapacity) ring.erase(ring.begin());
    ring.push_back(reading);
}

void ChartHistory::clear() {
    for (auto& ring : series_)
        ring.clear();
}

namespace {

// The fields' paths and dot made those of the history, the paths in place where they can be.
void remake_chart(const ChartHistory& history, ChartFields& fields) {
    const auto& series = history.series();
    const double scale = scale_of(history);
    std::size_t slot_count = 0;
    for (const auto& ring : series)
        slot_count = std::max(slot_count, ring.size());

    const std::vector<Point> points = to_points(series[0], slot_count, scale);
    remake_curve(fields.line_path, points);
    fields.has_dot = !points.empty();
    fields.dot_x = fields.has_dot ? static_cast<float>(points.back().x / 1000) : 0;
    fields.dot_y = fields.has_dot ? static_cast<float>(points.back().y / 1000) : 0;
    if (series.size() > 1)
        remake_curve(fields.second_path, to_points(series[1], slot_count, scale));
    else
        fields.second_path = QPainterPath();
}

} // namespace

ChartFields update_chart(const ChartHistory& history, i18n::Lang lang) {
    ChartFields fields;
    remake_chart(history, fields);
    fields.label = caption(history, peak_of(history), lang);
    return fields;
}

// The caption is written again only for a new language or peak.
const ChartFields& ChartCache::chart(const ChartHistory& history, i18n::Lang lang) {
    if (lang_ == lang && series_ == history.series()) return fields_;
    remake_chart(history, fields_);
    const double peak = peak_of(history);
    if (lang_ != lang || peak_ != peak) fields_.label = caption(history, peak, lang);
    lang_ = lang;
    peak_ = peak;
    series_ = history.series();
    return fields_;
}

} // namespace kes::ui::bridge::monitor

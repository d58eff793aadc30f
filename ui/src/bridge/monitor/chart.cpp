#include "bridge/monitor/chart.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

#include "bridge/monitor/texts.h"
#include "i18n/numbers.h"

namespace kes::ui::bridge::monitor {

namespace {

constexpr double kBox = 1000.0;

// One pass of the average over V, in place: each value's left neighbour is carried as it was.
void smooth_once(std::vector<double>& v) {
    const std::size_t n = v.size();
    double before = v[0];
    v[0] = (2 * v[0] + v[1]) / 3;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double here = v[i];
        v[i] = (2 * here + before + v[i + 1]) * 0.25;
        before = here;
    }
    v[n - 1] = (3 * v[n - 1] + before) * 0.25;
}

// Two passes of a three-point average; the first value keeps 2 parts of 3, the last 3 parts of 4.
std::vector<double> smoothed(std::vector<double> values) {
    if (values.size() <= 2) return values;
    smooth_once(values);
    smooth_once(values);
    return values;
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

namespace {

// Each present reading's x: the newest at x = 1000, the others a slot apart to its left.
std::vector<double> xs_of(const std::vector<Reading>& readings, std::size_t slot_count) {
    const double step = kBox / static_cast<double>(std::max<std::size_t>(slot_count, 2) - 1);
    const std::size_t n = readings.size();
    std::vector<double> xs;
    xs.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        if (readings[i]) xs.push_back(kBox - step * static_cast<double>(n - 1 - i));
    return xs;
}

// Each present reading's y, smoothed, 0 at the bottom and the scale at the top.
std::vector<double> ys_of(const std::vector<Reading>& readings, double scale) {
    std::vector<double> ys;
    ys.reserve(readings.size());
    for (const Reading& reading : readings)
        if (reading) ys.push_back(std::min(scale, std::max(0.0, *reading)));
    ys = smoothed(std::move(ys));
    for (double& y : ys)
        y = (1 - y / scale) * kBox;
    return ys;
}

// The number of elements curve() gives for N points: a move, then a line or three a segment.
std::size_t element_count(std::size_t n) {
    return n <= 2 ? n : 1 + 3 * (n - 1);
}

// LAYOUT made the one of points at XS: the segments' widths and the elements' xs, rounded as the
// elements' coordinates are; no ys are kept for it yet.
void lay_out(CurveLayout& layout, std::vector<double> xs) {
    layout.xs = std::move(xs);
    layout.element_ys.clear();
    const std::vector<double>& x = layout.xs;
    const std::size_t n = x.size();
    layout.widths.assign(n > 0 ? n - 1 : 0, 0);
    for (std::size_t i = 0; i + 1 < n; ++i)
        layout.widths[i] = x[i + 1] - x[i];
    layout.element_xs.clear();
    layout.element_xs.reserve(element_count(n));
    if (n == 0) return;
    layout.element_xs.push_back(hundredths(x[0]));
    if (n == 2) layout.element_xs.push_back(hundredths(x[1]));
    if (n <= 2) return;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double h = layout.widths[i] / 3;
        layout.element_xs.push_back(hundredths(x[i] + h));
        layout.element_xs.push_back(hundredths(x[i + 1] - h));
        layout.element_xs.push_back(hundredths(x[i + 1]));
    }
}

// The ys of the path's elements, in the order curve() adds them, for points at the slots' xs.
std::vector<double> element_ys(const CurveLayout& layout, const std::vector<double>& ys) {
    const std::size_t n = ys.size();
    std::vector<double> out;
    out.reserve(element_count(n));
    out.push_back(hundredths(ys[0]));
    if (n == 2) out.push_back(hundredths(ys[1]));
    if (n <= 2) return out;
    // The secant of segment I, and each point's tangent from the secants either side, worked out as
    // the segments are walked.
    const auto secant = [&](std::size_t i) {
        const double dx = layout.widths[i];
        return dx == 0 ? 0 : (ys[i + 1] - ys[i]) / dx;
    };
    double d_here = secant(0);
    double m_here = d_here;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const bool last = i + 2 == n;
        const double d_next = last ? d_here : secant(i + 1);
        const double m_next = last ? d_here : tangent(d_here, d_next);
        const double h = layout.widths[i] / 3;
        out.push_back(hundredths(ys[i] + m_here * h));
        out.push_back(hundredths(ys[i + 1] - m_next * h));
        out.push_back(hundredths(ys[i + 1]));
        d_here = d_next;
        m_here = m_next;
    }
    return out;
}

QPainterPath curve_through(const std::vector<double>& xs, const std::vector<double>& ys) {
    QPainterPath out;
    // A move and three elements a segment, so the path grows without being copied.
    out.reserve(int(xs.size()));
    out.moveTo(xs[0], ys[0]);
    if (xs.size() == 2) out.lineTo(xs[1], ys[1]);
    for (std::size_t i = 1; i + 2 < xs.size(); i += 3)
        out.cubicTo(xs[i], ys[i], xs[i + 1], ys[i + 1], xs[i + 2], ys[i + 2]);
    return out;
}

// The same double to the last bit: a zero keeps its sign.
bool same(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// PATH made the curve through the points at the layout's xs and YS: in place where it was one through
// as many points, moving only the elements that moved, which costs a fraction of adding them again; a
// stretch of the minute that stays as it was leaves its elements, and a path left whole stays shared.
// The layout keeps the ys the path's elements were given, so a path still at its xs is compared with
// those rather than read back.
void remake_curve(QPainterPath& path, CurveLayout& layout, const std::vector<double>& ys) {
    if (ys.empty()) {
        path = QPainterPath();
        layout.element_ys.clear();
        return;
    }
    const std::vector<double>& xs = layout.element_xs;
    std::vector<double> at = element_ys(layout, ys);
    if (path.elementCount() != int(at.size())) {
        path = curve_through(xs, at);
    } else if (layout.element_ys.size() == at.size()) {
        for (std::size_t i = 0; i < at.size(); ++i)
            if (!same(layout.element_ys[i], at[i])) path.setElementPositionAt(int(i), xs[i], at[i]);
    } else {
        for (std::size_t i = 0; i < at.size(); ++i) {
            const QPainterPath::Element& e = path.elementAt(int(i));
            if (!same(e.x, xs[i]) || !same(e.y, at[i])) path.setElementPositionAt(int(i), xs[i], at[i]);
        }
    }
    layout.element_ys = std::move(at);
}

} // namespace

QPainterPath curve(const std::vector<Point>& points) {
    std::vector<double> xs;
    std::vector<double> ys;
    for (const Point& point : points) {
        xs.push_back(point.x);
        ys.push_back(point.y);
    }
    CurveLayout layout;
    lay_out(layout, std::move(xs));
    return curve_through(layout.element_xs, element_ys(layout, ys));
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

// The largest reading of a rate chart, which its caption names; 0 for the others, whose captions name none.
double peak_of(const ChartHistory& history) {
    if (history.kind() != ChartKind::Rate) return 0;
    double peak = 0;
    for (const auto& series : history.series())
        peak = std::max(peak, largest(present(series)));
    return peak;
}

double scale_of(const ChartHistory& history) {
    if (!history.auto_scale()) return std::max(history.floor(), std::numeric_limits<double>::min());
    double top = 0;
    for (const auto& series : history.series())
        top = std::max(top, largest(smoothed(present(series))));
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

// Whether the readings stand at the slots the curve's xs were worked out for.
bool same_layout(const CurveLayout& layout, const std::vector<Reading>& readings, std::size_t slot_count) {
    if (layout.slot_count != slot_count || layout.present.size() != readings.size()) return false;
    for (std::size_t i = 0; i < readings.size(); ++i)
        if (layout.present[i] != readings[i].has_value()) return false;
    return true;
}

// The curve of one ring made that of its readings, its slots worked out again only where they moved;
// answers its newest point's y, none without a point.
std::optional<double> remake_series(QPainterPath& path, CurveLayout& layout,
                                    const std::vector<Reading>& readings, std::size_t slot_count,
                                    double scale) {
    if (!same_layout(layout, readings, slot_count)) {
        layout.slot_count = slot_count;
        layout.present.assign(readings.size(), false);
        for (std::size_t i = 0; i < readings.size(); ++i)
            layout.present[i] = readings[i].has_value();
        lay_out(layout, xs_of(readings, slot_count));
    }
    const std::vector<double> ys = ys_of(readings, scale);
    remake_curve(path, layout, ys);
    if (ys.empty()) return std::nullopt;
    return ys.back();
}

// The fields' paths and dot made those of the history, the paths in place where they can be.
void remake_chart(const ChartHistory& history, ChartFields& fields, std::array<CurveLayout, 2>& layouts) {
    const auto& series = history.series();
    const double scale = scale_of(history);
    std::size_t slot_count = 0;
    for (const auto& ring : series)
        slot_count = std::max(slot_count, ring.size());

    const std::optional<double> newest_y =
        remake_series(fields.line_path, layouts[0], series[0], slot_count, scale);
    fields.has_dot = newest_y.has_value();
    fields.dot_x = fields.has_dot ? static_cast<float>(layouts[0].xs.back() / 1000) : 0;
    fields.dot_y = fields.has_dot ? static_cast<float>(*newest_y / 1000) : 0;
    if (series.size() > 1)
        remake_series(fields.second_path, layouts[1], series[1], slot_count, scale);
    else
        fields.second_path = QPainterPath();
}

} // namespace

ChartFields update_chart(const ChartHistory& history, i18n::Lang lang) {
    ChartFields fields;
    std::array<CurveLayout, 2> layouts;
    remake_chart(history, fields, layouts);
    fields.label = caption(history, peak_of(history), lang);
    return fields;
}

// The caption is written again only for a new language or peak.
const ChartFields& ChartCache::chart(const ChartHistory& history, i18n::Lang lang) {
    if (lang_ == lang && series_ == history.series()) return fields_;
    remake_chart(history, fields_, layouts_);
    const double peak = peak_of(history);
    if (lang_ != lang || peak_ != peak) fields_.label = caption(history, peak, lang);
    lang_ = lang;
    peak_ = peak;
    series_ = history.series();
    return fields_;
}

} // namespace kes::ui::bridge::monitor

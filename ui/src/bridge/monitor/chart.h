#pragma once
// The Live monitor's one-minute charts: each card's reading history and the paths the chart component
// draws in a 1000 × 1000 view box (y grows downward), with the dot at the newest reading and the
// caption at the top of the scale. The paths are handed over as geometry, not as text to be read back.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QPainterPath>

#include "i18n/msg.h"

namespace kes::ui::bridge::monitor {

struct Point {
    double x = 0;
    double y = 0;
};

using Reading = std::optional<double>;

// A move to the first point and a monotone cubic curve through the rest (a straight line for two). The
// points must not be empty.
QPainterPath curve(const std::vector<Point>& points);

enum class ChartKind : std::uint8_t { Percent = 0, Temperature = 1, Rate = 2 };

// The minute of one card: one or two rings of at most 60 readings, oldest first.
class ChartHistory {
public:
    static constexpr std::size_t kCapacity = 60;

    ChartHistory(bool auto_scale, double floor, std::size_t series_count, ChartKind kind);

    // A full ring drops its oldest reading first.
    void push(std::size_t series, Reading reading);
    void clear();

    bool auto_scale() const { return auto_scale_; }
    double floor() const { return floor_; }
    ChartKind kind() const { return kind_; }
    const std::vector<std::vector<Reading>>& series() const { return series_; }

private:
    bool auto_scale_;
    double floor_;
    ChartKind kind_;
    std::vector<std::vector<Reading>> series_;
};

// Where a ring's points stand across the box (its slots) and what its curve's elements take from that
// alone: a minute that moves on keeps its slots, so these are worked out again only when they move.
struct CurveLayout {
    std::size_t slot_count = 0;
    std::vector<bool> present;  // each reading's
    std::vector<double> xs;     // each point's
    std::vector<double> widths; // each segment's
    std::vector<double> element_xs;
    std::vector<double> element_ys; // those last given to the curve made at these xs, if any
};

// What the chart puts into its card.
struct ChartFields {
    QPainterPath line_path;
    QPainterPath second_path;
    float dot_x = 0;
    float dot_y = 0;
    bool has_dot = false;
    std::string label;
};

ChartFields update_chart(const ChartHistory& history, i18n::Lang lang);

// The chart of one card's history as last built, built again only once the readings or the language
// differ from those it was built from: a card whose readings stay as they were (a flat minute, or none)
// costs a look at its readings a tick rather than its paths made again. Built again, the paths are moved
// in place where they keep their points' count, as they do once the minute is full, which costs a
// fraction of making them anew, and only the elements that moved are written; the xs of slots that stay
// are worked out once. The fields are those update_chart gives.
class ChartCache {
public:
    const ChartFields& chart(const ChartHistory& history, i18n::Lang lang);

private:
    std::optional<i18n::Lang> lang_;
    std::optional<double> peak_;
    std::vector<std::vector<Reading>> series_;
    std::array<CurveLayout, 2> layouts_;
    ChartFields fields_;
};

} // namespace kes::ui::bridge::monitor

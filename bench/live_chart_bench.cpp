// The Live monitor's charts once a second: one chart frame (its paths fitted and painted into the
// chart's one image as its painted item does), and one page tick of all seven cards (the bridge's
// paths built from full minutes, then every chart's frame); each beside its peer, the same readings
// drawn by QPainter as straight polylines into the same image. Then the bridge's part of a tick alone:
// a new reading for every series of the seven full minutes, the charts kept by the page (their paths
// moved in place) beside the same charts built anew. Last the chart items' part: the seven items given
// each tick's records and painted, scrolling their curves, beside the same items painted whole each tick.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bridge/monitor/chart.h"
#include "bridge/monitor/page.h"
#include "globals/chart_plot.h"
#include "paired.h"

namespace {

using kes::ui::bridge::monitor::ChartFields;
using kes::ui::bridge::monitor::ChartHistory;
using kes::ui::bridge::monitor::ChartKind;
using kes::ui::globals::ChartPlotLook;
namespace globals = kes::ui::globals;

// A chart of a wide card: 360 px less the insets, less the caption and the baseline.
constexpr qreal kPlotWidth = 311;
constexpr qreal kPlotHeight = 131;

const ChartPlotLook kLook{2,
                          QColor(0x6b, 0xd3, 0xff),
                          1.5,
                          QColor(0xbd, 0xc8, 0xd5, 178),
                          QColor(0x6b, 0xd3, 0xff, 66),
                          QColor(0x6b, 0xd3, 0xff, 0)};

// The chart item's image: the plot grown by the line's half width, and 3 px more below for the fade.
struct ChartImage {
    QImage image{int(kPlotWidth + 2), int(kPlotHeight + 4), QImage::Format_ARGB32_Premultiplied};
};

void paint_chart(ChartImage& chart, const ChartFields& fields) {
    chart.image.fill(Qt::transparent);
    const qreal bottom = chart.image.height();
    const globals::ChartCurves curves = globals::fit_chart_curves(
        fields.line_path, fields.second_path, QRectF(1, 1, kPlotWidth, kPlotHeight), bottom);
    QPainter painter(&chart.image);
    globals::paint_chart_curves(painter, curves, kLook, 1, bottom);
}

ChartHistory full_minute(bool auto_scale, double floor, std::size_t series, ChartKind kind, double phase) {
    ChartHistory history(auto_scale, floor, series, kind);
    for (int i = 0; i < int(ChartHistory::kCapacity); ++i)
        for (std::size_t s = 0; s < series; ++s)
            history.push(s, floor * (0.5 + 0.4 * std::sin(i / 5.0 + phase + double(s))));
    return history;
}

// A busy disk's minute, as the made-up desktop of bench/idle_cost.sh reads and writes: two rates that
// swing apart on a swinging load, so the line turns at most readings.
ChartHistory busy_disk_minute() {
    ChartHistory history(true, 1048576, 2, ChartKind::Rate);
    const auto wave = [](double t, double period, double phase) {
        return std::sin(2 * M_PI * t / period + phase);
    };
    for (int t = 0; t < int(ChartHistory::kCapacity); ++t) {
        const double load = 0.5 + 0.25 * wave(t, 9, 0) + 0.1 * wave(t, 2.3, 0);
        history.push(0, 40e6 * load * (1 + 0.8 * wave(t, 5, 1)));
        history.push(1, 25e6 * load * (1 + 0.8 * wave(t, 7, 2)));
    }
    return history;
}

std::array<ChartHistory, 7> page_histories() {
    return {full_minute(false, 100, 1, ChartKind::Percent, 0.0),
            full_minute(false, 100, 1, ChartKind::Percent, 0.5),
            full_minute(true, 1048576, 2, ChartKind::Rate, 1.0),
            full_minute(true, 262144, 2, ChartKind::Rate, 1.5),
            full_minute(false, 100, 1, ChartKind::Temperature, 2.0),
            full_minute(false, 100, 2, ChartKind::Percent, 2.5),
            full_minute(false, 100, 1, ChartKind::Percent, 3.0)};
}

// The peer: each series' present readings as a polyline across the plot, the first one's area filled
// under it, with no smoothing and no text between, up to the floor or the largest reading.
void draw_polylines(ChartImage& chart, const ChartHistory& history) {
    double scale = history.floor();
    for (const auto& readings : history.series())
        for (const auto& reading : readings)
            if (reading) scale = std::max(scale, *reading);
    chart.image.fill(Qt::transparent);
    QPainter painter(&chart.image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (std::size_t s = 0; s < history.series().size(); ++s) {
        const auto& readings = history.series()[s];
        QPolygonF line;
        for (std::size_t i = 0; i < readings.size(); ++i)
            if (readings[i])
                line << QPointF(1 + kPlotWidth * double(i) / double(ChartHistory::kCapacity - 1),
                                1 + kPlotHeight * (1 - *readings[i] / scale));
        if (s == 0 && !line.isEmpty()) {
            QPolygonF area = line;
            area << QPointF(line.last().x(), kPlotHeight + 4) << QPointF(line.first().x(), kPlotHeight + 4);
            QLinearGradient fade(0, 1, 0, kPlotHeight + 4);
            fade.setColorAt(0, kLook.fill_top);
            fade.setColorAt(1, kLook.fill_bottom);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fade);
            painter.drawPolygon(area);
        }
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(s == 0 ? kLook.line_color : kLook.second_color,
                            s == 0 ? kLook.line_width : kLook.second_width));
        painter.drawPolyline(line);
    }
}

// The records of each of the seven charts for TICKS ticks after their minutes filled.
std::array<std::vector<kes::ui::globals::MonitorChartData>, 7> page_ticks(int ticks) {
    std::array<ChartHistory, 7> histories = page_histories();
    std::array<std::vector<kes::ui::globals::MonitorChartData>, 7> records;
    for (int tick = 0; tick < ticks; ++tick)
        for (std::size_t card = 0; card < histories.size(); ++card) {
            ChartHistory& history = histories[card];
            for (std::size_t s = 0; s < history.series().size(); ++s)
                history.push(s, history.floor() * (0.5 + 0.4 * std::sin(tick / 5.0 + double(card + s))));
            records[card].push_back(kes::ui::bridge::monitor::chart_record(
                kes::ui::bridge::monitor::update_chart(history, kes::i18n::Lang::En)));
        }
    return records;
}

// A chart item as a wide card lays it out, with its frame.
std::unique_ptr<globals::ChartPlot> chart_item() {
    auto plot = std::make_unique<globals::ChartPlot>();
    plot->setSize(QSizeF(kPlotWidth + 2, kPlotHeight + 4));
    plot->setPlot(QRectF(1, 1, kPlotWidth, kPlotHeight));
    plot->setFadeBottom(kPlotHeight + 4);
    plot->setLineColor(kLook.line_color);
    plot->setSecondColor(kLook.second_color);
    plot->setFillTop(kLook.fill_top);
    plot->setFillBottom(kLook.fill_bottom);
    plot->setGridRows({33, 66, 99});
    plot->setBaselineRow(kPlotHeight + 1);
    plot->setFrameWidth(kPlotWidth);
    plot->setFrameColor(QColor(255, 255, 255, 20));
    return plot;
}

// Seven chart items, each given its next record and painted as the scene graph paints it, scrolling
// its curves; or with a change of look there and back first, so each is painted whole.
struct PageItems {
    std::array<std::unique_ptr<globals::ChartPlot>, 7> plots;
    const std::array<std::vector<kes::ui::globals::MonitorChartData>, 7>* records;
    QImage image{int(kPlotWidth + 2), int(kPlotHeight + 4), QImage::Format_ARGB32_Premultiplied};
    std::size_t tick = 0;

    explicit PageItems(const std::array<std::vector<kes::ui::globals::MonitorChartData>, 7>& ticks)
        : records(&ticks) {
        for (auto& plot : plots)
            plot = chart_item();
        // The first records are painted whole by either side.
        tick_all(false);
    }

    // Each side a function of its own, for a profile to tell them apart.
    [[gnu::noinline]] void scroll() { tick_all(false); }
    [[gnu::noinline]] void paint_whole() { tick_all(true); }

    void tick_all(bool whole) {
        tick = (tick + 1) % (*records)[0].size();
        for (std::size_t card = 0; card < plots.size(); ++card) {
            globals::ChartPlot& plot = *plots[card];
            plot.setChart((*records)[card][tick]);
            if (whole) {
                plot.setLineWidth(3);
                plot.setLineWidth(2);
            }
            image.fill(QColor(0x1c, 0x20, 0x25));
            QPainter painter(&image);
            plot.paint(&painter);
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const std::array<ChartHistory, 7> histories = page_histories();
    const ChartFields fields = kes::ui::bridge::monitor::update_chart(histories[2], kes::i18n::Lang::En);
    ChartImage one;
    kes::bench::paired("Live monitor, one chart frame", {"chart", [&] { paint_chart(one, fields); }},
                       {"QPainter polylines", [&] { draw_polylines(one, histories[2]); }});
    const ChartHistory busy = busy_disk_minute();
    const ChartFields busy_fields = kes::ui::bridge::monitor::update_chart(busy, kes::i18n::Lang::En);
    kes::bench::paired("Live monitor, one busy disk's chart frame",
                       {"chart", [&] { paint_chart(one, busy_fields); }},
                       {"QPainter polylines", [&] { draw_polylines(one, busy); }});
    std::array<ChartImage, 7> charts;
    kes::bench::paired("Live monitor, one page tick of seven charts",
                       {"charts",
                        [&] {
                            for (std::size_t card = 0; card < histories.size(); ++card)
                                paint_chart(charts[card], kes::ui::bridge::monitor::update_chart(
                                                              histories[card], kes::i18n::Lang::En));
                        }},
                       {"QPainter polylines", [&] {
                            for (std::size_t card = 0; card < histories.size(); ++card)
                                draw_polylines(charts[card], histories[card]);
                        }});
    std::array<ChartHistory, 7> kept_histories = page_histories();
    std::array<ChartHistory, 7> built_histories = page_histories();
    std::array<kes::ui::bridge::monitor::ChartCache, 7> caches;
    // Each run moves every minute on by a reading that differs from the last.
    const auto move_on = [](std::array<ChartHistory, 7>& histories, int& tick) {
        ++tick;
        for (ChartHistory& history : histories)
            for (std::size_t s = 0; s < history.series().size(); ++s)
                history.push(s, history.floor() * (0.5 + 0.4 * std::sin(tick / 5.0 + double(s))));
    };
    // The page hands each chart's paths on and holds them till the next tick, as the shown record does.
    std::array<ChartFields, 7> held;
    int kept_tick = 0;
    int built_tick = 0;
    kes::bench::paired("Live monitor, the bridge's seven charts moved on by a reading",
                       {"kept charts",
                        [&] {
                            move_on(kept_histories, kept_tick);
                            for (std::size_t card = 0; card < kept_histories.size(); ++card)
                                held[card] = caches[card].chart(kept_histories[card], kes::i18n::Lang::En);
                        }},
                       {"built anew", [&] {
                            move_on(built_histories, built_tick);
                            for (const ChartHistory& history : built_histories)
                                kes::bench::keep(
                                    kes::ui::bridge::monitor::update_chart(history, kes::i18n::Lang::En));
                        }});
    const auto records = page_ticks(240);
    PageItems scrolled(records);
    PageItems whole(records);
    kes::bench::paired("Live monitor, the seven chart items given a tick's records and painted",
                       {"scrolled", [&] { scrolled.scroll(); }},
                       {"painted whole", [&] { whole.paint_whole(); }});
    return 0;
}

// The Live monitor's charts once a second: one chart frame (its paths fitted and painted into the
// layer images as the chart's painted items do), and one page tick of all seven cards (the bridge's
// paths built from full minutes, then every chart's frame); each beside its peer, the same readings
// drawn by QPainter as straight polylines into the same images.

#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "bridge/monitor/chart.h"
#include "globals/chart_path.h"
#include "paired.h"

namespace {

using kes::ui::bridge::monitor::ChartFields;
using kes::ui::bridge::monitor::ChartHistory;
using kes::ui::bridge::monitor::ChartKind;
using kes::ui::globals::ChartPathLook;
namespace globals = kes::ui::globals;

// A chart of a wide card: 360 px less the insets, less the caption and the baseline.
constexpr qreal kPlotWidth = 311;
constexpr qreal kPlotHeight = 131;

struct Layer {
    QImage image;
    ChartPathLook look;
};

struct ChartLayers {
    Layer area{QImage(int(kPlotWidth), int(kPlotHeight + 3), QImage::Format_ARGB32_Premultiplied),
               {0, Qt::transparent, QColor(0x6b, 0xd3, 0xff, 66), QColor(0x6b, 0xd3, 0xff, 0), 0, false}};
    Layer second{QImage(int(kPlotWidth + 1.5), int(kPlotHeight + 1.5), QImage::Format_ARGB32_Premultiplied),
                 {1.5, QColor(0xbd, 0xc8, 0xd5, 178), Qt::transparent, Qt::transparent, 0, true}};
    Layer line{QImage(int(kPlotWidth + 2), int(kPlotHeight + 2), QImage::Format_ARGB32_Premultiplied),
               {2, QColor(0x6b, 0xd3, 0xff), Qt::transparent, Qt::transparent, 0, true}};
};

void paint_layer(Layer& layer, const QPainterPath& path, qreal view_height) {
    layer.image.fill(Qt::transparent);
    const qreal inset = layer.look.stroke_width / 2;
    const QSizeF size = layer.image.size();
    const QRectF box(inset, inset, size.width() - 2 * inset, size.height() - 2 * inset);
    const QPainterPath fitted =
        globals::pixel_polyline(globals::fit_chart_path(path, QRectF(0, 0, 1000, view_height), box));
    QPainter painter(&layer.image);
    globals::paint_chart_path(painter, fitted, size, layer.look);
}

void paint_chart(ChartLayers& layers, const ChartFields& fields) {
    paint_layer(layers.area, fields.area_path, 1000 * (kPlotHeight + 3) / kPlotHeight);
    if (fields.second_path.elementCount() > 0) paint_layer(layers.second, fields.second_path, 1000);
    paint_layer(layers.line, fields.line_path, 1000);
}

ChartHistory full_minute(bool auto_scale, double floor, std::size_t series, ChartKind kind, double phase) {
    ChartHistory history(auto_scale, floor, series, kind);
    for (int i = 0; i < int(ChartHistory::kCapacity); ++i)
        for (std::size_t s = 0; s < series; ++s)
            history.push(s, floor * (0.5 + 0.4 * std::sin(i / 5.0 + phase + double(s))));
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

// The peer: each series' present readings as a polyline across the line layer, the first one's area
// filled under it, with no smoothing and no text between.
void draw_polylines(ChartLayers& layers, const ChartHistory& history) {
    const double scale = history.floor();
    for (Layer* layer : {&layers.area, &layers.second, &layers.line})
        layer->image.fill(Qt::transparent);
    for (std::size_t s = 0; s < history.series().size(); ++s) {
        const auto& readings = history.series()[s];
        QPolygonF line;
        for (std::size_t i = 0; i < readings.size(); ++i)
            if (readings[i])
                line << QPointF(kPlotWidth * double(i) / double(ChartHistory::kCapacity - 1),
                                kPlotHeight * (1 - *readings[i] / scale));
        Layer& layer = s == 0 ? layers.line : layers.second;
        QPainter painter(&layer.image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(layer.look.stroke_color, layer.look.stroke_width));
        painter.drawPolyline(line);
        if (s != 0 || line.isEmpty()) continue;
        QPainter area(&layers.area.image);
        area.setRenderHint(QPainter::Antialiasing);
        area.setPen(Qt::NoPen);
        QLinearGradient fade(0, 0, 0, kPlotHeight);
        fade.setColorAt(0, layers.area.look.fill_top);
        fade.setColorAt(1, layers.area.look.fill_bottom);
        area.setBrush(fade);
        line << QPointF(line.last().x(), kPlotHeight) << QPointF(line.first().x(), kPlotHeight);
        area.drawPolygon(line);
    }
}

} // namespace

int main() {
    const std::array<ChartHistory, 7> histories = page_histories();
    const ChartFields fields = kes::ui::bridge::monitor::update_chart(histories[2], kes::i18n::Lang::En);
    ChartLayers one;
    kes::bench::paired("Live monitor, one chart frame", {"chart", [&] { paint_chart(one, fields); }},
                       {"QPainter polylines", [&] { draw_polylines(one, histories[2]); }});
    std::array<ChartLayers, 7> layers;
    kes::bench::paired("Live monitor, one page tick of seven charts",
                       {"charts",
                        [&] {
                            for (std::size_t card = 0; card < histories.size(); ++card)
                                paint_chart(layers[card], kes::ui::bridge::monitor::update_chart(
                                                              histories[card], kes::i18n::Lang::En));
                        }},
                       {"QPainter polylines", [&] {
                            for (std::size_t card = 0; card < histories.size(); ++card)
                                draw_polylines(layers[card], histories[card]);
                        }});
    return 0;
}

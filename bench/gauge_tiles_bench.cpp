// The Home gauge at rest: the 50 ms steps of its dial after a new processor reading, each making again, for
// each of the five arc layers, the tiles the arc's moving end passes from their full sweep's pixels, as
// the dial's painted item does. Its peers: the same tiles each painted whole, and the same five arcs
// stroked whole by QPainter into one image of the dial's box, as a plain painted shape would redraw them
// each step.

#include <QColor>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <vector>

#include "globals/gauge_arc_tiles.h"
#include "paired.h"

namespace {

namespace globals = kes::ui::globals;

struct Layer {
    qreal width;
    QColor from;
    QColor to;
};

// The dial's layers at 264 px: stroke width, and the colour at each end of the gradient.
std::vector<Layer> layers() {
    const QColor primary(0x2a, 0x8c, 0xff);
    std::vector<Layer> out;
    for (const auto& [width, alpha] : {std::pair{26, 18}, {21, 28}, {17, 43}, {14, 61}}) {
        QColor c = primary;
        c.setAlpha(alpha);
        out.push_back({qreal(width), c, c});
    }
    out.push_back({12, QColor(0x7c, 0xc4, 0xff), primary});
    return out;
}

// A layer's tiles and their pixels at the full sweep, laid and painted once, as the item does when placed.
struct LaidLayer {
    Layer layer;
    std::vector<globals::ArcTile> tiles;
    std::vector<QImage> full;
    std::vector<std::vector<float>> angles;
};

LaidLayer lay(const Layer& layer, QPointF at) {
    const globals::ArcLook whole = globals::arc_look(264, 240, layer.width, 1, layer.from, layer.to);
    LaidLayer laid{layer, globals::arc_tiles(whole, at), {}, {}};
    for (const globals::ArcTile& t : laid.tiles) {
        QImage full(globals::kArcTile, globals::kArcTile, QImage::Format_ARGB32_Premultiplied);
        if (!globals::paint_arc_tile(full, QPointF(t.corner) - at, whole)) full = QImage();
        laid.full.push_back(full);
        laid.angles.emplace_back();
    }
    return laid;
}

// The tiles of each layer made again by one step of the dial from one sweep to the next: from their
// full sweep's pixels, as the item does, or each painted whole.
void step(std::vector<LaidLayer>& all, qreal from, qreal to, QPointF at, bool from_full) {
    QImage whole(globals::kArcTile, globals::kArcTile, QImage::Format_ARGB32_Premultiplied);
    for (LaidLayer& laid : all) {
        const Layer& layer = laid.layer;
        const globals::ArcLook before = globals::arc_look(264, from, layer.width, 1, layer.from, layer.to);
        const globals::ArcLook after = globals::arc_look(264, to, layer.width, 1, layer.from, layer.to);
        const globals::TouchedSpan span = globals::touched_span(before.end, after.end, after, at);
        for (std::size_t i = 0; i < laid.tiles.size(); ++i) {
            if (!globals::arc_tile_touched(laid.tiles[i], span)) continue;
            if (from_full)
                globals::arc_tile_image(laid.tiles[i], laid.full[i], laid.angles[i], at, after);
            else
                globals::paint_arc_tile(whole, QPointF(laid.tiles[i].corner) - at, after);
        }
    }
}

// The five arcs of the given sweep stroked whole into the dial's box.
void stroke_whole(QImage& box, const std::vector<Layer>& all, qreal sweep) {
    box.fill(Qt::transparent);
    QPainter painter(&box);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ring(box.width() / 2.0 - 112, box.height() / 2.0 - 112, 224, 224);
    for (const Layer& layer : all) {
        QLinearGradient gradient(QPointF(0, box.height()), QPointF(box.width(), 0));
        gradient.setColorAt(0, layer.from);
        gradient.setColorAt(1, layer.to);
        painter.setPen(QPen(QBrush(gradient), layer.width, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(ring, -150 * 16, int(-sweep * 16));
    }
}

// A reading that moved the load from 12 % to 15 %: six steps, the sweep eased as the dial does.
constexpr qreal kEased[] = {0, 0.4, 0.7319, 0.9, 0.97, 0.9897, 1};
qreal sweep_at(int i) {
    return 240 * (0.12 + 0.03 * kEased[i]);
}

} // namespace

int main() {
    const QPointF at(412, 96);
    std::vector<LaidLayer> all;
    for (const Layer& layer : layers())
        all.push_back(lay(layer, at));
    QImage box(264 + 26, 264 + 26, QImage::Format_ARGB32_Premultiplied);
    const std::vector<Layer> plain = layers();
    const auto steps = [&](bool from_full) {
        for (int i = 0; i + 1 < 7; ++i)
            step(all, sweep_at(i), sweep_at(i + 1), at, from_full);
    };
    const auto reading = kes::bench::paired("gauge, one reading's six steps", {"tiles", [&] { steps(true); }},
                                            {"QPainter strokes", [&] {
                                                 for (int i = 0; i + 1 < 7; ++i)
                                                     stroke_whole(box, plain, sweep_at(i + 1));
                                             }});
    kes::bench::paired("gauge, one reading's six steps",
                       {"tiles from their full sweep", [&] { steps(true); }},
                       {"tiles painted whole", [&] { steps(false); }});
    std::printf("gauge, a step: tiles %s, QPainter strokes %s; a second at one reading a second: tiles %s\n",
                kes::bench::shown_time(reading.a_seconds / 6).c_str(),
                kes::bench::shown_time(reading.b_seconds / 6).c_str(),
                kes::bench::shown_time(reading.a_seconds).c_str());
    return 0;
}

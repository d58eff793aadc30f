// The Home gauge at rest: one 50 ms step of its dial after a new processor reading, which repaints, for
// each of the five arc layers, the tiles the arc's moving end passes, as the dial's painted item does.

#include <benchmark/benchmark.h>

#include <QColor>
#include <QImage>

#include <vector>

#include "globals/gauge_arc_tiles.h"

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

struct LaidLayer {
    Layer layer;
    std::vector<globals::ArcTile> tiles; // laid once, as the item lays them when placed
};

// The tiles of each layer repainted by one step of the dial from one sweep to the next.
void step(const std::vector<LaidLayer>& all, qreal from, qreal to, QPointF at, QImage& tile) {
    for (const LaidLayer& laid : all) {
        const Layer& layer = laid.layer;
        const globals::ArcLook before = globals::arc_look(264, from, layer.width, 1, layer.from, layer.to);
        const globals::ArcLook after = globals::arc_look(264, to, layer.width, 1, layer.from, layer.to);
        for (const globals::ArcTile& t : laid.tiles) {
            if (!globals::arc_tile_touched(t, before.end, after.end, after)) continue;
            benchmark::DoNotOptimize(globals::paint_arc_tile(tile, QPointF(t.corner) - at, after));
        }
    }
}

// Six steps of a reading that moved the load from 12 % to 15 %, the sweep eased as the dial does.
void BM_GaugeReadingStep(benchmark::State& state) {
    const QPointF at(412, 96);
    std::vector<LaidLayer> all;
    for (const Layer& layer : layers())
        all.push_back({layer, globals::arc_tiles(
                                  globals::arc_look(264, 240, layer.width, 1, layer.from, layer.to), at)});
    QImage tile(globals::kArcTile, globals::kArcTile, QImage::Format_ARGB32_Premultiplied);
    const qreal eased[] = {0, 0.4, 0.7319, 0.9, 0.97, 0.9897, 1};
    for (auto _ : state) {
        for (int i = 0; i + 1 < 7; ++i)
            step(all, 240 * (0.12 + 0.03 * eased[i]), 240 * (0.12 + 0.03 * eased[i + 1]), at, tile);
    }
}
BENCHMARK(BM_GaugeReadingStep);

} // namespace

BENCHMARK_MAIN();

#pragma once
// Whether a focus ring is drawn whole in a picture of its window: the middle of each of its four edges,
// inside its 3 px border, shows the ring's colour, so no clip or window edge has cut that edge off.

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QStringList>

#include <cmath>

namespace focus_ring {

// The edges cut off ("top", "bottom", "left", "right"), joined; empty when the ring is whole.
inline QString cut_edges(const QImage& shot, const QQuickItem* ring) {
    if (!ring) return "no ring";
    const QRectF box = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
    const int mid_x = int(std::floor(box.center().x()));
    const int mid_y = int(std::floor(box.center().y()));
    const struct {
        const char* edge;
        QPoint at;
    } edges[] = {{"top", {mid_x, int(std::floor(box.top())) + 1}},
                 {"bottom", {mid_x, int(std::ceil(box.bottom())) - 2}},
                 {"left", {int(std::floor(box.left())) + 1, mid_y}},
                 {"right", {int(std::ceil(box.right())) - 2, mid_y}}};
    QStringList cut;
    for (const auto& [edge, at] : edges) {
        const QColor seen = shot.rect().contains(at) ? shot.pixelColor(at) : QColor();
        const bool ring_colour =
            seen.isValid() &&
            std::abs(seen.red() - 0x6b) + std::abs(seen.green() - 0xd3) + std::abs(seen.blue() - 0xff) < 60;
        if (!ring_colour) cut << edge;
    }
    return cut.join(", ");
}

} // namespace focus_ring

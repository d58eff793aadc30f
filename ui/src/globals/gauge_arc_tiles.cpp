#include "gauge_arc_tiles.h"

#include <QLineF>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTransformNode>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

#include "gauge_paths.h"

namespace kes::ui::globals {
namespace {

constexpr qreal kDegrees = 180 / M_PI;
constexpr qreal kStart = 150;

// The angle of p about the centre, from the arc's start, clockwise on screen, in [0, 360).
qreal from_start(QPointF p, QPointF centre) {
    const qreal t = std::atan2(p.y() - centre.y(), p.x() - centre.x()) * kDegrees - kStart;
    return t < 0 ? t + 360 : t;
}

QPointF on_ring(const ArcLook& look, qreal t) {
    const qreal a = (t + kStart) / kDegrees;
    return look.centre + look.radius * QPointF(std::cos(a), std::sin(a));
}

// How far, as an angle seen from the centre, the stroke's cap and its blurred edge reach past an end:
// the cap is a disc on the ring, and so is what its edge blurs.
qreal cap_reach(const ArcLook& look) {
    const qreal disc = look.half_width + 1.5;
    if (disc >= look.radius) return 360;
    return std::asin(disc / look.radius) * kDegrees;
}

// The angles from the start a box spans, those past the middle of the gap at the bottom (300°) read as
// negative, before the start: first ≤ last. A box across the gap's middle, 60° from either end,
// reads as wholly past the end; one holding the centre spans every angle.
void angular_span(const QRectF& box, QPointF centre, qreal& first, qreal& last) {
    if (box.contains(centre)) {
        first = -360;
        last = 360;
        return;
    }
    qreal low = 360, high = -360;
    for (QPointF c : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()}) {
        const qreal t = from_start(c, centre);
        low = std::min(low, t > 300 ? t - 360 : t);
        high = std::max(high, t > 300 ? t - 360 : t);
    }
    first = high - low > 180 ? 300 : low;
    last = high - low > 180 ? 300 : high;
}

// The stroke's colour, unpremultiplied, on the 0..255 scale, at the two ends of the gradient.
struct Ends {
    float from[4];
    float to[4];
};

// Each colour read once: each channel read on its own is a call.
Ends ends_of(const ArcLook& look) {
    const QRgb from = look.from.rgba(), to = look.to.rgba();
    return {{float(qRed(from)), float(qGreen(from)), float(qBlue(from)), float(qAlpha(from))},
            {float(qRed(to)), float(qGreen(to)), float(qBlue(to)), float(qAlpha(to))}};
}

// One premultiplied pixel at the given gradient position (0 at the lower left corner) and coverage.
QRgb shade(const Ends& ends, float along, float coverage) {
    float c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = ends.from[i] + (ends.to[i] - ends.from[i]) * along;
    const float alpha = c[3] * coverage;
    const float scale = alpha / 255;
    return qRgba(int(c[0] * scale + 0.5f), int(c[1] * scale + 0.5f), int(c[2] * scale + 0.5f),
                 int(alpha + 0.5f));
}

// A premultiplied pixel at the given coverage.
QRgb faded(QRgb pixel, float coverage) {
    const auto part = [coverage](int c) { return int(float(c) * coverage + 0.5f); };
    return qRgba(part(qRed(pixel)), part(qGreen(pixel)), part(qBlue(pixel)), part(qAlpha(pixel)));
}

// The stroke's premultiplied pixels by their coverage and their place in the box.
struct Ink {
    explicit Ink(const ArcLook& look)
        : ends(ends_of(look)), solid(qPremultiply(look.from.rgba())), plain(look.from == look.to),
          box(look.box), half_width(look.half_width), most(std::min<qreal>(1, 2 * look.half_width)) {
        // Past the ends, a pixel this far from both cap centres is not covered at all.
        const qreal cap_out = look.half_width + 0.5 + 1e-6;
        cap_out2 = cap_out * cap_out;
    }

    // None at or below no coverage; a stroke thinner than a pixel covers no pixel wholly.
    QRgb at(QPointF p, qreal coverage) const {
        coverage = std::min(most, coverage);
        if (coverage <= 0) return 0;
        if (plain) return coverage >= 1 ? solid : faded(solid, float(coverage));
        const qreal along = std::clamp((p.x() + box - p.y()) / (2 * box), 0.0, 1.0);
        return shade(ends, float(along), float(coverage));
    }

    Ends ends;
    QRgb solid;
    bool plain;
    qreal box;
    qreal half_width;
    qreal most;
    qreal cap_out2 = 0;
};

} // namespace

// A layer's end cap at its look: worked out once a frame, not once for each tile the end stops in.
struct GaugeArcTiles::EndCap {
    explicit EndCap(const ArcLook& look)
        : ink(look), stop(on_ring(look, look.end)), reach(look.half_width + 0.5) {
        const qreal within = reach - 1 - 1e-6;
        if (within > 0) most_within2 = within * within;
        if (ink.plain) most = ink.at(QPointF(), ink.most);
    }

    Ink ink;
    QPointF stop;
    qreal reach = 0;
    // Nearer the stop than this (squared), a pixel is covered the most, with no root taken; the
    // margin keeps rounding from letting one through that the distance would cover less.
    qreal most_within2 = -1;
    QRgb most = 0; // that pixel, for a plain stroke
};

namespace {

// A pixel off the sweep, covered by the nearer of the two round caps if by either.
QRgb cap_pixel(const Ink& ink, QPointF p, QPointF start, QPointF end) {
    const QPointF a = p - start, b = p - end;
    const qreal nearest2 = std::min(QPointF::dotProduct(a, a), QPointF::dotProduct(b, b));
    if (nearest2 >= ink.cap_out2) return 0;
    return ink.at(p, ink.half_width + 0.5 - std::sqrt(nearest2));
}

// The angle from the arc's start of each pixel centre of the tile, row by row, those past the middle
// of the gap at the bottom (300°) read as negative, as angular_span reads them.
std::vector<float> arc_tile_angles(const ArcTile& tile, QPointF at, const ArcLook& look) {
    std::vector<float> angles(kArcTile * kArcTile);
    const QPointF origin = QPointF(tile.corner) - at;
    for (int y = 0; y < kArcTile; ++y) {
        for (int x = 0; x < kArcTile; ++x) {
            const qreal t = from_start(QPointF(origin.x() + x + 0.5, origin.y() + y + 0.5), look.centre);
            angles[std::size_t(y * kArcTile + x)] = float(t > 300 ? t - 360 : t);
        }
    }
    return angles;
}

// A premultiplied pixel drawn over another as the raster engine draws one image over another.
inline QRgb over(QRgb top, QRgb below) {
    const uint alpha = qAlpha(top);
    if (alpha == 255 || below == 0) return top;
    if (alpha == 0) return below;
    // Each channel c becomes (t + (t >> 8) + 0x80) >> 8 for t = c * rest, two channels at a time: no
    // channel's sum reaches the next one's bits.
    const uint rest = 255 - alpha;
    const auto two = [rest](uint pair) {
        const uint t = (pair & 0xff00ff) * rest;
        return ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    };
    return top + (two(below) | (two(below >> 8) << 8));
}

// A row's pixels up to an end as one run: along a row the angle only grows or only falls, since no
// tile holds the centre or crosses the gap's middle. Sets the run's first pixel and the one after it.
void run_to_end(const float* row, float end, int& first, int& after) {
    const bool first_in = row[0] <= end;
    // The first pixel on the other side of the end's ray, if any.
    int other = kArcTile;
    if ((row[kArcTile - 1] <= end) != first_in) {
        int low = 0;
        while (other - low > 1) {
            const int middle = (low + other) / 2;
            ((row[middle] <= end) == first_in ? low : other) = middle;
        }
    }
    first = first_in ? 0 : other;
    after = first_in ? other : kArcTile;
}

// The angles from the arc's start of the centres of the image's covered pixels, whose top left pixel
// corner lies at origin in the box's pixels, as angular_span reads them. No sweep shows a pixel the full
// sweep leaves empty, so only these pixels of a tile can ever change.
void covered_span(const QImage& full, QPointF origin, QPointF centre, qreal& first, qreal& last) {
    int left = kArcTile, top = kArcTile, right = -1, bottom = -1;
    for (int y = 0; y < kArcTile; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(full.constScanLine(y));
        for (int x = 0; x < kArcTile; ++x) {
            if (line[x] == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return;
    angular_span(QRectF(origin + QPointF(left + 0.5, top + 0.5), QSizeF(right - left, bottom - top)), centre,
                 first, last);
}

} // namespace

ArcLook arc_look(qreal size, qreal sweep, qreal stroke_width, qreal dpr, const QColor& from,
                 const QColor& to) {
    ArcLook look;
    look.box = (size + stroke_width) * dpr;
    look.centre = QPointF(look.box / 2, look.box / 2);
    look.radius = 112 * size / 264 * dpr;
    look.half_width = stroke_width / 2 * dpr;
    look.from = from;
    look.to = to;
    if (!(sweep > 0)) return look;
    const QPoint end = gauge_arc_end(float(sweep));
    const qreal t = from_start(QPointF(end), QPointF(13200, 13200));
    // An end rounded back onto the start reads just short of 360: nothing to draw.
    look.end = t > 300 ? 0 : t;
    return look;
}

bool paint_arc_tile(QImage& image, QPointF origin, const ArcLook& look) {
    image.fill(Qt::transparent);
    if (look.end <= 0 || look.half_width <= 0) return false;
    const qreal inner = std::max<qreal>(0, look.radius - look.half_width - 1);
    const qreal outer = look.radius + look.half_width + 1;
    const QPointF start = on_ring(look, 0);
    const QPointF end = on_ring(look, look.end);
    const Ink ink(look);
    // Along the sweep, a pixel this far inside both edges is covered the most, with no root taken; the
    // margin keeps rounding from ever letting one through that the distance would cover less.
    constexpr qreal kMargin = 1e-6;
    const qreal full_low = std::max<qreal>(0, look.radius - look.half_width + 0.5 + kMargin);
    const qreal full_high = std::max<qreal>(0, look.radius + look.half_width - 0.5 - kMargin);
    const qreal full_low2 = full_low * full_low, full_high2 = full_high * full_high;
    // Whether a pixel lies along the sweep: an image wholly before its start, past its end or between
    // them answers for all its pixels; one the start's or the end's ray crosses asks on which side of
    // that ray a pixel lies, exactly while the image spans less than a right angle.
    qreal first = 0, last = 0;
    angular_span(QRectF(origin + QPointF(0.5, 0.5), QSizeF(image.width() - 1, image.height() - 1)),
                 look.centre, first, last);
    const bool narrow = last - first < 90;
    const bool none_along = last < 0 || first > look.end;
    const bool ask_start = first<0, ask_end = last> look.end;
    const QPointF to_start = start - look.centre, to_end = end - look.centre;
    const auto along_sweep = [&](QPointF v) {
        if (none_along) return false;
        if (!narrow) return from_start(v + look.centre, look.centre) <= look.end;
        if (ask_start && to_start.x() * v.y() - to_start.y() * v.x() < 0) return false;
        return !ask_end || to_end.x() * v.y() - to_end.y() * v.x() <= 0;
    };
    bool covered = false;
    for (int y = 0; y < image.height(); ++y) {
        const qreal py = origin.y() + y + 0.5;
        const qreal dy = py - look.centre.y();
        if (dy * dy > outer * outer) continue;
        // The pixels of the row inside the outer edge.
        const qreal half_chord = std::sqrt(outer * outer - dy * dy);
        const int left = std::max(0, int(std::floor(look.centre.x() - half_chord - origin.x())));
        const int right =
            std::min(image.width() - 1, int(std::ceil(look.centre.x() + half_chord - origin.x())));
        // And those wholly inside the inner edge, skipped: along most rows they are most of the span.
        int hole_first = right + 1, hole_last = right;
        if (dy * dy < inner * inner) {
            const qreal hole_chord = std::sqrt(inner * inner - dy * dy);
            hole_first = std::max(left, int(std::floor(look.centre.x() - hole_chord - origin.x() - 0.5)) + 1);
            hole_last = std::min(right, int(std::ceil(look.centre.x() + hole_chord - origin.x() - 0.5)) - 1);
        }
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = left; x <= right; ++x) {
            if (x == hole_first && hole_first <= hole_last) {
                x = hole_last;
                continue;
            }
            const qreal px = origin.x() + x + 0.5;
            const qreal dx = px - look.centre.x();
            const qreal r2 = dx * dx + dy * dy;
            if (r2 < inner * inner || r2 > outer * outer) continue;
            QRgb pixel = 0;
            if (!along_sweep(QPointF(dx, dy)))
                pixel = cap_pixel(ink, QPointF(px, py), start, end);
            else if (r2 <= full_low2 || r2 >= full_high2)
                pixel =
                    ink.at(QPointF(px, py), look.half_width + 0.5 - std::abs(std::sqrt(r2) - look.radius));
            else
                pixel = ink.at(QPointF(px, py), ink.most);
            line[x] = pixel;
            covered = covered || pixel != 0;
        }
    }
    return covered;
}

std::vector<ArcTile> arc_tiles(const ArcLook& look, QPointF at) {
    std::vector<ArcTile> tiles;
    const qreal reach = cap_reach(look);
    const qreal inner = look.radius - look.half_width - 1;
    const qreal outer = look.radius + look.half_width + 1;
    const int left = int(std::floor(at.x() / kArcTile)), top = int(std::floor(at.y() / kArcTile));
    const int right = int(std::floor((at.x() + look.box) / kArcTile));
    const int bottom = int(std::floor((at.y() + look.box) / kArcTile));
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            const QPoint corner(column * kArcTile, row * kArcTile);
            const QRectF box(QPointF(corner) - at, QSizeF(kArcTile, kArcTile));
            const QPointF nearest(std::clamp(look.centre.x(), box.left(), box.right()),
                                  std::clamp(look.centre.y(), box.top(), box.bottom()));
            qreal far = 0;
            const QPointF corners[] = {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()};
            for (QPointF c : corners)
                far = std::max(far, QLineF(c, look.centre).length());
            if (QLineF(nearest, look.centre).length() > outer || far < inner) continue;
            ArcTile tile;
            tile.corner = corner;
            angular_span(box, look.centre, tile.first, tile.last);
            if (tile.last < -reach || tile.first > 240 + reach) continue;
            tiles.push_back(tile);
        }
    }
    return tiles;
}

// A pixel before the start is always nearer the start's cap than the end's, and one along both sweeps
// is covered the same by either: only those from the nearer end on can change, and the start's cap
// where the arc appears or goes. Past the farther end, a pixel lies beyond the middle of the two ends
// and so nearer the farther end's cap than the other's: it can change only within the farther cap's
// disc.
TouchedSpan touched_span(qreal from, qreal to, const ArcLook& look, QPointF at) {
    const qreal reach = cap_reach(look);
    const qreal nearer = std::min(from, to);
    const qreal far = std::max(from, to);
    return {nearer > 0 ? nearer : -reach, far + reach, far, at + on_ring(look, far), look.half_width + 1.5};
}

bool arc_tile_touched(const ArcTile& tile, const TouchedSpan& span) {
    if (tile.first > span.high || tile.last < span.low) return false;
    if (tile.first <= span.far) return true;
    const QRectF box(QPointF(tile.corner), QSizeF(kArcTile, kArcTile));
    const QPointF nearest(std::clamp(span.far_cap.x(), box.left(), box.right()),
                          std::clamp(span.far_cap.y(), box.top(), box.bottom()));
    const QPointF apart = nearest - span.far_cap;
    return QPointF::dotProduct(apart, apart) < span.cap_radius * span.cap_radius;
}

// Along the sweep, and before its start where the full sweep's pixels are its start cap, the tile's
// pixels are the full sweep's; past the end, none but the end's cap. The stroke is as wide on either
// side of the end's ray, so no edge needs smoothing there. A pixel past the end is nearer the end's
// cap than the start's, so only the end's cap is worked out.
QImage arc_tile_image(const ArcTile& tile, const QImage& full, std::vector<float>& angles, QPointF at,
                      const ArcLook& look) {
    if (full.isNull() || look.end <= 0 || tile.first > look.end + cap_reach(look)) return {};
    if (tile.last <= look.end) return full;
    if (angles.empty()) angles = arc_tile_angles(tile, at, look);
    QImage image(kArcTile, kArcTile, QImage::Format_ARGB32_Premultiplied);
    const float end = float(look.end);
    auto* bits = reinterpret_cast<QRgb*>(image.bits());
    const auto* from = reinterpret_cast<const QRgb*>(full.constBits());
    const float* angle = angles.data();
    bool covered = false;
    for (int y = 0; y < kArcTile; ++y) {
        QRgb* line = bits + y * kArcTile;
        const QRgb* source = from + y * kArcTile;
        int in_first = 0, in_end = 0;
        run_to_end(angle + y * kArcTile, end, in_first, in_end);
        std::fill(line, line + in_first, QRgb(0));
        std::copy(source + in_first, source + in_end, line + in_first);
        std::fill(line + in_end, line + kArcTile, QRgb(0));
        for (int x = in_first; x < in_end && !covered; ++x)
            covered = source[x] != 0;
    }
    // The end's cap: its disc, row by row, past the end.
    const Ink ink(look);
    const QPointF origin = QPointF(tile.corner) - at;
    const QPointF stop = on_ring(look, look.end);
    const qreal r = look.half_width + 0.5;
    const int top = std::max(0, int(std::floor(stop.y() - r - origin.y() - 0.5)));
    const int bottom = std::min(kArcTile - 1, int(std::ceil(stop.y() + r - origin.y() - 0.5)));
    for (int y = top; y <= bottom; ++y) {
        const qreal py = origin.y() + y + 0.5;
        const qreal dy = py - stop.y();
        if (dy * dy >= r * r) continue;
        const qreal half_chord = std::sqrt(r * r - dy * dy);
        const int left = std::max(0, int(std::floor(stop.x() - half_chord - origin.x() - 0.5)));
        const int right = std::min(kArcTile - 1, int(std::ceil(stop.x() + half_chord - origin.x() - 0.5)));
        QRgb* line = bits + y * kArcTile;
        const float* row = angle + y * kArcTile;
        for (int x = left; x <= right; ++x) {
            if (row[x] <= end) continue;
            const QPointF p(origin.x() + x + 0.5, py);
            const QPointF v = p - stop;
            const qreal d2 = QPointF::dotProduct(v, v);
            if (d2 >= ink.cap_out2) continue;
            line[x] = ink.at(p, r - std::sqrt(d2));
            covered = covered || line[x] != 0;
        }
    }
    if (!covered) return {};
    return image;
}

QString GaugeArcLayer::commands() const {
    return gauge_arc_path(float(sweep_));
}

void GaugeArcLayer::setSweep(qreal sweep) {
    own_sweep_ = true;
    take_sweep(sweep);
}

void GaugeArcLayer::follow(qreal sweep) {
    if (!own_sweep_) take_sweep(sweep);
}

void GaugeArcLayer::take_sweep(qreal sweep) {
    if (sweep == sweep_) return;
    sweep_ = sweep;
    emit sweepChanged();
}

void GaugeArcLayer::setStrokeWidth(qreal width) {
    if (width == stroke_width_) return;
    stroke_width_ = width;
    emit lookChanged();
}

void GaugeArcLayer::setStrokeColor(const QColor& color) {
    if (color == from_) return;
    from_ = color;
    emit lookChanged();
}

void GaugeArcLayer::setStrokeEndColor(const QColor& color) {
    if (to_set_ && color == to_) return;
    to_ = color;
    to_set_ = true;
    emit lookChanged();
}

// Images drawn one over another, in order: where one covers anything, that image; none, null.
QImage GaugeArcTiles::drawn_over(const std::vector<QImage>& images) {
    const QImage* only = nullptr;
    int covering = 0;
    for (const QImage& image : images) {
        if (image.isNull()) continue;
        only = &image;
        ++covering;
    }
    if (covering <= 1) return only ? *only : QImage();
    QImage image(kArcTile, kArcTile, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (const QImage& each : images)
        if (!each.isNull()) painter.drawImage(0, 0, each);
    return image;
}

// What drawing each part's arc_tile_image over the last shows.
QImage GaugeArcTiles::shown_image_layer_by_layer(Tile& tile, const std::vector<ArcLook>& looks) const {
    std::vector<QImage> images;
    for (const Part& part : tile.parts)
        images.push_back(arc_tile_image(part.place, part.full, tile.angles, laid_layers_[part.layer].at,
                                        looks[part.layer]));
    return drawn_over(images);
}

// How each part shows at its layer's end, and whether one pass composes them: it does where the parts
// that stop in the tile stop at one end, as the dial's do.
GaugeArcTiles::Showing GaugeArcTiles::classify(const Tile& tile, const std::vector<ArcLook>& looks) {
    Showing showing;
    for (const Part& part : tile.parts) {
        const ArcLook& look = looks[part.layer];
        if (part.full.isNull() || look.end <= 0 || part.place.first > look.end + cap_reach(look)) {
            showing.shows.push_back(Shows::nothing);
        } else if (part.place.last <= look.end) {
            showing.shows.push_back(Shows::whole);
            showing.passing = &part;
            ++showing.passing_parts;
        } else {
            if (showing.widest && look.end != showing.end) showing.one_pass = false;
            showing.shows.push_back(Shows::to_end);
            showing.end = look.end;
            if (!showing.widest || look.half_width > looks[showing.widest->layer].half_width)
                showing.widest = &part;
        }
    }
    // A part that shows nothing would still be in the full sweep's pixels, which the tile shows up to
    // the end and, where several parts pass it whole, everywhere.
    for (std::size_t i = 0; i < tile.parts.size(); ++i) {
        const Part& part = tile.parts[i];
        if (showing.shows[i] != Shows::nothing || part.full.isNull()) continue;
        if (showing.widest ? looks[part.layer].end != showing.end : showing.passing_parts > 1)
            showing.one_pass = false;
    }
    return showing;
}

// No end stops in the tile: the one part that passes it, or every part's full sweep.
QImage GaugeArcTiles::shown_without_end(const Tile& tile, const Showing& showing) {
    if (showing.passing_parts == 0) return {};
    if (showing.passing_parts == 1) return showing.passing->full;
    return tile.full;
}

// Each row up to the end shows every part's full sweep; past it, the parts that pass the whole tile,
// one over another. Says where each row's pixels past the end lie.
GaugeArcTiles::PastRuns GaugeArcTiles::fill_rows(QImage& image, const Tile& tile, const Showing& showing) {
    PastRuns past_runs{};
    auto* bits = reinterpret_cast<QRgb*>(image.bits());
    const auto* along = reinterpret_cast<const QRgb*>(tile.full.constBits());
    // The parts that pass the whole tile, one over another in order; most often one part or none.
    const auto fill_past = [&tile, &showing](QRgb* line, int row, int from, int to) {
        if (showing.passing_parts == 0) {
            std::fill(line + from, line + to, QRgb(0));
            return;
        }
        if (showing.passing_parts == 1) {
            const auto* part = reinterpret_cast<const QRgb*>(showing.passing->full.constBits()) + row;
            std::copy(part + from, part + to, line + from);
            return;
        }
        bool first = true;
        for (std::size_t i = 0; i < tile.parts.size(); ++i) {
            if (showing.shows[i] != Shows::whole) continue;
            const auto* part = reinterpret_cast<const QRgb*>(tile.parts[i].full.constBits()) + row;
            if (first)
                std::copy(part + from, part + to, line + from);
            else
                for (int x = from; x < to; ++x)
                    line[x] = over(part[x], line[x]);
            first = false;
        }
    };
    const float stop = float(showing.end);
    for (int y = 0; y < kArcTile; ++y) {
        const int row = y * kArcTile;
        int in_first = 0, in_end = 0;
        run_to_end(tile.angles.data() + row, stop, in_first, in_end);
        // The run up to the end begins the row or ends it, so the pixels past the end are one run too.
        past_runs[std::size_t(y)] = in_first == 0 ? std::pair{in_end, kArcTile} : std::pair{0, in_first};
        QRgb* line = bits + row;
        fill_past(line, row, 0, in_first);
        fill_past(line, row, in_end, kArcTile);
        std::copy(along + row + in_first, along + row + in_end, line + in_first);
    }
    return past_runs;
}

namespace {

// The first of the columns [first, after) where holds says yes, or after: holds says no up to some
// column and yes from it on. Looked for from a guess, which is most often right or one off; the
// guesses are truncated, not floored, as floor is a call where ceil and floor are not instructions.
template <class Holds> int first_where(int first, int after, int guess, Holds holds) {
    guess = std::clamp(guess, first, after);
    while (guess > first && holds(guess - 1))
        --guess;
    while (guess < after && !holds(guess))
        ++guess;
    return guess;
}

} // namespace

// Past the end, under the widest cap, which holds the others: every part's pixel, one over another.
// Along a row a cap's distance from its stop falls to the column of the stop and grows after it, so
// the columns it covers, and those it covers the most, are each one run, found from where the disc's
// chord would put its ends.
void GaugeArcTiles::draw_caps(QImage& image, const Tile& tile, const Showing& showing,
                              const PastRuns& past_runs, const std::vector<ArcLook>& looks,
                              const std::vector<EndCap>& ends) const {
    struct Cap {
        const QRgb* whole = nullptr; // the part's pixels where it passes the whole tile
        const EndCap* end = nullptr;
        QPointF origin;
        // The first column whose pixel centre lies at or right of the stop, or the tile's width.
        int middle = kArcTile;
        // Each column's pixel centre and distance across from the stop, worked out once a tile as
        // each pixel would work them out; only for the columns the widest cap spans.
        std::array<qreal, kArcTile> px;
        std::array<qreal, kArcTile> dx;
    };
    const ArcLook& outer_look = looks[showing.widest->layer];
    const QPointF outer_origin = QPointF(tile.corner) - laid_layers_[showing.widest->layer].at;
    const QPointF outer_stop = ends[showing.widest->layer].stop;
    const qreal r = outer_look.half_width + 0.5;
    // Every row's run lies within these columns.
    const int lo = std::clamp(int(std::floor(outer_stop.x() - r - outer_origin.x() - 0.5)), 0, kArcTile - 1);
    const int hi = std::clamp(int(std::ceil(outer_stop.x() + r - outer_origin.x() - 0.5)), 0, kArcTile - 1);
    // Made in place: a cap is too big to be moved as the list grows.
    std::vector<Cap> caps;
    caps.reserve(tile.parts.size());
    for (std::size_t i = 0; i < tile.parts.size(); ++i) {
        if (showing.shows[i] == Shows::nothing) continue;
        Cap& cap = caps.emplace_back();
        if (showing.shows[i] == Shows::whole)
            cap.whole = reinterpret_cast<const QRgb*>(tile.parts[i].full.constBits());
        if (showing.shows[i] == Shows::to_end) {
            cap.end = &ends[tile.parts[i].layer];
            cap.origin = QPointF(tile.corner) - laid_layers_[tile.parts[i].layer].at;
            for (int x = lo; x <= hi; ++x) {
                cap.px[std::size_t(x)] = cap.origin.x() + x + 0.5;
                cap.dx[std::size_t(x)] = cap.origin.x() + x + 0.5 - cap.end->stop.x();
            }
            cap.middle = first_where(lo, hi + 1, int(cap.end->stop.x() - cap.origin.x() - 0.5) + 1,
                                     [&cap](int x) { return cap.dx[std::size_t(x)] >= 0; });
        }
    }
    auto* bits = reinterpret_cast<QRgb*>(image.bits());
    const int top = std::max(0, int(std::floor(outer_stop.y() - r - outer_origin.y() - 0.5)));
    const int bottom = std::min(kArcTile - 1, int(std::ceil(outer_stop.y() + r - outer_origin.y() - 0.5)));
    for (int y = top; y <= bottom; ++y) {
        const qreal dy = outer_origin.y() + y + 0.5 - outer_stop.y();
        if (dy * dy >= r * r) continue;
        const qreal half_chord = std::sqrt(r * r - dy * dy);
        const int left = std::max(0, int(std::floor(outer_stop.x() - half_chord - outer_origin.x() - 0.5)));
        const int right =
            std::min(kArcTile - 1, int(std::ceil(outer_stop.x() + half_chord - outer_origin.x() - 0.5)));
        // The row's pixels past the end under the widest cap, then each part drawn over them in turn,
        // the lowest first.
        const int first = std::max(left, past_runs[std::size_t(y)].first);
        const int after = std::min(right + 1, past_runs[std::size_t(y)].second);
        if (first >= after) continue;
        std::array<QRgb, kArcTile> shown;
        std::fill(shown.begin() + first, shown.begin() + after, QRgb(0));
        for (const Cap& cap : caps) {
            if (cap.whole) {
                const QRgb* line = cap.whole + y * kArcTile;
                for (int x = first; x < after; ++x)
                    shown[std::size_t(x)] = over(line[x], shown[std::size_t(x)]);
                continue;
            }
            // As arc_tile_image works out the cap's pixel, to the last bit.
            const EndCap& end = *cap.end;
            const Ink& ink = end.ink;
            const qreal down = cap.origin.y() + y + 0.5 - end.stop.y();
            const qreal dy2 = down * down;
            // A cap whose disc the row misses covers none of its pixels: a pixel's distance is never
            // below the row's.
            if (dy2 >= ink.cap_out2) continue;
            const qreal py = cap.origin.y() + y + 0.5;
            const auto d2 = [&cap, dy2](int x) {
                return cap.dx[std::size_t(x)] * cap.dx[std::size_t(x)] + dy2;
            };
            // Where the row crosses the column of the stop, and the columns within a distance of it.
            const qreal centre = end.stop.x() - cap.origin.x() - 0.5;
            const int middle = std::clamp(cap.middle, first, after);
            const auto run = [&](qreal within2, int& from, int& to) {
                if (within2 <= dy2) {
                    from = to = middle;
                    return;
                }
                const qreal half = std::sqrt(within2 - dy2);
                from = first_where(first, middle, int(centre - half) + 1,
                                   [&](int x) { return d2(x) < within2; });
                to = first_where(middle, after, int(centre + half) + 1,
                                 [&](int x) { return !(d2(x) < within2); });
            };
            int covered_from = 0, covered_to = 0, most_from = 0, most_to = 0;
            run(ink.cap_out2, covered_from, covered_to);
            run(end.most_within2, most_from, most_to);
            if (most_from >= most_to) most_from = most_to = covered_to;
            const auto edge = [&](int x) {
                const qreal apart2 = d2(x);
                shown[std::size_t(x)] =
                    over(ink.at(QPointF(cap.px[std::size_t(x)], py), end.reach - std::sqrt(apart2)),
                         shown[std::size_t(x)]);
            };
            for (int x = covered_from; x < most_from; ++x)
                edge(x);
            if (ink.plain) {
                // Most of the run lies over the same pixel, and one pixel over another is always the same.
                QRgb below = 0, drawn = over(end.most, 0);
                for (int x = most_from; x < most_to; ++x) {
                    QRgb& pixel = shown[std::size_t(x)];
                    if (pixel != below) {
                        below = pixel;
                        drawn = over(end.most, below);
                    }
                    pixel = drawn;
                }
            } else {
                for (int x = most_from; x < most_to; ++x)
                    shown[std::size_t(x)] =
                        over(ink.at(QPointF(cap.px[std::size_t(x)], py), ink.most), shown[std::size_t(x)]);
            }
            for (int x = std::max(most_to, covered_from); x < covered_to; ++x)
                edge(x);
        }
        QRgb* line = bits + y * kArcTile;
        std::copy(shown.begin() + first, shown.begin() + after, line + first);
    }
}

// The tile's parts at their layers' ends drawn one over another, pixel for pixel what drawing each
// part's arc_tile_image over the last shows. In one pass where classify allows it: a pixel up to the
// end shows every part's full sweep, one past it the parts that pass the whole tile, and only the
// pixels under the end's caps are drawn over one another; else each part is made and drawn in turn.
QImage GaugeArcTiles::shown_image(Tile& tile, const std::vector<ArcLook>& looks,
                                  const std::vector<EndCap>& ends) const {
    const Showing showing = classify(tile, looks);
    if (!showing.one_pass) return shown_image_layer_by_layer(tile, looks);
    if (!showing.widest) return shown_without_end(tile, showing);
    if (tile.angles.empty())
        tile.angles = arc_tile_angles(showing.widest->place, laid_layers_[showing.widest->layer].at,
                                      looks[showing.widest->layer]);
    QImage image(kArcTile, kArcTile, QImage::Format_ARGB32_Premultiplied);
    const PastRuns past_runs = fill_rows(image, tile, showing);
    draw_caps(image, tile, showing, past_runs, looks, ends);
    const auto* all = reinterpret_cast<const QRgb*>(image.constBits());
    if (std::all_of(all, all + kArcTile * kArcTile, [](QRgb pixel) { return pixel == 0; })) return {};
    return image;
}

GaugeArcTiles::GaugeArcTiles(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
}

void GaugeArcTiles::setSize(qreal size) {
    if (size == size_) return;
    size_ = size;
    emit sizeChanged();
    relayout();
}

// The layers that follow the dial are marked in one pass over the tiles, not one pass each.
void GaugeArcTiles::setSweep(qreal sweep) {
    if (sweep == sweep_) return;
    sweep_ = sweep;
    std::vector<std::size_t> followers;
    following_ = true;
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        if (!layers_[i]->follows()) continue;
        followers.push_back(i);
        layers_[i]->follow(sweep_);
    }
    following_ = false;
    if (mark_moved_tiles(followers)) update();
    emit sweepChanged();
}

QQmlListProperty<GaugeArcLayer> GaugeArcTiles::layers() {
    return {
        this,   nullptr, &GaugeArcTiles::append_layer, &GaugeArcTiles::count_layers, &GaugeArcTiles::layer_at,
        nullptr};
}

void GaugeArcTiles::append_layer(QQmlListProperty<GaugeArcLayer>* list, GaugeArcLayer* layer) {
    auto* arc = static_cast<GaugeArcTiles*>(list->object);
    layer->follow(arc->sweep_);
    arc->layers_.push_back(layer);
    connect(layer, &GaugeArcLayer::lookChanged, arc, &GaugeArcTiles::relayout);
    const std::size_t index = arc->layers_.size() - 1;
    connect(layer, &GaugeArcLayer::sweepChanged, arc, [arc, index] {
        if (!arc->following_ && arc->mark_moved_tiles({index})) arc->update();
    });
    arc->relayout();
}

qsizetype GaugeArcTiles::count_layers(QQmlListProperty<GaugeArcLayer>* list) {
    return qsizetype(static_cast<GaugeArcTiles*>(list->object)->layers_.size());
}

GaugeArcLayer* GaugeArcTiles::layer_at(QQmlListProperty<GaugeArcLayer>* list, qsizetype index) {
    return static_cast<GaugeArcTiles*>(list->object)->layers_[std::size_t(index)];
}

ArcLook GaugeArcTiles::look_of(const GaugeArcLayer& layer, qreal sweep, qreal dpr) const {
    return arc_look(size_, sweep, layer.strokeWidth(), dpr, layer.strokeColor(), layer.strokeEndColor());
}

std::vector<GaugeArcTiles::EndCap> GaugeArcTiles::end_caps(const std::vector<ArcLook>& looks) {
    std::vector<EndCap> all;
    all.reserve(looks.size());
    for (const ArcLook& look : looks)
        all.emplace_back(look);
    return all;
}

std::vector<ArcLook> GaugeArcTiles::looks(qreal dpr) const {
    std::vector<ArcLook> all;
    for (const GaugeArcLayer* layer : layers_)
        all.push_back(look_of(*layer, layer->sweep(), dpr));
    return all;
}

// Every layer's look now: those the steps since the last frame worked out as they marked the tiles,
// the others' worked out here.
std::vector<ArcLook> GaugeArcTiles::step_looks(qreal dpr) {
    std::vector<ArcLook> all;
    all.reserve(layers_.size());
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        const bool kept = i < step_looks_.size() && step_looks_[i];
        all.push_back(kept ? *step_looks_[i] : look_of(*layers_[i], layers_[i]->sweep(), dpr));
    }
    step_looks_.clear();
    return all;
}

// A sweep that moves the layer's end on the pixel grid marks the tiles it passes, for the next frame to
// make again; one that does not asks for no frame. Tiles not yet laid, or laid at another place on the
// pixel grid, or a layer laid unpainted that now shows, are laid and painted whole by the next frame.
bool GaugeArcTiles::mark_moved_tiles(const std::vector<std::size_t>& layers) {
    if (!laid_ || !window()) {
        step_looks_.clear();
        return true;
    }
    const qreal dpr = window()->effectiveDevicePixelRatio();
    if (mapToScene(QPointF(0, 0)) * dpr != placed_at_ || dpr != placed_dpr_) {
        step_looks_.clear();
        return true;
    }
    // What the layers whose end moved may change, none for the others.
    std::vector<std::optional<TouchedSpan>> spans(layers_.size());
    step_looks_.resize(layers_.size());
    bool any = false;
    for (const std::size_t layer : layers) {
        // Kept for the next frame, which composes the moved tiles with it.
        const ArcLook& look =
            step_looks_[layer].emplace(look_of(*layers_[layer], layers_[layer]->sweep(), dpr));
        if (look.end == laid_layers_[layer].end) continue;
        if (!laid_layers_[layer].painted) {
            laid_ = false;
            return true;
        }
        spans[layer] = touched_span(laid_layers_[layer].end, look.end, look, laid_layers_[layer].at);
        laid_layers_[layer].end = look.end;
        any = true;
    }
    if (!any) return false;
    bool moved = false;
    for (Tile& tile : tiles_) {
        for (const Part& part : tile.parts) {
            const std::optional<TouchedSpan>& span = spans[part.layer];
            if (!span || !arc_tile_touched(part.place, *span)) continue;
            tile.moved = true;
            moved = true;
        }
    }
    return moved;
}

void GaugeArcTiles::relayout() {
    laid_ = false;
    step_looks_.clear();
    update();
}

void GaugeArcTiles::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    laid_ = false;
    step_looks_.clear();
    update();
}

void GaugeArcTiles::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemDevicePixelRatioHasChanged) update();
    if (change != ItemSceneChange) return;
    // The scene graph drops the old window's nodes itself.
    tiles_.clear();
    laid_ = false;
    QObject::disconnect(frame_watch_);
    // A move of the dial or of anything holding it moves the tiles off the pixel grid; no item
    // change tells of it, so each frame compares the position the tiles were laid at.
    if (value.window)
        frame_watch_ = connect(value.window, &QQuickWindow::afterAnimating, this,
                               &GaugeArcTiles::follow_window_position);
}

void GaugeArcTiles::follow_window_position() {
    if (!laid_ || !window()) return;
    if (mapToScene(QPointF(0, 0)) * window()->effectiveDevicePixelRatio() != placed_at_) update();
}

// Each layer's box is its ring's square grown by its stroke width about the same centre; the tiles
// of all layers share the window's grid, so a cell two layers cross is one tile holding both.
void GaugeArcTiles::lay_out(qreal dpr) {
    tiles_.clear();
    laid_layers_.clear();
    std::map<std::pair<int, int>, std::size_t> cells;
    const std::vector<ArcLook> now = looks(dpr);
    const std::vector<EndCap> ends = end_caps(now);
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        const GaugeArcLayer& layer = *layers_[i];
        const qreal half = layer.strokeWidth() / 2;
        const QPointF at = mapToScene(QPointF(-half, -half)) * dpr;
        const ArcLook whole = look_of(layer, 240, dpr);
        // A layer drawing the dial's sweep while it is empty, as it is when the window opens, shows
        // nothing yet: its tiles are painted when the sweep first grows.
        const bool painted = !layer.follows() || now[i].end > 0;
        laid_layers_.push_back(Laid{at, now[i].end, painted});
        if (!painted) continue;
        for (ArcTile place : arc_tiles(whole, at)) {
            QImage full(kArcTile, kArcTile, QImage::Format_ARGB32_Premultiplied);
            if (!paint_arc_tile(full, QPointF(place.corner) - at, whole)) continue;
            // A step then looks only at tiles whose covered pixels its end passes.
            covered_span(full, QPointF(place.corner) - at, whole.centre, place.first, place.last);
            const auto [cell, added] = cells.try_emplace({place.corner.x(), place.corner.y()}, tiles_.size());
            if (added) tiles_.push_back(Tile{place.corner, {}, {}, {}, {}, false, false, nullptr});
            tiles_[cell->second].parts.push_back(Part{i, place, std::move(full)});
        }
    }
    for (Tile& tile : tiles_) {
        std::vector<QImage> fulls;
        for (const Part& part : tile.parts)
            fulls.push_back(part.full);
        tile.full = drawn_over(fulls);
        tile.image = shown_image(tile, now, ends);
        tile.stale = true;
    }
}

QSGNode* GaugeArcTiles::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    // The software renderer places a node added to the tree by what it noted of its parent, and it
    // notes nothing of a plain node: a tile added later under one would be drawn as if at the window's
    // corner, unclipped. It notes a transform node's place, so the tiles hang under one.
    QSGNode* root = old ? old : new QSGTransformNode;
    const qreal dpr = window()->effectiveDevicePixelRatio();
    const QPointF at = mapToScene(QPointF(0, 0)) * dpr;
    if (!old || !laid_ || at != placed_at_ || dpr != placed_dpr_) {
        if (old)
            for (Tile& tile : tiles_)
                delete tile.node;
        placed_at_ = at;
        placed_dpr_ = dpr;
        lay_out(dpr);
        laid_ = true;
        step_looks_.clear();
    }
    std::vector<ArcLook> now;
    std::vector<EndCap> ends;
    for (Tile& tile : tiles_) {
        if (tile.moved) {
            tile.moved = false;
            if (now.empty()) {
                now = step_looks(dpr);
                ends = end_caps(now);
            }
            QImage image = shown_image(tile, now, ends);
            if (image != tile.image) {
                tile.image = std::move(image);
                tile.stale = true;
            }
        }
        if (!tile.stale) continue;
        tile.stale = false;
        if (tile.image.isNull()) {
            delete tile.node;
            tile.node = nullptr;
            continue;
        }
        QSGTexture* texture = window()->createTextureFromImage(tile.image);
        if (tile.node) {
            tile.node->setTexture(texture);
            continue;
        }
        // The renderer looks at the texture the moment a node joins the tree.
        tile.node = window()->createImageNode();
        tile.node->setOwnsTexture(true);
        tile.node->setFiltering(QSGTexture::Nearest);
        tile.node->setTexture(texture);
        tile.node->setRect(QRectF((QPointF(tile.corner) - at) / dpr, QSizeF(kArcTile / dpr, kArcTile / dpr)));
        root->appendChildNode(tile.node);
    }
    return root;
}

} // namespace kes::ui::globals

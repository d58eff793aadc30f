#include "soft_glow.h"

#include <QMutex>
#include <QMutexLocker>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QThreadPool>
#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <vector>

namespace kes::ui::globals {
namespace {

// A box pass's rounded mean for every sum of 2 r + 1 pixels: a look-up, as a division per pixel
// costs more than the rest of the pass.
std::vector<uchar> box_means(int r) {
    const int width = 2 * r + 1;
    std::vector<uchar> means(std::size_t(255 * width + 1));
    for (std::size_t sum = 0; sum < means.size(); ++sum)
        means[sum] = uchar((int(sum) + r) / width);
    return means;
}

// One running-sum box pass of width 2 r + 1 along a line of `count` pixels held with r empty pixels
// either side, so that no step asks whether it is near an end.
void box_pass(const uchar* padded, uchar* out, int count, int r, const std::vector<uchar>& means) {
    int sum = 0;
    for (int i = 0; i < 2 * r; ++i)
        sum += padded[i];
    for (int i = 0; i < count; ++i) {
        sum += padded[i + 2 * r];
        out[i] = means[std::size_t(sum)];
        sum -= padded[i];
    }
}

// A box pass along every row. A row alike to the one before it comes out alike, so along a shape's
// straight sides the pass is done once and copied.
void box_pass_rows(QImage& mask, int r, const std::vector<uchar>& means) {
    const auto width = std::size_t(mask.width());
    std::vector<uchar> padded(width + 2 * std::size_t(r)), after(width);
    for (int y = 0; y < mask.height(); ++y) {
        uchar* row = mask.scanLine(y);
        if (y == 0 || std::memcmp(padded.data() + r, row, width) != 0) {
            std::memcpy(padded.data() + r, row, width);
            box_pass(padded.data(), after.data(), int(width), r, means);
        }
        std::memcpy(row, after.data(), width);
    }
}

void add_row(int* __restrict sums, const uchar* __restrict row, int width) {
    for (int x = 0; x < width; ++x)
        sums[x] += row[x];
}

void take_row(int* __restrict sums, const uchar* __restrict row, int width) {
    for (int x = 0; x < width; ++x)
        sums[x] -= row[x];
}

// A box pass down every column at once, a row at a time: the sums of a pass per column, read along
// the rows the image is stored in rather than across them.
void box_pass_columns(QImage& mask, int r, const std::vector<uchar>& means) {
    const int width = mask.width();
    const int height = mask.height();
    const QImage in = mask.copy();
    std::vector<int> sums(std::size_t(width), 0);
    for (int y = 0; y < std::min(r, height); ++y)
        add_row(sums.data(), in.constScanLine(y), width);
    for (int y = 0; y < height; ++y) {
        if (y + r < height) add_row(sums.data(), in.constScanLine(y + r), width);
        uchar* out = mask.scanLine(y);
        for (int x = 0; x < width; ++x)
            out[x] = means[std::size_t(sums[std::size_t(x)])];
        if (y - r >= 0) take_row(sums.data(), in.constScanLine(y - r), width);
    }
}

// The half width of the box passes for a deviation.
int box_radius(qreal deviation) {
    return qMax(0, qRound((std::sqrt(4 * deviation * deviation + 1) - 1) / 2));
}

// Three box passes each way come close to a Gaussian; the box width is chosen from the deviation.
void blur_coverage(QImage& mask, qreal deviation) {
    const int r = box_radius(deviation);
    if (r == 0) return;
    const std::vector<uchar> means = box_means(r);
    for (int pass = 0; pass < 3; ++pass) {
        box_pass_rows(mask, r, means);
        box_pass_columns(mask, r, means);
    }
}

// The shape's coverage, each pixel's taken from its centre's distance to the outline: whole or none
// along straight sides that lie on pixel edges, as the shape's do here, and within a level or two of
// the covered area round the corners, which the blur then spreads out. Rows between the corners are
// alike and are copied.
void paint_shape(QImage& mask, const QRectF& shape, qreal radius) {
    const qreal round = std::clamp<qreal>(radius, 0, std::min(shape.width(), shape.height()) / 2);
    const QPointF centre = shape.center();
    const qreal half_width = shape.width() / 2 - round;
    const qreal half_height = shape.height() / 2 - round;
    const int left = std::max(0, qFloor(shape.left()));
    const int right = std::min(mask.width(), qCeil(shape.right()));
    const int top = std::max(0, qFloor(shape.top()));
    const int bottom = std::min(mask.height(), qCeil(shape.bottom()));
    // How far a row's centre lies past the straight part of the sides, negative within it.
    const auto past_sides = [&](int y) { return std::abs(y + 0.5 - centre.y()) - half_height; };
    const auto coverage = [&](int x, qreal dy) {
        const qreal dx = std::abs(x + 0.5 - centre.x()) - half_width;
        const qreal out_x = std::max<qreal>(dx, 0), out_y = std::max<qreal>(dy, 0);
        const qreal distance =
            std::sqrt(out_x * out_x + out_y * out_y) + std::min<qreal>(std::max(dx, dy), 0) - round;
        return uchar(std::clamp<qreal>(0.5 - distance, 0, 1) * 255 + 0.5);
    };
    // Between the corners' columns a row's pixels are alike too, where the corners are round.
    const int middle_first = std::max(left, qCeil(centre.x() - half_width - 0.5));
    const int middle_end =
        round < 0.5 ? middle_first
                    : std::max(middle_first, std::min(right, qFloor(centre.x() + half_width - 0.5) + 1));
    const auto paint_row = [&](int y) {
        const qreal dy = past_sides(y);
        uchar* row = mask.scanLine(y);
        for (int x = left; x < middle_first; ++x)
            row[x] = coverage(x, dy);
        if (middle_end > middle_first)
            std::memset(row + middle_first, coverage(middle_first, dy),
                        std::size_t(middle_end - middle_first));
        for (int x = middle_end; x < right; ++x)
            row[x] = coverage(x, dy);
    };
    // Within the straight part a row's pixels depend on their column alone.
    const qreal alike = std::min<qreal>(0, round - 0.5);
    int first_alike = -1;
    for (int y = top; y < bottom; ++y) {
        const bool straight = past_sides(y) <= alike;
        if (straight && first_alike >= 0) {
            std::memcpy(mask.scanLine(y), mask.constScanLine(first_alike), std::size_t(mask.width()));
            continue;
        }
        paint_row(y);
        if (straight) first_alike = y;
    }
}

// The shape's blurred coverage; null where the shape is empty.
QImage blurred_shape(QSize size, qreal radius, qreal blur) {
    QImage mask(size, QImage::Format_Alpha8);
    if (mask.isNull()) return {};
    mask.fill(0);
    const QRectF shape = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(blur, blur, -blur, -blur);
    if (shape.isEmpty()) return {};
    paint_shape(mask, shape, radius);
    blur_coverage(mask, blur / 2);
    return mask;
}

// A premultiplied pixel scaled by an 8-bit alpha, rounded as the toolkit's own blending rounds it.
QRgb scaled(QRgb pixel, uint alpha) {
    uint low = (pixel & 0xff00ff) * alpha;
    low = ((low + ((low >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    uint high = ((pixel >> 8) & 0xff00ff) * alpha;
    high = (high + ((high >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return high | low;
}

// The last few glows made: a glow drawn again, or by another item of the same look, blurs nothing.
// Windows may render on threads of their own, and glows are made ahead on the pool's.
struct KnownGlow {
    QSize size;
    qreal radius;
    qreal blur;
    QRgb color;
    QImage glow;
};

QMutex known_guard;
std::deque<KnownGlow> known_glows;

// How many columns at either end of a glow its width reaches: the blur's margin, the corner and the
// reach of three box passes, with a column to spare. Every column between them is alike.
int end_columns(qreal radius, qreal blur) {
    return qCeil(blur + std::max<qreal>(radius, 0)) + 3 * box_radius(blur / 2) + 2;
}

bool widens(int width, int ends) {
    return width > 2 * ends;
}

// The glow from, of the same height and look, at another width: its end columns kept and the alike
// column between them repeated, as blurring the wider or narrower shape would give them.
QImage widened(const QImage& from, int width, int ends) {
    QImage glow(width, from.height(), QImage::Format_ARGB32_Premultiplied);
    if (glow.isNull()) return {};
    const int from_width = from.width();
    for (int y = 0; y < from.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(from.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(glow.scanLine(y));
        std::copy(in, in + ends, out);
        std::fill(out + ends, out + width - ends, in[ends]);
        std::copy(in + from_width - ends, in + from_width, out + width - ends);
    }
    return glow;
}

} // namespace

QImage blurred_glow(QSize size, qreal radius, qreal blur, const QColor& color) {
    const QImage mask = blurred_shape(size, radius, blur);
    if (mask.isNull()) return {};
    QImage glow(size, QImage::Format_ARGB32_Premultiplied);
    if (glow.isNull()) return {};
    // One colour at 256 coverages: looked up, not worked out for every pixel.
    const QRgb pixel = qPremultiply(color.rgba());
    std::array<QRgb, 256> shades{};
    for (uint alpha = 0; alpha < shades.size(); ++alpha)
        shades[alpha] = scaled(pixel, alpha);
    for (int y = 0; y < size.height(); ++y) {
        const uchar* coverage = mask.constScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(glow.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            out[x] = shades[coverage[x]];
    }
    return glow;
}

QImage soft_glow_image(QSize size, qreal radius, qreal blur, const QColor& color) {
    constexpr std::size_t kKept = 8;
    const QRgb rgba = color.rgba();
    const int ends = end_columns(radius, blur);
    QImage base;
    {
        const QMutexLocker lock(&known_guard);
        const auto alike = [&](const KnownGlow& known) {
            return known.size.height() == size.height() && known.radius == radius && known.blur == blur &&
                   known.color == rgba;
        };
        const auto found = std::find_if(known_glows.begin(), known_glows.end(), [&](const KnownGlow& known) {
            return alike(known) && known.size == size;
        });
        if (found != known_glows.end()) return found->glow;
        if (widens(size.width(), ends)) {
            const auto wider =
                std::find_if(known_glows.begin(), known_glows.end(), [&](const KnownGlow& known) {
                    return alike(known) && !known.glow.isNull() && widens(known.size.width(), ends);
                });
            if (wider != known_glows.end()) base = wider->glow;
        }
    }
    // Made with the lock let go: a glow made ahead on another thread keeps no painting waiting.
    QImage glow = base.isNull() ? blurred_glow(size, radius, blur, color) : widened(base, size.width(), ends);
    const QMutexLocker lock(&known_guard);
    known_glows.push_front({size, radius, blur, rgba, glow});
    if (known_glows.size() > kKept) known_glows.pop_back();
    return glow;
}

SoftGlow::SoftGlow(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
    connect(this, &SoftGlow::lookChanged, this, [this] { update(); });
}

void SoftGlow::componentComplete() {
    QQuickItem::componentComplete();
    // Made ahead on the pool while the rest of the page is made, the first frame finds the glow, or one
    // of its height to widen, already blurred.
    const QSize size = this->size().toSize();
    if (size.isEmpty()) return;
    QThreadPool::globalInstance()->start([size, radius = radius_, blur = blur_, color = color_] {
        (void)soft_glow_image(size, radius, blur, color);
    });
}

void SoftGlow::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    emit lookChanged();
}

void SoftGlow::setRadius(qreal radius) {
    if (radius == radius_) return;
    radius_ = radius;
    emit lookChanged();
}

void SoftGlow::setBlur(qreal blur) {
    if (blur == blur_) return;
    blur_ = blur;
    emit lookChanged();
}

void SoftGlow::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    if (now.size() != before.size()) update();
}

QSGNode* SoftGlow::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<QSGImageNode*>(old);
    const QImage glow = soft_glow_image(size().toSize(), radius_, blur_, color_);
    if (glow.isNull()) {
        delete node;
        shown_ = 0;
        return nullptr;
    }
    // A new node follows a move to another window, or back into this one: it has no texture yet.
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        shown_ = 0;
    }
    if (glow.cacheKey() != shown_) {
        node->setTexture(window()->createTextureFromImage(glow));
        shown_ = glow.cacheKey();
    }
    node->setRect(QRectF(QPointF(0, 0), QSizeF(glow.size())));
    return node;
}

} // namespace kes::ui::globals

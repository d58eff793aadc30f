#include "soft_glow.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QtMath>

#include <algorithm>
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

// One running-sum box pass of width 2 r + 1 from a line of an 8-bit coverage image into another;
// outside is empty.
void box_pass(const std::vector<uchar>& in, std::vector<uchar>& out, int r, const std::vector<uchar>& means) {
    const int count = int(in.size());
    int sum = 0;
    for (int i = 0; i < std::min(r, count); ++i)
        sum += in[std::size_t(i)];
    for (int i = 0; i < count; ++i) {
        if (i + r < count) sum += in[std::size_t(i + r)];
        out[std::size_t(i)] = means[std::size_t(sum)];
        if (i - r >= 0) sum -= in[std::size_t(i - r)];
    }
}

// A box pass along each of `lines` lines of `count` pixels, `step` bytes apart within a line and
// `next` bytes from one line's start to the next. A line alike to the one before it comes out alike,
// so along a shape's straight sides the pass is done once and copied.
void box_pass_lines(uchar* first, int lines, int next, int count, int step, int r,
                    const std::vector<uchar>& means) {
    std::vector<uchar> line(static_cast<std::size_t>(count));
    std::vector<uchar> before, after(line.size());
    for (int l = 0; l < lines; ++l) {
        uchar* at = first + std::ptrdiff_t(l) * next;
        for (int i = 0; i < count; ++i)
            line[std::size_t(i)] = at[std::ptrdiff_t(i) * step];
        if (line != before) {
            before = line;
            box_pass(line, after, r, means);
        }
        for (int i = 0; i < count; ++i)
            at[std::ptrdiff_t(i) * step] = after[std::size_t(i)];
    }
}

// Three box passes each way come close to a Gaussian; the box width is chosen from the deviation.
void blur_coverage(QImage& mask, qreal deviation) {
    const int r = qMax(0, qRound((std::sqrt(4 * deviation * deviation + 1) - 1) / 2));
    if (r == 0) return;
    const std::vector<uchar> means = box_means(r);
    const int stride = int(mask.bytesPerLine());
    for (int pass = 0; pass < 3; ++pass) {
        box_pass_lines(mask.bits(), mask.height(), stride, mask.width(), 1, r, means);
        box_pass_lines(mask.bits(), mask.width(), 1, mask.height(), stride, r, means);
    }
}

// The shape's coverage painted a band of rows at a time into the mask's own rows: a fill of more than
// about a hundred spans goes to the toolkit's thread pool, whose threads and their heaps would stay
// for the whole run for this one fill. Rows between the corners are alike and are copied.
void paint_shape(QImage& mask, const QRectF& shape, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(shape, radius, radius);
    const int stride = int(mask.bytesPerLine());
    const int band = qMax(1, 90 / (2 * qCeil(radius) + 6));
    const int straight_top = qCeil(shape.top() + radius) + 1;
    const int straight_bottom = qFloor(shape.bottom() - radius) - 1;
    auto paint_rows = [&](int top, int bottom) {
        for (int y = top; y < bottom; y += band) {
            const int rows = qMin(band, bottom - y);
            QImage strip(mask.bits() + std::ptrdiff_t(y) * stride, mask.width(), rows, stride,
                         QImage::Format_Alpha8);
            QPainter painter(&strip);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.translate(0, -y);
            painter.fillPath(path, Qt::black);
        }
    };
    if (straight_bottom - straight_top < 2) {
        paint_rows(0, mask.height());
        return;
    }
    paint_rows(0, straight_top + 1);
    paint_rows(straight_bottom, mask.height());
    const uchar* row = mask.constScanLine(straight_top);
    for (int y = straight_top + 1; y < straight_bottom; ++y)
        std::memcpy(mask.scanLine(y), row, std::size_t(mask.width()));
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

// The shape's blurred coverage in the colour.
QImage coloured_glow(QSize size, qreal radius, qreal blur, const QColor& color) {
    const QImage mask = blurred_shape(size, radius, blur);
    if (mask.isNull()) return {};
    QImage glow(size, QImage::Format_ARGB32_Premultiplied);
    if (glow.isNull()) return {};
    const QRgb pixel = qPremultiply(color.rgba());
    for (int y = 0; y < size.height(); ++y) {
        const uchar* coverage = mask.constScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(glow.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            out[x] = scaled(pixel, coverage[x]);
    }
    return glow;
}

// The last few glows made: a glow drawn again, or by another item of the same look, blurs nothing.
// Windows may render on threads of their own.
struct KnownGlow {
    QSize size;
    qreal radius;
    qreal blur;
    QRgb color;
    QImage glow;
};

} // namespace

QImage soft_glow_image(QSize size, qreal radius, qreal blur, const QColor& color) {
    constexpr std::size_t kKept = 8;
    static QMutex guard;
    static std::deque<KnownGlow> kept;
    QMutexLocker lock(&guard);
    const QRgb rgba = color.rgba();
    const auto found = std::find_if(kept.begin(), kept.end(), [&](const KnownGlow& known) {
        return known.size == size && known.radius == radius && known.blur == blur && known.color == rgba;
    });
    if (found != kept.end()) return found->glow;
    QImage glow = coloured_glow(size, radius, blur, color);
    kept.push_front({size, radius, blur, rgba, glow});
    if (kept.size() > kKept) kept.pop_back();
    return glow;
}

SoftGlow::SoftGlow(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
    connect(this, &SoftGlow::lookChanged, this, [this] { update(); });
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
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
    }
    if (glow.cacheKey() != shown_) {
        node->setTexture(window()->createTextureFromImage(glow));
        shown_ = glow.cacheKey();
    }
    node->setRect(QRectF(QPointF(0, 0), QSizeF(glow.size())));
    return node;
}

} // namespace kes::ui::globals

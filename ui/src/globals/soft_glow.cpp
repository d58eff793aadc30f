#include "soft_glow.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

namespace kes::ui::globals {
namespace {

// One running-sum box pass of width 2 r + 1 along a line of an 8-bit coverage image; outside is empty.
void box_pass(uchar* line, int count, int stride, int r, std::vector<int>& scratch) {
    scratch.assign(std::size_t(count), 0);
    for (int i = 0; i < count; ++i) scratch[std::size_t(i)] = line[i * stride];
    int sum = 0;
    for (int i = -r; i < count + r; ++i) {
        const int enter = i + r, leave = i - r - 1;
        if (enter < count && enter >= 0) sum += scratch[std::size_t(enter)];
        if (leave >= 0 && leave < count) sum -= scratch[std::size_t(leave)];
        if (i >= 0 && i < count) line[i * stride] = uchar((sum + r) / (2 * r + 1));
    }
}

// Three box passes each way come close to a Gaussian; the box width is chosen from the deviation.
void blur_coverage(QImage& mask, qreal deviation) {
    const int r = qMax(0, qRound((std::sqrt(4 * deviation * deviation + 1) - 1) / 2));
    if (r == 0) return;
    std::vector<int> scratch;
    const int stride = int(mask.bytesPerLine());
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < mask.height(); ++y) box_pass(mask.scanLine(y), mask.width(), 1, r, scratch);
        for (int x = 0; x < mask.width(); ++x) box_pass(mask.bits() + x, mask.height(), stride, r, scratch);
    }
}

} // namespace

QImage soft_glow_image(QSize size, qreal radius, qreal blur, const QColor& color) {
    QImage mask(size, QImage::Format_Alpha8);
    if (mask.isNull()) return {};
    mask.fill(0);
    const QRectF shape = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(blur, blur, -blur, -blur);
    if (shape.isEmpty()) return {};
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(shape, radius, radius);
        painter.fillPath(path, Qt::black);
    }
    blur_coverage(mask, blur / 2);
    QImage glow(size, QImage::Format_ARGB32_Premultiplied);
    glow.fill(color);
    QPainter painter(&glow);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, mask);
    return glow;
}

SoftGlow::SoftGlow(QQuickItem* parent) : QQuickPaintedItem(parent) {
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

void SoftGlow::paint(QPainter* painter) {
    const QImage glow = soft_glow_image(size().toSize(), radius_, blur_, color_);
    if (!glow.isNull()) painter->drawImage(0, 0, glow);
}

} // namespace kes::ui::globals

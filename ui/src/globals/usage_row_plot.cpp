#include "usage_row_plot.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kes::ui::globals {
namespace {

constexpr qreal kGap = 10;      // between the name and the reading
constexpr qreal kBarGap = 6;    // between the text line and the bar
constexpr qreal kBarHeight = 6; // also the least fill: a round dot

// A round dot of the bar's height: the least fill, and in halves each bar's ends.
QImage dot_of(const QColor& color) {
    const int side = static_cast<int>(kBarHeight);
    QImage dot(side, side, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0, 0, kBarHeight, kBarHeight));
    return dot;
}

// A bar WIDTH pixels long from the left at TOP: the dot's halves at its ends, square between them.
void draw_bar(QPainter& painter, const QImage& dot, const QColor& color, int top, int width) {
    const int half = dot.width() / 2;
    if (width <= dot.width()) {
        painter.drawImage(QPoint(0, top), dot);
        return;
    }
    painter.drawImage(QPoint(0, top), dot, QRect(0, 0, half, dot.height()));
    painter.fillRect(QRect(half, top, width - 2 * half, dot.height()), color);
    painter.drawImage(QPoint(width - half, top), dot, QRect(half, 0, dot.width() - half, dot.height()));
}

} // namespace

UsageRowPlot::UsageRowPlot(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setOpaquePainting(true);
    ellipsis_width_ = QFontMetricsF(name_font_).horizontalAdvance(QStringLiteral("…"));
    track_dot_ = dot_of(track_color_);
    bar_dot_ = dot_of(bar_color_);
    lay_out();
}

void UsageRowPlot::setName(const QString& name) {
    if (name == name_) return;
    name_ = name;
    lay_out();
    emit nameChanged();
}

void UsageRowPlot::setValue(const QString& value) {
    if (value == value_) return;
    value_ = value;
    lay_out();
    emit valueChanged();
}

void UsageRowPlot::setFraction(qreal fraction) {
    if (fraction == fraction_) return;
    fraction_ = fraction;
    update();
    emit fractionChanged();
}

void UsageRowPlot::setNameFont(const QFont& font) {
    if (font == name_font_) return;
    name_font_ = font;
    ellipsis_width_ = QFontMetricsF(font).horizontalAdvance(QStringLiteral("…"));
    names_.forget();
    images_.forget();
    lay_out();
    emit lookChanged();
}

void UsageRowPlot::setValueFont(const QFont& font) {
    if (font == value_font_) return;
    value_font_ = font;
    values_.forget();
    images_.forget();
    lay_out();
    emit lookChanged();
}

bool UsageRowPlot::set_look(QColor& field, const QColor& color) {
    if (color == field) return false;
    field = color;
    update();
    emit lookChanged();
    return true;
}

void UsageRowPlot::setNameColor(const QColor& color) {
    set_look(name_color_, color);
}

void UsageRowPlot::setValueColor(const QColor& color) {
    set_look(value_color_, color);
}

void UsageRowPlot::setTrackColor(const QColor& color) {
    if (set_look(track_color_, color)) track_dot_ = dot_of(color);
}

void UsageRowPlot::setBarColor(const QColor& color) {
    if (set_look(bar_color_, color)) bar_dot_ = dot_of(color);
}

void UsageRowPlot::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickPaintedItem::geometryChange(now, before);
    if (now.width() != before.width()) lay_out();
}

// The reading keeps its width at the right; the name gives way, down to its ellipsis, and is cut only
// where it does not fit.
void UsageRowPlot::lay_out() {
    name_laid_ = names_.of(name_, name_font_);
    value_laid_ = values_.of(value_, value_font_);
    const qreal height = std::max(name_laid_.height, value_laid_.height);
    const qreal least = std::min(name_laid_.natural_width, ellipsis_width_);
    name_width_ = std::max(width() - kGap - valueWidth(), least);
    if (name_laid_.natural_width > name_width_) {
        const QString cut = QFontMetricsF(name_font_).elidedText(name_, Qt::ElideRight, name_width_);
        name_laid_ = names_.of(cut, name_font_);
    }
    if (height != line_height_) {
        line_height_ = height;
        emit lineHeightChanged();
    }
    update();
    emit textsLaidOut();
}

void UsageRowPlot::paint(QPainter* painter) {
    // A text the row showed before costs a copy of its glyphs' image.
    images_.draw(*painter, names_, name_laid_, name_color_, QPointF(0, 0));
    images_.draw(*painter, values_, value_laid_, value_color_, QPointF(name_width_ + kGap, 0));
    // Drawn on whole pixels: the item's image is laid on the window on whole pixels too.
    const int top = qRound(line_height_ + kBarGap);
    draw_bar(*painter, track_dot_, track_color_, top, qRound(width()));
    if (fraction_ <= 0) return;
    const qreal fill = std::max(width() * std::min<qreal>(fraction_, 1), kBarHeight);
    draw_bar(*painter, bar_dot_, bar_color_, top, qRound(fill));
}

} // namespace kes::ui::globals

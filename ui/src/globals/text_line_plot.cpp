#include "text_line_plot.h"

#include <QFontMetricsF>
#include <QPainter>

namespace kes::ui::globals {

TextLinePlot::TextLinePlot(QQuickItem* parent) : QQuickPaintedItem(parent) {
    connect(this, &QQuickPaintedItem::fillColorChanged, this,
            [this] { setOpaquePainting(fillColor().alpha() == 255); });
    lay_out();
}

void TextLinePlot::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    lay_out();
    emit textChanged();
}

void TextLinePlot::setFont(const QFont& font) {
    if (font == font_) return;
    font_ = font;
    words_.forget();
    images_.forget();
    lay_out();
    emit fontChanged();
}

void TextLinePlot::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
    emit colorChanged();
}

void TextLinePlot::setHorizontalAlignment(Qt::AlignmentFlag alignment) {
    if (alignment == horizontal_) return;
    horizontal_ = alignment;
    update();
    emit alignmentChanged();
}

void TextLinePlot::setVerticalAlignment(Qt::AlignmentFlag alignment) {
    if (alignment == vertical_) return;
    vertical_ = alignment;
    update();
    emit alignmentChanged();
}

void TextLinePlot::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickPaintedItem::geometryChange(now, before);
    if (now.width() != before.width()) lay_out();
}

// The item's implicit size is the whole text's line; the text is cut only where it does not fit.
void TextLinePlot::lay_out() {
    shown_ = words_.of(text_, font_);
    setImplicitSize(shown_.natural_width, shown_.height);
    if (shown_.natural_width > width())
        shown_ = words_.of(QFontMetricsF(font_).elidedText(text_, Qt::ElideRight, width()), font_);
    update();
    emit laidOut();
}

void TextLinePlot::paint(QPainter* painter) {
    const qreal x = horizontal_ == Qt::AlignRight ? width() - shown_.natural_width : 0;
    const qreal y = vertical_ == Qt::AlignVCenter ? (height() - shown_.height) / 2 : 0;
    images_.draw(*painter, words_, shown_, color_, QPointF(x, y));
}

} // namespace kes::ui::globals

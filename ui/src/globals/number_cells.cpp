#include "number_cells.h"

#include <QFontMetricsF>

#include "glyph_cell.h"

namespace kes::ui::globals {
namespace {

bool is_digit(const QString& c) {
    return c.size() == 1 && c.at(0) >= u'0' && c.at(0) <= u'9';
}

} // namespace

NumberCells::NumberCells(QQuickItem* parent) : QQuickItem(parent) {}

void NumberCells::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    split();
    emit textChanged();
}

void NumberCells::setSplitter(TextTools* splitter) {
    if (splitter == splitter_) return;
    if (splitter_) disconnect(splitter_, nullptr, this, nullptr);
    splitter_ = splitter;
    // Installing the handler splits again.
    if (splitter_) connect(splitter_, &TextTools::splitCharsMarkerChanged, this, &NumberCells::split);
    split();
    emit splitterChanged();
}

void NumberCells::setFont(const QFont& font) {
    if (font == font_) return;
    font_ = font;
    advances_.clear();
    for (GlyphCell* cell : cells_)
        cell->setFont(font_);
    place();
    emit fontChanged();
}

void NumberCells::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    for (GlyphCell* cell : cells_)
        cell->setColor(color_);
    emit colorChanged();
}

void NumberCells::componentComplete() {
    QQuickItem::componentComplete();
    place();
}

void NumberCells::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    if (now.height() == before.height()) return;
    for (GlyphCell* cell : cells_)
        cell->setHeight(now.height());
}

void NumberCells::split() {
    const qsizetype before = chars_.size();
    chars_ = splitter_ ? splitter_->splitChars(text_) : QStringList();
    place();
    if (chars_.size() != before) emit countChanged();
}

qreal NumberCells::width_of(const QString& c) {
    const QString& measured = is_digit(c) ? QStringLiteral("0") : c;
    if (const auto known = advances_.constFind(measured); known != advances_.constEnd()) return *known;
    const qreal width = QFontMetricsF(font_).horizontalAdvance(measured);
    advances_.insert(measured, width);
    return width;
}

// Measured only once the item is made: while it is being made its font may still lack its size, and a
// measurement at the default size would load a face no one draws.
void NumberCells::place() {
    if (!isComponentComplete()) return;
    while (cells_.size() < std::size_t(chars_.size())) {
        auto* cell = new GlyphCell(this);
        cell->setObjectName(QStringLiteral("statCell"));
        cell->setHorizontalAlignment(Qt::AlignHCenter);
        cell->setFont(font_);
        cell->setColor(color_);
        cell->setHeight(height());
        cells_.push_back(cell);
    }
    qreal x = 0;
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        GlyphCell* cell = cells_[i];
        const bool shown = i < std::size_t(chars_.size());
        // A hidden cell keeps its last character, so a reading that grows again lays out nothing new.
        if (shown) {
            const QString& c = chars_[qsizetype(i)];
            const qreal width = width_of(c);
            // The width first: a cell lays its text out again when its width changes.
            cell->setWidth(width);
            cell->setX(x);
            cell->setText(c);
            x += width;
        }
        cell->setVisible(shown);
    }
    if (x == content_width_) return;
    content_width_ = x;
    emit contentWidthChanged();
}

} // namespace kes::ui::globals

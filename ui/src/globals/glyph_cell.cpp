#include "glyph_cell.h"

#include <QFontMetricsF>
#include <QQuickWindow>
#include <QRawFont>
#include <QSGRendererInterface>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace kes::ui::globals {
namespace {

// A number's cell shows a few characters at a few places within a pixel; past this many looks the
// oldest goes.
constexpr std::size_t kLooksKept = 32;

} // namespace

QRectF glyphs_box(const QList<QGlyphRun>& runs) {
    QRectF ink;
    for (const QGlyphRun& run : runs) {
        const QRawFont raw = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> places = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < places.size(); ++i)
            ink |= raw.boundingRect(glyphs[i]).translated(places[i]);
    }
    // The antialiased edge may reach a pixel past the outline's box.
    return ink.isNull() ? ink : ink.adjusted(-2, -2, 2, 2);
}

void GlyphCellNode::set(const QString& text, const QList<QGlyphRun>& runs, const QFont& font,
                        const QColor& color, const QRectF& bounds) {
    if (font != font_ || color != color_) drawn_.clear();
    text_ = text;
    runs_ = runs;
    font_ = font;
    color_ = color;
    bounds_ = bounds;
    markDirty(QSGNode::DirtyMaterial);
}

void GlyphCellNode::draw_glyphs(QPainter& painter) const {
    painter.setPen(color_);
    painter.setBrush(Qt::NoBrush);
    for (const QGlyphRun& run : runs_)
        painter.drawGlyphRun(QPointF(0, 0), run);
}

// The text drawn once into an image of the device pixels it may cover, for a transform that moves it by
// whole device pixels from the one it was drawn for.
const GlyphCellNode::Drawn& GlyphCellNode::drawn_for(const QTransform& device, QPainter::RenderHints hints) {
    const QPoint whole(int(std::floor(device.dx())), int(std::floor(device.dy())));
    const QTransform within = device * QTransform::fromTranslate(-whole.x(), -whole.y());
    const auto same = [&](const Drawn& d) {
        return d.text == text_ && d.bounds == bounds_ && d.within == within && d.hints == hints;
    };
    const auto found = std::find_if(drawn_.begin(), drawn_.end(), same);
    if (found != drawn_.end()) return *found;
    if (drawn_.size() >= kLooksKept) drawn_.erase(drawn_.begin());
    const QRect box = within.mapRect(bounds_).toAlignedRect();
    Drawn drawn{text_, bounds_, within, hints, {}, box.topLeft()};
    drawn.image = QImage(box.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    drawn.image.fill(Qt::transparent);
    QPainter painter(&drawn.image);
    painter.setRenderHints(hints);
    painter.setTransform(within * QTransform::fromTranslate(-box.left(), -box.top()));
    draw_glyphs(painter);
    painter.end();
    drawn_.push_back(std::move(drawn));
    return drawn_.back();
}

void GlyphCellNode::render(const RenderState* state) {
    auto* painter = static_cast<QPainter*>(
        window_->rendererInterface()->getResource(window_, QSGRendererInterface::PainterResource));
    if (!painter || runs_.isEmpty()) return;
    // The clip is what the renderer repaints of the node; a node it has nothing to repaint of is
    // asked to draw too.
    const QRegion* clip = state->clipRegion();
    if (!clip || clip->isEmpty()) return;
    painter->setClipRegion(*clip, Qt::ReplaceClip);
    const qreal ratio = painter->device()->devicePixelRatio();
    const QTransform placed = matrix()->toTransform();
    const qreal opacity = inheritedOpacity();
    // A faded or turned text, whose pixels an image would round otherwise, is drawn.
    if (opacity < 1 || placed.type() > QTransform::TxScale) {
        painter->setTransform(placed);
        painter->setOpacity(opacity);
        draw_glyphs(*painter);
        return;
    }
    const QTransform device = placed * QTransform::fromScale(ratio, ratio);
    const Drawn& drawn = drawn_for(device, painter->renderHints());
    const QPoint whole(int(std::floor(device.dx())), int(std::floor(device.dy())));
    painter->setTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    painter->setOpacity(1);
    painter->drawImage(drawn.corner + whole, drawn.image);
}

GlyphCell::GlyphCell(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
    lay_out();
}

void GlyphCell::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    lay_out();
    emit textChanged();
}

void GlyphCell::setFont(const QFont& font) {
    if (font == font_) return;
    font_ = font;
    forget_layouts();
    lay_out();
    emit fontChanged();
}

void GlyphCell::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
    emit colorChanged();
}

void GlyphCell::setHorizontalAlignment(Qt::AlignmentFlag alignment) {
    if (alignment == alignment_) return;
    alignment_ = alignment;
    forget_layouts();
    lay_out();
    emit horizontalAlignmentChanged();
}

void GlyphCell::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    if (now.width() == before.width()) return;
    lay_out();
}

void GlyphCell::forget_layouts() {
    laid_.clear();
}

// One line at the top, aligned in the cell's width and laid out with the font's design metrics, as a
// text element of the toolkit's own rendering lays it out.
GlyphCell::Laid GlyphCell::laid_out() const {
    QTextLayout layout(text_, font_);
    QTextOption option(alignment_);
    option.setWrapMode(QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    Laid laid{text_, width(), {}, 0, QFontMetricsF(font_).height(), {}};
    if (line.isValid()) {
        line.setLineWidth(width());
        line.setPosition(QPointF(0, 0));
        laid.natural_width = line.naturalTextWidth();
        laid.height = line.height();
    }
    layout.endLayout();
    if (!text_.isEmpty()) laid.runs = layout.glyphRuns();
    // The glyphs' outlines, not the line's box: a cell's node repaints when anything over its box
    // changes, and the line's box reaches well above and below a digit and into the next cell.
    laid.ink = glyphs_box(laid.runs);
    return laid;
}

void GlyphCell::lay_out() {
    auto found = std::find_if(laid_.begin(), laid_.end(),
                              [this](const Laid& l) { return l.text == text_ && l.width == width(); });
    if (found == laid_.end()) {
        if (laid_.size() >= kLooksKept) laid_.erase(laid_.begin());
        laid_.push_back(laid_out());
        found = laid_.end() - 1;
    }
    runs_ = found->runs;
    natural_width_ = found->natural_width;
    ink_ = found->ink;
    setImplicitSize(found->natural_width, found->height);
    update();
}

QSGNode* GlyphCell::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = old ? static_cast<GlyphCellNode*>(old) : new GlyphCellNode(window());
    node->set(text_, runs_, font_, color_, ink_);
    return node;
}

} // namespace kes::ui::globals

#pragma once
// One line of plain text in a cell, aligned in the cell's width with its first baseline at the font's
// ascent, as a plain text element lays it out: a big number's character. The raster engine keeps no
// glyph above 64 px in its cache and fills such a glyph from its outline each time it is drawn, so the
// cell's text is drawn once into an image for each look it takes (its text, font and colour, and its
// place within a device pixel) and each repaint blends that image over the window, as the painter
// blends the glyph's coverage. A number that goes back to a digit it showed before draws nothing again.

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QQuickItem>
#include <QSGRenderNode>
#include <QtQml/qqmlregistration.h>

#include <vector>

class QQuickWindow;

namespace kes::ui::globals {

// The box the glyphs may paint: their outlines' box, with room for the antialiased edge; null for none.
QRectF glyphs_box(const QList<QGlyphRun>& runs);

class GlyphCellNode final : public QSGRenderNode {
public:
    explicit GlyphCellNode(QQuickWindow* window) : window_(window) {}

    // The glyphs to draw, placed in the item's pixels, and the box they may cover.
    void set(const QString& text, const QList<QGlyphRun>& runs, const QFont& font, const QColor& color,
             const QRectF& bounds);

    void render(const RenderState* state) override;
    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return bounds_; }

private:
    // One look drawn: the text, the box its glyphs were placed in, where it stood within a device
    // pixel and the painter's hints.
    struct Drawn {
        QString text;
        QRectF bounds;
        QTransform within;
        QPainter::RenderHints hints;
        QImage image;
        QPoint corner; // the image's top left in the device pixels it was drawn for
    };

    void draw_glyphs(QPainter& painter) const;
    const Drawn& drawn_for(const QTransform& device, QPainter::RenderHints hints);

    QQuickWindow* window_;
    QString text_;
    QList<QGlyphRun> runs_;
    QFont font_;
    QColor color_;
    QRectF bounds_;
    std::vector<Drawn> drawn_; // the looks of this font and colour, the latest last
};

class GlyphCell : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(Qt::AlignmentFlag horizontalAlignment READ horizontalAlignment WRITE setHorizontalAlignment
                   NOTIFY horizontalAlignmentChanged)

public:
    explicit GlyphCell(QQuickItem* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    QFont font() const { return font_; }
    void setFont(const QFont& font);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    Qt::AlignmentFlag horizontalAlignment() const { return alignment_; }
    void setHorizontalAlignment(Qt::AlignmentFlag alignment);

signals:
    void textChanged();
    void fontChanged();
    void colorChanged();
    void horizontalAlignmentChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& now, const QRectF& before) override;

private:
    // A text laid out in the cell's font, alignment and width.
    struct Laid {
        QString text;
        qreal width = 0; // the cell's
        QList<QGlyphRun> runs;
        qreal natural_width = 0;
        qreal height = 0;
        QRectF ink;
    };

    void lay_out();
    Laid laid_out() const;
    void forget_layouts();

    QString text_;
    QFont font_;
    QColor color_ = Qt::black;
    Qt::AlignmentFlag alignment_ = Qt::AlignLeft;
    QList<QGlyphRun> runs_;
    qreal natural_width_ = 0;
    QRectF ink_; // the glyphs' box in the item's pixels
    // The texts laid out before in this font and alignment, each at the cell's width then, the latest
    // last: a reading goes back to a character it showed before, in a cell as wide as it was then.
    std::vector<Laid> laid_;
};

} // namespace kes::ui::globals

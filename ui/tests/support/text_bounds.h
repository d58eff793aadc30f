#pragma once
// Texts drawn past the card they sit in, read from the items' geometry rather than from pixels: a
// visible text's painted box is its content size placed by its alignments; it must lie inside its
// card, the nearest painted rounded rectangle around it (tile, card, banner, chip, button). A clip
// inside the card that cuts part of a text away is a finding, not an excuse; only a scroll view may
// hide what is scrolled away. A text in no card must stay within the sides of the page's viewport.

#include <QColor>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace text_bounds {

inline bool is_card(const QQuickItem* item) {
    if (!item->inherits("QQuickRectangle")) return false;
    const QColor fill = item->property("color").value<QColor>();
    return item->property("radius").toReal() > 0 && fill.alpha() > 0 && item->width() > 0 &&
           item->height() > 0;
}

// Where the text's own lines fall inside its item.
inline QRectF painted_box(const QQuickItem* text) {
    const qreal width = text->property("contentWidth").toReal();
    const qreal height = text->property("contentHeight").toReal();
    const int horizontal = text->property("effectiveHorizontalAlignment").toInt();
    const int vertical = text->property("verticalAlignment").toInt();
    qreal x = 0;
    if (horizontal & Qt::AlignRight) x = text->width() - width;
    if (horizontal & Qt::AlignHCenter) x = (text->width() - width) / 2;
    qreal y = 0;
    if (vertical & Qt::AlignBottom) y = text->height() - height;
    if (vertical & Qt::AlignVCenter) y = (text->height() - height) / 2;
    QRectF box(x, y, width, height);
    if (text->clip()) box &= QRectF(0, 0, text->width(), text->height());
    return box;
}

inline QString path_of(const QQuickItem* item) {
    QStringList names;
    for (const QQuickItem* at = item; at; at = at->parentItem())
        if (!at->objectName().isEmpty()) names.prepend(at->objectName());
    return names.join('/');
}

// An icon font's glyphs (private-use code points) are pictures, which a tile may crop on purpose.
inline bool is_glyph(const QString& text) {
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF; });
}

// The text's painted box in the frame it must stay inside, and that frame's name. In a card, only scroll
// views between them may hide part of it (scrolled away); any other clip there cuts the text. Outside
// every card the frame is the nearest clipping item, the page's viewport, which may hide what is
// scrolled away above or below but not what runs past its sides.
struct Placed {
    QRectF box;
    QRectF frame;
    QString name;
    QString cut_by; // a clipping item inside the card that cuts part of the text away
};

inline Placed place(QQuickItem* text) {
    QRectF box = painted_box(text);
    QQuickItem* card = text->parentItem();
    QQuickItem* viewport = nullptr;
    for (; card && !is_card(card); card = card->parentItem()) {
        if (!card->clip()) continue;
        if (!viewport) viewport = card;
        const QRectF clip = card->mapRectToItem(text, QRectF(0, 0, card->width(), card->height()));
        if (card->inherits("QQuickFlickable"))
            box &= clip;
        else
            box &= QRectF(box.x(), clip.y(), box.width(), clip.height());
    }
    QString cut_by;
    if (card) box = painted_box(text);
    for (QQuickItem* at = text->parentItem(); card && at != card; at = at->parentItem()) {
        if (!at->clip()) continue;
        const QRectF clip = at->mapRectToItem(text, QRectF(0, 0, at->width(), at->height()));
        if (at->inherits("QQuickFlickable")) {
            box &= clip;
        } else if ((clip & box).isEmpty()) {
            return {}; // wholly clipped away: a text kept hidden, as a measure
        } else if (!clip.adjusted(-1, -1, 1, 1).contains(box) && cut_by.isEmpty()) {
            cut_by = path_of(at);
        }
    }
    QQuickItem* frame = card ? card : viewport ? viewport : text->window()->contentItem();
    if (box.isEmpty()) return {};
    return {text->mapRectToItem(frame, box), QRectF(0, 0, frame->width(), frame->height()),
            card ? path_of(card) : path_of(frame), cut_by};
}

// Each finding: the text, where it sits, and the frame it passes.
inline void collect(QQuickItem* item, QStringList& found) {
    if (!item->isVisible() || item->opacity() <= 0) return;
    const QString text = item->inherits("QQuickText") ? item->property("text").toString() : QString();
    if (!text.isEmpty() && !is_glyph(text)) {
        const Placed placed = place(item);
        constexpr qreal kSlack = 1.0; // anti-aliasing and rounding of the text's edges
        if (!placed.cut_by.isEmpty())
            found << QString("\"%1\" (%2) is cut by %3").arg(text.left(60), path_of(item), placed.cut_by);
        else if (!placed.box.isEmpty() &&
                 !placed.frame.adjusted(-kSlack, -kSlack, kSlack, kSlack).contains(placed.box))
            found << QString("\"%1\" (%2) at %3,%4 %5x%6 passes %7 of %8x%9")
                         .arg(text.left(60), path_of(item))
                         .arg(placed.box.x())
                         .arg(placed.box.y())
                         .arg(placed.box.width())
                         .arg(placed.box.height())
                         .arg(placed.name)
                         .arg(placed.frame.width())
                         .arg(placed.frame.height());
    }
    for (QQuickItem* child : item->childItems())
        collect(child, found);
}

inline QStringList texts_past_their_cards(QQuickWindow* window) {
    QStringList found;
    collect(window->contentItem(), found);
    return found;
}

// Empty when every text lies inside its card; else the shot's name and one finding a line.
inline QString findings(QQuickWindow* window, const QString& shot) {
    const QStringList past = texts_past_their_cards(window);
    return past.isEmpty() ? QString() : shot + "\n" + past.join('\n');
}

// Whether every text lies inside its card; else why holds the findings.
inline bool inside(QQuickWindow* window, const QString& shot, QString& why) {
    why = findings(window, shot);
    return why.isEmpty();
}

} // namespace text_bounds

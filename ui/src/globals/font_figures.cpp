#include "font_figures.h"

#include <QFontMetricsF>

namespace kes::ui::globals {

QVariantMap FontFigures::of(const QFont& font) const {
    if (const auto known = figures_.constFind(font); known != figures_.constEnd()) return *known;
    const QFontMetricsF metrics(font);
    // Only the figures the pages place text by: the x-height would load a glyph no page draws.
    const QVariantMap figures{{"ascent", metrics.ascent()}, {"capHeight", metrics.capHeight()}};
    figures_.insert(font, figures);
    return figures;
}

qreal FontFigures::advance(const QFont& font, const QString& text) const {
    QHash<QString, qreal>& known = advances_[font];
    if (const auto found = known.constFind(text); found != known.constEnd()) return *found;
    const qreal width = QFontMetricsF(font).horizontalAdvance(text);
    known.insert(text, width);
    return width;
}

} // namespace kes::ui::globals

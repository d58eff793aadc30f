#include "font_figures.h"

#include <QFontMetricsF>

namespace kes::ui::globals {

QVariantMap FontFigures::of(const QFont& font) const {
    if (const auto known = figures_.constFind(font); known != figures_.constEnd()) return *known;
    const QFontMetricsF metrics(font);
    const QVariantMap figures{{"ascent", metrics.ascent()},
                              {"descent", metrics.descent()},
                              {"xHeight", metrics.xHeight()},
                              {"capHeight", metrics.capHeight()}};
    figures_.insert(font, figures);
    return figures;
}

qreal FontFigures::advance(const QFont& font, const QString& text) const {
    return QFontMetricsF(font).horizontalAdvance(text);
}

} // namespace kes::ui::globals

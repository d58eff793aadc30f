#include "font_figures.h"

#include <QFontMetricsF>

namespace kes::ui::globals {

QVariantMap FontFigures::of(const QFont& font) const {
    const QFontMetricsF metrics(font);
    return {{"ascent", metrics.ascent()},
            {"descent", metrics.descent()},
            {"xHeight", metrics.xHeight()},
            {"capHeight", metrics.capHeight()}};
}

qreal FontFigures::advance(const QFont& font, const QString& text) const {
    return QFontMetricsF(font).horizontalAdvance(text);
}

} // namespace kes::ui::globals

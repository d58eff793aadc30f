#include "globals/theme_tones.h"

namespace kes::ui::globals {

QColor tone_colour(const Theme& theme, int tone) {
    switch (tone) {
    case 1:
        return theme.textSecondary();
    case 2:
        return theme.toneGood();
    case 3:
        return theme.toneWarn();
    case 4:
        return theme.toneBad();
    default:
        return theme.text();
    }
}

QColor summary_card_colour(const Theme& theme, int kind) {
    switch (kind) {
    case 1:
        return theme.primaryContainer();
    case 2:
        return theme.primaryContainerDim();
    case 3:
        return theme.toneBadContainer();
    default:
        return theme.surfaceContainer();
    }
}

} // namespace kes::ui::globals

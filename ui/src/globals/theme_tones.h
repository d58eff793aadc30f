#pragma once
// The Theme colours that numbered rows and cards stand for.

#include <QColor>

#include "theme_global.h"

namespace kes::ui::globals {

// 0 normal, 1 muted, 2 good, 3 attention, 4 bad; any other number shows as normal text.
QColor tone_colour(const Theme& theme, int tone);

// The background of a results summary card by its kind 0 to 3; any other kind takes kind 0's.
QColor summary_card_colour(const Theme& theme, int kind);

} // namespace kes::ui::globals

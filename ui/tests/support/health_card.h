#pragma once
// A Home health line as the Home bridge writes it: the detail after " · ", the same detail alone for
// the second line, and the label, state and detail run together for a screen reader.

#include <QString>

#include "home_bridge_global.h"

inline kes::ui::globals::HomeCardData health_card(const QString& label, const QString& state,
                                                  const QString& detail, const QString& tone) {
    kes::ui::globals::HomeCardData card;
    card.headline = label;
    card.secondary = state;
    card.detail = detail.isEmpty() ? QString() : " · " + detail;
    card.detailTrimmed = detail;
    card.tone = tone;
    card.tertiary = label + state + card.detail;
    return card;
}

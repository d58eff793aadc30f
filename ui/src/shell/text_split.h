#pragma once
// Texts taken apart for the window's per-character layouts.

#include <QString>
#include <QStringList>

namespace kes::ui::shell {

// One string per Unicode code point, in order: a combining mark is a string of its own and an emoji
// outside the Basic Multilingual Plane stays one string (both halves of its surrogate pair).
QStringList split_code_points(const QString& text);

} // namespace kes::ui::shell

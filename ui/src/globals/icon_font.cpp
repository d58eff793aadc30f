#include "icon_font.h"

#include <array>
#include <utility>

namespace kes::ui::globals {
namespace {

// Segoe code point, Material code point.
constexpr std::array<std::pair<char16_t, char16_t>, 17> kGlyphs{{
    {0xE700, 0xE5D2}, // navigation menu: menu
    {0xE713, 0xE8B8}, // settings
    {0xE71D, 0xE5C3}, // all apps: apps
    {0xE721, 0xE8B6}, // search
    {0xE72E, 0xE897}, // lock
    {0xE73E, 0xE5CA}, // check mark: check
    {0xE74D, 0xE872}, // delete
    {0xE76C, 0xE5CC}, // chevron right
    {0xE7A7, 0xE166}, // undo
    {0xE7BA, 0xE002}, // warning
    {0xE80F, 0xE88A}, // home
    {0xE823, 0xE8B5}, // recent: schedule
    {0xE90F, 0xE869}, // repair: build
    {0xE945, 0xEA0B}, // lightning bolt: bolt
    {0xE946, 0xE88E}, // info
    {0xE9D9, 0xEAA2}, // diagnostic: monitor heart
    {0xEA18, 0xE9E0}, // shield
}};

} // namespace

QString fallback_glyph(const QString& segoe) {
    if (segoe.size() != 1) return segoe;
    for (const auto& [from, to] : kGlyphs)
        if (segoe.front() == QChar(from)) return QString(QChar(to));
    return segoe;
}

QString IconFont::shown(const QString& glyph, const QString& family) const {
    return family == QLatin1String(kFallbackIconFamily.data(), qsizetype(kFallbackIconFamily.size()))
               ? fallback_glyph(glyph)
               : glyph;
}

} // namespace kes::ui::globals

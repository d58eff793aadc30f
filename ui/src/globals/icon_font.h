#pragma once
// The icon glyphs where the Segoe icon fonts are missing: the Material Design icon font stands in, and
// each Segoe code point the window uses is drawn as its closest Material glyph.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <string_view>

namespace kes::ui::globals {

inline constexpr std::string_view kFallbackIconFamily = "Material Icons";

// The Material glyph that stands for a Segoe glyph; any other text comes back as it is.
QString fallback_glyph(const QString& segoe);

// What an icon glyph shows in a family: the fallback glyph in the fallback family, else the glyph.
class IconFont : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QString shown(const QString& glyph, const QString& family) const;
};

} // namespace kes::ui::globals

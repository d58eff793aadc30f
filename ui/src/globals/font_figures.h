#pragma once
// Font metrics that Qt Quick's FontMetrics lacks (the cap height), and the advances of the single
// characters the big numbers are laid out from, all from one measurement. The figures of a font, and
// the advance of a text in it, are measured once: every big number of a page asks for the same few
// fonts and characters.

#include <QFont>
#include <QHash>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace kes::ui::globals {

class FontFigures : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The ascent and cap height of the font, in pixels.
    Q_INVOKABLE QVariantMap of(const QFont& font) const;
    // The width the text advances on one line in the font.
    Q_INVOKABLE qreal advance(const QFont& font, const QString& text) const;

private:
    mutable QHash<QFont, QVariantMap> figures_;
    mutable QHash<QFont, QHash<QString, qreal>> advances_;
};

} // namespace kes::ui::globals

#pragma once
// The colours of an application badge's letter tile, both derived from the program's hue so that a
// program without an icon keeps one recognisable colour everywhere it is listed.

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace kes::ui::globals {

// A dark tile of the hue; any whole number of degrees, taken modulo 360.
QColor badge_tile_colour(int hue);
// The pale letter drawn on that tile.
QColor badge_letter_colour(int hue);

class BadgeColours : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QColor tile(int hue) const { return badge_tile_colour(hue); }
    Q_INVOKABLE QColor letter(int hue) const { return badge_letter_colour(hue); }
};

} // namespace kes::ui::globals

#pragma once
// The path commands of the Home gauge's arcs and ticks, in the gauge's 26400 × 26400 view box (the
// 264 px square in hundredths of a pixel, centre (13200, 13200)). Angles start at 150° (lower left)
// and run clockwise over the top; the arithmetic is single precision, rounded half away from zero.

#include <QObject>
#include <QPoint>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kes::ui::globals {

// The arc of the given sweep in degrees from 150°, clamped just short of the full 240° so its end
// never meets its start; a sweep of 0 draws nothing.
QString gauge_arc_path(float sweep);

// Where that arc ends, in view-box units, as its commands write it.
QPoint gauge_arc_end(float sweep);

// The radial tick i of 25 (every 10°): from radius 100 px inwards to 91 px for every sixth tick, to
// 96 px for the others.
QString gauge_tick_path(int index);

// Whether tick i is lit for the shown fraction: none at or below 0.002, else every tick up to the
// arc's end, with 0.01° to spare so the last one lights at 1.
bool gauge_tick_lit(int index, float shown);

// How many of the 25 ticks are lit for the shown fraction; they light from the first on.
int gauge_lit_ticks(float shown);

class GaugePaths : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QString tickPath(int index) const { return gauge_tick_path(index); }
};

} // namespace kes::ui::globals

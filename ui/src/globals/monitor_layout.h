#pragma once
// The Live monitor page's frame arithmetic: the card grid of seven metric cards and two process
// cards in the wide (three columns and a 252 px column on the right) or the narrow (two columns)
// layout, and the health-card slots below it. Lengths are logical pixels.

#include <QList>
#include <QObject>
#include <QRectF>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace kes::ui::globals {

// From this width up the page is in its wide layout.
constexpr double kMonitorWideWidth = 900;

struct MonitorGrid {
    double column_width = 0;
    double grid_height = 0;
    // The seven metric cards in the page's order, then "Using the processor" and "Using memory".
    QList<QRectF> cards;
};

// The grid below the failure line (at grid_top) for a page of the given size, whose first row of
// health cards is first_health_row high; the wide grid fills the visible height down to that row and
// the note, never shorter than 474 px, nor than gives each metric card the card_need its content takes.
MonitorGrid monitor_grid(double width, double height, double grid_top, double first_health_row,
                         double card_need = 0);

// Health-card slots per row, the rows the drives and the memory card need, and a slot's width.
int health_slots_per_row(double width);
int health_row_count(int drives, double width);
double health_slot_width(double width);

// A whole number from a length: NaN gives 0, values past the 32-bit range saturate.
int whole(double value);
// Rounded to the nearest whole number, halves away from zero, as whole() converts it.
int nearest(double value);

class MonitorLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // {columnWidth, gridHeight, cards: [rect × 9]}.
    Q_INVOKABLE QVariantMap grid(double width, double height, double gridTop, double firstHealthRow,
                                 double cardNeed = 0) const;
    Q_INVOKABLE int slotsPerRow(double width) const { return health_slots_per_row(width); }
    Q_INVOKABLE int healthRowCount(int drives, double width) const { return health_row_count(drives, width); }
    Q_INVOKABLE double slotWidth(double width) const { return health_slot_width(width); }
};

} // namespace kes::ui::globals

#pragma once
// The Home page's frame arithmetic: the four-column, three-row card grid, its height against the
// visible area and the card host's needs, and the card host's row of a card beside the live gauge.
// Lengths are logical pixels; the compact layout changes paddings, the gauge and the row floor.

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace kes::ui::globals {

// One of the grid's four columns: the page width less its three 12 px gaps, quartered.
double home_column_width(double page_width);

// The side of the card host's live gauge.
double home_gauge_size(bool compact);

// The card host's minimum height: the taller of its card's minimum and the gauge, with the row's
// padding above and below.
double home_card_host_minimum(double card_minimum, bool compact);

// The grid's height: what is left of the page below the header band and the notices, unless a row
// would then fall below its floor (168 px, 150 compact), below half of the card host's minimum less
// the gap or below the tile minimum (home_side_tiles_minimum); then the grid keeps that height and
// the page scrolls.
double home_grid_height(double page_height, double notices_height, double card_host_minimum,
                        double tile_minimum, bool compact);

// The two tiles beside the card host, one above the other, share its height less the gap between them.
// Each is a row high unless its content needs more; it then takes what the other's content leaves
// over, so the rows grow only when the two together need more than two rows.
double home_side_tiles_minimum(double upper_need, double lower_need);
double home_upper_tile_height(double row_height, double upper_need, double lower_need);

// The card host's row across its width: the card first, taking what the fixed gauge at the right end
// leaves, never less than its own minimum width.
double home_card_x(bool compact);
double home_card_width(double host_width, double card_minimum_width, bool compact);
double home_gauge_x(double host_width, double card_minimum_width, bool compact);

// The gauge's offset in its cell that centres it in the row, never above the row's top.
double home_gauge_top(double content_height, bool compact);

class HomeLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE double columnWidth(double pageWidth) const { return home_column_width(pageWidth); }
    Q_INVOKABLE double gaugeSize(bool compact) const { return home_gauge_size(compact); }
    Q_INVOKABLE double cardHostMinimum(double cardMinimum, bool compact) const {
        return home_card_host_minimum(cardMinimum, compact);
    }
    Q_INVOKABLE double gridHeight(double pageHeight, double noticesHeight, double cardHostMinimum,
                                  double tileMinimum, bool compact) const {
        return home_grid_height(pageHeight, noticesHeight, cardHostMinimum, tileMinimum, compact);
    }
    Q_INVOKABLE double sideTilesMinimum(double upperNeed, double lowerNeed) const {
        return home_side_tiles_minimum(upperNeed, lowerNeed);
    }
    Q_INVOKABLE double upperTileHeight(double rowHeight, double upperNeed, double lowerNeed) const {
        return home_upper_tile_height(rowHeight, upperNeed, lowerNeed);
    }
    Q_INVOKABLE double cardX(bool compact) const { return home_card_x(compact); }
    Q_INVOKABLE double cardWidth(double hostWidth, double cardMinimumWidth, bool compact) const {
        return home_card_width(hostWidth, cardMinimumWidth, compact);
    }
    Q_INVOKABLE double gaugeX(double hostWidth, double cardMinimumWidth, bool compact) const {
        return home_gauge_x(hostWidth, cardMinimumWidth, compact);
    }
    Q_INVOKABLE double gaugeTop(double contentHeight, bool compact) const {
        return home_gauge_top(contentHeight, compact);
    }
};

} // namespace kes::ui::globals

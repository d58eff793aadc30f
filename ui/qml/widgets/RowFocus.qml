import QtQuick
import Kestrune

// The keys in a list that makes only the rows near the view (a RowWindow): the row that holds them
// stays made, with its neighbours, however it got them; a row a screen reader asks for is made, brought
// into view and given the keys itself, so they never land on another row's control.
Item {
    id: rowFocus

    required property RowWindow rows
    // The item whose children are the made rows, each declaring its rowPlace.
    required property Item stack
    readonly property Item focusedItem: Window.activeFocusItem

    // The row at the source position is to be shown.
    signal bringIntoView(int place)

    function showRow(place) {
        rows.held = place;
        bringIntoView(place);
        for (let i = 0; i < stack.children.length; ++i) {
            const row = stack.children[i];
            if (row.rowPlace === place) {
                Keeper.hold(row);
                return;
            }
        }
    }

    onFocusedItemChanged: {
        for (let up = focusedItem; up; up = up.parent) {
            if (up.parent === stack) {
                rows.held = up.rowPlace;
                return;
            }
        }
    }
}

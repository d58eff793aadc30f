import QtQuick
import Kestrune

// One of the Apps page's two lists: a card of app rows, one per record of its model, stacked with no
// gap between 6 px paddings. Of a long list only the rows within a screen of the visible band are made,
// and the row that holds the keyboard focus with its neighbours, so Tab goes on from row to row; the
// others keep their place and height in the stack (see RowWindow), so the card is as tall as the whole
// list. A record that changes refreshes its own row in place. A row's action passes on the record's
// own index in the bridge's full list, never the row's place in the card. The page gives the width
// and takes the natural height.
Rectangle {
    id: card

    property var model
    property string label
    // The visible band of the page in the card's coordinates, by its top and height; everything while
    // the page gives none.
    property real shownTop: 0
    property real shownHeight: Infinity
    property real shownMargin: 0
    // The rows made now, for the accessible answers of the list.
    readonly property RowWindow rowWindow: madeRows

    signal rowAction(int index)
    signal bringIntoView(real y, real height)

    // A row a screen reader moves to, made if it is not, brought into view with the keys on it.
    function showRow(place) {
        rowFocus.showRow(place);
    }

    implicitHeight: madeRows.stackHeight + 12
    color: Theme.surfaceContainer
    radius: 28
    border.width: 0
    Accessible.role: Accessible.List
    Accessible.name: label

    RowFocus {
        id: rowFocus
        rows: madeRows
        stack: stack
        onBringIntoView: place => card.bringIntoView(card.mapToItem(null, 0, 6 + madeRows.topOf(place)).y,
                                                   madeRows.heightOf(place))
    }

    RowWindow {
        id: madeRows
        source: card.model
        viewTop: card.shownTop - 6
        viewHeight: card.shownHeight
        margin: card.shownMargin
        rowWidth: card.width
        shapeRoles: ["detail", "note", "errorDetails", "status", "hasAction"]
    }

    Item {
        id: stack
        objectName: "appRowStack"
        x: 0
        y: 6
        width: card.width
        height: madeRows.stackHeight

        Repeater {
            model: madeRows

            AppRow {
                required property var model
                required property int rowPlace
                required property real rowTop
                objectName: "appRow"
                row: model
                y: rowTop
                width: card.width
                height: implicitHeight
                onHeightChanged: madeRows.measured(rowPlace, height)
                Component.onCompleted: madeRows.measured(rowPlace, height)
                onActionClicked: card.rowAction(row.index)
            }
        }
    }
}

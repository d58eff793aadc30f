import QtQuick
import Kestrune

// The card that lists the startup programs, one row per record of StartupBridge's rows, stacked with
// no gap between 6 px paddings. Of a long list only the rows within a screen of the visible band are
// made, and the row that holds the keyboard focus with its neighbours, so Tab goes on from row to row;
// the others keep their place and height in the stack (see RowWindow), so the card is as tall as the
// whole list. A record that changes refreshes its own row in place, so a flipped switch
// keeps the keyboard focus; a search removes and inserts only the rows that leave or come back.
Rectangle {
    id: list

    // The visible band of the page in the card's coordinates, by its top and height; everything while
    // the page gives none.
    property real shownTop: 0
    property real shownHeight: Infinity
    property real shownMargin: 0
    // The rows made now, for the accessible answers of the list.
    readonly property RowWindow rowWindow: madeRows

    signal bringIntoView(real y, real height)

    // A row a screen reader moves to, made if it is not, brought into view with the keys on it.
    function showRow(place) {
        rowFocus.showRow(place);
    }

    implicitHeight: madeRows.stackHeight + 12
    color: Theme.surfaceContainer
    radius: 28
    Accessible.role: Accessible.List
    Accessible.name: qsTr("Startup apps")

    RowFocus {
        id: rowFocus
        rows: madeRows
        stack: stack
        onBringIntoView: place => list.bringIntoView(list.mapToItem(null, 0, 6 + madeRows.topOf(place)).y,
                                                   madeRows.heightOf(place))
    }

    RowWindow {
        id: madeRows
        source: StartupBridge.rows
        viewTop: list.shownTop - 6
        viewHeight: list.shownHeight
        margin: list.shownMargin
        rowWidth: list.width
        shapeRoles: ["publisher", "note"]
    }

    Item {
        id: stack
        objectName: "rowStack"
        x: 0
        y: 6
        width: list.width
        height: madeRows.stackHeight

        Repeater {
            id: rowRepeater
            objectName: "rowRepeater"
            model: madeRows

            StartupProgramRow {
                required property var model
                required property int rowPlace
                required property real rowTop
                objectName: "programRow"
                row: model
                y: rowTop
                width: list.width
                height: Math.max(preferredHeight, 64)
                onHeightChanged: madeRows.measured(rowPlace, height)
                Component.onCompleted: madeRows.measured(rowPlace, height)
                onBringIntoView: (top, size) => list.bringIntoView(top, size)
            }
        }
    }
}

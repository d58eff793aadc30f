import QtQuick
import Kestrune

// The card that lists the startup programs: one row per record of StartupBridge's rows, stacked with
// no gap between 6 px paddings. A record that changes refreshes its own row in place, so a flipped
// switch keeps the keyboard focus; a search removes and inserts only the rows that leave or come back.
// The page gives the width and takes the natural height. Of a long list only the rows placed within a
// screen of the visible band hold their divider, badge and switch, and so do the first row and the
// row whose switch took the keyboard focus last with its neighbours, so that Tab goes on from row to
// row. The rows' bindings read no model position: a search that removes many runs of rows re-reads
// nothing in the rows that stay.
Rectangle {
    id: list

    // The visible band of the page in the card's coordinates; everything while the page gives none.
    property real shownTop: -Infinity
    property real shownBottom: Infinity
    property real shownMargin: 0
    // The rows that keep their switches for the keyboard focus.
    property var heldRows: []

    signal bringIntoView(real y, real height)

    function holdAround(at) {
        for (const row of heldRows) {
            if (row)
                row.heldForFocus = false;
        }
        heldRows = [rowRepeater.itemAt(at - 1), rowRepeater.itemAt(at), rowRepeater.itemAt(at + 1)]
            .filter(row => row !== null);
        for (const row of heldRows)
            row.heldForFocus = true;
    }

    implicitHeight: stack.implicitHeight + 12
    color: Theme.surfaceContainer
    radius: 28
    Accessible.role: Accessible.List
    Accessible.name: qsTr("Startup apps")

    // The switch's captions as the switch draws them, measured once for every row.
    Text {
        id: onCaption
        visible: false
        text: qsTranslate("OnOffSwitch", "On")
        font.family: Typography.textFamily
        font.pixelSize: 12
        Accessible.ignored: true
    }

    Text {
        id: offCaption
        visible: false
        text: qsTranslate("OnOffSwitch", "Off")
        font.family: Typography.textFamily
        font.pixelSize: 12
        Accessible.ignored: true
    }

    Column {
        id: stack
        objectName: "rowStack"
        x: 0
        y: 6
        width: list.width

        Repeater {
            id: rowRepeater
            objectName: "rowRepeater"
            model: StartupBridge.rows

            StartupProgramRow {
                required property var model
                required property int index
                objectName: "programRow"
                row: model
                width: list.width
                height: Math.max(preferredHeight, 64)
                onCaptionWidth: onCaption.implicitWidth
                offCaptionWidth: offCaption.implicitWidth
                // A row at 0 other than the first is not placed yet.
                controlsShown: heldForFocus || (row && !row.divider)
                               || (y > 0 && y + 6 + height > list.shownTop - list.shownMargin
                                   && y + 6 < list.shownBottom + list.shownMargin)
                onBringIntoView: (top, size) => {
                    list.holdAround(index);
                    list.bringIntoView(top, size);
                }
            }
        }
    }
}

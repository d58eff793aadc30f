import QtQuick
import Kestrune

// The hairline on a tool card's top edge, on every card of a list but the first. The card places it
// at its own origin, outside its layout.
Loader {
    id: divider

    property var row
    property real cardWidth: 0

    active: divider.row.showDivider
    visible: active
    sourceComponent: RowDivider {
        objectName: "fixToolDividerLine"
        rowWidth: divider.cardWidth
    }
}

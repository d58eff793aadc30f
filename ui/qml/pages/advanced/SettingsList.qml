import QtQuick
import Kestrune

// A card of setting rows over one of the bridge's row models, 6 px of padding above and below; its
// natural height is the rows' plus 12. The page gives the width and the accessible label.
Rectangle {
    id: list

    property alias model: rows.model
    property string label

    // A row's focused switch or button, for the page to scroll to.
    signal bringIntoView(real y, real height)

    implicitHeight: column.implicitHeight + 12
    color: Theme.surfaceContainer
    radius: 28

    Accessible.role: Accessible.List
    Accessible.name: label

    Column {
        id: column
        x: 0
        y: 6
        width: list.width

        Repeater {
            id: rows

            TweakRow {
                objectName: "tweakRow"
                row: model
                width: list.width
                height: implicitHeight
                onBringIntoView: (y, height) => list.bringIntoView(y, height)
            }
        }
    }
}

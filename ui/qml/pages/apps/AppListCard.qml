import QtQuick
import Kestrune

// One of the Apps page's two lists: a card of app rows, one per record of its model, stacked with no
// gap between 6 px paddings. A record that changes refreshes its own row in place. A row's action
// passes on the record's own index in the bridge's full list, never the row's place in the card.
// The page gives the width and takes the natural height.
Rectangle {
    id: card

    property var model
    property string label

    signal rowAction(int index)

    implicitHeight: stack.implicitHeight + 12
    color: Theme.surfaceContainer
    radius: 28
    border.width: 0
    Accessible.role: Accessible.List
    Accessible.name: label

    Column {
        id: stack
        objectName: "appRowStack"
        x: 0
        y: 6
        width: card.width

        Repeater {
            model: card.model

            AppRow {
                required property var model
                objectName: "appRow"
                row: model
                width: card.width
                height: implicitHeight
                onActionClicked: card.rowAction(row.index)
            }
        }
    }
}

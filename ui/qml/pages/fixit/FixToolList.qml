import QtQuick
import Kestrune

// A rounded card of tool cards over one of FixitBridge's row models, 6 px of padding above and below
// and no gap between the cards; without rows it is 12 px high. The page gives the width and the label.
Rectangle {
    id: list

    property alias model: cards.model
    property string label

    // A card's focused control, for the page to scroll to.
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
            id: cards

            FixToolCard {
                objectName: "fixToolCard"
                row: model
                width: list.width
                height: implicitHeight
                onBringIntoView: (y, height) => list.bringIntoView(y, height)
            }
        }
    }
}

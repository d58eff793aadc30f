import QtQuick
import Kestrune

// One Fix-it tool: its texts on the left and its run button on the right, and, for the memory tool
// alone, the automatic release settings under them. Never lower than 64 px. When a run ends, the card
// of the tool that ran takes the focus back on its button, as from the keyboard, so the page scrolls
// it into view; a click on the button does not. The list gives the row and the width.
Item {
    id: card

    // The model entry: its roles as properties.
    property var row
    readonly property real buttonWidth: run.width
    readonly property real columnWidth: Math.max(card.width - 60 - buttonWidth, 0)
    readonly property real rowHeight: Math.max(texts.implicitHeight, 36) + 20
    readonly property real blockHeight: block.item ? block.item.implicitHeight : 0

    // A focused button or switch: its top in window coordinates, and its height.
    signal bringIntoView(real y, real height)

    implicitHeight: Math.max(rowHeight + blockHeight, 64)

    Accessible.role: Accessible.ListItem
    Accessible.name: row.title
    Accessible.description: row.description

    FixToolDivider {
        objectName: "fixToolDivider"
        row: card.row
        cardWidth: card.width
    }

    Item {
        id: mainRow
        objectName: "fixToolCardRow"
        x: 0
        y: 0
        width: card.width
        height: Math.max(0, card.height - card.blockHeight)

        FixToolCardColumn {
            id: texts
            objectName: "fixToolColumn"
            row: card.row
            x: 22
            y: 10 + Math.max(0, (mainRow.height - 20 - implicitHeight) / 2)
            width: card.columnWidth
            onBringIntoView: (y, height) => card.bringIntoView(y, height)
        }

        OutlinedButton {
            id: run
            objectName: "fixToolRunButton"
            compact: true
            x: 22 + card.columnWidth + 16
            y: 10 + Math.max(mainRow.height - 20 - 36, 0) / 2
            width: Math.max(120, implicitWidth)
            text: card.row.actionLabel
            accessibleName: card.row.actionAccessibleLabel
            accessibleDescription: card.row.status
            enabled: (card.row.canRun || card.row.working) && !WindowBridge.modalOpen
            busy: card.row.working
            onClicked: FixitBridge.runTool(card.row.id)
            onShowFocusChanged: {
                if (showFocus)
                    card.bringIntoView(mapToItem(null, 0, 0).y, 36);
            }
        }
    }

    Loader {
        id: block
        objectName: "autoReleaseSlot"
        active: card.row.id === "memory"
        x: 0
        y: mainRow.height
        width: card.width
        sourceComponent: AutoReleaseBlock {
            objectName: "autoReleaseBlock"
            onBringIntoView: (y, height) => card.bringIntoView(y, height)
        }
    }
}

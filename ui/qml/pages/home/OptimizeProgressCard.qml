import QtQuick
import Kestrune

// The card the card host shows while an optimisation or an undo runs: the run's headline, the
// glowing bar, the step line, a reassurance note and, for the six-step optimisation, its checklist.
// The cells stand one under the other, centred as a block in the height the host gives. It only shows
// what the Home bridge writes; it takes no input.
Item {
    id: card
    objectName: "optimizeProgressCard"

    readonly property bool compact: WindowBridge.compactLayout
    readonly property real captionWidth: caption.item ? caption.item.implicitWidth : 0
    // What the host's row needs of the card: the cells' heights together, and the checklist's
    // widest row, the one cell that cannot wrap.
    readonly property real minimumHeight: cells.implicitHeight
    readonly property real minimumWidth: stepList.item ? stepList.item.minimumWidth : 0

    Column {
        id: cells
        objectName: "progressCardCells"
        x: 0
        y: Math.max(card.height - implicitHeight, 0) / 2
        width: card.width
        spacing: 0

        Text {
            textFormat: Text.PlainText
            objectName: "progressTitle"
            width: card.width
            text: HomeBridge.runTitle
            font.family: Typography.displayFamily
            font.pixelSize: card.compact ? 28 : 34
            font.weight: 600
            // -0.015 of the size.
            font.letterSpacing: card.compact ? -0.42 : -0.51
            color: Theme.white
            wrapMode: Text.WordWrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Item {
            width: card.width
            height: 16
        }

        Item {
            objectName: "progressBarRow"
            width: card.width
            height: 10

            ProgressTrack {
                id: bar
                objectName: "progressBar"
                Accessible.role: Accessible.ProgressBar
                Accessible.name: bar.accessibleName
                x: 0
                y: 0
                width: Math.min(card.width, 330)
                height: 10
                value: HomeBridge.progressFraction
            }

            Item {
                objectName: "progressBarFiller"
                x: Math.min(card.width, 330)
                y: 0
                width: card.width - x
                height: 10
            }
        }

        Item {
            width: card.width
            height: 14
        }

        Item {
            objectName: "stepRow"
            width: card.width
            height: Math.max(caption.item ? caption.item.implicitHeight : 0, stepText.implicitHeight)
            Accessible.role: Accessible.StaticText
            Accessible.name: HomeBridge.progressStepFull

            Loader {
                id: caption
                objectName: "stepCaptionSlot"
                active: HomeBridge.progressStepText.length > 0
                x: 0
                y: 0
                width: card.captionWidth
                height: parent.height
                sourceComponent: ProgressStepCaption {
                    objectName: "stepCaption"
                    width: card.captionWidth
                    height: caption.height
                }
            }

            // It takes what the caption leaves and wraps there.
            Text {
                textFormat: Text.PlainText
                id: stepText
                objectName: "stepText"
                x: card.captionWidth
                y: 0
                width: Math.max(card.width - card.captionWidth, 0)
                height: parent.height
                text: HomeBridge.progressStepDetail
                font.family: Typography.textFamily
                font.pixelSize: 14
                font.weight: 400
                color: Theme.onPrimaryContainer
                wrapMode: Text.WordWrap
                Accessible.ignored: true
            }
        }

        Item {
            width: card.width
            height: 2
        }

        Text {
            textFormat: Text.PlainText
            objectName: "progressNote"
            width: card.width
            text: qsTr("You can keep working. Please don't turn off your PC.")
            font.family: Typography.textFamily
            font.pixelSize: 12
            font.weight: 400
            color: Theme.onPrimaryContainer
            wrapMode: Text.WordWrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Loader {
            id: stepList
            objectName: "stepListSlot"
            active: HomeBridge.showProgressSteps
            // Let go of, it keeps the list's height; hidden, the column gives it no room.
            visible: active
            width: card.width
            sourceComponent: ProgressStepList {
                objectName: "progressStepList"
                width: card.width
            }
        }
    }
}

import QtQuick
import Kestrune

// One line of what the run did: a small ring with its check mark, the step's text beside it, and a
// divider along the top of every line but the first. It is never lower than 50 px; a text that wraps
// makes it taller, 8 px clear above and below. The host gives the width and takes preferredHeight.
Item {
    id: line

    property string text
    property bool showDivider: false
    readonly property real preferredHeight: Math.max(50, Math.max(24, label.implicitHeight) + 16)

    Accessible.role: Accessible.ListItem
    Accessible.name: text

    // Over the text column only: 38 px in, to the right edge.
    Loader {
        active: line.showDivider
        sourceComponent: RowDivider {
            objectName: "stepDivider"
            inset: 38
            rowWidth: line.width + 22
        }
    }

    RingIndicator {
        objectName: "stepRing"
        x: 0
        y: (line.height - 24) / 2
    }

    Text {
        textFormat: Text.PlainText
        id: label
        objectName: "stepText"
        x: 38
        y: 8
        width: Math.max(0, line.width - 38)
        height: Math.max(0, line.height - 16)
        text: line.text
        wrapMode: Text.WordWrap
        verticalAlignment: Text.AlignVCenter
        font.family: Typography.textFamily
        font.pixelSize: 14
        color: Theme.text
        Accessible.ignored: true
    }
}

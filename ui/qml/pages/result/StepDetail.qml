import QtQuick
import Kestrune

// The line that reports steps skipped for want of administrator rights: a skipped mark (a short bar
// in a dark disc), the text, and below it, while the program runs without those rights, the link
// that reopens it as administrator. The host gives the width and takes preferredHeight.
Item {
    id: detail

    property string text
    property bool showDivider: false
    property bool actionEnabled: true
    readonly property bool linkShown: !WindowBridge.elevated
    readonly property real preferredHeight:
        Math.max(detailText.implicitHeight + (linkShown ? 2 + 28 : 0), 24) + 20

    signal reopenAsAdmin

    Accessible.role: Accessible.ListItem
    Accessible.name: text

    // Over the text column only: 38 px in, to the right edge.
    Loader {
        active: detail.showDivider
        sourceComponent: RowDivider {
            objectName: "stepDivider"
            inset: 38
            rowWidth: detail.width + 22
        }
    }

    Rectangle {
        objectName: "skippedMark"
        x: 0
        y: 10
        width: 24
        height: 24
        radius: 12
        color: Theme.surfaceContainerHighest
        Accessible.ignored: true

        Rectangle {
            objectName: "skippedBar"
            x: 7.68
            y: 144 / 13
            width: 8.64
            height: 24 / 13
            radius: 12 / 13
            color: Theme.textSecondary
        }
    }

    Text {
        textFormat: Text.PlainText
        id: detailText
        objectName: "detailText"
        x: 38
        y: 10
        width: Math.max(0, detail.width - 38)
        text: detail.text
        wrapMode: Text.WordWrap
        font.family: Typography.textFamily
        font.pixelSize: 14
        color: Theme.text
        Accessible.ignored: true
    }

    Loader {
        objectName: "skippedStepAction"
        active: detail.linkShown
        x: 38
        y: detailText.y + detailText.implicitHeight + 2
        width: Math.max(0, detail.width - 38)
        height: 28
        sourceComponent: LinkButton {
            objectName: "reopenLink"
            x: 0
            y: 0
            rowHeight: 28
            fontSize: 14
            text: qsTr("Reopen as administrator")
            enabled: detail.actionEnabled
            underlined: hovered
            contentColor: !enabled ? Theme.disabledContent
                                   : pressed ? Theme.onPrimaryContainer : Theme.primary
            onClicked: detail.reopenAsAdmin()
        }
    }
}

import QtQuick
import Kestrune

// The card a page shows while the program lacks administrator rights that some of its actions need: a
// shield, the page's message and a "Reopen as administrator" button, in one row. The host gives the
// width and takes the natural height, which grows as the message wraps; the host decides when the
// notice exists.
Rectangle {
    id: notice

    property string message
    property bool actionEnabled: true
    readonly property real glyphWidth: shield.implicitWidth
    readonly property real buttonWidth: button.implicitWidth

    signal reopenClicked
    // The button has just taken the keyboard focus: its top in window coordinates, and its height.
    signal scrollIntoView(real y, real height)

    // 64 = 22 + 14 of padding and two 14 px gaps between the three cells.
    implicitWidth: glyphWidth + messageText.implicitWidth + buttonWidth + 64
    implicitHeight: Math.max(shield.implicitHeight, messageText.implicitHeight, 40) + 24
    color: Theme.surfaceContainer
    radius: 20

    Accessible.role: Accessible.Grouping
    Accessible.name: message

    IconGlyph {
        id: shield
        objectName: "noticeShield"
        glyph: "\uea18"
        size: 18
        color: Theme.primary
        x: 22
        y: 12
        width: notice.glyphWidth
        height: notice.height - 24
    }

    Text {
        textFormat: Text.PlainText
        id: messageText
        objectName: "noticeMessage"
        text: notice.message
        x: 22 + notice.glyphWidth + 14
        y: 12
        width: Math.max(0, notice.width - 64 - notice.glyphWidth - notice.buttonWidth)
        height: notice.height - 24
        font.family: Typography.textFamily
        font.pixelSize: 14
        font.weight: 400
        color: Theme.text
        wrapMode: Text.WordWrap
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }

    Item {
        objectName: "noticeButtonCell"
        x: notice.width - 14 - notice.buttonWidth
        y: 12
        width: notice.buttonWidth
        height: notice.height - 24

        OutlinedButton {
            id: button
            objectName: "noticeButton"
            x: 0
            y: Math.max(parent.height - 40, 0) / 2
            height: 40
            text: qsTr("Reopen as administrator")
            enabled: notice.actionEnabled
            onClicked: notice.reopenClicked()
            onShowFocusChanged: {
                if (showFocus)
                    notice.scrollIntoView(mapToItem(null, 0, 0).y, 40);
            }
        }
    }
}

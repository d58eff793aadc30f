import QtQuick
import Kestrune

// The heading of the Home page: its title, a one-line subtitle under it and, at the right end, a chip
// that tells when the computer was last optimised. The host gives the width.
Item {
    id: header

    property string title
    property string subtitle
    property string badgeText
    readonly property bool badgeShown: badgeText.length > 0

    Text {
        textFormat: Text.PlainText
        objectName: "headerTitle"
        text: header.title
        x: 8
        y: 0
        width: implicitWidth
        height: 36
        font.family: Typography.displayFamily
        font.pixelSize: 28
        font.weight: 600
        color: Theme.text
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Text {
        textFormat: Text.PlainText
        objectName: "headerSubtitle"
        text: header.subtitle
        x: 8
        y: 38
        width: Math.max(0, header.width - 8 - (header.badgeShown ? chipSlot.width + 24 : 0))
        height: implicitHeight
        font.family: Typography.textFamily
        font.pixelSize: 14
        font.weight: 400
        color: Theme.textSecondary
        maximumLineCount: 1
        elide: Text.ElideRight
        verticalAlignment: Text.AlignTop
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    // The chip exists only while there is badge text.
    Loader {
        id: chipSlot
        objectName: "headerChipSlot"
        active: header.badgeShown
        x: header.width - width
        y: 26

        sourceComponent: CompactChip {
            objectName: "headerChip"
            icon: "\ue823"
            text: header.badgeText
            height: 32
        }
    }
}

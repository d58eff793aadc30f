import QtQuick
import Kestrune

// The round badge that stands for one program: its icon when there is one, else its initial on a tile
// tinted by the program's hue. Exactly one of the two contents exists at a time. It takes no input and
// has no accessible role; the row that holds it speaks for it.
Rectangle {
    id: badge

    property real size: 40
    property bool hasIcon: false
    property string icon
    property string initial: "?"
    property int hue: 0

    width: size
    height: size
    radius: size / 2
    border.width: 0
    color: hasIcon ? Theme.surfaceContainerHigh : BadgeColours.tile(hue)

    Loader {
        active: !badge.hasIcon
        sourceComponent: Text {
            textFormat: Text.PlainText
            objectName: "badgeLetter"
            text: badge.initial
            x: (badge.size - width) / 2
            y: (badge.size - height) / 2
            width: implicitWidth
            height: implicitHeight
            font.family: Typography.textFamily
            font.pixelSize: Math.round(badge.size * 15 / 40)
            font.weight: 600
            color: BadgeColours.letter(badge.hue)
            Accessible.ignored: true
        }
    }

    Loader {
        active: badge.hasIcon
        sourceComponent: Image {
            objectName: "badgePicture"
            readonly property real side: Math.round(badge.size * 24 / 40)
            source: badge.icon
            x: (badge.size - side) / 2
            y: (badge.size - side) / 2
            width: side
            height: side
            sourceSize: Qt.size(side, side)
            fillMode: Image.PreserveAspectFit
            Accessible.ignored: true
        }
    }
}

import QtQuick
import Kestrune

// The outlined square after the startup icons that counts the programs shown without one ("+6").
Rectangle {
    id: chip

    property string text
    readonly property real side: WindowBridge.compactLayout ? 34 : 40

    width: side
    height: side
    radius: WindowBridge.compactLayout ? 11 : 13
    color: "transparent"
    border.width: 1
    border.color: Theme.outlineVariant

    Text {
        textFormat: Text.PlainText
        objectName: "moreCount"
        x: (chip.side - width) / 2
        y: (chip.side - height) / 2
        width: implicitWidth
        height: implicitHeight
        text: chip.text
        font.family: Typography.textFamily
        font.pixelSize: 13
        font.weight: 600
        color: Theme.textSecondary
        Accessible.ignored: true
    }
}

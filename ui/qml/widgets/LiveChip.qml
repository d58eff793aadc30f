import QtQuick
import Kestrune

// The gauge's "Live" marker: a green dot on its halo, 7 px, then the word, centred as a group across
// the gauge, 20 px (14 px compact) above its bottom edge.
Item {
    id: chip

    property real size: 264
    property bool compact: false
    property string text

    readonly property real groupWidth: 8 + 7 + label.implicitWidth
    readonly property real start: (size - groupWidth) / 2

    x: 0
    y: size - (compact ? 14 : 20) - 16
    width: size
    height: 16
    implicitWidth: label.implicitWidth + 15
    implicitHeight: label.implicitHeight

    Item {
        objectName: "liveDotCell"
        x: chip.start
        y: 0
        width: 8
        height: 16

        Rectangle {
            objectName: "liveHalo"
            x: -4
            y: 0
            width: 16
            height: 16
            radius: 8
            color: Qt.rgba(Theme.toneGood.r, Theme.toneGood.g, Theme.toneGood.b, 46 / 255)
        }

        Rectangle {
            objectName: "liveDot"
            x: 0
            y: 4
            width: 8
            height: 8
            radius: 4
            color: Theme.toneGood
        }
    }

    Text {
        textFormat: Text.PlainText
        id: label
        objectName: "liveLabel"
        text: chip.text
        x: chip.start + 15
        y: 0
        width: implicitWidth
        height: 16
        font.family: Typography.textFamily
        font.pixelSize: 12
        font.weight: 600
        color: Theme.toneGood
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }
}

import QtQuick
import Kestrune

// A small outlined pill with a short status text, led by a green live dot or by an icon glyph. Its
// width follows its content; the host places it and makes it 32 px high.
Rectangle {
    id: chip

    property bool live: false
    property string icon
    property string text
    readonly property real leadWidth: live ? 16 : glyphBadge.item ? glyphBadge.item.implicitWidth : 0
    readonly property bool hasLead: live || glyphBadge.active

    implicitWidth: 13 + 14 + (hasLead ? leadWidth + 8 : 0) + label.implicitWidth
    implicitHeight: 32
    width: implicitWidth
    height: implicitHeight
    color: "transparent"
    border.width: 1
    border.color: Theme.outlineVariant
    radius: 8

    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Loader {
        id: statusDot
        active: chip.live
        x: 13
        y: 0
        width: 16
        height: 32
        sourceComponent: Item {
            objectName: "statusDot"

            Rectangle {
                objectName: "statusHalo"
                x: 0
                y: 8
                width: 16
                height: 16
                radius: 8
                color: Qt.rgba(Theme.toneGood.r, Theme.toneGood.g, Theme.toneGood.b, 46 / 255)

                Rectangle {
                    x: 4
                    y: 4
                    width: 8
                    height: 8
                    radius: 4
                    color: Theme.toneGood
                }
            }
        }
    }

    Loader {
        id: glyphBadge
        active: !chip.live && chip.icon.length > 0
        x: 13
        y: 0
        height: 32
        sourceComponent: IconGlyph {
            objectName: "glyphBadge"
            glyph: chip.icon
            size: 14
            color: Theme.primary
        }
    }

    Text {
        textFormat: Text.PlainText
        id: label
        objectName: "chipLabel"
        text: chip.text
        x: 13 + (chip.hasLead ? chip.leadWidth + 8 : 0)
        y: 0
        width: implicitWidth
        height: 32
        font.family: Typography.textFamily
        font.pixelSize: 13
        font.weight: 600
        color: Theme.textSecondary
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }
}

import QtQuick
import Kestrune

// The rounded notice strip of the Home page: a warning glyph, a wrapped message and, when the host
// offers it and the program is not elevated, a "Reopen as administrator" button at the right end. The
// host sets the geometry; the banner lays out its inside from it.
Rectangle {
    id: banner

    property bool offerAdmin: false
    property string text
    readonly property bool buttonShown: offerAdmin && !WindowBridge.elevated
    readonly property real buttonWidth: adminCell.item ? adminCell.item.implicitWidth : 0

    signal reopenAsAdmin

    implicitWidth: 22 + 18 + 14 + message.implicitWidth + (buttonShown ? 14 + buttonWidth : 0) + 14
    implicitHeight: Math.max(20, message.implicitHeight, buttonShown ? 40 : 0) + 24
    color: Theme.surfaceContainer
    radius: 20

    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Item {
        objectName: "bannerIconCell"
        x: 22
        y: 12
        width: 18
        height: banner.height - 24

        // At the top of its cell, level with the first line of the message.
        IconGlyph {
            objectName: "bannerGlyph"
            x: 0
            y: 0
            width: 18
            height: 20
            glyph: "\ue7ba"
            size: 16
            color: Theme.toneWarn
        }
    }

    Text {
        textFormat: Text.PlainText
        id: message
        objectName: "bannerMessage"
        text: banner.text
        x: 54
        y: 12
        width: Math.max(0, banner.width - 54 - 14 - (banner.buttonShown ? banner.buttonWidth + 14 : 0))
        height: banner.height - 24
        font.family: Typography.textFamily
        font.pixelSize: 14
        font.weight: 400
        color: Theme.text
        wrapMode: Text.WordWrap
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }

    Loader {
        id: adminCell
        active: banner.buttonShown
        x: banner.width - 14 - banner.buttonWidth
        y: 12
        width: banner.buttonWidth
        height: banner.height - 24
        sourceComponent: Item {
            objectName: "adminBannerButton"
            implicitWidth: button.implicitWidth

            OutlinedButton {
                id: button
                objectName: "adminButton"
                y: Math.max(banner.height - 64, 0) / 2
                text: qsTr("Reopen as administrator")
                enabled: !WindowBridge.modalOpen
                onClicked: banner.reopenAsAdmin()
            }
        }
    }
}

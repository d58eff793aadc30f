import QtQuick
import Kestrune

// The card that says the page can't work without Windows' App Installer: a warning sign at the top,
// the message, and the Store and retry buttons at their natural widths, centred in the row. The
// message takes the width left over and wraps; the card is never lower than 64 px and grows with it.
// The page gives the width and the height.
Rectangle {
    id: notice

    readonly property real iconWidth: glyph.implicitWidth
    readonly property real storeWidth: storeButton.implicitWidth
    readonly property real retryWidth: retryButton.implicitWidth
    readonly property real messageX: 22 + iconWidth + 14
    readonly property real messageWidth: Math.max(0, width - 78 - iconWidth - storeWidth - retryWidth)
    readonly property real storeX: messageX + messageWidth + 14
    readonly property real retryX: storeX + storeWidth + 14
    readonly property real buttonY: Math.max(0, (height - 24 - 40) / 2)
    // The row's cells side by side; the message can shrink to nothing.
    readonly property real minimumWidth: iconWidth + storeWidth + retryWidth + 78

    implicitHeight: Math.max(24, 40, message.implicitHeight) + 24
    color: Theme.surfaceContainer
    radius: 20
    border.width: 0

    Item {
        objectName: "noticeIconCell"
        x: 22
        y: 12
        width: notice.iconWidth
        height: notice.height - 24

        IconGlyph {
            id: glyph
            objectName: "noticeGlyph"
            x: 0
            y: 0
            width: parent.width
            height: 24
            glyph: "\ue7ba"
            size: 18
            color: Theme.toneWarn
            Accessible.ignored: true
        }
    }

    Text {
        textFormat: Text.PlainText
        id: message
        objectName: "noticeMessage"
        x: notice.messageX
        y: 12
        width: notice.messageWidth
        height: notice.height - 24
        text: qsTr("This page needs Windows' free “App Installer”. Get it from the Microsoft Store, then "
                   + "come back and press Try again.")
        font.family: Typography.textFamily
        font.pixelSize: 14
        color: Theme.text
        wrapMode: Text.WordWrap
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Item {
        objectName: "noticeStoreCell"
        x: notice.storeX
        y: 12
        width: notice.storeWidth
        height: notice.height - 24

        OutlinedButton {
            id: storeButton
            objectName: "openStoreButton"
            x: 0
            y: notice.buttonY
            text: qsTr("Open Microsoft Store")
            onClicked: AppsBridge.openStorePage()
        }
    }

    Item {
        objectName: "noticeRetryCell"
        x: notice.retryX
        y: 12
        width: notice.retryWidth
        height: notice.height - 24

        OutlinedButton {
            id: retryButton
            objectName: "noticeRetryButton"
            x: 0
            y: notice.buttonY
            text: qsTr("Try again")
            onClicked: AppsBridge.checkUpdates()
        }
    }
}

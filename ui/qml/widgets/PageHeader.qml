import QtQuick
import Kestrune

// The title block at the top of a settings page: a large title and one wrapped paragraph under it,
// capped at 720 px. The host gives the width and places its content at the header's bottom edge,
// which lies 14 px below the paragraph.
Item {
    id: header

    property string title
    property string subtitle

    implicitHeight: titleText.height + 2 + subtitleText.height + 14
    height: implicitHeight

    Text {
        textFormat: Text.PlainText
        id: titleText
        objectName: "pageTitle"
        text: header.title
        x: 8
        y: 0
        width: Math.max(0, header.width - 8)
        height: implicitHeight
        font.family: Typography.displayFamily
        font.pixelSize: 28
        font.weight: 600
        color: Theme.text
        wrapMode: Text.WordWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Text {
        textFormat: Text.PlainText
        id: subtitleText
        objectName: "pageSubtitle"
        text: header.subtitle
        x: 8
        y: titleText.height + 2
        width: Math.max(0, Math.min(header.width - 8, 720))
        height: implicitHeight
        font.family: Typography.textFamily
        font.pixelSize: 14
        font.weight: 400
        color: Theme.textSecondary
        wrapMode: Text.WordWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}

import QtQuick
import Kestrune

// One promise of the Private tile: a wrapped line, with 3 px below it before the next.
Item {
    id: row

    property string fact

    height: factText.implicitHeight + 3

    Text {
        textFormat: Text.PlainText
        id: factText
        objectName: "factText"
        x: 0
        y: 0
        width: row.width
        height: row.height - 3
        text: row.fact
        color: Theme.text
        font.family: Typography.textFamily
        font.pixelSize: WindowBridge.compactLayout ? 13 : 14
        font.weight: 400
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignTop
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}

import QtQuick
import Kestrune

// The notes card's tip after a run that changed settings: an information mark, then the tip, which
// wraps beside it. The mark stays beside the first line; the row is never lower than 20 px.
Item {
    id: tip

    readonly property real preferredHeight: Math.max(tipText.implicitHeight, 20)

    height: preferredHeight

    IconGlyph {
        objectName: "tipGlyph"
        x: 0
        y: 0
        width: 16
        height: 20
        glyph: "\ue946"
        size: 14
        color: Theme.primary
        Accessible.ignored: true
    }

    Text {
        textFormat: Text.PlainText
        id: tipText
        objectName: "tipText"
        x: 24
        y: 0
        width: Math.max(0, tip.width - 24)
        text: qsTr("Tip: restart your PC to finish.")
        wrapMode: Text.WordWrap
        font.family: Typography.textFamily
        font.pixelSize: 14
        font.weight: 600
        color: Theme.text
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}

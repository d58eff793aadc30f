import QtQuick
import Kestrune

// A card's heading: a 16 px icon, 8 px, then the semibold title in the rest of the row, elided on one
// line or wrapped over several (the row then grows). The card itself carries the accessible text.
Item {
    id: title

    property color color: Theme.textSecondary
    property string glyph
    property string icon
    property string text
    property bool wrap: false

    readonly property bool hasIcon: icon.length > 0 || glyph.length > 0
    readonly property real titleX: hasIcon ? 16 + 8 : 0
    readonly property real titleRowHeight: wrap ? Math.max(20, heading.implicitHeight) : 20

    implicitWidth: titleX + heading.implicitWidth
    implicitHeight: titleRowHeight

    Loader {
        objectName: "cardTitleIcon"
        active: title.hasIcon
        x: 0
        y: 0
        width: 16
        height: title.height
        sourceComponent: KeyedIcon {
            x: 0
            y: 0
            glyph: title.glyph
            icon: title.icon
            color: title.color
        }
    }

    Text {
        textFormat: Text.PlainText
        id: heading
        objectName: "cardTitleText"
        text: title.text
        color: title.color
        font.family: Typography.textFamily
        font.pixelSize: 14
        font.weight: 600
        verticalAlignment: Text.AlignTop
        wrapMode: title.wrap ? Text.WordWrap : Text.NoWrap
        elide: Text.ElideRight
        x: title.titleX
        y: 0
        width: Math.max(0, title.width - title.titleX)
        height: Math.max(title.height, title.titleRowHeight)
        Accessible.ignored: true
    }
}

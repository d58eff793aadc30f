import QtQuick
import Kestrune

// One reading on one line: a big number, then on its baseline a small unit and, when both fit, a small
// coloured word. The number's capitals are centred in the row, one pixel low.
Item {
    id: tile

    property string label
    property color labelColor: Theme.toneGood
    property real rowHeight: 40
    property color valueColor: Theme.text
    property real valueFontSize: 38
    property string value: "—"
    property string unit
    property color unitColor: Theme.textSecondary

    readonly property string accessibleText: value + unit + label
    readonly property real numberWidth: number.preferredWidth
    readonly property real textBaseline: (rowHeight + number.digitMetrics.capHeight) * 0.5 + 1
    readonly property real availableWidth: Math.max(width - (numberWidth + 2), 0)
    readonly property bool labelFits: availableWidth >= unitText.implicitWidth + labelText.implicitWidth
    readonly property real lineWidth: numberWidth + 2 + unitText.implicitWidth + labelText.implicitWidth
    // Narrower than its line the tile elides the unit and drops the word; only the number must fit.
    readonly property real minimumWidth: numberWidth

    height: rowHeight
    implicitWidth: lineWidth
    implicitHeight: rowHeight

    Accessible.role: Accessible.StaticText
    Accessible.name: accessibleText

    StatValue {
        id: number
        objectName: "tileNumber"
        text: tile.value
        fontSize: tile.valueFontSize
        color: tile.valueColor
        x: 0
        y: tile.textBaseline - digitMetrics.ascent
        width: tile.width
        height: tile.rowHeight
    }

    Text {
        textFormat: Text.PlainText
        id: unitText
        objectName: "tileUnit"
        text: tile.unit
        color: tile.unitColor
        font.family: Typography.textFamily
        font.pixelSize: 14
        font.weight: 400
        elide: Text.ElideRight
        x: tile.numberWidth + 2
        y: tile.textBaseline - FontFigures.of(font).ascent
        width: tile.labelFits ? implicitWidth : tile.availableWidth
        height: implicitHeight
        Accessible.ignored: true
    }

    Text {
        textFormat: Text.PlainText
        id: labelText
        objectName: "tileLabel"
        text: tile.label
        color: tile.labelColor
        visible: tile.labelFits && tile.label.length > 0
        font.family: Typography.textFamily
        font.pixelSize: 14
        font.weight: 600
        x: tile.numberWidth + 2 + unitText.width
        y: tile.textBaseline - FontFigures.of(font).ascent
        width: implicitWidth
        height: implicitHeight
        Accessible.ignored: true
    }
}

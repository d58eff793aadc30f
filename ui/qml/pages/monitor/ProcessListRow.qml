import QtQuick
import Kestrune

// One program of a process list: its name, elided, and its reading at the right on one line, then
// 6 px below a 6 px usage bar whose fill is never narrower than a round dot.
Item {
    id: row

    property string name
    property string value
    property real fraction: 0

    readonly property real lineHeight: Math.max(nameText.implicitHeight, valueText.implicitHeight)
    readonly property real ellipsisWidth: ellipsis.advanceWidth
    readonly property real nameMinimum: Math.min(nameText.implicitWidth, ellipsisWidth)
    readonly property real nameWidth: Math.max(width - 10 - valueText.implicitWidth, nameMinimum)
    // The whole name's width, elided or not, as its text item laid it out: taken once the item is made
    // and after each new name's layout, never from inside one, where a change of eliding would be lost.
    property real nameNatural: 0

    implicitHeight: lineHeight + 12

    Accessible.role: Accessible.ListItem
    Accessible.name: name + ", " + value

    TextMetrics {
        id: ellipsis
        font: nameText.font
        text: "…"
    }

    Text {
        textFormat: Text.PlainText
        id: nameText
        objectName: "processName"
        x: 0
        y: 0
        width: row.nameWidth
        height: row.lineHeight
        text: row.name
        font.family: Typography.textFamily
        font.pixelSize: 14
        color: Theme.text
        // Eliding only near the edge, where the name may not fit: a name well inside its width is not
        // laid out again each time the reading beside it changes its width. Eliding never cuts a name
        // that fits.
        elide: row.nameNatural > width - 1 ? Text.ElideRight : Text.ElideNone
        wrapMode: Text.NoWrap
        Accessible.ignored: true
        // The item signals a new name or font once it has laid the name out, so its layout stands in
        // for a second measurement.
        onTextChanged: row.nameNatural = implicitWidth
        onFontChanged: row.nameNatural = implicitWidth
        Component.onCompleted: row.nameNatural = implicitWidth
    }

    Text {
        textFormat: Text.PlainText
        id: valueText
        objectName: "processValue"
        x: row.nameWidth + 10
        y: 0
        height: row.lineHeight
        text: row.value
        font.family: "Barlow Semi Condensed"
        font.pixelSize: 15
        font.weight: 600
        color: Theme.textSecondary
        wrapMode: Text.NoWrap
        Accessible.ignored: true
    }

    Item {
        objectName: "usageBar"
        x: 0
        y: row.lineHeight + 6
        width: row.width
        height: 6
        Accessible.ignored: true

        Rectangle {
            objectName: "processBarTrack"
            x: 0
            y: 0
            width: parent.width
            height: 6
            radius: 3
            color: Theme.surfaceContainerHighest
        }

        // Hidden rather than unloaded at no share: a program's share moves across zero most seconds on
        // a quiet machine, and making the fill again each time costs far more than showing it.
        Rectangle {
            objectName: "processBarFill"
            visible: row.fraction > 0
            x: 0
            y: 0
            width: Math.max(row.width * Math.min(row.fraction, 1), 6)
            height: 6
            radius: 3
            color: Theme.primary
        }
    }
}

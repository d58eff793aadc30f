import QtQuick
import Kestrune

// One program of a process list: its name, elided, and its reading at the right on one line, then
// 6 px below a 6 px usage bar whose fill is never narrower than a round dot, all drawn as one image.
Item {
    id: row

    property string name
    property string value
    property real fraction: 0

    readonly property real lineHeight: plot.lineHeight

    implicitHeight: lineHeight + 12

    Accessible.role: Accessible.ListItem
    Accessible.name: name + ", " + value

    UsageRowPlot {
        id: plot
        objectName: "usageRowPlot"
        x: 0
        y: 0
        width: row.width
        height: row.implicitHeight
        name: row.name
        value: row.value
        fraction: row.fraction
        nameFont.family: Typography.textFamily
        nameFont.pixelSize: 14
        valueFont.family: "Barlow Semi Condensed"
        valueFont.pixelSize: 15
        valueFont.weight: 600
        nameColor: Theme.text
        valueColor: Theme.textSecondary
        trackColor: Theme.surfaceContainerHighest
        barColor: Theme.primary
        // The list card's colour, under the row.
        fillColor: Theme.surfaceContainer
    }
}

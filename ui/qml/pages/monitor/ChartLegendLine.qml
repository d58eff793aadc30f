import QtQuick
import Kestrune

// One legend line of a two-series chart: the series' 10 px dash, 6 px, then its text on one line,
// cut with "…" where it does not fit.
Item {
    id: line

    property string text
    property color textColor: Theme.textSecondary
    property bool secondary: false
    // What lies under the text: the card's colour.
    property color fillColor: "transparent"

    height: 16
    implicitWidth: 16 + legend.implicitWidth
    implicitHeight: 16

    Item {
        objectName: "legendDashBox"
        x: 0
        y: 0
        width: 10
        height: 16

        Rectangle {
            objectName: "legendDash"
            x: 0
            y: 6.5
            width: 10
            height: 3
            radius: 1.5
            color: line.secondary ? Theme.textSecondary : Theme.primary
        }
    }

    // Its text changes every second: one painted line that keeps its box, on the card's colour.
    TextLinePlot {
        id: legend
        objectName: "legendText"
        x: 16
        y: 0
        width: Math.max(line.width - 16, 0)
        height: 16
        text: line.text
        font.family: Typography.textFamily
        font.pixelSize: 12
        color: line.textColor
        fillColor: line.fillColor
        verticalAlignment: Qt.AlignVCenter
    }
}

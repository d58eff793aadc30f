import QtQuick
import Kestrune

// One legend line of a two-series chart: the series' 10 px dash, 6 px, then its text on one line,
// cut with "…" where it does not fit.
Item {
    id: line

    property string text
    property color textColor: Theme.textSecondary
    property bool secondary: false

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

    Text {
        textFormat: Text.PlainText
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
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        wrapMode: Text.NoWrap
        Accessible.ignored: true
    }
}

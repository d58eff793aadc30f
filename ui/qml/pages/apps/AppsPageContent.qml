import QtQuick
import Kestrune

// The heading over the Apps page's updates: one line of title 8 px in from the left, as high as the
// page's column makes it, its text centred in that height.
Item {
    id: heading

    property string title
    readonly property real minimumWidth: Math.ceil(titleText.implicitWidth) + 24

    implicitHeight: titleText.implicitHeight

    Text {
        textFormat: Text.PlainText
        id: titleText
        objectName: "headingTitle"
        x: 8
        y: 0
        width: Math.ceil(implicitWidth)
        height: heading.height
        text: heading.title
        font.family: Typography.textFamily
        font.pixelSize: 16
        font.weight: 600
        color: Theme.text
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}

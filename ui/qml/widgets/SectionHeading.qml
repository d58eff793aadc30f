import QtQuick
import Kestrune

// The heading that opens a section of a settings page: a bold title and a faint line under it, both
// 8 px in from the left. 12 px above the title, 8 px between the two and 2 px under the line, so the
// natural height is the two wrapped texts plus 22. The host gives the width.
Item {
    id: heading

    property string title
    property string description

    implicitHeight: 12 + titleText.height + 8 + descriptionText.height + 2
    height: implicitHeight

    Text {
        textFormat: Text.PlainText
        id: titleText
        objectName: "headingTitle"
        text: heading.title
        x: 8
        y: 12
        width: Math.max(0, heading.width - 8)
        height: implicitHeight
        font.family: Typography.textFamily
        font.pixelSize: 16
        font.weight: 600
        color: Theme.text
        wrapMode: Text.WordWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    ToneNote {
        id: descriptionText
        objectName: "headingDescription"
        tone: "faint"
        text: heading.description
        x: 8
        y: titleText.y + titleText.height + 8
        width: Math.max(0, heading.width - 8)
        height: implicitHeight
    }
}

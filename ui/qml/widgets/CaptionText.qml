import QtQuick
import Kestrune

// The small secondary text under a reading: 12 px, wrapped, never elided unless its user says so.
Text {
    textFormat: Text.PlainText
    font.family: Typography.textFamily
    font.pixelSize: 12
    font.weight: 400
    color: Theme.textSecondary
    wrapMode: Text.WordWrap
    elide: Text.ElideNone
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}

import QtQuick
import Kestrune

// A note of the results view's notes card, as the bridge rendered it: the settings already in place,
// or the run's problems with an empty line between them. It wraps at the card's inner width.
Text {
    textFormat: Text.PlainText
    wrapMode: Text.WordWrap
    font.family: Typography.textFamily
    font.pixelSize: 12
    color: Theme.textSecondary
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}

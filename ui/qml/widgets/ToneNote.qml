import QtQuick
import Kestrune

// The small text of notes and outcomes. The tone word picks size, weight and colour; it is compared
// exactly, so an unknown word (or none) gives plain 14 px secondary text. The host binds the text and
// the geometry.
Text {
    textFormat: Text.PlainText
    property string tone: "rowNote"
    readonly property bool small: tone === "rowNote" || tone === "faint"
    readonly property bool strong: tone === "good" || tone === "warn" || tone === "bad"

    font.family: Typography.textFamily
    font.pixelSize: small ? 12 : 14
    font.weight: strong ? 600 : 400
    color: tone === "good" ? Theme.toneGood : tone === "warn" ? Theme.toneWarn
                           : tone === "bad" ? Theme.toneBad : Theme.textSecondary
    wrapMode: Text.WordWrap
    horizontalAlignment: Text.AlignLeft
    verticalAlignment: Text.AlignTop
    elide: Text.ElideNone
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}

import QtQuick
import Kestrune

// One symbol of the icon font. Hosts give the glyph and, where the defaults don't fit, a size, a
// colour, an alignment and a box; the family follows Typography, which is chosen after start.
Text {
    textFormat: Text.PlainText
    property string glyph
    property int size: 16

    // Where the Segoe icon fonts are missing, the stand-in family draws its own code point.
    text: IconFont.shown(glyph, Typography.iconFamily)
    font.family: Typography.iconFamily
    font.pixelSize: size
    color: "#bdc8d5"
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter

    // A symbol of the icon font says nothing to a screen reader (its character is a private-use code
    // point), so it is no element of the tree; a control whose only content is a glyph names itself.
    Accessible.ignored: true
}

import QtQuick
import Kestrune

// The hairline along the top edge of a list row, from the inset to 22 px short of the row's right
// edge. It only draws.
Rectangle {
    property real inset: 22
    property real rowWidth: 0

    x: inset
    y: 0
    width: Math.max(0, rowWidth - inset - 22)
    height: 1
    color: Theme.outlineVariant
    Accessible.ignored: true
}

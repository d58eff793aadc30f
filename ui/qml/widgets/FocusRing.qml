import QtQuick

// The keyboard-focus ring: a 3 px accent border, its radius 5 px more than the target's, drawn 5 px
// outside the target's box.
Rectangle {
    property real targetRadius: 0

    color: "transparent"
    border.width: 3
    border.color: "#6bd3ff"
    radius: targetRadius + 5
}

import QtQuick

// The dimmed backdrop of a dialog. Its pointer area takes every press, hover and wheel turn over the
// backdrop and does nothing with them, so nothing beneath the dialog can be reached.
Rectangle {
    color: "#a0000000"

    MouseArea {
        objectName: "frameTouch"
        x: 0
        y: 0
        width: parent.width
        height: parent.height
        hoverEnabled: true
        onWheel: wheel => wheel.accepted = true
    }
}

import QtQuick
import Kestrune

// The optimisation card's last row while there is something to undo: one link that puts back what
// the optimisation changed. It stays inert while a run goes or a dialog is open.
Item {
    id: panel
    objectName: "undoOptimizePanel"

    readonly property real linkWidth: link.width

    height: 24

    LinkButton {
        id: link
        objectName: "undoLink"
        x: 0
        y: 0
        text: qsTr("Undo what Optimize changed")
        accessibleDescription:
            qsTr("Startup apps and Advanced settings you switched yourself stay as they are.")
        enabled: !WindowBridge.modalOpen
        busy: HomeBridge.running
        onClicked: HomeBridge.undoAll()
    }
}

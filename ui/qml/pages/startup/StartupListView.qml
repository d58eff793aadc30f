import QtQuick
import Kestrune

// The card that lists the startup programs: one row per record of StartupBridge's rows, stacked with
// no gap between 6 px paddings. A record that changes refreshes its own row in place, so a flipped
// switch keeps the keyboard focus; a new set of rows makes the rows anew. The page gives the width
// and takes the natural height.
Rectangle {
    id: list

    signal bringIntoView(real y, real height)

    implicitHeight: stack.implicitHeight + 12
    color: Theme.surfaceContainer
    radius: 28
    Accessible.role: Accessible.List
    Accessible.name: qsTr("Startup apps")

    Column {
        id: stack
        objectName: "rowStack"
        x: 0
        y: 6
        width: list.width

        Repeater {
            objectName: "rowRepeater"
            model: StartupBridge.rows

            StartupProgramRow {
                required property var model
                objectName: "programRow"
                row: model
                width: list.width
                height: Math.max(preferredHeight, 64)
                onBringIntoView: (top, size) => list.bringIntoView(top, size)
            }
        }
    }
}

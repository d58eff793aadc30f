import QtQuick
import Kestrune

// One row of the results view's step list: the status line for a step that was carried out, or the
// detail block for the line of steps skipped for want of administrator rights. Every row but the
// first draws a divider. The list gives the width and stacks the rows at their preferred heights.
Item {
    id: row

    required property string text
    required property bool needsAdmin
    required property int index
    readonly property real preferredHeight: part.item ? part.item.preferredHeight : 0

    height: preferredHeight

    Loader {
        id: part
        width: row.width
        height: row.height
        sourceComponent: row.needsAdmin ? detailLine : statusLine
    }

    Component {
        id: statusLine

        StepStatus {
            objectName: "stepStatus"
            text: row.text
            showDivider: row.index > 0
        }
    }

    Component {
        id: detailLine

        StepDetail {
            objectName: "stepDetail"
            text: row.text
            showDivider: row.index > 0
            actionEnabled: !ResultBridge.hasStatusNote && !WindowBridge.modalOpen
            onReopenAsAdmin: ResultBridge.reopenAsAdmin()
        }
    }
}

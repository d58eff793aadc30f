import QtQuick
import Kestrune

// The texts of a tool card: the title and, under it, the lines its row asks for, 1 px apart and each
// as wide as the column. A line whose field is empty (or whose flag is off) is not made at all, so it
// leaves no gap. Texts are compared whole: a field of one space still makes its line.
Column {
    id: column

    // The tool's row, as the list's model gives it.
    property var row
    // A focused button of the outcome panel: its top in window coordinates, and its height.
    signal bringIntoView(real y, real height)

    spacing: 1

    Text {
        textFormat: Text.PlainText
        objectName: "fixToolTitle"
        text: column.row.title
        width: column.width
        font.family: Typography.textFamily
        font.pixelSize: 14
        font.weight: 600
        color: Theme.text
        wrapMode: Text.WordWrap
        Accessible.ignored: true
    }

    Loader {
        objectName: "fixToolDescription"
        active: column.row.description.length > 0
        visible: active
        width: column.width
        sourceComponent: Text {
            textFormat: Text.PlainText
            text: column.row.description
            font.family: Typography.textFamily
            font.pixelSize: 13
            font.weight: 400
            color: Theme.textSecondary
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignTop
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    Loader {
        objectName: "fixToolUndoWarning"
        active: column.row.undoWarning.length > 0
        visible: active
        width: column.width
        sourceComponent: Item {
            implicitHeight: Math.max(glyph.implicitHeight, warning.implicitHeight)

            IconGlyph {
                id: glyph
                objectName: "undoWarningGlyph"
                glyph: "\uE7BA"
                size: 12
                color: Theme.toneWarn
                x: 0
                y: 0
                width: 14
                height: parent.height
            }

            ToneNote {
                id: warning
                objectName: "undoWarningNote"
                tone: "rowNote"
                text: column.row.undoWarning
                x: 20
                y: 0
                width: Math.max(0, parent.width - 20)
                height: parent.height
            }
        }
    }

    Loader {
        objectName: "fixToolNoteA"
        active: column.row.status.length > 0
        visible: active
        width: column.width
        sourceComponent: ToneNote {
            tone: "rowNote"
            text: column.row.status
        }
    }

    Loader {
        objectName: "fixToolProgress"
        active: column.row.showProgress
        visible: active
        width: column.width
        sourceComponent: Item {
            implicitHeight: 10

            ToolProgressBar {
                objectName: "toolProgressBar"
                x: 0
                y: 4
                width: parent.width
                value: column.row.progress
                indeterminate: column.row.progressIndeterminate
                label: column.row.progressLabel
            }
        }
    }

    Loader {
        objectName: "fixToolNoteB"
        active: column.row.step.length > 0
        visible: active
        width: column.width
        sourceComponent: ToneNote {
            tone: "status"
            text: column.row.step
        }
    }

    Loader {
        objectName: "fixToolNoteC"
        active: column.row.result.length > 0
        visible: active
        width: column.width
        sourceComponent: ToneNote {
            tone: column.row.tone
            text: column.row.result
        }
    }

    Loader {
        objectName: "fixToolNoteD"
        active: column.row.details.length > 0
        visible: active
        width: column.width
        sourceComponent: ToneNote {
            tone: "rowNote"
            text: column.row.details
        }
    }

    // Only after a run whose job failed: the result above says what went wrong.
    Loader {
        objectName: "fixToolOutcome"
        active: column.row.showOutcome
        visible: active
        width: column.width
        sourceComponent: OutcomePanel {
            note: FixitBridge.copyNote
            onCopyDetails: FixitBridge.copyDetails()
            onOpenDataFolder: FixitBridge.openDataFolder()
            onBringIntoView: (y, height) => column.bringIntoView(y, height)
        }
    }
}

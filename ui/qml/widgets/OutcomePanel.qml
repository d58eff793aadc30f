import QtQuick
import Kestrune

// The actions under a failed run: "Copy details", "Open log folder" and the page's copy note beside
// them, 12 px apart, 4 px under the lines above. The host gives the width and takes the natural height.
Item {
    id: panel

    property string note
    // What "Copy details" says it does; the note itself by default.
    property string copyDescription: note
    readonly property real copyWidth: copyButton.implicitWidth
    readonly property real folderWidth: Math.max(folderButton.implicitWidth, 48)
    readonly property real noteX: copyWidth + 12 + folderWidth + 12

    signal copyDetails
    signal openDataFolder
    // A button has just taken the keyboard focus: its top in window coordinates, and its height.
    signal bringIntoView(real y, real height)

    implicitHeight: 4 + Math.max(36, 40, noteText.implicitHeight)
    height: implicitHeight

    Item {
        objectName: "copyCell"
        x: 0
        y: 4
        width: panel.copyWidth
        height: panel.height - 4

        OutlinedButton {
            id: copyButton
            objectName: "copyDetailsButton"
            compact: true
            x: 0
            y: Math.max(parent.height - 36, 0) / 2
            text: qsTr("Copy details")
            accessibleDescription: panel.copyDescription
            onClicked: panel.copyDetails()
            onShowFocusChanged: {
                if (showFocus)
                    panel.bringIntoView(mapToItem(null, 0, 0).y, 36);
            }
        }
    }

    Item {
        objectName: "folderCell"
        x: panel.copyWidth + 12
        y: 4
        width: panel.folderWidth
        height: panel.height - 4

        TextButton {
            id: folderButton
            objectName: "openLogFolderButton"
            x: 0
            y: Math.max(parent.height - 40, 0) / 2
            width: panel.folderWidth
            text: qsTr("Open log folder")
            onClicked: panel.openDataFolder()
            onShowFocusChanged: {
                if (showFocus)
                    panel.bringIntoView(mapToItem(null, 0, 0).y, 40);
            }
        }
    }

    ToneNote {
        id: noteText
        objectName: "outcomeNote"
        tone: "faint"
        text: panel.note
        x: panel.noteX
        y: 4
        width: Math.max(0, panel.width - panel.noteX)
        height: panel.height - 4
        verticalAlignment: Text.AlignVCenter
    }
}

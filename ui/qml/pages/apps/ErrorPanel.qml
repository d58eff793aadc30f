import QtQuick
import Kestrune

// The diagnostics strip of the Apps page's failures, on the page and in a failed row: "Copy details",
// "Open log folder" and the note on where the copy goes. The note turns to the copied note once a copy
// in this panel has reached the clipboard, and stays so for the panel's life; a new panel starts over.
OutcomePanel {
    id: panel

    property bool copied: false
    // The two buttons side by side; the note can shrink to nothing.
    readonly property real minimumWidth: noteX

    note: copied ? AppsBridge.copyNote : AppsBridge.copyHint
    copyDescription: AppsBridge.copyHint
    onCopyDetails: {
        if (AppsBridge.copyDetails())
            copied = true;
    }
    onOpenDataFolder: AppsBridge.openDataFolder()
}

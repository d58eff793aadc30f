import QtQuick
import Kestrune

// Under the memory tool's row: a hairline, the automatic memory release switch and, 24 px further in,
// the hidden start with Windows, usable only while the release is on. Everything follows
// AutomemBridge. A flip writes the new state into it at once, so the lines and the second switch
// follow before the handler answers; the handler then writes the real state, which puts a refused
// flip back. The card gives the width and takes the natural height.
Item {
    id: block

    readonly property string groupLabel: qsTr("Free memory automatically above 85%")
    readonly property bool locked: AutomemBridge.elevated
    readonly property bool usable: !locked && !WindowBridge.modalOpen

    // A focused switch: its top in window coordinates, and its height.
    signal bringIntoView(real y, real height)

    // 33 = the 1 px divider, two 10 px gaps and 12 px under the second row.
    implicitHeight: 33 + release.implicitHeight + startWithWindows.implicitHeight

    Accessible.role: Accessible.Grouping
    Accessible.name: groupLabel

    Rectangle {
        objectName: "autoReleaseDivider"
        x: 22
        y: 0
        width: Math.max(0, block.width - 44)
        height: 1
        color: Theme.outlineVariant
        Accessible.ignored: true
    }

    AutoReleaseSettings {
        id: release
        objectName: "autoReleaseRow"
        x: 22
        y: 11
        width: Math.max(0, block.width - 44)
        height: implicitHeight
        title: block.groupLabel
        description: qsTr("Frees memory only when it's almost full. Freeing it too often makes the PC "
                          + "slower.")
        note: block.locked ? AutomemBridge.adminNote
                           : AutomemBridge.autoRelease ? qsTr("While this is on, Kestrune keeps running next "
                                                              + "to the clock.") : ""
        status: AutomemBridge.autoRelease && !block.locked ? AutomemBridge.lastRelease : ""
        lockReason: block.locked ? AutomemBridge.adminNote : ""
        enabled: block.usable
        onToggled: on => {
            AutomemBridge.autoRelease = on;
            AutomemBridge.setAutoRelease(on);
        }
        onBringIntoView: (y, height) => block.bringIntoView(y, height)
    }

    Item {
        objectName: "startWithWindowsIndent"
        x: 22
        y: release.y + release.height + 10
        width: Math.max(0, block.width - 44)
        height: startWithWindows.implicitHeight

        AutoReleaseSettings {
            id: startWithWindows
            objectName: "startWithWindowsRow"
            x: 24
            y: 0
            width: Math.max(0, block.width - 68)
            height: parent.height
            title: qsTr("Start with Windows (hidden)")
            description: qsTr("Opens next to the clock when you sign in, so memory is looked after from the "
                              + "start.")
            lockReason: block.locked ? AutomemBridge.adminNote
                                     : AutomemBridge.autoRelease ? "" : qsTr("Turn on the automatic release "
                                                                             + "first.")
            enabled: AutomemBridge.autoRelease && block.usable
            onToggled: on => {
                AutomemBridge.startWithWindows = on;
                AutomemBridge.setStartWithWindows(on);
            }
            onBringIntoView: (y, height) => block.bringIntoView(y, height)
        }
    }

    // The switches follow every write, the bridge's and their own.
    Binding {
        target: release
        property: "checked"
        value: AutomemBridge.autoRelease
    }

    Binding {
        target: startWithWindows
        property: "checked"
        value: AutomemBridge.startWithWindows
    }
}

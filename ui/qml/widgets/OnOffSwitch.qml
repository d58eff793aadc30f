import QtQuick
import Kestrune

// The labelled switch of a setting row: an "On"/"Off" caption, a lock glyph when the setting can't be
// changed here, and the switch at the right end; a setting whose state is not known says so and shows
// no switch. The row links checked both ways to its own state and
// gives the geometry; the parts are packed against the right edge.
Item {
    id: onOff

    property alias checked: inner.checked
    property bool locked: false
    property bool known: true
    // At its own work: the switch keeps the keys and ignores presses.
    property bool busy: false
    property string label
    property string description
    readonly property real minimumWidth: 131
    readonly property real lockWidth: locked ? 14 + 10 : 0
    readonly property real captionWidth: Math.max(lockWidth + caption.implicitWidth, 64)
    // The caption box keeps its content's width while there is room, and never less than 64 px.
    readonly property real captionBoxWidth: Math.max(64, Math.min(captionWidth, width - 67))

    signal toggled(bool on)
    // The switch's ring has just appeared: the track's top in window coordinates, and its height.
    signal bringIntoView(real y, real height)

    implicitWidth: captionWidth + 67
    implicitHeight: Math.max(32, caption.implicitHeight)

    Item {
        objectName: "captionBox"
        x: onOff.width - 67 - width
        y: 0
        width: onOff.captionBoxWidth
        height: onOff.height

        Loader {
            active: onOff.locked
            x: caption.x - 24
            y: 0
            width: 14
            height: onOff.height
            sourceComponent: IconGlyph {
                objectName: "switchLock"
                glyph: "\ue72e"
                size: 12
            }
        }

        Text {
            textFormat: Text.PlainText
            id: caption
            objectName: "switchCaption"
            text: !onOff.known ? qsTr("Not checked") : onOff.checked ? qsTr("On") : qsTr("Off")
            x: parent.width - width
            y: 0
            width: Math.min(implicitWidth, parent.width - onOff.lockWidth)
            height: onOff.height
            font.family: Typography.textFamily
            font.pixelSize: 12
            color: Theme.textSecondary
            horizontalAlignment: Text.AlignRight
            verticalAlignment: Text.AlignVCenter
            Accessible.ignored: true
        }
    }

    Item {
        objectName: "switchBox"
        visible: onOff.known
        x: onOff.width - 62
        y: 0
        width: 62
        height: onOff.height

        SwitchToggle {
            id: inner
            objectName: "switchToggle"
            x: 5
            y: Math.max(0, (onOff.height - 32) / 2)
            enabled: onOff.enabled && !onOff.locked
            locked: onOff.locked
            busy: onOff.busy
            label: onOff.label
            accessibleDescription: onOff.description
            onToggled: on => onOff.toggled(on)
            onShowFocusRingChanged: {
                if (showFocusRing)
                    onOff.bringIntoView(mapToItem(null, 0, 0).y, 32);
            }
        }
    }
}

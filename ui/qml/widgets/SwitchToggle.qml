import QtQuick
import Kestrune

// The 52 × 32 pill of an on/off switch. Only the user's own toggle slides the handle: each toggle opens
// a 400 ms window, and a change of checked from outside it (a refresh, a revert) puts the handle in
// place at once. A click focuses it without a ring; Tab or focus from code shows the ring.
Rectangle {
    id: switchToggle

    // At its own work: it keeps the keys and its place in the Tab chain, says so, and ignores presses.
    property bool busy: false
    readonly property bool live: enabled && !busy
    property bool checked: false
    property bool locked: false
    property string label
    property string accessibleDescription
    readonly property string accessibleName: label
    readonly property bool hovered: touch.containsMouse && enabled
    readonly property bool pressed: touch.pressed && enabled
    readonly property bool showFocusRing: focusScope.activeFocus && focusScope.keyboardFocus
    property bool recentlyToggled: false
    property real position: checked ? 1 : 0
    readonly property real handleSize: pressed ? 28 : 16 + 8 * position
    readonly property bool onSide: position > 0.5

    signal toggled(bool on)

    function toggle() {
        recentlyToggled = true;
        checked = !checked;
        toggled(checked);
    }
    // The accessibility default action; it moves no focus.
    function activate() {
        if (live)
            toggle();
    }

    enabled: !locked
    width: 52
    height: 32
    radius: 16
    color: "transparent"

    // The accessibility factory answers for the switch; this announces each change of its state.
    Accessible.checked: checked

    // The duration is read as each change starts: the toggle duration inside the window, else none.
    NumberAnimation {
        id: handleSlide
        objectName: "handleSlide"
        duration: switchToggle.recentlyToggled ? Motion.quickDuration : 0
        easing.type: Easing.Bezier
        easing.bezierCurve: [0.215, 0.61, 0.355, 1, 1, 1]
    }

    Behavior on position {
        animation: handleSlide
    }

    Timer {
        objectName: "toggleWindow"
        interval: 400
        repeat: true
        running: switchToggle.recentlyToggled
        onTriggered: switchToggle.recentlyToggled = false
    }

    Rectangle {
        objectName: "offTrack"
        x: 0
        y: 0
        width: 52
        height: 32
        radius: 16
        color: Theme.surfaceContainerHighest
        border.width: 2
        border.color: switchToggle.live ? Theme.outline : Theme.text
        opacity: (1 - switchToggle.position) * (switchToggle.live ? 1 : Theme.disabledFillAlpha)
    }

    Rectangle {
        objectName: "onTrack"
        x: 0
        y: 0
        width: 52
        height: 32
        radius: 16
        color: !switchToggle.live ? Theme.primaryDisabled
                                     : switchToggle.hovered ? "#65c6ef" : Theme.primary
        opacity: switchToggle.position
    }

    Rectangle {
        objectName: "stateLayer"
        x: 20 * switchToggle.position - 4
        y: -4
        width: 40
        height: 40
        radius: 20
        color: {
            const base = switchToggle.checked ? Theme.primary : Theme.text;
            const alpha = !switchToggle.live ? 0 : switchToggle.pressed ? Theme.pressedAlpha
                                              : switchToggle.hovered ? Theme.hoverAlpha : 0;
            return Qt.rgba(base.r, base.g, base.b, alpha);
        }

        Behavior on color {
            ColorAnimation {
                duration: Motion.stateDuration
            }
        }
    }

    Rectangle {
        objectName: "handle"
        x: 16 + 20 * switchToggle.position - switchToggle.handleSize / 2
        y: (32 - switchToggle.handleSize) / 2
        width: switchToggle.handleSize
        height: switchToggle.handleSize
        radius: switchToggle.handleSize / 2
        color: {
            if (switchToggle.locked && switchToggle.onSide)
                return Theme.windowBackground;
            if (switchToggle.live && switchToggle.onSide)
                return Theme.onPrimary;
            if (switchToggle.live)
                return switchToggle.hovered ? Theme.textSecondary : Theme.outline;
            return switchToggle.onSide ? Theme.surfaceContainer : Theme.disabledContent;
        }
    }

    MouseArea {
        id: touch
        objectName: "switchTouch"
        x: 0
        y: 0
        width: 52
        height: 32
        enabled: switchToggle.live
        hoverEnabled: true
        cursorShape: switchToggle.live ? Qt.PointingHandCursor : Qt.ArrowCursor
        // Focus by the pointer, so the ring never shows, not even for a moment.
        onClicked: {
            Keeper.click(focusScope);
            switchToggle.toggle();
        }
    }

    FocusOriginScope {
        id: focusScope
        objectName: "switchFocus"
        x: 0
        y: 0
        width: 52
        height: 32
        enabled: switchToggle.enabled
        // Qt delivers Return as "\r".
        Keys.onPressed: event => {
            event.accepted = event.text === " " || event.text === "\r" || event.text === "\n";
            if (event.accepted && switchToggle.live)
                switchToggle.toggle();
        }
    }

    Loader {
        active: switchToggle.showFocusRing
        sourceComponent: FocusRing {
            objectName: "switchFocusRing"
            x: -5
            y: -5
            width: 62
            height: 42
            targetRadius: 16
        }
    }
}

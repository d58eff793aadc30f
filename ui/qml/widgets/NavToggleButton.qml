import QtQuick
import Kestrune

// The round 40 × 40 icon button that collapses and expands the sidebar. The host gives the glyph and
// the accessible name. A click focuses it without a ring; focus by Tab or from code shows the ring.
Rectangle {
    id: button

    property string icon
    property string accessibleName
    readonly property bool hovered: touch.containsMouse && enabled
    readonly property bool showFocus: focusScope.activeFocus && focusScope.keyboardFocus

    signal clicked

    function activate() {
        if (enabled)
            clicked();
    }

    width: 40
    height: 40
    radius: 20
    color: "transparent"

    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.onPressAction: activate()

    Rectangle {
        objectName: "stateLayer"
        anchors.fill: parent
        radius: 20
        color: {
            if (!button.enabled)
                return "transparent";
            const alpha = touch.pressed ? 0.10 : button.hovered ? 0.08 : button.showFocus ? 0.10 : 0;
            return Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, alpha);
        }

        Behavior on color {
            ColorAnimation {
                duration: Motion.stateDuration
            }
        }
    }

    IconGlyph {
        objectName: "toggleGlyph"
        glyph: button.icon
        width: implicitWidth
        height: implicitHeight
        x: (40 - width) / 2
        y: (40 - height) / 2
        color: !button.enabled ? Theme.disabledContent : button.hovered ? Theme.text : Theme.textSecondary
    }

    MouseArea {
        id: touch
        anchors.fill: parent
        enabled: button.enabled
        hoverEnabled: true
        cursorShape: button.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: {
            Keeper.click(focusScope);
            button.clicked();
        }
    }

    FocusOriginScope {
        id: focusScope
        objectName: "toggleFocus"
        anchors.fill: parent
        enabled: button.enabled
        Keys.onPressed: event => {
            event.accepted = event.text === " " || event.text === "\r" || event.text === "\n";
            if (event.accepted)
                button.clicked();
        }
    }

    Loader {
        active: button.showFocus
        sourceComponent: FocusRing {
            objectName: "roundFocusRing"
            x: -5
            y: -5
            width: 50
            height: 50
            targetRadius: 20
        }
    }
}

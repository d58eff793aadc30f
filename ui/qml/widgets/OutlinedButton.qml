import QtQuick
import Kestrune

// The secondary action button: a pill with a 1 px outline and an accent label, an optional icon
// before it. A click focuses it without a ring; focus by Tab or from code (takeFocus) shows the ring.
Rectangle {
    id: button

    // At its own work: it keeps the keys and its place in the Tab chain, says so, and ignores presses.
    property bool busy: false
    readonly property bool live: enabled && !busy
    property string text
    property string icon
    property bool compact: false
    property string accessibleName: text
    property string accessibleDescription
    readonly property bool hovered: touch.containsMouse && enabled
    readonly property bool showFocus: focusScope.activeFocus && focusScope.keyboardFocus
    readonly property real padding: compact ? 18 : 22
    readonly property real iconWidth: iconPart.item ? iconPart.item.implicitWidth : 0
    readonly property real contentWidth: (iconPart.active ? iconWidth + 8 : 0) + label.implicitWidth
    readonly property color contentColor: live ? Theme.primary : Theme.disabledContent

    signal clicked

    function activate() {
        if (live)
            clicked();
    }
    // Keyboard focus as if by code, which shows the ring.
    function takeFocus() {
        Keeper.request(focusScope);
    }

    implicitWidth: Math.max(compact ? 88 : 64, 2 * padding + contentWidth)
    implicitHeight: compact ? 36 : 40
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    color: "transparent"
    border.width: 1
    border.color: live ? Theme.outline : Theme.disabledFill

    // The accessibility factory answers for the button; this puts it in the tree a screen reader walks.
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName

    Rectangle {
        objectName: "stateLayer"
        anchors.fill: parent
        radius: button.radius
        color: {
            if (!button.live)
                return "transparent";
            const alpha = touch.pressed ? Theme.pressedAlpha : button.hovered ? Theme.hoverAlpha
                                        : button.showFocus ? Theme.focusAlpha : 0;
            return Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, alpha);
        }

        Behavior on color {
            ColorAnimation {
                duration: Motion.stateDuration
            }
        }
    }

    // The icon and the label are centred as a group.
    Loader {
        id: iconPart
        active: button.icon.length > 0
        x: (button.width - button.contentWidth) / 2
        y: 0
        width: button.iconWidth
        height: button.height
        sourceComponent: IconGlyph {
            objectName: "outlinedIcon"
            glyph: button.icon
            size: 14
            color: button.contentColor
        }
    }

    Text {
        textFormat: Text.PlainText
        id: label
        objectName: "outlinedLabel"
        text: button.text
        x: (button.width - button.contentWidth) / 2 + (iconPart.active ? button.iconWidth + 8 : 0)
        y: 0
        width: implicitWidth
        height: button.height
        font.family: Typography.textFamily
        font.pixelSize: 14
        font.weight: 600
        color: button.contentColor
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }

    MouseArea {
        id: touch
        anchors.fill: parent
        enabled: button.live
        hoverEnabled: true
        cursorShape: button.live ? Qt.PointingHandCursor : Qt.ArrowCursor
        // Focus by the pointer, so the ring (and whatever watches it) never shows, not even for a moment.
        onClicked: {
            Keeper.click(focusScope);
            button.clicked();
        }
    }

    FocusOriginScope {
        id: focusScope
        objectName: "outlinedFocus"
        anchors.fill: parent
        enabled: button.enabled
        Keys.onPressed: event => {
            event.accepted = event.text === " " || event.text === "\r" || event.text === "\n";
            if (event.accepted && button.live)
                button.clicked();
        }
    }

    Loader {
        active: button.showFocus
        sourceComponent: FocusRing {
            objectName: "outlinedFocusRing"
            x: -5
            y: -5
            width: button.width + 10
            height: button.height + 10
            targetRadius: button.radius
        }
    }
}

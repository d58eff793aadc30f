import QtQuick
import Kestrune

// The filled button: a 40 px accent pill with a dark label, the main action of a screen. It is never
// narrower than 104 px and grows with its label instead of wrapping it. A click focuses it without a
// ring; focus by Tab or from code (takeFocus) shows the ring.
Rectangle {
    id: button

    property string text
    readonly property string accessibleName: text
    readonly property bool hovered: touch.containsMouse && enabled
    readonly property bool showFocus: focusScope.activeFocus && focusScope.keyboardFocus

    signal clicked

    function activate() {
        if (enabled)
            clicked();
    }
    // Keyboard focus as if by code, which shows the ring.
    function takeFocus() {
        Keeper.request(focusScope);
    }

    implicitWidth: Math.max(104, label.implicitWidth + 44)
    implicitHeight: 40
    width: implicitWidth
    height: 40
    radius: 20
    color: enabled ? Theme.primary : Theme.disabledFill

    // The accessibility factory answers for the button; this puts it in the tree a screen reader walks.
    Accessible.role: Accessible.Button
    Accessible.name: text

    Rectangle {
        objectName: "actionStateLayer"
        x: 0
        y: 0
        width: button.width
        height: 40
        radius: 20
        color: {
            if (!button.enabled)
                return "transparent";
            const alpha = touch.pressed ? Theme.pressedAlpha : button.hovered ? Theme.hoverAlpha
                                        : button.showFocus ? Theme.focusAlpha : 0;
            return Qt.rgba(Theme.onPrimary.r, Theme.onPrimary.g, Theme.onPrimary.b, alpha);
        }

        Behavior on color {
            ColorAnimation {
                duration: Motion.stateDuration
            }
        }
    }

    // Centred between the 22 px paddings at its own width.
    Text {
        textFormat: Text.PlainText
        id: label
        objectName: "actionLabel"
        text: button.text
        x: (button.width - implicitWidth) / 2
        y: 0
        width: implicitWidth
        height: 40
        font.family: Typography.textFamily
        font.pixelSize: 14
        font.weight: 600
        color: button.enabled ? Theme.onPrimary : Theme.disabledContent
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }

    MouseArea {
        id: touch
        anchors.fill: parent
        enabled: button.enabled
        hoverEnabled: true
        cursorShape: button.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        // Focus by the pointer, so the ring never shows, not even for a moment.
        onClicked: {
            Keeper.click(focusScope);
            button.clicked();
        }
    }

    FocusOriginScope {
        id: focusScope
        objectName: "actionFocus"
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
            objectName: "actionFocusRing"
            x: -5
            y: -5
            width: button.width + 10
            height: 50
            targetRadius: 20
        }
    }
}

import QtQuick
import Kestrune

// The low-emphasis button: an accent label on no fill and no border, with a translucent accent layer
// behind it while hovered, pressed or keyboard-focused. It is always enabled. It is never narrower
// than 48 px; a short label sits centred. A click focuses it without a ring; focus by Tab or from code
// (takeFocus) shows the ring.
Rectangle {
    id: button

    property string text
    readonly property string accessibleName: text
    readonly property bool hovered: touch.containsMouse
    readonly property bool showFocus: focusScope.activeFocus && focusScope.keyboardFocus

    signal clicked

    function activate() {
        clicked();
    }
    // Keyboard focus as if by code, which shows the ring.
    function takeFocus() {
        Keeper.request(focusScope);
    }

    implicitWidth: Math.max(48, Math.ceil(label.implicitWidth) + 24)
    implicitHeight: 40
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    color: "transparent"

    // The accessibility factory answers for the button; this puts it in the tree a screen reader walks.
    Accessible.role: Accessible.Button
    Accessible.name: text

    Rectangle {
        objectName: "textStateLayer"
        x: 0
        y: 0
        width: button.width
        height: button.height
        radius: button.radius
        color: {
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

    // Centred between the 12 px paddings at its own width.
    Text {
        textFormat: Text.PlainText
        id: label
        objectName: "textLabel"
        text: button.text
        x: (button.width - width) / 2
        y: 0
        width: Math.ceil(implicitWidth)
        height: button.height
        font.family: Typography.textFamily
        font.pixelSize: 14
        font.weight: 600
        color: Theme.primary
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }

    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        // Focus by the pointer, so the ring never shows, not even for a moment.
        onClicked: {
            Keeper.click(focusScope);
            button.clicked();
        }
    }

    FocusOriginScope {
        id: focusScope
        objectName: "textFocus"
        anchors.fill: parent
        Keys.onPressed: event => {
            event.accepted = event.text === " " || event.text === "\r" || event.text === "\n";
            if (event.accepted)
                button.clicked();
        }
    }

    Loader {
        active: button.showFocus
        sourceComponent: FocusRing {
            objectName: "textFocusRing"
            x: -5
            y: -5
            width: button.width + 10
            height: button.height + 10
            targetRadius: button.radius
        }
    }
}

import QtQuick
import Kestrune

// A page's 40 px search field: the magnifier, the placeholder while the text is empty, and one line of
// input. Its text is the bridge's own (`text`), so it survives the field being made anew; each edit
// of the user's, a value a screen reader sets included, is reported as `edited`. A text the bridge
// sets is shown without being reported. The input is a Tab stop; focus from the keyboard also draws
// the ring around the box, a click only the accent border. The host gives the width and the place.
Rectangle {
    id: field

    property string text
    property string placeholder
    property string accessibleName
    readonly property bool showFocus: input.activeFocus && origin.keyboardFocus

    signal edited(string text)

    height: 40
    radius: 20
    color: hover.containsMouse ? "#2e3237" : Theme.surfaceContainerHigh
    border.color: Theme.primary
    border.width: input.activeFocus ? 2 : 0

    Behavior on color {
        ColorAnimation {
            duration: Motion.stateDuration
            easing.type: Easing.Linear
        }
    }

    MouseArea {
        id: hover
        objectName: "searchHover"
        x: 0
        y: 0
        width: parent.width
        height: 40
        hoverEnabled: true
        cursorShape: Qt.IBeamCursor
        onClicked: {
            Keeper.click(input);
            origin.keyboardFocus = false;
        }
    }

    IconGlyph {
        objectName: "searchGlyph"
        x: 16
        y: 0
        width: 14
        height: 40
        glyph: "\ue721"
        size: 14
    }

    Item {
        objectName: "searchInputArea"
        x: 40
        y: 0
        width: Math.max(0, field.width - 56)
        height: 40
        clip: true

        Text {
            textFormat: Text.PlainText
            objectName: "searchPlaceholder"
            visible: field.text === ""
            x: 0
            y: (40 - height) / 2
            width: parent.width
            height: implicitHeight
            text: field.placeholder
            font.family: Typography.textFamily
            font.pixelSize: 14
            color: Theme.textSecondary
            elide: Text.ElideRight
            Accessible.ignored: true
        }

        TextInput {
            id: input
            objectName: "searchInput"
            x: 0
            y: 0
            width: parent.width
            height: 40
            text: field.text
            font.family: Typography.textFamily
            font.pixelSize: 14
            color: Theme.text
            selectedTextColor: "#ffffff"
            selectionColor: Theme.primaryContainer
            // Whether its focus came from the keyboard, for a page that scrolls such focus into view.
            readonly property bool keyboardFocus: origin.keyboardFocus

            selectByMouse: true
            activeFocusOnTab: true
            verticalAlignment: TextInput.AlignVCenter
            horizontalAlignment: TextInput.AlignLeft
            // Any change that isn't the bridge's own text is an edit: typing, pasting, deleting or a
            // value set through accessibility.
            onTextChanged: {
                caretBlink.wake();
                if (text !== field.text)
                    field.edited(text);
            }
            onCursorPositionChanged: caretBlink.wake()
            onCursorVisibleChanged: caretBlink.wake()
            // The caret is the field's own so that it stops blinking once the field is left alone.
            cursorDelegate: Rectangle {
                objectName: "searchCaret"
                width: input.cursorRectangle.width
                color: input.color
                visible: input.cursorVisible
                opacity: caretBlink.lit ? 1 : 0
            }
            Accessible.role: Accessible.EditableText
            Accessible.name: field.accessibleName
            Accessible.description: field.placeholder
            Accessible.editable: true
        }
    }

    // The caret blinks at the system's rate for five seconds after the keys arrive or the text or the
    // caret moves, then stays lit, as the system's own caret does: a field left with the keys draws
    // no frame while nothing happens. A system that does not blink the caret keeps it lit.
    Timer {
        id: caretBlink
        objectName: "caretBlink"
        readonly property int flashTime: Qt.styleHints.cursorFlashTime
        // Whole blinks, so that the last flip leaves the caret lit.
        readonly property int flipLimit: flashTime > 0 ? 2 * Math.ceil(5000 / flashTime) : 0
        property bool lit: true
        property int flips: 0

        function wake() {
            lit = true;
            flips = 0;
            if (running)
                restart();
        }

        interval: Math.max(1, flashTime / 2)
        repeat: true
        running: input.cursorVisible && flips < flipLimit
        onTriggered: {
            lit = !lit;
            flips += 1;
        }
    }

    FocusOriginWatch {
        id: origin
        target: input
    }

    Loader {
        active: field.showFocus
        sourceComponent: FocusRing {
            objectName: "searchFocusRing"
            x: -5
            y: -5
            width: field.width + 10
            height: field.height + 10
            targetRadius: field.radius
        }
    }
}

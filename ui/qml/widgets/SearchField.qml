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
            input.forceActiveFocus(Qt.MouseFocusReason);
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
                if (text !== field.text)
                    field.edited(text);
            }
            Accessible.role: Accessible.EditableText
            Accessible.name: field.accessibleName
            Accessible.description: field.placeholder
            Accessible.editable: true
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

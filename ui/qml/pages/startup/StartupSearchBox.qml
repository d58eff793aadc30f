import QtQuick
import Kestrune

// The Startup apps page's search field. Its text is StartupBridge's search text itself, so it survives
// the field being made anew; each edit the user makes is reported to the bridge at once, which then
// shows only the matching programs. A text the bridge sets is shown without being reported.
Item {
    id: search

    readonly property real boxWidth: Math.max(160, Math.min(260, width))

    Rectangle {
        objectName: "searchBox"
        x: 0
        y: Math.max(0, search.height - 40) / 2
        width: search.boxWidth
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
            onClicked: input.forceActiveFocus(Qt.MouseFocusReason)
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
            width: Math.max(0, search.boxWidth - 56)
            height: 40
            clip: true

            Text {
                objectName: "searchPlaceholder"
                visible: StartupBridge.searchText === ""
                x: 0
                y: (40 - height) / 2
                width: parent.width
                height: implicitHeight
                text: qsTr("Search programs")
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
                text: StartupBridge.searchText
                font.family: Typography.textFamily
                font.pixelSize: 14
                color: Theme.text
                selectedTextColor: "#ffffff"
                selectionColor: Theme.primaryContainer
                selectByMouse: true
                verticalAlignment: TextInput.AlignVCenter
                horizontalAlignment: TextInput.AlignLeft
                // Any change that isn't the bridge's own text is an edit: typing, pasting, deleting or a
                // value set through accessibility.
                onTextChanged: {
                    if (text === StartupBridge.searchText)
                        return;
                    StartupBridge.searchText = text;
                    StartupBridge.searchChanged(StartupBridge.searchText);
                }
                Accessible.role: Accessible.EditableText
                Accessible.name: qsTr("Search startup programs")
                Accessible.description: qsTr("Search programs")
            }
        }
    }
}

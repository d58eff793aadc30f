import QtQuick
import Kestrune

// The message dialog over the main window: the title, the body and the request's buttons. A button
// and Escape answer through DialogBridge; the default button has the focus.
Window {
    id: dialog
    objectName: "messageDialog"

    readonly property var view: DialogBridge.dialog

    flags: Qt.Dialog
    modality: Qt.ApplicationModal
    title: view.title
    width: 440
    height: content.implicitHeight + 48
    color: Theme.surfaceContainerHigh
    // Closed by the system (its close button, Alt+F4) as by Escape; a popup the shell closes after an
    // answer finds no dialog left to answer.
    onClosing: DialogBridge.dialogAnswered(dialog.view.cancelId)

    // The card: screen readers see it as the group that holds the dialog's texts and buttons.
    Column {
        id: content
        objectName: "dialogCard"
        Accessible.role: Accessible.Grouping
        x: 24
        y: 24
        width: dialog.width - 48
        spacing: 16
        // Reaches here from the focused button: dismissing sends the cancel id.
        Keys.onEscapePressed: DialogBridge.dialogAnswered(dialog.view.cancelId)

        Text {
            objectName: "dialogTitle"
            width: parent.width
            text: dialog.view.title
            color: Theme.text
            font.pixelSize: 20
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }

        Text {
            objectName: "dialogBody"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            width: parent.width
            visible: text.length > 0
            text: dialog.view.message
            color: Theme.textSecondary
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }

        Row {
            objectName: "dialogButtons"
            anchors.right: parent.right
            spacing: 8

            Repeater {
                model: dialog.view.buttons

                Rectangle {
                    id: button
                    required property var modelData
                    readonly property bool filled: modelData.style === "filled"
                    readonly property string label: modelData.label

                    objectName: "dialogButton_" + modelData.id
                    width: caption.implicitWidth + 32
                    height: 40
                    radius: 20
                    color: filled ? Theme.primary : "transparent"
                    border.width: modelData.style === "outlined" ? 1 : 0
                    border.color: Theme.outline
                    focus: modelData.id === dialog.view.defaultId
                    activeFocusOnTab: true

                    Accessible.role: Accessible.Button
                    Accessible.name: label
                    Accessible.onPressAction: DialogBridge.dialogAnswered(modelData.id)

                    Keys.onReturnPressed: DialogBridge.dialogAnswered(modelData.id)
                    Keys.onSpacePressed: DialogBridge.dialogAnswered(modelData.id)

                    Text {
                        id: caption
                        anchors.centerIn: parent
                        text: button.label
                        color: button.filled ? Theme.onPrimary : Theme.primary
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                    }

                    MouseArea {
                        anchors.fill: parent
                        onClicked: DialogBridge.dialogAnswered(button.modelData.id)
                    }
                }
            }
        }
    }
}

import QtQuick
import Kestrune

// One button of the message dialog: the filled, outlined or text button that its row's style names
// ("link" looks and acts as "text"), labelled with the row's label. It is exactly as wide as that
// button; an unknown style shows nothing and takes no room. The default button takes keyboard focus
// when it appears and each time the shell counts a newly presented dialog.
Item {
    id: entry

    property var button: ({
            "id": "",
            "style": "",
            "label": ""
        })
    property bool isDefault: false
    readonly property Item shown: filledPart.item || outlinedPart.item || textPart.item
    readonly property real fixedWidth: {
        if (filledPart.item)
            return Math.max(filledPart.item.implicitWidth, 104);
        if (outlinedPart.item)
            return outlinedPart.item.implicitWidth;
        return textPart.item ? Math.max(textPart.item.implicitWidth, 48) : 0;
    }

    signal clicked

    function focusIfDefault(button) {
        if (entry.isDefault && button)
            button.takeFocus();
    }

    implicitWidth: fixedWidth
    implicitHeight: shown ? Math.max(0, shown.implicitHeight) : 0

    Connections {
        target: DialogBridge
        function onRequestCountChanged() {
            entry.focusIfDefault(entry.shown);
        }
    }

    Loader {
        id: filledPart
        active: entry.button.style === "filled"
        onLoaded: entry.focusIfDefault(item)
        sourceComponent: ActionButton {
            objectName: "dialogButton_" + entry.button.id
            text: entry.button.label
            x: 0
            y: (entry.implicitHeight - 40) / 2
            width: entry.implicitWidth
            height: 40
            onClicked: entry.clicked()
        }
    }

    Loader {
        id: outlinedPart
        active: entry.button.style === "outlined"
        onLoaded: entry.focusIfDefault(item)
        sourceComponent: OutlinedButton {
            objectName: "dialogButton_" + entry.button.id
            text: entry.button.label
            x: 0
            y: (entry.implicitHeight - 40) / 2
            width: entry.implicitWidth
            height: 40
            onClicked: entry.clicked()
        }
    }

    Loader {
        id: textPart
        active: entry.button.style === "text" || entry.button.style === "link"
        onLoaded: entry.focusIfDefault(item)
        sourceComponent: TextButton {
            objectName: "dialogButton_" + entry.button.id
            text: entry.button.label
            x: 0
            y: (entry.implicitHeight - 40) / 2
            width: entry.implicitWidth
            height: 40
            onClicked: entry.clicked()
        }
    }
}

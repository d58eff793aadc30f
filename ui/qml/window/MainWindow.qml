import QtQuick
import Kestrune

// The main window as it stands until its sidebar and pages arrive: the frame and the sidebar's
// entries as plain text.
Window {
    id: window

    readonly property string languageCode: WindowBridge.languageCode

    title: "Kestrune"
    width: 1220
    height: 740
    minimumWidth: 1000
    minimumHeight: 640
    color: "#0f1419"

    Column {
        objectName: "sidebarEntries"
        x: 24
        y: 24
        spacing: 14

        Repeater {
            model: [qsTr("Home"), qsTr("Startup apps"), qsTr("Live monitor"), qsTr("Apps & updates"),
                qsTr("Fix-it tools"), qsTr("Advanced settings"), qsTr("Privacy & license")]

            Text {
                text: modelData
                color: "#dee3ea"
                font.pixelSize: 15
            }
        }
    }
}

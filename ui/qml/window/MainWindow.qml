import QtQuick
import Kestrune

// The main window as it stands until its sidebar and pages arrive: the frame and the sidebar's
// entries as plain text.
Window {
    id: window

    readonly property string languageCode: WindowBridge.languageCode
    // Written by the shell: the sidebar shows icons only; a change of its width is animated.
    property bool sidebarCollapsed: false
    property bool sidebarAnimate: false
    property int currentPage: 0
    // The language entry's texts, written by the shell.
    property string languageName: "English"
    property string languageLabel
    property string languageDescription

    signal pageChanged(int page)
    signal resized(real width, real height)
    signal toggleSidebar()
    signal switchLanguage()
    signal showPrivacyNotice()

    onCurrentPageChanged: pageChanged(currentPage)
    onWidthChanged: resized(width, height)
    onHeightChanged: resized(width, height)

    title: "Kestrune"
    width: 1220
    height: 740
    minimumWidth: 1000
    minimumHeight: 640
    color: "#0f1419"

    Column {
        id: entries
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

    Text {
        objectName: "languageEntry"
        x: 24
        y: entries.y + entries.height + 24
        visible: window.languageLabel.length > 0
        text: window.languageLabel + " · " + window.languageDescription
        color: "#bdc8d5"
        font.pixelSize: 13
    }
}

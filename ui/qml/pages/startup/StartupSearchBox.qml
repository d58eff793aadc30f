import QtQuick
import Kestrune

// The Startup apps page's search field, centred in the height its row gives it. Each edit the user
// makes becomes StartupBridge's search text and is reported to the bridge at once, which then shows
// only the matching programs.
Item {
    id: search

    readonly property real boxWidth: Math.max(160, Math.min(260, width))
    readonly property bool showFocus: box.showFocus

    SearchField {
        id: box
        objectName: "searchBox"
        x: 0
        y: Math.max(0, search.height - 40) / 2
        width: search.boxWidth
        text: StartupBridge.searchText
        placeholder: qsTr("Search programs")
        accessibleName: qsTr("Search startup programs")
        onEdited: text => {
            StartupBridge.searchText = text;
            StartupBridge.searchChanged(StartupBridge.searchText);
        }
    }
}

import QtQuick

// The Advanced settings page; empty until its contents are built. The main window sizes it to the page area.
Item {
    objectName: "advancedPage"
}

import QtQuick

// The Fix-it tools page; empty until its contents are built. The main window sizes it to the page area.
Item {
    objectName: "fixItPage"
}

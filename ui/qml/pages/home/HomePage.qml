import QtQuick

// The Home page; empty until its contents are built. The main window sizes it to the page area.
Item {
    objectName: "homePage"
}

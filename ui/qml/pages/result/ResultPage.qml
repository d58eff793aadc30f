import QtQuick

// The results view of an optimisation; empty until its contents are built. The main window sizes it
// to the page area.
Item {
    objectName: "resultPage"
}

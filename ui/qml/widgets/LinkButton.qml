import QtQuick
import Kestrune

// An underlined text action in the light accent colour, as wide as its label. It takes the pointer,
// keys and focus as the outlined button does; only its look differs. A host may give it another
// height, label size, colour rule and underline rule.
Rectangle {
    id: link

    // At its own work: it keeps the keys and its place in the Tab chain, says so, and ignores presses.
    property bool busy: false
    readonly property bool live: enabled && !busy
    property string text
    property string accessibleName: text
    property string accessibleDescription
    property real rowHeight: 24
    property int fontSize: 13
    readonly property bool hovered: touch.containsMouse && enabled
    readonly property bool pressed: touch.pressed
    readonly property bool showFocus: focusScope.activeFocus && focusScope.keyboardFocus
    property color contentColor: hovered ? Theme.white : Theme.onPrimaryContainer
    property bool underlined: true

    signal clicked

    // A focus request for the control, which shows the ring.
    function takeFocus() {
        Keeper.request(focusScope);
    }
    function activate() {
        if (live)
            clicked();
    }

    implicitWidth: label.implicitWidth
    implicitHeight: rowHeight
    width: implicitWidth
    height: implicitHeight
    radius: 4
    color: "transparent"

    // The accessibility factory answers for the link; this puts it in the tree a screen reader walks.
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName

    Rectangle {
        objectName: "stateLayer"
        anchors.fill: parent
        radius: 4
        color: "transparent"
    }

    Text {
        textFormat: Text.PlainText
        id: label
        objectName: "linkLabel"
        text: link.text
        x: 0
        y: (link.rowHeight - height) / 2
        width: implicitWidth
        height: implicitHeight
        font.family: Typography.textFamily
        font.pixelSize: link.fontSize
        font.weight: 600
        color: link.contentColor
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }

    FontMetrics {
        id: metrics
        font: label.font
    }

    Rectangle {
        objectName: "linkUnderline"
        visible: link.underlined
        x: 0
        y: (link.rowHeight + metrics.ascent) / 2 + 2
        width: label.implicitWidth
        height: 1
        color: label.color
    }

    MouseArea {
        id: touch
        anchors.fill: parent
        enabled: link.live
        hoverEnabled: true
        cursorShape: link.live ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: {
            Keeper.click(focusScope);
            link.clicked();
        }
    }

    FocusOriginScope {
        id: focusScope
        objectName: "linkFocus"
        anchors.fill: parent
        enabled: link.enabled
        Keys.onPressed: event => {
            event.accepted = event.text === " " || event.text === "\r" || event.text === "\n";
            if (event.accepted && link.live)
                link.clicked();
        }
    }

    Loader {
        active: link.showFocus
        sourceComponent: FocusRing {
            objectName: "linkFocusRing"
            x: -5
            y: -5
            width: link.width + 10
            height: link.rowHeight + 10
            targetRadius: 4
        }
    }
}

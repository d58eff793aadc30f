import QtQuick
import Kestrune

// A sidebar entry: a page tab (page 0 to 5) or a button (page -1). It never shows a page itself: it
// only asks, through opened(), and the highlight follows the page the shell shows.
Rectangle {
    id: entry

    property int page: -1
    property string glyph
    property string label
    property string accessibleName: label
    property string accessibleDescription
    property bool labelsShown: true
    // The language entry brings its own flag and caption instead of the icon and label.
    property bool iconAndLabel: true
    default property alias content: contentSlot.data

    readonly property bool selected: page >= 0 && WindowBridge.currentPage === page
    readonly property bool keyboardFocus: focusScope.keyboardFocus
    readonly property bool focusRingShown: focusScope.activeFocus && focusScope.keyboardFocus
    readonly property bool hovered: touch.containsMouse

    signal opened

    // An assistive tool's press: a page tab takes the keys as code gives them, so they stay on the
    // sidebar with the page it opens, as after a click or a key.
    function activate() {
        if (WindowBridge.modalOpen)
            return;
        if (page >= 0)
            Keeper.request(focusScope);
        opened();
    }

    enabled: !WindowBridge.modalOpen
    radius: height / 2
    color: selected ? Theme.selectedFill : "transparent"

    Behavior on color {
        ColorAnimation {
            duration: Motion.stateDuration
        }
    }

    // These make the entry an accessible element; its answers come from the entry's own accessible
    // interface, which reads the properties above and also reports the entry disabled.
    Accessible.role: page >= 0 ? Accessible.PageTab : Accessible.Button
    Accessible.name: accessibleName

    Rectangle {
        objectName: "stateLayer"
        anchors.fill: parent
        radius: parent.radius
        // Clear, it leaves the scene graph; its fades still run while any of it shows.
        visible: color.a > 0
        color: {
            if (WindowBridge.modalOpen)
                return "transparent";
            const tint = entry.selected ? Theme.selectedContent : Theme.text;
            const alpha = touch.pressed ? Theme.pressedAlpha
                        : entry.hovered ? Theme.hoverAlpha
                        : entry.focusRingShown ? Theme.focusAlpha : 0;
            return Qt.rgba(tint.r, tint.g, tint.b, alpha);
        }

        Behavior on color {
            ColorAnimation {
                duration: Motion.stateDuration
            }
        }
    }

    IconGlyph {
        objectName: "entryIcon"
        visible: entry.iconAndLabel
        x: entry.labelsShown ? 16 : (entry.width - width) / 2
        width: 16
        height: entry.height
        glyph: entry.glyph
        color: entry.selected ? Theme.selectedContent : Theme.textSecondary
    }

    Loader {
        active: entry.iconAndLabel && entry.labelsShown
        x: 44
        width: Math.max(0, entry.width - 44)
        height: entry.height
        sourceComponent: Text {
            textFormat: Text.PlainText
            objectName: "entryLabel"
            text: entry.label
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            color: entry.selected ? Theme.selectedContent : Theme.textSecondary
            font.family: Typography.textFamily
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
    }

    Item {
        id: contentSlot
        anchors.fill: parent
    }

    // A click moves focus here as code would, then forgets that origin, so the click draws no ring.
    MouseArea {
        id: touch
        objectName: "entryTouch"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: entry.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: {
            Keeper.click(focusScope);
            entry.opened();
        }
    }

    FocusOriginScope {
        id: focusScope
        objectName: "entryFocus"
        anchors.fill: parent
        Keys.onPressed: event => {
            event.accepted = event.text === " " || event.text === "\r" || event.text === "\n";
            if (event.accepted)
                entry.opened();
        }
    }

    Loader {
        active: entry.focusRingShown
        sourceComponent: FocusRing {
            objectName: "entryFocusRing"
            x: -5
            y: -5
            width: entry.width + 10
            height: entry.height + 10
            targetRadius: entry.radius
        }
    }
}

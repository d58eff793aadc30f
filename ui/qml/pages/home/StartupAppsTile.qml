import QtQuick
import Kestrune

// The Startup apps tile: how many programs start with Windows, a row of their icons with the chip for
// the rest, and a chevron. A click, or Space or Return while it has the focus, opens the Startup apps
// page; a click focuses it without a ring, Tab or focus from code shows the ring. An open dialog
// takes its input and its highlight away.
Rectangle {
    id: tile

    readonly property bool compact: WindowBridge.compactLayout
    readonly property real topPadding: compact ? 14 : 18
    readonly property real sidePadding: compact ? 18 : 22
    readonly property real bottomPadding: compact ? 16 : 20
    readonly property real innerWidth: width - sidePadding - (compact ? 40 : 44)
    readonly property real valueHeight: compact ? 34 : 40
    readonly property real iconSize: compact ? 34 : 40
    readonly property bool focusVisible: focusArea.keyboardFocus
    readonly property bool showsFocusRing: focusArea.activeFocus && focusArea.keyboardFocus
    readonly property string accessibleName: HomeBridge.startupAccessibleText

    // A pointer click or Space or Return; the accessible default action.
    signal openRequested()
    signal activated()

    function activate() {
        activated();
    }

    color: Theme.surfaceContainer
    radius: 28
    border.width: 0
    enabled: !WindowBridge.modalOpen
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName

    Rectangle {
        objectName: "startupStateLayer"
        x: 0
        y: 0
        width: tile.width
        height: tile.height
        radius: 28
        color: {
            if (WindowBridge.modalOpen)
                return "transparent";
            const alpha = touch.pressed ? Theme.pressedAlpha : touch.containsMouse ? Theme.hoverAlpha
                          : tile.showsFocusRing ? Theme.focusAlpha : 0;
            return Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, alpha);
        }

        Behavior on color {
            ColorAnimation {
                duration: Motion.stateDuration
                easing.type: Easing.Linear
            }
        }
    }

    IconGlyph {
        objectName: "startupChevron"
        glyph: "\uE76C"
        size: 14
        x: tile.width - tile.sidePadding - 14
        y: tile.compact ? 16 : 20
        width: 14
        height: 16
    }

    Item {
        objectName: "tileClip"
        width: tile.width
        height: tile.height
        clip: true

        CardTitle {
            id: heading
            objectName: "startupHeading"
            x: tile.sidePadding
            y: tile.topPadding
            width: tile.innerWidth
            height: implicitHeight
            glyph: "\uE945"
            text: qsTr("Startup apps")
            wrap: true
        }

        ValueTile {
            id: value
            objectName: "startupValue"
            x: tile.sidePadding
            y: heading.y + heading.height + 8
            width: Math.max(tile.innerWidth, numberWidth)
            rowHeight: tile.valueHeight
            valueFontSize: tile.compact ? 32 : 38
            value: HomeBridge.startupValue
            unit: HomeBridge.startupNote
        }

        CaptionText {
            id: caption
            objectName: "startupCaption"
            x: tile.sidePadding
            y: value.y + tile.valueHeight + 6
            width: tile.innerWidth
            height: implicitHeight
            text: HomeBridge.startupDetail
        }

        // The icons in model order, 8 px apart, then the chip; what passes the tile is cut off.
        Item {
            id: iconRow
            objectName: "startupIconRow"
            x: tile.sidePadding
            y: Math.max(caption.y + caption.height, tile.height - tile.bottomPadding - tile.iconSize)
            width: tile.innerWidth
            height: tile.iconSize

            Repeater {
                id: icons
                model: HomeBridge.startupIcons

                AppIconBadge {
                    required property var model
                    required property int index

                    objectName: "startupIcon"
                    x: index * (tile.iconSize + 8)
                    y: 0
                    size: tile.iconSize
                    radius: tile.compact ? 11 : 13
                    hue: model.hue
                    hasIcon: model.hasIcon
                    icon: model.icon
                    initial: model.letter
                }
            }

            Loader {
                active: HomeBridge.healthChip.length > 0
                x: icons.count * (tile.iconSize + 8)
                y: 0
                sourceComponent: StartupMoreChip {
                    objectName: "startupMoreChip"
                    text: HomeBridge.healthChip
                }
            }
        }
    }

    MouseArea {
        id: touch
        objectName: "startupTouch"
        x: 0
        y: 0
        width: tile.width
        height: tile.height
        hoverEnabled: true
        cursorShape: tile.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: {
            Keeper.click(focusArea);
            tile.openRequested();
        }
    }

    FocusOriginScope {
        id: focusArea
        objectName: "startupFocus"
        x: 0
        y: 0
        width: tile.width
        height: tile.height
        Keys.onPressed: event => {
            event.accepted = event.text === " " || event.text === "\r" || event.text === "\n";
            if (event.accepted)
                tile.openRequested();
        }
    }

    Loader {
        active: tile.showsFocusRing
        sourceComponent: FocusRing {
            objectName: "startupTileFocusRing"
            x: -5
            y: -5
            width: tile.width + 10
            height: tile.height + 10
            targetRadius: 28
        }
    }
}

import QtQuick
import Kestrune

// The card that starts the one-click optimisation: the speed-settings line, the title, what the run
// does, the pill button, the note that settings changes can be undone and, while there is something
// to undo, the link that does it. Its cells stand one under
// the other, centred as a block in the height the card host gives; the button is left-aligned. A
// click focuses the button without a ring; Tab or focus from code shows it.
Item {
    id: card

    readonly property bool compact: WindowBridge.compactLayout
    readonly property string buttonLabel: qsTr("Dureziva Ru VI")
    readonly property bool buttonEnabled: !HomeBridge.running && !WindowBridge.modalOpen
    readonly property bool showsFocusRing: focusArea.activeFocus && focusArea.keyboardFocus
    readonly property real buttonHeight: compact ? 48 : 56
    readonly property real buttonRadius: compact ? 24 : 28
    readonly property real buttonWidth: Math.max(228, 72 + labelWidth)
    readonly property real labelWidth: labels.count > 0 && labels.itemAt(0) ? labels.itemAt(0).implicitWidth : 0
    // What the host's row needs of the card: the cells' heights together, and the widest cell that
    // cannot wrap, the button or the undo link.
    readonly property real minimumHeight: cells.implicitHeight
    readonly property real minimumWidth: Math.max(buttonWidth, undoPanel.item ? undoPanel.item.linkWidth : 0)

    function activate() {
        if (buttonEnabled)
            clicked();
    }
    // A focus request for the control, which shows the ring.
    function takeFocus() {
        Keeper.request(focusArea);
    }
    function clicked() {
        HomeBridge.runOptimization();
    }

    Column {
        id: cells
        objectName: "cardCells"
        x: 0
        y: Math.max(card.height - implicitHeight, 0) / 2
        width: card.width
        spacing: 0

        // A loader keeps the size of the part it has let go; hidden, the column gives it no room.
        Loader {
            objectName: "speedSettingsCell"
            active: HomeBridge.hasSpeedSettingsText
            visible: active
            width: card.width
            sourceComponent: SpeedSettingsMeter {
                objectName: "speedSettingsMeter"
                width: card.width
            }
        }

        Item {
            width: card.width
            height: card.compact ? 10 : 14
        }

        Text {
            textFormat: Text.PlainText
            objectName: "cardTitle"
            width: card.width
            text: qsTr("A faster PC in one click")
            font.family: Typography.displayFamily
            font.pixelSize: card.compact ? 28 : 34
            font.weight: 600
            // -0.015 of the size.
            font.letterSpacing: card.compact ? -0.42 : -0.51
            color: Theme.white
            wrapMode: Text.WordWrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Item {
            width: card.width
            height: card.compact ? 8 : 10
        }

        Item {
            objectName: "descriptionRow"
            width: card.width
            height: description.implicitHeight

            Text {
                textFormat: Text.PlainText
                id: description
                objectName: "cardDescription"
                x: 0
                y: 0
                width: Math.min(card.width, 360)
                height: parent.height
                text: qsTr("Frees up memory and disk space, tunes Windows for speed, turns off its ads and sets it up for gaming.")
                font.family: Typography.textFamily
                font.pixelSize: 14
                font.weight: 400
                color: Theme.onPrimaryContainer
                wrapMode: Text.WordWrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        Item {
            width: card.width
            height: card.compact ? 16 : 22
        }

        Item {
            objectName: "buttonArea"
            width: card.width
            height: card.buttonHeight

            // The soft accent shadow 10 px below the pill; a disabled button has none.
            SoftGlow {
                objectName: "buttonShadow"
                visible: card.buttonEnabled
                x: -blur
                y: 10 - blur
                width: card.buttonWidth + 2 * blur
                height: card.buttonHeight + 2 * blur
                blur: 22
                radius: card.buttonRadius
                color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.38)
            }

            Rectangle {
                id: body
                objectName: "optimizeButton"

                readonly property string accessibleName: card.buttonLabel

                function activate() {
                    card.activate();
                }

                Accessible.role: Accessible.Button
                Accessible.name: accessibleName

                x: 0
                y: 0
                width: card.buttonWidth
                height: card.buttonHeight
                radius: card.buttonRadius
                enabled: card.buttonEnabled
                color: card.buttonEnabled ? Theme.primary : Theme.disabledFill

                Rectangle {
                    objectName: "buttonStateLayer"
                    anchors.fill: parent
                    radius: card.buttonRadius
                    color: {
                        if (!card.buttonEnabled)
                            return "transparent";
                        const alpha = touch.pressed ? Theme.pressedAlpha : touch.containsMouse ? Theme.hoverAlpha
                                      : card.showsFocusRing ? Theme.focusAlpha : 0;
                        return Qt.rgba(Theme.onPrimary.r, Theme.onPrimary.g, Theme.onPrimary.b, alpha);
                    }

                    Behavior on color {
                        ColorAnimation {
                            duration: Motion.stateDuration
                            easing.type: Easing.Linear
                        }
                    }
                }

                // The label row: 36 px either side, the label centred in what is left.
                Repeater {
                    id: labels
                    model: [card.buttonLabel]

                    Text {
                        textFormat: Text.PlainText
                        objectName: "optimizeButtonLabel"
                        x: (card.buttonWidth - implicitWidth) / 2
                        y: 0
                        width: implicitWidth
                        height: card.buttonHeight
                        text: modelData
                        font.family: Typography.displayFamily
                        font.pixelSize: 17
                        font.weight: 600
                        color: card.buttonEnabled ? Theme.onPrimary : Theme.disabledContent
                        verticalAlignment: Text.AlignVCenter
                        Accessible.ignored: true
                    }
                }

                MouseArea {
                    id: touch
                    objectName: "buttonTouch"
                    anchors.fill: parent
                    enabled: card.buttonEnabled
                    hoverEnabled: true
                    cursorShape: card.buttonEnabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: {
                        Keeper.click(focusArea);
                        card.clicked();
                    }
                }

                FocusOriginScope {
                    id: focusArea
                    objectName: "buttonFocus"
                    anchors.fill: parent
                    enabled: card.buttonEnabled
                    Keys.onPressed: event => {
                        event.accepted = event.text === " " || event.text === "\r" || event.text === "\n";
                        if (event.accepted)
                            card.clicked();
                    }
                }

                Loader {
                    active: card.showsFocusRing
                    sourceComponent: FocusRing {
                        objectName: "optimizeButtonFocusRing"
                        x: -5
                        y: -5
                        width: card.buttonWidth + 10
                        height: card.buttonHeight + 10
                        targetRadius: card.buttonRadius
                    }
                }
            }
        }

        Item {
            width: card.width
            height: 18
        }

        Item {
            objectName: "noteRow"
            width: card.width
            height: Math.max(16, note.implicitHeight)

            Item {
                objectName: "noteGlyphBox"
                x: 0
                y: 0
                width: 12
                height: parent.height

                IconGlyph {
                    objectName: "noteGlyph"
                    x: 0
                    y: 2
                    width: 12
                    height: 14
                    glyph: "\ue7a7"
                    size: 12
                    color: Theme.onPrimaryContainer
                }
            }

            Text {
                textFormat: Text.PlainText
                id: note
                objectName: "cardNote"
                x: 20
                y: 0
                width: Math.max(Math.min(card.width - 20, 380), 0)
                height: parent.height
                text: qsTr("Settings changes can be undone. Cleaned-up junk files can't.")
                font.family: Typography.textFamily
                font.pixelSize: 12
                font.weight: 400
                color: Theme.onPrimaryContainer
                wrapMode: Text.WordWrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        // The gap above the undo row, which comes and goes with it.
        Loader {
            active: HomeBridge.canUndo
            visible: active
            width: card.width
            sourceComponent: Item {
                objectName: "undoRowSpacer"
                width: card.width
                height: 6
            }
        }

        Loader {
            id: undoPanel
            objectName: "undoPanelSlot"
            active: HomeBridge.canUndo
            visible: active
            width: card.width
            // Named by its file: its types load only once there is something to undo.
            source: "UndoOptimizePanel.qml"
        }
    }
}

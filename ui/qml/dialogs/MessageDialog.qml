import QtQuick
import Kestrune

// The message dialog: a layer over the whole main window with the dimmed backdrop and, centred on it,
// the card with the kind icon and the title, the body and the request's buttons packed to the right.
// Everything it shows is DialogBridge's record of the dialog on screen, read live, so a rewrite of the
// record (a new body) shows in place. A button answers its own id; Escape answers the cancel id.
ModalLayer {
    id: dialog
    objectName: "messageDialog"

    readonly property var record: DialogBridge.dialog
    readonly property string kindGlyph: {
        switch (record.kind) {
        case "warning":
            return "\ue7ba";
        case "question":
            return "\uea18";
        case "info":
            return "\ue946";
        }
        return "";
    }
    readonly property real cardWidth: Math.max(Math.min(width - 48, 520), 280)
    readonly property real contentWidth: cardWidth - 48
    readonly property real titleRowHeight: Math.max(iconPart.item ? iconPart.item.implicitHeight : 0,
                                                    title.implicitHeight)
    readonly property real detailHeight: detailPart.item ? detailPart.item.implicitHeight : 0
    readonly property real buttonRowY: 24 + titleRowHeight + 12 + (detailPart.item ? detailHeight + 12 : 0)
    readonly property real buttonRowHeight: tallestButton() + 8
    // Every cell is as tall as its content at the card's width and can't shrink, so the card is as
    // tall as its column; on a window too low for it, it starts 24 px from the top and runs past the
    // bottom edge.
    readonly property real cardHeight: buttonRowY + buttonRowHeight + 24
    // The button row's entries as the repeater has built them, in row order.
    property var entries: []

    function cancel() {
        DialogBridge.dialogAnswered(dialog.record.cancelId);
    }
    function tallestButton() {
        let tallest = 0;
        for (const entry of entries)
            tallest = Math.max(tallest, entry.implicitHeight);
        return tallest;
    }
    // The entries keep their own widths, 8 px apart, the last one flush with the right edge.
    function buttonX(index) {
        let x = contentWidth;
        for (let i = entries.length - 1; i >= index; --i)
            x -= entries[i].implicitWidth + (i < entries.length - 1 ? 8 : 0);
        return x;
    }

    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    // The default button, or the dialog itself when none is, holds the keys from the start.
    Component.onCompleted: overlayScope.forceActiveFocus(Qt.PopupFocusReason)

    DialogFrame {
        objectName: "dialogBackdrop"
        x: 0
        y: 0
        width: dialog.width
        height: dialog.height
    }

    // Escape that a button passes on ends here. Not a Tab stop.
    FocusScope {
        id: overlayScope
        objectName: "dialogOverlayScope"
        x: 0
        y: 0
        width: dialog.width
        height: dialog.height
        activeFocusOnTab: false
        Keys.onEscapePressed: dialog.cancel()

        Item {
            objectName: "dialogCardArea"
            x: 24
            y: 24 + Math.max(dialog.height - 48 - dialog.cardHeight, 0) / 2
            width: dialog.width - 48
            height: dialog.cardHeight

            // The card's drop shadow, 8 px down and blurred 24 px, painted beyond the card's box.
            Item {
                objectName: "dialogShadow"
                x: Math.max(dialog.width - 48 - dialog.cardWidth, 0) / 2
                y: 0
                width: dialog.cardWidth
                height: dialog.cardHeight

                SoftGlow {
                    objectName: "dialogShadowGlow"
                    x: -24
                    y: 8 - 24
                    width: parent.width + 48
                    height: parent.height + 48
                    radius: 28
                    blur: 24
                    color: "#66000000"
                }
            }

            Rectangle {
                id: card
                objectName: "dialogCard"
                x: Math.max(dialog.width - 48 - dialog.cardWidth, 0) / 2
                y: 0
                width: dialog.cardWidth
                height: dialog.cardHeight
                radius: 28
                color: Theme.surfaceContainerHigh

                // Announced as a dialog when it opens, a warning as an alert.
                Accessible.role: dialog.record.kind === "warning" ? Accessible.AlertMessage
                                                                  : Accessible.Dialog
                Accessible.name: dialog.record.title
                Accessible.description: dialog.record.message

                // A press on the card outside the buttons brings the focus here, so Escape still works.
                // The stop itself answers to assistive technology, so that it is heard as focused.
                FocusOriginScope {
                    id: cardScope
                    objectName: "dialogCardScope"
                    x: 0
                    y: 0
                    width: dialog.cardWidth
                    height: dialog.cardHeight
                    Keys.onEscapePressed: dialog.cancel()
                    Accessible.role: Accessible.Grouping
                    Accessible.name: dialog.record.title
                    Accessible.description: dialog.record.message

                    MouseArea {
                        anchors.fill: parent
                        onPressed: Keeper.click(cardScope)
                    }
                }

                Loader {
                    active: cardScope.activeFocus && cardScope.keyboardFocus
                    sourceComponent: FocusRing {
                        objectName: "dialogCardFocusRing"
                        x: -5
                        y: -5
                        width: dialog.cardWidth + 10
                        height: dialog.cardHeight + 10
                        targetRadius: 28
                    }
                }

                Item {
                    id: titleRow
                    objectName: "dialogTitleRow"
                    x: 24
                    y: 24
                    width: dialog.contentWidth
                    height: dialog.titleRowHeight

                    Loader {
                        id: iconPart
                        active: dialog.kindGlyph !== ""
                        sourceComponent: IconGlyph {
                            objectName: "dialogIcon"
                            glyph: dialog.kindGlyph
                            size: 18
                            x: 0
                            y: 0
                            width: 20
                            height: titleRow.height
                            color: dialog.record.kind === "warning" ? Theme.toneWarn : Theme.primary
                            // Decoration: the card's name already says what the dialog is about.
                            Accessible.ignored: true
                        }
                    }

                    Text {
                        textFormat: Text.PlainText
                        id: title
                        objectName: "dialogTitle"
                        x: iconPart.item ? 20 + 12 : 0
                        y: 0
                        width: titleRow.width - x
                        height: titleRow.height
                        // A path in the note breaks only after one of its separators: a word
                        // joiner before each one, a zero-width space after it.
                        text: dialog.record.title.replace(/\\/g, "\u2060\\\u200B")
                        font.family: Typography.textFamily
                        font.pixelSize: 16
                        font.weight: 600
                        color: Theme.text
                        wrapMode: Text.Wrap
                        verticalAlignment: Text.AlignVCenter
                        // The card's name.
                        Accessible.ignored: true
                    }
                }

                Loader {
                    id: detailPart
                    active: dialog.record.message !== ""
                    sourceComponent: Text {
                        textFormat: Text.PlainText
                        objectName: "dialogDetail"
                        x: 24
                        y: 24 + dialog.titleRowHeight + 12
                        width: dialog.contentWidth
                        height: implicitHeight
                        text: dialog.record.message
                        font.family: Typography.textFamily
                        font.pixelSize: 14
                        font.weight: 400
                        color: Theme.textSecondary
                        wrapMode: Text.Wrap
                        // The card's description.
                        Accessible.ignored: true
                    }
                }

                Item {
                    objectName: "dialogButtonRow"
                    x: 24
                    y: dialog.buttonRowY
                    width: dialog.contentWidth
                    height: dialog.buttonRowHeight

                    // One entry per button; a rewritten record updates the entries in place.
                    Repeater {
                        id: buttons
                        model: dialog.record.buttons.length
                        onItemAdded: (index, item) => {
                            const list = dialog.entries.slice();
                            list.splice(index, 0, item);
                            dialog.entries = list;
                        }
                        onItemRemoved: (index, item) => {
                            const list = dialog.entries.slice();
                            list.splice(index, 1);
                            dialog.entries = list;
                        }

                        DialogButton {
                            required property int index

                            button: dialog.record.buttons[index]
                            isDefault: button.id === dialog.record.defaultId
                            x: dialog.buttonX(index)
                            y: 8
                            width: implicitWidth
                            height: implicitHeight
                            onClicked: DialogBridge.dialogAnswered(button.id)
                        }
                    }
                }
            }
        }
    }
}

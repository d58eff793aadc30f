import QtQuick
import Kestrune

// The privacy and licence dialog: a layer over the whole main window with the dimmed backdrop and,
// centred on it, the card with the title, the version line, the note that the legal documents are in
// Portuguese, the notice in its scrolling box, the toolkit's credit and the two buttons. It reads
// DialogBridge and reports through it; the shell closes it. Escape and "Close" ask for that.
ModalLayer {
    id: dialog
    objectName: "privacyDialog"

    readonly property real cardWidth: Math.min(width - 48, 760)
    readonly property real cardHeight: Math.min(height - 48, 640)
    readonly property real cardX: (width - cardWidth) / 2
    readonly property real cardY: (height - cardHeight) / 2
    readonly property real rowWidth: cardWidth - 48
    readonly property string noticeLabel: qsTr("Privacy & license")
    // The card column: 24 px above and below, 12 px between the rows present; the notice box takes
    // what the other rows leave, the footer its own height.
    readonly property real versionY: 24 + title.height + 12
    readonly property real noticeBoxY: versionY + version.height + 12
                                       + (notePart.item ? notePart.item.height + 12 : 0)
    readonly property real footerHeight: Math.max(credit.implicitHeight, 48)
    readonly property real noticeBoxHeight: Math.max(cardHeight - 24 - footerHeight - 12 - noticeBoxY, 0)
    readonly property real noticeTextHeight: noticeText.implicitHeight
    readonly property real noticeContentHeight: noticeTextHeight + 32
    readonly property real noticeScrollRange: PageScroll.scrollRange(noticeBoxHeight, noticeContentHeight)
    readonly property real noticeThumbLength: PageScroll.thumbLength(noticeBoxHeight, noticeContentHeight)
    // 0 at the top, negative once scrolled down.
    readonly property real noticeScrollY: -scroller.contentY
    readonly property bool noticeHasFocus: noticeKeys.activeFocus
    readonly property bool noticeFocusByKeyboard: noticeKeys.keyboardFocus

    function focusCloseButton() {
        closeButton.takeFocus();
    }
    function scrollNoticeTo(offset) {
        scroller.contentY = -Math.max(-noticeScrollRange, Math.min(offset, 0));
    }
    // The notice's keys, by key whatever the modifiers; false for a key they leave to the card.
    function noticeKey(key) {
        const page = 0.9 * noticeBoxHeight;
        switch (key) {
        case Qt.Key_Down:
            scrollNoticeTo(noticeScrollY - 40);
            return true;
        case Qt.Key_Up:
            scrollNoticeTo(noticeScrollY + 40);
            return true;
        case Qt.Key_PageDown:
        case Qt.Key_Space:
            scrollNoticeTo(noticeScrollY - page);
            return true;
        case Qt.Key_PageUp:
            scrollNoticeTo(noticeScrollY + page);
            return true;
        case Qt.Key_Home:
            scrollNoticeTo(0);
            return true;
        case Qt.Key_End:
            scrollNoticeTo(-noticeScrollRange);
            return true;
        }
        return false;
    }

    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    // A taller box or a window made wider leaves less to scroll; the offset stays within it.
    onNoticeScrollRangeChanged: scrollNoticeTo(noticeScrollY)

    DialogFrame {
        objectName: "privacyBackdrop"
        x: 0
        y: 0
        width: dialog.width
        height: dialog.height
    }

    // The card's drop shadow, 8 px down and blurred 24 px, painted beyond the card's box.
    Item {
        objectName: "privacyShadow"
        x: dialog.cardX
        y: dialog.cardY
        width: dialog.cardWidth
        height: dialog.cardHeight

        SoftGlow {
            objectName: "privacyShadowGlow"
            x: -24
            y: 8 - 24
            width: parent.width + 48
            height: parent.height + 48
            radius: 30
            blur: 24
            color: "#66000000"
        }
    }

    Rectangle {
        id: card
        objectName: "privacyCard"
        x: dialog.cardX
        y: dialog.cardY
        width: dialog.cardWidth
        height: dialog.cardHeight
        radius: 30
        color: Theme.surfaceContainerHigh

        // Announced as a dialog when it opens; the notice itself is the notice box's to read.
        Accessible.role: Accessible.Dialog
        Accessible.name: DialogBridge.privacyTitle
        Accessible.description: DialogBridge.versionLine

        // Escape from anything in the card that does not take it itself. Neither a click nor Tab
        // stops here.
        FocusScope {
            id: cardKeys
            objectName: "privacyCardKeys"
            x: 0
            y: 0
            width: dialog.cardWidth
            height: dialog.cardHeight
            activeFocusOnTab: false
            Keys.onPressed: event => {
                event.accepted = event.key === Qt.Key_Escape;
                if (event.accepted)
                    DialogBridge.overlayClosed();
            }

            Text {
                textFormat: Text.PlainText
                id: title
                objectName: "privacyTitle"
                x: 24
                y: 24
                width: dialog.rowWidth
                height: implicitHeight
                text: DialogBridge.privacyTitle
                font.family: Typography.textFamily
                font.pixelSize: 16
                font.weight: 600
                color: Theme.text
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Text {
                textFormat: Text.PlainText
                id: version
                objectName: "privacyVersion"
                x: 24
                y: dialog.versionY
                width: dialog.rowWidth
                height: implicitHeight
                text: DialogBridge.versionLine
                font.pixelSize: 14
                color: Theme.text
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Loader {
                id: notePart
                active: DialogBridge.showLanguageNote
                x: 24
                y: version.y + version.height + 12
                sourceComponent: Text {
                    textFormat: Text.PlainText
                    objectName: "privacyDocsNote"
                    width: dialog.rowWidth
                    height: implicitHeight
                    text: qsTr("The legal documents are in Portuguese.")
                    font.pixelSize: 13
                    color: Theme.textSecondary
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            Rectangle {
                id: noticeBox
                objectName: "privacyNoticeBox"
                x: 24
                y: dialog.noticeBoxY
                width: dialog.rowWidth
                height: dialog.noticeBoxHeight
                radius: 16
                color: Theme.surfaceContainer

                // The box's stop answers for the box, so that it is heard as focused when it has the
                // keys; the notice's own text is read out as its description, a paragraph a line.
                FocusOriginScope {
                    id: noticeKeys
                    objectName: "privacyNoticeKeys"
                    x: 0
                    y: 0
                    width: noticeBox.width
                    height: noticeBox.height
                    Keys.onPressed: event => event.accepted = dialog.noticeKey(event.key)
                    Accessible.role: Accessible.StaticText
                    Accessible.name: dialog.noticeLabel
                    Accessible.description: noticeText.getText(0, noticeText.length).replace(/\u2029/g, "\n")

                    // A press in the box's margins, or below a short notice, focuses the box.
                    MouseArea {
                        objectName: "privacyNoticeTouch"
                        anchors.fill: parent
                        onPressed: Keeper.click(noticeKeys)
                    }
                }

                Item {
                    objectName: "privacyNoticeArea"
                    x: 0
                    y: 0
                    width: noticeBox.width
                    height: noticeBox.height

                    // The view takes no drag (a drag selects text), so the wheel moves it here.
                    WheelHandler {
                        onWheel: event => {
                            const step = event.pixelDelta.y !== 0 ? event.pixelDelta.y
                                                                  : event.angleDelta.y / 120 * 48;
                            dialog.scrollNoticeTo(dialog.noticeScrollY + step);
                        }
                    }

                    Flickable {
                        id: scroller
                        objectName: "privacyNoticeScroll"
                        x: 0
                        y: 0
                        width: noticeBox.width
                        height: noticeBox.height
                        clip: true
                        interactive: false
                        contentWidth: dialog.rowWidth
                        contentHeight: Math.max(dialog.noticeContentHeight, dialog.noticeBoxHeight)

                        TextEdit {
                            id: noticeText
                            objectName: "privacyNotice"
                            x: 20
                            y: 16
                            width: dialog.cardWidth - 88
                            height: implicitHeight
                            text: DialogBridge.privacyNotice
                            textFormat: TextEdit.RichText
                            readOnly: true
                            selectByMouse: true
                            activeFocusOnTab: false
                            wrapMode: TextEdit.Wrap
                            font.family: Typography.textFamily
                            font.pixelSize: 14
                            color: Theme.text
                            selectedTextColor: Theme.onPrimary
                            selectionColor: Theme.primary
                            Accessible.ignored: true
                            onLinkActivated: link => DialogBridge.openLink(link)

                            HoverHandler {
                                cursorShape: noticeText.hoveredLink.length > 0 ? Qt.PointingHandCursor
                                                                                : Qt.IBeamCursor
                            }
                        }
                    }

                    Loader {
                        active: PageScroll.scrollbarShown(dialog.noticeBoxHeight, dialog.noticeContentHeight)
                        x: 0
                        y: 0
                        sourceComponent: PageScrollbar {
                            objectName: "privacyScrollbar"
                            view: scroller
                            thumbInset: 8
                            viewportHeight: dialog.noticeBoxHeight
                            scrollAreaWidth: dialog.rowWidth
                            contentHeight: dialog.noticeContentHeight
                            thumbLength: dialog.noticeThumbLength
                            scrollRange: dialog.noticeScrollRange
                        }
                    }
                }

                Loader {
                    active: dialog.noticeHasFocus && dialog.noticeFocusByKeyboard
                    sourceComponent: FocusRing {
                        objectName: "privacyNoticeFocusRing"
                        x: -5
                        y: -5
                        width: dialog.rowWidth + 10
                        height: dialog.noticeBoxHeight + 10
                        targetRadius: 16
                    }
                }
            }

            Item {
                id: footer
                objectName: "privacyFooter"
                x: 24
                y: dialog.noticeBoxY + dialog.noticeBoxHeight + 12
                width: dialog.rowWidth
                height: dialog.footerHeight

                ToolkitCredit {
                    id: credit
                    objectName: "toolkitCredit"
                    x: 0
                    y: 0
                    width: implicitWidth
                    height: Math.max(Math.min(footer.height, implicitHeight), minimumHeight)
                }

                Item {
                    id: buttonArea
                    objectName: "privacyButtonArea"
                    x: credit.implicitWidth + 12
                    y: 0
                    width: footer.width - x
                    height: footer.height

                    // The buttons keep their own widths at the right edge, 8 px apart.
                    Item {
                        objectName: "privacyButtonRow"
                        x: 0
                        y: Math.max(buttonArea.height - 48, 0)
                        width: buttonArea.width
                        height: 48

                        OutlinedButton {
                            id: licenseButton
                            objectName: "privacyOpenFolder"
                            text: qsTr("Open license files")
                            x: closeButton.x - 8 - width
                            y: 8
                            width: implicitWidth
                            height: 40
                            onClicked: DialogBridge.openOtherFolder()
                        }

                        ActionButton {
                            id: closeButton
                            objectName: "privacyClose"
                            text: qsTr("Close")
                            x: parent.width - width
                            y: 8
                            width: Math.max(implicitWidth, 104)
                            height: 40
                            onClicked: DialogBridge.overlayClosed()
                        }
                    }
                }
            }
        }
    }
}

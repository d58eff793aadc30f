import QtQuick
import Kestrune

// The privacy and licence dialog over the whole main window: the program's name and version, the
// privacy notice (its links go to DialogBridge, which opens them), the note that the legal documents
// are in Portuguese, the toolkit's About block, and the buttons that open the licence files' folder
// and close the dialog.
Window {
    id: dialog
    objectName: "privacyDialog"

    required property Window host

    flags: Qt.Dialog | Qt.FramelessWindowHint
    modality: Qt.ApplicationModal
    title: DialogBridge.privacyTitle
    // The host may end first when the program closes.
    x: host ? host.x : 0
    y: host ? host.y : 0
    width: host ? host.width : 0
    height: host ? host.height : 0
    color: Theme.windowBackground
    // Closed by the system (Alt+F4) as by its Close button.
    onClosing: DialogBridge.overlayClosed()

    Rectangle {
        id: card
        anchors.centerIn: parent
        width: Math.min(760, dialog.width - 96)
        height: dialog.height - 96
        radius: 16
        color: Theme.surfaceContainerHigh

        Text {
            id: heading
            objectName: "privacyTitle"
            x: 28
            y: 24
            width: card.width - 56
            text: DialogBridge.privacyTitle
            color: Theme.text
            font.pixelSize: 22
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }

        Text {
            id: version
            objectName: "privacyVersion"
            x: 28
            y: heading.y + heading.height + 4
            width: card.width - 56
            text: DialogBridge.versionLine
            color: Theme.textSecondary
            font.pixelSize: 13
        }

        Flickable {
            id: scroller
            x: 28
            y: version.y + version.height + 16
            width: card.width - 56
            height: footer.y - y - 16
            clip: true
            contentWidth: width
            contentHeight: notice.height
            boundsBehavior: Flickable.StopAtBounds

            Text {
                id: notice
                objectName: "privacyNotice"
                width: scroller.width
                text: DialogBridge.privacyNotice
                textFormat: Text.RichText
                color: Theme.text
                linkColor: Theme.primary
                font.pixelSize: 14
                wrapMode: Text.Wrap
                onLinkActivated: link => DialogBridge.openLink(link)

                HoverHandler {
                    cursorShape: notice.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor
                }
            }
        }

        // Where the view is in a notice longer than it.
        Rectangle {
            visible: scroller.contentHeight > scroller.height
            x: scroller.x + scroller.width + 10
            y: scroller.y + scroller.visibleArea.yPosition * scroller.height
            width: 4
            height: scroller.visibleArea.heightRatio * scroller.height
            radius: 2
            color: Theme.outline
        }

        Column {
            id: footer
            x: 28
            y: card.height - height - 24
            width: card.width - 56
            spacing: 12

            Text {
                objectName: "privacyDocsNote"
                width: parent.width
                visible: DialogBridge.showLanguageNote
                text: qsTr("The legal documents are in Portuguese.")
                color: Theme.textSecondary
                font.pixelSize: 13
                font.italic: true
                wrapMode: Text.Wrap
            }

            Column {
                objectName: "aboutToolkit"
                width: parent.width
                spacing: 2

                Text {
                    text: qsTr("Made with Qt")
                    color: Theme.text
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }

                Text {
                    width: parent.width
                    text: qsTr("Qt is used under the GNU Lesser General Public License, version 3.")
                    color: Theme.textSecondary
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
            }

            Row {
                anchors.right: parent.right
                spacing: 8

                Rectangle {
                    id: folderButton
                    objectName: "privacyOpenFolder"
                    width: folderCaption.implicitWidth + 32
                    height: 40
                    radius: 20
                    color: "transparent"
                    border.width: 1
                    border.color: Theme.outline
                    activeFocusOnTab: true

                    Accessible.role: Accessible.Button
                    Accessible.name: folderCaption.text
                    Accessible.onPressAction: DialogBridge.openOtherFolder()

                    Keys.onReturnPressed: DialogBridge.openOtherFolder()
                    Keys.onSpacePressed: DialogBridge.openOtherFolder()

                    Text {
                        id: folderCaption
                        anchors.centerIn: parent
                        text: qsTr("Open license files")
                        color: Theme.primary
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                    }

                    MouseArea {
                        anchors.fill: parent
                        onClicked: DialogBridge.openOtherFolder()
                    }
                }

                Rectangle {
                    id: closeButton
                    objectName: "privacyClose"
                    width: closeCaption.implicitWidth + 32
                    height: 40
                    radius: 20
                    color: Theme.primary
                    activeFocusOnTab: true

                    Accessible.role: Accessible.Button
                    Accessible.name: closeCaption.text
                    Accessible.onPressAction: DialogBridge.overlayClosed()

                    Keys.onReturnPressed: DialogBridge.overlayClosed()
                    Keys.onSpacePressed: DialogBridge.overlayClosed()

                    Text {
                        id: closeCaption
                        anchors.centerIn: parent
                        text: qsTr("Close")
                        color: Theme.onPrimary
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                    }

                    MouseArea {
                        anchors.fill: parent
                        onClicked: DialogBridge.overlayClosed()
                    }
                }
            }
        }
    }
}

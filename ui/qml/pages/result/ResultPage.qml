import QtQuick
import Kestrune

// The results view of an optimisation, shown in place of the Home page: a heading with the ring
// badge, and below it a scrolling area with the three summary cards, the step list and the notes card
// side by side under them, and the Done and undo buttons. Each new result scrolls it back to the top.
// The main window gives the page its size.
Item {
    id: page
    // What the page holder is called when the keys are on the page itself.
    readonly property string pageTitle: headingText.text
    objectName: "resultPage"

    readonly property real pageWidth: width
    readonly property real viewportHeight: height - 74
    readonly property real scrollAreaWidth: pageWidth + WindowBridge.contentInset
    readonly property real cardWidth: (pageWidth - 24) / 3
    readonly property real cardsHeight: Math.max(memoryCard.preferredHeight, junkCard.preferredHeight,
                                                 settingsCard.preferredHeight)
    readonly property int rows: ResultBridge.lines ? ResultBridge.lines.count : 0
    readonly property bool noticesVisible: ResultBridge.needsRestart || ResultBridge.notice.length > 0
                                           || ResultBridge.secondNotice.length > 0
    readonly property real lowerHeight: Math.max(stepSlot.item ? stepSlot.item.preferredHeight : 0,
                                                 noticesSlot.item ? noticesSlot.item.preferredHeight : 0)
    readonly property real lowerY: cardsHeight + 12
    readonly property real buttonsY: lowerY + (rows > 0 || noticesVisible ? lowerHeight : 0) + 18
    readonly property real scrollContentHeight: buttonsY + 40 + 8
    readonly property real scrollThumbLength: PageScroll.thumbLength(viewportHeight, scrollContentHeight)
    readonly property real scrollRange: PageScroll.scrollRange(viewportHeight, scrollContentHeight)
    readonly property bool actionsEnabled: !ResultBridge.hasStatusNote && !WindowBridge.modalOpen

    Connections {
        target: ResultBridge

        function onShownCountChanged() {
            scroll.contentY = 0;
        }
    }
    // Content that shrinks under a scrolled view leaves it at the new end.
    onScrollRangeChanged: {
        if (scroll.contentY > scrollRange)
            scroll.contentY = scrollRange;
    }

    Item {
        objectName: "resultHeading"
        x: 8
        y: 0
        width: Math.max(0, page.pageWidth - 8)
        height: 58

        RingIndicator {
            objectName: "resultRing"
            x: 0
            y: 1
            size: 56
            done: ResultBridge.reveal
        }

        // The two texts are centred as a block.
        Item {
            objectName: "headingTexts"
            x: 72
            y: 0
            width: Math.max(0, parent.width - 72)
            height: 58

            Text {
                textFormat: Text.PlainText
                id: headingText
                objectName: "headingText"
                x: 0
                y: (58 - (implicitHeight + 2 + subheadingText.implicitHeight)) / 2
                width: parent.width
                text: ResultBridge.withSkips ? qsTr("Done, with a few things skipped") : qsTr("Done")
                elide: Text.ElideRight
                font.family: Typography.displayFamily
                font.pixelSize: 28
                font.weight: 600
                color: Theme.text
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Text {
                textFormat: Text.PlainText
                id: subheadingText
                objectName: "subheadingText"
                x: 0
                y: headingText.y + headingText.implicitHeight + 2
                width: parent.width
                text: qsTr("Here's what we did:")
                elide: Text.ElideRight
                font.family: Typography.textFamily
                font.pixelSize: 14
                color: Theme.textSecondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    Item {
        objectName: "scrollRegion"
        x: 0
        y: 74
        width: page.scrollAreaWidth
        height: page.viewportHeight
        clip: true

        // The view takes no drag, so the wheel moves it here.
        WheelHandler {
            onWheel: event => {
                const step = -(event.pixelDelta.y !== 0 ? event.pixelDelta.y : event.angleDelta.y / 120 * 48);
                scroll.contentY = -PageScroll.scrollBy(-scroll.contentY, step, page.viewportHeight,
                                                       page.scrollContentHeight);
            }
        }

        Flickable {
            id: scroll
            objectName: "resultScroll"
            width: page.scrollAreaWidth
            height: page.viewportHeight
            contentWidth: page.scrollAreaWidth
            contentHeight: Math.max(page.scrollContentHeight, page.viewportHeight)
            interactive: false
            boundsBehavior: Flickable.StopAtBounds

            Item {
                objectName: "scrollContent"
                width: page.scrollAreaWidth
                height: scroll.contentHeight

                SummaryCard {
                    id: memoryCard
                    objectName: "memoryCard"
                    x: 0
                    y: 0
                    width: page.cardWidth
                    height: page.cardsHeight
                    title: qsTr("Memory freed")
                    value: ResultBridge.memoryCard
                }

                SummaryCard {
                    id: junkCard
                    objectName: "junkCard"
                    x: page.cardWidth + 12
                    y: 0
                    width: page.cardWidth
                    height: page.cardsHeight
                    title: qsTr("Junk cleaned")
                    value: ResultBridge.junkCard
                }

                SummaryCard {
                    id: settingsCard
                    objectName: "settingsCard"
                    x: 2 * (page.cardWidth + 12)
                    y: 0
                    width: page.cardWidth
                    height: page.cardsHeight
                    title: qsTr("Speed settings on")
                    value: ResultBridge.speedCard
                    tone: "accent"
                }

                Loader {
                    id: stepSlot
                    objectName: "stepListSlot"
                    active: page.rows > 0
                    x: 0
                    y: page.lowerY
                    width: page.noticesVisible ? 2 * page.cardWidth + 12 : page.pageWidth
                    height: page.lowerHeight
                    sourceComponent: Rectangle {
                        id: stepList
                        objectName: "stepListCard"
                        readonly property real preferredHeight: 8 + stepColumn.height + 8

                        radius: 28
                        color: Theme.surfaceContainer
                        clip: true
                        Accessible.role: Accessible.List
                        Accessible.name: qsTr("Here's what we did:")

                        Column {
                            id: stepColumn
                            objectName: "stepColumn"
                            x: 24
                            y: 8
                            width: Math.max(0, stepList.width - 48)

                            Repeater {
                                model: ResultBridge.lines

                                ResultStepRow {
                                    objectName: "resultStepRow"
                                    width: stepColumn.width
                                }
                            }
                        }
                    }
                }

                Loader {
                    id: noticesSlot
                    objectName: "noticesSlot"
                    active: page.noticesVisible
                    x: page.rows > 0 ? 2 * (page.cardWidth + 12) : 0
                    y: page.lowerY
                    width: page.rows > 0 ? page.cardWidth : page.pageWidth
                    height: page.lowerHeight
                    sourceComponent: Rectangle {
                        id: notices
                        objectName: "noticesCard"
                        readonly property real preferredHeight: 20 + noticeColumn.height + 20

                        radius: 28
                        color: Theme.surfaceContainer
                        clip: true
                        Accessible.role: Accessible.Grouping

                        Column {
                            id: noticeColumn
                            objectName: "noticeColumn"
                            x: 24
                            y: 20
                            width: Math.max(0, notices.width - 48)
                            spacing: 12

                            Loader {
                                objectName: "restartTipSlot"
                                active: ResultBridge.needsRestart
                                visible: active
                                width: noticeColumn.width
                                sourceComponent: ResultRestartTip {
                                    objectName: "resultRestartTip"
                                }
                            }

                            Loader {
                                objectName: "noticeSlot"
                                active: ResultBridge.notice.length > 0
                                visible: active
                                width: noticeColumn.width
                                sourceComponent: ResultNotice {
                                    objectName: "resultNotice"
                                    text: ResultBridge.notice
                                }
                            }

                            Loader {
                                objectName: "secondNoticeSlot"
                                active: ResultBridge.secondNotice.length > 0
                                visible: active
                                width: noticeColumn.width
                                sourceComponent: ResultNotice {
                                    objectName: "resultSecondaryNotice"
                                    text: ResultBridge.secondNotice
                                }
                            }
                        }
                    }
                }

                Item {
                    objectName: "buttonsRow"
                    x: 8
                    y: page.buttonsY
                    width: page.scrollAreaWidth
                    height: 40

                    ActionButton {
                        id: doneButton
                        objectName: "doneButton"
                        x: 0
                        y: 0
                        text: qsTr("Done")
                        enabled: page.actionsEnabled
                        onClicked: ResultBridge.closeResults()
                    }

                    OutlinedButton {
                        id: undoButton
                        objectName: "undoButton"
                        x: doneButton.width + 10
                        y: 0
                        icon: "\ue7a7"
                        text: qsTr("Undo settings changes")
                        accessibleDescription: qsTr("Puts back the Windows settings Optimize changed. "
                                                    + "Cleaned-up junk files can't be brought back.")
                        enabled: page.actionsEnabled
                        onClicked: ResultBridge.undoAll()
                    }

                    Loader {
                        objectName: "statusNoteSlot"
                        active: ResultBridge.hasStatusNote
                        x: undoButton.x + undoButton.width + 10
                        y: 0
                        height: 40
                        sourceComponent: Text {
                            textFormat: Text.PlainText
                            objectName: "resultStatusNote"
                            height: 40
                            text: ResultBridge.statusNote
                            verticalAlignment: Text.AlignVCenter
                            font.family: Typography.textFamily
                            font.pixelSize: 14
                            color: Theme.textSecondary
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                }
            }
        }

        Loader {
            objectName: "scrollbarSlot"
            active: PageScroll.scrollbarShown(page.viewportHeight, page.scrollContentHeight)
            sourceComponent: PageScrollbar {
                objectName: "resultPageScrollbar"
                view: scroll
                viewportHeight: page.viewportHeight
                scrollAreaWidth: page.scrollAreaWidth
                contentHeight: page.scrollContentHeight
                thumbLength: page.scrollThumbLength
                scrollRange: page.scrollRange
            }
        }
    }
}

import QtQuick
import Kestrune

// The Advanced settings page: the header, and under it a scrolling column of the administrator
// notice, the page note, the settings Optimize changes, the junk clean-up option and the extra
// settings, 8 px apart and 8 px of room under the last. The parts come and go with the bridge's
// flags; the scrollbar shows while the column is taller than the view. The main window gives the size.
Item {
    id: page
    // What the page holder is called when the keys are on the page itself.
    readonly property string pageTitle: header.title
    objectName: "advancedPage"

    readonly property real contentWidth: width
    readonly property real visibleHeight: Math.max(0, height - header.height)
    readonly property real scrollAreaWidth: contentWidth + WindowBridge.contentInset
    readonly property real contentHeight: columnEnd
    readonly property real scrollRange: PageScroll.scrollRange(visibleHeight, contentHeight)
    readonly property real thumbLength: PageScroll.thumbLength(visibleHeight, contentHeight)
    // The column's slots: each part starts 8 px under the one above; an absent part takes no room.
    readonly property real noteTop: noticeSlot.active ? noticeSlot.height + 8 : 0
    readonly property real includedTop: noteTop + (noteSlot.active ? noteSlot.height + 8 : 0)
    readonly property real includedHeight: includedHeadingSlot.height + includedListSlot.height + 16
    readonly property real junkTop: includedTop + (includedHeadingSlot.active ? includedHeight : 0)
    readonly property real extraTop: junkCard.y + junkCard.height + 8
    readonly property real extraHeight: extraHeadingSlot.height + extraListSlot.height + 16
    readonly property real columnEnd: extraTop + (extraHeadingSlot.active ? extraHeight : 0)
    // 0 at the top, negative once scrolled down.
    readonly property real scrollOffset: -scroll.contentY

    // Scrolls so that a band given in window coordinates lies 16 px inside the view.
    function ensureVisible(y, height) {
        const top = body.mapToItem(null, 0, 0).y;
        scroll.contentY = -PageScroll.bringIntoView(page.scrollOffset, y, height, top, page.visibleHeight,
                                                    page.contentHeight);
    }

    // Content that shrinks under a scrolled view leaves it at the new end.
    onScrollRangeChanged: {
        if (scroll.contentY > scrollRange)
            scroll.contentY = scrollRange;
    }

    PageHeader {
        id: header
        objectName: "advancedHeader"
        x: 0
        y: 0
        width: page.contentWidth
        title: qsTr("Advanced settings")
        subtitle: qsTr("Every setting this app can change, one by one. Turn any of them on or off — turning "
                       + "one off puts back exactly what was there before.")
    }

    Item {
        id: body
        objectName: "scrollRegion"
        x: 0
        y: header.height
        width: page.scrollAreaWidth
        height: page.visibleHeight

        // The view takes no drag, so the wheel moves it here.
        WheelHandler {
            onWheel: event => {
                const step = -(event.pixelDelta.y !== 0 ? event.pixelDelta.y : event.angleDelta.y / 120 * 48);
                scroll.contentY = -PageScroll.scrollBy(page.scrollOffset, step, page.visibleHeight,
                                                       page.contentHeight);
            }
        }

        Item {
            objectName: "scrollClip"
            width: page.scrollAreaWidth
            height: page.visibleHeight
            clip: true

            Flickable {
                id: scroll
                objectName: "advancedScroll"
                width: page.scrollAreaWidth
                height: page.visibleHeight
                contentWidth: page.scrollAreaWidth
                contentHeight: Math.max(page.contentHeight, page.visibleHeight)
                interactive: false
                boundsBehavior: Flickable.StopAtBounds

                Item {
                    id: column
                    objectName: "advancedColumn"
                    x: 0
                    y: 0
                    width: page.contentWidth
                    height: scroll.contentHeight

                    Loader {
                        id: noticeSlot
                        objectName: "adminNoticeSlot"
                        y: 0
                        active: AdvancedBridge.showAdminNotice
                        visible: active
                        width: column.width
                        sourceComponent: AdminNotice {
                            objectName: "advancedAdminNotice"
                            height: implicitHeight
                            message: qsTr("A few settings below need administrator permission to change.")
                            actionEnabled: !WindowBridge.modalOpen
                            onReopenClicked: AdvancedBridge.reopenAsAdmin()
                            onScrollIntoView: (y, height) => page.ensureVisible(y, height)
                        }
                    }

                    Loader {
                        id: noteSlot
                        objectName: "pageNoteSlot"
                        y: page.noteTop
                        active: AdvancedBridge.pageNote !== ""
                        visible: active
                        width: column.width
                        sourceComponent: Item {
                            objectName: "advancedPageNote"
                            implicitHeight: pageNote.implicitHeight

                            ToneNote {
                                id: pageNote
                                objectName: "pageNoteText"
                                tone: "faint"
                                text: AdvancedBridge.pageNote
                                x: 8
                                width: Math.max(0, parent.width - 8)
                                height: parent.height
                            }
                        }
                    }

                    Loader {
                        id: includedHeadingSlot
                        objectName: "includedHeadingSlot"
                        y: page.includedTop
                        active: AdvancedBridge.showIncluded
                        visible: active
                        width: column.width
                        sourceComponent: SectionHeading {
                            objectName: "includedHeading"
                            title: qsTr("Included in Dureziva Ru VI")
                            description: qsTr("What the Optimize button changes. You can turn any of them "
                                              + "off here.")
                        }
                    }

                    Loader {
                        id: includedListSlot
                        objectName: "includedListSlot"
                        y: includedHeadingSlot.y + includedHeadingSlot.height + 8
                        active: AdvancedBridge.showIncluded
                        visible: active
                        width: column.width
                        sourceComponent: SettingsList {
                            objectName: "includedList"
                            height: implicitHeight
                            model: AdvancedBridge.includedRows
                            label: qsTr("Included in Dureziva Ru VI")
                            onBringIntoView: (y, height) => page.ensureVisible(y, height)
                        }
                    }

                    SectionHeading {
                        id: junkHeading
                        objectName: "junkHeading"
                        y: page.junkTop
                        width: column.width
                        title: qsTr("Junk file clean-up")
                        description: qsTr("Part of Dureziva Ru VI. Cleaned-up files can't be brought back; "
                                          + "programs make them again when they need them.")
                    }

                    Rectangle {
                        id: junkCard
                        objectName: "junkCard"
                        y: junkHeading.y + junkHeading.height + 8
                        width: column.width
                        height: Math.max(devCaches.implicitHeight, 64) + 12
                        color: Theme.surfaceContainer
                        radius: 28
                        Accessible.role: Accessible.List
                        Accessible.name: qsTr("Junk file clean-up")

                        DevCachesOption {
                            id: devCaches
                            objectName: "devCachesOption"
                            x: 0
                            y: 6
                            width: parent.width
                            height: Math.max(implicitHeight, 64)
                            onBringIntoView: (y, height) => page.ensureVisible(y, height)
                        }
                    }

                    Loader {
                        id: extraHeadingSlot
                        objectName: "extraHeadingSlot"
                        y: page.extraTop
                        active: AdvancedBridge.showExtra
                        visible: active
                        width: column.width
                        sourceComponent: SectionHeading {
                            objectName: "extraHeading"
                            title: qsTr("Extra settings")
                            description: qsTr("Not part of Dureziva Ru VI. Turn on only the ones you want.")
                        }
                    }

                    Loader {
                        id: extraListSlot
                        objectName: "extraListSlot"
                        y: extraHeadingSlot.y + extraHeadingSlot.height + 8
                        active: AdvancedBridge.showExtra
                        visible: active
                        width: column.width
                        sourceComponent: SettingsList {
                            objectName: "extraList"
                            height: implicitHeight
                            model: AdvancedBridge.extraRows
                            label: qsTr("Extra settings")
                            onBringIntoView: (y, height) => page.ensureVisible(y, height)
                        }
                    }
                }
            }

            Loader {
                objectName: "scrollbarSlot"
                active: PageScroll.scrollbarShown(page.visibleHeight, page.contentHeight)
                sourceComponent: PageScrollbar {
                    objectName: "advancedPageScrollbar"
                    view: scroll
                    viewportHeight: page.visibleHeight
                    scrollAreaWidth: page.scrollAreaWidth
                    contentHeight: page.contentHeight
                    thumbLength: page.thumbLength
                    scrollRange: page.scrollRange
                }
            }
        }
    }
}

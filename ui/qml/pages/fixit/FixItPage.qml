import QtQuick
import Kestrune

// The Fix-it tools page: the header, and under it a scrolling column of the administrator notice, the
// "Quick fixes" heading and list and the "Deeper repairs" heading and list, 8 px apart and 8 px of
// room under the last. The notice shows while the program lacks administrator rights; the scrollbar
// while the column is taller than the view. The main window gives the size.
Item {
    id: page
    // What the page holder is called when the keys are on the page itself.
    readonly property string pageTitle: header.title
    objectName: "fixItPage"

    readonly property real contentWidth: width
    readonly property real visibleHeight: Math.max(0, height - header.height)
    readonly property real scrollAreaWidth: contentWidth + WindowBridge.contentInset
    readonly property real quickTop: noticeSlot.active ? noticeSlot.height + 8 : 0
    readonly property real contentHeight: deeperList.y + deeperList.height + 8
    readonly property real scrollRange: PageScroll.scrollRange(visibleHeight, contentHeight)
    readonly property real thumbLength: PageScroll.thumbLength(visibleHeight, contentHeight)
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

    // A list's heading: its text 8 px in and 12 px down, nothing under it.
    component ListHeading: Item {
        property alias text: headingText.text

        implicitHeight: headingText.implicitHeight + 12

        Text {
            textFormat: Text.PlainText
            id: headingText
            objectName: "headingText"
            x: 8
            y: 12
            width: Math.max(0, parent.width - 8)
            font.family: Typography.textFamily
            font.pixelSize: 16
            font.weight: 600
            color: Theme.text
            wrapMode: Text.WordWrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    PageHeader {
        id: header
        objectName: "fixItHeader"
        x: 0
        y: 0
        width: page.contentWidth
        title: qsTr("Fix-it tools")
        subtitle: qsTr("Quick repairs for everyday problems. Pick the one that matches what you see.")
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
                objectName: "fixItScroll"
                width: page.scrollAreaWidth
                height: page.visibleHeight
                contentWidth: page.scrollAreaWidth
                contentHeight: Math.max(page.contentHeight, page.visibleHeight)
                interactive: false
                boundsBehavior: Flickable.StopAtBounds

                Item {
                    id: column
                    objectName: "fixItColumn"
                    x: 0
                    y: 0
                    width: page.contentWidth
                    height: scroll.contentHeight

                    Loader {
                        id: noticeSlot
                        objectName: "adminNoticeSlot"
                        y: 0
                        active: FixitBridge.showAdminNotice
                        visible: active
                        width: column.width
                        sourceComponent: AdminNotice {
                            objectName: "fixItAdminNotice"
                            height: implicitHeight
                            message: qsTr("Two repairs below need administrator rights: fixing internet "
                                          + "problems and repairing Windows system files.")
                            actionEnabled: !WindowBridge.modalOpen
                            onReopenClicked: FixitBridge.reopenAsAdmin()
                            onScrollIntoView: (y, height) => page.ensureVisible(y, height)
                        }
                    }

                    ListHeading {
                        id: quickHeading
                        objectName: "quickFixesHeading"
                        y: page.quickTop
                        width: column.width
                        text: qsTr("Quick fixes")
                    }

                    FixToolList {
                        id: quickList
                        objectName: "quickFixesList"
                        y: quickHeading.y + quickHeading.height + 8
                        width: column.width
                        height: implicitHeight
                        model: FixitBridge.quickFixes
                        label: qsTr("Quick fixes")
                        onBringIntoView: (y, height) => page.ensureVisible(y, height)
                    }

                    ListHeading {
                        id: deeperHeading
                        objectName: "deeperRepairsHeading"
                        y: quickList.y + quickList.height + 8
                        width: column.width
                        text: qsTr("Deeper repairs")
                    }

                    FixToolList {
                        id: deeperList
                        objectName: "deeperRepairsList"
                        y: deeperHeading.y + deeperHeading.height + 8
                        width: column.width
                        height: implicitHeight
                        model: FixitBridge.deeperRepairs
                        label: qsTr("Deeper repairs")
                        onBringIntoView: (y, height) => page.ensureVisible(y, height)
                    }
                }
            }

            Loader {
                objectName: "scrollbarSlot"
                active: PageScroll.scrollbarShown(page.visibleHeight, page.contentHeight)
                sourceComponent: PageScrollbar {
                    objectName: "fixItPageScrollbar"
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

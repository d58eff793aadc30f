import QtQuick
import Kestrune

// The Startup apps page: the header, and below it a scrolling body with the administrator notice, the
// status line with the search field, the card of programs and a faint note, each but the status line
// present only while the bridge has something for it. Everything shown comes from StartupBridge. The
// body scrolls by the wheel and the scrollbar, never by dragging the content, and brings a control
// that takes the keyboard focus into view. The main window gives the page its size.
Item {
    id: page
    // What the page holder is called when the keys are on the page itself.
    readonly property string pageTitle: header.title
    objectName: "startupPage"

    readonly property real pageWidth: width
    readonly property real visibleHeight: height - header.height
    readonly property real scrollWidth: pageWidth + WindowBridge.contentInset

    readonly property bool noticeShown: StartupBridge.showAdminNotice
    readonly property bool listShown: listSlot.item !== null
    readonly property bool noteShown: StartupBridge.emptyText !== ""
    readonly property bool searchShown: StartupBridge.showSearch

    readonly property real searchWidth: Math.max(160, Math.min(260, pageWidth - 24))
    readonly property real searchCell: searchShown ? 16 + searchWidth : 0
    readonly property real statusTextWidth: Math.max(0, pageWidth - 8 - searchCell)
    // The search field wants 40 px; the row is never lower than that either.
    readonly property real statusTextHeight: searchShown ? Math.max(statusText.implicitHeight, 40)
                                                         : statusText.implicitHeight
    readonly property real statusRowHeight: Math.max(40, statusTextHeight + 4)
    readonly property real statusRowY: noticeShown ? noticeSlot.height + 8 : 0
    readonly property real listY: statusRowY + statusRowHeight + 8
    readonly property real noteY: listY + (listShown ? listSlot.height + 8 : 0)
    readonly property real contentHeight: (noteShown ? noteY + noteSlot.height
                                                     : listShown ? listY + listSlot.height
                                                                 : statusRowY + statusRowHeight) + 8
    readonly property real scrollRange: PageScroll.scrollRange(visibleHeight, contentHeight)
    readonly property real thumbLength: PageScroll.thumbLength(visibleHeight, contentHeight)

    // Shows a band given in window coordinates, 16 px clear of the body's edges where it fits.
    function revealBand(top, size) {
        const origin = body.mapToItem(null, 0, 0).y;
        const offset = PageScroll.bringIntoView(-scroll.contentY, top, size, origin, visibleHeight,
                                                contentHeight);
        scroll.contentY = -offset;
    }

    // Content that shrinks under a scrolled view leaves it at the new end.
    onScrollRangeChanged: {
        if (scroll.contentY > scrollRange)
            scroll.contentY = scrollRange;
    }

    PageHeader {
        id: header
        objectName: "startupHeader"
        x: 0
        y: 0
        width: page.pageWidth
        title: qsTr("Startup apps")
        subtitle: qsTr("Programs that open by themselves when your PC starts. Turning some off helps your PC "
                       + "start faster. Nothing is uninstalled, and you can turn them back on anytime.")
    }

    Item {
        id: body
        objectName: "startupBody"
        x: 0
        y: header.height
        width: page.scrollWidth
        height: page.visibleHeight

        // The view takes no drag, so the wheel moves it here.
        WheelHandler {
            onWheel: event => {
                const step = -(event.pixelDelta.y !== 0 ? event.pixelDelta.y : event.angleDelta.y / 120 * 48);
                scroll.contentY = -PageScroll.scrollBy(-scroll.contentY, step, page.visibleHeight,
                                                       page.contentHeight);
            }
        }

        // At either end of the scroll the clip reaches 5 px past the view, where nothing of the content
        // lies, so that the focus ring of the search field at the top is whole.
        Item {
            id: bodyClip
            objectName: "startupBodyClip"
            readonly property real above: scroll.atYBeginning ? 5 : 0
            x: 0
            y: -above
            width: page.scrollWidth
            height: page.visibleHeight + above + (scroll.atYEnd ? 5 : 0)
            clip: true

            Flickable {
                id: scroll
                objectName: "startupScroll"
                x: 0
                y: bodyClip.above
                width: page.scrollWidth
                height: page.visibleHeight
                contentWidth: page.scrollWidth
                contentHeight: Math.max(page.contentHeight, page.visibleHeight)
                interactive: false
                boundsBehavior: Flickable.StopAtBounds

                Item {
                    objectName: "startupColumn"
                    x: 0
                    y: 0
                    width: page.pageWidth
                    height: scroll.contentHeight

                    Loader {
                        id: noticeSlot
                        objectName: "adminNoticeSlot"
                        active: page.noticeShown
                        x: 0
                        y: 0
                        sourceComponent: AdminNotice {
                            objectName: "startupAdminNotice"
                            width: page.pageWidth
                            height: implicitHeight
                            message: qsTr("Some programs start for everyone who uses this PC. To switch "
                                          + "those, the app needs admin permission.")
                            actionEnabled: !WindowBridge.modalOpen
                            onReopenClicked: StartupBridge.reopenAsAdmin()
                            onScrollIntoView: (top, size) => page.revealBand(top, size)
                        }
                    }

                    Item {
                        objectName: "statusRow"
                        x: 0
                        y: page.statusRowY
                        width: page.pageWidth
                        height: page.statusRowHeight

                        Text {
                            textFormat: Text.PlainText
                            id: statusText
                            objectName: "statusText"
                            x: 8
                            y: 0
                            width: page.statusTextWidth
                            height: page.statusRowHeight - 4
                            text: StartupBridge.summary
                            font.family: Typography.textFamily
                            font.pixelSize: 14
                            font.weight: 400
                            color: Theme.textSecondary
                            wrapMode: Text.WordWrap
                            horizontalAlignment: Text.AlignLeft
                            verticalAlignment: Text.AlignVCenter
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }

                        Loader {
                            objectName: "searchSlot"
                            active: page.searchShown
                            x: 8 + page.statusTextWidth + 16
                            y: 0
                            sourceComponent: StartupSearchBox {
                                objectName: "startupSearchBox"
                                width: page.searchWidth
                                height: page.statusRowHeight - 4
                                onShowFocusChanged: {
                                    if (showFocus)
                                        page.revealBand(mapToItem(null, 0, 0).y, height);
                                }
                            }
                        }
                    }

                    Loader {
                        id: listSlot
                        objectName: "listSlot"
                        active: StartupBridge.rows.count > 0
                        x: 0
                        y: page.listY
                        sourceComponent: StartupListView {
                            objectName: "startupListView"
                            width: page.pageWidth
                            height: implicitHeight
                            shownTop: scroll.contentY - page.listY
                            shownHeight: page.visibleHeight
                            shownMargin: page.visibleHeight
                            onBringIntoView: (top, size) => page.revealBand(top, size)
                        }
                    }

                    Loader {
                        id: noteSlot
                        objectName: "noteSlot"
                        active: page.noteShown
                        x: 0
                        y: page.noteY
                        sourceComponent: Item {
                            objectName: "startupSummaryLine"
                            width: page.pageWidth
                            height: note.implicitHeight

                            ToneNote {
                                id: note
                                objectName: "startupNote"
                                x: 8
                                y: 0
                                width: Math.max(0, page.pageWidth - 8)
                                height: parent.height
                                tone: "faint"
                                text: StartupBridge.emptyText
                            }
                        }
                    }
                }
            }
        }

        Loader {
            objectName: "scrollbarSlot"
            active: PageScroll.scrollbarShown(page.visibleHeight, page.contentHeight)
            sourceComponent: PageScrollbar {
                objectName: "startupPageScrollbar"
                view: scroll
                viewportHeight: page.visibleHeight
                scrollAreaWidth: page.scrollWidth
                contentHeight: page.contentHeight
                thumbLength: page.thumbLength
                scrollRange: page.scrollRange
            }
        }
    }
}

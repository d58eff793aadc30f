import QtQuick
import Kestrune

// The Home page: the header band, and below it a scrolling area with the notices at its top and the
// card grid of four columns and three rows: the card host over the upper-left six cells, the six
// status tiles around it. The grid fills the visible height unless a row would get too low; then the
// content scrolls and the scrollbar appears. The main window gives the page its size.
Item {
    id: page
    // What the page holder is called when the keys are on the page itself.
    readonly property string pageTitle: header.title
    objectName: "homePage"

    readonly property bool compact: WindowBridge.compactLayout
    readonly property real pageWidth: width
    readonly property real viewportHeight: height - 72
    readonly property real scrollAreaWidth: pageWidth + WindowBridge.contentInset
    readonly property real columnWidth: HomeLayout.columnWidth(pageWidth)
    readonly property real tileTopPadding: compact ? 14 : 18
    readonly property real tileSidePadding: compact ? 18 : 22
    readonly property real tileInnerWidth: columnWidth - 2 * tileSidePadding

    readonly property bool adminNoticeShown: HomeBridge.adminAccountNotice.length > 0
    readonly property int noticeKind: HomeBridge.statusMessageKind
    readonly property real topOffset: adminBanner.item ? adminBanner.item.implicitHeight + 12 : 0
    readonly property real noticeOffset: noteText.item ? noteText.item.implicitHeight + 12
                                         : noticeBanner.item ? noticeBanner.item.implicitHeight + 12 : 0

    // Exactly one of the two cards stands in the host's row at a time.
    readonly property Item shownCard: optimizeCard.item ? optimizeCard.item : progressCard.item
    readonly property real cardMinimumHeight: shownCard ? shownCard.minimumHeight : 0
    readonly property real cardMinimumWidth: shownCard ? shownCard.minimumWidth : 0
    readonly property real cardWidth: HomeLayout.cardWidth(cardHostWidth, cardMinimumWidth, compact)
    // The rows never cut the content of the tiles with meters, whatever the window leaves them: the two
    // share the card host's height, one taking from the other what the other's content leaves over.
    readonly property real tileMinimum: HomeLayout.sideTilesMinimum(memoryTile.neededHeight,
                                                                    storageTile.neededHeight)
    readonly property real memoryTileHeight: HomeLayout.upperTileHeight(rowHeight, memoryTile.neededHeight,
                                                                        storageTile.neededHeight)
    readonly property real gridHeight: HomeLayout.gridHeight(height, topOffset + noticeOffset,
                                                             HomeLayout.cardHostMinimum(cardMinimumHeight, compact),
                                                             tileMinimum, compact)
    readonly property real rowHeight: (gridHeight - 24) / 3
    readonly property real cardHostWidth: 3 * columnWidth + 24
    readonly property real cardHostHeight: 2 * rowHeight + 12
    readonly property real cardInset: compact ? 20 : 26
    readonly property real cardContentHeight: cardHostHeight - 2 * cardInset
    readonly property real gaugeSize: HomeLayout.gaugeSize(compact)
    readonly property real gaugeTop: HomeLayout.gaugeTop(cardContentHeight, compact)

    readonly property real scrollContentHeight: topOffset + noticeOffset + gridHeight
    readonly property real scrollThumbLength: PageScroll.thumbLength(viewportHeight, scrollContentHeight)
    readonly property real scrollRange: PageScroll.scrollRange(viewportHeight, scrollContentHeight)

    readonly property string cardTitle: HomeBridge.running ? HomeBridge.runTitle : qsTr("A faster PC in one click")
    // Neither hidden nor minimised nor wholly covered by other windows.
    readonly property bool windowOnScreen: !WindowBridge.windowHidden && !WindowBridge.windowCovered
    readonly property bool pageVisible: WindowBridge.currentPage === 0 && !WindowBridge.resultsShown
                                        && windowOnScreen

    // Whether the Startup apps tile's focus came from the keyboard or from code, not from a click.
    readonly property bool startupFocusVisible: startupTile.focusVisible

    function tileX(column) {
        return column * (columnWidth + 12);
    }
    function tileY(row) {
        return row * (rowHeight + 12);
    }

    // The Startup apps tile's pointer click and its accessibility action.
    function openStartupPage() {
        HomeBridge.openStartupPage();
    }
    function activateStartupTile() {
        if (!WindowBridge.modalOpen)
            openStartupPage();
    }

    // Only changes are reported, from the page's start on: the bindings settling while it is built
    // are no change, and the bridge learns the start values from its own wiring.
    property bool started: false
    Component.onCompleted: started = true
    onCompactChanged: {
        if (started)
            HomeBridge.setCompactCards(WindowBridge.compactLayout);
    }
    onPageVisibleChanged: {
        if (started)
            HomeBridge.setLive(pageVisible);
    }
    // Content that shrinks under a scrolled view leaves it at the new end.
    onScrollRangeChanged: {
        if (scroll.contentY > scrollRange)
            scroll.contentY = scrollRange;
    }

    HomeHeader {
        id: header
        objectName: "homeHeader"
        x: 0
        y: 0
        width: page.pageWidth
        height: 58
        title: qsTr("Your PC")
        subtitle: qsTr("Here's how your computer is doing right now.")
        badgeText: HomeBridge.lastOptimizedText
    }

    Item {
        objectName: "scrollRegion"
        x: 0
        y: 72
        width: page.scrollAreaWidth
        height: page.viewportHeight

        // The view takes no drag, so the wheel moves it here.
        WheelHandler {
            onWheel: event => {
                const step = -(event.pixelDelta.y !== 0 ? event.pixelDelta.y : event.angleDelta.y / 120 * 48);
                scroll.contentY = -PageScroll.scrollBy(-scroll.contentY, step, page.viewportHeight,
                                                       page.scrollContentHeight);
            }
        }

        // Scrolled to its end (or not scrolling), the clip reaches 5 px below the view, where nothing
        // of the content lies, so that a focus ring round a tile of the last row is whole.
        Item {
            objectName: "scrollClip"
            width: page.scrollAreaWidth
            height: page.viewportHeight + (scroll.atYEnd ? 5 : 0)
            clip: true

            Flickable {
                id: scroll
                objectName: "homeScroll"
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

                    // Each notice is made while it is shown: a start that shows none makes none.
                    Loader {
                        id: adminBanner
                        objectName: "adminBannerSlot"
                        active: page.adminNoticeShown
                        sourceComponent: WarningBanner {
                            objectName: "adminBanner"
                            x: 0
                            y: 0
                            width: page.pageWidth
                            height: implicitHeight
                            text: HomeBridge.adminAccountNotice
                            offerAdmin: false
                        }
                    }

                    Loader {
                        id: noteText
                        objectName: "noteTextSlot"
                        active: page.noticeKind === 1
                        sourceComponent: Text {
                            textFormat: Text.PlainText
                            objectName: "noteText"
                            x: 8
                            y: page.topOffset
                            width: Math.max(page.pageWidth - 8, 0)
                            height: implicitHeight
                            text: HomeBridge.statusMessage
                            font.family: Typography.textFamily
                            font.pixelSize: 14
                            font.weight: 600
                            color: Theme.toneGood
                            wrapMode: Text.WordWrap
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }

                    Loader {
                        id: noticeBanner
                        objectName: "noticeBannerSlot"
                        active: page.noticeKind === 2
                        sourceComponent: WarningBanner {
                            objectName: "noticeBanner"
                            x: 0
                            y: page.topOffset
                            width: page.pageWidth
                            height: implicitHeight
                            text: HomeBridge.statusMessage
                            offerAdmin: HomeBridge.hasStatusMessage
                            onReopenAsAdmin: HomeBridge.reopenAsAdmin()
                        }
                    }

                    Item {
                        objectName: "cardGrid"
                        x: 0
                        y: page.topOffset + page.noticeOffset
                        width: page.pageWidth
                        height: page.gridHeight

                        Rectangle {
                            objectName: "cardHost"
                            x: 0
                            y: 0
                            width: page.cardHostWidth
                            height: page.cardHostHeight
                            radius: 28
                            color: Theme.primaryContainerDim
                            Accessible.role: Accessible.Grouping
                            Accessible.name: page.cardTitle

                            // The renderer clips to rectangles only; the content keeps clear of the
                            // rounded corners by the row's padding.
                            Item {
                                objectName: "cardHostClip"
                                width: parent.width
                                height: parent.height
                                clip: true

                                Loader {
                                    id: optimizeCard
                                    objectName: "optimizeCardSlot"
                                    active: !HomeBridge.running
                                    x: HomeLayout.cardX(page.compact)
                                    y: page.cardInset
                                    width: page.cardWidth
                                    height: page.cardContentHeight
                                    sourceComponent: OptimizeCard {
                                        objectName: "optimizeCard"
                                        width: optimizeCard.width
                                        height: optimizeCard.height
                                    }
                                }

                                Loader {
                                    id: progressCard
                                    objectName: "progressCardSlot"
                                    active: HomeBridge.running
                                    x: HomeLayout.cardX(page.compact)
                                    y: page.cardInset
                                    width: page.cardWidth
                                    height: page.cardContentHeight
                                    // Named by its file, so a start that shows no run loads none of
                                    // the progress card's types.
                                    source: "OptimizeProgressCard.qml"
                                }

                                Item {
                                    objectName: "gaugeHolder"
                                    x: HomeLayout.gaugeX(page.cardHostWidth, page.cardMinimumWidth, page.compact)
                                    y: page.cardInset
                                    width: page.gaugeSize
                                    height: page.cardContentHeight

                                    // The card's colour again, as a plain opaque fill: the renderer
                                    // repaints what the dial's steps change over it alone, not over
                                    // the window's background and the rounded card under it too.
                                    Rectangle {
                                        objectName: "gaugeGround"
                                        width: parent.width
                                        height: parent.height
                                        color: Theme.primaryContainerDim
                                    }

                                    HomeGauge {
                                        objectName: "liveGauge"
                                        x: 0
                                        y: page.gaugeTop
                                        compact: page.compact
                                        inView: page.windowOnScreen
                                        label: HomeBridge.gaugeLabel
                                        live: HomeBridge.live
                                        value: HomeBridge.gaugeValue
                                        detail: HomeBridge.gaugeDetail
                                        fraction: HomeBridge.gaugeFraction
                                    }
                                }
                            }
                        }

                        // The six status tiles: column 4 of rows 1 and 2, then row 3.
                        MemoryTile {
                            id: memoryTile
                            objectName: "memoryTile"
                            x: page.tileX(3)
                            y: page.tileY(0)
                            width: page.columnWidth
                            height: page.memoryTileHeight
                        }

                        StorageTile {
                            id: storageTile
                            objectName: "storageTile"
                            x: page.tileX(3)
                            y: page.memoryTileHeight + 12
                            width: page.columnWidth
                            height: page.cardHostHeight - page.memoryTileHeight - 12
                        }

                        GraphicsTile {
                            objectName: "graphicsTile"
                            x: page.tileX(0)
                            y: page.tileY(2)
                            width: page.columnWidth
                            height: page.rowHeight
                        }

                        StartupAppsTile {
                            id: startupTile
                            objectName: "startupTile"
                            x: page.tileX(1)
                            y: page.tileY(2)
                            width: page.columnWidth
                            height: page.rowHeight
                            onOpenRequested: page.openStartupPage()
                            onActivated: page.activateStartupTile()
                        }

                        JunkFilesTile {
                            objectName: "junkTile"
                            x: page.tileX(2)
                            y: page.tileY(2)
                            width: page.columnWidth
                            height: page.rowHeight
                        }

                        PrivateTile {
                            objectName: "privateTile"
                            x: page.tileX(3)
                            y: page.tileY(2)
                            width: page.columnWidth
                            height: page.rowHeight
                        }
                    }
                }
            }

            Loader {
                objectName: "scrollbarSlot"
                active: PageScroll.scrollbarShown(page.viewportHeight, page.scrollContentHeight)
                sourceComponent: PageScrollbar {
                    objectName: "homePageScrollbar"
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
}

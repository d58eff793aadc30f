import QtQuick
import Kestrune

// The Live monitor page: the header with its chip, then one scrolling area with the failure line
// (only while the readings stopped), the grid of seven metric cards and two process cards, the rows
// of drive and memory health cards and the temperature note. The page switches the live readings on
// while it is the page shown in a window that is not hidden (a window covered by others keeps its
// readings and history going), and off otherwise; it changes nothing on the PC.
// Its placement comes from MonitorLayout; the area scrolls by the wheel, the keys and the scrollbar.
Item {
    id: page
    // What the page holder is called when the keys are on the page itself.
    readonly property string pageTitle: title.text
    objectName: "liveMonitorPage"

    readonly property bool wide: width >= 900
    readonly property bool live: WindowBridge.currentPage === 2 && !WindowBridge.windowHidden
    readonly property real visibleHeight: Math.max(height - 72, 0)
    readonly property real scrollWidth: width + WindowBridge.contentInset
    readonly property bool failed: MonitorBridge.failureText.length > 0
    readonly property real gridTop: failed && failureLine.item ? failureLine.item.height + 8 : 0
    // The tallest metric card's content: a title that wraps in a narrow column must not push the chart
    // out of its card.
    readonly property real cardsNeed: Math.max(processorCard.neededHeight, memoryCard.neededHeight,
                                               diskCard.neededHeight, networkCard.neededHeight,
                                               temperatureCard.neededHeight, graphicsCard.neededHeight,
                                               graphicsMemoryCard.neededHeight)
    // The cards' columns, which their content's height (through its wrapping) follows, and the grid,
    // which follows that height.
    readonly property var columns: MonitorLayout.grid(width, height, gridTop, firstHealthRow.rowHeight)
    readonly property var grid: MonitorLayout.grid(width, height, gridTop, firstHealthRow.rowHeight, cardsNeed)
    readonly property real columnWidth: grid.columnWidth
    readonly property real gridHeight: grid.gridHeight
    readonly property real healthTop: gridTop + gridHeight + 8
    readonly property int slotsPerRow: MonitorLayout.slotsPerRow(width)
    readonly property int driveCount: MonitorBridge.drives ? MonitorBridge.drives.count : 0
    readonly property int healthRowCount: MonitorLayout.healthRowCount(driveCount, width)
    readonly property real healthSlotWidth: MonitorLayout.slotWidth(width)
    readonly property real moreHealthHeight: healthRowCount < 2 ? 0 : moreHealthRows.rowsHeight + 12
    readonly property real healthHeight: firstHealthRow.rowHeight + moreHealthHeight
    readonly property real contentHeight: healthTop + healthHeight + 8 + 16 + 8
    readonly property real scrollRange: PageScroll.scrollRange(visibleHeight, contentHeight)
    readonly property real thumbLength: PageScroll.thumbLength(visibleHeight, contentHeight)
    readonly property real offset: -scroll.contentY

    // Each change of live, never its first value: the bridge starts the readings itself when the
    // window opens on this page.
    onLiveChanged: MonitorBridge.setLive(live)

    function scrollTo(next) {
        scroll.contentY = -next;
    }
    // A card's edges in window coordinates, shown 8 px clear of the area's edges, its top first.
    function bringIntoView(top, bottom) {
        const reference = content.mapToItem(null, 0, 0).y;
        scrollTo(PageScroll.bringSpanIntoView(offset, top, bottom, reference, visibleHeight, contentHeight));
    }
    function scrollBy(distance) {
        scrollTo(PageScroll.scrollBy(offset, distance, visibleHeight, contentHeight));
    }
    // A row of slots is as high as its tallest card; an empty slot needs nothing.
    function rowHeight(slots) {
        let tallest = 0;
        for (let i = 0; i < slots.length; ++i)
            tallest = Math.max(tallest, slots[i].preferredHeight ?? 0);
        return tallest;
    }

    // Content that shrinks under a scrolled view leaves it at the new end.
    onScrollRangeChanged: {
        if (scroll.contentY > scrollRange)
            scroll.contentY = scrollRange;
    }

    Text {
        textFormat: Text.PlainText
        id: title
        objectName: "monitorTitle"
        x: 8
        y: 0
        width: implicitWidth
        height: 36
        text: qsTr("Live monitor")
        font.family: Typography.displayFamily
        font.pixelSize: 28
        font.weight: 600
        color: Theme.text
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.NoWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Text {
        textFormat: Text.PlainText
        objectName: "monitorSubtitle"
        x: 8
        y: 38
        width: Math.max(page.width - 8 - chip.implicitWidth - 24, 0)
        height: implicitHeight
        text: qsTr("See what your PC is doing right now. Nothing here changes your PC.")
        font.family: Typography.textFamily
        font.pixelSize: 14
        color: Theme.textSecondary
        wrapMode: Text.WordWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    CompactChip {
        id: chip
        objectName: "monitorChip"
        x: page.width - implicitWidth
        y: 24
        width: implicitWidth
        height: 32
        live: true
        text: qsTr("Updating every second")
    }

    FocusScope {
        id: scrollArea
        objectName: "monitorScrollArea"
        x: 0
        y: 72
        width: page.scrollWidth
        height: page.visibleHeight
        activeFocusOnTab: false

        Keys.onPressed: event => {
            event.accepted = true;
            switch (event.key) {
            case Qt.Key_PageDown:
                page.scrollBy(0.9 * page.visibleHeight);
                break;
            case Qt.Key_PageUp:
                page.scrollBy(-0.9 * page.visibleHeight);
                break;
            case Qt.Key_Down:
                page.scrollBy(40);
                break;
            case Qt.Key_Up:
                page.scrollBy(-40);
                break;
            case Qt.Key_Home:
                page.scrollTo(0);
                break;
            case Qt.Key_End:
                page.scrollTo(Math.min(page.visibleHeight - page.contentHeight, 0));
                break;
            default:
                event.accepted = false;
            }
        }

        Item {
            objectName: "monitorScrollFrame"
            width: page.scrollWidth
            height: page.visibleHeight

            Item {
                objectName: "monitorScrollClip"
                width: page.scrollWidth
                height: page.visibleHeight
                clip: true

                // The view takes no drag, so the wheel moves it here.
                WheelHandler {
                    onWheel: event => {
                        const step = event.pixelDelta.y !== 0 ? event.pixelDelta.y
                                                              : event.angleDelta.y / 120 * 48;
                        page.scrollBy(-step);
                    }
                }

                Flickable {
                    id: scroll
                    objectName: "monitorScroll"
                    width: page.scrollWidth
                    height: page.visibleHeight
                    contentWidth: page.scrollWidth
                    contentHeight: Math.max(page.contentHeight, page.visibleHeight)
                    interactive: false
                    boundsBehavior: Flickable.StopAtBounds

                    Item {
                        id: content
                        objectName: "monitorContent"
                        x: 0
                        y: 0
                        width: page.width
                        height: page.contentHeight

                        Loader {
                            id: failureLine
                            objectName: "monitorFailureLine"
                            active: page.failed
                            x: 8
                            y: 0
                            sourceComponent: Text {
                                textFormat: Text.PlainText
                                width: page.width - 8
                                height: implicitHeight
                                text: MonitorBridge.failureText
                                font.family: Typography.textFamily
                                font.pixelSize: 14
                                color: Theme.toneWarn
                                wrapMode: Text.WordWrap
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                        }

                        MetricCard {
                            id: processorCard
                            objectName: "processorCard"
                            readonly property rect place: page.grid.cards[0]
                            x: page.columns.cards[0].x
                            y: place.y
                            width: page.columns.cards[0].width
                            height: place.height
                            title: qsTr("Processor")
                            iconKey: "cpu"
                            record: MonitorBridge.processorCard
                            chart: MonitorBridge.processorChart
                        }

                        MetricCard {
                            id: memoryCard
                            objectName: "memoryCard"
                            readonly property rect place: page.grid.cards[1]
                            x: page.columns.cards[1].x
                            y: place.y
                            width: page.columns.cards[1].width
                            height: place.height
                            title: qsTr("Memory")
                            iconKey: "memory"
                            accent: true
                            record: MonitorBridge.memoryCard
                            chart: MonitorBridge.memoryChart
                        }

                        MetricCard {
                            id: diskCard
                            objectName: "diskCard"
                            readonly property rect place: page.grid.cards[2]
                            x: page.columns.cards[2].x
                            y: place.y
                            width: page.columns.cards[2].width
                            height: place.height
                            title: qsTr("Disk activity")
                            iconKey: "storage"
                            record: MonitorBridge.diskCard
                            chart: MonitorBridge.diskChart
                        }

                        MetricCard {
                            id: networkCard
                            objectName: "networkCard"
                            readonly property rect place: page.grid.cards[3]
                            x: page.columns.cards[3].x
                            y: place.y
                            width: page.columns.cards[3].width
                            height: place.height
                            title: qsTr("Internet & network")
                            iconGlyph: "\uE9D9"
                            record: MonitorBridge.networkCard
                            chart: MonitorBridge.networkChart
                        }

                        MetricCard {
                            id: temperatureCard
                            objectName: "temperatureCard"
                            readonly property rect place: page.grid.cards[4]
                            x: page.columns.cards[4].x
                            y: place.y
                            width: page.columns.cards[4].width
                            height: place.height
                            title: qsTr("Graphics temperature")
                            iconKey: "thermo"
                            record: MonitorBridge.temperatureCard
                            chart: MonitorBridge.temperatureChart
                        }

                        MetricCard {
                            id: graphicsCard
                            objectName: "graphicsCard"
                            readonly property rect place: page.grid.cards[5]
                            x: page.columns.cards[5].x
                            y: place.y
                            width: page.columns.cards[5].width
                            height: place.height
                            title: qsTr("Graphics card")
                            iconKey: "gpu"
                            record: MonitorBridge.graphicsCard
                            chart: MonitorBridge.graphicsChart
                        }

                        MetricCard {
                            id: graphicsMemoryCard
                            objectName: "graphicsMemoryCard"
                            readonly property rect place: page.grid.cards[6]
                            x: page.columns.cards[6].x
                            y: place.y
                            width: page.columns.cards[6].width
                            height: place.height
                            title: qsTr("Graphics memory")
                            iconKey: "memory"
                            record: MonitorBridge.graphicsMemoryCard
                            chart: MonitorBridge.graphicsMemoryChart
                        }

                        ProcessListCard {
                            objectName: "processorProcesses"
                            readonly property rect place: page.grid.cards[7]
                            x: place.x
                            y: place.y
                            width: place.width
                            height: place.height
                            cardTitle: qsTr("Using the processor")
                            processRows: MonitorBridge.processorRows
                            placeholderText: MonitorBridge.processorRowsEmptyText
                        }

                        ProcessListCard {
                            objectName: "memoryProcesses"
                            readonly property rect place: page.grid.cards[8]
                            x: place.x
                            y: place.y
                            width: place.width
                            height: place.height
                            cardTitle: qsTr("Using memory")
                            processRows: MonitorBridge.memoryRows
                            placeholderText: MonitorBridge.memoryRowsEmptyText
                        }

                        Item {
                            id: firstHealthRow
                            objectName: "firstHealthRow"
                            readonly property real rowHeight: page.rowHeight(children)
                            x: 0
                            y: page.healthTop
                            width: page.width
                            height: rowHeight

                            Repeater {
                                model: page.slotsPerRow

                                HealthCardsRow {
                                    required property int index
                                    objectName: "healthSlot" + index
                                    x: index * (page.healthSlotWidth + 12)
                                    y: 0
                                    width: page.healthSlotWidth
                                    height: firstHealthRow.rowHeight
                                    slotIndex: index
                                    compact: WindowBridge.compactLayout
                                    onScrollIntoView: (top, bottom) => page.bringIntoView(top, bottom)
                                }
                            }
                        }

                        Item {
                            id: moreHealthRows
                            objectName: "moreHealthRows"
                            readonly property var rows: {
                                const found = [];
                                for (let i = 0; i < children.length; ++i) {
                                    if (children[i].rowHeight !== undefined)
                                        found.push(children[i]);
                                }
                                return found;
                            }
                            readonly property real rowsHeight: {
                                let sum = 0;
                                for (const row of rows)
                                    sum += row.rowHeight;
                                return rows.length > 0 ? sum + 12 * (rows.length - 1) : 0;
                            }
                            x: 0
                            y: page.healthTop + firstHealthRow.rowHeight + 12
                            width: page.width
                            height: Math.max(page.moreHealthHeight - 12, 0)

                            Repeater {
                                model: Math.max(page.healthRowCount - 1, 0)

                                Item {
                                    id: healthRow
                                    required property int index
                                    readonly property real rowHeight: page.rowHeight(children)
                                    objectName: "moreHealthRow" + index
                                    x: 0
                                    y: {
                                        let top = 0;
                                        for (const row of moreHealthRows.rows) {
                                            if (row === healthRow)
                                                break;
                                            top += row.rowHeight + 12;
                                        }
                                        return top;
                                    }
                                    width: page.width
                                    height: rowHeight

                                    Repeater {
                                        model: page.slotsPerRow

                                        HealthCardsRow {
                                            required property int index
                                            objectName: "healthSlot" + slotIndex
                                            x: index * (page.healthSlotWidth + 12)
                                            y: 0
                                            width: page.healthSlotWidth
                                            height: healthRow.rowHeight
                                            slotIndex: (healthRow.index + 1) * page.slotsPerRow + index
                                            compact: WindowBridge.compactLayout
                                            onScrollIntoView: (top, bottom) => page.bringIntoView(top, bottom)
                                        }
                                    }
                                }
                            }
                        }

                        Text {
                            textFormat: Text.PlainText
                            objectName: "temperatureNote"
                            x: 8
                            y: page.healthTop + page.healthHeight + 8
                            width: page.width - 8
                            height: 16
                            text: qsTr("Processor temperature isn't available without extra drivers.")
                            font.family: Typography.textFamily
                            font.pixelSize: 12
                            color: Theme.textSecondary
                            elide: Text.ElideRight
                            wrapMode: Text.NoWrap
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                }

                Loader {
                    objectName: "monitorScrollbarSlot"
                    active: PageScroll.scrollbarShown(page.visibleHeight, page.contentHeight)
                    sourceComponent: PageScrollbar {
                        objectName: "monitorPageScrollbar"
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
    }
}

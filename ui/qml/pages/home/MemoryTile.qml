import QtQuick
import Kestrune

// The Memory tile: the free memory, how much is in use, the memory health line and, at the bottom,
// the twelfths in use.
HomeTile {
    id: tile

    readonly property real bottomPadding: compact ? 18 : 24
    readonly property real valueHeight: compact ? 34 : 40
    readonly property real meterHeight: compact ? 10 : 12
    // The height its content takes: the meter right under the health line, then the bottom padding.
    readonly property real neededHeight: line.y + line.height + meterHeight + bottomPadding

    title: qsTr("Memory")

    CardTitle {
        id: heading
        objectName: "memoryHeading"
        x: tile.sidePadding
        y: tile.topPadding
        width: tile.innerWidth
        height: implicitHeight
        icon: "memory"
        text: tile.title
        wrap: true
    }

    ValueTile {
        id: value
        objectName: "memoryValue"
        x: tile.sidePadding
        y: heading.y + heading.height + 8
        width: Math.max(tile.innerWidth, numberWidth)
        rowHeight: tile.valueHeight
        valueFontSize: tile.compact ? 32 : 38
        value: HomeBridge.memoryFree
        unit: HomeBridge.memoryUnit
    }

    CaptionText {
        id: caption
        objectName: "memoryCaption"
        x: tile.sidePadding
        y: value.y + tile.valueHeight + 6
        width: tile.innerWidth
        height: implicitHeight
        text: HomeBridge.memoryDetail
    }

    HealthLineBlock {
        id: line
        objectName: "memoryLine"
        x: tile.sidePadding
        y: caption.y + caption.height
        width: tile.innerWidth
        line: HomeBridge.memoryHealth
        stateColor: tile.statusColor(HomeBridge.memoryHealth.tone)
    }

    SegmentBar {
        objectName: "memoryMeter"
        x: tile.sidePadding
        y: Math.max(line.y + line.height, tile.height - tile.bottomPadding - height)
        width: Math.max(tile.innerWidth, 48)
        height: tile.meterHeight
        value: HomeBridge.memorySegments
    }
}

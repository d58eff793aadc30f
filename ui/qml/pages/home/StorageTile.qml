import QtQuick
import Kestrune

// The Storage tile: the free space of the Windows drive, its size and how full it is, the two drive
// health lines and, at the bottom, the twelfths in use.
HomeTile {
    id: tile

    readonly property real bottomPadding: compact ? 18 : 24
    readonly property real valueHeight: compact ? 34 : 40
    readonly property real meterHeight: compact ? 10 : 12
    // The height its content takes: the meter right under the second health line, then the bottom
    // padding.
    readonly property real neededHeight: secondLine.y + secondLine.height + meterHeight + bottomPadding

    title: qsTr("Storage")

    CardTitle {
        id: heading
        objectName: "storageHeading"
        x: tile.sidePadding
        y: tile.topPadding
        width: tile.innerWidth
        height: implicitHeight
        icon: "storage"
        text: tile.title
        wrap: true
    }

    ValueTile {
        id: value
        objectName: "storageValue"
        x: tile.sidePadding
        y: heading.y + heading.height + 8
        width: Math.max(tile.innerWidth, numberWidth)
        rowHeight: tile.valueHeight
        valueFontSize: tile.compact ? 32 : 38
        value: HomeBridge.storageFree
        unit: HomeBridge.storageDetail
    }

    // The drive's size with its separator, then the status word in its tone, elided in what is left.
    Item {
        id: captionRow
        objectName: "storageCaptionRow"
        x: tile.sidePadding
        y: value.y + tile.valueHeight + 6
        width: tile.innerWidth
        height: Math.max(size.implicitHeight, status.implicitHeight)
        Accessible.role: Accessible.StaticText
        Accessible.name: HomeBridge.storageSize + HomeBridge.storageStatus

        CaptionText {
            id: size
            objectName: "storageSize"
            x: 0
            y: 0
            width: implicitWidth
            height: captionRow.height
            text: HomeBridge.storageSize
            wrapMode: Text.NoWrap
        }

        CaptionText {
            id: status
            objectName: "storageStatus"
            x: size.width
            y: 0
            width: Math.max(0, captionRow.width - size.width)
            height: captionRow.height
            text: HomeBridge.storageStatus
            font.weight: 600
            color: tile.statusColor(HomeBridge.storageTone)
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
        }
    }

    HealthLineBlock {
        id: firstLine
        objectName: "storageLine1"
        x: tile.sidePadding
        y: captionRow.y + captionRow.height
        width: tile.innerWidth
        line: HomeBridge.driveHealth
        stateColor: tile.statusColor(HomeBridge.driveHealth.tone)
    }

    HealthLineBlock {
        id: secondLine
        objectName: "storageLine2"
        x: tile.sidePadding
        y: firstLine.y + firstLine.height
        width: tile.innerWidth
        line: HomeBridge.driveHealthSummary
        stateColor: tile.statusColor(HomeBridge.driveHealthSummary.tone)
    }

    SegmentBar {
        objectName: "storageMeter"
        x: tile.sidePadding
        y: Math.max(secondLine.y + secondLine.height, tile.height - tile.bottomPadding - height)
        width: Math.max(tile.innerWidth, 48)
        height: tile.meterHeight
        value: HomeBridge.storageSegments
    }
}

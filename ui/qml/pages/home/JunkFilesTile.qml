import QtQuick
import Kestrune

// The Junk files tile: how much a clean-up could free, packed at the top over a faint bin.
HomeTile {
    id: tile

    readonly property real valueHeight: compact ? 34 : 40

    title: qsTr("Junk files")

    IconGlyph {
        objectName: "junkTileWatermark"
        glyph: "\uE74D"
        size: 112
        x: tile.width - 100
        y: tile.height - 90
        width: 112
        height: 112
        color: Qt.rgba(Theme.textSecondary.r, Theme.textSecondary.g, Theme.textSecondary.b, 20 / 255)
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignTop
        Accessible.ignored: true
    }

    CardTitle {
        id: heading
        objectName: "junkHeading"
        x: tile.sidePadding
        y: tile.topPadding
        width: tile.innerWidth
        height: implicitHeight
        glyph: "\uE74D"
        text: tile.title
        wrap: true
    }

    ValueTile {
        id: value
        objectName: "junkValue"
        x: tile.sidePadding
        y: heading.y + heading.height + 8
        width: Math.max(tile.innerWidth, numberWidth)
        rowHeight: tile.valueHeight
        valueFontSize: tile.compact ? 32 : 38
        value: HomeBridge.junkValue
        unit: HomeBridge.junkStatus
    }

    CaptionText {
        objectName: "junkCaption"
        x: tile.sidePadding
        y: value.y + tile.valueHeight + 6
        width: tile.innerWidth
        height: implicitHeight
        text: HomeBridge.junkDetail
    }
}

import QtQuick
import Kestrune

// The frame of one Home status tile: the card colour under a 28 px rounding, and a clip of the tile's
// size that holds the tile's content. The grid gives the size; a tile names itself as a group.
Rectangle {
    id: tile

    property string title
    readonly property bool compact: WindowBridge.compactLayout
    readonly property real topPadding: compact ? 14 : 18
    readonly property real sidePadding: compact ? 18 : 22
    readonly property real innerWidth: width - 2 * sidePadding
    default property alias content: clip.data

    // The colour of a tone word; an unknown word, or another case, is the good one.
    function statusColor(tone) {
        return tone === "bad" ? Theme.toneBad : tone === "attention" ? Theme.toneWarn : Theme.toneGood;
    }

    color: Theme.surfaceContainer
    radius: 28
    border.width: 0
    Accessible.role: Accessible.Grouping
    Accessible.name: title

    Item {
        id: clip
        objectName: "tileClip"
        width: tile.width
        height: tile.height
        clip: true
    }
}

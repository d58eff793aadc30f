import QtQuick
import Kestrune

// One health line of a tile: the label, the state word in its tone and the detail on one 16 px line
// when the three fit the width; otherwise the detail, without its separator, wraps below from 19 px.
// A label wider than the whole line wraps within it, with the state and the detail below it.
// A line that is not shown takes no height.
Item {
    id: block

    property var line
    property color stateColor: Theme.toneGood
    readonly property bool shown: line ? !line.hidden : false
    readonly property bool labelWraps: labelMetrics.advanceWidth > width
    readonly property real stateTop: labelWraps ? labelText.height + 3 : 0
    readonly property real firstLines: labelWraps ? stateTop + (stateText.text.length > 0 ? 19 : 0) : 19
    readonly property bool fits: !labelWraps && width >= labelText.implicitWidth + stateText.implicitWidth
                                                         + detailText.implicitWidth
    readonly property real blockHeight: !shown ? 0
                                        : fits || secondLine.text.length === 0 ? firstLines
                                        : firstLines + secondLine.implicitHeight

    height: blockHeight
    visible: shown
    Accessible.role: Accessible.StaticText
    Accessible.name: line ? line.tertiary : ""
    Accessible.description: line ? line.note : ""

    TextMetrics {
        id: labelMetrics
        font: labelText.font
        text: labelText.text
    }

    CaptionText {
        id: labelText
        objectName: "lineLabel"
        x: 0
        y: 0
        width: text.length === 0 ? 0 : block.labelWraps ? block.width : implicitWidth
        height: block.labelWraps ? Math.ceil(implicitHeight) : 16
        text: block.line ? block.line.headline : ""
        wrapMode: block.labelWraps ? Text.WordWrap : Text.NoWrap
    }

    CaptionText {
        id: stateText
        objectName: "lineState"
        x: block.labelWraps ? 0 : labelText.width
        y: block.stateTop
        width: Math.max(0, Math.min(implicitWidth, block.width - x))
        height: 16
        text: block.line ? block.line.secondary : ""
        font.weight: 600
        color: block.stateColor
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
    }

    // Measured even while the detail wraps below, since its width decides whether it fits.
    CaptionText {
        id: detailText
        objectName: "lineDetail"
        visible: block.fits
        x: stateText.x + stateText.width
        y: 0
        width: Math.max(0, block.width - x)
        height: 16
        text: block.line ? block.line.detail : ""
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
    }

    // Empty while the detail fits on the first line, so no hidden copy of it is laid out and drawn.
    CaptionText {
        id: secondLine
        objectName: "lineSecond"
        visible: !block.fits
        x: 0
        y: block.firstLines
        width: block.width
        height: implicitHeight
        text: block.line && !block.fits ? block.line.detailTrimmed : ""
    }
}

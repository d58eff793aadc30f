import QtQuick
import Kestrune

// A card's last minute: the caption at the top right, then in one painted item two dashed grid lines,
// the baseline, the area, the second and the main series from the bridge's paths, and the marker on the
// newest reading. The plot area starts 16 px down and ends 3 px above the bottom and 5 px left of
// the edge.
Item {
    id: liveChart

    property string label
    // The chart record: its paths and marker, the painted item's own, so a new record reaches it
    // without being copied into and compared in a property of this item first.
    property alias chart: curves.chart
    property bool accent: false

    readonly property real plotWidth: Math.max(width - 5, 1)
    readonly property real plotHeight: Math.max(height - 19, 1)
    readonly property color frameColor: accent ? "#38bfe9ff" : Theme.outlineVariant

    Accessible.role: Accessible.Graphic
    Accessible.name: qsTr("Chart of the last minute")

    // One painted line that keeps its box, on the card's colour, as the peak it names changes.
    TextLinePlot {
        objectName: "chartCaption"
        x: 0
        y: 0
        width: liveChart.width
        height: 14
        text: liveChart.label
        font.family: Typography.textFamily
        font.pixelSize: 11
        color: liveChart.accent ? Theme.onPrimaryContainer : Theme.textSecondary
        fillColor: curves.fillColor
        horizontalAlignment: Qt.AlignRight
    }

    // The bands of the two dashed grid lines and the baseline; the plot's image draws their lines under
    // the curves, so a new reading repaints that one image and nothing under it.
    Item {
        id: gridLineA
        objectName: "gridLineA"
        x: 0
        y: 16
        width: liveChart.width
        height: 1
    }

    Item {
        id: gridLineB
        objectName: "gridLineB"
        x: 0
        // Sizes are never negative, so rounding up at halves rounds them away from zero.
        y: Math.round((liveChart.height + 16) / 2)
        width: liveChart.width
        height: 1
    }

    Item {
        id: baseline
        objectName: "chartBaseline"
        x: 0
        y: liveChart.height - 1
        width: liveChart.width
        height: 1
    }

    Item {
        objectName: "plotArea"
        x: 0
        y: 16
        width: liveChart.plotWidth
        height: liveChart.plotHeight

        // One image for the frame and the curves, so a new reading repaints the chart once, with the
        // marker over it; it reaches past the plot area by the main line's half width, to the right past
        // the grid lines' last pixel and, for the fade, down to the chart's bottom edge. Its fill is the
        // card's colour, so it is opaque.
        ChartPlot {
            id: curves
            objectName: "liveChartCurves"
            x: -1
            y: -1
            width: liveChart.width + 2
            height: liveChart.plotHeight + 4
            fillColor: liveChart.accent ? Theme.primaryContainer : Theme.surfaceContainer
            plot: Qt.rect(1, 1, liveChart.plotWidth, liveChart.plotHeight)
            fadeBottom: liveChart.plotHeight + 4
            gridRows: [gridLineA.y - 15, gridLineB.y - 15]
            baselineRow: baseline.y - 15
            frameWidth: liveChart.width
            frameColor: liveChart.frameColor
            lineWidth: 2
            lineColor: Theme.primary
            secondWidth: 1.5
            secondColor: "#b2bdc8d5"
            fillTop: "#426bd3ff"
            fillBottom: "#006bd3ff"
            markerHalo: "#2e6bd3ff"
            markerRing: "#596bd3ff"
            markerDot: "#ffffff"
        }
    }
}

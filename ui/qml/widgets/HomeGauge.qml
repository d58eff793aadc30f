import QtQuick
import Kestrune

// The Home page's 240° gauge: a faint track, the value arc (four widening glows under a gradient core),
// 25 ticks lit up to the value, a white dot on two glow discs at the arc's end, the big number with its
// unit and caption, and the "Live" chip while the reading is live. Each new fraction is reached in
// five eased 50 ms steps from the fraction shown, at once when animations are off or nobody can see
// the gauge (its window hidden or covered): no step is worked that no one sees. A reading's texts that
// come while a step is due wait for it, so the number and the dial change in one frame. The steps are
// worked by GaugeSteps, which moves the arc and the end's group and lights the ticks itself: a step
// runs no script.
Item {
    id: gauge

    property bool compact: false
    property bool inView: true
    property string label
    property bool live: false
    property string value: "—"
    property string detail
    property real fraction: 0

    readonly property string accessibleName: label
    // Nothing while it measures ("—"): a screen reader hears no level rather than 0.
    readonly property string accessibleValue: value === "—" ? "" : value + detail
    // The fraction on the 0..100 scale a screen reader is given with the value text.
    readonly property real accessibleLevel: target * 100
    readonly property real size: compact ? 232 : 264
    readonly property real scale264: size / 264
    readonly property real target: Math.min(Math.max(fraction, 0), 1)
    readonly property string liveText: qsTr("Live")

    // The texts drawn; they follow value, detail and label, at the next step while one is due.
    property string shownValue
    property string shownDetail
    property string shownLabel

    // The fraction drawn.
    readonly property alias shown: steps.shown

    readonly property real numberBand: compact ? 60 : 72
    readonly property real blockHeight: (compact ? 62 : 74) + (shownLabel.length > 0 ? caption.implicitHeight : 0)
    readonly property real blockTop: (size - blockHeight) / 2 + 4 * scale264
    readonly property real numberBaseline: blockTop + (numberBand + number.digitMetrics.capHeight) / 2
    readonly property real numberX: (size - (number.preferredWidth + 2 + unit.implicitWidth)) / 2

    width: size
    height: size
    // The accessibility factory answers for the gauge; this puts it in the tree a screen reader walks.
    Accessible.role: Accessible.ProgressBar
    Accessible.name: label

    Component.onCompleted: showTexts()
    onValueChanged: textCame()
    onDetailChanged: textCame()
    onLabelChanged: textCame()

    // The value arc's glow colour at the given alpha (of 255).
    function glow(alpha) {
        return Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, alpha / 255);
    }

    function textCame() {
        if (steps.running)
            steps.textsDue = true;
        else
            showTexts();
    }

    function showTexts() {
        shownValue = value;
        shownDetail = detail;
        shownLabel = label;
    }

    // The gauge opens on its fraction; only later changes animate.
    GaugeSteps {
        id: steps
        objectName: "gaugeSteps"
        target: gauge.target
        animate: Motion.animationsEnabled
        inView: gauge.inView
        size: gauge.size
        arc: arcTiles
        end: endGroup
        onTextsDueChanged: {
            if (!textsDue)
                gauge.showTexts();
        }
    }

    // The track, then the value arc's layers: n's stroke width and alpha (of 255) at 264 px; the last
    // is the gradient core, 45° from its lower left corner to its upper right one. All are drawn into
    // one set of tiles; the value arc's layers draw the tiles' sweep, set by the steps once a step for
    // all five. The tiles ask for a frame only where the sweep moves a pixel.
    GaugeArcTiles {
        id: arcTiles
        objectName: "gaugeArc"
        width: gauge.size
        height: gauge.size
        size: gauge.size

        GaugeArcLayer {
            objectName: "gaugeTrack"
            sweep: 240
            strokeWidth: 12 * gauge.scale264
            strokeColor: Qt.rgba(Theme.onPrimaryContainer.r, Theme.onPrimaryContainer.g,
                                 Theme.onPrimaryContainer.b, 25 / 255)
        }
        GaugeArcLayer {
            objectName: "gaugeArcPart1"
            strokeWidth: 26 * gauge.scale264
            strokeColor: gauge.glow(18)
        }
        GaugeArcLayer {
            objectName: "gaugeArcPart2"
            strokeWidth: 21 * gauge.scale264
            strokeColor: gauge.glow(28)
        }
        GaugeArcLayer {
            objectName: "gaugeArcPart3"
            strokeWidth: 17 * gauge.scale264
            strokeColor: gauge.glow(43)
        }
        GaugeArcLayer {
            objectName: "gaugeArcPart4"
            strokeWidth: 14 * gauge.scale264
            strokeColor: gauge.glow(61)
        }
        GaugeArcLayer {
            objectName: "gaugeArcPart5"
            strokeWidth: 12 * gauge.scale264
            strokeColor: Theme.primaryBright
            strokeEndColor: Theme.primary
        }
    }

    Repeater {
        model: 25
        // The steps light the ticks the shown fraction passes, only those between the lit counts before
        // and after a step, where a binding on each tick would be worked out again on all 25.
        onItemAdded: (index, item) => steps.holdTick(index, item)

        PathDrawing {
            objectName: "gaugeTick"
            // Set by the steps as the shown fraction passes this tick.
            property bool lit: false
            width: gauge.size
            height: gauge.size
            viewboxWidth: 26400
            viewboxHeight: 26400
            commands: GaugePaths.tickPath(index)
            strokeWidth: Math.max(gauge.scale264, 0.9) * 1.5
            capStyle: PathDrawing.RoundCap
            strokeColor: lit
                         ? Theme.primary
                         : Qt.rgba(Theme.onPrimaryContainer.r, Theme.onPrimaryContainer.g,
                                   Theme.onPrimaryContainer.b, (index % 6 === 0 ? 107 : 51) / 255)
        }
    }

    // The dot on its two glow discs, placed by the steps at the point of the ring at the shown angle:
    // a step moves the group and runs no binding of its parts.
    Item {
        id: endGroup
        objectName: "gaugeEnd"

        // Alpha (of 255) and radius at 264 px: the wide faint disc under the small dense one.
        Repeater {
            model: [[41, 11], [76, 8]]

            Rectangle {
                objectName: "gaugeEndGlow"
                readonly property real reach: modelData[1] * gauge.scale264
                x: -reach
                y: -reach
                width: 2 * reach
                height: 2 * reach
                radius: reach
                color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, modelData[0] / 255)
            }
        }

        Rectangle {
            objectName: "gaugeDot"
            x: -4.1 * gauge.scale264
            y: -4.1 * gauge.scale264
            width: 8.2 * gauge.scale264
            height: 8.2 * gauge.scale264
            radius: 4.1 * gauge.scale264
            color: Theme.white
        }
    }

    StatValue {
        id: number
        objectName: "gaugeNumber"
        text: gauge.shownValue
        fontSize: gauge.compact ? 64 : 76
        color: Theme.white
        x: gauge.numberX
        y: gauge.numberBaseline - digitMetrics.ascent
        width: gauge.size
        height: gauge.size
    }

    Text {
        textFormat: Text.PlainText
        id: unit
        objectName: "gaugeUnit"
        text: gauge.shownDetail
        font.family: "Barlow Semi Condensed"
        font.weight: 600
        font.pixelSize: gauge.compact ? 24 : 28
        color: Theme.onPrimaryContainer
        x: gauge.numberX + number.preferredWidth + 2
        // Like the number's, measured once the gauge is made, when the font has its size.
        y: gauge.numberBaseline - (number.made ? FontFigures.of(font).ascent : 0)
        width: implicitWidth
        height: implicitHeight
        Accessible.ignored: true
    }

    Text {
        textFormat: Text.PlainText
        id: caption
        objectName: "gaugeCaption"
        text: gauge.shownLabel
        font.family: Typography.textFamily
        font.pixelSize: 13
        font.weight: 600
        color: Theme.onPrimaryContainer
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        x: (gauge.size - 132) / 2
        y: gauge.blockTop + gauge.numberBand + 2
        width: 132
        height: implicitHeight
        Accessible.ignored: true
    }

    Loader {
        active: gauge.live
        x: 0
        y: 0
        sourceComponent: LiveChip {
            objectName: "liveChip"
            size: gauge.size
            compact: gauge.compact
            text: gauge.liveText
        }
    }
}

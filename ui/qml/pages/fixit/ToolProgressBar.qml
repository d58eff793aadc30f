import QtQuick
import Kestrune

// The 4 px line of a running tool: a fill that slides to the done fraction or, while the tool can't
// tell how far it is, a segment three tenths of the track wide sweeping from left to right. The
// sweep stands still while animations are off and goes on from where it stood when they come back.
Rectangle {
    id: bar

    property real value: 0
    property bool indeterminate: false
    property string label
    readonly property string accessibleName: label
    readonly property string accessibleValue: indeterminate ? "" : percentText(value)
    readonly property real accessibleLevel: Math.round(fraction(value) * 100)
    readonly property real shownTarget: fraction(value)
    property real shownValue: shownTarget
    property real sweepPhase: 0.35
    property alias fillAnimation: slide

    // Out-of-range and not-a-number fractions read as the nearest end of the bar.
    function fraction(v) {
        return isNaN(v) ? 0 : Math.min(Math.max(v, 0), 1);
    }
    function percentText(v) {
        return Math.round(fraction(v) * 100) + "%";
    }
    // Rounded to hundredths so that the steps add up exactly and the wrap comes on the same tick.
    function step() {
        sweepPhase = sweepPhase >= 1.3 ? -0.3 : Math.round((sweepPhase + 0.02) * 100) / 100;
    }

    implicitHeight: 4
    height: 4
    radius: 2
    color: Theme.surfaceContainerHighest
    Accessible.role: Accessible.ProgressBar
    Accessible.name: label

    Behavior on shownValue {
        NumberAnimation {
            id: slide
            duration: Motion.progressDuration
            easing.type: Easing.Linear
        }
    }

    Item {
        objectName: "progressClip"
        x: 0
        y: 0
        width: bar.width
        height: 4
        clip: true

        Rectangle {
            objectName: "progressFill"
            x: bar.indeterminate ? bar.sweepPhase * bar.width : 0
            y: 0
            width: (bar.indeterminate ? 0.3 : bar.shownValue) * bar.width
            height: 4
            radius: 2
            color: Theme.primary
        }
    }

    Timer {
        objectName: "sweepTimer"
        interval: 40
        repeat: true
        running: bar.indeterminate && Motion.animationsEnabled
        onTriggered: bar.step()
    }
}

import QtQuick
import Kestrune

// The slim progress bar of an optimisation run: a 10 px pill whose glowing accent fill eases to the
// run's fraction, never narrower than 10 px once started.
Rectangle {
    id: track

    property real value: 0

    readonly property string accessibleName: qsTr("Progress")
    readonly property string accessibleValue: percentText(value) + "%"
    readonly property real accessibleLevel: Number(percentText(value))
    property real fill: Math.min(Math.max(value, 0), 1)

    // Halves away from zero; not a number reads 0; clamped to the range of an int.
    function percentText(fraction) {
        const scaled = fraction * 100;
        if (isNaN(scaled))
            return "0";
        const rounded = Math.sign(scaled) * Math.round(Math.abs(scaled));
        return Math.min(Math.max(rounded, -2147483648), 2147483647).toString();
    }

    height: 10
    radius: 5
    Accessible.role: Accessible.ProgressBar
    Accessible.name: accessibleName
    color: Qt.rgba(Theme.onPrimaryContainer.r, Theme.onPrimaryContainer.g, Theme.onPrimaryContainer.b, 0.14)

    Behavior on fill {
        NumberAnimation {
            duration: Motion.progressDuration
            easing.type: Easing.BezierSpline
            easing.bezierCurve: [0.2, 0, 0, 1, 1, 1]
        }
    }

    Loader {
        active: track.fill > 0
        x: 0
        y: 0
        width: Math.max(track.width * track.fill, 10)
        height: 10
        sourceComponent: Item {
            objectName: "progressFill"

            SoftGlow {
                objectName: "progressGlow"
                x: -blur
                y: -blur
                width: parent.width + 2 * blur
                height: parent.height + 2 * blur
                blur: 14
                radius: 5
                color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 140 / 255)
            }

            Rectangle {
                anchors.fill: parent
                radius: 5
                color: Theme.primary
            }
        }
    }
}

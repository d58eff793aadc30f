import QtQuick
import Kestrune

// The round "finished" badge: a dark green disc with a light green check mark that fades in when the
// badge is switched on and out when it is switched off. Everything scales with its size; the host
// makes it size × size. A screen reader sees nothing of it.
Rectangle {
    id: ring

    property real size: 24
    property bool done: true
    readonly property real stroke: Math.max(size / 13, 1.6)

    width: size
    height: size
    radius: size / 2
    color: Theme.toneGoodContainer
    Accessible.ignored: true

    // Half a stroke larger on every side, so that the rounded caps are never cut.
    Item {
        objectName: "ringFade"
        x: -ring.stroke / 2
        y: -ring.stroke / 2
        width: ring.size + ring.stroke
        height: ring.size + ring.stroke
        opacity: ring.done ? 1 : 0

        Behavior on opacity {
            NumberAnimation {
                duration: Motion.ringDuration
                easing.type: Easing.Bezier
                easing.bezierCurve: [0.215, 0.61, 0.355, 1, 1, 1]
            }
        }

        PathDrawing {
            objectName: "ringCheck"
            x: ring.stroke / 2
            y: ring.stroke / 2
            width: ring.size
            height: ring.size
            viewboxWidth: 1
            viewboxHeight: 1
            commands: "M 0.30 0.52 L 0.44 0.66 L 0.71 0.37"
            strokeWidth: ring.stroke
            strokeColor: Theme.onToneGoodContainer
            capStyle: PathDrawing.RoundCap
            joinStyle: PathDrawing.RoundJoin
        }
    }
}

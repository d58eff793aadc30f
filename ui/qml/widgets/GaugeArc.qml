import QtQuick
import Kestrune

// A stroked arc of `sweep` degrees clockwise from 150° on the 112 px ring of a `size` square, in the
// gauge's 26400 view box. Its path element is the square grown by the stroke width, so the round caps
// are never cut; it draws in tiles, so a step of the sweep redraws only the wedge it moved over.
Item {
    id: arc

    property real size: 0
    property real sweep: 0
    property real strokeWidth: 0
    property color strokeColor: "transparent"
    // The 45° gradient's colour at the upper right corner; the stroke colour is at the lower left.
    property color strokeEndColor: strokeColor
    readonly property alias commands: path.commands
    readonly property alias pathElement: path

    width: size
    height: size

    GaugeArcTiles {
        id: path
        objectName: "pathElement"
        x: -arc.strokeWidth / 2
        y: -arc.strokeWidth / 2
        width: arc.size + arc.strokeWidth
        height: arc.size + arc.strokeWidth
        size: arc.size
        sweep: arc.sweep
        strokeWidth: arc.strokeWidth
        strokeColor: arc.strokeColor
        strokeEndColor: arc.strokeEndColor
    }
}

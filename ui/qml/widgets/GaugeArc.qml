import QtQuick
import QtQuick.Shapes
import Kestrune

// A stroked arc of `sweep` degrees clockwise from 150° on the 112 px ring of a `size` square, in the
// gauge's 26400 view box. Qt Quick Shapes strokes only in plain colours, so an arc with a gradient is
// drawn as its stroke's outline filled with the gradient (its host leaves the stroke colour transparent).
StrokedPath {
    id: arc

    property real size: 0
    property real sweep: 0
    property ShapeGradient strokeGradient: null

    width: size
    height: size
    viewboxWidth: 26400
    viewboxHeight: 26400
    commands: GaugePaths.arc(sweep)
    capStyle: ShapePath.RoundCap

    Shape {
        visible: arc.strokeGradient !== null
        width: arc.size
        height: arc.size
        antialiasing: true

        ShapePath {
            strokeWidth: -1
            strokeColor: "transparent"
            fillRule: ShapePath.WindingFill
            fillGradient: arc.strokeGradient

            PathSvg {
                path: arc.strokeGradient ? GaugePaths.arcOutline(arc.sweep, arc.size, arc.strokeWidth) : ""
            }
        }
    }
}

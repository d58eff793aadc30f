import QtQuick
import Kestrune

// The product mark beside the toggle button: a rounded tile with a gauge on it (a two-part arc, a
// needle and its hub), drawn in a 32 × 32 view box on 24 × 24 px. It exposes nothing to assistive
// technologies.
Item {
    objectName: "sidebarHeaderMark"
    height: 48

    Item {
        objectName: "markBox"
        y: 12
        width: 24
        height: 24

        PathDrawing {
            objectName: "markTile"
            width: 24
            height: 24
            viewboxWidth: 32
            viewboxHeight: 32
            commands: "M9.5 1.5H22.5A8 8 0 0 1 30.5 9.5V22.5A8 8 0 0 1 22.5 30.5H9.5A8 8 0 0 1 1.5 22.5V9.5A8 8 0 0 1 9.5 1.5Z"
            // 135° from the top-left corner, its end in the tile's pixels.
            fillColor: "#2a8ae0"
            fillEndColor: "#0b5c8c"
            fillEnd: Qt.point(32, 32)
        }

        PathDrawing {
            objectName: "markLeftArc"
            width: 24
            height: 24
            viewboxWidth: 32
            viewboxHeight: 32
            strokeColor: "#ffffff"
            strokeWidth: 2.175
            capStyle: PathDrawing.RoundCap
            commands: "M8.2 21.6Q7.1264 19.0918 7.6956 16.4229Q8.2647 13.754 10.2686 11.9015Q12.2724 10.0491 14.9777 9.6909Q17.6831 9.3328 20.0999 10.6"
        }

        PathDrawing {
            objectName: "markRightArc"
            width: 24
            height: 24
            viewboxWidth: 32
            viewboxHeight: 32
            strokeColor: "#6bffffff"
            strokeWidth: 2.175
            capStyle: PathDrawing.RoundCap
            commands: "M20.1 10.6Q23.0208 12.2171 24.0852 15.3819Q25.1497 18.5466 23.7998 21.6005"
        }

        PathDrawing {
            objectName: "markNeedle"
            width: 24
            height: 24
            viewboxWidth: 32
            viewboxHeight: 32
            strokeColor: "#ffffff"
            strokeWidth: 1.725
            capStyle: PathDrawing.RoundCap
            commands: "M16 18.6L20.4 13"
        }

        Rectangle {
            objectName: "markHub"
            x: 10.125
            y: 12.075
            width: 3.75
            height: 3.75
            radius: 1.875
            color: "#ffffff"
        }
    }
}

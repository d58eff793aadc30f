import QtQuick
import QtQuick.Shapes

// One path drawn in the host's box. The path element is the box grown by half the stroke width on
// every side, so a stroke centred on the outline is never cut; the view box lands on the host's box.
Item {
    id: root

    property real viewboxWidth: 0
    property real viewboxHeight: 0
    property alias commands: svg.path
    property real strokeWidth: 0
    property color strokeColor: "transparent"
    property color fillColor: "transparent"
    property alias fillGradient: shapePath.fillGradient
    property alias capStyle: shapePath.capStyle
    property alias joinStyle: shapePath.joinStyle
    readonly property alias pathElement: frame

    Item {
        id: frame
        objectName: "pathElement"
        x: -root.strokeWidth / 2
        y: -root.strokeWidth / 2
        width: root.width + root.strokeWidth
        height: root.height + root.strokeWidth

        Shape {
            x: root.strokeWidth / 2
            y: root.strokeWidth / 2
            width: root.width
            height: root.height
            antialiasing: true

            ShapePath {
                id: shapePath
                scale: Qt.size(root.viewboxWidth > 0 ? root.width / root.viewboxWidth : 0,
                               root.viewboxHeight > 0 ? root.height / root.viewboxHeight : 0)
                // A zero width means no stroke here; Qt would draw a hairline.
                strokeWidth: root.strokeWidth > 0 ? root.strokeWidth : -1
                strokeColor: root.strokeColor
                fillColor: root.fillColor
                miterLimit: 4

                PathSvg {
                    id: svg
                }
            }
        }
    }
}

import QtQuick
import Kestrune

// One path drawn in the host's box, the view box on the host's box. Its stroke reaches half the stroke
// width past the box on every side, where the path element stands, so a stroke centred on the outline
// is never cut.
PathDrawing {
    id: root

    readonly property alias pathElement: frame

    Item {
        id: frame
        objectName: "pathElement"
        x: -root.strokeWidth / 2
        y: -root.strokeWidth / 2
        width: root.width + root.strokeWidth
        height: root.height + root.strokeWidth
    }
}

import QtQuick
import Kestrune

// A 16 × 20 icon box: the line drawing for an icon key, else one glyph of the icon font.
Item {
    id: keyed

    property string glyph
    property string icon
    property color color

    width: 16
    height: 20

    Loader {
        active: keyed.icon.length > 0
        x: 0
        y: 2
        width: 16
        height: 16
        sourceComponent: PathDrawing {
            objectName: "keyedPath"
            viewboxWidth: 16
            viewboxHeight: 16
            commands: VectorIcons.path(keyed.icon)
            strokeWidth: 1.4
            strokeColor: keyed.color
            capStyle: PathDrawing.RoundCap
            joinStyle: PathDrawing.RoundJoin
            // On whole pixels where the title sits between them, so its thin lines stay crisp.
            pixelAligned: true
        }
    }

    Loader {
        active: keyed.icon.length === 0 && keyed.glyph.length > 0
        x: item ? (16 - item.width) / 2 : 0
        y: item ? (20 - item.height) / 2 : 0
        sourceComponent: IconGlyph {
            objectName: "keyedGlyph"
            glyph: keyed.glyph
            size: 16
            color: keyed.color
            width: implicitWidth
            height: implicitHeight
            Accessible.ignored: true
        }
    }
}

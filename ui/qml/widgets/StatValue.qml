import QtQuick
import Kestrune

// A value text as a big number whose digits all take the width of "0", so a reading that changes from
// 19 to 21 neither grows nor moves; other characters keep their own width. Cells follow each other
// from the left; a host that centres the number places the widget by preferredWidth.
Item {
    id: stat

    property string text
    property real fontSize: 38
    property color color: Theme.text

    // Measured once the widget is made: while it is being made its font may still lack its size, and a
    // measurement at the default size would load a face no one draws.
    property bool made: false
    readonly property var digitMetrics: made ? FontFigures.of(reference.font)
                                             : ({ ascent: 0, capHeight: 0 })
    readonly property real digitWidth: made ? FontFigures.advance(reference.font, "0") : 0
    // Before TextTools' handler is installed the row has no cells and the whole text stands in.
    readonly property real preferredWidth: row.count > 0 ? row.contentWidth : whole.width
    readonly property real preferredHeight: reference.height

    Component.onCompleted: made = true

    // The reference is measured, never drawn: held outside the item tree, it is no node the renderer
    // goes through at every frame, as a hidden item's nodes are.
    readonly property Text reference: Text {
        textFormat: Text.PlainText
        text: "0"
        width: implicitWidth
        height: implicitHeight
        font.family: "Barlow Semi Condensed"
        font.weight: 600
        font.pixelSize: stat.fontSize
        Accessible.ignored: true
    }

    // The whole text is drawn only while there are no cells. Hidden, it holds nothing while the cells
    // show, so a reading lays out no text no one sees.
    Item {
        visible: row.count === 0
        width: 0
        height: 0

        Text {
            textFormat: Text.PlainText
            id: whole
            objectName: "statWhole"
            text: row.count === 0 ? stat.text : ""
            width: implicitWidth
            height: implicitHeight
            font: reference.font
            color: stat.color
            Accessible.ignored: true
        }
    }

    // A cell per character, made once and kept; the row splits, measures and places them itself, so a
    // new reading costs only the cells whose character changed.
    NumberCells {
        id: row
        objectName: "statRow"
        width: stat.width
        height: stat.height
        text: stat.text
        splitter: TextTools
        font: reference.font
        color: stat.color
    }
}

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

    // Before TextTools' handler is installed the split is empty and the whole text stands in.
    // The marker is read so that installing the handler splits again.
    readonly property var chars: TextTools.splitCharsMarker >= 0 ? TextTools.splitChars(text) : []
    // Measured once the widget is made: while it is being made its font may still lack its size, and a
    // measurement at the default size would load a face no one draws.
    property bool made: false
    readonly property var digitMetrics: made ? FontFigures.of(reference.font)
                                             : ({ ascent: 0, capHeight: 0 })
    readonly property real digitWidth: made ? FontFigures.advance(reference.font, "0") : 0
    readonly property var cellWidths: made ? chars.map(c => isDigit(c) ? digitWidth : FontFigures.advance(reference.font, c))
                                           : []
    readonly property var cellStarts: {
        let starts = [], x = 0;
        for (const width of cellWidths) {
            starts.push(x);
            x += width;
        }
        starts.push(x);
        return starts;
    }
    // While a new text's cells are being measured the old starts may still stand in, or none.
    readonly property real preferredWidth: chars.length > 0 ? cellStarts[chars.length] ?? 0 : whole.width
    readonly property real preferredHeight: reference.height

    function isDigit(c) {
        return c.length === 1 && c >= "0" && c <= "9";
    }
    // Cells come and go at the end only, so a reading one character longer or shorter keeps the cells
    // it shares with the last one.
    function fitCells() {
        while (cells.count < chars.length)
            cells.append({});
        if (cells.count > chars.length)
            cells.remove(chars.length, cells.count - chars.length);
    }

    onCharsChanged: fitCells()
    Component.onCompleted: {
        made = true;
        fitCells();
    }

    ListModel {
        id: cells
    }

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
        visible: stat.chars.length === 0
        width: 0
        height: 0

        Text {
            textFormat: Text.PlainText
            id: whole
            objectName: "statWhole"
            text: stat.chars.length === 0 ? stat.text : ""
            width: implicitWidth
            height: implicitHeight
            font: reference.font
            color: stat.color
            Accessible.ignored: true
        }
    }

    Item {
        objectName: "statRow"
        width: stat.width
        height: stat.height

        // A cell per character; a reading of as many characters keeps its cells.
        Repeater {
            model: cells

            // Drawn from an image per character once drawn: a big face's glyphs are otherwise filled
            // from their outlines at each change of the reading.
            GlyphCell {
                objectName: "statCell"
                required property int index
                text: stat.chars[index] ?? ""
                x: stat.cellStarts[index] ?? 0
                y: 0
                width: stat.cellWidths[index] ?? 0
                height: stat.height
                font: reference.font
                color: stat.color
                horizontalAlignment: Text.AlignHCenter
                Accessible.ignored: true
            }
        }
    }
}

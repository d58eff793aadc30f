import QtQuick
import Kestrune

// The programs using one resource: the title, then a row per record of the model or, while it has
// none, the placeholder. The first row stands at the top of the rows column and the last at its
// bottom, the height left shared equally between them; rows that do not fit run past the card's edge.
Rectangle {
    id: card

    property string cardTitle
    property var processRows: null
    property string placeholderText

    readonly property real innerWidth: width - 44
    readonly property int rowCount: processRows ? processRows.count : 0
    readonly property real rowsTop: heading.y + heading.height + 10
                                    + (rowCount === 0 ? placeholder.height : 0)
    readonly property real rowsHeight: Math.max(height - 18 - rowsTop, 0)

    color: Theme.surfaceContainer
    radius: 28
    clip: true

    Accessible.role: Accessible.List
    Accessible.name: cardTitle

    // The card's colour again, square inside the rounded corners: an opaque fill the renderer stops at,
    // so what a tick redraws in the card is not carried on to what lies beneath it.
    Rectangle {
        objectName: "cardBacking"
        x: 5
        y: 14
        width: Math.max(card.width - 10, 0)
        height: Math.max(card.height - 28, 0)
        color: card.color
    }

    Text {
        textFormat: Text.PlainText
        id: heading
        objectName: "processListTitle"
        x: 22
        y: 16
        width: card.innerWidth
        height: implicitHeight
        text: card.cardTitle
        font.family: Typography.textFamily
        font.pixelSize: 14
        font.weight: 600
        color: Theme.textSecondary
        wrapMode: Text.NoWrap
        clip: true
        Accessible.ignored: true
    }

    // Hidden rather than unloaded while there are rows: a quiet machine's list empties and fills again
    // often, and making the text again each time costs far more than showing it.
    Text {
        textFormat: Text.PlainText
        id: placeholder
        objectName: "processListPlaceholder"
        visible: card.rowCount === 0
        x: 22
        y: heading.y + heading.height + 10
        width: card.innerWidth
        height: implicitHeight
        text: card.placeholderText
        font.family: Typography.textFamily
        font.pixelSize: 12
        color: Theme.textSecondary
        wrapMode: Text.WordWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: card.rowCount !== 0
    }

    Item {
        objectName: "processRowsColumn"
        x: 22
        y: card.rowsTop
        width: card.innerWidth
        height: card.rowsHeight

        Repeater {
            // The rows are kept as the list shrinks, hidden, and shown again as it grows: making a row
            // costs far more than rewriting one, and a busy machine's list changes length most seconds.
            // A share whose bar keeps its length (most rows sit at the bar's least width) wakes no row.
            model: RowPool {
                source: card.processRows
                barRole: "fraction"
                barSpan: card.innerWidth // each row's width
                barLeast: 6 // the row's least fill
            }

            // The record's fields reach the row as the pool's roles, written by the pool itself, so no
            // script reads a model object when a row changes.
            ProcessListRow {
                objectName: "processRow"
                required property int index
                required property bool shown
                required name
                required value
                required fraction
                // Every row is as high as the others: its fonts, not its texts, set its height.
                readonly property real gap: card.rowCount > 1
                                            ? Math.max((card.rowsHeight - card.rowCount * implicitHeight)
                                                       / (card.rowCount - 1), 0)
                                            : 0
                visible: shown
                Accessible.ignored: !shown
                x: 0
                y: index * (implicitHeight + gap)
                width: card.innerWidth
                height: implicitHeight
            }
        }
    }
}

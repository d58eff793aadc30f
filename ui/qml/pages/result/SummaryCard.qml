import QtQuick
import Kestrune

// One of the three cards across the top of the results view: a title, a big figure with its unit and
// a caption, in one of four colour tones. The host gives the place and the size and reads the
// preferred height; a screen reader hears the record's one-sentence summary.
Rectangle {
    id: card

    property string title
    // A ResultCardData: label (spoken), value, detail (the caption) and unit.
    property var value
    property string tone: "normal"

    readonly property var colours: ({
        normal: [Theme.surfaceContainer, Theme.textSecondary, Theme.text, Theme.textSecondary],
        accent: [Theme.primaryContainer, Theme.onPrimaryContainer, Theme.white, Theme.onPrimaryContainer],
        "accent-deep": [Theme.primaryContainerDim, Theme.onPrimaryContainer, Theme.white,
                        Theme.onPrimaryContainer],
        bad: [Theme.toneBadContainer, Theme.onToneBadContainer, Theme.onToneBadContainer,
              Theme.onToneBadContainer]
    })[tone]
    readonly property color textColour: colours[1]
    readonly property real preferredHeight: 18 + titleText.height + 4 + 50 + 4 + captionText.height + 20

    color: colours[0]
    radius: 28
    clip: true
    Accessible.role: Accessible.Grouping
    Accessible.name: value ? value.label : ""

    Text {
        textFormat: Text.PlainText
        id: titleText
        objectName: "cardTitle"
        x: 24
        y: 18
        width: Math.max(0, card.width - 48)
        text: card.title
        wrapMode: Text.WordWrap
        font.family: Typography.textFamily
        font.pixelSize: 14
        font.weight: 600
        color: card.textColour
        Accessible.ignored: true
    }

    ValueTile {
        id: tile
        objectName: "cardTile"
        x: 24
        y: titleText.y + titleText.height + 4
        width: Math.max(card.width - 48, minimumWidth)
        rowHeight: 50
        valueFontSize: 48
        value: card.value ? card.value.value : ""
        unit: card.value ? card.value.unit : ""
        label: ""
        valueColor: card.colours[2]
        unitColor: card.colours[3]
    }

    Text {
        textFormat: Text.PlainText
        id: captionText
        objectName: "cardCaption"
        x: 24
        y: tile.y + 50 + 4
        width: Math.max(0, card.width - 48)
        text: card.value ? card.value.detail : ""
        wrapMode: Text.WordWrap
        font.family: Typography.textFamily
        font.pixelSize: 12
        color: card.textColour
        Accessible.ignored: true
    }
}

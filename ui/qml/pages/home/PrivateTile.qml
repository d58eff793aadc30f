import QtQuick
import Kestrune

// The Private tile: three short promises about privacy, in the current language, over a faint shield.
HomeTile {
    id: tile

    // Rebuilt when the language changes, so the rows are made again with the new texts.
    readonly property var facts: [qsTr("No account"), qsTr("No tracking"),
                                  qsTr("Nothing is sent to the developer")]

    title: qsTr("Private")

    IconGlyph {
        objectName: "privacyTileWatermark"
        glyph: "\uEA18"
        size: 112
        x: tile.width - 100
        y: tile.height - 90
        width: 112
        height: 112
        color: Qt.rgba(Theme.textSecondary.r, Theme.textSecondary.g, Theme.textSecondary.b, 20 / 255)
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignTop
        Accessible.ignored: true
    }

    CardTitle {
        id: heading
        objectName: "privateHeading"
        x: tile.sidePadding
        y: tile.topPadding
        width: tile.innerWidth
        height: implicitHeight
        glyph: "\uEA18"
        text: tile.title
        wrap: true
    }

    Column {
        objectName: "privacyFacts"
        x: tile.sidePadding
        y: heading.y + heading.height + 12
        width: tile.innerWidth
        spacing: 0

        Repeater {
            model: tile.facts

            PrivacyFactRow {
                required property string modelData

                objectName: "privacyFact"
                width: tile.innerWidth
                fact: modelData
            }
        }
    }
}

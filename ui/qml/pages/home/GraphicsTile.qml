import QtQuick
import Kestrune

// The Graphics tile: the adapter's name and, while there is a reading, the temperature with its word
// above it and the temperature bar at the bottom. The three temperature parts come and go together.
HomeTile {
    id: tile

    readonly property real bottomPadding: compact ? 16 : 22
    readonly property real valueHeight: compact ? 34 : 40
    readonly property bool temperatureShown: HomeBridge.hasTemperature

    title: qsTr("Graphics")

    CardTitle {
        id: heading
        objectName: "graphicsHeading"
        x: tile.sidePadding
        y: tile.topPadding
        width: tile.innerWidth
        height: implicitHeight
        icon: "gpu"
        text: tile.title
        wrap: true
    }

    Loader {
        id: readout
        objectName: "temperatureReadoutSlot"
        active: tile.temperatureShown
        x: tile.sidePadding
        y: heading.y + heading.height + 8
        sourceComponent: ValueTile {
            objectName: "temperatureReadout"
            width: Math.max(tile.innerWidth, numberWidth)
            rowHeight: tile.valueHeight
            valueFontSize: tile.compact ? 32 : 38
            value: HomeBridge.temperatureValue
            unit: " °C"
            label: HomeBridge.temperatureWord
            labelColor: HomeBridge.temperatureHot ? Theme.toneWarn : Theme.textSecondary
        }
    }

    Loader {
        id: gap
        objectName: "temperatureGapSlot"
        active: tile.temperatureShown
        x: tile.sidePadding
        y: readout.y + tile.valueHeight
        sourceComponent: Item {
            objectName: "temperatureGap"
            width: tile.innerWidth
            height: 6
        }
    }

    Text {
        textFormat: Text.PlainText
        id: adapter
        objectName: "graphicsName"
        x: tile.sidePadding
        y: tile.temperatureShown ? gap.y + 6 : heading.y + heading.height + 8
        width: tile.innerWidth
        height: implicitHeight
        text: HomeBridge.graphicsName
        font.family: Typography.textFamily
        font.pixelSize: tile.temperatureShown ? 12 : 14
        font.weight: 400
        color: tile.temperatureShown ? Theme.textSecondary : Theme.text
        wrapMode: Text.WordWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Loader {
        objectName: "temperatureBarSlot"
        active: tile.temperatureShown
        x: tile.sidePadding
        y: Math.max(adapter.y + adapter.height, tile.height - tile.bottomPadding - 16)
        sourceComponent: HomeTemperatureBar {
            objectName: "temperatureBar"
            width: tile.innerWidth
            temperature: HomeBridge.temperatureCelsius
        }
    }
}

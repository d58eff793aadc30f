import QtQuick
import Kestrune

// The optimisation card's first line: a small segmented meter of the speed settings that are on,
// beside the Home bridge's count text, which wraps; the meter stays centred on the taller text.
Item {
    id: line

    implicitHeight: Math.max(text.implicitHeight, 8)
    height: implicitHeight

    Accessible.role: Accessible.StaticText
    Accessible.name: HomeBridge.speedSettingsText

    Item {
        objectName: "meterBox"
        x: 0
        y: 0
        width: 76
        height: line.height

        SegmentBar {
            objectName: "speedMeter"
            x: 0
            y: Math.max(line.height - 8, 0) / 2
            width: 76
            height: 8
            count: HomeBridge.speedSettingsTotal
            value: HomeBridge.speedSettingsOn
            gap: 3
            radius: 3
            emptyColor: Qt.rgba(Theme.onPrimaryContainer.r, Theme.onPrimaryContainer.g,
                                Theme.onPrimaryContainer.b, 0.18)
        }
    }

    Text {
        textFormat: Text.PlainText
        id: text
        objectName: "speedText"
        x: 86
        y: 0
        width: Math.max(line.width - 86, 0)
        height: line.height
        text: HomeBridge.speedSettingsText
        font.family: Typography.textFamily
        font.pixelSize: 13
        font.weight: 600
        color: Theme.onPrimaryContainer
        wrapMode: Text.WordWrap
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }
}

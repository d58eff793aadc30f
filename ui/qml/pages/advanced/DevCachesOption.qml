import QtQuick
import Kestrune

// The junk clean-up's one option, laid out as a setting row: label and description on the left, the
// switch on the right, never less than 64 px high. The switch follows the bridge's state both ways.
Item {
    id: option

    readonly property string label: qsTr("Also clean programming caches (npm, pip, Cargo)")
    // The switch keeps its natural width while the row has room, shrinking to its minimum before that.
    readonly property real switchWidth: Math.max(toggle.minimumWidth,
                                                 Math.min(toggle.implicitWidth, width - 60))

    signal bringIntoView(real y, real height)

    implicitHeight: Math.max(64, Math.max(texts.implicitHeight, toggle.implicitHeight) + 20)

    Accessible.role: Accessible.ListItem
    Accessible.name: label

    Column {
        id: texts
        x: 22
        y: 10 + Math.max(0, (option.height - 20 - implicitHeight) / 2)
        width: Math.max(0, option.width - 60 - option.switchWidth)
        spacing: 1

        Text {
            textFormat: Text.PlainText
            objectName: "devCachesLabel"
            text: option.label
            width: texts.width
            font.family: Typography.textFamily
            font.pixelSize: 14
            font.weight: 600
            color: Theme.text
            wrapMode: Text.WordWrap
            Accessible.ignored: true
        }

        Text {
            textFormat: Text.PlainText
            objectName: "devCachesDescription"
            text: qsTr("The next build downloads everything again.")
            width: texts.width
            font.family: Typography.textFamily
            font.pixelSize: 13
            color: Theme.textSecondary
            wrapMode: Text.WordWrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    OnOffSwitch {
        id: toggle
        objectName: "devCachesSwitch"
        x: option.width - 22 - width
        y: 10
        width: option.switchWidth
        height: Math.max(0, option.height - 20)
        enabled: !WindowBridge.modalOpen
        label: option.label
        description: qsTr("The next build downloads everything again.")
        onToggled: on => {
            JunkOptionsBridge.cleanDevCaches = on;
            JunkOptionsBridge.setCleanDevCaches(on);
        }
        onBringIntoView: (y, height) => option.bringIntoView(y, height)
    }

    Binding {
        target: toggle
        property: "checked"
        value: JunkOptionsBridge.cleanDevCaches
    }
}

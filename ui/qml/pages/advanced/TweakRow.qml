import QtQuick
import Kestrune

// One setting of the Advanced page: its title and the lines under it on the left, its switch on the
// right. Everything shown comes from `row`, the list model's entry; a flip writes `on` into that entry
// and asks the bridge to make the change, which answers by rewriting the entry.
Item {
    id: tweak

    // The model entry: its roles as properties, a write going to the model's setData.
    property var row
    // The switch keeps its natural width while the row has room, shrinking to its minimum before that.
    readonly property real switchWidth: Math.max(toggle.minimumWidth,
                                                 Math.min(toggle.implicitWidth, width - 60))
    readonly property real columnWidth: Math.max(0, width - 60 - switchWidth)

    // A focused switch or button: its top in window coordinates, and its height.
    signal bringIntoView(real y, real height)

    implicitHeight: Math.max(64, Math.max(column.implicitHeight, toggle.implicitHeight) + 20)

    Accessible.role: Accessible.ListItem
    Accessible.name: row.title

    Loader {
        objectName: "tweakDivider"
        active: tweak.row.divider
        sourceComponent: RowDivider {
            rowWidth: tweak.width
        }
    }

    Column {
        id: column
        objectName: "tweakTexts"
        x: 22
        y: 10 + Math.max(0, (tweak.height - 20 - implicitHeight) / 2)
        width: tweak.columnWidth
        spacing: 1

        Text {
            textFormat: Text.PlainText
            objectName: "tweakTitle"
            text: tweak.row.title
            width: column.width
            font.family: Typography.textFamily
            font.pixelSize: 14
            font.weight: 600
            color: Theme.text
            wrapMode: Text.WordWrap
            Accessible.ignored: true
        }

        Loader {
            objectName: "tweakDescription"
            active: tweak.row.description.length > 0
            visible: active
            width: column.width
            sourceComponent: Text {
                textFormat: Text.PlainText
                text: tweak.row.description
                font.family: Typography.textFamily
                font.pixelSize: 13
                color: Theme.textSecondary
                wrapMode: Text.WordWrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        Loader {
            objectName: "tweakGoodToKnow"
            active: tweak.row.goodToKnow.length > 0
            visible: active
            width: column.width
            sourceComponent: ToneNote {
                tone: "rowNote"
                text: tweak.row.goodToKnow
            }
        }

        Loader {
            objectName: "tweakStatus"
            active: tweak.row.statusNote.length > 0
            visible: active
            width: column.width
            sourceComponent: ToneNote {
                tone: tweak.row.statusTone
                text: tweak.row.statusNote
            }
        }

        Loader {
            objectName: "tweakOutcome"
            active: tweak.row.jobFailed
            visible: active
            width: column.width
            sourceComponent: OutcomePanel {
                note: AdvancedBridge.copyNote
                onCopyDetails: AdvancedBridge.copyDetails()
                onOpenDataFolder: AdvancedBridge.openDataFolder()
                onBringIntoView: (y, height) => tweak.bringIntoView(y, height)
            }
        }
    }

    OnOffSwitch {
        id: toggle
        objectName: "tweakSwitch"
        x: tweak.width - 22 - width
        y: 10
        width: tweak.switchWidth
        height: Math.max(0, tweak.height - 20)
        enabled: tweak.row.canSwitch || tweak.row.working
        busy: tweak.row.working
        locked: tweak.row.hasOutcome
        known: !tweak.row.unchecked
        label: tweak.row.title
        description: tweak.row.outcome.length > 0 ? tweak.row.outcome : tweak.row.description
        onToggled: on => {
            tweak.row.on = on;
            AdvancedBridge.toggleTweak(tweak.row.index, on);
        }
        onBringIntoView: (y, height) => tweak.bringIntoView(y, height)
    }

    // The switch follows the entry after every write, the bridge's and its own.
    Binding {
        target: toggle
        property: "checked"
        value: tweak.row.on
    }
}

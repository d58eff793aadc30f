import QtQuick
import Kestrune

// One program that starts with Windows: its badge, name, publisher and note, and the switch that turns
// its start on or off. `row` is the program's record in StartupBridge's rows; the switch writes its new
// state into that record, in place, before asking the bridge for the change with the program's place
// in the full list. Everything shown comes from the record. The list gives width and height; the row
// is never lower than its content, and never lower than 64 px.
Item {
    id: programRow

    property var row
    readonly property real switchWidth: programSwitch.implicitWidth
    readonly property real textWidth: Math.max(0, width - 78 - 16 - switchWidth - 22)
    readonly property real preferredHeight: Math.max(40, lines.implicitHeight,
                                                     programSwitch.implicitHeight) + 20

    // The switch's ring has just appeared: its top in window coordinates, and its height.
    signal bringIntoView(real y, real height)

    Accessible.role: Accessible.ListItem
    Accessible.name: row ? row.name : ""
    Accessible.description: row ? row.detail : ""

    Loader {
        active: programRow.row ? programRow.row.divider : false
        sourceComponent: Rectangle {
            objectName: "rowDivider"
            x: 78
            y: 0
            width: Math.max(0, programRow.width - 100)
            height: 1
            color: Theme.outlineVariant
        }
    }

    AppIconBadge {
        objectName: "rowBadge"
        x: 22
        y: 10 + Math.max(0, programRow.height - 20 - 40) / 2
        icon: programRow.row ? programRow.row.icon : ""
        hasIcon: programRow.row ? programRow.row.hasIcon : false
        initial: programRow.row ? programRow.row.letter : ""
        hue: programRow.row ? programRow.row.hue : 0
    }

    Column {
        id: lines
        objectName: "rowLines"
        x: 78
        y: 10 + Math.max(0, programRow.height - 20 - implicitHeight) / 2
        width: programRow.textWidth
        spacing: 1

        Text {
            textFormat: Text.PlainText
            objectName: "rowName"
            width: lines.width
            text: programRow.row ? programRow.row.name : ""
            font.family: Typography.textFamily
            font.pixelSize: 14
            font.weight: 600
            color: Theme.text
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.ignored: true
        }

        Loader {
            active: programRow.row ? programRow.row.publisher !== "" : false
            visible: active
            sourceComponent: Text {
                textFormat: Text.PlainText
                objectName: "rowPublisher"
                width: lines.width
                text: programRow.row.publisher
                font.family: Typography.textFamily
                font.pixelSize: 13
                font.weight: 400
                color: Theme.textSecondary
                wrapMode: Text.WordWrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        Loader {
            active: programRow.row ? programRow.row.note !== "" : false
            visible: active
            sourceComponent: ToneNote {
                objectName: "rowNote"
                width: lines.width
                tone: "rowNote"
                text: programRow.row.note
            }
        }
    }

    OnOffSwitch {
        id: programSwitch
        objectName: "rowSwitch"
        x: programRow.width - 22 - width
        y: 10
        width: implicitWidth
        height: Math.max(0, programRow.height - 20)
        enabled: programRow.row ? programRow.row.canSwitch || programRow.row.working : false
        busy: programRow.row ? programRow.row.working : false
        locked: programRow.row ? programRow.row.locked : false
        label: programRow.row ? programRow.row.switchLabel : ""
        description: !programRow.row ? ""
                     : programRow.row.note !== "" ? programRow.row.note : programRow.row.detail
        onToggled: on => {
            // The record takes the new state first; the bridge then answers with the rows it shows.
            programRow.row.enabled = on;
            StartupBridge.setEnabled(programRow.row.index, on);
        }
        onBringIntoView: (top, size) => programRow.bringIntoView(top, size)
    }

    // The switch follows the record whatever its own toggles did to its state.
    Binding {
        target: programSwitch
        property: "checked"
        value: programRow.row ? programRow.row.enabled : false
    }
}

import QtQuick
import Kestrune

// One setting of automatic memory release: the title and up to three lines under it on the left, the
// switch on the right, 16 px apart. The lines come and go with their texts (a text of spaces still
// shows). `lockReason` is never drawn: while set, it is what a screen reader hears instead of the
// description. The host links `checked` to the setting and gives the geometry.
Item {
    id: setting

    property string title
    property string description
    property string note
    property string status
    property string lockReason
    property alias checked: toggle.checked
    readonly property real switchWidth: toggle.implicitWidth
    readonly property real columnWidth: Math.max(0, width - 16 - switchWidth)

    signal toggled(bool on)
    signal bringIntoView(real y, real height)

    implicitHeight: Math.max(texts.implicitHeight, toggle.implicitHeight)

    Column {
        id: texts
        objectName: "autoReleaseTexts"
        x: 0
        y: Math.max(0, (setting.height - implicitHeight) / 2)
        width: setting.columnWidth
        spacing: 1

        Text {
            textFormat: Text.PlainText
            objectName: "autoReleaseTitle"
            text: setting.title
            width: texts.width
            font.family: Typography.textFamily
            font.pixelSize: 14
            font.weight: 400
            color: setting.enabled ? Theme.text : Theme.textSecondary
            wrapMode: Text.WordWrap
            Accessible.ignored: true
        }

        Loader {
            objectName: "autoReleaseDescription"
            active: setting.description.length > 0
            visible: active
            width: texts.width
            sourceComponent: Text {
                textFormat: Text.PlainText
                text: setting.description
                font.family: Typography.textFamily
                font.pixelSize: 13
                font.weight: 400
                color: Theme.textSecondary
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignLeft
                verticalAlignment: Text.AlignTop
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        Loader {
            objectName: "autoReleaseNoteA"
            active: setting.note.length > 0
            visible: active
            width: texts.width
            sourceComponent: ToneNote {
                tone: "rowNote"
                text: setting.note
            }
        }

        Loader {
            objectName: "autoReleaseNoteB"
            active: setting.status.length > 0
            visible: active
            width: texts.width
            sourceComponent: ToneNote {
                tone: "rowNote"
                text: setting.status
            }
        }
    }

    OnOffSwitch {
        id: toggle
        objectName: "autoReleaseSwitch"
        x: setting.width - width
        y: 0
        width: setting.switchWidth
        height: setting.height
        enabled: setting.enabled
        label: setting.title
        description: setting.lockReason.length > 0 ? setting.lockReason : setting.description
        onToggled: on => setting.toggled(on)
        onBringIntoView: (y, height) => setting.bringIntoView(y, height)
    }
}

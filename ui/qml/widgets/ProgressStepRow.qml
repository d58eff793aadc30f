import QtQuick
import Kestrune

// One line of the step list of a running optimisation: a round marker with the step's number that
// lights up while the step runs and turns into a check mark when it is done, then the step's text.
Item {
    id: row

    property string label
    property int number: 0
    property int state: 0 // 0 pending, 1 current (running), 2 done
    readonly property bool current: state === 1
    readonly property bool done: state === 2
    readonly property color paleAccent: Theme.onPrimaryContainer

    implicitWidth: 32 + labelText.implicitWidth
    implicitHeight: Math.max(22, labelText.implicitHeight)
    height: 22

    Accessible.role: Accessible.ListItem
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: done

    Rectangle {
        objectName: "stepMarker"
        x: 0
        y: 0
        width: 22
        height: 22
        radius: 11
        color: row.done ? Qt.rgba(Theme.toneGood.r, Theme.toneGood.g, Theme.toneGood.b, 0.2)
             : row.current ? Theme.primary : "transparent"
        border.width: row.done ? 0 : 1
        border.color: row.current ? Theme.primary : Qt.rgba(row.paleAccent.r, row.paleAccent.g, row.paleAccent.b, 0.4)

        Behavior on color {
            ColorAnimation {
                duration: Motion.stepRowDuration
            }
        }

        Item {
            objectName: "stepNumber"
            width: numberText.implicitWidth
            height: numberText.implicitHeight
            x: (22 - width) / 2
            y: (22 - height) / 2
            opacity: row.done ? 0 : 1

            Behavior on opacity {
                NumberAnimation {
                    duration: Motion.stepRowDuration
                }
            }

            Text {
                textFormat: Text.PlainText
                id: numberText
                text: row.number.toString()
                font.family: Typography.textFamily
                font.pixelSize: 11
                font.weight: 600
                color: row.current ? Theme.onPrimary : Qt.rgba(row.paleAccent.r, row.paleAccent.g, row.paleAccent.b, 0.78)
                Accessible.ignored: true
            }
        }

        Item {
            objectName: "stepCheck"
            width: check.implicitWidth
            height: check.implicitHeight
            x: (22 - width) / 2
            y: (22 - height) / 2
            opacity: row.done ? 1 : 0

            Behavior on opacity {
                NumberAnimation {
                    duration: Motion.stepRowDuration
                }
            }

            IconGlyph {
                id: check
                glyph: "\ue73e"
                size: 10
                color: Theme.toneGood
            }
        }
    }

    Text {
        textFormat: Text.PlainText
        id: labelText
        objectName: "stepLabel"
        text: row.label
        x: 32
        y: 0
        width: row.width - 32
        height: 22
        font.family: Typography.textFamily
        font.pixelSize: 13
        font.weight: row.current ? 600 : 400
        color: row.current ? Theme.white : row.done ? row.paleAccent
             : Qt.rgba(row.paleAccent.r, row.paleAccent.g, row.paleAccent.b, 0.78)
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }
}

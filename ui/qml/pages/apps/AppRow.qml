import QtQuick
import Kestrune

// One app of the Apps page's lists: its badge, its name with the detail and note lines under it, and
// the status area at the right end, over the error box of a row whose job failed unexpectedly. `row`
// is the app's record; everything shown comes from it. The list gives the width; the row is as high
// as its content, never lower than 64 px. Its main line speaks for it to a screen reader.
Item {
    id: appRow

    property var row
    readonly property real statusWidth: status.implicitWidth
    readonly property real textWidth: Math.max(0, width - 22 - 40 - 16 - 16 - statusWidth - 22)
    // Name, detail and note with 1 px between those present.
    readonly property real textHeight: name.height + (detail.item ? 1 + detail.item.height : 0)
                                       + (note.item ? 1 + note.item.height : 0)
    readonly property real mainHeight: Math.max(64, textHeight + 20, status.implicitHeight + 20)
    readonly property real errorHeight: errorBox.item ? errorBox.item.implicitHeight : 0

    signal actionClicked

    implicitHeight: mainHeight + errorHeight

    Item {
        id: mainLine
        objectName: "rowMainLine"
        x: 0
        y: 0
        width: appRow.width
        height: appRow.mainHeight
        Accessible.role: Accessible.ListItem
        Accessible.name: appRow.row ? appRow.row.name : ""
        Accessible.description: appRow.row ? appRow.row.detail : ""

        Loader {
            objectName: "AppRowDivider"
            active: appRow.row ? appRow.row.divider : false
            sourceComponent: RowDivider {
                objectName: "rowDivider"
                inset: 78
                rowWidth: appRow.width
            }
        }

        Item {
            objectName: "AppRowIcon"
            x: 22
            y: 10
            width: 40
            height: mainLine.height - 20

            AppIconBadge {
                objectName: "rowBadge"
                x: 0
                y: Math.max(parent.height - 40, 0) / 2
                size: 40
                hasIcon: appRow.row ? appRow.row.hasIcon : false
                icon: appRow.row ? appRow.row.icon : ""
                hue: appRow.row ? appRow.row.hue : 0
                initial: appRow.row ? appRow.row.letter : "?"
            }
        }

        // Name, detail and note, 1 px apart, centred in the line between its 10 px paddings.
        Item {
            objectName: "rowTextColumn"
            x: 78
            y: 10
            width: appRow.textWidth
            height: mainLine.height - 20

            Column {
                id: lines
                objectName: "rowLines"
                x: 0
                y: Math.max(parent.height - appRow.textHeight, 0) / 2
                width: parent.width
                spacing: 1

                Text {
                    textFormat: Text.PlainText
                    id: name
                    objectName: "rowName"
                    width: lines.width
                    text: appRow.row ? appRow.row.name : ""
                    font.family: Typography.textFamily
                    font.pixelSize: 14
                    font.weight: 600
                    color: Theme.text
                    // Words wrap; a name without spaces breaks anywhere, and past three lines it is cut,
                    // so no name runs over the status area or out of the card.
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    Accessible.ignored: true
                }

                Loader {
                    id: detail
                    objectName: "AppRowDetail"
                    active: appRow.row ? appRow.row.detail !== "" : false
                    visible: active
                    sourceComponent: Text {
                        textFormat: Text.PlainText
                        objectName: "rowDetail"
                        width: lines.width
                        text: appRow.row.detail
                        font.family: Typography.textFamily
                        font.pixelSize: 13
                        color: Theme.textSecondary
                        wrapMode: Text.WordWrap
                        clip: true
                        Accessible.ignored: true
                    }
                }

                Loader {
                    id: note
                    objectName: "AppRowNote"
                    active: appRow.row ? appRow.row.note !== "" : false
                    visible: active
                    sourceComponent: Text {
                        textFormat: Text.PlainText
                        objectName: "rowNote"
                        width: lines.width
                        text: appRow.row.note
                        font.family: Typography.textFamily
                        font.pixelSize: 12
                        color: Theme.textSecondary
                        wrapMode: Text.WordWrap
                        clip: true
                        Accessible.ignored: true
                    }
                }
            }
        }

        // The status area at the right end of its column, centred in the line's inner height.
        Item {
            objectName: "rowStatusColumn"
            x: 78 + appRow.textWidth + 16
            y: 10
            width: appRow.statusWidth
            height: mainLine.height - 20

            AppRowStatusArea {
                id: status
                objectName: "rowStatusArea"
                x: 0
                y: Math.max(parent.height - height, 0) / 2
                width: implicitWidth
                height: implicitHeight
                row: appRow.row
                onActionClicked: appRow.actionClicked()
            }
        }
    }

    // The panel lines up with the text column and ends at the right padding; 10 px stay clear below it.
    Loader {
        id: errorBox
        objectName: "AppRowErrorBox"
        active: appRow.row ? appRow.row.errorDetails : false
        x: 0
        y: appRow.mainHeight
        sourceComponent: Item {
            objectName: "rowErrorBox"
            implicitHeight: panel.implicitHeight + 10
            width: appRow.width
            height: implicitHeight

            ErrorPanel {
                id: panel
                objectName: "rowErrorPanel"
                x: 78
                y: 0
                width: Math.max(appRow.width - 100, minimumWidth)
                height: parent.height - 10
            }
        }
    }
}

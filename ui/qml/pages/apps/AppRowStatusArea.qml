import QtQuick
import Kestrune

// The right end of an app row: the check mark of a finished job, the status words in the tone's
// colour and size, and the row's one action button, each only while the record asks for it, packed
// 6 px apart against the right edge. It keeps no state; a press of the button is its only effect.
Item {
    id: area

    property var row
    readonly property string status: row ? row.status : ""
    readonly property string tone: row ? row.tone : ""
    readonly property bool hasStatus: status !== ""
    readonly property bool hasAction: row ? row.hasAction : false
    readonly property bool checked: hasStatus && tone === "good"
    readonly property bool gapShown: hasStatus && hasAction
    readonly property int cells: (checked ? 1 : 0) + (hasStatus ? 1 : 0) + (gapShown ? 1 : 0)
                                 + (hasAction ? 1 : 0)
    readonly property real iconWidth: checked ? 14 : 0
    readonly property real wordsWidth: words.item ? Math.ceil(words.item.implicitWidth) : 0
    readonly property real gapWidth: gapShown ? 6 : 0
    readonly property real buttonWidth: button.item ? button.item.implicitWidth : 0
    readonly property real spacings: Math.max(cells - 1, 0) * 6
    // The button fixes the height at 36; without it the tallest text does.
    readonly property real preferredHeight: hasAction ? 36
                                                      : Math.max(icon.item ? icon.item.implicitHeight : 0,
                                                                 words.item ? words.item.implicitHeight : 0)
    readonly property real wordsX: checked ? 14 + 6 : 0
    readonly property real buttonX: hasStatus ? wordsX + wordsWidth + 6 + gapWidth + 6 : 0

    signal actionClicked

    implicitWidth: iconWidth + wordsWidth + gapWidth + buttonWidth + spacings
    implicitHeight: preferredHeight

    Loader {
        id: icon
        objectName: "AppRowStatusIcon"
        active: area.checked
        x: 0
        y: 0
        sourceComponent: IconGlyph {
            objectName: "statusCheck"
            width: 14
            height: area.height
            glyph: "\ue73e"
            size: 12
            color: Theme.toneGood
            Accessible.ignored: true
        }
    }

    Loader {
        id: words
        objectName: "AppRowStatusWords"
        active: area.hasStatus
        x: area.wordsX
        y: 0
        sourceComponent: Text {
            textFormat: Text.PlainText
            readonly property bool small: area.tone === "note"
            objectName: "statusWords"
            width: Math.ceil(implicitWidth)
            height: area.height
            text: area.status
            font.family: Typography.textFamily
            font.pixelSize: small ? 12 : 14
            font.weight: small ? 400 : 600
            color: area.tone === "good" ? Theme.toneGood : area.tone === "warn" ? Theme.toneWarn
                                        : area.tone === "bad" ? Theme.toneBad : Theme.textSecondary
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    Loader {
        objectName: "AppRowStatusGap"
        active: area.gapShown
        x: area.wordsX + area.wordsWidth + 6
        y: 0
        sourceComponent: Item {
            objectName: "statusGap"
            width: 6
            height: area.height
        }
    }

    Loader {
        id: button
        objectName: "AppRowActionButton"
        active: area.hasAction
        x: area.buttonX
        y: 0
        sourceComponent: OutlinedButton {
            objectName: "rowActionButton"
            compact: true
            text: area.row.action
            accessibleName: area.row.actionLabel
            onClicked: area.actionClicked()
        }
    }
}

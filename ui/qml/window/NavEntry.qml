import QtQuick
import Kestrune

// A sidebar entry in its plain form: the selected fill, the icon, the label while the sidebar is wide
// and a click that activates it.
Rectangle {
    id: entry

    property string glyph
    property string label
    property bool labelsShown: true
    property bool selected: false

    signal activated

    radius: height / 2
    color: selected ? Theme.selectedFill : "transparent"

    Rectangle {
        objectName: "entryHighlight"
        anchors.fill: parent
        radius: parent.radius
        color: "transparent"
    }

    IconGlyph {
        objectName: "entryIcon"
        x: entry.labelsShown ? 16 : (entry.width - width) / 2
        width: 16
        height: entry.height
        glyph: entry.glyph
        color: entry.selected ? Theme.selectedContent : Theme.textSecondary
    }

    Loader {
        active: entry.labelsShown
        x: 44
        width: Math.max(0, entry.width - 44)
        height: entry.height
        sourceComponent: Text {
            objectName: "entryLabel"
            text: entry.label
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            color: entry.selected ? Theme.selectedContent : Theme.textSecondary
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
    }

    MouseArea {
        anchors.fill: parent
        enabled: !WindowBridge.modalOpen
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: entry.activated()
    }
}

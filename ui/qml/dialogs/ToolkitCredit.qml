import QtQuick
import Kestrune

// The panel that credits the window's toolkit: a 140 px about column (the toolkit's badge, its
// version and its web address, which a click opens) and the program's own credit sentence beside it,
// 150 px wide, on a dark rounded panel. It asks for exactly 308 px; more width stays empty on the right.
Rectangle {
    id: panel

    readonly property string heading: qsTr("Made with Qt")
    readonly property string creditLine: qsTr("This app's window is built with Qt.")
    readonly property real minimumHeight: Math.max(about.implicitHeight, creditText.implicitHeight) + 4

    implicitWidth: 2 + 140 + 2 + 150 + 14
    implicitHeight: minimumHeight
    radius: 16
    color: Theme.surfaceContainer

    Accessible.role: Accessible.Grouping
    Accessible.name: heading

    Item {
        id: about
        objectName: "toolkitAbout"

        readonly property string address: "https://www.qt.io/"

        x: 2
        y: 2
        width: 140
        height: Math.max(panel.height - 4, implicitHeight)
        implicitHeight: aboutText.y + aboutText.implicitHeight + 8

        // The toolkit's badge on its white ground, 212 × 97 scaled to 116 px wide.
        Rectangle {
            objectName: "toolkitLogo"
            x: 12
            y: 8
            width: 116
            height: 116 * 97 / 212
            radius: 10
            color: "#ffffff"
            Accessible.role: Accessible.Graphic
            Accessible.name: "#MadeWithQt"

            Rectangle {
                x: 7
                y: (parent.height - height) / 2
                width: 36
                height: 34
                radius: 6
                color: "#41cd52"

                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: "Qt"
                    font.pixelSize: 19
                    font.weight: 700
                    color: "#ffffff"
                    Accessible.ignored: true
                }
            }

            Text {
                textFormat: Text.PlainText
                x: 49
                y: 0
                width: parent.width - 53
                height: parent.height
                text: "MADE WITH\nQt"
                font.pixelSize: 9
                font.weight: 700
                color: "#222840"
                verticalAlignment: Text.AlignVCenter
                Accessible.ignored: true
            }
        }

        Text {
            textFormat: Text.PlainText
            id: aboutText
            objectName: "toolkitAboutText"
            x: 12
            y: 8 + 116 * 97 / 212 + 6
            width: 116
            text: "Qt " + DialogBridge.toolkitVersion + "\nwww.qt.io"
            font.pixelSize: 11
            color: Theme.textSecondary
            horizontalAlignment: Text.AlignHCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        MouseArea {
            objectName: "toolkitAboutTouch"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: DialogBridge.openLink(about.address)
        }
    }

    Text {
        textFormat: Text.PlainText
        id: creditText
        objectName: "toolkitCreditText"
        x: 144
        y: 2
        width: 150
        height: panel.height - 4
        text: panel.creditLine
        font.family: Typography.textFamily
        font.pixelSize: 12
        color: Theme.textSecondary
        wrapMode: Text.Wrap
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}

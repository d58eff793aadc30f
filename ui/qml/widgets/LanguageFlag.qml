import QtQuick

// The flag of the interface language, 20 × 14: the United States for English (and any code that is
// not Portuguese), Brazil for "pt", "pt_BR" and "pt-BR", compared exactly.
Rectangle {
    id: flag

    property string languageCode: "en"
    readonly property bool isPortuguese: languageCode === "pt" || languageCode === "pt_BR"
                                         || languageCode === "pt-BR"

    width: 20
    height: 14
    radius: 2
    color: "transparent"

    // The software renderer clips to rectangles only; the edge's rounded corners hide the rest.
    Item {
        objectName: "flagClip"
        anchors.fill: parent
        clip: true

        Loader {
            active: !flag.isPortuguese
            sourceComponent: usFlag
        }

        Loader {
            active: flag.isPortuguese
            sourceComponent: brazilFlag
        }
    }

    Rectangle {
        objectName: "flagEdge"
        anchors.fill: parent
        color: "transparent"
        radius: 2
        border.width: 1
        border.color: "#28ffffff"
    }

    Component {
        id: usFlag

        Rectangle {
            objectName: "usFlag"
            width: 20
            height: 14
            color: "#ffffff"

            Repeater {
                model: 7

                Rectangle {
                    required property int index
                    objectName: "flagStripe"
                    y: index * 14 / 7
                    width: 20
                    height: 2.5
                    color: Math.abs(index % 2) < 0.000001 ? "#b22234" : "#ffffff"
                }
            }

            Rectangle {
                objectName: "flagCanton"
                width: 9
                height: 8
                color: "#3c3b6e"
            }
        }
    }

    Component {
        id: brazilFlag

        Rectangle {
            objectName: "brazilFlag"
            width: 20
            height: 14
            color: "#009c3b"

            StrokedPath {
                objectName: "flagRhombus"
                width: 20
                height: 14
                viewboxWidth: 20
                viewboxHeight: 14
                fillColor: "#ffdf00"
                commands: "M10 1.68L18.4 7L10 12.32L1.6 7Z"
            }

            Rectangle {
                objectName: "flagDisc"
                x: 6.64
                y: 3.64
                width: 6.72
                height: 6.72
                radius: 3.36
                color: "#002776"
            }
        }
    }
}

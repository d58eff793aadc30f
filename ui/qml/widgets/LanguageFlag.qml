import QtQuick
import Kestrune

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

    // The software renderer clips to rectangles only, so the one piece that reaches each corner carries
    // the corner's radius in its own outline; a second antialiased piece there would darken the corner.
    Loader {
        active: !flag.isPortuguese
        sourceComponent: usFlag
    }

    Loader {
        active: flag.isPortuguese
        sourceComponent: brazilFlag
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

        Item {
            objectName: "usFlag"
            width: 20
            height: 14

            Repeater {
                // The first stripe starts beside the canton; the last ends at the flag's bottom edge.
                model: ["M9 0H18A2 2 0 0 1 20 2V2.5H9Z", "M0 0H20V2.5H0Z", "M0 0H20V2.5H0Z",
                    "M0 0H20V2.5H0Z", "M0 0H20V2.5H0Z", "M0 0H20V2.5H0Z",
                    "M0 0H20A2 2 0 0 1 18 2H2A2 2 0 0 1 0 0Z"]

                PathDrawing {
                    required property int index
                    required property string modelData
                    objectName: "flagStripe"
                    y: index * 14 / 7
                    width: 20
                    height: 2.5
                    viewboxWidth: 20
                    viewboxHeight: 2.5
                    commands: modelData
                    fillColor: index % 2 === 0 ? "#b22234" : "#ffffff"
                }
            }

            PathDrawing {
                objectName: "flagCanton"
                width: 9
                height: 8
                viewboxWidth: 9
                viewboxHeight: 8
                commands: "M2 0H9V8H0V2A2 2 0 0 1 2 0Z"
                fillColor: "#3c3b6e"
            }
        }
    }

    Component {
        id: brazilFlag

        Rectangle {
            objectName: "brazilFlag"
            width: 20
            height: 14
            radius: 2
            color: "#009c3b"

            PathDrawing {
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

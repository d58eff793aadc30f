import QtQuick
import Kestrune

// A health card: the header (icon and title, then the kind and the verdict at the right end), the
// note while there is one, and the facts two to a row. The whole card is one button; a click focuses
// it without the ring, Tab or code with it, and Space or Return activates it.
Rectangle {
    id: body

    property string iconKey
    property string cardTitle
    // A drive's or the memory's record: advice (the note), summary, kind, verdict, lines, tone.
    property var record: ({advice: "", summary: "", kind: "", verdict: "", title: "", lines: [], tone: 0})
    property bool compact: false
    property string accessibleName: cardTitle
    readonly property string accessibleDescription: record.summary
    readonly property bool focusRingVisible: focusScope.activeFocus && focusScope.keyboardFocus
    readonly property var lines: record.lines ?? []
    // Facts stand two to a row, each cell as wide as its own label, value and note but never below the
    // floor (none in the compact window), the right one 20 px after the left, so the cells of different
    // rows need not line up. A pair wider than the row stands one fact to a line, so no fact is cut.
    readonly property real factFloor: compact ? 0 : 170
    readonly property real factRowWidth: width - 40
    readonly property var factWidths: lines.map(line => Math.max(factFloor, factWidth(line)))
    readonly property var factLayout: factRowsOf(factWidths, factRowWidth)
    readonly property int factRows: factLayout.length
    readonly property string verdictLine: (record.kind.length > 0 ? record.kind + " · " : "")
                                          + record.verdict + ". " + record.advice
    readonly property real headerHeight: Math.max(20, heading.implicitHeight, verdictText.implicitHeight)
    readonly property real noteHeight: note.item ? note.item.height : 0
    readonly property real preferredHeight: 12 + headerHeight + noteHeight + 6 + 20 * factRows + 14

    signal infoClicked

    function toneColour(tone) {
        const tones = [Theme.text, Theme.textSecondary, Theme.toneGood, Theme.toneWarn, Theme.toneBad];
        return tones[tone] ?? Theme.text;
    }
    function textWidth(metrics, text) {
        return text.length > 0 ? Math.ceil(metrics.advanceWidth(text)) : 0;
    }
    // A fact's single-line width: label, value and note, 8 px apart.
    function factWidth(line) {
        const note = line.note ?? "";
        return textWidth(factRegular, line.label) + 8 + textWidth(factStrong, line.value)
               + (note.length > 0 ? 8 + textWidth(factRegular, note) : 0);
    }
    // The line indices of each row: pairs in order, a pair that does not fit split in two.
    function factRowsOf(widths, rowWidth) {
        const rows = [];
        for (let i = 0; i < widths.length; i += 2) {
            if (i + 1 >= widths.length)
                rows.push([i]);
            else if (widths[i] + 20 + widths[i + 1] <= rowWidth)
                rows.push([i, i + 1]);
            else
                rows.push([i], [i + 1]);
        }
        return rows;
    }
    // An assistive technology's press opens the details as a click does.
    // A focus request for the control, which shows the ring.
    function takeFocus() {
        Keeper.request(focusScope);
    }
    function activate() {
        infoClicked();
    }

    implicitHeight: preferredHeight
    color: Theme.surfaceContainer
    radius: 28

    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.description: accessibleDescription

    Rectangle {
        objectName: "healthStateLayer"
        anchors.fill: parent
        radius: 28
        color: {
            const alpha = touch.pressed ? 0.10 : touch.containsMouse ? 0.08
                                                : body.focusRingVisible ? 0.10 : 0;
            return Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, alpha);
        }

        Behavior on color {
            ColorAnimation {
                duration: Motion.stateDuration
                easing.type: Easing.Linear
            }
        }
    }

    Item {
        objectName: "healthVerdictBlock"
        anchors.fill: parent
        Accessible.role: Accessible.Grouping
        Accessible.name: body.cardTitle
        Accessible.description: body.verdictLine

        CardTitle {
            id: heading
            objectName: "healthHeading"
            x: 20
            y: 12
            width: Math.max(body.width - 40 - 12 - verdictGroup.width, 0)
            height: body.headerHeight
            icon: body.iconKey
            text: body.cardTitle
        }

        Item {
            id: verdictGroup
            objectName: "healthVerdictGroup"
            width: (kindPrefix.item ? kindPrefix.item.implicitWidth : 0) + verdictText.implicitWidth
            x: body.width - 20 - width
            y: 12
            height: body.headerHeight

            Loader {
                id: kindPrefix
                objectName: "healthKindPrefix"
                active: body.record.kind.length > 0
                x: 0
                sourceComponent: Text {
                    textFormat: Text.PlainText
                    width: implicitWidth
                    height: body.headerHeight
                    text: body.record.kind + " · "
                    font.family: Typography.textFamily
                    font.pixelSize: 15
                    font.weight: 600
                    color: Theme.text
                    verticalAlignment: Text.AlignVCenter
                    Accessible.ignored: true
                }
            }

            Text {
                textFormat: Text.PlainText
                id: verdictText
                objectName: "healthVerdict"
                x: kindPrefix.item ? kindPrefix.item.implicitWidth : 0
                width: implicitWidth
                height: body.headerHeight
                text: body.record.verdict
                font.family: Typography.textFamily
                font.pixelSize: 15
                font.weight: 600
                color: body.toneColour(body.record.tone)
                verticalAlignment: Text.AlignVCenter
                Accessible.ignored: true
            }
        }

        Loader {
            id: note
            objectName: "healthCardNote"
            active: body.record.advice.length > 0
            x: 20
            y: 12 + body.headerHeight
            sourceComponent: Text {
                textFormat: Text.PlainText
                width: body.width - 40
                height: implicitHeight
                text: body.record.advice
                font.family: Typography.textFamily
                font.pixelSize: 12
                color: Theme.textSecondary
                wrapMode: Text.WordWrap
                Accessible.ignored: true
            }
        }

        Repeater {
            model: body.factRows

            Item {
                id: factRow
                objectName: "healthFactRow"
                required property int index
                x: 20
                y: 12 + body.headerHeight + body.noteHeight + 6 + 20 * index
                width: body.width - 40
                height: 20

                Repeater {
                    model: 2

                    Item {
                        id: cell
                        objectName: "healthFactCell"
                        required property int index
                        readonly property var rowLines: body.factLayout[factRow.index] ?? []
                        readonly property int lineIndex: rowLines[index] ?? body.lines.length
                        readonly property var line: body.lines[lineIndex] ?? ({label: "", value: "", note: "", kind: 0})
                        readonly property string noteText: line.note ?? ""
                        readonly property real labelWidth: body.textWidth(factRegular, line.label)
                        readonly property real valueWidth: body.textWidth(factStrong, line.value)
                        // A hidden cell keeps the floor's place; a lone fact wider than the row is
                        // clipped at the row's end.
                        x: index === 0 ? 0 : (body.factWidths[rowLines[0]] ?? 0) + 20
                        width: Math.min(body.factWidths[lineIndex] ?? body.factFloor, body.factRowWidth)
                        height: 20
                        clip: true
                        visible: lineIndex < body.lines.length
                        Accessible.role: Accessible.StaticText
                        Accessible.name: line.label + ": " + line.value + (noteText.length > 0 ? " " + noteText : "")
                        Accessible.ignored: !visible

                        Text {
                            textFormat: Text.PlainText
                            objectName: "healthFactLabel"
                            x: 0
                            width: cell.labelWidth
                            height: 20
                            text: cell.line.label
                            font: factRegular.font
                            color: Theme.textSecondary
                            verticalAlignment: Text.AlignVCenter
                            Accessible.ignored: true
                        }

                        Text {
                            textFormat: Text.PlainText
                            objectName: "healthFactValue"
                            x: cell.labelWidth + 8
                            width: cell.valueWidth
                            height: 20
                            text: cell.line.value
                            font: factStrong.font
                            color: body.toneColour(cell.line.kind)
                            verticalAlignment: Text.AlignVCenter
                            Accessible.ignored: true
                        }

                        Loader {
                            objectName: "healthFactNote"
                            active: cell.noteText.length > 0
                            x: cell.labelWidth + 8 + cell.valueWidth + 8
                            sourceComponent: Text {
                                textFormat: Text.PlainText
                                width: body.textWidth(factRegular, text)
                                height: 20
                                text: cell.noteText
                                font: factRegular.font
                                color: Theme.textSecondary
                                verticalAlignment: Text.AlignVCenter
                                Accessible.ignored: true
                            }
                        }
                    }
                }
            }
        }
    }

    FontMetrics {
        id: factRegular
        font.family: Typography.textFamily
        font.pixelSize: 13
    }

    FontMetrics {
        id: factStrong
        font.family: Typography.textFamily
        font.pixelSize: 13
        font.weight: 600
    }

    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            Keeper.click(focusScope);
            body.infoClicked();
        }
    }

    FocusOriginScope {
        id: focusScope
        objectName: "healthFocus"
        anchors.fill: parent
        activeFocusOnTab: true
        Keys.onPressed: event => {
            event.accepted = event.text === " " || event.text === "\r" || event.text === "\n";
            if (event.accepted)
                body.infoClicked();
        }
    }

    Loader {
        objectName: "healthCardFocusRing"
        active: body.focusRingVisible
        sourceComponent: FocusRing {
            x: -5
            y: -5
            width: body.width + 10
            height: body.height + 10
            targetRadius: 28
        }
    }
}

import QtQuick
import Kestrune

// One live reading: the header, the value or its notice, the caption or the legend lines, and the
// chart, which takes the height left. Each slot holds exactly one of its two parts, chosen from the
// record; a text counts as empty only when it has no characters.
Rectangle {
    id: card

    property string title
    property string iconKey
    property string iconGlyph
    // Typed, the fields below are read by compiled code rather than through a script copy of the record.
    property monitorCardData record
    // The chart's own record, written apart from the texts: a tick that moves only one of them wakes
    // only what reads it. Typed, it reaches the chart's painted item as it stands, not as a script copy.
    property monitorChartData chart
    property bool accent: false

    // The record's fields, taken from a new record by one handler rather than by a binding each, and
    // changed only where they differ: the parts follow these, so a part whose field kept its text is not
    // evaluated again when the others change every second.
    property string valueText
    property string unitText
    property string noteText
    property string detailText
    property string firstLineText
    property string secondLineText
    property string chartLabelText
    property int tone
    property bool showChart

    readonly property real innerWidth: width - 44
    readonly property color secondaryColor: accent ? Theme.onPrimaryContainer : Theme.textSecondary
    readonly property color strongColor: accent ? Theme.white : Theme.text
    readonly property bool hasMessage: noteText.length > 0
    readonly property bool hasLegend: firstLineText.length > 0
    // Read off the record as a whole rather than off the fields the handler stores one by one: a record
    // that changes several of them is announced once, with its new texts only.
    readonly property string accessibleText: (record.note.length > 0 ? record.note : record.value + record.unit)
                                             + ". " + (record.firstLine.length > 0
                                                       ? record.firstLine + ". " + record.secondLine
                                                       : record.detail)

    // The column's cells from the top padding down; the last slot takes what is left above the
    // bottom padding, the chart at least 40 px.
    readonly property real valueTop: header.y + header.height + 2
    readonly property real valueHeight: hasMessage ? (messagePart.item ? messagePart.item.height : 0) : 36
    readonly property real captionTop: valueTop + valueHeight + 2
    readonly property real captionHeight: hasLegend ? (secondLineText.length > 0 ? 32 : 16)
                                                    : (captionPart.item ? captionPart.item.height : 0)
    readonly property real chartTop: captionTop + captionHeight + 6
    readonly property real chartHeight: Math.max(height - 14 - chartTop, showChart ? 40 : 0)
    // The height its content takes with the chart at its smallest and the reading and caption slots at
    // their fullest (a two-line legend), so that the first readings, which fill them, leave the page still.
    readonly property real neededHeight: valueTop + Math.max(valueHeight, 36) + 2 + Math.max(captionHeight, 32)
                                         + 6 + 40 + 14

    color: accent ? Theme.primaryContainer : Theme.surfaceContainer
    radius: 28
    clip: true

    onRecordChanged: {
        // var, not const: a handler with a block scope is left to the script engine, not compiled.
        var taken = record;
        valueText = taken.value;
        unitText = taken.unit;
        noteText = taken.note;
        detailText = taken.detail;
        firstLineText = taken.firstLine;
        secondLineText = taken.secondLine;
        chartLabelText = taken.chartLabel;
        tone = taken.tone;
        showChart = taken.showChart;
    }

    Accessible.role: Accessible.Grouping
    Accessible.name: title
    Accessible.description: accessibleText

    // The card's colour again, square inside the rounded corners: an opaque fill the renderer stops at,
    // so what a tick redraws in the card is not carried on to what lies beneath it. It reaches down past
    // the marker of a reading on the chart's baseline, which overhangs the chart.
    Rectangle {
        objectName: "cardBacking"
        x: 14
        y: 8
        width: Math.max(card.width - 28, 0)
        height: Math.max(card.height - 16, 0)
        color: card.color
    }

    CardTitle {
        id: header
        objectName: "metricHeader"
        x: 22
        y: 16
        width: card.innerWidth
        height: implicitHeight
        text: card.title
        icon: card.iconKey
        glyph: card.iconGlyph
        color: card.secondaryColor
        wrap: true
    }

    Loader {
        id: valuePart
        objectName: "metricValuePart"
        active: !card.hasMessage
        x: 22
        y: card.valueTop
        sourceComponent: ValueTile {
            width: Math.max(card.innerWidth, numberWidth)
            rowHeight: 36
            valueFontSize: 32
            value: card.valueText
            unit: card.unitText
            valueColor: card.strongColor
            unitColor: card.secondaryColor
        }
    }

    Loader {
        id: messagePart
        objectName: "metricMessagePart"
        active: card.hasMessage
        x: 22
        y: card.valueTop
        sourceComponent: Text {
            textFormat: Text.PlainText
            width: card.innerWidth
            height: Math.ceil(implicitHeight)
            text: card.noteText
            font.family: Typography.textFamily
            font.pixelSize: 15
            font.weight: 600
            color: card.strongColor
            wrapMode: Text.WordWrap
            Accessible.ignored: true
        }
    }

    Loader {
        id: captionPart
        objectName: "metricCaptionPart"
        active: !card.hasLegend
        x: 22
        y: card.captionTop
        sourceComponent: Text {
            textFormat: Text.PlainText
            width: card.innerWidth
            height: Math.ceil(implicitHeight)
            text: card.detailText
            font.family: Typography.textFamily
            font.pixelSize: 12
            color: card.tone === 1 ? Theme.toneGood : card.tone === 2 ? Theme.toneWarn : card.secondaryColor
            wrapMode: Text.WordWrap
            Accessible.ignored: true
        }
    }

    Loader {
        objectName: "metricLegendPart"
        active: card.hasLegend
        x: 22
        y: card.captionTop
        sourceComponent: Item {
            width: card.innerWidth
            height: card.captionHeight

            ChartLegendLine {
                objectName: "metricFirstLegend"
                x: 0
                y: 0
                width: card.innerWidth
                text: card.firstLineText
                textColor: card.secondaryColor
                fillColor: card.color
            }

            Loader {
                objectName: "metricSecondLegendPart"
                active: card.secondLineText.length > 0
                x: 0
                y: 16
                sourceComponent: ChartLegendLine {
                    width: card.innerWidth
                    text: card.secondLineText
                    textColor: card.secondaryColor
                    fillColor: card.color
                    secondary: true
                }
            }
        }
    }

    Loader {
        objectName: "chartPanelPart"
        active: card.showChart
        x: 22
        y: card.chartTop
        sourceComponent: LiveChart {
            width: card.innerWidth
            height: card.chartHeight
            label: card.chartLabelText
            chart: card.chart
            accent: card.accent
        }
    }

    Loader {
        objectName: "metricChartFiller"
        active: !card.showChart
        x: 22
        y: card.chartTop
        sourceComponent: Item {
            width: card.innerWidth
            height: card.chartHeight
        }
    }
}

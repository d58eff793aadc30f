import QtQuick
import Kestrune

// "Step {step} of {total}" at the start of the progress card's step line, in white semibold; the
// rest of the line is the card's own text. The line as a whole is read out by the card.
Text {
    textFormat: Text.PlainText
    text: HomeBridge.progressStepText
    color: Theme.white
    font.family: Typography.textFamily
    font.pixelSize: 14
    font.weight: 600
    wrapMode: Text.NoWrap
    Accessible.ignored: true
}

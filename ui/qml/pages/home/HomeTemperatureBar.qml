import QtQuick
import Kestrune

// The graphics temperature on a fixed 0 to 100 °C scale: an 8 px track from cool blue to hot red and
// a marker whose centre follows the reading but stays 7 px inside both ends.
Item {
    id: bar

    property real temperature
    readonly property real markerX: {
        const f = isNaN(temperature) ? 1 : Math.min(Math.max(temperature / 100, 0), 1);
        return Math.max(Math.min(f * width, width - 7), 7) - 7;
    }

    height: 16

    Rectangle {
        objectName: "temperatureTrack"
        x: 0
        y: 4
        width: bar.width
        height: 8
        radius: 4
        border.width: 0
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Theme.temperatureCool }
            GradientStop { position: 0.55; color: Theme.temperatureMild }
            GradientStop { position: 0.78; color: Theme.temperatureWarm }
            GradientStop { position: 1; color: Theme.temperatureHot }
        }
    }

    Rectangle {
        objectName: "temperatureMarker"
        x: bar.markerX
        y: 0
        width: 14
        height: 16
        radius: 7
        color: Theme.text
        border.width: 3
        border.color: Theme.surfaceContainer
    }
}

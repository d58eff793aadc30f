import QtQuick
import Kestrune

// A coarse meter: equal rounded segments, the first `value` of them lit. A bar made while animations
// are on uncovers its lit segments from the left, one per step; afterwards changes show at once.
Item {
    id: bar

    property int count: 12
    property int value: 0
    property real gap: 4
    property real radius: 4
    property color emptyColor: Theme.surfaceContainerHighest

    readonly property real segmentWidth: (width - (count - 1) * gap) / Math.max(count, 1)
    property int revealed: 1000

    height: 12

    Component.onCompleted: {
        if (!Motion.animationsEnabled)
            return;
        revealed = 0;
        sweep.running = true;
    }

    Timer {
        id: sweep
        objectName: "sweepTimer"
        interval: Motion.stepInterval
        repeat: true
        running: false
        onTriggered: {
            bar.revealed = Math.min(bar.revealed + 1, 2147483647);
            if (bar.revealed < bar.count)
                return;
            bar.revealed = 1000;
            running = false;
        }
    }

    Repeater {
        model: Math.max(bar.count, 0)

        Rectangle {
            objectName: "segment"
            x: index * (bar.segmentWidth + bar.gap)
            y: 0
            width: bar.segmentWidth
            height: bar.height
            radius: bar.radius
            color: index < bar.value && index < bar.revealed ? Theme.primary : bar.emptyColor
        }
    }
}

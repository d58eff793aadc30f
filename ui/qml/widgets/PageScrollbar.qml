import QtQuick
import Kestrune

// A page's scrollbar: a 4 px thumb 8 px in from the scroll region's right edge unless the host sets
// another inset, no track. It follows the view's offset and can be dragged; it lightens while the
// pointer is over it or holds it. The host gives the region's sizes and the view whose offset it shows
// and moves. The drag is measured in the bar's own frame, which stays put while the thumb moves, so the
// thumb keeps up with the pointer.
Item {
    id: bar

    property Flickable view
    property real viewportHeight
    property real scrollAreaWidth
    property real contentHeight
    property real thumbLength
    property real scrollRange
    // From the region's right edge to the thumb's left edge.
    property real thumbInset: 12
    property real dragStartOffset: 0

    // The view's contentY runs the other way from the scroll offset.
    readonly property real offset: view ? -view.contentY : 0

    Rectangle {
        objectName: "scrollThumb"
        x: bar.scrollAreaWidth - bar.thumbInset
        y: PageScroll.thumbTop(bar.viewportHeight, bar.thumbLength, bar.scrollRange, bar.offset)
        width: 4
        height: bar.thumbLength
        radius: 2
        color: drag.pressed || drag.containsMouse ? Theme.outline : Theme.outlineVariant

        Behavior on color {
            ColorAnimation {
                duration: Motion.stateDuration
                easing.type: Easing.Linear
            }
        }

        MouseArea {
            id: drag
            objectName: "scrollDrag"
            x: -6
            y: 0
            width: 16
            height: bar.thumbLength
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            // Where the press was, in the scroll region, since the area moves with the thumb.
            property real pressY: 0

            onPressed: mouse => {
                bar.dragStartOffset = bar.offset;
                pressY = mapToItem(bar, mouse.x, mouse.y).y;
            }
            onPositionChanged: mouse => {
                if (!pressed || !bar.view)
                    return;
                const delta = mapToItem(bar, mouse.x, mouse.y).y - pressY;
                bar.view.contentY = -PageScroll.thumbDragOffset(bar.offset, bar.dragStartOffset, delta,
                                                                bar.viewportHeight, bar.thumbLength,
                                                                bar.scrollRange);
            }
        }
    }
}

import QtQuick
import Kestrune

// One page's layer in the page area: it fades in while its page is shown and out when another one is,
// and its page stays drawn until the fade has all but ended. The page lives as long as the window.
Item {
    id: layer

    property bool shown: false
    default property alias page: frame.data

    opacity: shown ? 1 : 0

    Behavior on opacity {
        enabled: Motion.animationsEnabled

        NumberAnimation {
            duration: Motion.quickDuration
            easing.type: Easing.Linear
        }
    }

    Item {
        objectName: "visibilityClip"
        visible: layer.shown || layer.opacity > 0.01

        Item {
            id: frame
            objectName: "pageFrame"
            width: layer.width
            height: layer.height
        }
    }
}

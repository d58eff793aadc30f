import QtQuick
import Kestrune

// One page's layer in the page area: it fades in while its page is shown and out when another one is,
// and its page stays drawn until the fade has all but ended. The page is made the first time it is
// shown in a window on screen, and then lives as long as the window. The page is named by its file, so
// its markup's types are loaded only when it is made. While a dialog is shown the page takes no input
// by any road: it and everything in it is disabled. A page being left is disabled at once, so no Tab
// lands on its controls while it fades; its holder is not, so keys the program put there stay until
// the page is gone and the keeper moves them to the shown one.
Item {
    id: layer

    property bool shown: false
    property url page
    // The window's keeper: the holder rings while it has the keys and the last input was a key.
    property FocusKeeper keeper
    // Where the program puts the keys on this page: outside the Tab chain, named by the page's title.
    readonly property Item holder: pageHolder
    // Set once the page is wanted; from then on the page exists.
    property bool made: false
    readonly property bool wanted: shown && Window.visibility !== Window.Hidden

    opacity: shown ? 1 : 0
    enabled: !WindowBridge.modalOpen

    onWantedChanged: if (wanted) made = true
    onMadeChanged: makePage()
    Component.onCompleted: {
        if (wanted) made = true;
        makePage();
    }

    function makePage() {
        if (!made || frame.children.length !== 0)
            return;
        const component = Qt.createComponent(page);
        if (component.status !== Component.Ready) {
            console.warn("The page " + page + " couldn't be made: " + component.errorString());
            return;
        }
        component.createObject(frame, {
            width: Qt.binding(() => frame.width),
            height: Qt.binding(() => frame.height)
        });
    }

    Behavior on opacity {
        enabled: Motion.animationsEnabled

        NumberAnimation {
            duration: Motion.quickDuration
            easing.type: Easing.Linear
        }
    }

    Item {
        id: clip
        objectName: "visibilityClip"
        visible: layer.shown || layer.opacity > 0.01

        // Before the page in the tree, so a Tab from here goes to the page's first control.
        Item {
            id: pageHolder
            objectName: "pageHolder"
            width: layer.width
            height: layer.height
            Accessible.role: Accessible.Pane
            Accessible.name: frame.children.length > 0 && frame.children[0].pageTitle !== undefined
                             ? frame.children[0].pageTitle : ""

            Loader {
                active: pageHolder.activeFocus && layer.keeper !== null && layer.keeper.keyInput
                sourceComponent: FocusRing {
                    objectName: "pageHolderRing"
                    x: -3
                    y: -3
                    width: pageHolder.width + 6
                    height: pageHolder.height + 6
                    targetRadius: 8
                }
            }
        }

        // A page out of sight leaves the window: the software renderer walks and lists every node in the
        // window in every frame, drawn or not.
        Item {
            id: frame
            objectName: "pageFrame"
            parent: clip.visible ? clip : null
            visible: clip.visible
            enabled: layer.shown
            width: layer.width
            height: layer.height
        }
    }
}

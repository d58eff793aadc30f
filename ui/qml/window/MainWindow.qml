import QtQuick
import Kestrune

// The main window: the sidebar on the left and, to its right, the seven page layers stacked in the
// page area, one shown at a time. Every position is an explicit binding so that it can be checked.
Window {
    id: window

    // Written by the shell, together: the sidebar shows icons only; the change is animated.
    property bool sidebarCollapsed: false
    property bool sidebarAnimated: false
    // Written by the shell's language texts.
    property string languageName: "English"
    property string languageLabel
    property string languageDescription

    property real sidebarWidth: sidebarCollapsed ? 56 : 256
    // A collapsing sidebar keeps its labels until it is almost narrow; the clip cuts them meanwhile.
    readonly property bool sidebarLabelsShown: !sidebarCollapsed || sidebarWidth > 57
    readonly property real sidebarInset: sidebarLabelsShown ? 12 : 8
    readonly property real navEntryWidth: sidebarWidth - 2 * sidebarInset
    readonly property real listEntryHeight: sidebarLabelsShown ? 48 : 40
    readonly property real navListHeight: 5 * listEntryHeight + 4 * 4

    readonly property bool homePageShown: WindowBridge.currentPage === 0 && !WindowBridge.resultsShown
    readonly property bool resultsPageShown: WindowBridge.currentPage === 0 && WindowBridge.resultsShown
    readonly property real contentX: sidebarWidth + (WindowBridge.compactLayout ? 2 : 4)
    readonly property real contentY: WindowBridge.compactLayout ? 14 : 18
    readonly property real contentWidth: width - contentX - (WindowBridge.compactLayout ? 16 : 20)
    readonly property real contentHeight: height - (WindowBridge.compactLayout ? 14 + 16 : 18 + 20)

    signal pageChanged(int page)
    signal showPrivacyNotice
    signal switchLanguage
    signal toggleSidebar
    signal resized(real width, real height)

    // True while a sidebar tab asks for its page: that switch leaves the keys on the tab.
    property bool sidebarSwitching: false

    function shownLayer() {
        const layers = [homeLayer, resultLayer, startupLayer, monitorLayer, appsLayer, fixitLayer,
                        advancedLayer];
        return layers.find(layer => layer.shown) || null;
    }
    // Keys the program must move go to the shown page itself, which does nothing on Space or Return;
    // a dialog keeps them while it is open.
    function holdShownPage() {
        const layer = shownLayer();
        if (layer && !WindowBridge.modalOpen)
            keeper.hold(layer.holder);
    }
    // A page opened from the sidebar leaves the keys on its tab, where the user put them; opened by any
    // other road it has them itself, so none stay on the page it left.
    function pageShown(fromSidebar) {
        if (!fromSidebar)
            holdShownPage();
    }
    // A run's results take the keys when they replace the Home page on screen; over another page the
    // keys stay where they are.
    function resultsShown() {
        if (resultsPageShown)
            holdShownPage();
    }
    function openFromSidebar(page) {
        sidebarSwitching = true;
        pageChanged(page);
        sidebarSwitching = false;
    }

    onWidthChanged: resized(width, height)
    onHeightChanged: resized(width, height)
    // At start the keys are on the Home page itself, without a ring until the keyboard is used.
    Component.onCompleted: Qt.callLater(holdShownPage)

    FocusKeeper {
        id: keeper
        window: window
        onKeysLost: window.holdShownPage()
    }

    Connections {
        target: WindowBridge
        function onCurrentPageChanged() {
            Qt.callLater(window.pageShown, window.sidebarSwitching);
        }
        function onResultsShownChanged() {
            if (WindowBridge.resultsShown)
                Qt.callLater(window.resultsShown);
        }
    }

    title: "Kestrune"
    width: 1220
    height: 740
    minimumWidth: 1000
    minimumHeight: 640
    color: Theme.windowBackground

    Behavior on sidebarWidth {
        enabled: window.sidebarAnimated && Motion.animationsEnabled

        NumberAnimation {
            duration: 200
            easing.type: Easing.Bezier
            easing.bezierCurve: [0.33, 1, 0.68, 1, 1, 1]
        }
    }

    // A window started hidden to the notification area makes its sidebar when it is first shown, so
    // no text is laid out that no one sees; from then on the sidebar lives as long as the window. A
    // window loaded not hidden makes it at once: its first value is a change too.
    readonly property bool sidebarWanted: !WindowBridge.windowHidden
    property bool sidebarMade: false
    onSidebarWantedChanged: if (sidebarWanted) sidebarMade = true

    Loader {
        objectName: "sidebarSlot"
        active: window.sidebarMade
        width: window.sidebarWidth
        height: window.height
        sourceComponent: sidebarComponent
    }

    // Like the pages, the sidebar takes no input by any road while a dialog is shown.
    Component {
        id: sidebarComponent

        Item {
            id: sidebar
            objectName: "sidebar"
            // The three bottom entries stand on the bottom padding, or on the administrator badge when it
            // is there; the filler takes what is left above them.
            readonly property real bottomEntriesY: window.height - 12 - 3 * 40 - 2 * 4 - (adminBadge.item ? 4 + adminBadge.height : 0)

            width: window.sidebarWidth
            height: window.height
            enabled: !WindowBridge.modalOpen

            Item {
                objectName: "sidebarClip"
                width: parent.width
                height: parent.height
                clip: true

                Item {
                    objectName: "sidebarHeader"
                    x: window.sidebarInset
                    y: 12
                    width: window.navEntryWidth
                    height: 48

                    Item {
                        objectName: "toggleCell"
                        width: 40
                        height: 48

                        NavToggleButton {
                            objectName: "sidebarToggle"
                            y: 4
                            icon: "\ue700"
                            enabled: !WindowBridge.modalOpen
                            accessibleName: window.sidebarCollapsed ? qsTr("Expand navigation")
                                                                    : qsTr("Collapse navigation")
                            onClicked: window.toggleSidebar()
                        }
                    }

                    Loader {
                        objectName: "headerMarkCell"
                        active: window.sidebarLabelsShown
                        x: 50
                        width: 24
                        height: 48
                        // The software renderer leaves pieces of a path behind where a shrinking clip takes
                        // them away, so the mark fades out before the collapsing edge reaches it.
                        opacity: Math.max(0, Math.min(1, (window.sidebarWidth - window.sidebarInset - x - width) / width))
                        sourceComponent: SidebarHeaderMark {}
                    }

                    Loader {
                        objectName: "headerTitleCell"
                        active: window.sidebarLabelsShown
                        x: 84
                        width: Math.max(0, window.navEntryWidth - 84)
                        height: 48
                        sourceComponent: Text {
                            textFormat: Text.PlainText
                            objectName: "sidebarHeaderTitle"
                            text: "Kestrune"
                            elide: Text.ElideRight
                            verticalAlignment: Text.AlignVCenter
                            color: Theme.text
                            font.family: Typography.displayFamily
                            font.pixelSize: 16
                            font.weight: Font.DemiBold
                        }
                    }
                }

                Item {
                    objectName: "sidebarGap"
                    x: window.sidebarInset
                    y: 64
                    width: window.navEntryWidth
                    height: 4
                }

                Item {
                    objectName: "navList"
                    Accessible.role: Accessible.PageTabList
                    x: window.sidebarInset
                    y: 72
                    width: window.navEntryWidth
                    height: window.navListHeight

                    Repeater {
                        model: [
                            { page: 0, glyph: "\ue80f", label: qsTr("Home") },
                            { page: 1, glyph: "\ue945", label: qsTr("Startup apps") },
                            { page: 2, glyph: "\ue9d9", label: qsTr("Live monitor") },
                            { page: 3, glyph: "\ue71d", label: qsTr("Apps & updates") },
                            { page: 4, glyph: "\ue90f", label: qsTr("Fix-it tools") }
                        ]

                        NavEntry {
                            required property var modelData
                            required property int index
                            objectName: "navEntry" + modelData.page
                            y: index * (window.listEntryHeight + 4)
                            width: window.navEntryWidth
                            height: window.listEntryHeight
                            page: modelData.page
                            glyph: modelData.glyph
                            label: modelData.label
                            labelsShown: window.sidebarLabelsShown
                            onOpened: window.openFromSidebar(modelData.page)
                        }
                    }
                }

                Item {
                    objectName: "sidebarFiller"
                    x: window.sidebarInset
                    y: 72 + window.navListHeight + 4
                    width: window.navEntryWidth
                    height: Math.max(0, sidebar.bottomEntriesY - 4 - y)
                }

                NavEntry {
                    objectName: "navEntry5"
                    x: window.sidebarInset
                    y: sidebar.bottomEntriesY
                    width: window.navEntryWidth
                    height: 40
                    page: 5
                    glyph: "\ue713"
                    label: qsTr("Advanced settings")
                    labelsShown: window.sidebarLabelsShown
                    onOpened: window.openFromSidebar(5)
                }

                NavEntry {
                    objectName: "privacyEntry"
                    x: window.sidebarInset
                    y: sidebar.bottomEntriesY + 44
                    width: window.navEntryWidth
                    height: 40
                    glyph: "\ue72e"
                    label: qsTr("Privacy & license")
                    labelsShown: window.sidebarLabelsShown
                    onOpened: window.showPrivacyNotice()
                }

                NavEntry {
                    id: languageEntry
                    objectName: "languageEntry"
                    x: window.sidebarInset
                    y: sidebar.bottomEntriesY + 88
                    width: window.navEntryWidth
                    height: 40
                    iconAndLabel: false
                    labelsShown: window.sidebarLabelsShown
                    accessibleName: window.languageLabel
                    accessibleDescription: window.languageDescription
                    onOpened: window.switchLanguage()

                    // An empty label in the entry row's place: the language is spoken by the caption.
                    Loader {
                        active: window.sidebarLabelsShown
                        x: 16
                        width: Math.max(0, languageEntry.width - 16)
                        height: 40
                        sourceComponent: Text {
                            textFormat: Text.PlainText
                            objectName: "languageLabel"
                            text: ""
                            elide: Text.ElideRight
                            verticalAlignment: Text.AlignVCenter
                            color: Theme.textSecondary
                            font.family: Typography.textFamily
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                        }
                    }

                    Item {
                        objectName: "flagCell"
                        x: window.sidebarLabelsShown ? 14 : 10
                        width: 20
                        height: 40

                        LanguageFlag {
                            objectName: "languageFlag"
                            y: 13
                            languageCode: WindowBridge.languageCode
                        }
                    }

                    Loader {
                        active: window.sidebarLabelsShown
                        x: 44
                        width: Math.max(0, languageEntry.width - 44)
                        height: 40
                        sourceComponent: Text {
                            textFormat: Text.PlainText
                            objectName: "languageCaption"
                            text: window.languageName
                            elide: Text.ElideRight
                            verticalAlignment: Text.AlignVCenter
                            color: Theme.textSecondary
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                        }
                    }
                }

                // Below the language entry while running elevated and wide; the filler gives up its room.
                Loader {
                    id: adminBadge
                    objectName: "adminBadgeSlot"
                    active: WindowBridge.elevated && window.sidebarLabelsShown
                    x: window.sidebarInset
                    y: window.height - 12 - height
                    width: window.navEntryWidth
                    height: item ? item.implicitHeight : 0
                    sourceComponent: Item {
                        objectName: "adminBadge"
                        implicitHeight: badgeText.implicitHeight + 6

                        Text {
                            textFormat: Text.PlainText
                            id: badgeText
                            objectName: "adminBadgeText"
                            x: 12
                            y: 6
                            width: Math.max(0, parent.width - 12)
                            height: Math.max(0, parent.height - 6)
                            text: qsTr("Running as administrator")
                            elide: Text.ElideRight
                            color: Theme.textSecondary
                            font.pixelSize: 12
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                }
            }
        }
    }

    PageLayer {
        id: homeLayer
        objectName: "homeLayer"
        x: window.contentX
        y: window.contentY
        width: window.contentWidth
        height: window.contentHeight
        keeper: keeper
        shown: window.homePageShown
        page: "../pages/home/HomePage.qml"
    }

    PageLayer {
        id: resultLayer
        objectName: "resultLayer"
        x: window.contentX
        y: window.contentY
        width: window.contentWidth
        height: window.contentHeight
        keeper: keeper
        shown: window.resultsPageShown
        page: "../pages/result/ResultPage.qml"
    }

    PageLayer {
        id: startupLayer
        objectName: "startupLayer"
        x: window.contentX
        y: window.contentY
        width: window.contentWidth
        height: window.contentHeight
        keeper: keeper
        shown: WindowBridge.currentPage === 1
        page: "../pages/startup/StartupPage.qml"
    }

    PageLayer {
        id: monitorLayer
        objectName: "monitorLayer"
        x: window.contentX
        y: window.contentY
        width: window.contentWidth
        height: window.contentHeight
        keeper: keeper
        shown: WindowBridge.currentPage === 2
        page: "../pages/monitor/LiveMonitorPage.qml"
    }

    PageLayer {
        id: appsLayer
        objectName: "appsLayer"
        x: window.contentX
        y: window.contentY
        width: window.contentWidth
        height: window.contentHeight
        keeper: keeper
        shown: WindowBridge.currentPage === 3
        page: "../pages/apps/AppsPage.qml"
    }

    PageLayer {
        id: fixitLayer
        objectName: "fixitLayer"
        x: window.contentX
        y: window.contentY
        width: window.contentWidth
        height: window.contentHeight
        keeper: keeper
        shown: WindowBridge.currentPage === 4
        page: "../pages/fixit/FixItPage.qml"
    }

    PageLayer {
        id: advancedLayer
        objectName: "advancedLayer"
        x: window.contentX
        y: window.contentY
        width: window.contentWidth
        height: window.contentHeight
        keeper: keeper
        shown: WindowBridge.currentPage === 5
        page: "../pages/advanced/AdvancedPage.qml"
    }
}

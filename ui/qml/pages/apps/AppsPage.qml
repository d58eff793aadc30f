import QtQuick
import Kestrune

// The Apps & updates page: the header, and below it one scrolling column of the App Installer notice,
// the updates heading, the status line with its check and update-all buttons, the page's error box,
// the updates, the show-all link, the popular apps heading with the search field, the popular apps or
// the note that none match, and the two closing notes. The blocks that depend on the bridge exist only
// while AppsBridge asks for them; they stack 8 px apart with 8 px below the last. Everything shown
// comes from AppsBridge; the scroll offset and the search text live there too, so both outlast the
// page being hidden. The body scrolls by the wheel and the scrollbar, never by dragging the content,
// and brings a control that takes the keyboard focus into view. The main window gives the page its size.
Item {
    id: page
    // What the page holder is called when the keys are on the page itself.
    readonly property string pageTitle: header.title
    objectName: "appsPage"

    readonly property real pageWidth: width
    readonly property real visibleHeight: Math.max(0, height - header.height)
    readonly property real scrollWidth: pageWidth + WindowBridge.contentInset

    readonly property bool noticeShown: AppsBridge.showInstallerNotice
    readonly property bool checkShown: AppsBridge.showCheckBar
    readonly property bool updateAllShown: AppsBridge.showUpdateAll
    readonly property bool errorShown: AppsBridge.showError
    readonly property bool updatesShown: AppsBridge.showUpdates
    readonly property bool linkShown: AppsBridge.showAllLink
    readonly property bool popularShown: AppsBridge.showPopular
    readonly property bool emptyShown: AppsBridge.showEmptyNote

    // The status row: the text takes what the two bars leave; the row is as high as its tallest cell.
    readonly property real checkWidth: checkBar.item ? checkBar.item.buttonWidth : 0
    readonly property real updateAllWidth: updateAllBar.item ? updateAllBar.item.buttonWidth : 0
    readonly property real statusTextWidth: Math.max(0, pageWidth - 8 - (checkShown ? 10 + checkWidth : 0)
                                                     - (updateAllShown ? 10 + updateAllWidth : 0))
    readonly property real statusHeight: Math.max(statusText.implicitHeight,
                                                  checkShown || updateAllShown ? 40 : 0)
    // The popular apps header: the search area takes what the heading leaves, never under 160 px.
    readonly property real searchAreaX: 8 + Math.ceil(popularHeading.implicitWidth) + 16
    readonly property real searchAreaWidth: Math.max(160, pageWidth - searchAreaX)
    readonly property real searchWidth: Math.min(260, searchAreaWidth)
    readonly property real popularHeaderHeight: Math.max(40, popularHeading.implicitHeight)

    // The column, top to bottom; a block that is absent takes neither height nor spacing.
    readonly property real noticeHeight: notice.item ? notice.item.implicitHeight : 0
    readonly property real gapAY: noticeShown ? noticeHeight + 8 : 0
    readonly property real headingY: gapAY + 12 + 8
    readonly property real statusY: headingY + heading.implicitHeight + 8
    readonly property real errorY: statusY + statusHeight + 8
    readonly property real errorHeight: errorBox.item ? errorBox.item.implicitHeight : 0
    readonly property real updatesY: errorY + (errorShown ? errorHeight + 8 : 0)
    readonly property real updatesHeight: updates.item ? updates.item.implicitHeight : 0
    readonly property real linkY: updatesY + (updatesShown ? updatesHeight + 8 : 0)
    readonly property real gapBY: linkY + (linkShown ? 28 + 8 : 0)
    readonly property real popularHeaderY: gapBY + 12 + 8
    readonly property real popularY: popularHeaderY + popularHeaderHeight + 8
    readonly property real popularHeight: popular.item ? popular.item.implicitHeight : 0
    readonly property real emptyY: popularY + (popularShown ? popularHeight + 8 : 0)
    readonly property real emptyHeight: emptyNote.item ? emptyNote.item.implicitHeight : 0
    readonly property real gapCY: emptyY + (emptyShown ? emptyHeight + 8 : 0)
    readonly property real firstNoteY: gapCY + 6 + 8
    readonly property real gapDY: firstNoteY + firstNote.implicitHeight + 8
    readonly property real secondNoteY: gapDY + 4 + 8
    readonly property real contentHeight: secondNoteY + secondNote.implicitHeight + 8

    readonly property real maxScroll: PageScroll.scrollRange(visibleHeight, contentHeight)
    readonly property real thumbHeight: PageScroll.thumbLength(visibleHeight, contentHeight)

    // The control that takes the keyboard focus, wherever in the column it lies, shown 16 px clear of
    // the body's edges where it fits; one focused by a click leaves the view as it is.
    readonly property Item focusedItem: Window.activeFocusItem
    onFocusedItemChanged: {
        if (!focusedItem || focusedItem.keyboardFocus === false)
            return;
        let inColumn = false;
        for (let up = focusedItem; up && !inColumn; up = up.parent)
            inColumn = up === column;
        if (!inColumn)
            return;
        revealBand(focusedItem.mapToItem(null, 0, 0).y, focusedItem.height);
    }

    // Shows a band given in window coordinates, 16 px clear of the body's edges where it fits, and with
    // it the heading of its section where both fit, so that the heading is never left cut at the top.
    function revealBand(top, size) {
        const origin = body.mapToItem(null, 0, 0).y;
        const sectionTop = headingAbove(top);
        const fits = sectionTop <= top && top + size - sectionTop + 32 <= page.visibleHeight;
        const from = fits ? sectionTop : top;
        scroll.contentY = -PageScroll.bringIntoView(-scroll.contentY, from, top + size - from, origin,
                                                    page.visibleHeight, page.contentHeight);
    }
    // The top, in window coordinates, of the heading of the section that holds a band starting at top.
    function headingAbove(top) {
        const popularTop = popularHeader.mapToItem(null, 0, 0).y;
        return top >= popularTop ? popularTop : heading.mapToItem(null, 0, 0).y;
    }

    // Content that shrinks under a scrolled view leaves it at the new end.
    onMaxScrollChanged: {
        if (scroll.contentY > maxScroll)
            scroll.contentY = maxScroll;
    }

    PageHeader {
        id: header
        objectName: "appsHeader"
        x: 0
        y: 0
        width: page.pageWidth
        title: qsTr("Apps & updates")
        subtitle: qsTr("Keep your programs up to date and add popular free apps, using Windows' own app "
                       + "installer. This page needs an internet connection.")
    }

    Item {
        id: body
        objectName: "appsBody"
        x: 0
        y: header.height
        width: page.scrollWidth
        height: page.visibleHeight
        clip: true

        // The view takes no drag, so the wheel moves it here.
        WheelHandler {
            onWheel: event => {
                const step = -(event.pixelDelta.y !== 0 ? event.pixelDelta.y : event.angleDelta.y / 120 * 48);
                scroll.contentY = -PageScroll.scrollBy(-scroll.contentY, step, page.visibleHeight,
                                                       page.contentHeight);
            }
        }

        Flickable {
            id: scroll
            objectName: "appsScroll"
            x: 0
            y: 0
            width: page.scrollWidth
            height: page.visibleHeight
            contentWidth: page.scrollWidth
            contentHeight: Math.max(page.contentHeight, page.visibleHeight)
            interactive: false
            boundsBehavior: Flickable.StopAtBounds
            // The offset is AppsBridge's: whoever moves the view writes it, and a new value moves the view.
            onContentYChanged: AppsBridge.scrollY = -contentY

            Binding on contentY {
                value: -AppsBridge.scrollY
            }

            Item {
                id: column
                objectName: "appsColumn"
                x: 0
                y: 0
                width: page.pageWidth
                height: scroll.contentHeight

                Loader {
                    id: notice
                    objectName: "AppsPageNotice"
                    active: page.noticeShown
                    x: 0
                    y: 0
                    // A check that ends with the notice while the page is scrolled brings it into view.
                    onLoaded: scroll.contentY = 0
                    sourceComponent: AppInstallerNotice {
                        objectName: "appInstallerNotice"
                        width: page.pageWidth
                        height: implicitHeight
                    }
                }

                AppsPageContent {
                    id: heading
                    objectName: "updatesHeading"
                    x: 0
                    y: page.headingY
                    width: page.pageWidth
                    height: implicitHeight
                    title: qsTr("Updates")
                }

                Item {
                    objectName: "statusRow"
                    x: 0
                    y: page.statusY
                    width: page.pageWidth
                    height: page.statusHeight

                    Text {
                        textFormat: Text.PlainText
                        id: statusText
                        objectName: "statusText"
                        readonly property string tone: AppsBridge.pageNoteTone
                        x: 8
                        y: 0
                        width: page.statusTextWidth
                        height: page.statusHeight
                        text: AppsBridge.pageNote
                        font.family: Typography.textFamily
                        font.pixelSize: 14
                        font.weight: tone === "status" ? 400 : 600
                        color: tone === "good" ? Theme.toneGood : tone === "warn" ? Theme.toneWarn
                                               : tone === "bad" ? Theme.toneBad : Theme.textSecondary
                        wrapMode: Text.WordWrap
                        verticalAlignment: Text.AlignVCenter
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }

                    Loader {
                        id: checkBar
                        objectName: "CheckForUpdatesBar"
                        active: page.checkShown
                        x: 8 + page.statusTextWidth + 10
                        y: 0
                        sourceComponent: Item {
                            readonly property real buttonWidth: checkButton.implicitWidth
                            objectName: "checkForUpdatesBar"
                            width: buttonWidth
                            height: page.statusHeight

                            OutlinedButton {
                                id: checkButton
                                objectName: "checkForUpdatesButton"
                                x: 0
                                y: Math.max(page.statusHeight - 40, 0) / 2
                                text: AppsBridge.checkLabel
                                enabled: AppsBridge.checkEnabled
                                onClicked: AppsBridge.checkUpdates()
                            }
                        }
                    }

                    Loader {
                        id: updateAllBar
                        objectName: "UpdateAllBar"
                        active: page.updateAllShown
                        x: 8 + page.statusTextWidth + (page.checkShown ? 10 + page.checkWidth : 0) + 10
                        y: 0
                        sourceComponent: Item {
                            readonly property real buttonWidth: Math.max(updateAllButton.implicitWidth, 104)
                            objectName: "updateAllBar"
                            width: buttonWidth
                            height: page.statusHeight

                            ActionButton {
                                id: updateAllButton
                                objectName: "updateAllButton"
                                x: 0
                                y: Math.max(page.statusHeight - 40, 0) / 2
                                width: parent.buttonWidth
                                text: AppsBridge.updateAllLabel
                                enabled: AppsBridge.updateAllEnabled
                                onClicked: AppsBridge.updateAll()
                            }
                        }
                    }
                }

                Loader {
                    id: errorBox
                    objectName: "AppsErrorBox"
                    active: page.errorShown
                    x: 0
                    y: page.errorY
                    sourceComponent: Item {
                        objectName: "appsErrorBox"
                        implicitHeight: panel.implicitHeight
                        width: page.pageWidth
                        height: implicitHeight

                        ErrorPanel {
                            id: panel
                            objectName: "appsErrorPanel"
                            x: 8
                            y: 0
                            width: Math.max(page.pageWidth - 8, minimumWidth)
                            height: parent.height
                        }
                    }
                }

                Loader {
                    id: updates
                    objectName: "UpdatesSection"
                    active: page.updatesShown
                    x: 0
                    y: page.updatesY
                    sourceComponent: AppListCard {
                        objectName: "updatesList"
                        width: page.pageWidth
                        height: implicitHeight
                        shownTop: scroll.contentY - page.updatesY
                        shownHeight: page.visibleHeight
                        shownMargin: page.visibleHeight
                        onBringIntoView: (top, size) => page.revealBand(top, size)
                        model: AppsBridge.updates
                        label: qsTr("Updates")
                        onRowAction: index => AppsBridge.updateRow(index)
                    }
                }

                Loader {
                    objectName: "ShowAllUpdatesLink"
                    active: page.linkShown
                    x: 0
                    y: page.linkY
                    sourceComponent: Item {
                        objectName: "showAllUpdatesLink"
                        width: page.pageWidth
                        height: 28

                        TextButton {
                            objectName: "showAllUpdatesButton"
                            x: -4
                            y: 0
                            height: 28
                            text: AppsBridge.showAllLabel
                            onClicked: AppsBridge.showAllUpdates()
                        }
                    }
                }

                Item {
                    id: popularHeader
                    objectName: "popularHeader"
                    x: 0
                    y: page.popularHeaderY
                    width: page.pageWidth
                    height: page.popularHeaderHeight

                    Text {
                        textFormat: Text.PlainText
                        id: popularHeading
                        objectName: "popularHeading"
                        x: 8
                        y: 0
                        width: Math.ceil(implicitWidth)
                        height: parent.height
                        text: qsTr("Popular apps")
                        font.family: Typography.textFamily
                        font.pixelSize: 16
                        font.weight: 600
                        color: Theme.text
                        verticalAlignment: Text.AlignVCenter
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }

                    SearchField {
                        objectName: "appsSearchBox"
                        x: page.searchAreaX + Math.max(page.searchAreaWidth - width, 0)
                        y: 0
                        width: page.searchWidth
                        text: AppsBridge.searchText
                        placeholder: qsTr("Search these apps")
                        accessibleName: qsTr("Search popular apps")
                        onEdited: text => {
                            AppsBridge.searchText = text;
                            AppsBridge.searchChanged(AppsBridge.searchText);
                        }
                    }
                }

                Loader {
                    id: popular
                    objectName: "PopularAppsSection"
                    active: page.popularShown
                    x: 0
                    y: page.popularY
                    sourceComponent: AppListCard {
                        objectName: "popularAppsList"
                        width: page.pageWidth
                        height: implicitHeight
                        shownTop: scroll.contentY - page.popularY
                        shownHeight: page.visibleHeight
                        shownMargin: page.visibleHeight
                        onBringIntoView: (top, size) => page.revealBand(top, size)
                        model: AppsBridge.popularApps
                        label: qsTr("Popular apps")
                        onRowAction: index => AppsBridge.installRow(index)
                    }
                }

                Loader {
                    id: emptyNote
                    objectName: "AppsEmptyNote"
                    active: page.emptyShown
                    x: 0
                    y: page.emptyY
                    sourceComponent: Item {
                        objectName: "appsEmptyNote"
                        implicitHeight: emptyText.implicitHeight
                        width: page.pageWidth
                        height: implicitHeight

                        ToneNote {
                            id: emptyText
                            objectName: "appsEmptyText"
                            x: 8
                            y: 0
                            width: Math.max(0, page.pageWidth - 8)
                            height: parent.height
                            tone: "faint"
                            text: AppsBridge.emptyText
                        }
                    }
                }

                ToneNote {
                    id: firstNote
                    objectName: "appsFirstNote"
                    x: 8
                    y: page.firstNoteY
                    width: Math.max(0, page.pageWidth - 8)
                    height: implicitHeight
                    tone: "faint"
                    text: qsTr("App icons on this page come from each app maker's website, which sees your "
                               + "internet address, like opening any website.")
                }

                ToneNote {
                    id: secondNote
                    objectName: "appsSecondNote"
                    x: 8
                    y: page.secondNoteY
                    width: Math.max(0, page.pageWidth - 8)
                    height: implicitHeight
                    tone: "faint"
                    text: qsTr("Apps come straight from their makers through Windows' own app installer. "
                               + "Installing an app means you accept that app's own license. Windows may ask "
                               + "for permission while an app installs.") + "\n\n"
                          + qsTr("Privacy: to check and download apps, Windows' app installer contacts "
                                 + "Microsoft and each app's maker. Like any website, they see your internet "
                                 + "address and your country or region setting. Nothing is sent to this app's "
                                 + "developer.")
                }
            }
        }

        Loader {
            objectName: "AppsPageScrollbar"
            active: PageScroll.scrollbarShown(page.visibleHeight, page.contentHeight)
            sourceComponent: PageScrollbar {
                objectName: "appsPageScrollbar"
                view: scroll
                viewportHeight: page.visibleHeight
                scrollAreaWidth: page.scrollWidth
                contentHeight: page.contentHeight
                thumbLength: page.thumbHeight
                scrollRange: page.maxScroll
            }
        }
    }
}

import QtQuick
import Kestrune

// One slot of the health cards: slot i shows drive i's card while there are more drives than i, the
// memory card when i equals the number of drives, and nothing beyond. The card takes the slot's width
// and height; a card that gets the keyboard focus with its ring asks to be brought into view.
Item {
    id: slot

    property bool compact: false
    property int slotIndex: 0
    readonly property int driveCount: MonitorBridge.drives ? MonitorBridge.drives.count : 0
    readonly property bool showsDrive: slotIndex < driveCount
    readonly property bool showsMemory: slotIndex === driveCount
    readonly property Item card: driveCard.item ?? memoryCard.item
    // A health card is as high as its content needs; an empty slot needs nothing.
    readonly property real preferredHeight: card ? card.preferredHeight : 0

    // The card's top and bottom edges in window coordinates.
    signal scrollIntoView(real top, real bottom)

    function reportFocus(card) {
        if (!card.focusRingVisible)
            return;
        const top = card.mapToItem(null, 0, 0).y;
        slot.scrollIntoView(top, top + card.height);
    }

    Loader {
        id: driveCard
        objectName: "driveHealthCard"
        active: slot.showsDrive
        sourceComponent: HealthCardBody {
            // Reading the revision makes the record follow a replaced row.
            readonly property var drive: (MonitorBridge.drives.revision,
                                          MonitorBridge.drives.row(slot.slotIndex))
            width: slot.width
            height: slot.height
            iconKey: "storage"
            cardTitle: drive.title.length > 0 ? drive.title : qsTr("Drive health")
            accessibleName: drive.title.length > 0 ? qsTr("Drive health") + ": " + drive.title
                                                   : qsTr("Drive health")
            record: drive
            compact: slot.compact
            onInfoClicked: MonitorBridge.driveHealthInfo(slot.slotIndex)
            onFocusRingVisibleChanged: slot.reportFocus(this)
        }
    }

    Loader {
        id: memoryCard
        objectName: "memoryHealthCard"
        active: slot.showsMemory
        sourceComponent: HealthCardBody {
            width: slot.width
            height: slot.height
            iconKey: "memory"
            cardTitle: qsTr("Memory health")
            record: MonitorBridge.memoryDetails
            compact: slot.compact
            onInfoClicked: MonitorBridge.memoryHealthInfo()
            onFocusRingVisibleChanged: slot.reportFocus(this)
        }
    }
}

import QtQuick
import Kestrune

// The checklist of an optimisation's six steps under the progress card's note: 20 px above the
// first row, 22 px rows 7 px apart. Rows before the running step are done, the running one lit,
// the rest pending.
Item {
    id: list

    readonly property int count: HomeBridge.progressSteps.length
    // The widest row's label cannot wrap.
    readonly property real minimumWidth: {
        let widest = 0;
        for (let i = 0; i < rows.count; ++i) {
            const row = rows.itemAt(i);
            if (row)
                widest = Math.max(widest, row.implicitWidth);
        }
        return widest;
    }

    implicitHeight: count > 0 ? 20 + 22 * count + 7 * (count - 1) : 20
    height: implicitHeight

    Accessible.role: Accessible.List

    Repeater {
        id: rows
        model: HomeBridge.progressSteps

        ProgressStepRow {
            objectName: "progressStepRow"
            x: 0
            y: 20 + 29 * index
            width: list.width
            label: modelData
            number: index + 1
            state: index < HomeBridge.progressStepIndex ? 2 : index === HomeBridge.progressStepIndex ? 1 : 0
        }
    }
}

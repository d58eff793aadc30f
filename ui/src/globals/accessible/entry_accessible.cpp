/*
 * Answers for a control by reading its item's properties on every call, so no copy is kept that
 * could fall behind the item.
 */
#include "globals/accessible/entry_accessible.h"

#include <QQuickWindow>

namespace kes::ui::globals::accessible {

QString EntryAccessible::text(QAccessible::Text kind) const {
    switch (kind) {
    case QAccessible::Name:
        return item()->property("accessibleName").toString();
    case QAccessible::Description:
        return item()->property("accessibleDescription").toString();
    default:
        return {};
    }
}

QAccessible::State EntryAccessible::state() const {
    QAccessible::State state;
    state.disabled = !item()->isEnabled();
    state.invisible = !item()->isVisible();
    state.focusable = true;
    // Focus is looked up from the window's active item, since the keys rest on an item inside the
    // control; without a window nothing is focused.
    const QQuickItem* focused = item()->window() ? item()->window()->activeFocusItem() : nullptr;
    state.focused = focused && item()->isAncestorOf(focused);
    state.selectable = tab();
    // Anything but a tab reports unselected, even if it declares selected.
    state.selected = tab() && item()->property("selected").toBool();
    state.checkable = checkable();
    state.checked = checkable() && item()->property("checked").toBool();
    // A control at its own work keeps the keys and ignores presses until it is done.
    state.busy = item()->property("busy").toBool();
    return state;
}

} // namespace kes::ui::globals::accessible

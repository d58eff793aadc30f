#include "focus_origin_scope.h"

#include <QFocusEvent>

namespace kes::ui::globals {

FocusOriginScope::FocusOriginScope(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemIsFocusScope);
    setActiveFocusOnTab(true);
}

void FocusOriginScope::setKeyboardFocus(bool keyboard) {
    if (keyboard == keyboard_focus_) return;
    keyboard_focus_ = keyboard;
    emit keyboardFocusChanged();
}

// The window or a popup handing focus back keeps the earlier origin, so a ring shown before the window
// was left comes back with it and a clicked entry stays without one.
void FocusOriginScope::focusInEvent(QFocusEvent* event) {
    QQuickItem::focusInEvent(event);
    switch (event->reason()) {
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        return;
    case Qt::MouseFocusReason:
        setKeyboardFocus(false);
        return;
    default:
        setKeyboardFocus(true);
    }
}

} // namespace kes::ui::globals

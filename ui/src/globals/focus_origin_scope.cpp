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
bool keyboard_origin(Qt::FocusReason reason, bool before) {
    switch (reason) {
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        return before;
    case Qt::MouseFocusReason:
        return false;
    default:
        return true;
    }
}

void FocusOriginScope::focusInEvent(QFocusEvent* event) {
    QQuickItem::focusInEvent(event);
    setKeyboardFocus(keyboard_origin(event->reason(), keyboard_focus_));
}

void FocusOriginWatch::setTarget(QQuickItem* target) {
    if (target == target_) return;
    if (target_) target_->removeEventFilter(this);
    target_ = target;
    if (target_) target_->installEventFilter(this);
    emit targetChanged();
}

bool FocusOriginWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched != target_) return false;
    if (event->type() == QEvent::FocusIn)
        setKeyboardFocus(keyboard_origin(static_cast<QFocusEvent*>(event)->reason(), keyboard_focus_));
    else if (event->type() == QEvent::MouseButtonPress)
        setKeyboardFocus(false);
    return false;
}

void FocusOriginWatch::setKeyboardFocus(bool keyboard) {
    if (keyboard == keyboard_focus_) return;
    keyboard_focus_ = keyboard;
    emit keyboardFocusChanged();
}

} // namespace kes::ui::globals

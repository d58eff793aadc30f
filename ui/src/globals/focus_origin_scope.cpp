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

// Keys handed back on being enabled again (a switch after its pending change, a button after a dialog) keep
// the origin they had, so a clicked control does not gain a ring.
void FocusOriginScope::focusInEvent(QFocusEvent* event) {
    QQuickItem::focusInEvent(event);
    const bool regained = awaiting_regain_ && event->reason() == Qt::OtherFocusReason;
    awaiting_regain_ = false;
    if (regained) return;
    setKeyboardFocus(keyboard_origin(event->reason(), keyboard_focus_));
}

// The toolkit gives the keys back within the same change of enabled, sometimes after this item has
// heard of it (an enclosing scope enabled again); past that change a programmatic focus is the code's own.
void FocusOriginScope::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change != ItemEnabledHasChanged) return;
    if (!value.boolValue) {
        awaiting_regain_ = hasFocus();
        return;
    }
    if (awaiting_regain_)
        QMetaObject::invokeMethod(
            this, [this] { awaiting_regain_ = false; }, Qt::QueuedConnection);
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

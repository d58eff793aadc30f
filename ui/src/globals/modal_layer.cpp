#include "modal_layer.h"

#include <QKeyEvent>
#include <QQuickWindow>

namespace kes::ui::globals {

namespace {

// Tab and Shift+Tab as the window's own focus chain reads them: with Ctrl or Alt they move nothing.
bool is_tab(const QKeyEvent& key, bool& forward) {
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    if (key.key() == Qt::Key_Backtab || (key.key() == Qt::Key_Tab && (key.modifiers() & Qt::ShiftModifier))) {
        forward = false;
        return true;
    }
    forward = true;
    return key.key() == Qt::Key_Tab;
}

bool is_key_event(QEvent::Type type) {
    return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
}

} // namespace

ModalLayer::ModalLayer(QQuickItem* parent) : QQuickItem(parent) {}

// The window may move the keys while the item part of the layer is taken down.
ModalLayer::~ModalLayer() {
    if (!watched_) return;
    watched_->removeEventFilter(this);
    disconnect(watched_, nullptr, this, nullptr);
}

void ModalLayer::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) watch(value.window);
}

void ModalLayer::watch(QQuickWindow* window) {
    if (watched_ == window) return;
    if (watched_) {
        watched_->removeEventFilter(this);
        disconnect(watched_, nullptr, this, nullptr);
    }
    watched_ = window;
    if (!window) return;
    window->installEventFilter(this);
    connect(window, &QQuickWindow::activeFocusItemChanged, this, &ModalLayer::focus_moved);
}

// Keys that leave the layer while it is shown (a focus request on a label behind it, which the toolkit
// answers itself) come back to the item inside that had them, once the move that took them has ended.
void ModalLayer::focus_moved() {
    if (!isVisible()) return;
    QQuickItem* focus = watched_->activeFocusItem();
    if (holds(focus)) {
        held_ = focus;
        return;
    }
    if (held_) QMetaObject::invokeMethod(this, &ModalLayer::bring_back, Qt::QueuedConnection);
}

void ModalLayer::bring_back() {
    if (!isVisible() || !watched_ || holds(watched_->activeFocusItem())) return;
    if (held_ && holds(held_) && held_->isVisible() && held_->isEnabled())
        held_->forceActiveFocus(Qt::PopupFocusReason);
    else
        take_focus();
}

bool ModalLayer::holds(const QQuickItem* item) const {
    return item && (item == this || isAncestorOf(item));
}

bool ModalLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched != watched_ || !is_key_event(event->type()) || !isVisible()) return false;
    QQuickItem* focus = watched_->activeFocusItem();
    if (!holds(focus)) {
        take_focus();
        return true;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    bool forward = true;
    if (event->type() != QEvent::KeyPress || !is_tab(*key, forward)) return false;
    move_focus(focus, forward);
    return true;
}

// The window's focus chain runs through every page; only the stops inside the layer count.
void ModalLayer::move_focus(QQuickItem* from, bool forward) {
    QQuickItem* first = nullptr;
    for (QQuickItem* next = from->nextItemInFocusChain(forward); next && next != from && next != first;
         next = next->nextItemInFocusChain(forward)) {
        if (!first) first = next;
        if (holds(next) && next != this) {
            next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

void ModalLayer::take_focus() {
    QQuickItem* first = nextItemInFocusChain(true);
    if (holds(first) && first != this)
        first->forceActiveFocus(Qt::TabFocusReason);
    else
        forceActiveFocus(Qt::PopupFocusReason);
}

} // namespace kes::ui::globals

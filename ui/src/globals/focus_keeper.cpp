#include "focus_keeper.h"

#include <QEvent>

#include <algorithm>
#include <utility>

#include "globals/modal_layer.h"

namespace kes::ui::globals {

namespace {

// How many items lie above the item, the window's root counted.
int depth_of(const QQuickItem* item) {
    int depth = 0;
    for (const QQuickItem* at = item->parentItem(); at; at = at->parentItem())
        ++depth;
    return depth;
}

// The depth of the nearest item that holds both, so the deeper, the nearer the two lie.
int shared_depth(const QQuickItem* one, const QQuickItem* other) {
    for (const QQuickItem* at = one; at; at = at->parentItem()) {
        if (at == other || at->isAncestorOf(other)) return depth_of(at);
    }
    return -1;
}

} // namespace

void FocusKeeper::setWindow(QQuickWindow* window) {
    if (window == window_) return;
    if (window_) {
        disconnect(window_, nullptr, this, nullptr);
        window_->removeEventFilter(this);
    }
    release_holder();
    window_ = window;
    if (window_) {
        connect(window_, &QQuickWindow::activeFocusItemChanged, this, &FocusKeeper::focus_moved);
        window_->installEventFilter(this);
    }
    emit windowChanged();
    if (window_) focus_moved();
}

bool FocusKeeper::attached(const QQuickItem* item) const {
    if (!window_ || !item || item->window() != window_) return false;
    const QQuickItem* root = window_->contentItem();
    for (const QQuickItem* at = item; at; at = at->parentItem()) {
        if (at == root) return true;
    }
    return false;
}

bool FocusKeeper::usable(const QQuickItem* item) const {
    return item && item != window_->contentItem() && item->activeFocusOnTab() && item->isVisible() &&
           item->isEnabled() && attached(item);
}

// Keys that land on a stop are held there; keys that land elsewhere are looked at once the change that
// moved them has run its course (a control taken away loses them before it leaves its parent).
void FocusKeeper::focus_moved() {
    QQuickItem* item = window_->activeFocusItem();
    if (waiting_ && item != waiting_ && item != placed_) end_wait();
    if (QQuickItem* dialog = dialog_of(item)) {
        watch_dialog(dialog);
        return;
    }
    if (!usable(item)) {
        if (!holder_ && ancestors_.isEmpty()) return;
        if (attached(holder_)) holder_place_ = holder_->mapToScene(QPointF(0, 0));
        moved_away_ = moved_away_ || (holder_ && usable(holder_));
        schedule();
        return;
    }
    waits_for_work_ = false;
    returning_ = false;
    if (item != parked_on_) {
        disconnect(parked_link_);
        parked_.clear();
    }
    if (item != holder_) hold(item);
}

// The user's own key or button ends the page's filling in: from then on the keys stay where they are.
bool FocusKeeper::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        if (waiting_ && watched == window_) end_wait();
        break;
    default:
        break;
    }
    return false;
}

// The dialog layer that holds the item; none for an item of a page or the sidebar.
QQuickItem* FocusKeeper::dialog_of(QQuickItem* item) const {
    QQuickItem* boundary = attached(item) ? boundary_of(item) : nullptr;
    return qobject_cast<ModalLayer*>(boundary) ? boundary : nullptr;
}

bool FocusKeeper::dialog_shown() const {
    return dialog_ && dialog_->isVisible() && attached(dialog_);
}

void FocusKeeper::watch_dialog(QQuickItem* dialog) {
    if (dialog == dialog_) return;
    disconnect(dialog_link_);
    dialog_ = dialog;
    dialog_link_ = connect(dialog, &QQuickItem::visibleChanged, this, &FocusKeeper::dialog_closed);
}

// A dialog gone from view gives the keys back to the control that had them before it, as a popup does,
// so that its ring shows as it did; to the stop nearest it when it can no longer have them. Keys the
// program already put on a usable stop stay there. The fence behind the dialog may still be up while
// it goes: the control is looked at again once that change has run.
void FocusKeeper::dialog_closed() {
    if (!dialog_ || dialog_->isVisible()) return;
    disconnect(dialog_link_);
    dialog_.clear();
    QQuickItem* item = window_->activeFocusItem();
    if (usable(item) && !dialog_of(item)) return;
    if (holder_ && usable(holder_)) {
        holder_->forceActiveFocus(Qt::PopupFocusReason);
        return;
    }
    returning_ = true;
    schedule();
}

void FocusKeeper::hold(QQuickItem* item) {
    release_holder();
    holder_ = item;
    for (QQuickItem* at = item->parentItem(); at; at = at->parentItem())
        ancestors_.append(at);
    holder_links_ << connect(item, &QQuickItem::visibleChanged, this, &FocusKeeper::holder_changed);
    holder_links_ << connect(item, &QQuickItem::enabledChanged, this, &FocusKeeper::holder_changed);
    holder_links_ << connect(item, &QQuickItem::parentChanged, this, &FocusKeeper::holder_changed);
    holder_links_ << connect(item, &QObject::destroyed, this, &FocusKeeper::holder_changed);
    if (item->metaObject()->indexOfSignal("keyboardFocusChanged()") >= 0)
        holder_links_ << connect(item, SIGNAL(keyboardFocusChanged()), this, SLOT(read_origin()));
    if (QQuickItem* flag = work_flag_of(item)) {
        const QMetaProperty property =
            flag->metaObject()->property(flag->metaObject()->indexOfProperty("working"));
        const int slot = metaObject()->indexOfSlot("holder_changed()");
        if (property.hasNotifySignal())
            holder_links_ << connect(flag, property.notifySignal(), this, metaObject()->method(slot));
    }
    read_origin();
}

void FocusKeeper::release_holder() {
    for (const QMetaObject::Connection& link : holder_links_)
        disconnect(link);
    holder_links_.clear();
    holder_.clear();
    ancestors_.clear();
    waits_for_work_ = false;
}

// The nearest item, the control itself or one that holds it on its page, that declares whether it works.
QQuickItem* FocusKeeper::work_flag_of(const QQuickItem* item) const {
    const QQuickItem* root = window_ ? window_->contentItem() : nullptr;
    for (QQuickItem* at = const_cast<QQuickItem*>(item); at && at != root; at = at->parentItem()) {
        if (at->metaObject()->indexOfProperty("working") >= 0) return at;
    }
    return nullptr;
}

bool FocusKeeper::working(const QQuickItem* item) const {
    const QQuickItem* flag = work_flag_of(item);
    return flag && flag->property("working").toBool();
}

// Shown and in the window, off only while it does its own work.
bool FocusKeeper::busy(const QQuickItem* item) const {
    return item && attached(item) && item->isVisible() && !item->isEnabled() && working(item);
}

bool FocusKeeper::keepsKeys() const {
    return (returning_ && settling_) || busy(holder_);
}

void FocusKeeper::read_origin() {
    if (holder_) keyboard_ = holder_->property("keyboardFocus").toBool();
}

void FocusKeeper::holder_changed() {
    if (!holder_ || !usable(holder_)) schedule();
}

void FocusKeeper::schedule() {
    if (settling_) return;
    settling_ = true;
    QMetaObject::invokeMethod(this, &FocusKeeper::settle, Qt::QueuedConnection);
}

// Keys taken from a holder that can no longer have them go to the nearest usable stop. Keys moved on
// purpose to something that is not a stop (a page clicked on) while the holder could keep them stay
// there, whatever the holder does next; a holder that left the window meanwhile was taken away.
void FocusKeeper::settle() {
    settling_ = false;
    const bool moved_away = std::exchange(moved_away_, false);
    const bool returning = std::exchange(returning_, false);
    if (!window_ || dialog_shown() || usable(window_->activeFocusItem())) return;
    if (!moved_away && busy(holder_)) {
        waits_for_work_ = true;
        return;
    }
    // Done and enabled again, or free of the dialog: the keys come back with the origin they had.
    if ((std::exchange(waits_for_work_, false) || returning) && usable(holder_)) {
        holder_->forceActiveFocus(Qt::PopupFocusReason);
        return;
    }
    if ((holder_ && usable(holder_)) || (moved_away && attached(holder_))) {
        release_holder();
        return;
    }
    QQuickItem* from = anchor();
    QQuickItem* boundary = from ? boundary_of(from) : nullptr;
    QQuickItem* target = nullptr;
    if (boundary && boundary->isVisible()) {
        if (from != holder_) target = stop_near_place(from);
        if (!target) target = nearest_stop(from, boundary);
    }
    const bool keyboard = keyboard_;
    QPointer<QQuickItem> was = holder_;
    release_holder();
    if (!target) {
        emit keysLost(keyboard);
        return;
    }
    target->forceActiveFocus(keyboard ? Qt::TabFocusReason : Qt::MouseFocusReason);
    if (was && attached(was) && was->isVisible() && !was->isEnabled()) park(was, target);
}

// The holder or, when it has left the window, the nearest of its ancestors still in it.
QQuickItem* FocusKeeper::anchor() const {
    if (attached(holder_)) return holder_;
    for (const QPointer<QQuickItem>& at : ancestors_) {
        if (attached(at)) return at;
    }
    return nullptr;
}

// The item of the window's root that holds the item: its page, or the sidebar.
QQuickItem* FocusKeeper::boundary_of(QQuickItem* item) const {
    const QQuickItem* root = window_->contentItem();
    for (QQuickItem* at = item; at; at = at->parentItem()) {
        if (at->parentItem() == root) return at;
    }
    return nullptr;
}

// The usable stops just before and just after the anchor in Tab order (the items' tree order) within
// the boundary; of the two the one that shares the smaller part (the card or list) with the anchor, the
// one after on a tie. The walk is the keeper's own: the window's chain does not start from a hidden item.
QQuickItem* FocusKeeper::nearest_stop(QQuickItem* from, QQuickItem* boundary) const {
    Around around;
    walk(boundary, from, around);
    if (!around.after || !around.before) return around.after ? around.after : around.before;
    return shared_depth(from, around.before) > shared_depth(from, around.after) ? around.before
                                                                                : around.after;
}

// Of the usable stops inside what held a holder taken away, the first at or after its place in reading
// order (top to bottom, then left to right), else the last before it. Reading order, not tree order: a
// list view keeps its rows in the order it made them.
QQuickItem* FocusKeeper::stop_near_place(QQuickItem* within) const {
    QList<QQuickItem*> stops;
    collect_stops(within, stops);
    const auto key = [](QQuickItem* item) {
        const QPointF at = item->mapToScene(QPointF(0, 0));
        return std::pair(at.y(), at.x());
    };
    const auto place = std::pair(holder_place_.y(), holder_place_.x());
    QQuickItem* after = nullptr;
    QQuickItem* before = nullptr;
    for (QQuickItem* stop : stops) {
        const auto at = key(stop);
        if (at >= place && (!after || at < key(after))) after = stop;
        if (at < place && (!before || at > key(before))) before = stop;
    }
    return after ? after : before;
}

// A list of children held const, so the loop does not copy the item's own. Few items are stops: the
// cheap flag is asked first, since a page that fills in is walked every frame.
void FocusKeeper::collect_stops(QQuickItem* at, QList<QQuickItem*>& stops) const {
    const QList<QQuickItem*> children = at->childItems();
    for (QQuickItem* child : children) {
        if (!child->isVisible() || !child->isEnabled()) continue;
        if (child->activeFocusOnTab() && usable(child)) stops.append(child);
        collect_stops(child, stops);
    }
}

void FocusKeeper::walk(QQuickItem* at, QQuickItem* from, Around& around) const {
    const QList<QQuickItem*> children = at->childItems();
    for (QQuickItem* child : children) {
        if (around.after) return;
        if (child == from) {
            around.passed = true;
            continue;
        }
        const bool holds_anchor = !around.passed && child->isAncestorOf(from);
        if (!holds_anchor && (!child->isVisible() || !child->isEnabled())) continue;
        if (usable(child)) (around.passed ? around.after : around.before) = child;
        walk(child, from, around);
    }
}

namespace {

// Every view inside the item back at its top, the item's page as it opens.
void scroll_to_top(QQuickItem* item) {
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children) {
        if (child->inherits("QQuickFlickable")) child->setProperty("contentY", child->property("originY"));
        scroll_to_top(child);
    }
}

} // namespace

void FocusKeeper::focusFirstStop(QQuickItem* within, bool keyboard) {
    if (!window_ || !within) return;
    end_wait();
    scroll_to_top(within);
    waiting_ = within;
    waiting_keyboard_ = keyboard;
    placed_ = first_stop_in(within);
    (placed_ ? placed_.data() : within)
        ->forceActiveFocus(keyboard ? Qt::TabFocusReason : Qt::MouseFocusReason);
    if (waiting_)
        frame_link_ = connect(window_, &QQuickWindow::afterAnimating, this, &FocusKeeper::frame_drawn);
}

// A page fills in as its bridge answers: its loaders and lists make their parts, its buttons are enabled
// once its first check ends. Its first stop in reading order takes the keys the frame it shows up in.
void FocusKeeper::frame_drawn() {
    if (!waiting_) {
        end_wait();
        return;
    }
    QQuickItem* stop = first_stop_in(waiting_);
    if (!stop || stop == placed_) return;
    placed_ = stop;
    stop->forceActiveFocus(waiting_keyboard_ ? Qt::TabFocusReason : Qt::MouseFocusReason);
}

void FocusKeeper::end_wait() {
    disconnect(frame_link_);
    waiting_.clear();
    placed_.clear();
}

// The usable stop that comes first in reading order: top to bottom, then left to right.
QQuickItem* FocusKeeper::first_stop_in(QQuickItem* item) const {
    QList<QQuickItem*> stops;
    collect_stops(item, stops);
    QQuickItem* first = nullptr;
    std::pair<qreal, qreal> first_at;
    for (QQuickItem* stop : stops) {
        const QPointF at = stop->mapToScene(QPointF(0, 0));
        const auto place = std::pair(at.y(), at.x());
        if (first && !(place < first_at)) continue;
        first = stop;
        first_at = place;
    }
    return first;
}

void FocusKeeper::park(QQuickItem* control, QQuickItem* stop) {
    disconnect(parked_link_);
    parked_ = control;
    parked_on_ = stop;
    parked_link_ = connect(control, &QQuickItem::enabledChanged, this, &FocusKeeper::parked_enabled);
}

// A control enabled again takes back the keys it lost, as a popup hands them back, so its ring shows as
// it did; keys moved on since stay where they are.
void FocusKeeper::parked_enabled() {
    if (!parked_ || !parked_->isEnabled()) return;
    disconnect(parked_link_);
    QPointer<QQuickItem> control = parked_;
    parked_.clear();
    if (window_ && parked_on_ && window_->activeFocusItem() == parked_on_ && usable(control))
        control->forceActiveFocus(Qt::PopupFocusReason);
}

} // namespace kes::ui::globals

#include "focus_keeper.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QStyleHints>

#include <utility>

#include "globals/modal_layer.h"

namespace kes::ui::globals {

void FocusKeeper::setWindow(QQuickWindow* window) {
    if (window == window_) return;
    if (window_) disconnect(window_, nullptr, this, nullptr);
    release_holder();
    window_ = window;
    // The application's filters see a window's events before the window's own (a dialog layer's,
    // which takes the Tabs inside it), so the keeper sees every key the window is sent.
    if (window_) {
        connect(window_, &QQuickWindow::activeFocusItemChanged, this, &FocusKeeper::focus_moved);
        QCoreApplication::instance()->installEventFilter(this);
    } else {
        QCoreApplication::instance()->removeEventFilter(this);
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

// Keys the user puts on a stop are held there; keys that land elsewhere are looked at once the change
// that moved them has run its course (a control taken away loses them before it leaves its parent).
void FocusKeeper::focus_moved() {
    QQuickItem* item = window_->activeFocusItem();
    if (QQuickItem* dialog = dialog_of(item)) {
        watch_dialog(dialog);
        return;
    }
    if (item && item == page_) return;
    if (usable(item)) {
        returning_ = false;
        page_.clear();
        resume_from_.clear();
        if (item != holder_) watch_holder(item);
        return;
    }
    if (!holder_ && ancestors_.isEmpty()) return;
    if (attached(holder_)) holder_place_ = holder_->mapToScene(QPointF(0, 0));
    moved_away_ = moved_away_ || (holder_ && usable(holder_));
    schedule();
}

void FocusKeeper::set_key_input(bool key) {
    if (key == key_input_) return;
    key_input_ = key;
    emit keyInputChanged();
}

namespace {

// Tab and Shift+Tab as the window's own focus chain reads them: with Ctrl or Alt they move nothing.
bool is_tab(const QKeyEvent& key, bool& forward) {
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    forward = !(key.key() == Qt::Key_Backtab || (key.modifiers() & Qt::ShiftModifier));
    return key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab;
}

} // namespace

bool FocusKeeper::eventFilter(QObject* watched, QEvent* event) {
    if (!window_ || watched != window_) return false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        set_key_input(true);
        const auto& key = *static_cast<QKeyEvent*>(event);
        bool forward = true;
        if (is_tab(key, forward)) {
            last_press_key_ = 0;
            return tab_from_holder(forward);
        }
        return repeated_press(key);
    }
    case QEvent::MouseButtonPress:
        set_key_input(false);
        last_press_key_ = 0;
        break;
    default:
        break;
    }
    return false;
}

// A second press of Space or Return within the platform's keyboard input interval of the first is the
// same press made twice: the first may have taken away, disabled or covered the control it acted on (a
// dialog opening over it), so the second would act on whatever has the keys next. Text inputs take
// every key they are typed.
bool FocusKeeper::repeated_press(const QKeyEvent& key) {
    const int code = key.key();
    if (code != Qt::Key_Space && code != Qt::Key_Return && code != Qt::Key_Enter) return false;
    if (key.isAutoRepeat()) return false;
    const QQuickItem* item = window_->activeFocusItem();
    if (item && (item->flags() & QQuickItem::ItemAcceptsInputMethod)) return false;
    const int kind = code == Qt::Key_Enter ? Qt::Key_Return : code;
    const auto interval = static_cast<quint64>(QGuiApplication::styleHints()->keyboardInputInterval());
    if (kind == last_press_key_ && key.timestamp() - last_press_at_ < interval) return true;
    last_press_key_ = kind;
    last_press_at_ = key.timestamp();
    return false;
}

// From a holder the keeper put the keys on when a control lost them, Tab goes on from that control's
// place; from one a road put them on, to the page's first control after the holder. The keeper walks
// itself: the window's chain does not start from an item outside it.
bool FocusKeeper::tab_from_holder(bool forward) {
    if (!page_ || window_->activeFocusItem() != page_ || dialog_shown()) return false;
    QQuickItem* from = resume_from_ && attached(resume_from_) ? resume_from_.data() : page_.data();
    QQuickItem* target = resume_at_place_ ? stop_near_place(from, forward) : nullptr;
    if (!target) target = stop_beside(from, forward);
    if (!target) return false;
    target->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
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
// so that its ring shows as it did, or to the holder that had them; the window's shown page has them
// when neither can. The fence behind the dialog may still be up while it goes: the control is looked
// at again once that change has run.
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

void FocusKeeper::watch_holder(QQuickItem* item) {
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
    read_origin();
}

void FocusKeeper::release_holder() {
    for (const QMetaObject::Connection& link : holder_links_)
        disconnect(link);
    holder_links_.clear();
    holder_.clear();
    ancestors_.clear();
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

// Keys taken from a holder that can no longer have them go to the shown page, which the next Tab leaves
// from where they were. Keys moved on purpose to something that is not a stop (a page clicked on) while
// the holder could keep them stay there, whatever the holder does next.
void FocusKeeper::settle() {
    settling_ = false;
    const bool moved_away = std::exchange(moved_away_, false);
    const bool returning = std::exchange(returning_, false);
    if (!window_ || dialog_shown()) return;
    QQuickItem* item = window_->activeFocusItem();
    if (usable(item) || (item && item == page_)) return;
    if ((holder_ && usable(holder_)) || (moved_away && attached(holder_))) {
        release_holder();
        return;
    }
    if (!holder_ && ancestors_.isEmpty() && !returning) return;
    resume_from_ = anchor();
    resume_at_place_ = resume_from_ != holder_;
    resume_place_ = holder_place_;
    // The toolkit hands the keys back to a control enabled again that still has its focus.
    if (attached(holder_)) holder_->setFocus(false);
    release_holder();
    losing_ = true;
    emit keysLost();
    losing_ = false;
}

void FocusKeeper::hold(QQuickItem* holder) {
    if (!window_ || !holder || dialog_shown()) return;
    if (!losing_) resume_from_.clear();
    disconnect(page_link_);
    page_ = holder;
    page_link_ = connect(holder, &QQuickItem::visibleChanged, this, &FocusKeeper::page_hidden);
    holder->forceActiveFocus(Qt::OtherFocusReason);
}

// A holder the keeper put the keys on that is hidden (a view closed) loses them as a control does; the
// toolkit leaves them on it.
void FocusKeeper::page_hidden() {
    if (!page_ || page_->isVisible() || window_->activeFocusItem() != page_) return;
    disconnect(page_link_);
    page_.clear();
    returning_ = true;
    schedule();
}

void FocusKeeper::click(QQuickItem* control) {
    if (!window_ || !control || (dialog_shown() && dialog_of(control) != dialog_)) return;
    control->forceActiveFocus(Qt::MouseFocusReason);
    if (control->metaObject()->indexOfProperty("keyboardFocus") >= 0)
        control->setProperty("keyboardFocus", false);
}

namespace {

// The control's own Tab stop: the control itself, or the first stop inside it.
QQuickItem* own_stop(QQuickItem* item) {
    if (!item->isVisible() || !item->isEnabled()) return nullptr;
    if (item->activeFocusOnTab()) return item;
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* stop = own_stop(child)) return stop;
    }
    return nullptr;
}

} // namespace

bool FocusKeeper::request(QQuickItem* control) {
    if (!window_ || !control || !attached(control)) return false;
    if (dialog_shown() && dialog_of(control) != dialog_) return false;
    QQuickItem* stop = own_stop(control);
    if (!stop || !usable(stop)) return false;
    stop->forceActiveFocus(Qt::OtherFocusReason);
    return true;
}

FocusKeeper* FocusKeeper::of(const QQuickItem* item) {
    QQuickWindow* window = item ? item->window() : nullptr;
    return window ? window->findChild<FocusKeeper*>() : nullptr;
}

void KeeperAccess::click(QQuickItem* control) const {
    if (FocusKeeper* keeper = FocusKeeper::of(control)) {
        keeper->click(control);
        return;
    }
    if (!control) return;
    control->forceActiveFocus(Qt::MouseFocusReason);
    if (control->metaObject()->indexOfProperty("keyboardFocus") >= 0)
        control->setProperty("keyboardFocus", false);
}

void KeeperAccess::hold(QQuickItem* holder) const {
    if (FocusKeeper* keeper = FocusKeeper::of(holder)) {
        keeper->hold(holder);
        return;
    }
    if (holder) holder->forceActiveFocus(Qt::OtherFocusReason);
}

bool KeeperAccess::request(QQuickItem* control) const {
    if (FocusKeeper* keeper = FocusKeeper::of(control)) return keeper->request(control);
    if (!control) return false;
    control->forceActiveFocus(Qt::OtherFocusReason);
    return true;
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

// The usable stop just after (or just before) the item in Tab order (the items' tree order) within its
// page. The walk is the keeper's own: the window's chain does not start from a hidden item.
QQuickItem* FocusKeeper::stop_beside(QQuickItem* from, bool forward) const {
    QQuickItem* boundary = boundary_of(from);
    if (!boundary) return nullptr;
    Around around;
    walk(boundary, from, around);
    return forward ? around.after : around.before;
}

// Of the usable stops inside what held a control taken away, the first at or after its place in reading
// order (top to bottom, then left to right), or the last before it. Reading order, not tree order: a
// list view keeps its rows in the order it made them.
QQuickItem* FocusKeeper::stop_near_place(QQuickItem* within, bool forward) const {
    QList<QQuickItem*> stops;
    collect_stops(within, stops);
    const auto key = [](QQuickItem* item) {
        const QPointF at = item->mapToScene(QPointF(0, 0));
        return std::pair(at.y(), at.x());
    };
    const auto place = std::pair(resume_place_.y(), resume_place_.x());
    QQuickItem* after = nullptr;
    QQuickItem* before = nullptr;
    for (QQuickItem* stop : stops) {
        const auto at = key(stop);
        if (at >= place && (!after || at < key(after))) after = stop;
        if (at < place && (!before || at > key(before))) before = stop;
    }
    return forward ? after : before;
}

// A list of children held const, so the loop does not copy the item's own.
void FocusKeeper::collect_stops(QQuickItem* at, QList<QQuickItem*>& stops) const {
    const QList<QQuickItem*> children = at->childItems();
    for (QQuickItem* child : children) {
        if (!child->isVisible() || !child->isEnabled()) continue;
        if (usable(child)) stops.append(child);
        collect_stops(child, stops);
    }
}

// Walks the tree in Tab order, noting the last usable stop before the anchor and the first after it.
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

} // namespace kes::ui::globals

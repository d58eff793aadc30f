#include "globals/accessible/item_accessible.h"

#include <QAccessible>
#include <QQuickWindow>

#include "globals/focus_keeper.h"

namespace kes::ui::globals::accessible {

namespace {

// Qt Quick answers an interface for any item; the tree holds only those that declare themselves
// accessible (their Accessible attached object) and aren't ignored, as a button's label is.
bool in_accessible_tree(const QQuickItem* item) {
    const QObject* attached = accessible_attached(item);
    return attached && !attached->property("ignored").toBool();
}

// The nearest accessible items below, in item order; hidden ones are left out.
void collect_accessible(QQuickItem* from, QList<QAccessibleInterface*>& found) {
    for (QQuickItem* child : from->childItems()) {
        if (!child->isVisible()) continue;
        QAccessibleInterface* accessible =
            in_accessible_tree(child) ? QAccessible::queryAccessibleInterface(child) : nullptr;
        if (accessible)
            found << accessible;
        else
            collect_accessible(child, found);
    }
}

} // namespace

// An item's Accessible attached object, if it declares one.
QObject* accessible_attached(const QObject* item) {
    for (QObject* child : item->children())
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0) return child;
    return nullptr;
}

QQuickItem* focus_stop(QQuickItem* item) {
    if (!item->isVisible() || !item->isEnabled()) return nullptr;
    if (item->activeFocusOnTab()) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* stop = focus_stop(child)) return stop;
    return nullptr;
}

void take_focus(QQuickItem* item) {
    if (FocusKeeper* keeper = FocusKeeper::of(item)) {
        keeper->request(item);
        return;
    }
    if (QQuickItem* stop = focus_stop(item)) stop->forceActiveFocus(Qt::OtherFocusReason);
}

// The nearest enclosing item that is accessible; the window stands for its content item.
QAccessibleInterface* ItemAccessible::parent() const {
    for (QQuickItem* up = item()->parentItem(); up; up = up->parentItem()) {
        if (item()->window() && up == item()->window()->contentItem())
            return QAccessible::queryAccessibleInterface(item()->window());
        if (QAccessibleInterface* found = QAccessible::queryAccessibleInterface(up)) return found;
    }
    return nullptr;
}

QList<QAccessibleInterface*> ItemAccessible::children() const {
    QList<QAccessibleInterface*> found;
    collect_accessible(item(), found);
    return found;
}

QRect ItemAccessible::rect() const {
    const QRectF scene = item()->mapRectToScene(QRectF(0, 0, item()->width(), item()->height()));
    if (!item()->window()) return scene.toRect();
    return QRect(item()->window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
}

} // namespace kes::ui::globals::accessible

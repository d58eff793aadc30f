#include "entry_accessible.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QQuickItem>
#include <QQuickWindow>

namespace kes::ui::globals {
namespace {

class EntryAccessible final : public QAccessibleObject, public QAccessibleActionInterface {
public:
    explicit EntryAccessible(QQuickItem* item) : QAccessibleObject(item) {}

    QWindow* window() const override { return item()->window(); }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override { return children().value(index); }
    int childCount() const override { return int(children().size()); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return int(children().indexOf(const_cast<QAccessibleInterface*>(child)));
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QRect rect() const override;
    QString text(QAccessible::Text kind) const override;
    QAccessible::Role role() const override { return tab() ? QAccessible::PageTab : QAccessible::Button; }
    QList<QAccessibleInterface*> children() const;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        if (action == pressAction()) QMetaObject::invokeMethod(item(), "activate");
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QQuickItem* item() const { return static_cast<QQuickItem*>(object()); }
    // Buttons declare no page at all, or page -1.
    bool tab() const {
        const QVariant page = item()->property("page");
        return page.isValid() && page.toInt() >= 0;
    }
};

// The nearest enclosing item that is accessible; the window stands for its content item.
QAccessibleInterface* EntryAccessible::parent() const {
    for (QQuickItem* up = item()->parentItem(); up; up = up->parentItem()) {
        if (item()->window() && up == item()->window()->contentItem())
            return QAccessible::queryAccessibleInterface(item()->window());
        if (QAccessibleInterface* found = QAccessible::queryAccessibleInterface(up)) return found;
    }
    return nullptr;
}

// The nearest accessible items below, in item order; hidden ones are left out.
void collect_accessible(QQuickItem* from, QList<QAccessibleInterface*>& found) {
    for (QQuickItem* child : from->childItems()) {
        if (!child->isVisible()) continue;
        if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(child))
            found << accessible;
        else
            collect_accessible(child, found);
    }
}

QList<QAccessibleInterface*> EntryAccessible::children() const {
    QList<QAccessibleInterface*> found;
    collect_accessible(item(), found);
    return found;
}

QRect EntryAccessible::rect() const {
    const QRectF scene = item()->mapRectToScene(QRectF(0, 0, item()->width(), item()->height()));
    if (!item()->window()) return scene.toRect();
    return QRect(item()->window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
}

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
    const QQuickItem* focused = item()->window() ? item()->window()->activeFocusItem() : nullptr;
    state.focused = focused && item()->isAncestorOf(focused);
    state.selectable = tab();
    state.selected = tab() && item()->property("selected").toBool();
    return state;
}

bool is_entry(QObject* object) {
    const QMetaObject* meta = object->metaObject();
    return qobject_cast<QQuickItem*>(object) && meta->indexOfProperty("accessibleName") >= 0 &&
           meta->indexOfMethod("activate()") >= 0;
}

QAccessibleInterface* entry_factory(const QString&, QObject* object) {
    return object && is_entry(object) ? new EntryAccessible(static_cast<QQuickItem*>(object)) : nullptr;
}

} // namespace

void install_entry_accessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(entry_factory);
        return true;
    }();
    (void)installed;
}

} // namespace kes::ui::globals

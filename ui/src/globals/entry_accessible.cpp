#include "entry_accessible.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QQuickItem>
#include <QQuickWindow>

namespace kes::ui::globals {
namespace {

// An item's place in the tree and on screen, as Qt Quick would answer them.
class ItemAccessible : public QAccessibleObject {
public:
    explicit ItemAccessible(QQuickItem* item) : QAccessibleObject(item) {}

    QWindow* window() const override { return item()->window(); }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override { return children().value(index); }
    int childCount() const override { return int(children().size()); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return int(children().indexOf(const_cast<QAccessibleInterface*>(child)));
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QRect rect() const override;
    QList<QAccessibleInterface*> children() const;

protected:
    QQuickItem* item() const { return static_cast<QQuickItem*>(object()); }
};

class EntryAccessible final : public ItemAccessible, public QAccessibleActionInterface {
public:
    explicit EntryAccessible(QQuickItem* item) : ItemAccessible(item) {}

    QString text(QAccessible::Text kind) const override;
    QAccessible::Role role() const override {
        if (checkable()) return QAccessible::CheckBox;
        return tab() ? QAccessible::PageTab : QAccessible::Button;
    }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {default_action()}; }
    void doAction(const QString& action) override {
        if (action == default_action()) QMetaObject::invokeMethod(item(), "activate");
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // A switch declares its on state; Qt has no switch role, so it answers as a check box.
    bool checkable() const { return item()->metaObject()->indexOfProperty("checked") >= 0; }
    QString default_action() const { return checkable() ? toggleAction() : pressAction(); }
    // Buttons declare no page at all, or page -1.
    bool tab() const {
        const QVariant page = item()->property("page");
        return page.isValid() && page.toInt() >= 0;
    }
};

// An icon glyph: a screen reader hears its text, but the symbol is no element of its own.
class GlyphAccessible final : public ItemAccessible {
public:
    explicit GlyphAccessible(QQuickItem* item) : ItemAccessible(item) {}

    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? item()->property("glyph").toString() : QString();
    }
    QAccessible::Role role() const override { return QAccessible::NoRole; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = !item()->isVisible();
        return state;
    }
};

// A reading shown as a progress indicator from 0 to 100, whose value is a text ("13%", "42°C"): Qt
// Quick would answer the item's own value property, a number or a bare figure.
class ReadingAccessible final : public ItemAccessible, public QAccessibleValueInterface {
public:
    explicit ReadingAccessible(QQuickItem* item) : ItemAccessible(item) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return item()->property("accessibleName").toString();
        if (kind == QAccessible::Value) return item()->property("accessibleValue").toString();
        return {};
    }
    QAccessible::Role role() const override { return QAccessible::ProgressBar; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = !item()->isVisible();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface*>(this) : nullptr;
    }

    QVariant currentValue() const override { return text(QAccessible::Value); }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return {}; }
};

// The nearest enclosing item that is accessible; the window stands for its content item.
QAccessibleInterface* ItemAccessible::parent() const {
    for (QQuickItem* up = item()->parentItem(); up; up = up->parentItem()) {
        if (item()->window() && up == item()->window()->contentItem())
            return QAccessible::queryAccessibleInterface(item()->window());
        if (QAccessibleInterface* found = QAccessible::queryAccessibleInterface(up)) return found;
    }
    return nullptr;
}

// Qt Quick answers an interface for any item; the tree holds only those that declare themselves
// accessible (their Accessible attached object) and aren't ignored, as a button's label is.
bool in_accessible_tree(const QQuickItem* item) {
    for (const QObject* child : item->children())
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0)
            return !child->property("ignored").toBool();
    return false;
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
    state.checkable = checkable();
    state.checked = checkable() && item()->property("checked").toBool();
    return state;
}

bool is_entry(QObject* object) {
    const QMetaObject* meta = object->metaObject();
    return qobject_cast<QQuickItem*>(object) && meta->indexOfProperty("accessibleName") >= 0 &&
           meta->indexOfMethod("activate()") >= 0;
}

// A reading declares its name and its value text, and no action.
bool is_reading(QObject* object) {
    const QMetaObject* meta = object->metaObject();
    return qobject_cast<QQuickItem*>(object) && meta->indexOfProperty("accessibleName") >= 0 &&
           meta->indexOfProperty("accessibleValue") >= 0 && meta->indexOfMethod("activate()") < 0;
}

// An icon glyph is a text item that declares its glyph.
bool is_glyph(QObject* object) {
    return object->inherits("QQuickText") && object->metaObject()->indexOfProperty("glyph") >= 0;
}

QAccessibleInterface* entry_factory(const QString&, QObject* object) {
    if (!object) return nullptr;
    if (is_entry(object)) return new EntryAccessible(static_cast<QQuickItem*>(object));
    if (is_reading(object)) return new ReadingAccessible(static_cast<QQuickItem*>(object));
    if (is_glyph(object)) return new GlyphAccessible(static_cast<QQuickItem*>(object));
    return nullptr;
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

#pragma once
// What every accessible of the program's own shares: an item's place in the tree and on screen, as Qt
// Quick would answer them, with only the items that declare themselves accessible as children.

#include <QAccessibleObject>
#include <QList>
#include <QQuickItem>
#include <QQuickWindow>

namespace kes::ui::globals::accessible {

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

// An item's Accessible attached object, if it declares one.
QObject* accessible_attached(const QObject* item);

// The Tab stop that takes the keys for a control: the item itself, or the first stop inside it; none
// while the control or its stop is hidden or disabled (everything behind a shown dialog is).
QQuickItem* focus_stop(QQuickItem* item);
// A focus request for the control, as its window's keeper decides it.
void take_focus(QQuickItem* item);

} // namespace kes::ui::globals::accessible

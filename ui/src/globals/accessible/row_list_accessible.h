#pragma once
// A list that declares rowWindow (a RowWindow, whose rows exist as items only near the view): it answers
// every row of its model as a child, made or not.

#include <QPointer>

#include "globals/accessible/item_accessible.h"
#include "globals/row_window.h"

namespace kes::ui::globals::accessible {

// A list of rows made near the view: an item that declares rowWindow. Its children are its rows in the
// model's order, each made row's accessible items where it is made, a planned row where it is not.
class RowListAccessible final : public ItemAccessible {
public:
    RowListAccessible(QQuickItem* item, QObject* attached) : ItemAccessible(item), attached_(attached) {}

    QString text(QAccessible::Text kind) const override {
        if (!attached_) return {};
        if (kind == QAccessible::Name) return attached_->property("name").toString();
        if (kind == QAccessible::Description) return attached_->property("description").toString();
        return {};
    }
    QAccessible::Role role() const override { return QAccessible::List; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.disabled = !item()->isEnabled();
        state.invisible = !item()->isVisible();
        return state;
    }
    QAccessibleInterface* child(int index) const override { return rows().value(index); }
    int childCount() const override { return int(rows().size()); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return int(rows().indexOf(const_cast<QAccessibleInterface*>(child)));
    }

private:
    QList<QAccessibleInterface*> rows() const;

    QPointer<QObject> attached_;
};

} // namespace kes::ui::globals::accessible

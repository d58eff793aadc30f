#pragma once
// A row of a long list that is not made as an item.

#include <QAccessible>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include "globals/row_window.h"

namespace kes::ui::globals::accessible {

// A long list makes only the rows near the view as items (a RowWindow). Qt 6.4's AT-SPI bridge asks an
// interface for its children one by one and gives each its own path, so a list can answer a row that has
// no item: a planned row, read from the list's model, with no object behind it and no children. It has
// the row's role, name and description and its place and size in the stack, says it is off the screen,
// and takes the focus action, which makes the row and scrolls it in; its switch or button exists only
// once the row is made. The list answers every row of its model in order, made or planned, so a screen
// reader counts and walks all of them. Neither QML's Accessible nor the bridge can tell a client that
// children came or went without items, so a client that keeps the children it read sees a planned row
// answer for a made one until it reads them again.
class PlannedRowAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    PlannedRowAccessible(QQuickItem* list, RowWindow* rows, int place)
        : list_(list), rows_(rows), place_(place) {}

    bool isValid() const override { return list_ && rows_ && place_ < rows_->sourceCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_ ? list_->window() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return list_ ? QAccessible::queryAccessibleInterface(list_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override {
        if (!isValid()) return {};
        if (kind == QAccessible::Name) return rows_->field(place_, "name").toString();
        if (kind == QAccessible::Description) return rows_->field(place_, "detail").toString();
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.offscreen = true;
        state.focusable = true;
        state.disabled = !list_ || !list_->isEnabled();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    // Offered only while the list takes input, as a control's focus request is.
    QStringList actionNames() const override {
        return usable() ? QStringList{setFocusAction()} : QStringList();
    }
    void doAction(const QString& action) override {
        if (action == setFocusAction() && usable())
            QMetaObject::invokeMethod(list_.data(), "showRow", Q_ARG(QVariant, place_));
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    bool usable() const { return isValid() && list_->isVisible() && list_->isEnabled(); }

    QPointer<QQuickItem> list_;
    QPointer<RowWindow> rows_;
    int place_;
};

} // namespace kes::ui::globals::accessible

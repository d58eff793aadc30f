#pragma once
// A control: an item that declares accessibleName and activate(). A button, a page tab (page 0 or more)
// or, when it declares checked, a switch answered as a check box; activate() is its default action, and
// a focus request puts the keys on its stop. Both are refused while the control is disabled.

#include <QAccessibleActionInterface>

#include "globals/accessible/item_accessible.h"

namespace kes::ui::globals::accessible {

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

    // The focus request is offered only while the keys can go there, so a client asking for it hears
    // whether it was taken.
    QStringList actionNames() const override {
        if (!focus_stop(item())) return {default_action()};
        return {default_action(), setFocusAction()};
    }
    // A disabled entry (behind a dialog, say) refuses, whatever its own activate() would do.
    void doAction(const QString& action) override {
        if (action == setFocusAction()) take_focus(item());
        if (action == default_action() && item()->isEnabled()) QMetaObject::invokeMethod(item(), "activate");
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

} // namespace kes::ui::globals::accessible

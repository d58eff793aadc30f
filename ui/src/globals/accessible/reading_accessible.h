#pragma once
// A reading: an item that declares accessibleName, accessibleValue and accessibleLevel and no
// activate(), answered as a progress indicator.

#include <QAccessible>

#include "globals/accessible/item_accessible.h"

namespace kes::ui::globals::accessible {

// A reading shown as a progress indicator from 0 to 100, whose value is a text ("13%", "2/6"): Qt
// Quick would answer the item's own value property, a number or a bare figure. The value interface
// answers the item's accessibleLevel, the number on that scale: the AT-SPI bridge passes a number
// only, and a text there would read 0. An empty value text (a bar that can't measure, a gauge that
// is measuring) has no value at all.
// Qt 6.4's AT-SPI bridge has no value text either, so the text is the description as well: a reader
// hears "2/6", not the level's percentage.
class ReadingAccessible final : public ItemAccessible, public QAccessibleValueInterface {
public:
    // Watches the item's level and value text, so a reader hears them change.
    explicit ReadingAccessible(QQuickItem* item);

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return item()->property("accessibleName").toString();
        if (kind == QAccessible::Value || kind == QAccessible::Description)
            return item()->property("accessibleValue").toString();
        return {};
    }
    QAccessible::Role role() const override { return QAccessible::ProgressBar; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.disabled = !item()->isEnabled();
        state.invisible = !item()->isVisible();
        return state;
    }
    // With no value text there is no value to give: a reader would hear 0.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type != QAccessible::ValueInterface || text(QAccessible::Value).isEmpty()) return nullptr;
        return static_cast<QAccessibleValueInterface*>(this);
    }

    QVariant currentValue() const override {
        if (text(QAccessible::Value).isEmpty()) return {};
        return item()->property("accessibleLevel");
    }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return {}; }
};

} // namespace kes::ui::globals::accessible

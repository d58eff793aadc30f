#include "globals/accessible/factory.h"

#include <QAccessible>
#include <QQuickItem>

#include "globals/accessible/entry_accessible.h"
#include "globals/accessible/input_accessible.h"
#include "globals/accessible/reading_accessible.h"
#include "globals/accessible/row_list_accessible.h"

namespace kes::ui::globals::accessible {

namespace {

bool is_entry(QObject* object) {
    const QMetaObject* meta = object->metaObject();
    return qobject_cast<QQuickItem*>(object) && meta->indexOfProperty("accessibleName") >= 0 &&
           meta->indexOfMethod("activate()") >= 0;
}

// A reading declares its name, its value text and its level, and no action.
bool is_reading(QObject* object) {
    const QMetaObject* meta = object->metaObject();
    return qobject_cast<QQuickItem*>(object) && meta->indexOfProperty("accessibleName") >= 0 &&
           meta->indexOfProperty("accessibleValue") >= 0 && meta->indexOfProperty("accessibleLevel") >= 0 &&
           meta->indexOfMethod("activate()") < 0;
}

QAccessibleInterface* entry_factory(const QString&, QObject* object) {
    if (!object) return nullptr;
    if (is_entry(object)) return new EntryAccessible(static_cast<QQuickItem*>(object));
    if (is_reading(object)) return new ReadingAccessible(static_cast<QQuickItem*>(object));
    // A list is made before its rowWindow is set: it is known by the declaration.
    if (qobject_cast<QQuickItem*>(object) && object->metaObject()->indexOfProperty("rowWindow") >= 0)
        return new RowListAccessible(static_cast<QQuickItem*>(object), accessible_attached(object));
    if (object->inherits("QQuickTextInput"))
        return new InputAccessible(static_cast<QQuickItem*>(object), accessible_attached(object));
    return nullptr;
}

} // namespace

void install_factory() {
    static const bool installed = [] {
        QAccessible::installFactory(entry_factory);
        return true;
    }();
    (void)installed;
}

} // namespace kes::ui::globals::accessible

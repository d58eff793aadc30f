#include "globals/accessible/factory.h"

#include <QAccessible>
#include <QQuickItem>

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "globals/accessible/entry_accessible.h"
#include "globals/accessible/input_accessible.h"
#include "globals/accessible/reading_accessible.h"
#include "globals/accessible/row_list_accessible.h"

namespace kes::ui::globals::accessible {

namespace {

bool is_entry(QObject* object) {
    const QMetaObject* meta = object->metaObject();
    return meta->indexOfProperty("accessibleName") >= 0 && meta->indexOfMethod("activate()") >= 0;
}

// A reading declares its name, its value text and its level, and no action.
bool is_reading(QObject* object) {
    const QMetaObject* meta = object->metaObject();
    return meta->indexOfProperty("accessibleName") >= 0 && meta->indexOfProperty("accessibleValue") >= 0 &&
           meta->indexOfProperty("accessibleLevel") >= 0 && meta->indexOfMethod("activate()") < 0;
}

enum class Kind { Plain, Entry, Reading, RowList, Input };

Kind kind_of(QObject* object) {
    if (!qobject_cast<QQuickItem*>(object)) return Kind::Plain;
    if (is_entry(object)) return Kind::Entry;
    if (is_reading(object)) return Kind::Reading;
    // A list is made before its rowWindow is set: it is known by the declaration.
    if (object->metaObject()->indexOfProperty("rowWindow") >= 0) return Kind::RowList;
    if (object->inherits("QQuickTextInput")) return Kind::Input;
    return Kind::Plain;
}

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

// The toolkit asks for nearly every item as it is made, and reading a declaration by name is slow, so
// each class is read once. Each markup type, and each object that declares properties of its own, has
// a class name no other declaration shares. Asked on the UI thread only.
Kind known_kind(QObject* object) {
    static std::unordered_map<std::string, Kind, NameHash, std::equal_to<>> kinds;
    const std::string_view name = object->metaObject()->className();
    if (const auto known = kinds.find(name); known != kinds.end()) return known->second;
    const Kind kind = kind_of(object);
    kinds.emplace(name, kind);
    return kind;
}

QAccessibleInterface* entry_factory(const QString&, QObject* object) {
    if (!object) return nullptr;
    auto* item = static_cast<QQuickItem*>(object);
    switch (known_kind(object)) {
    case Kind::Entry:
        return new EntryAccessible(item);
    case Kind::Reading:
        return new ReadingAccessible(item);
    case Kind::RowList:
        return new RowListAccessible(item, accessible_attached(object));
    case Kind::Input:
        return new InputAccessible(item, accessible_attached(object));
    case Kind::Plain:
        break;
    }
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

#include "globals/accessible/reading_accessible.h"

#include <QMetaProperty>

namespace kes::ui::globals::accessible {

// Tells assistive technology that a reading's level or its value text changed, so that a screen reader
// watching it hears the new value; the item owns it.
class LevelWatch final : public QObject {
    Q_OBJECT

public:
    explicit LevelWatch(QQuickItem* item) : QObject(item) {
        watch(item, "accessibleLevel", "changed()");
        watch(item, "accessibleValue", "textChanged()");
    }

public slots:
    void changed() {
        QAccessibleValueChangeEvent event(parent(), parent()->property("accessibleLevel"));
        QAccessible::updateAccessibility(&event);
    }
    // The value text is also the description; a reader watching the reading hears it change.
    void textChanged() {
        QAccessibleEvent event(parent(), QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }

private:
    void watch(QQuickItem* item, const char* property, const char* slot) {
        const QMetaObject* meta = item->metaObject();
        const QMetaProperty watched = meta->property(meta->indexOfProperty(property));
        if (watched.hasNotifySignal())
            QObject::connect(item, watched.notifySignal(), this,
                             metaObject()->method(metaObject()->indexOfSlot(slot)));
    }
};

ReadingAccessible::ReadingAccessible(QQuickItem* item) : ItemAccessible(item) {
    if (!item->findChild<LevelWatch*>(QString(), Qt::FindDirectChildrenOnly)) new LevelWatch(item);
}

} // namespace kes::ui::globals::accessible

#include "reading_accessible.moc"

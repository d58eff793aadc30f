#include "globals/accessible/reading_accessible.h"

#include <QMetaProperty>

namespace kes::ui::globals::accessible {

// Tells assistive technology that a reading's value text changed, and its level whenever a new number
// shows, so that a screen reader watching it hears what the reading shows; the item owns it.
class LevelWatch final : public QObject {
    Q_OBJECT

public:
    explicit LevelWatch(QQuickItem* item) : QObject(item) {
        if (shows()) told = item->property("accessibleLevel");
        watch(item, "accessibleLevel", "changed()");
        watch(item, "accessibleValue", "textChanged()");
    }

public slots:
    // A reading's owner writes its level and its texts one after another: the level is told once they
    // all stand, so a gauge whose fraction drops to 0 before its text turns to "—" tells no 0.
    void changed() {
        if (due) return;
        due = true;
        QMetaObject::invokeMethod(this, &LevelWatch::tell, Qt::QueuedConnection);
    }
    // The value text is also the description; a reader watching the reading hears it change.
    void textChanged() {
        QAccessibleEvent event(parent(), QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
        changed();
    }

private:
    // The level last told; none while the reading shows no number.
    QVariant told;
    bool due = false;

    bool shows() const { return !parent()->property("accessibleValue").toString().isEmpty(); }

    // A reader hears a number only while the reading shows one, and each number once: a bar that sweeps
    // or a gauge that is measuring tells nothing, and the number it shows next is told even when its
    // level did not move meanwhile.
    void tell() {
        due = false;
        if (!shows()) {
            told = {};
            return;
        }
        const QVariant level = parent()->property("accessibleLevel");
        if (told.isValid() && told == level) return;
        told = level;
        QAccessibleValueChangeEvent event(parent(), level);
        QAccessible::updateAccessibility(&event);
    }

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

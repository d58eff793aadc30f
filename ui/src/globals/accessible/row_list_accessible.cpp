/*
 * Merges a list's made rows and its planned ones into one run of children in the model's order.
 * The run is built afresh at each call, while the planned interfaces are kept in a child object of
 * the list item, so that one place answers the same pointer until the window's places change.
 */
#include "globals/accessible/row_list_accessible.h"

#include <QHash>

#include "globals/accessible/planned_row_accessible.h"

namespace kes::ui::globals::accessible {

namespace {

// The planned rows a list has handed out, kept while each source position names the same row; the
// list item owns it.
class PlannedRows final : public QObject {
    Q_OBJECT

public:
    PlannedRows(QQuickItem* list, RowWindow* rows) : QObject(list), rows_(rows) {
        connect(rows, &RowWindow::placesChanged, this, &PlannedRows::forget);
    }
    // A planned row answers no object whose end could make Qt drop its interface, so it is deleted
    // here.
    ~PlannedRows() override { forget(); }

    QAccessibleInterface* at(int place) {
        const auto found = ids_.constFind(place);
        if (found != ids_.constEnd()) return QAccessible::accessibleInterface(*found);
        auto* planned = new PlannedRowAccessible(static_cast<QQuickItem*>(parent()), rows_, place);
        ids_.insert(place, QAccessible::registerAccessibleInterface(planned));
        return planned;
    }

private:
    void forget() {
        for (const QAccessible::Id id : std::as_const(ids_))
            QAccessible::deleteAccessibleInterface(id);
        ids_.clear();
    }

    QPointer<RowWindow> rows_;
    // Ids rather than pointers, since Qt's accessible cache owns an interface once it is
    // registered.
    QHash<int, QAccessible::Id> ids_;
};

RowWindow* row_window_of(const QObject* list) {
    return qobject_cast<RowWindow*>(list->property("rowWindow").value<QObject*>());
}

// The source position of the made row that holds the accessible item; -1 outside every row.
int place_of(const QAccessibleInterface* accessible) {
    for (QQuickItem* up = qobject_cast<QQuickItem*>(accessible->object()); up; up = up->parentItem()) {
        const QVariant place = up->property("rowPlace");
        if (place.isValid()) return place.toInt();
    }
    return -1;
}

} // namespace

QList<QAccessibleInterface*> RowListAccessible::rows() const {
    RowWindow* window = row_window_of(item());
    const QList<QAccessibleInterface*> made = children();
    if (!window) return made;
    auto* planned = item()->findChild<PlannedRows*>(QString(), Qt::FindDirectChildrenOnly);
    if (!planned) planned = new PlannedRows(item(), window);
    QList<QAccessibleInterface*> rows;
    qsizetype next = 0;
    for (int place = 0; place < window->sourceCount(); ++place) {
        if (window->madeAt(place) < 0) {
            rows << planned->at(place);
            continue;
        }
        // A made row may hold several accessible items or none: with made places 3, 3, 4, place 3
        // takes two.
        while (next < made.size() && place_of(made[next]) == place)
            rows << made[next++];
    }
    // Whatever matched no place, such as an item outside every row, goes last, so no made child is
    // lost.
    while (next < made.size())
        rows << made[next++];
    return rows;
}

} // namespace kes::ui::globals::accessible

#include "row_list_accessible.moc"

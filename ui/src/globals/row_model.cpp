#include "globals/row_model.h"

#include <QMetaProperty>

namespace kes::ui::globals {

int RowModelBase::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : row_count();
}

QVariant RowModelBase::data(const QModelIndex& index, int role) const {
    const int field = role - Qt::UserRole;
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    if (field < 0 || field >= record_.propertyCount()) return {};
    return record_.property(field).readOnGadget(row_at(index.row()));
}

bool RowModelBase::setData(const QModelIndex& index, const QVariant& value, int role) {
    const int field = role - Qt::UserRole;
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return false;
    if (field < 0 || field >= record_.propertyCount()) return false;
    const QMetaProperty property = record_.property(field);
    if (property.readOnGadget(row_at(index.row())) == value) return true;
    if (!property.writeOnGadget(row_at(index.row()), value)) return false;
    emit dataChanged(index, index, {role});
    return true;
}

// Role Qt::UserRole + N is the record's field N, named as the field.
QHash<int, QByteArray> RowModelBase::roleNames() const {
    QHash<int, QByteArray> names;
    for (int field = 0; field < record_.propertyCount(); ++field)
        names.insert(Qt::UserRole + field, record_.property(field).name());
    return names;
}

} // namespace kes::ui::globals

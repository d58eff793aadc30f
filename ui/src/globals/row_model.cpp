#include "globals/row_model.h"

#include <QMetaProperty>

namespace kes::ui::globals {

RowModelBase::RowModelBase(const QMetaObject& record) : record_(record) {
    const auto changed = [this] {
        ++revision_;
        emit revisionChanged();
    };
    connect(this, &QAbstractItemModel::dataChanged, this, changed);
    connect(this, &QAbstractItemModel::rowsInserted, this, changed);
    connect(this, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(this, &QAbstractItemModel::rowsMoved, this, changed);
    connect(this, &QAbstractItemModel::modelReset, this, changed);
}

QVariant RowModelBase::row(int index) const {
    if (index < 0 || index >= row_count()) return QVariant(record_.metaType());
    return QVariant(record_.metaType(), row_at(index));
}

int RowModelBase::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : row_count();
}

QVariant RowModelBase::data(const QModelIndex& index, int role) const {
    const int field = role - Qt::UserRole;
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    if (field < 0 || field >= record_.propertyCount()) return {};
    return record_.property(field).readOnGadget(row_at(index.row()));
}

QList<int> RowModelBase::changed_roles(const void* before, const void* after) const {
    QList<int> roles;
    for (int field = 0; field < record_.propertyCount(); ++field) {
        const QMetaProperty property = record_.property(field);
        if (property.readOnGadget(before) != property.readOnGadget(after)) roles << Qt::UserRole + field;
    }
    return roles;
}

bool RowModelBase::setData(const QModelIndex& index, const QVariant& value, int role) {
    const int field = role - Qt::UserRole;
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return false;
    if (field < 0 || field >= record_.propertyCount()) return false;
    const QMetaProperty property = record_.property(field);
    QVariant converted = value;
    if (!converted.convert(property.metaType())) return false;
    if (property.readOnGadget(row_at(index.row())) == converted) return true;
    if (!property.writeOnGadget(row_at(index.row()), converted)) return false;
    emit dataChanged(index, index, {role});
    return true;
}

Qt::ItemFlags RowModelBase::flags(const QModelIndex& index) const {
    const Qt::ItemFlags flags = QAbstractListModel::flags(index);
    return index.isValid() ? flags | Qt::ItemIsEditable : flags;
}

// Role Qt::UserRole + N is the record's field N, named as the field.
QHash<int, QByteArray> RowModelBase::roleNames() const {
    QHash<int, QByteArray> names;
    for (int field = 0; field < record_.propertyCount(); ++field)
        names.insert(Qt::UserRole + field, record_.property(field).name());
    return names;
}

} // namespace kes::ui::globals

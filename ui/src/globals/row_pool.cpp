/*
 * Mirrors a source model into cached slots and announces only what differs from the cached copy.
 * Data, insert, removal, reset and layout signals end in refresh(), which re-reads a range of rows
 * and appends slots for rows past the pool; moves go through move(), and a new or destroyed source
 * through rebuild(). The positions in a slot's field list, field_roles_ and bar_field_ refer to
 * the same order, so rebuild() replaces them together inside one model reset.
 */
#include "globals/row_pool.h"

#include <algorithm>
#include <climits>

namespace kes::ui::globals {

RowPool::RowPool(QObject* parent) : QAbstractListModel(parent) {}

void RowPool::setSource(QAbstractItemModel* source) {
    if (source_ == source) return;
    if (source_) disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source) {
        connect(source, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& top_left, const QModelIndex& bottom_right,
                       const QList<int>& roles) { refresh(top_left.row(), bottom_right.row(), roles); });
        // Every row from the first one touched may now stand in another slot.
        connect(source, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex&, int first, int) { refresh(first, INT_MAX); });
        // Nothing is erased here. With five rows and row 1 removed, slots 1 to 3 are compared with
        // the rows that moved up, and slot 4 only turns `shown` off.
        connect(source, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex&, int first, int) { refresh(first, INT_MAX); });
        connect(source, &QAbstractItemModel::rowsMoved, this,
                [this](const QModelIndex&, int first, int last, const QModelIndex&, int to) {
                    move(first, last, to);
                });
        // A source reset is compared slot by slot instead of being passed on as a reset, so a view
        // keeps its items.
        connect(source, &QAbstractItemModel::modelReset, this, [this] { refresh(0, INT_MAX); });
        connect(source, &QAbstractItemModel::layoutChanged, this, [this] { refresh(0, INT_MAX); });
        // QPointer is already null when destroyed() is emitted, so rebuild() sees no source and
        // leaves an empty model.
        connect(source, &QObject::destroyed, this, [this] { rebuild(); });
    }
    rebuild();
    emit sourceChanged();
}

void RowPool::setBarRole(const QString& role) {
    if (bar_role_ == role) return;
    bar_role_ = role;
    bar_changed();
}

void RowPool::setBarSpan(qreal span) {
    if (bar_span_ == span) return;
    bar_span_ = span;
    bar_changed();
}

void RowPool::setBarLeast(qreal least) {
    if (bar_least_ == least) return;
    bar_least_ = least;
    bar_changed();
}

void RowPool::bar_changed() {
    // An unknown name yields role -1, which field_roles_ does not hold, so bar_field_ becomes -1.
    bar_field_ = field_roles_.indexOf(roles_.key(bar_role_.toUtf8(), -1));
    if (bar_field_ >= 0) refresh(0, INT_MAX, {field_roles_[bar_field_]});
    emit barChanged();
}

// With a span of 200 and a least length of 4, shares 0.01 and 0.015 give 2 and 3, both raised to
// 4, so they are alike; 0.5 and 0.6 give 100 and 120 and are not. Shares above 1 count as 1.
bool RowPool::shows_alike(qsizetype field, const QVariant& held, const QVariant& value) const {
    if (value == held) return true;
    if (field != bar_field_) return false;
    // The row's own arithmetic, so an equal length is an equal bar to the last pixel.
    const double before = held.toDouble();
    const double after = value.toDouble();
    // Going to or from zero makes the bar vanish or appear, so the least length must not hide it.
    // The negated test also catches NaN.
    if (!(before > 0) || !(after > 0)) return false;
    const auto length = [this](double share) {
        return std::max(bar_span_ * std::min(share, 1.0), bar_least_);
    };
    return length(before) == length(after);
}

int RowPool::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(slots_.size());
}

QVariant RowPool::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    if (role == shown_role_) return index.row() < shown_;
    const qsizetype field = field_roles_.indexOf(role);
    return field < 0 ? QVariant() : slots_[std::size_t(index.row())][field];
}

QHash<int, QByteArray> RowPool::roleNames() const {
    QHash<int, QByteArray> names = roles_;
    names.insert(shown_role_, "shown");
    return names;
}

void RowPool::refresh(int first, int last, const QList<int>& roles) {
    if (!source_) return;
    // A list model of the markup learns its roles from its first row.
    if (roles_.isEmpty()) {
        // rebuild() ends in a full refresh with the roles known, so there is nothing left to do
        // for this call.
        if (!source_->roleNames().isEmpty()) rebuild();
        return;
    }
    const int count = source_->rowCount();
    const int was_shown = shown_;
    // Set before any signal goes out, because data() answers `shown` from it while a view handles
    // the change.
    shown_ = count;
    const int pool = int(slots_.size());
    int from = std::max(first, 0);
    int to = std::min(last, pool - 1);
    // A slot that starts showing a row takes all its fields.
    const bool every_field = roles.isEmpty() || was_shown != count;
    // The slots that start or stop showing a row are looked at too.
    if (was_shown != count) {
        // If 3 rows were shown, 5 are now, the pool has 8 slots and only row 0 was named, the
        // range grows from 0..0 to 0..4.
        from = std::min(from, std::min(was_shown, count));
        to = std::min(std::max(to, std::max(was_shown, count) - 1), pool - 1);
    }
    for (int slot = from; slot <= to; ++slot) {
        QList<int> changed;
        if (slot < count) {
            QList<QVariant>& fields = slots_[std::size_t(slot)];
            const QModelIndex row = source_->index(slot, 0);
            for (qsizetype field = 0; field < field_roles_.size(); ++field) {
                if (!every_field && !roles.contains(field_roles_[field])) continue;
                QVariant value = source_->data(row, field_roles_[field]);
                // An alike value is not stored either: the next comparison is then with the share
                // the view last heard, so small steps add up until the bar's length differs.
                if (shows_alike(field, fields[field], value)) continue;
                fields[field] = std::move(value);
                changed << field_roles_[field];
            }
        }
        if ((slot < was_shown) != (slot < count)) changed << shown_role_;
        if (!changed.isEmpty()) emit dataChanged(index(slot), index(slot), changed);
    }
    if (count <= pool) return;
    beginInsertRows({}, pool, count - 1);
    for (int slot = pool; slot < count; ++slot) {
        QList<QVariant> fields;
        const QModelIndex row = source_->index(slot, 0);
        for (const int role : std::as_const(field_roles_))
            fields << source_->data(row, role);
        slots_.push_back(std::move(fields));
    }
    endInsertRows();
}

// TO is counted before the move. Moving 1..2 to 5 turns A B C D E into A D E B C. The row count
// stays the same, so shown_ needs no change.
void RowPool::move(int first, int last, int to) {
    const int pool = int(slots_.size());
    // Slots the source's rows did not reach yet: bring them all in line instead.
    if (roles_.isEmpty() || first < 0 || last >= pool || to < 0 || to > pool ||
        (to >= first && to <= last + 1)) {
        refresh(std::min(first, to), INT_MAX);
        return;
    }
    beginMoveRows({}, first, last, {}, to);
    const auto at = [this](int slot) { return slots_.begin() + slot; };
    if (to < first)
        std::rotate(at(to), at(first), at(last + 1));
    else
        std::rotate(at(first), at(last + 1), at(to));
    endMoveRows();
}

void RowPool::rebuild() {
    beginResetModel();
    slots_.clear();
    shown_ = 0;
    roles_ = source_ ? source_->roleNames() : QHash<int, QByteArray>();
    field_roles_ = roles_.keys();
    // Sorted so that the last role is the largest and one past it is free for `shown`: roles 257
    // and 258 give 259.
    std::sort(field_roles_.begin(), field_roles_.end());
    shown_role_ = field_roles_.isEmpty() ? Qt::UserRole : field_roles_.last() + 1;
    bar_field_ = field_roles_.indexOf(roles_.key(bar_role_.toUtf8(), -1));
    endResetModel();
    // Runs after the reset has ended, since it opens an insertion of its own. With no slots and
    // shown_ at 0, all source rows arrive as one inserted run.
    refresh(0, INT_MAX);
}

} // namespace kes::ui::globals

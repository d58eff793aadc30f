#pragma once
// A global's row model: an ordered list of records of one row type, read by the pages as a list model
// whose roles are the record's fields. Writers bring it in line with a new list through sync_rows (by
// place), sync_moving_rows (by place, rows that changed places moved) or merge_rows (by a key of each
// row), which touch only what differs. A page may rewrite one
// field of a row in place (setData), as a switch bound to its row's record does; the row then reports
// itself changed.

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QSet>

#include <algorithm>
#include <type_traits>

namespace kes::ui::globals {

class RowModelBase : public QAbstractListModel {
    Q_OBJECT
    // The number of rows, for markup whose parts exist only while a model holds rows.
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // Counts every change of the rows, so markup that reads one row through row() follows it.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)

public:
    int count() const { return row_count(); }
    int revision() const { return revision_; }
    // The record at the index; the record type's empty value past either end.
    Q_INVOKABLE QVariant row(int index) const;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    // A write of a field that is not the record's, of a row that is gone, or of a value the field
    // can't hold changes nothing and answers false.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void countChanged();
    void revisionChanged();

protected:
    explicit RowModelBase(const QMetaObject& record);
    // The roles of the fields in which two rows of the record differ, so a row's change wakes only what
    // reads those; none where no field tells them apart, which stands for every role.
    QList<int> changed_roles(const void* before, const void* after) const;
    virtual int row_count() const = 0;
    virtual const void* row_at(int row) const = 0;
    virtual void* row_at(int row) = 0;

private:
    const QMetaObject& record_;
    int revision_ = 0;
};

template <typename Row> class RowModel final : public RowModelBase {
public:
    RowModel() : RowModelBase(Row::staticMetaObject) {}

    const QList<Row>& rows() const { return rows_; }

    // Rewrites each row that differs (one dataChanged each, naming the fields that changed), then grows
    // or shrinks at the end.
    void sync_rows(const QList<Row>& rows) {
        const qsizetype common = std::min(rows_.size(), rows.size());
        for (qsizetype i = 0; i < common; ++i)
            write_row(i, rows[i]);
        resize_to(rows);
    }

    // As sync_rows, for a short list, but rows are moved before they are written: a row whose key stands
    // further down moves up to its place, and a newcomer takes the place of a row below that leaves
    // when the row in its place stays further down. So a list that only changed its order moves its
    // rows instead of rewriting them. Keys may repeat; the first held row of a key is the one moved.
    template <typename KeyOf> void sync_moving_rows(const QList<Row>& rows, KeyOf key_of) {
        const auto wanted_from = [&](qsizetype first, const Row& held) {
            return std::any_of(rows.begin() + first, rows.end(),
                               [&](const Row& row) { return key_of(row) == key_of(held); });
        };
        const qsizetype common = std::min(rows_.size(), rows.size());
        for (qsizetype i = 0; i < common; ++i) {
            if (!(key_of(rows_[i]) == key_of(rows[i]))) {
                qsizetype from = i + 1;
                while (from < rows_.size() && !(key_of(rows_[from]) == key_of(rows[i])))
                    ++from;
                if (from == rows_.size() && wanted_from(i + 1, rows_[i])) {
                    from = i + 1;
                    while (from < rows_.size() && wanted_from(i, rows_[from]))
                        ++from;
                }
                if (from < rows_.size()) move_up(from, i);
            }
            write_row(i, rows[i]);
        }
        resize_to(rows);
    }

    // Brings the list in line with rows, matching rows by key_of: a row whose key is met again in order
    // keeps its place (one dataChanged when it differs), rows whose key is gone are removed first, and
    // rows that come in are inserted, each run of them at once. Where rows changed their order, the
    // held rows before the next match are removed and come back as inserted ones. Keys may repeat; each
    // occurrence is matched once.
    template <typename KeyOf> void merge_rows(const QList<Row>& rows, KeyOf key_of) {
        using Key = std::decay_t<decltype(key_of(rows.front()))>;
        const qsizetype count_before = rows_.size();
        drop_missing(rows, key_of);
        // How many rows of each key the held list still has from the current position on.
        QHash<Key, qsizetype> held_ahead;
        for (const Row& row : rows_)
            ++held_ahead[key_of(row)];
        // The rows still to be matched wait past a gap at the current position, so a run that comes
        // in fills the gap and each held row moves once, however many runs come in.
        open_gap(rows.size());
        const auto held = [this](qsizetype at) -> Row& { return rows_[held_at(int(at))]; };
        qsizetype at = 0;
        qsizetype next = 0;
        while (at < row_count() || next < rows.size()) {
            if (at < row_count() && next < rows.size() && key_of(held(at)) == key_of(rows[next])) {
                --held_ahead[key_of(held(at))];
                if (gap_size_ > 0) rows_[at] = std::move(rows_[at + gap_size_]);
                gap_at_ = at + 1;
                if (!(rows_[at] == rows[next])) {
                    const QList<int> roles = changed_roles(&rows_[at], &rows[next]);
                    rows_[at] = rows[next];
                    emit dataChanged(index(int(at)), index(int(at)), roles);
                }
                ++at;
                ++next;
                continue;
            }
            if (next < rows.size() && held_ahead.value(key_of(rows[next])) == 0) {
                qsizetype end = next;
                while (end < rows.size() && held_ahead.value(key_of(rows[end])) == 0)
                    ++end;
                if (gap_size_ < end - next) {
                    const qsizetype wider = end - next - gap_size_ + rows_.size() / 2;
                    rows_.insert(at, wider, Row());
                    gap_size_ += wider;
                }
                beginInsertRows({}, int(at), int(at + end - next - 1));
                std::copy(rows.begin() + next, rows.begin() + end, rows_.begin() + at);
                gap_at_ = end - next + at;
                gap_size_ -= end - next;
                endInsertRows();
                at += end - next;
                next = end;
                continue;
            }
            // The held row is not wanted here: drop rows up to the next one that matches.
            qsizetype end = at;
            while (end < row_count() && (next == rows.size() || key_of(held(end)) != key_of(rows[next])))
                --held_ahead[key_of(held(end++))];
            beginRemoveRows({}, int(at), int(end - 1));
            std::fill(rows_.begin() + at + gap_size_, rows_.begin() + end + gap_size_, Row());
            gap_size_ += end - at;
            endRemoveRows();
        }
        // The gap is at the end now.
        rows_.resize(at);
        gap_at_ = gap_size_ = 0;
        if (rows_.size() != count_before) emit countChanged();
    }

    // Rewrites each row that differs while the list keeps its length and each row its identity (as
    // same_row tells); otherwise replaces the whole list with one reset.
    template <typename SameRow> void update_rows(const QList<Row>& rows, SameRow same_row) {
        bool same = rows.size() == rows_.size();
        for (qsizetype i = 0; same && i < rows.size(); ++i)
            same = same_row(rows_[i], rows[i]);
        if (same) {
            sync_rows(rows);
            return;
        }
        const bool recounted = rows.size() != rows_.size();
        beginResetModel();
        rows_ = rows;
        endResetModel();
        if (recounted) emit countChanged();
    }

protected:
    int row_count() const override { return int(rows_.size() - gap_size_); }
    const void* row_at(int row) const override { return &rows_[held_at(row)]; }
    void* row_at(int row) override { return &rows_[held_at(row)]; }

private:
    // Row i takes the new record, reporting the fields that changed; an equal record is left alone.
    void write_row(qsizetype i, const Row& row) {
        if (rows_[i] == row) return;
        const QList<int> roles = changed_roles(&rows_[i], &row);
        rows_[i] = row;
        const QModelIndex changed = index(int(i));
        emit dataChanged(changed, changed, roles);
    }

    void move_up(qsizetype from, qsizetype to) {
        beginMoveRows({}, int(from), int(from), {}, int(to));
        std::rotate(rows_.begin() + to, rows_.begin() + from, rows_.begin() + from + 1);
        endMoveRows();
    }

    // Grows the list with the rows past its end, or drops its rows past the end of rows.
    void resize_to(const QList<Row>& rows) {
        if (rows.size() > rows_.size()) {
            beginInsertRows({}, int(rows_.size()), int(rows.size() - 1));
            rows_.append(rows.mid(rows_.size()));
            endInsertRows();
            emit countChanged();
        } else if (rows.size() < rows_.size()) {
            beginRemoveRows({}, int(rows.size()), int(rows_.size() - 1));
            rows_.resize(rows.size());
            endRemoveRows();
            emit countChanged();
        }
    }

    // Where the held row is kept: past the gap an edit leaves while it runs.
    qsizetype held_at(int row) const { return row < gap_at_ ? row : row + gap_size_; }

    // Moves the held rows to the end of room for `count` rows, the gap before them.
    void open_gap(qsizetype count) {
        const qsizetype held = rows_.size();
        if (count <= held) return;
        rows_.resize(count);
        std::move_backward(rows_.begin(), rows_.begin() + held, rows_.end());
        gap_at_ = 0;
        gap_size_ = rows_.size() - held;
    }

    // Removes the held rows whose key the new rows lack, the last run first. Each row that stays moves
    // once, to the end of the rows kept after it, and the rows removed leave a gap the model skips, so a
    // search that drops rows all over a long list costs one pass over it.
    template <typename KeyOf> void drop_missing(const QList<Row>& rows, KeyOf key_of) {
        QSet<std::decay_t<decltype(key_of(rows.front()))>> wanted;
        for (const Row& row : rows)
            wanted.insert(key_of(row));
        qsizetype kept_from = rows_.size(); // the rows kept so far are rows_[kept_from, size)
        for (qsizetype end = rows_.size(); end > 0;) {
            if (wanted.contains(key_of(rows_.at(end - 1)))) {
                --end;
                if (--kept_from != end) rows_[kept_from] = std::move(rows_[end]);
                gap_at_ = end;
                gap_size_ = kept_from - end;
                continue;
            }
            qsizetype first = end - 1;
            while (first > 0 && !wanted.contains(key_of(rows_.at(first - 1))))
                --first;
            beginRemoveRows({}, int(first), int(end - 1));
            gap_at_ = first;
            gap_size_ = kept_from - first;
            endRemoveRows();
            end = first;
        }
        // The rows before the kept ones are gone; a list drops its front without moving the rest.
        rows_.remove(0, kept_from);
        gap_at_ = gap_size_ = 0;
    }

    QList<Row> rows_;
    qsizetype gap_at_ = 0;   // the first held row past the gap, while an edit runs
    qsizetype gap_size_ = 0; // the rows in the gap
};

} // namespace kes::ui::globals

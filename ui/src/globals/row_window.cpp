/*
 * Turns a scroll band over a long source into a small sorted set of made rows. places_ has one
 * entry for each source row with its shape and reported height, while made_ lists the rows this
 * model exposes, in ascending place. Setters and source signals edit these, mark tops_ dirty where
 * the stack may change, and lead to refill(), at once or queued. refill() takes the list from
 * wanted(), merges it into made_ with matching insert and remove signals, then reports changed
 * places and tops. Items answer through measured(), whose heights can start another round.
 */
#include "globals/row_window.h"

#include <QMetaMethod>

#include <algorithm>

#include "globals/row_model.h"

namespace kes::ui::globals {

RowWindow::RowWindow(QObject* parent) : QAbstractListModel(parent) {}

void RowWindow::setSource(QAbstractItemModel* source) {
    if (source == source_) return;
    for (const QMetaObject::Connection& connection : connections_)
        disconnect(connection);
    connections_.clear();
    source_ = source;
    roles_ = source ? source->roleNames() : QHash<int, QByteArray>();
    // The two added roles sit past the source's largest, so they cannot clash: with 258 as the
    // largest, rowPlace is 259 and rowTop 260.
    place_role_ = Qt::UserRole;
    for (auto it = roles_.begin(); it != roles_.end(); ++it)
        place_role_ = std::max(place_role_, it.key() + 1);
    // Needs roles_ of the new source, and must come before the reset below, which reads each row's
    // shape through these ids.
    find_shape_ids();
    if (source) {
        connections_ << connect(
            source, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { source_inserted(first, last); });
        // A removal is handled in two halves: beginRemoveRows() has to be called while the made
        // rows are still in place, and the rows are dropped once the source has dropped its own.
        connections_ << connect(
            source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { source_about_to_remove(first, last); });
        connections_ << connect(
            source, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { source_removed(first, last); });
        connections_ << connect(source, &QAbstractItemModel::dataChanged, this, &RowWindow::source_changed);
        connections_ << connect(source, &QAbstractItemModel::modelReset, this, &RowWindow::reset_from_source);
        // Layout changes and moves are not followed row by row: they start over as a reset does,
        // which also clears the held row.
        connections_ << connect(source, &QAbstractItemModel::layoutChanged, this,
                                &RowWindow::reset_from_source);
        connections_ << connect(source, &QAbstractItemModel::rowsMoved, this, &RowWindow::reset_from_source);
        // A row model reports its count once an edit is over: the band is filled then, not between runs.
        if (auto* rows = qobject_cast<RowModelBase*>(source))
            connections_ << connect(rows, &RowModelBase::countChanged, this, &RowWindow::refill);
    }
    reset_from_source();
    emit sourceChanged();
}

// FIELD is one of this object's own band members. The refill is immediate, so the rows the new
// band reaches exist when the setter returns.
void RowWindow::set_band(qreal& field, qreal value) {
    if (value == field) return;
    field = value;
    emit bandChanged();
    refill();
}

void RowWindow::setViewTop(qreal top) {
    set_band(view_top_, top);
}

void RowWindow::setViewHeight(qreal height) {
    set_band(view_height_, height);
}

void RowWindow::setMargin(qreal margin) {
    set_band(margin_, margin);
}

void RowWindow::setHeld(int place) {
    // Out-of-range places become -1 before the comparison, so a bad place with no row held causes
    // no signal.
    if (place < 0 || place >= sourceCount()) place = -1;
    if (place == held_) return;
    held_ = place;
    emit heldChanged();
    refill();
}

void RowWindow::setEstimate(qreal height) {
    if (height == estimate_) return;
    estimate_ = height;
    tops_dirty_ = true;
    emit bandChanged();
    refill();
}

void RowWindow::setShapeRoles(const QStringList& roles) {
    if (roles == shape_roles_) return;
    shape_roles_ = roles;
    find_shape_ids();
    // A shape is a string with one character for each shape role, so heights stored under the old
    // role list would be looked up under strings that now mean something else.
    shape_heights_.clear();
    for (int place = 0; place < sourceCount(); ++place)
        places_[place].shape = shape_of(place);
    tops_dirty_ = true;
    emit bandChanged();
    refill();
}

void RowWindow::setRowWidth(qreal width) {
    if (width == row_width_) return;
    row_width_ = width;
    // Texts wrap anew at another width. A made row tells its new height when it changes, so the made
    // rows keep theirs and stand for their shapes; the others are estimated again.
    shape_heights_.clear();
    // Set aside first, because the loop below clears the height of every place, made or not.
    std::vector<qreal> made_heights;
    for (const Made& made : made_)
        made_heights.push_back(places_[made.place].height);
    for (std::size_t place = 0; place < places_.size(); ++place)
        places_[place].height = -1;
    for (std::size_t i = 0; i < made_.size(); ++i) {
        Place& place = places_[made_[i].place];
        place.height = made_heights[i];
        // Where made rows share a shape but differ in height, the later one stands for the shape.
        if (place.height > 0) shape_heights_.insert(place.shape, place.height);
    }
    tops_dirty_ = true;
    emit bandChanged();
    refill();
}

qreal RowWindow::stackHeight() const {
    relayout();
    // tops_ has one entry more than there are rows, so this is valid for an empty list too and
    // gives 0.
    return tops_.back();
}

void RowWindow::measured(int place, qreal height) {
    if (place < 0 || place >= sourceCount() || height <= 0) return;
    Place& row = places_[place];
    // Both tests must run before the height is stored, as they compare with the old state. The
    // first report of 80 for a shape estimated at 64 dirties the stack; a second row of that shape
    // reporting 80 changes no top and returns early, with its own height still recorded.
    const bool shape_new = shape_heights_.value(row.shape, -1) != height;
    const bool moved = height_of(place) != height;
    shape_heights_.insert(row.shape, height);
    row.height = height;
    if (!shape_new && !moved) return;
    tops_dirty_ = true;
    // Items report while a view makes them: the band changes after the view is done.
    refill_later();
}

int RowWindow::madeAt(int place) const {
    // Relies on made_ being sorted by place.
    const auto found = std::lower_bound(made_.begin(), made_.end(), place,
                                        [](const Made& made, int wanted) { return made.place < wanted; });
    return found != made_.end() && found->place == place ? int(found - made_.begin()) : -1;
}

qreal RowWindow::topOf(int place) const {
    if (place < 0 || place >= sourceCount()) return 0;
    relayout();
    return tops_[place];
}

qreal RowWindow::heightOf(int place) const {
    if (place < 0 || place >= sourceCount()) return 0;
    return height_of(place);
}

// Reads straight from the source, so it works for rows that have no item.
QVariant RowWindow::field(int place, const QString& role) const {
    if (!source_ || place < 0 || place >= sourceCount()) return {};
    return source_->data(source_->index(place, 0), role_of(role));
}

int RowWindow::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(made_.size());
}

QVariant RowWindow::data(const QModelIndex& index, int role) const {
    if (!source_ || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int place = made_[index.row()].place;
    if (role == place_role_) return place;
    if (role == (place_role_ + 1)) return topOf(place);
    return source_->data(source_->index(place, 0), role);
}

bool RowWindow::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!source_ || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    // rowPlace and rowTop are derived here and cannot be written; other roles go to the source,
    // and a dataChanged it emits comes back through source_changed().
    if (role == place_role_ || role == (place_role_ + 1)) return false;
    return source_->setData(source_->index(made_[index.row()].place, 0), value, role);
}

Qt::ItemFlags RowWindow::flags(const QModelIndex& index) const {
    const Qt::ItemFlags flags = QAbstractListModel::flags(index);
    return index.isValid() ? flags | Qt::ItemIsEditable : flags;
}

// The source's roles, and rowPlace and rowTop after its last.
QHash<int, QByteArray> RowWindow::roleNames() const {
    QHash<int, QByteArray> names = roles_;
    names.insert(place_role_, "rowPlace");
    names.insert((place_role_ + 1), "rowTop");
    return names;
}

void RowWindow::reset_from_source() {
    beginResetModel();
    // shape_heights_ is not cleared, so rows of a shape seen before start from its reported height
    // instead of the plain estimate.
    made_.clear();
    places_.assign(source_ ? std::size_t(source_->rowCount()) : 0);
    for (int place = 0; place < sourceCount(); ++place)
        places_[place].shape = shape_of(place);
    if (held_ != -1) {
        held_ = -1;
        emit heldChanged();
    }
    tops_dirty_ = true;
    endResetModel();
    emit placesChanged();
    // Comes after endResetModel(), because refill() sends insertions of its own, which must not
    // nest inside a reset.
    refill();
}

void RowWindow::source_inserted(int first, int last) {
    const int count = last - first + 1;
    places_.insert(std::size_t(first), std::size_t(count));
    for (int place = first; place <= last; ++place)
        places_[place].shape = shape_of(place);
    // Only the source positions shift: made rows 4, 5 and 6 become 4, 7 and 8 when two rows go in
    // at 5. This model's own rows stay put, so no insertion is signalled; refill() later reports
    // the new rowPlace.
    for (Made& made : made_)
        if (made.place >= first) made.place += count;
    if (held_ >= first) {
        held_ += count;
        emit heldChanged();
    }
    tops_dirty_ = true;
    emit placesChanged();
    refill_later();
}

// Translates source rows into a half-open run of made rows, contiguous because made_ is sorted.
// With 0, 10, 11, 12 and 99 made, removing 11..20 gives the run 2 to 4, that is rows 2 and 3. An
// empty run sends no signal, and source_removed() makes the same test so that begin and end stay
// paired.
void RowWindow::source_about_to_remove(int first, int last) {
    const auto by_place = [](const Made& made, int place) { return made.place < place; };
    removing_from_ = int(std::lower_bound(made_.begin(), made_.end(), first, by_place) - made_.begin());
    removing_to_ = int(std::lower_bound(made_.begin(), made_.end(), last + 1, by_place) - made_.begin());
    if (removing_from_ < removing_to_) beginRemoveRows({}, removing_from_, removing_to_ - 1);
}

void RowWindow::source_removed(int first, int last) {
    const int count = last - first + 1;
    if (removing_from_ < removing_to_) {
        made_.erase(made_.begin() + removing_from_, made_.begin() + removing_to_);
        endRemoveRows();
    }
    removing_from_ = removing_to_ = 0;
    places_.erase(std::size_t(first), std::size_t(count));
    // The made rows inside the removed range are gone by now, so only those after it need
    // shifting.
    for (Made& made : made_)
        if (made.place > last) made.place -= count;
    if (held_ >= first) {
        // After removing 3..5, a held row 12 becomes 9, while a held row 4 becomes -1.
        held_ = held_ > last ? held_ - count : -1;
        emit heldChanged();
    }
    tops_dirty_ = true;
    emit placesChanged();
    refill_later();
}

void RowWindow::source_changed(const QModelIndex& top_left, const QModelIndex& bottom_right,
                               const QList<int>& roles) {
    for (int place = top_left.row(); place <= bottom_right.row() && place < sourceCount(); ++place) {
        const QString shape = shape_of(place);
        // A new shape alters the estimate of a row not yet measured; a measured row keeps its
        // height until its item reports another.
        if (shape != places_[place].shape) {
            places_[place].shape = shape;
            tops_dirty_ = true;
        }
        const int at = madeAt(place);
        // The roles are passed on unchanged because this model uses the source's own role numbers.
        if (at >= 0) emit dataChanged(index(at), index(at), roles);
    }
    if (tops_dirty_) refill_later();
}

// Any number of calls before the event loop turns lead to one queued refill. The flag is cleared
// when refill() starts, so changes made while it runs can queue the next one.
void RowWindow::refill_later() {
    if (refill_posted_) return;
    refill_posted_ = true;
    QMetaObject::invokeMethod(this, &RowWindow::refill, Qt::QueuedConnection);
}

void RowWindow::refill() {
    refill_posted_ = false;
    // Between classBegin() and componentComplete() the setters only store their values;
    // componentComplete() then fills the band once.
    if (!ready_) return;
    const std::vector<int> want = wanted();
    // One pass over both sorted lists: runs of rows no longer wanted go, runs of new ones come in.
    std::size_t at = 0;
    std::size_t next = 0;
    // With 0 3 4 5 9 made and 0 4 5 6 9 wanted, 0 matches, 3 is removed, 4 and 5 match, 6 is
    // inserted before 9, and 9 matches. Rows in both lists are not touched, which is what lets a
    // view keep their items.
    while (at < made_.size() || next < want.size()) {
        if (at < made_.size() && next < want.size() && made_[at].place == want[next]) {
            ++at;
            ++next;
            continue;
        }
        if (at < made_.size() && (next == want.size() || made_[at].place < want[next])) {
            std::size_t end = at;
            while (end < made_.size() && (next == want.size() || made_[end].place < want[next]))
                ++end;
            beginRemoveRows({}, int(at), int(end - 1));
            made_.erase(made_.begin() + qsizetype(at), made_.begin() + qsizetype(end));
            endRemoveRows();
            // The position stays where it is, as the erase has brought the next made row to it.
            continue;
        }
        std::size_t end = next;
        while (end < want.size() && (at == made_.size() || want[end] < made_[at].place))
            ++end;
        beginInsertRows({}, int(at), int(at + end - next - 1));
        for (std::size_t i = next; i < end; ++i) {
            // The row is entered as already reported at this place and top, so the pass below
            // sends no dataChanged for a row the view has just read.
            made_.insert(made_.begin() + qsizetype(at + i - next), Made{want[i], topOf(want[i]), want[i]});
        }
        endInsertRows();
        at += end - next;
        next = end;
    }
    // Catches made rows that stayed but whose top or place differs from the last report, such as
    // those below a row that grew or after an insertion.
    for (std::size_t i = 0; i < made_.size(); ++i) {
        Made& made = made_[i];
        const qreal top = topOf(made.place);
        if (top == made.top && made.place == made.reported_place) continue;
        made.top = top;
        made.reported_place = made.place;
        emit dataChanged(index(int(i)), index(int(i)), {place_role_, (place_role_ + 1)});
    }
    if (stackHeight() != reported_height_) {
        reported_height_ = stackHeight();
        emit stackHeightChanged();
    }
}

void RowWindow::relayout() const {
    // The size test catches a changed row count even when the flag is clear. Heights of 50, 64 and
    // 80 give tops 0, 50, 114 and the total 194.
    if (!tops_dirty_ && tops_.size() == places_.size() + 1) return;
    tops_.resize(places_.size() + 1);
    qreal top = 0;
    for (std::size_t place = 0; place < places_.size(); ++place) {
        tops_[place] = top;
        top += height_of(int(place));
    }
    tops_.back() = top;
    tops_dirty_ = false;
}

// The rows that meet the band with its margins, the held row and its neighbours, and the first and
// last rows, in order.
std::vector<int> RowWindow::wanted() const {
    std::vector<int> want;
    if (places_.empty()) return want;
    relayout();
    const qreal top = view_top_ - margin_;
    // The default view height is infinite, so until one is set every row from the band's top down
    // is wanted.
    const qreal bottom = view_top_ + view_height_ + margin_;
    // A band wholly above or below the stack meets no row.
    if (bottom >= 0 && top < tops_.back()) {
        const int last = place_at(bottom);
        for (int place = place_at(top); place <= last; ++place)
            want.push_back(place);
    }
    // The neighbours let focus step from the held row to an item that exists; at either end of the
    // list the one out of range is skipped.
    for (int place = held_ - 1; held_ >= 0 && place <= held_ + 1; ++place)
        if (place >= 0 && place < sourceCount()) want.push_back(place);
    want.push_back(0);
    want.push_back(sourceCount() - 1);
    // The band, the held rows and the two ends may overlap or come out of order, and refill()'s
    // merge needs a sorted list without duplicates.
    std::sort(want.begin(), want.end());
    want.erase(std::unique(want.begin(), want.end()), want.end());
    return want;
}

// The row whose extent holds y; the first or last row beyond either end.
int RowWindow::place_at(qreal y) const {
    relayout();
    // The search leaves out the final entry, the stack's height. With tops 0, 50 and 114, y = 60
    // finds 114 at index 2 and so row 1, while y = 50 belongs to row 1 as well. The list must not
    // be empty, or the clamp's upper bound would be -1; wanted() returns early for that case.
    const auto after = std::upper_bound(tops_.begin(), tops_.end() - 1, y);
    return std::clamp(int(after - tops_.begin()) - 1, 0, sourceCount() - 1);
}

QString RowWindow::shape_of(int place) const {
    QString shape;
    if (!source_) return shape;
    const QModelIndex at = source_->index(place, 0);
    for (const int role : shape_ids_) {
        const QVariant value = source_->data(at, role);
        // Booleans are tested by value because false converts to the non-empty text "false". A
        // number 0 becomes "0" and counts as filled.
        const bool filled = value.typeId() == QMetaType::Bool ? value.toBool() : !value.toString().isEmpty();
        shape += filled ? QLatin1Char('1') : QLatin1Char('0');
    }
    return shape;
}

qreal RowWindow::height_of(int place) const {
    const Place& row = places_[place];
    // The row's own report comes first, then the last one for its shape, then the estimate.
    // measured() refuses heights of zero or less, so a positive value here means a real report.
    if (row.height > 0) return row.height;
    return shape_heights_.value(row.shape, estimate_);
}

int RowWindow::role_of(const QString& name) const {
    // A reverse lookup that walks the hash, giving -1 for a name the source lacks.
    return roles_.key(name.toUtf8(), -1);
}

// Every row's shape reads these roles: they are looked up by name once, not once a row.
void RowWindow::find_shape_ids() {
    shape_ids_.clear();
    // Unknown names are kept as -1 and not skipped, so each character of a shape keeps its
    // position in shape_roles_.
    for (const QString& role : shape_roles_)
        shape_ids_.push_back(role_of(role));
}

} // namespace kes::ui::globals

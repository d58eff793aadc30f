#pragma once
// A short list's rows as a pool of slots for a view: slot N shows the source's row N while the source has
// that many, and past its end keeps its last fields with `shown` false. Slots are added as the source
// grows and never taken away, so a view whose list grows and shrinks every second makes each row's items
// once; a slot whose fields changed names only those, so a row's texts are laid out only where they did,
// and rows the source moves are moved, not rewritten. A share drawn as a bar (`barRole`, a fraction of
// `barSpan`, never shorter than `barLeast` above zero) counts as changed only where its bar's length does,
// so the many rows that sit at the bar's least length do not wake their row each tick.

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace kes::ui::globals {

class RowPool : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel* source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QString barRole READ barRole WRITE setBarRole NOTIFY barChanged)
    Q_PROPERTY(qreal barSpan READ barSpan WRITE setBarSpan NOTIFY barChanged)
    Q_PROPERTY(qreal barLeast READ barLeast WRITE setBarLeast NOTIFY barChanged)

public:
    explicit RowPool(QObject* parent = nullptr);

    QAbstractItemModel* source() const { return source_; }
    void setSource(QAbstractItemModel* source);
    QString barRole() const { return bar_role_; }
    void setBarRole(const QString& role);
    qreal barSpan() const { return bar_span_; }
    void setBarSpan(qreal span);
    qreal barLeast() const { return bar_least_; }
    void setBarLeast(qreal least);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The source's roles and `shown`.
    QHash<int, QByteArray> roleNames() const override;

signals:
    void sourceChanged();
    void barChanged();

private:
    // Brings the slots from `first` to `last` (clamped to the slots and the source) in line with the
    // source, adding slots for rows past the pool's end; with ROLES, a slot reads only those fields.
    void refresh(int first, int last, const QList<int>& roles = {});
    // The source moved its rows FIRST to LAST before row TO: the slots showing them move the same way,
    // so a view moves their items rather than rewriting them.
    void move(int first, int last, int to);
    // Forgets the slots and takes the source's roles and rows afresh.
    void rebuild();
    // The bar's field changed: every slot's share is compared again under the new bar.
    void bar_changed();
    // Whether FIELD's value HELD shows as VALUE does: equal, or the bar's share with the same length.
    bool shows_alike(qsizetype field, const QVariant& held, const QVariant& value) const;

    QPointer<QAbstractItemModel> source_;
    QHash<int, QByteArray> roles_;
    int shown_role_ = Qt::UserRole;
    // Each slot's fields, in the order of field_roles_.
    std::vector<QList<QVariant>> slots_;
    QList<int> field_roles_;
    int shown_ = 0; // the slots that show a row: the source's row count
    QString bar_role_;
    qreal bar_span_ = 0;
    qreal bar_least_ = 0;
    qsizetype bar_field_ = -1; // the bar's place in field_roles_, -1 for none
};

} // namespace kes::ui::globals

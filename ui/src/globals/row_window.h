#pragma once
// The rows of a long list that exist as items: a list model over a page's row model that holds only the
// rows within a margin of the visible band, the row held for the keyboard focus with its two
// neighbours, and the list's first and last rows, so that Tab and Shift+Tab from either side of the
// list reach its real ends wherever the view is; in the source's order. It lays out every row of the source
// as a stack: a row made once keeps the height it reported; a row not made yet takes the height last reported
// by a row of the same shape (which of the shape roles are empty or false) and the plain estimate before any.
// Each held row has its source role fields and two more: rowPlace, its position in the source, and rowTop,
// its top in the stack. A row that stays near the view stays the same row of this model, so a view keeps its
// item. Edits of the source move, drop or add held rows in place; the band is filled again once the source's
// edit is over (its count reported, or, for an edit that keeps the count, on the next turn of the loop).

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <limits>
#include <vector>

#include "globals/gap_list.h"

namespace kes::ui::globals {

class RowWindow : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel* source READ source WRITE setSource NOTIFY sourceChanged)
    // The visible band in the stack's coordinates, by its top and height, and how far beyond it rows
    // are made. A scroll moves the top alone, so a jump fills the band once, where it lands, and never
    // for a band stretched between the old view and the new one.
    Q_PROPERTY(qreal viewTop READ viewTop WRITE setViewTop NOTIFY bandChanged)
    Q_PROPERTY(qreal viewHeight READ viewHeight WRITE setViewHeight NOTIFY bandChanged)
    Q_PROPERTY(qreal margin READ margin WRITE setMargin NOTIFY bandChanged)
    // The source row whose item holds the keyboard focus, made with its neighbours wherever the view is;
    // -1 for none. It follows the row through edits of the source and drops to -1 when the row goes.
    Q_PROPERTY(int held READ held WRITE setHeld NOTIFY heldChanged)
    // The height of a row of a shape none has reported yet.
    Q_PROPERTY(qreal estimate READ estimate WRITE setEstimate NOTIFY bandChanged)
    // The source roles whose emptiness tells a row's shape.
    Q_PROPERTY(QStringList shapeRoles READ shapeRoles WRITE setShapeRoles NOTIFY bandChanged)
    // The rows' width; a new width forgets the heights of the rows not made.
    Q_PROPERTY(qreal rowWidth READ rowWidth WRITE setRowWidth NOTIFY bandChanged)
    // The height of the whole stack, made rows and estimated ones.
    Q_PROPERTY(qreal stackHeight READ stackHeight NOTIFY stackHeightChanged)
    Q_PROPERTY(int sourceCount READ sourceCount NOTIFY placesChanged)

public:
    explicit RowWindow(QObject* parent = nullptr);

    QAbstractItemModel* source() const { return source_; }
    void setSource(QAbstractItemModel* source);
    qreal viewTop() const { return view_top_; }
    void setViewTop(qreal top);
    qreal viewHeight() const { return view_height_; }
    void setViewHeight(qreal height);
    qreal margin() const { return margin_; }
    void setMargin(qreal margin);
    int held() const { return held_; }
    void setHeld(int place);
    qreal estimate() const { return estimate_; }
    void setEstimate(qreal height);
    QStringList shapeRoles() const { return shape_roles_; }
    void setShapeRoles(const QStringList& roles);
    qreal rowWidth() const { return row_width_; }
    void setRowWidth(qreal width);
    qreal stackHeight() const;
    int sourceCount() const { return int(places_.size()); }

    // A made row's item reports its height.
    Q_INVOKABLE void measured(int place, qreal height);
    // The row of this model that holds the source row; -1 while it is not made.
    Q_INVOKABLE int madeAt(int place) const;
    // A source row's top in the stack and its height, made or estimated.
    Q_INVOKABLE qreal topOf(int place) const;
    Q_INVOKABLE qreal heightOf(int place) const;
    // A source row's field by role name, made or not.
    Q_INVOKABLE QVariant field(int place, const QString& role) const;

    // Made from markup, it makes no row before all its properties are set.
    void classBegin() override { ready_ = false; }
    void componentComplete() override {
        ready_ = true;
        refill();
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void sourceChanged();
    void bandChanged();
    void heldChanged();
    void stackHeightChanged();
    // The source rows were added, removed or replaced: a source position may now name another row.
    void placesChanged();

private:
    struct Place {
        QString shape;
        qreal height = -1; // as its item last reported it; -1 before
    };
    struct Made {
        int place;
        qreal top; // as this model last reported it
        int reported_place;
    };

    void reset_from_source();
    void source_inserted(int first, int last);
    void source_about_to_remove(int first, int last);
    void source_removed(int first, int last);
    void source_changed(const QModelIndex& top_left, const QModelIndex& bottom_right,
                        const QList<int>& roles);
    // Brings the made rows in line with the band and reports moved ones; the stack first if it changed.
    // The band's top or height, or its margin: a new value makes the rows it now reaches.
    void set_band(qreal& field, qreal value);
    void refill();
    void refill_later();
    void relayout() const;
    std::vector<int> wanted() const;
    int place_at(qreal y) const;
    QString shape_of(int place) const;
    qreal height_of(int place) const;
    int role_of(const QString& name) const;
    void find_shape_ids();

    QPointer<QAbstractItemModel> source_;
    QList<QMetaObject::Connection> connections_;
    QHash<int, QByteArray> roles_;  // the source's
    int place_role_ = Qt::UserRole; // rowPlace's; rowTop's is the next
    GapList<Place> places_;         // edited run by run as the source reports them
    std::vector<Made> made_;
    QHash<QString, qreal> shape_heights_;
    QStringList shape_roles_;
    QList<int> shape_ids_; // the source's roles of shape_roles_, -1 for a name it lacks
    qreal view_top_ = 0;
    qreal view_height_ = std::numeric_limits<qreal>::infinity();
    qreal margin_ = 0;
    qreal estimate_ = 64;
    qreal row_width_ = 0;
    int held_ = -1;
    bool refill_posted_ = false;
    bool ready_ = true;
    int removing_from_ = 0; // the made rows an ongoing source removal drops
    int removing_to_ = 0;
    mutable std::vector<qreal> tops_; // each row's top, and the stack's height last
    mutable bool tops_dirty_ = true;
    qreal reported_height_ = 0;
};

} // namespace kes::ui::globals

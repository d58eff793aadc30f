#pragma once
// Keeps the keys of a window on something a user can see and use. When the control that holds them is
// hidden, disabled or taken away, they go to the nearest usable stop of the control's card or list, else
// of its page, with the ring only where the keys came from the keyboard; a control that was only
// disabled gets them back once it is enabled again, unless they moved on meanwhile. Keys in a dialog
// layer are the dialog's: the control that had them before stays theirs, and has them back when the
// dialog goes, or its nearest usable stop has them when it can no longer take them. With no such stop
// near, it says so, and the window decides.

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

namespace kes::ui::globals {

class FocusKeeper : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)

public:
    using QObject::QObject;

    QQuickWindow* window() const { return window_; }
    void setWindow(QQuickWindow* window);

    // The keys on the first usable stop inside the item, as from the keyboard or not; while it has none
    // yet (its page still filling in), on the item itself until its first stop is drawn.
    Q_INVOKABLE void focusFirstStop(QQuickItem* within, bool keyboard);

signals:
    void windowChanged();
    // The keys were lost and no usable stop lies near where they were; whether they came from the keyboard.
    void keysLost(bool keyboard);

private slots:
    void read_origin();

private:
    void focus_moved();
    QQuickItem* dialog_of(QQuickItem* item) const;
    bool dialog_shown() const;
    void watch_dialog(QQuickItem* dialog);
    void dialog_closed();
    void hold(QQuickItem* item);
    void release_holder();
    void holder_changed();
    void schedule();
    void settle();
    void park(QQuickItem* control, QQuickItem* stop);
    void frame_drawn();
    QQuickItem* first_stop_in(QQuickItem* item) const;
    void parked_enabled();
    QQuickItem* anchor() const;
    QQuickItem* boundary_of(QQuickItem* item) const;
    struct Around {
        bool passed = false;
        QQuickItem* before = nullptr;
        QQuickItem* after = nullptr;
    };
    QQuickItem* nearest_stop(QQuickItem* anchor, QQuickItem* boundary) const;
    QQuickItem* stop_near_place(QQuickItem* within) const;
    void collect_stops(QQuickItem* at, QList<QQuickItem*>& stops) const;
    void walk(QQuickItem* at, QQuickItem* anchor, Around& around) const;
    bool attached(const QQuickItem* item) const;
    bool usable(const QQuickItem* item) const;

    QPointer<QQuickWindow> window_;
    // The dialog layer that holds the keys, watched until it goes.
    QPointer<QQuickItem> dialog_;
    QMetaObject::Connection dialog_link_;
    QPointer<QQuickItem> holder_;
    // The holder's ancestors, nearest first, for when the holder itself is gone.
    QList<QPointer<QQuickItem>> ancestors_;
    // Where the holder stood in the window when the keys left it: a list that took a whole row away
    // gives them to the row now standing there.
    QPointF holder_place_;
    bool keyboard_ = false;
    bool settling_ = false;
    // The keys left a holder that could still have them, for something that is not a stop.
    bool moved_away_ = false;
    QList<QMetaObject::Connection> holder_links_;
    // A control disabled while it held the keys, and the stop that took them.
    QPointer<QQuickItem> parked_;
    QPointer<QQuickItem> parked_on_;
    QMetaObject::Connection parked_link_;
    // An item holding the keys until its first stop is drawn, and the origin they will have there.
    QPointer<QQuickItem> waiting_;
    bool waiting_keyboard_ = false;
    QMetaObject::Connection frame_link_;
};

} // namespace kes::ui::globals

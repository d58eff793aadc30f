#pragma once
// Keeps the keys of a window on something a user can see and use. When the control that holds them is
// hidden, disabled or taken away, they go to the nearest usable stop of the control's card or list, else
// of its page, with the ring only where the keys came from the keyboard; a control that was only
// disabled gets them back once it is enabled again, unless they moved on meanwhile. A control that says
// it is working (declares `working`, true while it is off for its own work) keeps them: nothing else has
// them while it works, so no key acts elsewhere, and they move on only when it is hidden, taken away or
// stays off once its work has ended. Keys in a dialog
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

    // The keys on the first usable stop inside the item in reading order, as from the keyboard or not,
    // with the item's views at their top so that stop is in view; while it has none yet, on the item
    // itself. Until the user next presses a key or a button, a stop made or enabled above it as the page
    // fills in takes them instead.
    Q_INVOKABLE void focusFirstStop(QQuickItem* within, bool keyboard);
    // The keeper puts the keys back itself: on a control off for its own work once it is done, or on
    // the control a dialog that just went had them from.
    Q_INVOKABLE bool keepsKeys() const;

signals:
    void windowChanged();
    // The keys were lost and no usable stop lies near where they were; whether they came from the keyboard.
    void keysLost(bool keyboard);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void read_origin();
    void holder_changed();

private:
    void focus_moved();
    QQuickItem* dialog_of(QQuickItem* item) const;
    bool dialog_shown() const;
    void watch_dialog(QQuickItem* dialog);
    void dialog_closed();
    void hold(QQuickItem* item);
    void release_holder();
    bool working(const QQuickItem* item) const;
    QQuickItem* work_flag_of(const QQuickItem* item) const;
    bool busy(const QQuickItem* item) const;
    void schedule();
    void settle();
    void park(QQuickItem* control, QQuickItem* stop);
    void frame_drawn();
    void end_wait();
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
    // The holder is off for its own work and keeps the keys.
    bool waits_for_work_ = false;
    // A dialog went while the control it had the keys from could not take them yet.
    bool returning_ = false;
    // An item whose first stop has the keys until the user acts, the stop that has them (none while the
    // item has none), and the origin they have there.
    QPointer<QQuickItem> waiting_;
    QPointer<QQuickItem> placed_;
    bool waiting_keyboard_ = false;
    QMetaObject::Connection frame_link_;
};

} // namespace kes::ui::globals

#pragma once
// Decides where the keys of a window go. Only the user puts them on a control that acts: a click on it,
// Tab to it, or a focus request for that very control. Whatever else must move them (a page opened by
// a road, a view opening, the control that had them hidden, disabled or taken away, a dialog gone
// whose opener can no longer have them) puts them on a holder that does nothing on Space or Return:
// the shown page itself, or a row a screen reader asked for. A holder stands outside the Tab chain;
// the next Tab from it goes to the first control after the place the keys were, Shift+Tab to the one
// before. Keys in a dialog layer are the dialog's: the control that had them before has them back when
// the dialog goes, if it still can. Two fast presses act once: a press of Space or Return that follows
// the same key's within the platform's keyboard input interval, with no Tab or click between, reaches
// nothing.

#include <QKeyEvent>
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
    // The user's last input was a key: a holder with the keys shows its ring.
    Q_PROPERTY(bool keyInput READ keyInput NOTIFY keyInputChanged)

public:
    using QObject::QObject;

    QQuickWindow* window() const { return window_; }
    void setWindow(QQuickWindow* window);
    bool keyInput() const { return key_input_; }

    // The keeper of the window the item is in; none outside a window that has one.
    static FocusKeeper* of(const QQuickItem* item);

    // The keys on a holder, as the program moves them; refused while a dialog holds them.
    Q_INVOKABLE void hold(QQuickItem* holder);
    // A click on the control: its keys, without a ring; refused behind a dialog.
    Q_INVOKABLE void click(QQuickItem* control);
    // A focus request for the control: its own stop takes the keys, with the ring. Refused, the keys
    // left where they were, while that stop can't take them or a dialog holds them.
    bool request(QQuickItem* control);

signals:
    void windowChanged();
    void keyInputChanged();
    // The control that had the keys can no longer have them: the window puts them on its shown page.
    void keysLost();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void read_origin();
    void holder_changed();
    void page_hidden();

private:
    void focus_moved();
    void set_key_input(bool key);
    bool tab_from_holder(bool forward);
    bool repeated_press(const QKeyEvent& key);
    QQuickItem* dialog_of(QQuickItem* item) const;
    bool dialog_shown() const;
    void watch_dialog(QQuickItem* dialog);
    void dialog_closed();
    void watch_holder(QQuickItem* item);
    void release_holder();
    void schedule();
    void settle();
    QQuickItem* anchor() const;
    QQuickItem* boundary_of(QQuickItem* item) const;
    struct Around {
        bool passed = false;
        QQuickItem* before = nullptr;
        QQuickItem* after = nullptr;
    };
    QQuickItem* stop_beside(QQuickItem* from, bool forward) const;
    QQuickItem* stop_near_place(QQuickItem* within, bool forward) const;
    void collect_stops(QQuickItem* at, QList<QQuickItem*>& stops) const;
    void walk(QQuickItem* at, QQuickItem* anchor, Around& around) const;
    bool attached(const QQuickItem* item) const;
    bool usable(const QQuickItem* item) const;

    QPointer<QQuickWindow> window_;
    bool key_input_ = false;
    // The last Space or Return that reached a control, and when, by the event's clock.
    int last_press_key_ = 0;
    quint64 last_press_at_ = 0;
    // The dialog layer that holds the keys, watched until it goes.
    QPointer<QQuickItem> dialog_;
    QMetaObject::Connection dialog_link_;
    // The last control the user put the keys on, while it has them.
    QPointer<QQuickItem> holder_;
    // The holder's ancestors, nearest first, for when the holder itself is gone.
    QList<QPointer<QQuickItem>> ancestors_;
    // Where the holder stood in the window when the keys left it.
    QPointF holder_place_;
    bool keyboard_ = false;
    bool settling_ = false;
    // The keys left a holder that could still have them, for something that is not a stop.
    bool moved_away_ = false;
    // A dialog went while the control it had the keys from could not take them.
    bool returning_ = false;
    QList<QMetaObject::Connection> holder_links_;
    // The holder the keeper put the keys on, and where a Tab from it goes on: from the control that
    // lost them (or what held it, with its place, when it is gone).
    QPointer<QQuickItem> page_;
    QMetaObject::Connection page_link_;
    QPointer<QQuickItem> resume_from_;
    QPointF resume_place_;
    bool resume_at_place_ = false;
    bool losing_ = false;
};

// What a page or widget asks of its window's keeper.
class KeeperAccess : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Keeper)
    QML_SINGLETON

public:
    using QObject::QObject;

    // A click on the control; in a window with no keeper the control takes the keys as from a pointer.
    Q_INVOKABLE void click(QQuickItem* control) const;
    // The keys on a holder (a row asked for); in a window with no keeper, on it as from code.
    Q_INVOKABLE void hold(QQuickItem* holder) const;
    // A focus request for the control (an assistive tool's, a dialog's own default button); in a window
    // with no keeper the control takes the keys as from code.
    Q_INVOKABLE bool request(QQuickItem* control) const;
};

} // namespace kes::ui::globals

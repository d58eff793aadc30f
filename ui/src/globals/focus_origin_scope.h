#pragma once
// A focus scope that remembers whether its focus came from the keyboard (or from code) rather than
// from a pointer, so that its host can draw a focus ring for keyboard users only; and the same memory
// kept for an item that takes focus itself, a text input, by watching its events.

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace kes::ui::globals {

// Whether focus that arrived for the reason came from the keyboard: a pointer says no, the window or a
// popup handing focus back keeps what was, anything else (Tab, code) says yes.
bool keyboard_origin(Qt::FocusReason reason, bool before);

class FocusOriginScope : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool keyboardFocus READ keyboardFocus WRITE setKeyboardFocus NOTIFY keyboardFocusChanged)

public:
    explicit FocusOriginScope(QQuickItem* parent = nullptr);

    bool keyboardFocus() const { return keyboard_focus_; }
    void setKeyboardFocus(bool keyboard);

signals:
    void keyboardFocusChanged();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    bool keyboard_focus_ = false;
    // Disabled while it held the keys: the toolkit hands them back when it is enabled again.
    bool awaiting_regain_ = false;
};

// The origin of a target item's focus; a pointer press on the target clears it, as a click does.
class FocusOriginWatch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(bool keyboardFocus READ keyboardFocus WRITE setKeyboardFocus NOTIFY keyboardFocusChanged)

public:
    using QObject::QObject;

    QQuickItem* target() const { return target_; }
    void setTarget(QQuickItem* target);
    bool keyboardFocus() const { return keyboard_focus_; }
    void setKeyboardFocus(bool keyboard);

signals:
    void targetChanged();
    void keyboardFocusChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QQuickItem> target_;
    bool keyboard_focus_ = false;
};

} // namespace kes::ui::globals

#pragma once
// A focus scope that remembers whether its focus came from the keyboard (or from code) rather than
// from a pointer, so that its host can draw a focus ring for keyboard users only.

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace kes::ui::globals {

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

} // namespace kes::ui::globals

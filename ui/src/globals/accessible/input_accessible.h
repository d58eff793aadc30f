#pragma once
// A text input, offered for reading and for writing.

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QPointer>

#include <algorithm>

#include "globals/accessible/item_accessible.h"

namespace kes::ui::globals::accessible {

// A one-line text input a screen reader can read and write. Qt 6.4 gives a Quick text input the text
// interface only, so the AT-SPI bridge offers no editable text for it and a screen reader could neither
// set its contents nor insert into them. Every write here replaces the text in one step, as a paste
// would: the input's own change handler then reports it as one edit. Its one action is the focus request,
// offered while it can take the keys.
class InputAccessible final : public ItemAccessible,
                              public QAccessibleTextInterface,
                              public QAccessibleEditableTextInterface,
                              public QAccessibleActionInterface {
public:
    explicit InputAccessible(QQuickItem* item, QObject* attached)
        : ItemAccessible(item), attached_(attached) {}

    QAccessible::Role role() const override { return QAccessible::EditableText; }
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text kind, const QString& text) override {
        if (kind == QAccessible::Value) replaceText(0, characterCount(), text);
    }
    QAccessible::State state() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    // Action.
    QStringList actionNames() const override {
        return focus_stop(item()) ? QStringList{setFocusAction()} : QStringList();
    }
    void doAction(const QString& action) override {
        if (action == setFocusAction()) take_focus(item());
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // Text.
    void selection(int index, int* start, int* end) const override;
    int selectionCount() const override { return selection_start() != selection_end() ? 1 : 0; }
    void addSelection(int start, int end) override { select(start, end); }
    void removeSelection(int index) override {
        if (index == 0 && item()->isEnabled()) QMetaObject::invokeMethod(item(), "deselect");
    }
    void setSelection(int index, int start, int end) override {
        if (index == 0) select(start, end);
    }
    int cursorPosition() const override { return item()->property("cursorPosition").toInt(); }
    void setCursorPosition(int position) override {
        if (item()->isEnabled()) item()->setProperty("cursorPosition", clamped(position));
    }
    QString text(int start, int end) const override {
        return content().mid(clamped(start), clamped(end) - clamped(start));
    }
    int characterCount() const override { return int(content().size()); }
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    // The input scrolls to keep its cursor shown, so moving the cursor over the range shows it.
    void scrollToSubstring(int start, int end) override {
        setCursorPosition(end);
        setCursorPosition(start);
    }
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }

    // Editable text.
    void deleteText(int start, int end) override { replaceText(start, end, {}); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override;

private:
    QString content() const { return item()->property("text").toString(); }
    int selection_start() const { return item()->property("selectionStart").toInt(); }
    int selection_end() const { return item()->property("selectionEnd").toInt(); }
    int clamped(int offset) const { return std::clamp(offset, 0, characterCount()); }
    void select(int start, int end) {
        if (!item()->isEnabled()) return;
        QMetaObject::invokeMethod(item(), "select", Q_ARG(int, clamped(start)), Q_ARG(int, clamped(end)));
    }
    QRectF local_rect(int offset) const {
        QRectF box;
        QMetaObject::invokeMethod(item(), "positionToRectangle", Q_RETURN_ARG(QRectF, box),
                                  Q_ARG(int, offset));
        return box;
    }

    QPointer<QObject> attached_;
};

} // namespace kes::ui::globals::accessible

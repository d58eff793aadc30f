/*
 * Answers for a text input from its item's live properties. Offsets are clamped to the text before
 * use, and edits all pass through replaceText.
 */
#include "globals/accessible/input_accessible.h"

#include <QQuickWindow>

namespace kes::ui::globals::accessible {

QString InputAccessible::text(QAccessible::Text kind) const {
    switch (kind) {
    case QAccessible::Name:
        return attached_ ? attached_->property("name").toString() : QString();
    case QAccessible::Description:
        return attached_ ? attached_->property("description").toString() : QString();
    case QAccessible::Value:
        return content();
    default:
        return {};
    }
}

QAccessible::State InputAccessible::state() const {
    QAccessible::State state;
    state.disabled = !item()->isEnabled();
    state.invisible = !item()->isVisible();
    state.focusable = true;
    state.focused = item()->hasActiveFocus();
    state.editable = item()->isEnabled() && !item()->property("readOnly").toBool();
    // The exact opposite of editable, so a disabled input also reports read-only.
    state.readOnly = !state.editable;
    state.selectableText = true;
    return state;
}

// There is at most one selection, so any other index, or no selection, gives 0 and 0.
void InputAccessible::selection(int index, int* start, int* end) const {
    const bool any = index == 0 && selectionCount() == 1;
    *start = any ? selection_start() : 0;
    *end = any ? selection_end() : 0;
}

QRect InputAccessible::characterRect(int offset) const {
    const QRectF here = local_rect(clamped(offset));
    const QRectF next = local_rect(clamped(offset + 1));
    // The width runs to the next cursor position: lefts of 10 and 18 give 8. At the end of the
    // text both are equal, and the cursor box's own width is used.
    const QRectF local(here.left(), here.top(), std::max(next.left() - here.left(), here.width()),
                       here.height());
    const QRectF scene = item()->mapRectToScene(local);
    if (!item()->window()) return scene.toRect();
    return QRect(item()->window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
}

// The character whose box holds the point; -1 off the text. A search text is short, so each box is asked.
int InputAccessible::offsetAtPoint(const QPoint& point) const {
    for (int offset = 0; offset < characterCount(); ++offset)
        if (characterRect(offset).contains(point)) return offset;
    return -1;
}

void InputAccessible::replaceText(int start, int end, const QString& text) {
    if (!state().editable) return;
    // Reversed ends are put in order: replacing 4 to 1 in "hello" with "a" gives "hao", cursor at
    // 2.
    const int from = clamped(std::min(start, end));
    const int to = clamped(std::max(start, end));
    const QString old = content();
    item()->setProperty("text", old.left(from) + text + old.mid(to));
    // Has to follow the text change, because the position is clamped to the current length.
    setCursorPosition(from + int(text.size()));
}

} // namespace kes::ui::globals::accessible

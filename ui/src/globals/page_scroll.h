#pragma once
// Scrolling arithmetic the pages share. A page's scroll offset is 0 at the top of its content and
// negative once scrolled down (the content moved up); the view's own contentY is its negation. Lengths
// are logical pixels; "visible" is the viewport's height and "content" the content's height.

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace kes::ui::globals {

// The offset that shows an element of the given top and height whole, 16 px clear of either edge;
// the top wins when both edges can't be clear. `reference` is the visible top's position in the
// element's coordinates. The answer stays within the content.
double bring_into_view(double offset, double top, double height, double reference, double visible,
                       double content);

// The same for an element given by its top and bottom, 8 px clear, where `reference` is the content's
// top at offset 0; its top is shown when the element is taller than the view.
double bring_span_into_view(double offset, double top, double bottom, double reference, double visible,
                            double content);

// The offset after scrolling by step (positive moves the content up), within the content.
double scroll_by(double offset, double step, double visible, double content);

// The left edge of column i of a six-column grid with 12 px gaps: each column is the floored sixth of
// the width less the five gaps, taken in single precision and saturated to a 32-bit whole number.
double column_x(double left, double grid_width, int column);

// The page scrollbar: it exists while the content is more than half a pixel taller than the view; its
// thumb runs on a track 8 px short of either end and is never shorter than 32 px.
bool scrollbar_shown(double visible, double content);
double thumb_length(double visible, double content);
double scroll_range(double visible, double content);
double thumb_top(double visible, double thumb, double range, double offset);
// The offset while the thumb is dragged by delta from where it was pressed at start_offset; the
// current offset when the thumb has no room to move.
double thumb_drag_offset(double current, double start_offset, double delta, double visible, double thumb,
                         double range);

class PageScroll : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE double bringIntoView(double offset, double top, double height, double reference,
                                     double visible, double content) const {
        return bring_into_view(offset, top, height, reference, visible, content);
    }
    Q_INVOKABLE double bringSpanIntoView(double offset, double top, double bottom, double reference,
                                         double visible, double content) const {
        return bring_span_into_view(offset, top, bottom, reference, visible, content);
    }
    Q_INVOKABLE double scrollBy(double offset, double step, double visible, double content) const {
        return scroll_by(offset, step, visible, content);
    }
    Q_INVOKABLE double columnX(double left, double gridWidth, int column) const {
        return column_x(left, gridWidth, column);
    }
    Q_INVOKABLE bool scrollbarShown(double visible, double content) const {
        return scrollbar_shown(visible, content);
    }
    Q_INVOKABLE double thumbLength(double visible, double content) const {
        return thumb_length(visible, content);
    }
    Q_INVOKABLE double scrollRange(double visible, double content) const {
        return scroll_range(visible, content);
    }
    Q_INVOKABLE double thumbTop(double visible, double thumb, double range, double offset) const {
        return thumb_top(visible, thumb, range, offset);
    }
    Q_INVOKABLE double thumbDragOffset(double current, double startOffset, double delta, double visible,
                                       double thumb, double range) const {
        return thumb_drag_offset(current, startOffset, delta, visible, thumb, range);
    }
};

} // namespace kes::ui::globals

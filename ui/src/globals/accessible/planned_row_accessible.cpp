/*
 * Places a row that has no item on the screen: its slot in the stack, in the list item's
 * coordinates, is mapped to the scene, then to global pixels.
 */
#include "globals/accessible/planned_row_accessible.h"

#include <QQuickWindow>

namespace kes::ui::globals::accessible {

QRect PlannedRowAccessible::rect() const {
    if (!isValid()) return {};
    // The stack starts below the card's 6 px padding.
    const QRectF local(0, 6 + rows_->topOf(place_), list_->width(), rows_->heightOf(place_));
    const QRectF scene = list_->mapRectToScene(local);
    if (!list_->window()) return scene.toRect();
    return QRect(list_->window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
}

} // namespace kes::ui::globals::accessible

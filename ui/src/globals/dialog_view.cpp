/*
 * Copies the button rows, in order, into variants for the QML buttons property.
 */
#include "globals/dialog_view.h"

#include <QVariant>

namespace kes::ui::globals {

// Each read builds a new list, so changing it leaves the rows untouched.
QVariantList DialogView::buttonList() const {
    QVariantList list;
    list.reserve(buttons.size());
    for (const DialogButtonRow& button : buttons)
        list << QVariant::fromValue(button);
    return list;
}

} // namespace kes::ui::globals

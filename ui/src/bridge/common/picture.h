#pragma once
// An icon from the core as the picture the window's image store holds.

#include <QImage>

#include "appicons/rgba_icon.h"

namespace kes::ui::bridge::common {

// The picture of an RGBA icon; a null image when the bytes don't match the size.
QImage picture(const appicons::RgbaIcon& icon);

} // namespace kes::ui::bridge::common

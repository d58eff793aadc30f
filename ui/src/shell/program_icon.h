#pragma once
// The program's icon (the header mark) at every size it is rendered in, for the window and the
// notification area.

#include <QIcon>

namespace kes::ui::shell::program_icon {

// The sizes the build renders, in pixels.
inline constexpr int kSizes[] = {16, 20, 24, 32, 40, 48, 64, 256};

// The icon built from the embedded images; null when they are missing.
QIcon program_icon();

} // namespace kes::ui::shell::program_icon

#pragma once
// Whether a window lies wholly under other windows, so that nothing it draws can be seen.

#include <functional>
#include <memory>

#include <QObject>

class QWindow;

namespace kes::ui::platform {

// Calls changed on the UI thread with true when the window becomes wholly covered by other windows
// and with false when any part of it shows again, while the returned object lives. None where the
// desktop does not say (no X display, or the connection failed): the window then counts as uncovered.
std::unique_ptr<QObject> watch_cover(QWindow& window, std::function<void(bool covered)> changed);

} // namespace kes::ui::platform

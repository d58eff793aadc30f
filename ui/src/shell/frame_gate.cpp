#include "frame_gate.h"

#include <QEvent>
#include <QQuickWindow>

#include "window_bridge_global.h"

namespace kes::ui::shell {

FrameGate::FrameGate(QQuickWindow* window, globals::WindowBridge& bridge) : window_(window), bridge_(bridge) {
    window_->installEventFilter(this);
}

// The pages hear first: a page shown again reads its tiles at once, so the held frame draws them as
// they are now, not as they were when the window was covered.
void FrameGate::set_covered(bool covered) {
    covered_ = covered;
    bridge_.writeWindowCovered(covered);
    if (covered_ || !held_) return;
    held_ = false;
    window_->update();
}

// The software render loop draws a frame on each update request; one held back here leaves the
// scene's changes pending, so the next frame draws them all.
bool FrameGate::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_ || event->type() != QEvent::UpdateRequest || !covered_) return false;
    held_ = true;
    return true;
}

} // namespace kes::ui::shell

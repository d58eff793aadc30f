#include "frame_gate.h"

#include <QEvent>
#include <QQuickWindow>

namespace kes::ui::shell {

FrameGate::FrameGate(QQuickWindow* window) : window_(window) {
    window_->installEventFilter(this);
}

void FrameGate::set_covered(bool covered) {
    covered_ = covered;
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

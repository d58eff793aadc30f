#pragma once
// Holds back the main window's frames while other windows wholly cover it: what changes meanwhile is
// drawn in one frame once any part of the window shows again. WindowBridge's window-covered says so to
// the pages: Home stops its readings while nothing of it can be seen; the Live monitor keeps its
// history going and writes the page again when the window shows.

#include <QObject>

class QQuickWindow;

namespace kes::ui::globals {
class WindowBridge;
} // namespace kes::ui::globals

namespace kes::ui::shell {

class FrameGate final : public QObject {
public:
    FrameGate(QQuickWindow* window, globals::WindowBridge& bridge);

    void set_covered(bool covered);
    bool covered() const { return covered_; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QQuickWindow* window_;
    globals::WindowBridge& bridge_;
    bool covered_ = false;
    bool held_ = false;
};

} // namespace kes::ui::shell

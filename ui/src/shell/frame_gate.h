#pragma once
// Holds back the main window's frames while other windows wholly cover it: what changes meanwhile is
// drawn in one frame once any part of the window shows again.

#include <QObject>

class QQuickWindow;

namespace kes::ui::shell {

class FrameGate final : public QObject {
public:
    explicit FrameGate(QQuickWindow* window);

    void set_covered(bool covered);
    bool covered() const { return covered_; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QQuickWindow* window_;
    bool covered_ = false;
    bool held_ = false;
};

} // namespace kes::ui::shell

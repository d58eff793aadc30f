#pragma once
// The root of a dialog layer over the main window. While it is shown the keys stay inside it: Tab and
// Shift+Tab move only among its own stops, a key aimed at anything outside is taken from it, and keys
// that leave it come straight back. Where the keys go once it
// is hidden is the window's FocusKeeper's to say.

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace kes::ui::globals {

class ModalLayer : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ModalLayer(QQuickItem* parent = nullptr);
    ~ModalLayer() override;

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QQuickWindow* window);
    bool holds(const QQuickItem* item) const;
    void move_focus(QQuickItem* from, bool forward);
    void take_focus();
    void focus_moved();
    void bring_back();

    QPointer<QQuickWindow> watched_;
    // The item inside the layer that last held the keys.
    QPointer<QQuickItem> held_;
};

} // namespace kes::ui::globals

#pragma once
// The Home dial's motion: the fraction it shows, eased to each new target in five 50 ms steps from the
// fraction shown at that moment and landed on at the sixth, or at once while animations are off or
// nobody can see the dial. Each step hands the arc its sweep, puts the end's group on the ring and
// relights the ticks the shown fraction passed itself, so a step runs no script.

#include <QMetaProperty>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <vector>

#include "gauge_arc_tiles.h"

namespace kes::ui::globals {

// Where the end of an arc showing the fraction lies, on the 112 px ring of a size × size square (at
// 264 px), in the square's own pixels.
QPointF gauge_end_point(qreal size, qreal shown);

class GaugeSteps : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(qreal target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(bool animate READ animate WRITE setAnimate NOTIFY animateChanged)
    Q_PROPERTY(bool inView READ inView WRITE setInView NOTIFY inViewChanged)
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(kes::ui::globals::GaugeArcTiles* arc READ arc WRITE setArc NOTIFY arcChanged)
    Q_PROPERTY(QQuickItem* end READ end WRITE setEnd NOTIFY endChanged)
    Q_PROPERTY(qreal shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(int interval READ interval CONSTANT)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    // Set while a step is due when texts came that should show with it; the step clears it.
    Q_PROPERTY(bool textsDue READ textsDue WRITE setTextsDue NOTIFY textsDueChanged)

public:
    explicit GaugeSteps(QObject* parent = nullptr);

    qreal target() const { return target_; }
    void setTarget(qreal target);
    bool animate() const { return animate_; }
    void setAnimate(bool animate);
    bool inView() const { return in_view_; }
    void setInView(bool in_view);
    qreal size() const { return size_; }
    void setSize(qreal size);
    GaugeArcTiles* arc() const { return arc_; }
    void setArc(GaugeArcTiles* arc);
    QQuickItem* end() const { return end_; }
    void setEnd(QQuickItem* end);
    qreal shown() const { return shown_; }
    int interval() const { return timer_.interval(); }
    bool running() const { return timer_.isActive(); }
    bool textsDue() const { return texts_due_; }
    void setTextsDue(bool due);

    // The tick at index, whose bool property lit the steps set from now on: true while the shown
    // fraction has passed it. Only the ticks between the lit counts before and after a step are set.
    Q_INVOKABLE void holdTick(int index, QObject* tick);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void targetChanged();
    void animateChanged();
    void inViewChanged();
    void sizeChanged();
    void arcChanged();
    void endChanged();
    void shownChanged();
    void runningChanged();
    void textsDueChanged();

private:
    void advance();
    void finish();
    void show(qreal shown);
    void place();
    void stop();
    void light(int from, int to);

    qreal target_ = 0;
    bool animate_ = true;
    bool in_view_ = true;
    qreal size_ = 264;
    QPointer<GaugeArcTiles> arc_;
    QPointer<QQuickItem> end_;
    qreal shown_ = 0;
    qreal from_ = 0;
    int step_ = 0;
    int lit_ticks_ = 0;
    // Each tick and its lit property, by index.
    struct Tick {
        QPointer<QObject> item;
        QMetaProperty lit;
    };
    std::vector<Tick> ticks_;
    bool texts_due_ = false;
    bool complete_ = false;
    QTimer timer_{this};
};

} // namespace kes::ui::globals

#include "gauge_steps.h"

#include <algorithm>
#include <cmath>

#include "gauge_paths.h"

namespace kes::ui::globals {
namespace {

constexpr qreal kEasing[] = {0.4063, 0.7319, 0.8778, 0.9535, 0.9897};

} // namespace

QPointF gauge_end_point(qreal size, qreal shown) {
    const qreal scale = size / 264;
    const qreal angle = (150 + 240 * shown) * M_PI / 180;
    return {size / 2 + 112 * scale * std::cos(angle), size / 2 + 112 * scale * std::sin(angle)};
}

GaugeSteps::GaugeSteps(QObject* parent) : QObject(parent) {
    timer_.setInterval(50);
    connect(&timer_, &QTimer::timeout, this, &GaugeSteps::advance);
}

// Until the dial is made, a target is only kept: the dial opens on it.
void GaugeSteps::setTarget(qreal target) {
    if (target == target_) return;
    target_ = target;
    emit targetChanged();
    if (!complete_) return;
    if (!animate_ || !in_view_) {
        finish();
        return;
    }
    from_ = shown_;
    step_ = 0;
    if (timer_.isActive()) return;
    timer_.start();
    emit runningChanged();
}

void GaugeSteps::setAnimate(bool animate) {
    if (animate == animate_) return;
    animate_ = animate;
    emit animateChanged();
}

// Out of sight, a run lands at once: no step is worked that nobody sees.
void GaugeSteps::setInView(bool in_view) {
    if (in_view == in_view_) return;
    in_view_ = in_view;
    emit inViewChanged();
    if (!in_view_ && timer_.isActive()) finish();
}

void GaugeSteps::setSize(qreal size) {
    if (size == size_) return;
    size_ = size;
    emit sizeChanged();
    place();
}

void GaugeSteps::setArc(GaugeArcTiles* arc) {
    if (arc == arc_) return;
    arc_ = arc;
    emit arcChanged();
    place();
}

void GaugeSteps::setEnd(QQuickItem* end) {
    if (end == end_) return;
    end_ = end;
    emit endChanged();
    place();
}

void GaugeSteps::setTextsDue(bool due) {
    if (due == texts_due_) return;
    texts_due_ = due;
    emit textsDueChanged();
}

void GaugeSteps::componentComplete() {
    complete_ = true;
    finish();
}

// Texts that came while the step was due show with it, before the dial moves.
void GaugeSteps::advance() {
    setTextsDue(false);
    ++step_;
    if (step_ < 6) {
        show(from_ + (target_ - from_) * kEasing[step_ - 1]);
        return;
    }
    finish();
}

void GaugeSteps::finish() {
    stop();
    setTextsDue(false);
    show(target_);
}

void GaugeSteps::stop() {
    if (!timer_.isActive()) return;
    timer_.stop();
    emit runningChanged();
}

void GaugeSteps::show(qreal shown) {
    const bool moved = shown != shown_;
    shown_ = shown;
    place();
    if (moved) emit shownChanged();
    const int lit = gauge_lit_ticks(float(shown_));
    if (lit == lit_ticks_) return;
    const int before = lit_ticks_;
    lit_ticks_ = lit;
    light(std::min(before, lit), std::max(before, lit));
}

void GaugeSteps::holdTick(int index, QObject* tick) {
    if (index < 0 || !tick) return;
    if (ticks_.size() <= std::size_t(index)) ticks_.resize(std::size_t(index) + 1);
    const QMetaObject* meta = tick->metaObject();
    ticks_[std::size_t(index)] = Tick{tick, meta->property(meta->indexOfProperty("lit"))};
    light(index, index + 1);
}

// Sets the lit property of the held ticks in [from, to).
void GaugeSteps::light(int from, int to) {
    for (int i = from; i < std::min(to, int(ticks_.size())); ++i) {
        const Tick& tick = ticks_[std::size_t(i)];
        if (tick.item) tick.lit.write(tick.item, i < lit_ticks_);
    }
}

// The arc's layers are drawn only above 0.002.
void GaugeSteps::place() {
    if (!complete_) return;
    if (arc_) arc_->setSweep(shown_ > 0.002 ? shown_ * 240 : 0);
    if (end_) end_->setPosition(gauge_end_point(size_, shown_));
}

} // namespace kes::ui::globals

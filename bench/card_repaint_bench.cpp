// The Live monitor's disk card once a second with a reading near zero: its chart moves on and the
// marker on the newest reading walks along the chart's baseline, overhanging the chart. A run is a
// minute of such ticks, each set on the card and drawn by the software renderer as the program draws
// it. Its peer is the same card whose opaque backing stops above the marker's overhang, as it did
// before, so each tick also repaints the card's rounded background and the window under it there.

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>
#include <memory>
#include <vector>

#include "bridge/monitor/chart.h"
#include "bridge/monitor/page.h"
#include "globals/shared_globals.h"
#include "paired.h"
#include "program_globals.h"

namespace {

namespace monitor = kes::ui::bridge::monitor;
using kes::ui::globals::MonitorCardData;
using kes::ui::globals::MonitorChartData;

constexpr int kTicks = 60;

// The chart of each tick of a minute: a reading of 0 or 3 % a tick, so the marker sits on or just above
// the baseline.
std::vector<MonitorChartData> minute_of_charts() {
    monitor::ChartHistory history(false, 100, 2, monitor::ChartKind::Percent);
    std::vector<MonitorChartData> charts;
    for (int tick = 0; tick < 2 * kTicks; ++tick) {
        history.push(0, tick % 2 ? 3 : 0);
        history.push(1, tick % 3 ? 1 : 0);
        if (tick >= kTicks)
            charts.push_back(monitor::chart_record(monitor::update_chart(history, kes::i18n::Lang::En)));
    }
    return charts;
}

struct CardWindow {
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* card = nullptr;
};

// A window the size of the disk card in a 1220 x 740 window, with a margin of the window's colour.
CardWindow make_card(QQmlEngine& engine) {
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Kestrune\n"
                      "Window { width: 257; height: 222; color: Theme.windowBackground\n"
                      " MetricCard { objectName: \"card\"; x: 20; y: 20; width: 217; height: 182;\n"
                      "  title: \"Disk activity\"; iconKey: \"storage\" } }\n",
                      QUrl("qrc:/card_repaint_bench.qml"));
    CardWindow made;
    made.window.reset(qobject_cast<QQuickWindow*>(component.create()));
    if (!made.window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        std::exit(1);
    }
    made.card = made.window->findChild<QQuickItem*>("card");
    MonitorCardData record;
    record.value = "0";
    record.unit = "KB/s";
    record.firstLine = "Reading 0 KB/s";
    record.secondLine = "Writing 4 KB/s";
    record.chartLabel = "100%";
    record.showChart = true;
    made.card->setProperty("record", QVariant::fromValue(record));
    made.window->show();
    return made;
}

// Sets CHART on the card and returns once the window has drawn it.
void draw(CardWindow& card, const MonitorChartData& chart) {
    bool drawn = false;
    const QMetaObject::Connection done =
        QObject::connect(card.window.get(), &QQuickWindow::frameSwapped, [&] { drawn = true; });
    card.card->setProperty("chart", QVariant::fromValue(chart));
    while (!drawn)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QObject::disconnect(done);
}

} // namespace

int main(int argc, char** argv) {
    // A frame asked for is drawn at the next turn of the event loop, not after the platform's 5 ms wait,
    // so a run times the drawing.
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    kes::ui::globals::SharedGlobals globals;
    QQmlEngine engine;
    kes::bench::attach_program_globals(globals, engine);

    const std::vector<MonitorChartData> minute = minute_of_charts();
    CardWindow card = make_card(engine);
    CardWindow peer = make_card(engine);
    // The backing as it was: square from 5 px in at the sides and 14 px at the top and bottom.
    QQuickItem* backing = peer.window->findChild<QQuickItem*>("cardBacking");
    backing->setX(5);
    backing->setY(14);
    backing->setWidth(peer.card->width() - 10);
    backing->setHeight(peer.card->height() - 28);
    for (CardWindow* each : {&card, &peer})
        draw(*each, minute.back());
    const auto run = [&](CardWindow& which) {
        for (const MonitorChartData& chart : minute)
            draw(which, chart);
    };
    kes::bench::paired("Live monitor, a minute of the disk card near zero",
                       {"backing under the marker", [&] { run(card); }},
                       {"backing above it", [&] { run(peer); }});
    return 0;
}

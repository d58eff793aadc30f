// The Live monitor's process list once a second: a busy machine's minute of eight programs whose shares
// swing and overtake each other, written into the list card as the bridge writes it (by place, a
// program that changed places moved to its new one), beside its peer, the same minute written by place
// alone. Each side runs its own card, made from the program's markup with the program's globals; what a
// run counts is the writes, the rows' bindings and the texts laid out again, not the frame drawn after.
// Then a minute where most programs use well under 1 % and their bars sit at the least length, written
// by the program's card beside one whose pool passes on every share, moved bar or not. Last, an idle
// machine's minute, where the two programs that wake now and then leave the list empty one second in
// three, beside the same minute with a third program that never sleeps, so the list never empties.

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "globals/row_pool.h"
#include "globals/shared_globals.h"
#include "paired.h"
#include "program_globals.h"

namespace {

using kes::ui::globals::ProcessRowData;
using Rows = kes::ui::globals::RowModel<ProcessRowData>;

constexpr int kTicks = 60;
constexpr int kPrograms = 8;

// Tick T's list, busiest first: each program's share swings with a period that divides the minute, so
// the minute starts over where it began and a run can follow another. Past the first BUSY programs the
// shares swing between 0.1 % and 1.1 %.
QList<ProcessRowData> tick_rows(int tick, int busy = kPrograms) {
    static const char* const names[kPrograms] = {"Browser", "Compiler", "Editor", "Music player",
                                                 "Indexer", "Chat",     "Backup", "Antivirus"};
    QList<ProcessRowData> rows;
    for (int p = 0; p < kPrograms; ++p) {
        const double phase = 2 * M_PI * tick * (p % 3 + 1) / kTicks + p;
        const double share =
            p < busy ? 3 + p + (12 - p) * (1 + std::sin(phase)) : 0.6 + 0.5 * std::sin(phase);
        rows.append({names[p], QString::number(std::lround(share)) + "%", float(share / 100)});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const ProcessRowData& a, const ProcessRowData& b) {
        return a.fraction > b.fraction;
    });
    return rows;
}

// A process list card, as the page makes it, showing ROWS.
std::unique_ptr<QObject> make_card(QQmlEngine& engine, Rows& rows) {
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Kestrune\n"
                      "ProcessListCard { width: 320; height: 380; cardTitle: \"Using the processor\" }\n",
                      QUrl("qrc:/process_rows_bench.qml"));
    std::unique_ptr<QObject> card(component.create());
    if (!card) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        std::exit(1);
    }
    card->setProperty("processRows", QVariant::fromValue<QObject*>(&rows));
    return card;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    kes::ui::globals::SharedGlobals globals;
    QQmlEngine engine;
    kes::bench::attach_program_globals(globals, engine);

    std::vector<QList<ProcessRowData>> minute;
    for (int tick = 0; tick < kTicks; ++tick)
        minute.push_back(tick_rows(tick));
    Rows moving_rows;
    Rows placed_rows;
    const std::unique_ptr<QObject> moving = make_card(engine, moving_rows);
    const std::unique_ptr<QObject> placed = make_card(engine, placed_rows);
    const auto by_name = [](const ProcessRowData& row) { return row.name; };
    kes::bench::paired("Live monitor, a minute of a process list",
                       {"moved by name",
                        [&] {
                            for (const QList<ProcessRowData>& rows : minute)
                                moving_rows.sync_moving_rows(rows, by_name);
                        }},
                       {"by place", [&] {
                            for (const QList<ProcessRowData>& rows : minute)
                                placed_rows.sync_rows(rows);
                        }});

    std::vector<QList<ProcessRowData>> quiet_minute;
    for (int tick = 0; tick < kTicks; ++tick)
        quiet_minute.push_back(tick_rows(tick, 2));
    Rows kept_rows;
    Rows passed_rows;
    const std::unique_ptr<QObject> kept = make_card(engine, kept_rows);
    const std::unique_ptr<QObject> passed = make_card(engine, passed_rows);
    passed->findChild<kes::ui::globals::RowPool*>()->setBarRole({});
    kes::bench::paired("Live monitor, a quiet minute of a process list",
                       {"still bars kept",
                        [&] {
                            for (const QList<ProcessRowData>& rows : quiet_minute)
                                kept_rows.sync_moving_rows(rows, by_name);
                        }},
                       {"every share passed on", [&] {
                            for (const QList<ProcessRowData>& rows : quiet_minute)
                                passed_rows.sync_moving_rows(rows, by_name);
                        }});

    // Tick T of the idle minute: the two programs wake in turn, and both sleep one tick in three.
    const auto idle_rows = [](int tick, bool keeper) {
        QList<ProcessRowData> rows;
        if (keeper) rows.append({"Indexer", "<1%", 0.004f});
        if (tick % 3 == 0) rows.append({"Browser", "1%", 0.012f});
        if (tick % 3 == 1) rows.append({"Chat", "<1%", 0.003f});
        return rows;
    };
    std::vector<QList<ProcessRowData>> idle_minute;
    std::vector<QList<ProcessRowData>> kept_minute;
    for (int tick = 0; tick < kTicks; ++tick) {
        idle_minute.push_back(idle_rows(tick, false));
        kept_minute.push_back(idle_rows(tick, true));
    }
    Rows emptied_rows;
    Rows never_empty_rows;
    const std::unique_ptr<QObject> emptied = make_card(engine, emptied_rows);
    const std::unique_ptr<QObject> never_empty = make_card(engine, never_empty_rows);
    kes::bench::paired("Live monitor, an idle minute of a process list",
                       {"empty one second in three",
                        [&] {
                            for (const QList<ProcessRowData>& rows : idle_minute)
                                emptied_rows.sync_moving_rows(rows, by_name);
                        }},
                       {"never empty", [&] {
                            for (const QList<ProcessRowData>& rows : kept_minute)
                                never_empty_rows.sync_moving_rows(rows, by_name);
                        }});
    return 0;
}

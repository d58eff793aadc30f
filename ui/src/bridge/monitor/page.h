#pragma once
// The Live monitor page's content: the seven card histories a new sample is taken into, and the cards,
// process lists and list notes built from the newest sample, written into MonitorBridge only where
// they changed.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bridge/monitor/chart.h"
#include "bridge/monitor/texts.h"
#include "i18n/msg.h"
#include "monitor/live_sample.h"
#include "monitor_bridge_global.h"

namespace kes::ui::bridge::monitor {

using kes::monitor::GpuReading;
using kes::monitor::LiveSample;
using kes::monitor::ProcessRow;

struct MonitorHistories {
    ChartHistory cpu{false, 100, 1, ChartKind::Percent};
    ChartHistory memory{false, 100, 1, ChartKind::Percent};
    ChartHistory disk{true, 1048576, 2, ChartKind::Rate};
    ChartHistory network{true, 262144, 2, ChartKind::Rate};
    ChartHistory temperature{false, 100, 1, ChartKind::Temperature};
    ChartHistory gpu{false, 100, 2, ChartKind::Percent};
    ChartHistory gpu_memory{false, 100, 1, ChartKind::Percent};

    void clear();
};

// The 16-byte identity of a graphics adapter.
using AdapterId = std::array<std::uint64_t, 2>;

// One entry per history for the sample; when the first two adapters are not the ones of the last
// sample, the temperature and both graphics histories start over first.
void take_in(MonitorHistories& histories, std::vector<AdapterId>& adapter_ids, const LiveSample& sample);

// The chart record of a card's chart fields.
globals::MonitorChartData chart_record(const ChartFields& fields);

// Each card's texts and its chart apart, so a tick that moves only the chart leaves the texts' bindings
// asleep, and the other way round.
struct PageContent {
    globals::MonitorCardData processor;
    globals::MonitorCardData memory;
    globals::MonitorCardData disk;
    globals::MonitorCardData network;
    globals::MonitorCardData temperature;
    globals::MonitorCardData graphics;
    globals::MonitorCardData graphics_memory;
    globals::MonitorChartData processor_chart;
    globals::MonitorChartData memory_chart;
    globals::MonitorChartData disk_chart;
    globals::MonitorChartData network_chart;
    globals::MonitorChartData temperature_chart;
    globals::MonitorChartData graphics_chart;
    globals::MonitorChartData graphics_memory_chart;
    QList<globals::ProcessRowData> processor_rows;
    QList<globals::ProcessRowData> memory_rows;
    QString processor_note;
    QString memory_note;
};

// A disk or network card as last made from its two rates, made again only for other rates or another
// language: a quiet machine's rates stay as they were most seconds.
class IoCardCache {
public:
    IoCardCache(const char* first_template, const char* second_template)
        : first_template_(first_template), second_template_(second_template) {}

    const globals::MonitorCardData& card(i18n::Lang lang, std::optional<double> first,
                                         std::optional<double> second);

private:
    const char* first_template_;
    const char* second_template_;
    std::optional<i18n::Lang> lang_;
    std::optional<double> first_;
    std::optional<double> second_;
    globals::MonitorCardData card_;
};

// A process list's rows as last made, a row's texts made again only for a name, a figure or a whole
// not seen in the last list, or another language: most programs keep their figures from one second
// to the next, in whatever order they come.
class ProcessRowsCache {
public:
    // The text of a row's figure.
    using FigureText = std::string (*)(double figure, i18n::Lang lang);

    explicit ProcessRowsCache(FigureText figure_text) : figure_text_(figure_text) {}

    // Each program's row: its name on one line, its figure's text and its figure's share of WHOLE.
    QList<globals::ProcessRowData> rows(const std::vector<ProcessRow>& programs, double ProcessRow::*figure,
                                        double whole, i18n::Lang lang);

private:
    struct Kept {
        std::string label;
        double figure = 0;
        globals::ProcessRowData row;
    };

    FigureText figure_text_;
    std::optional<i18n::Lang> lang_;
    std::optional<double> whole_; // of the kept rows
    std::vector<Kept> kept_;
};

// What the page keeps from one tick to the next: the charts last built from MonitorHistories, one for
// each of its histories in its order, the disk and network cards and the process rows last made.
struct KeptPage {
    ChartCache cpu;
    ChartCache memory;
    ChartCache disk;
    ChartCache network;
    ChartCache temperature;
    ChartCache gpu;
    ChartCache gpu_memory;
    IoCardCache disk_card{"Reading {rate}", "Writing {rate}"};
    IoCardCache network_card{"Downloading {rate}", "Uploading {rate}"};
    ProcessRowsCache processor_rows{process_cpu_text};
    ProcessRowsCache memory_rows{size_text};
};

// The page for the newest sample, or "—" and "Measuring…" before the first one; a chart or a disk or
// network card is made again only where what it shows changed since KEPT last made it.
PageContent page_content(const LiveSample* latest, const MonitorHistories& histories, KeptPage& kept,
                         const i18n::Msg& cpu_name, i18n::Lang lang);
// Writes cards and charts, then lists, then notes; an unchanged card, chart, row or note is not written.
void write_page(globals::MonitorBridge& bridge, const PageContent& content);

// The disk or network card: the summed rate with one line per rate, or "—" and "Measuring…" while
// either rate is missing.
globals::MonitorCardData io_card_texts(i18n::Lang lang, std::optional<double> first,
                                       std::optional<double> second, const char* first_template,
                                       const char* second_template);
// "{name} {percent}%" of one adapter; 0 without an engine reading.
std::string adapter_line(i18n::Lang lang, const GpuReading& adapter);

} // namespace kes::ui::bridge::monitor

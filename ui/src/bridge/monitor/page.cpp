/*
 * Builds everything the Live monitor page shows as one PageContent and writes it to the bridge.
 * take_in feeds each sample into the histories; page_content combines the latest sample's cards
 * and lists with charts made from those histories, and write_page passes the result on. Cards must
 * be built before their charts, because chart_of reads showChart from the card and puts the
 * caption on it. KeptPage carries caches from one build to the next, so that unchanged readings
 * don't have their texts made again.
 */
#include "bridge/monitor/page.h"

#include <algorithm>
#include <cmath>

#include "base/unicode.h"
#include "bridge/monitor/texts.h"

namespace kes::ui::bridge::monitor {

namespace {

using globals::MonitorCardData;
using globals::MonitorChartData;
using globals::ProcessRowData;
using i18n::Lang;
using i18n::Msg;

// Degrees Celsius: below 70 is cool, 70 up to and including 85 is warm, and anything higher is
// very warm. The tone changes only above 85, so cool and warm share one.
constexpr double kWarmFrom = 70;
constexpr double kVeryWarmAbove = 85;
constexpr int kToneCool = 1;
constexpr int kToneHot = 2;

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

QString text(const char* key, Lang lang) {
    return qt(i18n::render(Msg::text(key), lang));
}

// The card every card starts from: "—", no texts, tone 0, chart shown.
MonitorCardData blank_card() {
    MonitorCardData card;
    card.value = QStringLiteral("—");
    card.showChart = true;
    return card;
}

// The chart of a card that shows one, with its caption put on the card; none for a card without.
MonitorChartData chart_of(MonitorCardData& card, const ChartHistory& history, ChartCache& cache, Lang lang) {
    // The early return also leaves chartLabel empty, so a card without a chart has no caption
    // either.
    if (!card.showChart) return {};
    const ChartFields& fields = cache.chart(history, lang);
    card.chartLabel = qt(fields.label);
    return chart_record(fields);
}

void set_value(MonitorCardData& card, const ValueUnit& parts) {
    card.value = qt(parts.value);
    card.unit = qt(parts.unit);
}

MonitorCardData measuring_card(Lang lang) {
    MonitorCardData card = blank_card();
    card.detail = text("Measuring…", lang);
    return card;
}

// The first two adapters of the sample.
std::vector<const GpuReading*> first_two(const LiveSample& sample) {
    // The pointers lead into sample.gpus and last only as long as the sample does. Their order
    // matters: graphics_card fills its two lines by position, and take_in uses the position as the
    // series number.
    std::vector<const GpuReading*> adapters;
    for (std::size_t i = 0; i < sample.gpus.size() && i < 2; ++i)
        adapters.push_back(&sample.gpus[i]);
    return adapters;
}

std::optional<double> temperature_of(const std::vector<const GpuReading*>& adapters) {
    for (const GpuReading* adapter : adapters)
        if (adapter->temperature_c) return adapter->temperature_c;
    return std::nullopt;
}

// An adapter returned from here has memory_used set, and both callers read it without testing
// again.
const GpuReading* memory_adapter(const std::vector<const GpuReading*>& adapters) {
    for (const GpuReading* adapter : adapters)
        if (adapter->memory_used) return adapter;
    return nullptr;
}

// A total of zero counts as none, which keeps take_in from dividing by zero and the card from
// naming a size of nothing.
bool has_total(const GpuReading& adapter) {
    return adapter.memory_total && *adapter.memory_total > 0;
}

// One reading is enough, and an empty list gives false, so graphics_card can count on at least one
// adapter after this test.
bool any_engine_reading(const std::vector<const GpuReading*>& adapters) {
    return std::any_of(adapters.begin(), adapters.end(),
                       [](const GpuReading* adapter) { return adapter->usage_percent.has_value(); });
}

MonitorCardData processor_card(const LiveSample& sample, const Msg& cpu_name, Lang lang) {
    MonitorCardData card = blank_card();
    if (sample.cpu_percent) set_value(card, percent_parts(*sample.cpu_percent, lang));
    card.detail = qt(i18n::render(cpu_name, lang));
    return card;
}

MonitorCardData memory_card(const LiveSample& sample, Lang lang) {
    MonitorCardData card = blank_card();
    set_value(card, memory_used_parts(sample.memory_used, lang));
    card.detail = qt(i18n::render(Msg::text("of {total} · {pct} in use")
                                      .set_string("total", gigabyte_text(sample.memory_total, lang))
                                      .set_string("pct", percent_text(sample.memory_percent, lang)),
                                  lang));
    return card;
}

MonitorCardData graphics_card(const LiveSample& sample, Lang lang) {
    const auto adapters = first_two(sample);
    MonitorCardData card = blank_card();
    if (!any_engine_reading(adapters)) {
        card.note = text("Not available", lang);
        card.detail = text("Windows isn't reporting graphics card activity on this PC.", lang);
        return card;
    }
    // The headline is the busier adapter, not a sum: 12% and 40% show 40%, with each one's own
    // figure in the lines below. An adapter without a reading counts as 0.
    double busiest = 0;
    for (const GpuReading* adapter : adapters)
        busiest = std::max(busiest, adapter->usage_percent.value_or(0));
    set_value(card, percent_parts(busiest, lang));
    if (adapters.size() == 1) {
        card.detail = qt(i18n::render(adapters[0]->name, lang));
        return card;
    }
    // Reached only with two adapters: an empty list was ruled out by the reading test, a single
    // one by the return above.
    card.firstLine = qt(adapter_line(lang, *adapters[0]));
    card.secondLine = qt(adapter_line(lang, *adapters[1]));
    return card;
}

QString temperature_detail(double celsius, Lang lang) {
    if (celsius < kWarmFrom) return text("Cool", lang);
    if (celsius <= kVeryWarmAbove) return text("Warm — normal while gaming", lang);
    return text("Very warm — keep the air vents clear", lang);
}

// An NVIDIA adapter at rest reports no temperature; say so rather than blame the card.
QString no_temperature_detail(const std::vector<const GpuReading*>& adapters, Lang lang) {
    for (const GpuReading* adapter : adapters) {
        // Matched on the English rendering in lower case, so the result doesn't change with the
        // user's language.
        const std::string name = base::unicode::to_lower(i18n::render(adapter->name, Lang::En));
        // At 0.4%, or with no usage figure, the adapter is taken to be at rest. From 1% up it
        // isn't, and the general text below is used unless another adapter matches.
        const bool resting = !adapter->usage_percent || *adapter->usage_percent < 1;
        if (name.find("nvidia") != std::string::npos && resting) {
            return qt(
                i18n::render(Msg::text("{gpu} is resting. Its temperature shows here while it's working.")
                                 .set_msg("gpu", adapter->name),
                             lang));
        }
    }
    return text("Your graphics card doesn't report its temperature to Windows.", lang);
}

MonitorCardData temperature_card(const LiveSample& sample, Lang lang) {
    const auto adapters = first_two(sample);
    MonitorCardData card = blank_card();
    const std::optional<double> celsius = temperature_of(adapters);
    if (!celsius) {
        card.note = text("Not available", lang);
        // Makes chart_of return an empty chart, so no earlier temperature line stands beside the
        // dash.
        card.showChart = false;
        card.detail = no_temperature_detail(adapters, lang);
        return card;
    }
    set_value(card, temperature_parts(*celsius, lang));
    card.detail = temperature_detail(*celsius, lang);
    card.tone = *celsius <= kVeryWarmAbove ? kToneCool : kToneHot;
    return card;
}

QString graphics_memory_detail(const GpuReading& adapter, Lang lang) {
    // Shared memory is worded as borrowed, with the total as an upper limit; for other adapters
    // the total is what the used amount is “of”. In both cases a missing or zero total drops the
    // size from the text.
    if (adapter.uses_shared_memory) {
        if (!has_total(adapter)) return text("Built-in graphics borrow from your main memory", lang);
        return qt(i18n::render(Msg::text("Built-in graphics borrow from your main memory (up to {size})")
                                   .set_string("size", gigabyte_text(*adapter.memory_total, lang)),
                               lang));
    }
    if (!has_total(adapter)) return qt(i18n::render(adapter.name, lang));
    return qt(i18n::render(Msg::text("of {size} on {gpu}")
                               .set_string("size", gigabyte_text(*adapter.memory_total, lang))
                               .set_msg("gpu", adapter.name),
                           lang));
}

MonitorCardData graphics_memory_card(const LiveSample& sample, Lang lang) {
    MonitorCardData card = blank_card();
    const GpuReading* adapter = memory_adapter(first_two(sample));
    if (!adapter) {
        card.note = text("Not available", lang);
        card.detail = text("Windows isn't reporting graphics memory on this PC.", lang);
        return card;
    }
    set_value(card, size_parts(*adapter->memory_used, lang));
    card.detail = graphics_memory_detail(*adapter, lang);
    return card;
}

// A row is one line: a process's name shows its control characters rather than breaking it.
ProcessRowData process_row(const std::string& name, std::string value, double fraction) {
    return {qt(base::unicode::single_line(name)), qt(value),
            static_cast<float>(std::clamp(fraction, 0.0, 1.0))};
}

void processor_list(PageContent& content, const LiveSample& sample, ProcessRowsCache& kept, Lang lang) {
    // No list yet and an empty list are two cases: the first is still being measured, the second
    // is a result with its own note.
    if (!sample.cpu_rows) {
        content.processor_note = text("Measuring…", lang);
        return;
    }
    if (sample.cpu_rows->empty())
        content.processor_note = text("Nothing is keeping the processor busy.", lang);
    content.processor_rows = kept.rows(*sample.cpu_rows, &ProcessRow::cpu_percent, 100, lang);
}

void memory_list(PageContent& content, const LiveSample& sample, ProcessRowsCache& kept, Lang lang) {
    if (!sample.memory_rows) {
        content.memory_note = text("Measuring…", lang);
        return;
    }
    if (sample.memory_rows->empty()) content.memory_note = text("No programs to show yet.", lang);
    // A total of 0 would make the rows divide by zero, so 1 stands in and process_row's clamp
    // holds the outcome at 1. With a real total, 2 GB of 16 GB gives 0.125.
    const double total = sample.memory_total > 0 ? sample.memory_total : 1;
    content.memory_rows = kept.rows(*sample.memory_rows, &ProcessRow::memory_bytes, total, lang);
}

PageContent before_first_sample(const Msg& cpu_name, Lang lang) {
    PageContent content;
    content.processor = measuring_card(lang);
    content.processor.detail = qt(i18n::render(cpu_name, lang));
    content.memory = measuring_card(lang);
    content.disk = measuring_card(lang);
    content.network = measuring_card(lang);
    content.temperature = measuring_card(lang);
    content.graphics = measuring_card(lang);
    content.graphics_memory = measuring_card(lang);
    content.processor_note = text("Measuring…", lang);
    content.memory_note = content.processor_note;
    return content;
}

// The cards and lists of the newest sample; their charts come after.
PageContent sample_content(const LiveSample& sample, KeptPage& kept, const Msg& cpu_name, Lang lang) {
    PageContent content;
    content.processor = processor_card(sample, cpu_name, lang);
    content.memory = memory_card(sample, lang);
    // card() returns a reference into the cache and the assignment copies it, so the caption
    // chart_of adds later goes on this copy and not on the cached card.
    content.disk = kept.disk_card.card(lang, sample.disk_read_per_sec, sample.disk_write_per_sec);
    content.network = kept.network_card.card(lang, sample.net_received_per_sec, sample.net_sent_per_sec);
    content.temperature = temperature_card(sample, lang);
    content.graphics = graphics_card(sample, lang);
    content.graphics_memory = graphics_memory_card(sample, lang);
    processor_list(content, sample, kept.processor_rows, lang);
    memory_list(content, sample, kept.memory_rows, lang);
    return content;
}

} // namespace

MonitorChartData chart_record(const ChartFields& fields) {
    MonitorChartData chart;
    chart.linePath = fields.line_path;
    chart.secondPath = fields.second_path;
    chart.dotX = fields.dot_x;
    chart.dotY = fields.dot_y;
    chart.hasDot = fields.has_dot;
    return chart;
}

void MonitorHistories::clear() {
    // A history added to the struct has to be added to this list too, or it would carry readings
    // over from an earlier visit.
    for (ChartHistory* history : {&cpu, &memory, &disk, &network, &temperature, &gpu, &gpu_memory})
        history->clear();
}

void take_in(MonitorHistories& histories, std::vector<AdapterId>& adapter_ids, const LiveSample& sample) {
    const auto adapters = first_two(sample);
    std::vector<AdapterId> ids;
    for (const GpuReading* adapter : adapters)
        ids.push_back({adapter->luid_high, adapter->luid_low});
    // Compared in order, so two adapters that swap places count as a change; otherwise one
    // adapter's past would be joined to another's readings. CPU, memory, disk and network don't
    // depend on the adapters and go on. After set_live empties adapter_ids, the first sample with
    // an adapter comes through here too.
    if (ids != adapter_ids) {
        adapter_ids = std::move(ids);
        histories.temperature.clear();
        histories.gpu.clear();
        histories.gpu_memory.clear();
    }

    histories.cpu.push(0, sample.cpu_percent);
    histories.memory.push(0, sample.memory_percent);
    // Read and write go in as a pair or not at all, so neither series gets an entry the other
    // lacks.
    if (sample.disk_read_per_sec && sample.disk_write_per_sec) {
        histories.disk.push(0, sample.disk_read_per_sec);
        histories.disk.push(1, sample.disk_write_per_sec);
    }
    if (sample.net_received_per_sec && sample.net_sent_per_sec) {
        histories.network.push(0, sample.net_received_per_sec);
        histories.network.push(1, sample.net_sent_per_sec);
    }
    // Once one adapter has a reading, both are pushed by position, the other even when its reading
    // is empty.
    if (any_engine_reading(adapters)) {
        for (std::size_t i = 0; i < adapters.size(); ++i)
            histories.gpu.push(i, adapters[i]->usage_percent);
    }
    histories.temperature.push(0, temperature_of(adapters));
    if (const GpuReading* adapter = memory_adapter(adapters)) {
        // A share in percent, not bytes: 2 GB of 8 GB gives 25. Without a usable total an empty
        // reading is pushed, so the card can show a size while the history gets no figure.
        Reading share;
        if (has_total(*adapter)) share = *adapter->memory_used / *adapter->memory_total * 100;
        histories.gpu_memory.push(0, share);
    }
}

const MonitorCardData& IoCardCache::card(Lang lang, std::optional<double> first,
                                         std::optional<double> second) {
    // Exact comparison of the doubles is enough, since it only has to spot the same readings
    // coming back, as when the page is written again without a new sample. Missing readings
    // compare equal too, so the “Measuring…” card is also reused.
    if (lang_ == lang && first_ == first && second_ == second) return card_;
    card_ = io_card_texts(lang, first, second, first_template_, second_template_);
    lang_ = lang;
    first_ = first;
    second_ = second;
    return card_;
}

QList<ProcessRowData> ProcessRowsCache::rows(const std::vector<ProcessRow>& programs,
                                             double ProcessRow::*figure, double whole, Lang lang) {
    // The texts depend on the language and the fraction on the whole, so a change in either makes
    // the kept rows wrong. The choice of figure isn't compared, so each list needs a cache of its
    // own.
    if (lang_ != lang || whole_ != whole) kept_.clear();
    lang_ = lang;
    whole_ = whole;
    std::vector<Kept> made;
    made.reserve(programs.size());
    QList<ProcessRowData> rows;
    rows.reserve(qsizetype(programs.size()));
    for (const ProcessRow& program : programs) {
        Kept row{i18n::render(program.label, lang), program.*figure, {}};
        // Found by label and figure, not by place, so a program that moved in the list with the
        // same figure reuses its finished row. A changed figure, say 12 to 13, makes a new one.
        const auto seen = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& held) {
            return held.label == row.label && held.figure == row.figure;
        });
        row.row = seen != kept_.end()
                      ? seen->row
                      : process_row(row.label, figure_text_(row.figure, lang), row.figure / whole);
        rows.append(row.row);
        made.push_back(std::move(row));
    }
    // Only the rows of this call are kept, so the cache stays as long as the list and programs
    // that left it drop out.
    kept_ = std::move(made);
    return rows;
}

PageContent page_content(const LiveSample* latest, const MonitorHistories& histories, KeptPage& kept,
                         const Msg& cpu_name, Lang lang) {
    PageContent content =
        latest ? sample_content(*latest, kept, cpu_name, lang) : before_first_sample(cpu_name, lang);
    content.processor_chart = chart_of(content.processor, histories.cpu, kept.cpu, lang);
    content.memory_chart = chart_of(content.memory, histories.memory, kept.memory, lang);
    content.disk_chart = chart_of(content.disk, histories.disk, kept.disk, lang);
    content.network_chart = chart_of(content.network, histories.network, kept.network, lang);
    content.temperature_chart = chart_of(content.temperature, histories.temperature, kept.temperature, lang);
    content.graphics_chart = chart_of(content.graphics, histories.gpu, kept.gpu, lang);
    content.graphics_memory_chart =
        chart_of(content.graphics_memory, histories.gpu_memory, kept.gpu_memory, lang);
    return content;
}

// Decides nothing about the content: a card added to PageContent needs its card and chart writes
// here as well, or the page never gets them.
void write_page(globals::MonitorBridge& bridge, const PageContent& content) {
    bridge.writeProcessorCard(content.processor);
    bridge.writeProcessorChart(content.processor_chart);
    bridge.writeMemoryCard(content.memory);
    bridge.writeMemoryChart(content.memory_chart);
    bridge.writeDiskCard(content.disk);
    bridge.writeDiskChart(content.disk_chart);
    bridge.writeNetworkCard(content.network);
    bridge.writeNetworkChart(content.network_chart);
    bridge.writeTemperatureCard(content.temperature);
    bridge.writeTemperatureChart(content.temperature_chart);
    bridge.writeGraphicsCard(content.graphics);
    bridge.writeGraphicsChart(content.graphics_chart);
    bridge.writeGraphicsMemoryCard(content.graphics_memory);
    bridge.writeGraphicsMemoryChart(content.graphics_memory_chart);
    // By place, a program that changed places moved to its new one: the page keeps a row for each place
    // and rewrites only the fields that changed in it.
    const auto by_name = [](const ProcessRowData& row) -> const QString& { return row.name; };
    bridge.processorRowsRows().sync_moving_rows(content.processor_rows, by_name);
    bridge.memoryRowsRows().sync_moving_rows(content.memory_rows, by_name);
    bridge.writeProcessorRowsEmptyText(content.processor_note);
    bridge.writeMemoryRowsEmptyText(content.memory_note);
}

globals::MonitorCardData io_card_texts(Lang lang, std::optional<double> first, std::optional<double> second,
                                       const char* first_template, const char* second_template) {
    // One missing rate blanks the whole card, as the headline is the sum of both. With 3 MB/s and
    // 1 MB/s the headline stands for 4 MB/s and the lines show each rate, so both templates need a
    // {rate} place.
    if (!first || !second) return measuring_card(lang);
    MonitorCardData card = blank_card();
    set_value(card, rate_parts(*first + *second, lang));
    card.firstLine = qt(
        i18n::render(Msg::text(first_template).set_string("rate", rate_per_second_text(*first, lang)), lang));
    card.secondLine = qt(i18n::render(
        Msg::text(second_template).set_string("rate", rate_per_second_text(*second, lang)), lang));
    return card;
}

std::string adapter_line(Lang lang, const GpuReading& adapter) {
    return i18n::render(adapter.name, lang) + " " + percent_text(adapter.usage_percent.value_or(0), lang);
}

} // namespace kes::ui::bridge::monitor

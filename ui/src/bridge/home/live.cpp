/*
 * Feeds the Home page's live cards: memory and drive space by a timer, processor load and graphics
 * temperature by a background sampler. on_set_live switches both sources with the page's
 * visibility. The sampler wakes on_temperature_update through the UI thread's poster, which takes
 * the latest sample, stores it in LiveReadings and redraws. Stopping hands the sampler to a
 * background joiner, and a new one starts once that join is reported done. The text functions work
 * from their arguments alone, and the card functions write their results to the page.
 */
#include "bridge/home/live.h"

#include <QThread>

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/paths.h"
#include "bridge/home/home.h"
#include "i18n/numbers.h"

namespace kes::ui::bridge::home {

namespace {

using i18n::Lang;
using i18n::Msg;
using kes::monitor::sampler::SamplerConfig;

constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;
// The cards are read every two seconds while the page is live. The shorter interval is the wait
// between checks whether an old sampler has ended.
constexpr int kCardMilliseconds = 2000;
constexpr int kRetryMilliseconds = 100;
constexpr std::int64_t kWarm = 70;
constexpr std::int64_t kVeryWarm = 86;

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// Rounded half to even and saturated; NaN gives 0.
template <class Int> Int rounded(double value) {
    if (std::isnan(value)) return 0;
    const double even = std::nearbyint(value);
    // Tested before the cast, because casting a double outside the integer's range is undefined.
    // The largest 64-bit value rounds up to 2^63 as a double, so equality must count as too large
    // as well.
    if (even <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
    if (even >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
    return static_cast<Int>(even);
}

// The leading space separates the unit from the number, which the page holds in a property of its
// own.
std::string free_unit(std::string_view unit, Lang lang) {
    return " " + i18n::render(Msg::text("{unit} free").set_str("unit", unit), lang);
}

struct Amount {
    std::string number;
    std::string unit;
};

// TB from 1,000 GB on; below 100 GB with one decimal, else whole.
Amount amount_of(double gb, Lang lang) {
    // The switch is at 1,000 but the division is by 1,024, so 1,000 GB reads "1.0 TB" and not four
    // digits. 500 GB gives "500" and 60 GB gives "60.0".
    if (gb >= 1000) return {i18n::format_fixed(gb / 1024, 1, lang), "TB"};
    return {i18n::format_fixed(gb, gb < 100 ? 1 : 0, lang), "GB"};
}

// A sampler that has been asked to stop may still be running for a moment. It counts as stopped,
// so a new one can be arranged.
bool sampler_runs(const kes::monitor::sampler::Sampler& sampler) {
    return sampler.shared()->running.load() && !sampler.shared()->stop_requested();
}

// The timer is part of the state, so its slot holds a weak pointer; a strong one would keep the
// state alive through its own member.
void card_tick(const std::weak_ptr<HomePageState>& weak) {
    const auto state = weak.lock();
    if (!state) return;
    memory_disk_cards(*state);
    LiveReadings& live = state->live_readings;
    // A sampler that is present but has ended will bring no more samples, so the gauge changes to
    // "Not available" instead of keeping an old load. A run has the gauge for itself and is not
    // disturbed.
    if (!live.sampler || sampler_runs(*live.sampler) || state->progress) return;
    live.cpu = {CpuReading::Kind::NotAvailable, 0};
    processor_card(*state);
}

void start_sampler(HomePageState& state) {
    LiveReadings& live = state.live_readings;
    live.stop_done.reset();
    // A new sampler counts its samples itself, so a number kept from the old one could make a
    // fresh sample look already seen.
    live.last_sample_id.reset();
    // The sampler calls this from its own thread. The poster carries the call to the UI thread,
    // where the page state can be found.
    kes::monitor::sampler::Waker waker = [poster = state.shell->tasks->poster()] {
        poster->post(on_temperature_update);
    };
    live.sampler = live.services.make_sampler(SamplerConfig{"pc-home", std::chrono::seconds(1), 1, false},
                                              std::move(waker));
    live.sampler->start();
}

// Stops the timer and hands the sampler away, so the UI thread does not wait for the sampling
// thread to finish. stop_done tells start_live_readings when it has.
void stop_live_readings(HomePageState& state) {
    LiveReadings& live = state.live_readings;
    live.card_timer.stop();
    if (globals::SharedGlobals* g = state.live_globals()) g->homeBridge.writeLive(false);
    if (!live.sampler) return;
    // A joiner that could not start leaves the sampler to end on its own.
    live.stop_done = kes::monitor::sampler::join_in_background(std::move(live.sampler), "pc-home-stop");
}

} // namespace

// With 16 GiB in total, 6 GiB available and 62.5 percent used, the card reads "6.0", " GB free"
// and "of 16 GB · 62% in use". The half goes to the even 62, and 7.5 of the 12 segments becomes 8.
MemoryTexts memory_texts(const std::optional<MemoryReading>& reading, Lang lang) {
    if (!reading) return {"—", "", i18n::render(Msg::text("Not available"), lang), std::nullopt};
    const std::uint64_t total = reading->total_physical;
    const double used = kes::monitor::sampler::percent_used(total, reading->available_physical);
    const std::string total_text = i18n::format_fixed(static_cast<double>(total) / kGiB, 0, lang) + " GB";
    const std::string pct = i18n::format_int(rounded<std::int64_t>(used), lang) + "%";
    return {i18n::format_fixed(static_cast<double>(reading->available_physical) / kGiB, 1, lang),
            free_unit("GB", lang),
            i18n::render(
                Msg::text("of {total} · {pct} in use").set_string("total", total_text).set_string("pct", pct),
                lang),
            rounded<int>(used / 100 * 12)};
}

DiskTexts disk_texts(const std::optional<platform::VolumeSpace>& space, Lang lang) {
    // More free than the drive holds, or a drive that holds nothing, is a damaged reading, not a drive.
    if (!space || space->total == 0 || space->free > space->total)
        return {"—", "", i18n::render(Msg::text("Not available"), lang), "", "good", std::nullopt};
    const double free_gb = static_cast<double>(space->free) / kGiB;
    const double size_gb = static_cast<double>(space->total) / kGiB;
    const Amount free_amount = amount_of(free_gb, lang);
    const Amount size = amount_of(size_gb, lang);
    DiskTexts texts;
    texts.value = free_amount.number;
    texts.unit = free_unit(free_amount.unit, lang);
    // The caption ends in a separator because the status word follows it from a separate property,
    // which has its own tone.
    texts.caption =
        i18n::render(Msg::text("of {size}").set_string("size", size.number + " " + size.unit), lang) + " · ";
    const double free_share = size_gb != 0 ? 100 * free_gb / size_gb : 0;
    // The limits apply to the exact share: 4.9 is "Almost full", 5 is "Getting full" and 15 is
    // "Plenty of space". The tone below uses the same limits and has to change with them.
    const Msg word = free_share < 5    ? Msg::text("Almost full")
                     : free_share < 15 ? Msg::text("Getting full")
                                       : Msg::text("Plenty of space");
    texts.word = i18n::render(word, lang);
    texts.tone = free_share < 5 ? "bad" : free_share < 15 ? "attention" : "good";
    texts.segments = size_gb != 0 ? rounded<int>((1 - free_gb / size_gb) * 12) : 0;
    return texts;
}

// Reduces the Windows directory to its drive root: "\\?\D:\Windows" and "D:\Windows" both give
// "D:\". A path without a drive letter, such as a network path or an empty one, gives "C:\".
std::string windows_root(std::string_view windows_dir) {
    std::string_view path = windows_dir;
    if (path.starts_with("\\\\?\\")) path.remove_prefix(4);
    const bool drive = path.size() >= 2 && path[1] == ':' &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    return drive ? std::string(path.substr(0, 2)) + "\\" : std::string("C:\\");
}

// A load of 42.5 reads "42" with a fraction of 0.425, so the gauge keeps the precision that the
// text drops. Without a value the gauge is empty and not live, whatever the argument says.
GaugeTexts processor_texts(const CpuReading& cpu, bool live, Lang lang) {
    if (cpu.kind != CpuReading::Kind::Value) {
        const char* label = cpu.kind == CpuReading::Kind::Measuring ? "Measuring…" : "Not available";
        return {"—", "", i18n::render(Msg::text(label), lang), 0, false};
    }
    return {i18n::format_int(rounded<std::int64_t>(cpu.percent), lang), "%",
            i18n::render(Msg::text("Processor load"), lang), cpu.percent / 100, live};
}

TemperatureTexts temperature_texts(double celsius, Lang lang) {
    // Rounded before comparing, so the word fits the number shown: 85.6 reads 86 and is "Very
    // warm", while 85.4 reads 85 and is "Warm".
    const auto whole = rounded<std::int64_t>(celsius);
    const Msg word = whole < kWarm       ? Msg::text("Cool")
                     : whole < kVeryWarm ? Msg::text("Warm")
                                         : Msg::text("Very warm");
    return {i18n::format_int(whole, lang), " · " + i18n::render(word, lang), whole >= kVeryWarm};
}

std::optional<double> shown_temperature(const std::vector<kes::monitor::GpuReading>& adapters) {
    std::vector<const kes::monitor::GpuReading*> order;
    for (const kes::monitor::GpuReading& adapter : adapters)
        order.push_back(&adapter);
    // Adapters with large dedicated memory come first, and the stable sort keeps the given order
    // within each group. If the first has no temperature the next one is tried, so another adapter
    // can still supply it.
    std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
        return a->large_dedicated_memory && !b->large_dedicated_memory;
    });
    for (const kes::monitor::GpuReading* adapter : order)
        if (adapter->temperature_c) return adapter->temperature_c;
    return std::nullopt;
}

LiveReadings::LiveReadings() {
    // A single shot, since start_live_readings starts it again for as long as the old sampler has
    // not finished.
    join_wait.setSingleShot(true);
    join_wait.setInterval(kRetryMilliseconds);
    QObject::connect(&join_wait, &QTimer::timeout, [] {
        if (const auto state = page_state()) start_live_readings(state);
    });
}

void on_set_live(bool on) {
    const auto state = page_state();
    if (!state) return;
    // Set before starting, because start_live_readings does nothing while it is false. That check
    // also ends a retry which comes due after the page was hidden.
    state->live = on;
    if (on) {
        start_live_readings(state);
        return;
    }
    stop_live_readings(*state);
}

void start_live_readings(const std::shared_ptr<HomePageState>& state) {
    if (!state->live) return;
    LiveReadings& live = state->live_readings;
    if (!live.card_timer.isActive()) {
        memory_disk_cards(*state);
        // Each start connects the slot anew, so the old connection goes first. Otherwise every
        // hide and show would add one more card_tick per timeout.
        live.card_timer.disconnect();
        QObject::connect(&live.card_timer, &QTimer::timeout,
                         [weak = std::weak_ptr<HomePageState>(state)] { card_tick(weak); });
        live.card_timer.start(kCardMilliseconds);
    }
    // A running sampler is kept, which makes repeated calls harmless. One that ended by itself
    // falls through and is replaced below.
    if (live.sampler && sampler_runs(*live.sampler)) return;
    // Two samplers must not overlap, so the new one waits until the joiner reports the old one
    // finished. The memory and drive cards are already updating by then.
    if (live.stop_done && !live.stop_done->load()) {
        if (!live.join_wait.isActive()) live.join_wait.start();
        return;
    }
    start_sampler(*state);
}

// Reads memory and drive space on the spot and writes both cards. A missing memory service is
// treated like a failed reading.
void memory_disk_cards(HomePageState& state) {
    const Lang lang = state.shell->current_language;
    const LiveServices& services = state.live_readings.services;
    const MemoryTexts memory = memory_texts(services.memory ? services.memory->status() : std::nullopt, lang);
    const auto space = services.volume_space(windows_root(base::paths::windows_dir()));
    const DiskTexts disk = disk_texts(space ? std::optional(*space) : std::nullopt, lang);
    globals::SharedGlobals* g = state.live_globals();
    if (!g) return;
    globals::HomeBridge& bridge = g->homeBridge;
    bridge.writeMemoryFree(q(memory.value));
    bridge.writeMemoryUnit(q(memory.unit));
    bridge.writeMemoryDetail(q(memory.caption));
    // Without a reading the segments are not written, so the bar keeps its last state beside the
    // dash.
    if (memory.segments) bridge.writeMemorySegments(*memory.segments);
    bridge.writeStorageFree(q(disk.value));
    bridge.writeStorageDetail(q(disk.unit));
    bridge.writeStorageSize(q(disk.caption));
    bridge.writeStorageStatus(q(disk.word));
    bridge.writeStorageTone(q(disk.tone));
    if (disk.segments) bridge.writeStorageSegments(*disk.segments);
}

// During a run the gauge shows the step, so nothing is written. The stored load is drawn when the
// run ends or with the next sample.
void processor_card(HomePageState& state) {
    if (state.progress) return;
    const GaugeTexts texts =
        processor_texts(state.live_readings.cpu, state.live, state.shell->current_language);
    globals::SharedGlobals* g = state.live_globals();
    if (!g) return;
    // The fraction first: a gauge on its way to it shows the texts with its next step, in one frame.
    g->homeBridge.writeGaugeFraction(static_cast<float>(texts.fraction));
    g->homeBridge.writeGaugeValue(q(texts.value));
    g->homeBridge.writeGaugeDetail(q(texts.unit));
    g->homeBridge.writeGaugeLabel(q(texts.label));
    g->homeBridge.writeLive(texts.has_value);
}

void temperature_words(HomePageState& state) {
    const std::optional<double> celsius = state.live_readings.gpu_temperature;
    globals::SharedGlobals* g = state.live_globals();
    if (!celsius) {
        // Hiding is enough here; the old number and word stay behind the flag until a new
        // temperature overwrites them.
        if (g) g->homeBridge.writeHasTemperature(false);
        return;
    }
    const TemperatureTexts texts = temperature_texts(*celsius, state.shell->current_language);
    if (!g) return;
    g->homeBridge.writeTemperatureValue(q(texts.value));
    g->homeBridge.writeTemperatureWord(q(texts.words));
    g->homeBridge.writeTemperatureHot(texts.hot);
    g->homeBridge.writeTemperatureCelsius(static_cast<float>(*celsius));
    // Shown last, so the page does not reveal words from an earlier temperature.
    g->homeBridge.writeHasTemperature(true);
}

void on_temperature_update() {
    const auto state = page_state();
    // Runs for each wake-up posted by the sampler, and one may still arrive after the page or the
    // sampler is gone.
    if (!state) return;
    // Leaves before the sample is marked as seen, so a later wake-up can still take the latest one
    // once the sidebar has come to rest.
    if (const globals::SharedGlobals* g = state->live_globals(); g && g->windowBridge.sidebarAnimating())
        return;
    LiveReadings& live = state->live_readings;
    if (!live.sampler) return;
    const auto sample = live.sampler->shared()->latest_sample();
    // Several wake-ups can find the same latest sample; the sequence number lets one of them use
    // it.
    if (!sample || live.last_sample_id == sample->sequence) return;
    live.last_sample_id = sample->sequence;
    // A sample without a processor value leaves the last load on the gauge. The temperature is
    // different: it is replaced even by none, which hides it.
    if (!state->progress && sample->cpu_percent) {
        live.cpu = {CpuReading::Kind::Value, *sample->cpu_percent};
        processor_card(*state);
    }
    live.gpu_temperature = shown_temperature(sample->gpus);
    temperature_words(*state);
}

} // namespace kes::ui::bridge::home

/*
 * Runs the live monitor page's bridge against hand-made samples and checks what reaches the page:
 * card texts, chart paths, process rows, notices and health dialogs. Formatting, chart and card
 * functions are called directly, while the page tests build a World, a shell with held job threads
 * and a sampler played by the test. There a sample goes into the sampler's shared slot, the waker
 * queues a tick, and processEvents lets the tick write the bridge's properties. A World must
 * therefore be shown before anything is published. Several tests compare a long-lived cache with a
 * result built afresh from the same input, so that caching can't change what is shown.
 */
#include <QSignalSpy>
#include <QTest>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "bridge/home/provider.h"
#include "bridge/monitor/monitor.h"
#include "bridge/monitor/texts.h"
#include "support/home_fakes.h"
#include "support/log_capture.h"
#include "support/shell_world.h"
#include "support/suites.h"

namespace globals = kes::ui::globals;
namespace monitor = kes::ui::bridge::monitor;
namespace chart = kes::ui::bridge::monitor;
namespace sampler = kes::monitor::sampler;
using kes::i18n::Lang;
using kes::i18n::Msg;
using kes::jobs::HomeCommand;
using kes::jobs::HomeKind;
using kes::monitor::GpuReading;
using kes::monitor::LiveSample;
using kes::monitor::ProcessRow;
using monitor::ChartHistory;
using monitor::ChartKind;

namespace {

constexpr double kMiB = 1048576.0;
constexpr double kGiB = 1073741824.0;
// The log target that warnings are filtered by, so a warning from another part of the shell
// doesn't count in these tests.
constexpr const char* kTarget = "Kestrune::bridge::monitor";
const QString kFailure = "Live readings stopped unexpectedly. Open another page and come back to try again.";

// Fills in the name, the usage and the low half of the adapter's id. Memory and temperature stay
// as a new GpuReading has them, and a test that needs them sets them afterwards. Adapters meant to
// be different need different ids, since a change of ids is what starts the graphics charts over.
GpuReading adapter(const char* name, std::optional<double> usage, std::uint64_t id = 1) {
    GpuReading gpu;
    gpu.name = Msg::raw(name);
    gpu.usage_percent = usage;
    gpu.luid_low = id;
    return gpu;
}

// A complete sample without graphics adapters, with figures that are easy to add up: the disk
// rates of 1.5 MB/s and 512 KB/s make 2.0 MB/s, the network rates of 2048 and 1024 bytes make 3
// KB/s, and 8 of 16 GB is 50%. Tests remove or replace single fields to reach the case they need.
LiveSample sample(std::uint64_t sequence, double cpu = 20) {
    LiveSample s;
    s.sequence = sequence;
    s.cpu_percent = cpu;
    s.memory_used = 8 * kGiB;
    s.memory_total = 16 * kGiB;
    s.memory_percent = 50;
    s.disk_read_per_sec = 1.5 * kMiB;
    s.disk_write_per_sec = 512 * 1024.0;
    s.net_received_per_sec = 2048;
    s.net_sent_per_sec = 1024;
    s.cpu_rows = std::vector<ProcessRow>{{Msg::raw("Browser"), 30, 0, 1}};
    s.memory_rows = std::vector<ProcessRow>{{Msg::raw("Browser"), 0, 512 * kMiB, 1}};
    return s;
}

// Builds the page from this one sample alone. Histories, adapter ids and the kept page are new at
// each call, so nothing from an earlier call can stand in for a missing reading, and two calls can
// be compared freely.
monitor::PageContent content_of(const LiveSample& s, Lang lang = Lang::En) {
    monitor::MonitorHistories histories;
    std::vector<monitor::AdapterId> ids;
    monitor::take_in(histories, ids, s);
    monitor::KeptPage kept;
    return monitor::page_content(&s, histories, kept, Msg::raw("Ryzen 5 5600"), lang);
}

// A sampler whose thread the test plays: it counts as running until the test says it ended, and what
// it publishes is what the test puts into its slot.
struct PlayedSamplers {
    // What the test keeps of each sampler made. The shared state is held by shared_ptr, so a test
    // can still look at it after the bridge has let go of the sampler itself, as the hide test
    // does with stop_requested.
    struct Made {
        std::shared_ptr<sampler::SamplerShared> shared;
        sampler::Waker waker;
    };
    // In the order of making: publish and end act on the newest, and the size tells how often the
    // page started a sampler.
    std::vector<Made> made;

    // The returned maker holds a pointer to this object, so the object must stay where it is for
    // as long as the bridge may start a sampler. The runner and clock are held by shared_ptr
    // copies instead.
    kes::ui::bridge::common::SamplerMaker
    maker(const std::shared_ptr<kes::system::proc::ProcessRunner>& runner,
          const std::shared_ptr<kes::Clock>& clock) {
        return [this, runner, clock](sampler::SamplerConfig config, sampler::Waker waker) {
            // The last argument replaces the thread starter: it drops the sampling loop it is
            // handed and starts a thread that ends at once. No reading is taken by the machine,
            // yet the sampler still gets a real thread object to own.
            auto played = std::make_unique<sampler::Sampler>(
                std::move(config), runner, clock, waker, sampler::ProbeFactory(),
                [](std::function<void()>) { return std::thread([] {}); });
            // The shared state has to be taken before the sampler is handed over, because the
            // caller owns it from then on. The waker was passed on as an lvalue above and is moved
            // only here, so the test gets a usable one too.
            made.push_back({played->shared(), std::move(waker)});
            return played;
        };
    }
    // Publishes the sample and wakes the bridge, as the thread does after each sample.
    void publish(const LiveSample& s) {
        {
            // The lock covers only the swap of the pointer and is released before the waker is
            // called, so whatever the waker sets off can take the same lock. A sample that was not
            // yet read is simply replaced. At least one sampler must have been made, or back() has
            // nothing to return.
            std::lock_guard lock(made.back().shared->latest_lock);
            made.back().shared->latest = std::make_shared<const LiveSample>(s);
        }
        made.back().waker();
    }
    // Only clears the running flag and doesn't call the waker, so the bridge finds out at its next
    // tick and not before.
    void end() { made.back().shared->running.store(false); }
};

// Collects closures instead of running them. A test can count what was posted, and choose when a
// closure runs by calling it itself.
class CountingPoster final : public kes::UiPoster {
public:
    std::vector<std::function<void()>> posted;
    void post(std::function<void()> closure) override { posted.push_back(std::move(closure)); }
};

// Job threads are held, never run: the Home coordinator's loads stay pending.
struct World : ShellWorld {
    PlayedSamplers samplers;
    std::shared_ptr<kes::jobs::HomeTasks> home;

    // The starter reports success without running the job it gets, so Home counts its loads as
    // started and no result arrives unless a test applies one. The Home tasks must exist before
    // install, which takes them together with the sampler maker.
    World()
        : ShellWorld({.starter = [](std::size_t, std::function<void()>) -> kes::Result<void, std::string> {
              return {};
          }}) {
        home = kes::jobs::HomeTasks::make(std::make_shared<FakeHomeData>(), shell->ctx.clock, *shell->tasks);
        monitor::install(shell, home, samplers.maker(shell->ctx.runner, shell->ctx.clock));
        // Takes out what the setup logged, so that a later check for warnings sees only what the
        // test itself caused.
        LogCapture::instance().take();
    }
    // A live page left behind would tick into a window that is gone.
    ~World() { hide(); }
    globals::MonitorBridge& bridge() { return globals.monitorBridge; }
    // Valid only once install has run, since it dereferences the bridge's current state. The
    // constructor sees to that.
    monitor::MonitorPageState& state() { return *monitor::current(); }
    void show() { monitor::on_set_live(true); }
    // As a switch from the window does once it is applied.
    void switch_language(Lang lang) {
        kes::ui::shell::language::apply_language(*shell, lang);
        for (const auto& hook : shell->language_hooks)
            (*hook)(lang);
    }
    void hide() { monitor::on_set_live(false); }
};

// A chart path written as the charts' figures are given: two decimals, the area's floor of 2000 bare,
// and "Z" for the line that closes the outline back to where it began.
std::string path_text(const QPainterPath& path) {
    const auto number = [](double v) { return v == 2000 ? std::string("2000") : fmt::format("{:.2f}", v); };
    const auto xy = [&](const QPainterPath::Element& e) { return number(e.x) + " " + number(e.y); };
    std::string out;
    const int last = path.elementCount() - 1;
    for (int i = 0; i <= last; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (i > 0) out += " ";
        if (e.isMoveTo()) {
            out += "M" + xy(e);
        } else if (e.isLineTo()) {
            // Only the final line can close the outline, and only when it ends where the first
            // element began. A line that returns there earlier is written as an ordinary L.
            const bool closes = i == last && QPointF(e) == QPointF(path.elementAt(0));
            out += closes ? "Z" : "L" + xy(e);
        } else {
            // Qt stores one cubic curve as three elements: the first control point, the second one
            // and the end point. All three are read here, and i moves past the two extra ones so
            // they aren't taken for elements of their own.
            out += "C" + xy(e) + " " + xy(path.elementAt(i + 1)) + " " + xy(path.elementAt(i + 2));
            i += 2;
        }
    }
    return out;
}

// The texts in a fixed order: value, unit, note, detail, first line, second line. Tone and the
// chart's fields are not part of it, so tests that care about them compare them separately.
QStringList card_texts(const globals::MonitorCardData& card) {
    return {card.value, card.unit, card.note, card.detail, card.firstLine, card.secondLine};
}

} // namespace

class MonitorBridgeTest : public QObject {
    Q_OBJECT

private slots:
    // QTest calls this before the first test, so the log capture is asked for before any World is
    // built.
    void initTestCase() { LogCapture::instance(); }

    void writes_numbers_as_value_and_unit() {
        using Parts = monitor::ValueUnit;
        // The unit is settled before rounding: 1048575 bytes are still below 1 MB, so they read as
        // 1,024 KB/s and not 1.0 MB/s. The number of decimals also follows the unrounded value:
        // 99.96 is below 100, keeps its decimal and reads 100.0, while 150 has none. Rates stop at
        // MB, so 5 GB/s is written as 5,120 MB/s, and memory in use stays in GB even at 0.5.
        const struct {
            const char* what;
            Parts got;
            Parts expected;
        } cases[] = {
            {"half a MB/s", monitor::rate_parts(524288, Lang::En), {"512", " KB/s"}},
            {"just below 1 MB/s", monitor::rate_parts(1048575, Lang::En), {"1,024", " KB/s"}},
            {"1 MB/s", monitor::rate_parts(kMiB, Lang::En), {"1.0", " MB/s"}},
            {"1.5 MB/s", monitor::rate_parts(1.5 * kMiB, Lang::En), {"1.5", " MB/s"}},
            {"150 MB/s", monitor::rate_parts(150 * kMiB, Lang::En), {"150", " MB/s"}},
            {"no GB/s step", monitor::rate_parts(5 * kGiB, Lang::En), {"5,120", " MB/s"}},
            {"no GB/s step, Portuguese", monitor::rate_parts(5 * kGiB, Lang::PtBr), {"5.120", " MB/s"}},
            {"decimals from the unrounded value",
             monitor::rate_parts(99.96 * kMiB, Lang::En),
             {"100.0", " MB/s"}},
            {"no number", monitor::rate_parts(std::nan(""), Lang::En), {"nan", " MB/s"}},
            {"half a GB", monitor::size_parts(536870912, Lang::En), {"512", " MB"}},
            {"just below 1 GB", monitor::size_parts(1073741823, Lang::En), {"1,024", " MB"}},
            {"1 GB", monitor::size_parts(kGiB, Lang::En), {"1.0", " GB"}},
            {"memory below 1 GB", monitor::memory_used_parts(536870912, Lang::En), {"0.5", " GB"}},
            {"percent", monitor::percent_parts(49.5, Lang::En), {"50", "%"}},
            {"temperature", monitor::temperature_parts(61.6, Lang::En), {"62", " °C"}},
        };
        // The values were already computed when the table was built. The row's name is passed as
        // the message, so a failure tells which case it was.
        for (const auto& c : cases) {
            QVERIFY2(c.got == c.expected, c.what);
        }
        // Here value and unit are joined into one text. 17045651456 bytes are 15.875 GB and read
        // 15.9 GB, while 120 GB has no decimal. A program's share below 1% reads <1% instead of
        // 0%, NaN is shown the same way, and exactly 1.0 is already 1%.
        const struct {
            std::string got;
            const char* expected;
        } texts[] = {
            {monitor::rate_per_second_text(1.5 * kMiB, Lang::PtBr), "1,5 MB/s"},
            {monitor::gigabyte_text(536870912, Lang::En), "0.5 GB"},
            {monitor::gigabyte_text(17045651456, Lang::En), "15.9 GB"},
            {monitor::gigabyte_text(120 * kGiB, Lang::En), "120 GB"},
            {monitor::process_cpu_text(0.4, Lang::En), "<1%"},
            {monitor::process_cpu_text(std::nan(""), Lang::En), "<1%"},
            {monitor::process_cpu_text(1.0, Lang::En), "1%"},
            {monitor::process_cpu_text(99.5, Lang::En), "100%"},
        };
        for (const auto& t : texts)
            QCOMPARE(QString::fromStdString(t.got), QString::fromUtf8(t.expected));
    }

    // Paths live in a square of 1000 by 1000 with y growing downwards, so a reading at the full
    // scale lies at y 0. The dot uses fractions of that square: y 218.75 becomes 0.21875.
    void draws_the_minute_as_paths() {
        ChartHistory cpu(false, 100, 1, ChartKind::Percent);
        for (double reading : {0.0, 50.0, 100.0})
            cpu.push(0, reading);
        const monitor::ChartFields fields = monitor::update_chart(cpu, Lang::PtBr);
        // The points aren't the raw 1000, 500 and 0. The figures agree with two smoothing passes
        // that weigh neighbours 1:2:1 inside, 2:1 at the oldest end and 3:1 at the newest. The
        // last reading goes from 1.0 to (0.5 + 3 × 1.0) / 4 = 0.875, then to (0.5 + 3 × 0.875) / 4
        // = 0.78125, which is y 218.75.
        const std::string line =
            "M0.00 722.22 C166.67 644.68 333.33 573.01 500.00 489.58 C666.67 406.15 833.33 "
            "309.03 1000.00 218.75";
        QCOMPARE(path_text(fields.line_path), line);
        QCOMPARE(fields.dot_x, 1.0F);
        QCOMPARE(fields.dot_y, 0.21875F);
        QCOMPARE(fields.label, std::string("100%"));

        // Points on a straight line must give a curve that is that line. The control points sit at
        // thirds of each step, so from (0, 1000) to (500, 500) they are (166.67, 833.33) and
        // (333.33, 666.67), both on the line.
        QCOMPARE(path_text(chart::curve({{0, 1000}, {500, 500}, {1000, 0}})),
                 std::string("M0.00 1000.00 C166.67 833.33 333.33 666.67 500.00 500.00 C666.67 333.33 "
                             "833.33 166.67 1000.00 0.00"));

        // An absent reading takes up its place in time but gets no point. In the second case the
        // first and third readings keep x 0 and 1000 and are joined directly. A lone reading is
        // just a move at the right edge, where the newest one belongs, and 104 on a scale of 100
        // is held at the top edge.
        const struct {
            const char* what;
            std::vector<chart::Reading> readings;
            const char* line;
            float dot_y;
        } cases[] = {
            {"one absent and one present reading", {std::nullopt, 20.0}, "M1000.00 800.00", 0.8F},
            {"a gap joins its neighbours", {30.0, std::nullopt, 30.0}, "M0.00 700.00 L1000.00 700.00", 0.7F},
            {"above the scale on the top edge", {104.0}, "M1000.00 0.00", 0.0F},
            {"nothing yet", {}, "", 0.0F},
        };
        for (const auto& c : cases) {
            ChartHistory history(false, 100, 1, ChartKind::Temperature);
            for (const auto& reading : c.readings)
                history.push(0, reading);
            // The history is new for each case, and its label is the fixed top of the scale, so it
            // reads 100 °C even with no reading at all. The dot exists exactly when the line has a
            // point.
            const monitor::ChartFields got = monitor::update_chart(history, Lang::En);
            QVERIFY2(path_text(got.line_path) == c.line, c.what);
            QVERIFY2(got.dot_y == c.dot_y, c.what);
            QVERIFY2(got.has_dot == (got.line_path.elementCount() > 0), c.what);
            QVERIFY2(got.label == "100 °C", c.what);
        }
    }

    void scales_rate_charts_to_their_peak() {
        // The scale is the peak with 15% above it, but not less than the floor the history was
        // given. 2000000 gives 2300000, while 900000 would give 1035000 and so stays on the floor
        // of 1048576. The label names the peak itself, not the top of the scale, and is empty when
        // the peak is 0.
        const struct {
            double reading;
            double scale;
            const char* en;
            const char* pt;
        } cases[] = {
            {2000000, 2300000, "peak 1.9 MB/s", "pico 1,9 MB/s"},
            {900000, 1048576, "peak 879 KB/s", "pico 879 KB/s"},
            {3145728, 3145728 * 1.15, "peak 3.0 MB/s", "pico 3,0 MB/s"},
            {0, 1048576, "", ""},
        };
        for (const auto& c : cases) {
            ChartHistory disk(true, 1048576, 2, ChartKind::Rate);
            // Equal readings come out of the smoothing unchanged, so the dot's height can be
            // worked out from the reading and the scale alone: for 2000000 it is 1 - 2000000 /
            // 2300000, about 0.13.
            for (int i = 0; i < 3; ++i) {
                disk.push(0, c.reading);
                disk.push(1, 0.0);
            }
            const monitor::ChartFields en = monitor::update_chart(disk, Lang::En);
            QCOMPARE(en.dot_y, static_cast<float>(1 - c.reading / c.scale));
            QCOMPARE(en.label, std::string(c.en));
            QCOMPARE(monitor::update_chart(disk, Lang::PtBr).label, std::string(c.pt));
            // A second series of nothing but zeros is still drawn, as it has readings.
            QVERIFY(en.second_path.elementCount() > 0);
        }
        // A history that has taken no reading has no peak to name, so its label is empty too.
        QCOMPARE(monitor::update_chart(ChartHistory(true, 262144, 2, ChartKind::Rate), Lang::En).label,
                 std::string());
    }

    // A card's kept chart is the one its history and language give at every step: a flat minute that
    // takes one more equal reading keeps it, and any changed reading, a language, a cleared minute or a
    // reading gone missing builds it again.
    void a_kept_chart_follows_its_history() {
        struct Step {
            const char* what;
            std::optional<double> first; // pushed to the first series, where given
            std::optional<double> second;
            Lang lang;
            bool clear;
        };
        // Each step starts from what the steps before it left in the history and the cache. Most
        // change a single thing, so a cache that overlooks that thing returns an outdated chart
        // and fails under the step's name.
        const std::vector<Step> steps = {
            {"a first reading", 900000.0, 0.0, Lang::En, false},
            {"the same language again", std::nullopt, std::nullopt, Lang::En, false},
            {"another language", std::nullopt, std::nullopt, Lang::PtBr, false},
            {"a new peak", 2000000.0, 0.0, Lang::PtBr, false},
            {"a reading gone missing", std::nullopt, 5.0, Lang::PtBr, false},
            {"cleared", std::nullopt, std::nullopt, Lang::En, true},
            {"a reading after the clear", 2000000.0, 1.0, Lang::En, false},
        };
        ChartHistory disk(true, 1048576, 2, ChartKind::Rate);
        monitor::ChartCache cache;
        // A full flat minute first, then one more equal reading.
        for (std::size_t i = 0; i <= ChartHistory::kCapacity; ++i) {
            disk.push(0, 300000.0);
            disk.push(1, 0.0);
            const monitor::ChartFields& kept = cache.chart(disk, Lang::En);
            QCOMPARE(path_text(kept.line_path), path_text(monitor::update_chart(disk, Lang::En).line_path));
        }
        for (const Step& step : steps) {
            if (step.clear) disk.clear();
            // With both readings absent nothing is pushed, and the step tests only the language or
            // the clear. With just one given, the other is pushed as a missing reading, which
            // still moves the minute on.
            if (step.first || step.second) {
                disk.push(0, step.first);
                disk.push(1, step.second);
            }
            const monitor::ChartFields& kept = cache.chart(disk, step.lang);
            const monitor::ChartFields built = monitor::update_chart(disk, step.lang);
            QVERIFY2(path_text(kept.line_path) == path_text(built.line_path), step.what);
            QVERIFY2(path_text(kept.second_path) == path_text(built.second_path), step.what);
            QVERIFY2(kept.label == built.label, step.what);
            QVERIFY2(kept.has_dot == built.has_dot && kept.dot_x == built.dot_x && kept.dot_y == built.dot_y,
                     step.what);
        }
    }

    // A kept disk card is the one its rates and language give at every step, kept or made again.
    void a_kept_io_card_follows_its_rates() {
        struct Step {
            const char* what;
            std::optional<double> first;
            std::optional<double> second;
            Lang lang;
        };
        const std::vector<Step> steps = {
            {"first rates", 1500.0, 0.0, Lang::En},
            {"the same rates again", 1500.0, 0.0, Lang::En},
            {"another language", 1500.0, 0.0, Lang::PtBr},
            {"the second rate changed", 1500.0, 3e6, Lang::PtBr},
            {"the first rate changed", 2e6, 3e6, Lang::PtBr},
            {"a rate gone missing", std::nullopt, 3e6, Lang::PtBr},
            {"both back", 2e6, 3e6, Lang::En},
        };
        monitor::IoCardCache cache("Reading {rate}", "Writing {rate}");
        for (const Step& step : steps) {
            // Built without the cache from the same rates and language, so it shows what the card
            // must say at this step. The two templates must be the ones the cache was made with,
            // or the comparison means nothing.
            const auto built = monitor::io_card_texts(step.lang, step.first, step.second, "Reading {rate}",
                                                      "Writing {rate}");
            QVERIFY2(cache.card(step.lang, step.first, step.second) == built, step.what);
        }
    }

    // A kept process list gives at every step the rows a list made anew gives: rows that stay or move
    // keep their texts, and a changed figure, whole, name or language makes a row again.
    void a_kept_process_list_follows_its_programs() {
        // Only the name and the memory vary; the cpu share is 0 because the lists here are made
        // from memory_bytes.
        const auto program = [](const char* name, double bytes) {
            return ProcessRow{Msg::raw(name), 0, bytes, 1};
        };
        struct Step {
            const char* what;
            std::vector<ProcessRow> programs;
            double whole;
            Lang lang;
        };
        // Two programs share the name b.exe with different sizes, so a name alone can't tell which
        // kept row belongs to which program. Doubling the whole from 8e9 to 16e9 leaves the text
        // for 5e8 bytes as it is but halves its share from 0.0625 to 0.03125, so the whole has to
        // count as a change as well.
        const std::vector<Step> steps = {
            {"a first list",
             {program("a.exe", 3e8), program("b.exe", 2e9), program("b.exe", 5e8)},
             8e9,
             Lang::En},
            {"the same list again",
             {program("a.exe", 3e8), program("b.exe", 2e9), program("b.exe", 5e8)},
             8e9,
             Lang::En},
            {"the list reordered",
             {program("b.exe", 5e8), program("a.exe", 3e8), program("b.exe", 2e9)},
             8e9,
             Lang::En},
            {"a figure changed",
             {program("b.exe", 5e8), program("a.exe", 4e8), program("b.exe", 2e9)},
             8e9,
             Lang::En},
            {"another whole", {program("b.exe", 5e8), program("a.exe", 4e8)}, 16e9, Lang::En},
            {"a name changed", {program("c.exe", 5e8), program("a.exe", 4e8)}, 16e9, Lang::En},
            {"another language", {program("c.exe", 5e8), program("a.exe", 4e8)}, 16e9, Lang::PtBr},
            {"no programs", {}, 16e9, Lang::PtBr},
        };
        monitor::ProcessRowsCache kept(monitor::size_text);
        for (const Step& step : steps) {
            // A new cache at every step has nothing to reuse, so its rows are made from the step's
            // input alone. The kept one carries its rows from step to step.
            monitor::ProcessRowsCache anew(monitor::size_text);
            const auto made = anew.rows(step.programs, &ProcessRow::memory_bytes, step.whole, step.lang);
            QVERIFY2(kept.rows(step.programs, &ProcessRow::memory_bytes, step.whole, step.lang) == made,
                     step.what);
        }
    }

    // A kept chart built tick after tick, its paths moved in place once they keep their points' count
    // and only where they moved, holds exactly the elements (bit for bit), dot and caption that a chart
    // built anew from the same history holds.
    void a_kept_chart_built_tick_by_tick_is_the_one_built_anew() {
        // One push into the history. A clear is carried out before the reading of the same tick,
        // and the second reading is left unused when a case has a single series.
        struct Tick {
            std::optional<double> first;
            std::optional<double> second;
            Lang lang = Lang::En;
            bool clear = false;
        };
        // The two series swing with different periods, so their peaks don't keep in step. The
        // index runs on from one range to the next, which lets joined waves continue without
        // starting the swing again. A swing larger than the base goes below zero: 50 with a swing
        // of 90 covers -40 to 140.
        const auto wave = [](int from, int to, double base, double swing, Lang lang = Lang::En) {
            std::vector<Tick> ticks;
            for (int i = from; i < to; ++i)
                ticks.push_back({base + swing * std::sin(i / 3.0), base + swing * std::cos(i / 7.0), lang});
            return ticks;
        };
        // One equal reading for each tick, with the second series at 0. A moving minute then
        // leaves most points where they were, which tries the path that updates only what moved.
        const auto flat = [](int from, int to, double level) {
            return std::vector<Tick>(std::size_t(to - from), Tick{level, 0.0});
        };
        const auto joined = [](std::vector<std::vector<Tick>> parts) {
            std::vector<Tick> ticks;
            for (auto& part : parts)
                ticks.insert(ticks.end(), part.begin(), part.end());
            return ticks;
        };
        struct Case {
            const char* what;
            bool auto_scale;
            double floor;
            std::size_t series;
            ChartKind kind;
            std::vector<Tick> ticks;
        };
        // The cases run past a full minute where it matters, because only then does the number of
        // points stay the same and the paths can be moved in place. The rate case raises the peak
        // to at most 17e6, then runs 70 ticks of low readings, enough to push the high ones out
        // and let the scale shrink again. The last case stays short, where every reading adds a
        // point.
        const std::vector<Case> cases = {
            {"a minute filling and then moving on", false, 100, 1, ChartKind::Percent, wave(0, 75, 50, 40)},
            {"two rates with peaks rising and falling", true, 1048576, 2, ChartKind::Rate,
             joined({wave(0, 65, 3e6, 2.5e6), wave(65, 80, 9e6, 8e6), wave(80, 150, 1e6, 5e5)})},
            {"readings past the scale and below nothing", false, 100, 2, ChartKind::Percent,
             wave(0, 70, 50, 90)},
            {"readings gone missing inside the minute", false, 100, 2, ChartKind::Percent,
             joined({wave(0, 61, 30, 20),
                     {{std::nullopt, 4.0}, {std::nullopt, std::nullopt}, {7.0, std::nullopt}},
                     wave(61, 130, 30, 20)})},
            {"a language changed and the minute cleared", true, 262144, 2, ChartKind::Rate,
             joined({wave(0, 62, 5e5, 4e5),
                     wave(62, 66, 5e5, 4e5, Lang::PtBr),
                     {{3e5, 1e5, Lang::PtBr, true}},
                     wave(66, 70, 5e5, 4e5, Lang::PtBr),
                     wave(70, 140, 2e5, 1e5)})},
            {"a quiet minute a busy moment moves through", false, 100, 2, ChartKind::Percent,
             joined({flat(0, 61, 5.0), {{80.0, 0.0}, {95.0, 0.0}}, flat(63, 130, 5.0)})},
            {"readings at the top of the scale, then a dip", false, 100, 1, ChartKind::Percent,
             joined({flat(0, 61, 100.0), {{40.0, {}}}, flat(62, 128, 100.0)})},
            {"one reading, then two",
             false,
             90,
             1,
             ChartKind::Temperature,
             {{40.0, {}}, {41.0, {}}, {std::nullopt, std::nullopt, Lang::En, true}, {39.0, {}}, {38.5, {}}}},
        };
        using Elements = std::vector<std::tuple<int, std::uint64_t, std::uint64_t>>;
        // Coordinates are compared by their bits, so even a difference in the last digit or
        // between 0.0 and -0.0 is found. The element type is included because a line and a curve
        // can carry the same numbers. The cast needs coordinates of 64 bits, so it compiles only
        // where Qt's qreal is a double.
        const auto elements = [](const QPainterPath& path) {
            Elements out;
            for (int i = 0; i < path.elementCount(); ++i) {
                const QPainterPath::Element e = path.elementAt(i);
                out.emplace_back(int(e.type), std::bit_cast<std::uint64_t>(e.x),
                                 std::bit_cast<std::uint64_t>(e.y));
            }
            return out;
        };
        for (const Case& c : cases) {
            ChartHistory history(c.auto_scale, c.floor, c.series, c.kind);
            // The cache lives through the whole case and is asked at every tick. An error in one
            // in-place update stays in the kept path and shows at that tick or a later one.
            monitor::ChartCache cache;
            for (std::size_t t = 0; t < c.ticks.size(); ++t) {
                const Tick& tick = c.ticks[t];
                if (tick.clear) history.clear();
                history.push(0, tick.first);
                if (c.series > 1) history.push(1, tick.second);
                const monitor::ChartFields& kept = cache.chart(history, tick.lang);
                const monitor::ChartFields built = monitor::update_chart(history, tick.lang);
                // Names the case and the tick, as one case can run for more than a hundred ticks.
                const std::string where = std::string(c.what) + ", tick " + std::to_string(t);
                QVERIFY2(elements(kept.line_path) == elements(built.line_path), where.c_str());
                QVERIFY2(elements(kept.second_path) == elements(built.second_path), where.c_str());
                QVERIFY2(kept.label == built.label, where.c_str());
                QVERIFY2(kept.has_dot == built.has_dot && kept.dot_x == built.dot_x &&
                             kept.dot_y == built.dot_y,
                         where.c_str());
            }
        }
    }

    void keeps_a_minute_per_history() {
        monitor::MonitorHistories histories;
        std::vector<monitor::AdapterId> ids;
        LiveSample s = sample(1);
        // With the write rate missing, neither disk series takes a reading, although the read rate
        // is there. The two series stay equally long, and both are still empty after 61 samples.
        s.disk_write_per_sec.reset();
        s.gpus = {adapter("GPU A", 10, 1)};
        s.gpus[0].memory_used = 1 * kGiB;
        s.gpus[0].memory_total = 4 * kGiB;
        // Takes in enough samples to fill a history, so the size checked below is the most it
        // keeps.
        for (int i = 0; i < 61; ++i)
            monitor::take_in(histories, ids, s);
        QCOMPARE(histories.cpu.series()[0].size(), ChartHistory::kCapacity);
        QVERIFY(histories.disk.series()[0].empty() && histories.disk.series()[1].empty());
        // Graphics memory is kept as a percentage: 1 of 4 GB is 25.
        QCOMPARE(histories.gpu_memory.series()[0].back(), chart::Reading(25.0));
        // A missing temperature goes in as an empty reading, while missing usage or graphics
        // memory adds nothing, as the sizes after the change of adapters show.
        QCOMPARE(histories.temperature.series()[0].back(), chart::Reading());

        // Other adapters start their three charts over; the rest keep their minute.
        s.gpus = {adapter("GPU B", std::nullopt, 2), adapter("GPU C", std::nullopt, 3)};
        monitor::take_in(histories, ids, s);
        // The ids hold the high and then the low half, and now name the new adapters in the
        // sample's order.
        QCOMPARE(ids, (std::vector<monitor::AdapterId>{{0, 2}, {0, 3}}));
        // The old minute is gone and the one entry is the new sample's missing temperature.
        QCOMPARE(histories.temperature.series()[0].size(), std::size_t(1));
        QVERIFY(histories.gpu.series()[0].empty());
        QVERIFY(histories.gpu_memory.series()[0].empty());
        QCOMPARE(histories.memory.series()[0].size(), ChartHistory::kCapacity);
    }

    void builds_the_cards_from_a_sample() {
        // The headline of the disk and network cards is the sum of both directions: 1.5 MB/s and
        // 512 KB/s make 2.0 MB/s. The disk chart's label names the higher single series instead,
        // so it says 1.5 MB/s.
        const monitor::PageContent en = content_of(sample(1));
        QCOMPARE(card_texts(en.memory), (QStringList{"8.0", " GB", "", "of 16.0 GB · 50% in use", "", ""}));
        QCOMPARE(card_texts(content_of(sample(1), Lang::PtBr).memory),
                 (QStringList{"8,0", " GB", "", "de 16,0 GB · 50% em uso", "", ""}));
        QCOMPARE(card_texts(en.disk),
                 (QStringList{"2.0", " MB/s", "", "", "Reading 1.5 MB/s", "Writing 512 KB/s"}));
        QCOMPARE(card_texts(en.network),
                 (QStringList{"3", " KB/s", "", "", "Downloading 2 KB/s", "Uploading 1 KB/s"}));
        QCOMPARE(card_texts(en.processor), (QStringList{"20", "%", "", "Ryzen 5 5600", "", ""}));
        QCOMPARE(en.processor.chartLabel, QString("100%"));
        QCOMPARE(en.disk.chartLabel, QString("peak 1.5 MB/s"));

        LiveSample first = sample(1);
        // Without a reading the value is a dash and the unit is empty, but the processor's name
        // stays.
        first.cpu_percent.reset(); // a sampler's first sample
        QCOMPARE(card_texts(content_of(first).processor), (QStringList{"—", "", "", "Ryzen 5 5600", "", ""}));

        LiveSample half = sample(2);
        // A sum of one direction alone would be wrong, so a single missing rate turns the whole
        // card back to measuring.
        half.disk_write_per_sec.reset();
        QCOMPARE(card_texts(content_of(half).disk), (QStringList{"—", "", "", "Measuring…", "", ""}));

        LiveSample two = sample(3);
        // Two adapters are listed at most, and the headline is the higher of those two: 40,
        // although the third one reads 90. With a single adapter its name moves to the detail and
        // the two lines stay empty.
        two.gpus = {adapter("Intel(R) UHD Graphics", 12, 1), adapter("NVIDIA GeForce RTX 3060", 40, 2),
                    adapter("Third", 90, 3)};
        QCOMPARE(
            card_texts(content_of(two).graphics),
            (QStringList{"40", "%", "", "", "Intel(R) UHD Graphics 12%", "NVIDIA GeForce RTX 3060 40%"}));
        two.gpus.resize(1);
        QCOMPARE(card_texts(content_of(two).graphics),
                 (QStringList{"12", "%", "", "Intel(R) UHD Graphics", "", ""}));
    }

    void graphics_cards_say_what_windows_does_not_report() {
        const QString resting =
            "NVIDIA GeForce RTX 3060 is resting. Its temperature shows here while it's working.";
        const QString unreported = "Your graphics card doesn't report its temperature to Windows.";
        // No temperature is set in any case, and the usage decides how its absence is explained.
        // At 0.5%, or with no usage at all, the NVIDIA card counts as resting; at 30% it is
        // working and so doesn't report. In the fourth case the message names the NVIDIA card
        // although it is the second adapter.
        const struct {
            std::vector<GpuReading> gpus;
            QString temperature_detail;
        } cases[] = {
            {{adapter("NVIDIA GeForce RTX 3060", 0.5)}, resting},
            {{adapter("NVIDIA GeForce RTX 3060", std::nullopt)}, resting},
            {{adapter("NVIDIA GeForce RTX 3060", 30)}, unreported},
            {{adapter("AMD Radeon", 0), adapter("NVIDIA GeForce RTX 3060", 0, 2)}, resting},
            {{}, unreported},
        };
        for (const auto& c : cases) {
            LiveSample s = sample(1);
            s.gpus = c.gpus;
            const monitor::PageContent content = content_of(s);
            QCOMPARE(content.temperature.detail, c.temperature_detail);
            QCOMPARE(content.temperature.note, QString("Not available"));
            QCOMPARE(content.temperature.showChart, false);
            QCOMPARE(content.temperature.chartLabel, QString());
        }
        const monitor::PageContent none = content_of(sample(1));
        // With no adapter listed, both graphics cards say that Windows reports nothing, which
        // differs from the dash with Measuring… shown while a reading is still to come.
        QCOMPARE(card_texts(none.graphics),
                 (QStringList{"—", "", "Not available",
                              "Windows isn't reporting graphics card activity on this PC.", "", ""}));
        QCOMPARE(card_texts(none.graphics_memory),
                 (QStringList{"—", "", "Not available", "Windows isn't reporting graphics memory on this PC.",
                              "", ""}));
    }

    void reads_temperatures_in_bands() {
        // Below 70 is cool, 70 to 85 with both ends included is warm, and anything above is very
        // warm with tone 2. NaN fails every comparison and lands in the last band, so an unusable
        // figure isn't shown as cool.
        const struct {
            double celsius;
            const char* detail;
            int tone;
        } cases[] = {
            {69.9, "Cool", 1},
            {70, "Warm — normal while gaming", 1},
            {85, "Warm — normal while gaming", 1},
            {85.1, "Very warm — keep the air vents clear", 2},
            {std::nan(""), "Very warm — keep the air vents clear", 2},
        };
        for (const auto& c : cases) {
            LiveSample s = sample(1);
            s.gpus = {adapter("GPU", 5)};
            s.gpus[0].temperature_c = c.celsius;
            const globals::MonitorCardData card = content_of(s).temperature;
            QCOMPARE(card.detail, QString::fromUtf8(c.detail));
            QCOMPARE(card.tone, c.tone);
            QCOMPARE(card.showChart, true);
            QCOMPARE(card.chartLabel, QString("100 °C"));
        }
    }

    void tells_graphics_memory_by_adapter() {
        // Shared memory is told apart from the adapter's own, and the limit is named only when it
        // is known. A total of 0 counts as unknown: the detail is just the adapter's name, not a
        // limit of 0.0 GB.
        const struct {
            bool built_in;
            std::optional<double> total;
            const char* detail;
        } cases[] = {
            {true, 2 * kGiB, "Built-in graphics borrow from your main memory (up to 2.0 GB)"},
            {true, std::nullopt, "Built-in graphics borrow from your main memory"},
            {false, 8 * kGiB, "of 8.0 GB on GPU"},
            {false, 0.0, "GPU"},
        };
        for (const auto& c : cases) {
            LiveSample s = sample(1);
            s.gpus = {adapter("GPU", std::nullopt)};
            s.gpus[0].memory_used = 512 * kMiB;
            s.gpus[0].memory_total = c.total;
            s.gpus[0].uses_shared_memory = c.built_in;
            QCOMPARE(card_texts(content_of(s).graphics_memory),
                     (QStringList{"512", " MB", "", c.detail, "", ""}));
        }
    }

    void lists_the_busiest_programs() {
        LiveSample s = sample(1);
        // The bar's share is a fraction of the whole: 0.3% gives 0.003, although the text reads
        // <1%. For memory, 20 GB of the sample's 16 GB would give 1.25 and is held at 1.0, so the
        // bar can't run past its end.
        s.cpu_rows = std::vector<ProcessRow>{{Msg::raw("Idle app"), 0.3, 0, 1}};
        s.memory_rows = std::vector<ProcessRow>{{Msg::raw("Huge"), 0, 20 * kGiB, 1}};
        const monitor::PageContent content = content_of(s);
        QCOMPARE(content.processor_rows, (QList<globals::ProcessRowData>{{"Idle app", "<1%", 0.003F}}));
        QCOMPARE(content.memory_rows, (QList<globals::ProcessRowData>{{"Huge", "20.0 GB", 1.0F}}));
        QCOMPARE(content.processor_note, QString());

        // An empty list and an absent one mean different things. Empty says that the measuring
        // found no program to show, and absent says that there is no measurement yet, so each has
        // its own note.
        s.cpu_rows = std::vector<ProcessRow>{};
        s.memory_rows = std::vector<ProcessRow>{};
        QCOMPARE(content_of(s).processor_note, QString("Nothing is keeping the processor busy."));
        QCOMPARE(content_of(s).memory_note, QString("No programs to show yet."));
        s.cpu_rows.reset();
        QCOMPARE(content_of(s).processor_note, QString("Measuring…"));
    }

    // A row is one line: a name's line break and escape show as marks instead of breaking it.
    void a_process_name_with_control_characters_stays_on_its_line() {
        LiveSample s = sample(1);
        s.cpu_rows = std::vector<ProcessRow>{{Msg::raw("a\nb\x1b"
                                                       "c"),
                                              30, 0, 1}};
        s.memory_rows = std::vector<ProcessRow>{{Msg::raw("tab\tline\r\u2028end"), 0, 512 * kMiB, 1}};
        const monitor::PageContent content = content_of(s);
        QCOMPARE(content.processor_rows.at(0).name, QString("a‹U+000A›b‹U+001B›c"));
        QCOMPARE(content.memory_rows.at(0).name, QString("tab‹U+0009›line‹U+000D›‹U+2028›end"));
    }

    void starts_with_measuring_cards() {
        World w;
        // Nothing has been shown yet, so these texts come from installing the bridge alone. The
        // check at the end confirms that no sampler is started before the page goes live.
        for (const auto& card : {w.bridge().memoryCard(), w.bridge().diskCard(), w.bridge().graphicsCard()})
            QCOMPARE(card_texts(card), (QStringList{"—", "", "", "Measuring…", "", ""}));
        QCOMPARE(w.bridge().processorCard().value, QString("—"));
        QVERIFY(!w.bridge().processorCard().detail.isEmpty());
        QCOMPARE(w.bridge().processorRowsEmptyText(), QString("Measuring…"));
        QCOMPARE(w.bridge().memoryRowsEmptyText(), QString("Measuring…"));
        QVERIFY(w.samplers.made.empty());
    }

    void wakes_the_page_once_per_waiting_tick() {
        // The flag says that a tick is already waiting. The first call sets it and posts, and the
        // second finds it set and posts nothing, so a slow UI thread doesn't pile up ticks.
        auto pending = std::make_shared<std::atomic<bool>>(false);
        CountingPoster poster;
        monitor::post_sample_ready(pending, poster);
        monitor::post_sample_ready(pending, poster);
        QCOMPARE(poster.posted.size(), std::size_t(1));
        World w;
        w.show();
        // The page's own flag is used here, held by a copy of the shared pointer, because the
        // posted tick clears it when it runs. Once it is clear the next sample can post again,
        // which makes three closures in all.
        const auto held = w.state().tick_pending;
        monitor::post_sample_ready(held, poster);
        poster.posted.back()();
        QVERIFY(!held->load());
        monitor::post_sample_ready(held, poster);
        QCOMPARE(poster.posted.size(), std::size_t(3));
    }

    void takes_the_newest_published_sample() {
        World w;
        w.show();
        QCOMPARE(w.samplers.made.size(), std::size_t(1));
        // Both samples are published before the event loop runs. The slot keeps just the newest,
        // and the two wakes become one tick, so the history gets a single reading of 70 and the 10
        // is passed over.
        w.samplers.publish(sample(1, 10));
        w.samplers.publish(sample(2, 70));
        QCoreApplication::processEvents();
        QCOMPARE(w.bridge().processorCard().value, QString("70"));
        QCOMPARE(w.state().histories.cpu.series()[0].size(), std::size_t(1));
        QCOMPARE(w.bridge().processorRowsRows().rows().size(), 1);
        QCOMPARE(w.state().timer->interval(), 3000);
        QVERIFY(w.state().timer->isActive());

        // Showing the page again while it is live changes nothing.
        w.show();
        QCOMPARE(w.samplers.made.size(), std::size_t(1));
        QCOMPARE(w.state().histories.cpu.series()[0].size(), std::size_t(1));
    }

    // A card's texts and its chart are written apart: a new reading of the same figures moves only the
    // chart, and another language changes only the texts, so what reads the other half stays asleep.
    void a_card_writes_only_the_half_that_changed() {
        globals::SharedGlobals globals;
        globals.init();
        globals::MonitorBridge& b = globals.monitorBridge;
        monitor::MonitorHistories histories;
        std::vector<monitor::AdapterId> ids;
        const Msg cpu = Msg::raw("Ryzen 5 5600");
        // The kept page has to be the same for all three writes, or the second one would have
        // nothing to reuse.
        monitor::KeptPage kept;
        const LiveSample first = sample(1);
        monitor::take_in(histories, ids, first);
        monitor::write_page(b, monitor::page_content(&first, histories, kept, cpu, Lang::En));
        // The spies start after the first write, so they count only what the later ones change.
        QSignalSpy card(&b, &globals::MonitorBridge::memoryCardChanged);
        QSignalSpy chart(&b, &globals::MonitorBridge::memoryChartChanged);
        // The sample differs from the first only in its sequence. The texts come out equal, and
        // the chart gains a second point.
        const LiveSample again = sample(2);
        monitor::take_in(histories, ids, again);
        monitor::write_page(b, monitor::page_content(&again, histories, kept, cpu, Lang::En));
        QCOMPARE(card.count(), 0);
        QCOMPARE(chart.count(), 1);
        // Nothing is taken in between these two writes, so the history is the same and the memory
        // chart must stay as it is while the texts turn Portuguese.
        monitor::write_page(b, monitor::page_content(&again, histories, kept, cpu, Lang::PtBr));
        QCOMPARE(card.count(), 1);
        QCOMPARE(chart.count(), 1);
        // Two equal readings make a flat line: one move and one line.
        QCOMPARE(b.memoryChart().linePath.elementCount(), 2);
    }

    void an_unchanged_sample_writes_nothing() {
        World w;
        w.show();
        w.samplers.publish(sample(1));
        QCoreApplication::processEvents();
        globals::MonitorBridge& b = w.bridge();
        QSignalSpy cards[] = {
            {&b, &globals::MonitorBridge::processorCardChanged},
            {&b, &globals::MonitorBridge::memoryCardChanged},
            {&b, &globals::MonitorBridge::diskCardChanged},
            {&b, &globals::MonitorBridge::networkCardChanged},
            {&b, &globals::MonitorBridge::temperatureCardChanged},
            {&b, &globals::MonitorBridge::graphicsCardChanged},
            {&b, &globals::MonitorBridge::graphicsMemoryCardChanged},
            {&b, &globals::MonitorBridge::processorChartChanged},
            {&b, &globals::MonitorBridge::memoryChartChanged},
            {&b, &globals::MonitorBridge::diskChartChanged},
            {&b, &globals::MonitorBridge::networkChartChanged},
            {&b, &globals::MonitorBridge::temperatureChartChanged},
            {&b, &globals::MonitorBridge::graphicsChartChanged},
            {&b, &globals::MonitorBridge::graphicsMemoryChartChanged},
            {&b, &globals::MonitorBridge::processorRowsEmptyTextChanged},
            {&b, &globals::MonitorBridge::memoryRowsEmptyTextChanged},
            {b.processorRows(), &QAbstractItemModel::dataChanged},
            {b.memoryRows(), &QAbstractItemModel::dataChanged},
            {b.processorRows(), &QAbstractItemModel::rowsInserted},
            {b.memoryRows(), &QAbstractItemModel::rowsRemoved},
        };
        // The slot still holds the sample already taken in, so the tick has nothing new to add.
        // The refresh does write the page again, and writing equal values must not raise a signal.
        monitor::on_tick(w.state());
        monitor::refresh_page(w.state());
        for (const QSignalSpy& spy : cards)
            QCOMPARE(spy.count(), 0);

        // While the sidebar animates a tick takes nothing in.
        w.globals.windowBridge.writeSidebarAnimating(true);
        w.samplers.publish(sample(2, 90));
        QCoreApplication::processEvents();
        QCOMPARE(cards[0].count(), 0);
        w.globals.windowBridge.writeSidebarAnimating(false);
        monitor::on_tick(w.state());
        QCOMPARE(b.processorCard().value, QString("90"));
    }

    void keeps_unchanged_rows_when_a_list_shrinks() {
        World w;
        w.show();
        LiveSample s = sample(1);
        s.cpu_rows = std::vector<ProcessRow>{};
        // Ten rows with shares of 10 to 19, of which the first six are left alone by the next
        // sample.
        for (int i = 0; i < 10; ++i)
            s.cpu_rows->push_back({Msg::raw("App " + std::to_string(i)), 10.0 + i, 0, 1});
        w.samplers.publish(s);
        QCoreApplication::processEvents();
        QSignalSpy changed(w.bridge().processorRows(), &QAbstractItemModel::dataChanged);
        QSignalSpy removed(w.bridge().processorRows(), &QAbstractItemModel::rowsRemoved);
        s.sequence = 2;
        // Rows 7 to 9 go and row 6 changes from 16 to 50. The model must report exactly one
        // changed row and one removal, so the views don't rebuild the others. Row 6 also keeps its
        // place despite its higher share: the rows are shown in the order they come.
        s.cpu_rows->resize(7);
        (*s.cpu_rows)[6].cpu_percent = 50;
        w.samplers.publish(s);
        QCoreApplication::processEvents();
        QCOMPARE(w.bridge().processorRowsRows().rows().size(), 7);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed[0][0].toModelIndex().row(), 6);
        QCOMPARE(removed.count(), 1);
        // The signal's second argument is the first row removed, so 7 means that the removal
        // starts right after the rows that stay.
        QCOMPARE(removed[0][1].toInt(), 7);
    }

    void hiding_and_showing_starts_the_charts_over() {
        World w;
        w.show();
        w.samplers.publish(sample(1, 40));
        QCoreApplication::processEvents();
        QVERIFY(w.bridge().processorChart().linePath.elementCount() > 0);
        // Kept by the test because hiding makes the bridge drop its sampler, and the stop request
        // can still be read from here.
        const auto first = w.samplers.made.front().shared;
        w.hide();
        QVERIFY(first->stop_requested());
        QVERIFY(!w.state().timer->isActive());
        // Hiding leaves the last figure on the card. Showing again keeps it as well but empties
        // the chart, since the old minute has a gap of unknown length before the new readings.
        QCOMPARE(w.bridge().processorCard().value, QString("40"));

        w.show();
        QCOMPARE(w.samplers.made.size(), std::size_t(2));
        QCOMPARE(w.bridge().processorCard().value, QString("40"));
        QCOMPARE(w.bridge().processorChart().linePath.elementCount(), 0);
        QCOMPARE(w.bridge().processorChart().hasDot, false);
    }

    // Coming back, the new sampler's first samples have no rates or lists yet: the cards and lists keep
    // the earlier visit's readings for those until the new ones come, never "—" or "Measuring…".
    void a_return_visit_keeps_the_last_readings_until_new_ones_come() {
        World w;
        w.show();
        w.samplers.publish(sample(1, 40));
        QCoreApplication::processEvents();
        w.hide();
        w.show();
        // The sequence starts at 1 again, as it does for a newly started sampler, so a number
        // already seen in the earlier visit must not cause the sample to be skipped.
        LiveSample first = sample(1, 0);
        first.cpu_percent.reset();
        first.disk_read_per_sec.reset();
        first.net_sent_per_sec.reset();
        first.cpu_rows.reset();
        first.memory_percent = 75;
        w.samplers.publish(first);
        QCoreApplication::processEvents();
        QCOMPARE(w.bridge().processorCard().value, QString("40"));
        QCOMPARE(w.bridge().memoryCard().value, content_of(first).memory.value);
        // The rows of the earlier visit are still listed, so there is no note to show in their
        // place.
        QCOMPARE(w.bridge().processorRowsEmptyText(), QString());
        w.samplers.publish(sample(2, 55));
        QCoreApplication::processEvents();
        QCOMPARE(w.bridge().processorCard().value, QString("55"));
        // Once every reading is new, a missing one is told as it is.
        LiveSample later = sample(3, 60);
        // The second sample brought new values for everything that had been kept, so nothing is
        // left from the earlier visit and the missing list is reported as being measured.
        later.cpu_rows.reset();
        w.samplers.publish(later);
        QCoreApplication::processEvents();
        QCOMPARE(w.bridge().processorRowsEmptyText(), QString("Measuring…"));
    }

    void hiding_with_a_tick_queued_is_no_failure() {
        World w;
        w.show();
        w.samplers.publish(sample(1));
        // The tick is already in the event queue when the page is hidden, and processEvents then
        // runs it with no sampler left. That tick, and the one called by hand after it, must not
        // take the missing sampler for one that broke down.
        w.hide();
        QCoreApplication::processEvents();
        monitor::on_tick(w.state());
        QCOMPARE(w.bridge().failureText(), QString());
        QVERIFY(take_warnings(kTarget).isEmpty());
        QVERIFY(!w.state().sampler);
    }

    void a_sampler_that_ends_shows_the_notice_once() {
        World w;
        w.show();
        w.samplers.publish(sample(1));
        QCoreApplication::processEvents();
        // The sampler ends while the page is still live, which sets this apart from hiding, where
        // the bridge itself asks for the stop.
        w.samplers.end();
        // The timer's tick notices; later ticks say nothing more.
        monitor::on_tick(w.state());
        monitor::on_tick(w.state());
        QCOMPARE(w.bridge().failureText(), kFailure);
        // One warning for two ticks: the first marks the page as failed and stops the timer, and
        // the second finds that already done.
        QCOMPARE(take_warnings(kTarget), QStringList{"Live monitor readings stopped unexpectedly"});
        QVERIFY(!w.state().timer->isActive());
        QCOMPARE(w.bridge().processorCard().value, QString("20"));

        // The notice and the cards must be rebuilt from what the page still holds, as no sampler
        // is left to bring a new sample.
        w.switch_language(Lang::PtBr);
        QCOMPARE(w.bridge().failureText(), QString("As leituras ao vivo pararam inesperadamente. Abra outra "
                                                   "página e volte para tentar de novo."));
        QCOMPARE(w.bridge().processorCard().value, QString("20"));
        QCOMPARE(w.bridge().memoryCard().detail, QString("de 16,0 GB · 50% em uso"));
        w.switch_language(Lang::En);

        // Leaving the page and coming back is what the notice asks the user to do. It starts a new
        // sampler and clears both the text and the failed state.
        w.hide();
        w.show();
        QCOMPARE(w.bridge().failureText(), QString());
        QVERIFY(!w.state().failed);
    }

    void explains_drive_and_memory_health() {
        World w;
        const QString about =
            "SSDs wear a little with every write. “Life left” is the drive's own estimate: 100% "
            "means new. It's read from the drive on this PC; nothing is sent anywhere.";
        // Opens the dialog, copies its view and only then answers it. The answer is needed so that
        // the next call doesn't meet a dialog that is still open.
        const auto body = [&](int index) {
            monitor::on_drive_health_info(index);
            const globals::DialogView shown = w.globals.dialogBridge.dialog();
            kes::ui::shell::on_dialog_answered(*w.shell, "ok");
            return shown.title + "|" + shown.message;
        };
        // No drives are known yet, so the general text stands without a model above it.
        QCOMPARE(body(-1), "Drive health|" + about);

        kes::jobs::HomeOutcome outcome;
        outcome.status = kes::jobs::HomeOutcome::Status::Loaded;
        kes::health::diskhealth::DriveEntry data;
        // The spaces around the name are dropped before it is shown, and a name made of nothing
        // but spaces counts as none.
        data.health.model = "  Data SSD ";
        kes::health::diskhealth::DriveEntry windows;
        windows.health.model = "Windows SSD";
        windows.is_system = true;
        kes::health::diskhealth::DriveEntry blank;
        blank.health.model = "   ";
        outcome.disks = {data, windows, blank};
        // The outcome is handed to the Home tasks directly, because the held job threads won't
        // load one.
        w.home->apply_result(HomeKind::Disk, 0, outcome);
        // A listed drive by its index; any index outside the list stands for the Windows drive.
        for (const auto& [index, model] : {std::pair{-1, "Windows SSD\n\n"}, std::pair{-7, "Windows SSD\n\n"},
                                           std::pair{0, "Data SSD\n\n"}, std::pair{1, "Windows SSD\n\n"},
                                           std::pair{2, ""}, std::pair{3, "Windows SSD\n\n"}})
            QCOMPARE(body(index), "Drive health|" + QString(model) + about);

        for (const auto& [lang, expected] :
             {std::pair{Lang::En, "Memory health|Memory errors Windows logged in the last 30 days"},
              std::pair{Lang::PtBr,
                        "Saúde da memória|Erros de memória que o Windows registrou nos últimos 30 dias"}}) {
            // Without the language hooks: the dialog's text is made when it opens and follows the
            // shell's language at that moment.
            kes::ui::shell::language::apply_language(*w.shell, lang);
            monitor::on_memory_health_info();
            const globals::DialogView shown = w.globals.dialogBridge.dialog();
            QVERIFY((shown.title + "|" + shown.message).startsWith(QString::fromUtf8(expected)));
            QCOMPARE(shown.buttons.size(), 1);
            kes::ui::shell::on_dialog_answered(*w.shell, "ok");
        }
        kes::ui::shell::language::apply_language(*w.shell, Lang::En);
    }

    void new_disk_or_memory_readings_refresh_the_hardware_details() {
        World w;
        // value(0) returns an empty row when the list has none, so a missing row fails the
        // comparison instead of reading out of range.
        const auto title = [&] { return w.bridge().drivesRows().rows().value(0).title; };
        QCOMPARE(title(), QString("Drive health"));
        // The texts follow the language the shell holds when they are rebuilt.
        w.shell->current_language = Lang::PtBr;
        CountingPoster poster;
        // Neither call may rebuild: the first reports a change of a kind this page doesn't show,
        // and the second reports a start and not a change.
        monitor::on_hardware_changed({HomeCommand::Type::Changed, HomeKind::Junk}, poster);
        monitor::on_hardware_changed({HomeCommand::Type::Start, HomeKind::Disk}, poster);
        QCOMPARE(title(), QString("Drive health"));
        monitor::on_hardware_changed({HomeCommand::Type::Changed, HomeKind::Mem}, poster);
        QCOMPARE(title(), QString("Saúde do disco"));
        // The call came from the UI thread, so the rows were rebuilt at once and nothing went
        // through the poster.
        QVERIFY(poster.posted.empty());

        w.shell->current_language = Lang::En;
        // From another thread the bridge must not touch the models, so it posts the rebuild and
        // the title stays as it was until the closure runs here. The join comes first so that the
        // list of closures is no longer being written when it is read.
        std::thread([&] {
            monitor::on_hardware_changed({HomeCommand::Type::Changed, HomeKind::Disk}, poster);
        }).join();
        QCOMPARE(poster.posted.size(), std::size_t(1));
        QCOMPARE(title(), QString("Saúde do disco"));
        poster.posted.front()();
        QCOMPARE(title(), QString("Drive health"));
    }

    // The real sampler thread, sped up, publishing into the page while the UI thread ticks.
    void runs_the_platform_sampler_while_shown() {
        World w;
        const kes::ui::bridge::common::SamplerMaker platform =
            kes::ui::bridge::common::platform_sampler(w.shell->ctx);
        // Wraps the platform's maker to shorten the period to 20 milliseconds and leaves
        // everything else as configured. It has to be in place before show, which is when the
        // maker is called.
        w.state().make_sampler = [platform](sampler::SamplerConfig config, sampler::Waker waker) {
            config.period = std::chrono::milliseconds(20);
            return platform(std::move(config), std::move(waker));
        };
        w.show();
        // Waits while the event loop runs, so the ticks woken by the sampler's thread can be
        // handled. It goes on as soon as three readings are in, and the 30 seconds are only the
        // upper limit for a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(w.state().histories.cpu.series()[0].size() >= 3, 30000);
        QVERIFY(w.bridge().processorCard().value != QString("—"));
        w.hide();
        QCOMPARE(w.bridge().failureText(), QString());
    }
};

// Returns what qExec returns, the number of failed tests, so 0 means that the suite passed.
int run_monitor_bridge_tests(int argc, char** argv) {
    MonitorBridgeTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "monitor_test.moc"

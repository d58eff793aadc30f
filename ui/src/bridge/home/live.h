#pragma once
// The Home page's own live readings while it is shown: a sampler thread "pc-home" (one sample a second,
// no process table) for the processor gauge and the graphics temperature, and a 2-second timer that
// reads the Memory and Storage tiles straight from the system. Hiding the page stops the sampler and
// joins it on "pc-home-stop", so the UI thread never waits; showing the page again before that join is
// over retries every 100 ms.

#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/services.h"
#include "bridge/common/sampler_maker.h"
#include "i18n/msg.h"
#include "monitor/live_sample.h"
#include "monitor/sampler.h"
#include "platform/volume.h"

namespace kes::ui::bridge::home {

class HomePageState;

// What the processor gauge shows.
struct CpuReading {
    enum class Kind { Measuring, NotAvailable, Value };
    Kind kind = Kind::Measuring;
    double percent = 0;
};

// The system readings the live tiles take; tests give their own.
struct LiveServices {
    std::shared_ptr<MemoryStatus> memory;
    common::SamplerMaker make_sampler;
    std::function<Result<platform::VolumeSpace>(std::string_view root)> volume_space = platform::volume_space;
};

struct LiveReadings {
    LiveReadings();

    LiveServices services;
    std::unique_ptr<kes::monitor::sampler::Sampler> sampler;
    // Present while a stopped sampler is being joined; true once that join is over.
    std::shared_ptr<const std::atomic<bool>> stop_done;
    std::optional<std::uint64_t> last_sample_id;
    CpuReading cpu;
    std::optional<double> gpu_temperature;
    QTimer card_timer;
    // Runs while the page waits for a stopped sampler's join before it starts another.
    QTimer join_wait;
};

struct MemoryTexts {
    std::string value;
    std::string unit;
    std::string caption;
    std::optional<int> segments; // none when the reading failed
};
MemoryTexts memory_texts(const std::optional<MemoryReading>& reading, i18n::Lang lang);

struct DiskTexts {
    std::string value;
    std::string unit;
    std::string caption;
    std::string word;
    std::string tone;
    std::optional<int> segments; // none when the reading failed
};
DiskTexts disk_texts(const std::optional<platform::VolumeSpace>& space, i18n::Lang lang);
// The root of the drive the Windows folder is on ("C:\" when the folder names no drive).
std::string windows_root(std::string_view windows_dir);

struct GaugeTexts {
    std::string value;
    std::string unit;
    std::string label;
    double fraction = 0;
    bool has_value = false;
};
GaugeTexts processor_texts(const CpuReading& cpu, bool live, i18n::Lang lang);

struct TemperatureTexts {
    std::string value;
    std::string words;
    bool hot = false;
};
TemperatureTexts temperature_texts(double celsius, i18n::Lang lang);
// The first temperature of the discrete adapters, else of the others, in the sample's order.
std::optional<double> shown_temperature(const std::vector<kes::monitor::GpuReading>& adapters);

// HomeBridge's set-live.
void on_set_live(bool on);
void start_live_readings(const std::shared_ptr<HomePageState>& state);
void memory_disk_cards(HomePageState& state);
void processor_card(HomePageState& state);
void temperature_words(HomePageState& state);
// Posted by the sampler after each sample.
void on_temperature_update();

} // namespace kes::ui::bridge::home

#pragma once
// The drive and memory health cards of the Live monitor page: the coordinator's latest readings turned
// into verdicts, advice, detail lines, tones and a one-line summary, in the user's language, and
// written into the MonitorBridge global. Reads no hardware itself.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "health/diskhealth.h"
#include "health/memhealth.h"
#include "i18n/msg.h"
#include "jobs/home_tasks.h"
#include "monitor_bridge_global.h"

namespace kes::ui::bridge::monitor {

// 0 plain, 1 secondary, 2 good, 3 attention, 4 bad: the tone numbers HealthCardBody.qml colours.
inline constexpr std::uint8_t kTonePlain = 0;
inline constexpr std::uint8_t kToneAttention = 3;
inline constexpr std::uint8_t kToneBad = 4;

struct HealthLine {
    std::string label;
    std::string value;
    std::string note;
    std::uint8_t tone = kTonePlain;

    friend bool operator==(const HealthLine&, const HealthLine&) = default;
};

struct HealthCardText {
    std::string kind;
    std::string verdict;
    std::string advice;
    std::vector<HealthLine> lines;
    std::string summary;
    std::uint8_t tone = kTonePlain;

    friend bool operator==(const HealthCardText&, const HealthCardText&) = default;
};

struct DriveCard {
    std::string title;
    HealthCardText text;
};

// What the cards are built from, copied out of the Home data coordinator.
struct HardwareSnapshot {
    std::optional<health::diskhealth::DiskHealth> windows_drive;
    std::vector<health::diskhealth::DriveEntry> drives;
    std::optional<health::memhealth::MemoryHealth> memory;
};

// The coordinator's disk and memory results; nothing while a kind has not been loaded.
HardwareSnapshot hardware_snapshot(const jobs::HomeState& state);

// "47 hours" below two days, else whole days ("2 days" for 48 to 71 hours).
std::string powered_on_text(health::diskhealth::u128 hours, i18n::Lang lang);
// "35 GB" below 10^12 bytes, else terabytes with one decimal ("1.0 TB").
std::string written_text(health::diskhealth::u128 bytes, i18n::Lang lang);
// "2 × 8 GB DDR4", "12 GB", or the module count alone when no module gives a size; empty for none.
std::string modules_text(const std::vector<health::memhealth::MemoryModule>& modules, i18n::Lang lang);
// The type every module that names one agrees on; empty when they differ or none names one.
std::string common_module_type(const std::vector<health::memhealth::MemoryModule>& modules);
// The model name, or "Disk {n}" when it is blank; after "Drive {letters} · " when the drive has letters.
std::string drive_title(const health::diskhealth::DriveEntry& drive, i18n::Lang lang);

// The card of one drive; "Measuring…" without a reading. The summary is filled in.
HealthCardText drive_health_text(const health::diskhealth::DiskHealth* health, i18n::Lang lang);
// One card per drive, or a single "Drive health" card for the Windows drive while no list exists.
std::vector<DriveCard> drive_cards(const HardwareSnapshot& snapshot, i18n::Lang lang);
HealthCardText memory_health_text(const std::optional<health::memhealth::MemoryHealth>& memory,
                                  i18n::Lang lang);
// Kind · verdict, advice, then "label: value note" per line, without trailing full stops, joined by ". ".
std::string card_summary(const HealthCardText& card);

globals::DriveHealthRowData drive_row(const DriveCard& card);
globals::MemoryDetailsData memory_details(const HealthCardText& card,
                                          const std::optional<health::memhealth::MemoryHealth>& memory);

// Rebuilds the drive rows and the memory details from the snapshot; only what differs is written.
void refresh_hardware_details(globals::MonitorBridge& bridge, const HardwareSnapshot& snapshot,
                              i18n::Lang lang);
// The notice shown while the live readings are stopped, or the empty text.
void show_live_readings_failed(globals::MonitorBridge& bridge, bool failed, i18n::Lang lang);

} // namespace kes::ui::bridge::monitor

#pragma once
// The Home page's readings that the coordinator loads and the tiles show as texts: the Startup apps
// tile with its icons (each program's icon extracted once per window), and the health lines of the
// Storage and Memory tiles.

#include <QList>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "health/diskhealth.h"
#include "health/memhealth.h"
#include "i18n/msg.h"
#include "jobs/catalogue.h"
#include "jobs/home_tasks.h"
#include "startup/startup_entry.h"

#include "home_bridge_global.h"

namespace kes::ui::bridge::home {

class HomePageState;

// One health line, every text rendered; a hidden line has every text empty.
struct HealthLine {
    std::string label;            // the text in front of the state word
    std::string state;            // shown in the tone's colour
    std::string detail;           // begins with " · " when it holds more than the template's own text
    std::string accessible_label; // label, state and detail
    std::string description;      // the explanation behind the line
    std::string tone;             // "good", "attention", "bad"; empty when hidden
    bool shown = false;
};

globals::HomeCardData to_card(const HealthLine& line);
// The message rendered around its {state} argument: the texts before and after it.
std::pair<std::string, std::string> state_text(const i18n::Msg& message, i18n::Lang lang);

// The Windows drive's line; hidden without a reading or with an unknown verdict.
HealthLine drive_health_line(const std::optional<health::diskhealth::DiskHealth>& health, bool compact,
                             i18n::Lang lang);
// The other drives: those with problems, else how many drives the Live monitor shows.
HealthLine drives_line(const std::vector<health::diskhealth::DriveEntry>& drives, i18n::Lang lang);
HealthLine memory_health_line(const std::optional<health::memhealth::MemoryHealth>& health, bool compact,
                              i18n::Lang lang);

struct StartupCardRow {
    std::string name;
    std::string icon_path; // empty when the program file is missing
};

// The startup list as the tile counts it, with the first three enabled programs as rows.
struct StartupSummary {
    std::vector<StartupCardRow> rows;
    std::uint64_t total = 0;
    std::uint64_t enabled = 0;
};
StartupSummary startup_summary(const std::vector<startup::StartupEntry>& entries);

struct StartupTexts {
    std::string value;
    std::string unit;
    std::string caption;
    std::string extra;
    std::string tile_label;
};
StartupTexts startup_texts(const jobs::HomeState::Startup& startup, i18n::Lang lang);

// Each program path's icon as an image source, empty when it has none; and the paths asked for.
struct StartupIcons {
    std::map<std::string, QString> cache;
    std::set<std::string> pending;
};

QList<globals::HomeStartupIconData> startup_card_rows(const StartupIcons& icons,
                                                      const std::vector<StartupCardRow>& rows);
// In row order, each once: the icon paths neither cached nor pending.
std::vector<std::string> missing_icons(const StartupIcons& icons, const std::vector<StartupCardRow>& rows);

// The Startup apps tile: its texts and icon rows, then the icons not yet asked for.
void refresh_startup_tile(HomePageState& state);
void refresh_drive_lines(HomePageState& state);
void refresh_memory_line(HomePageState& state);
// The continuation of "home.startup_icons".
void on_startup_icons(jobs::JobOutcome<jobs::PathIcons> outcome);

} // namespace kes::ui::bridge::home

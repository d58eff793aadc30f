/*
 * Turns the stored readings about drives, memory and startup programs into rendered texts and
 * writes them to the page. Each refresh function takes a snapshot of the home data, passes it with
 * the current language to builders that touch no page state, and writes the result if the page's
 * globals are still there. Health lines travel as HealthLine and become card data in to_card; a
 * default HealthLine means a hidden card. Startup icons take a longer path: a refresh requests the
 * uncached ones as a job, and the continuation fills the cache held in the page state and writes
 * the rows again.
 */
#include "bridge/home/cards.h"

#include <algorithm>
#include <string_view>

#include "base/unicode.h"
#include "bridge/common/letter_tile.h"
#include "bridge/common/picture.h"
#include "bridge/home/home.h"
#include "i18n/numbers.h"
#include "monitor/sampler.h"

namespace kes::ui::bridge::home {

namespace {

using health::diskhealth::DriveVerdict;
using health::diskhealth::MediaKind;
using i18n::Lang;
using i18n::Msg;
using i18n::render;
using jobs::HomeState;

// Detail parts are appended with this in front, and to_card cuts the same bytes off again. The dot
// takes two bytes in UTF-8, so the length is 4 bytes, not 3.
constexpr std::string_view kSeparator = " · ";
// Caps the rows of the summary, not its counts; enabled programs beyond it appear as a "+N" text.
constexpr std::size_t kStartupRows = 3;
// Fills {n} in the memory explanation; changing it here changes the wording, not the period the
// reading covers.
constexpr std::uint32_t kMemoryDays = 30;

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// Serves both drive and memory verdicts by their numeric value, so both sets must keep 0 as the
// good one and 1 as the middle one. Anything from 2 up counts as bad, which is why callers drop
// the verdicts that mean "no reading" first.
const char* verdict_tone(std::uint8_t verdict) {
    if (verdict == 0) return "good";
    return verdict == 1 ? "attention" : "bad";
}

// Unknown would fall through to "At risk"; drive_health_line returns before it gets here with that
// verdict.
Msg drive_state(DriveVerdict verdict) {
    if (verdict == DriveVerdict::Good) return Msg::text("Good");
    return Msg::text(verdict == DriveVerdict::NeedsAttention ? "Needs attention" : "At risk");
}

// {state} stays unfilled, so that state_text can split the translated sentence around it and the
// state word can have its own colour.
Msg drive_template(MediaKind media, bool compact) {
    if (media == MediaKind::Ssd) return Msg::text(compact ? "SSD: {state}" : "SSD health: {state}");
    return Msg::text(compact ? "Disk: {state}" : "Disk health: {state}");
}

Msg drive_advice(DriveVerdict verdict) {
    if (verdict == DriveVerdict::Good) return Msg::text("Your drive reports no problems.");
    if (verdict == DriveVerdict::NeedsAttention) return Msg::text("Worth keeping a backup.");
    return Msg::text("Back up your files soon — Windows reports this drive may fail.");
}

// Any verdict besides the two named ones reads as "Errors found", so an unreadable log has to be
// handled before this call.
Msg memory_state(std::uint8_t verdict, bool compact) {
    if (verdict == health::memhealth::kVerdictNoErrors)
        return Msg::text(compact ? "No errors" : "No errors reported");
    return Msg::text(verdict == health::memhealth::kVerdictCorrected ? "Needs attention" : "Errors found");
}

// The type every module that names one shares; none when none does or they differ.
std::optional<std::string> shared_memory_type(const std::vector<health::memhealth::MemoryModule>& modules) {
    std::optional<std::string> type;
    for (const health::memhealth::MemoryModule& module : modules) {
        // A module without a type neither sets nor breaks the match: "DDR4", "", "DDR4" gives
        // "DDR4", while "DDR4", "DDR5" gives none.
        if (module.memory_type.empty()) continue;
        if (type && *type != module.memory_type) return std::nullopt;
        type = module.memory_type;
    }
    return type;
}

// Joins total size and shared type with a space, for example two 8192 MB modules of type "DDR4"
// give the formatted size of 16384 MB, then "DDR4". The compact form leaves out the size. The
// result is empty when neither is known, and the caller then adds no separator.
std::string memory_facts(const health::memhealth::MemoryHealth& health, bool compact, Lang lang) {
    std::vector<std::string> facts;
    std::uint64_t size_mb = 0;
    for (const health::memhealth::MemoryModule& module : health.modules)
        size_mb += module.size_mb;
    if (!compact && size_mb > 0) facts.push_back(health::memhealth::format_gb(size_mb, lang));
    if (const auto type = shared_memory_type(health.modules)) facts.push_back(*type);
    std::string joined;
    for (const std::string& fact : facts)
        joined += (joined.empty() ? "" : " ") + fact;
    return joined;
}

// The drive's letters, else its model as it came, which the line's message marks once.
std::string problem_name(const health::diskhealth::DriveEntry& drive, Lang lang) {
    if (!drive.letters.empty()) return kes::monitor::sampler::join_drive_letters(drive.letters);
    const std::string_view model = base::unicode::trim(drive.health.model);
    return model.empty() ? render(kes::monitor::sampler::disk_display_name(drive), lang) : std::string(model);
}

// Paths are marked pending before the job starts, so a further refresh while it runs doesn't ask
// for them again. The insert copies the paths because the job takes the vector itself by move.
void request_icons(HomePageState& state, const std::vector<StartupCardRow>& rows) {
    std::vector<std::string> paths = missing_icons(state.icons, rows);
    if (paths.empty()) return;
    state.icons.pending.insert(paths.begin(), paths.end());
    jobs::start_startup_icons(*state.shell->tasks, std::move(paths), state.extract_icon, on_startup_icons);
}

// Shared by the refresh and the icon continuation, so both derive the same rows from the same
// list. No rows until the list is loaded.
std::vector<StartupCardRow> shown_rows(const HomeState::Startup& startup) {
    if (startup.state != HomeState::Load::Loaded) return {};
    return startup_summary(startup.list).rows;
}

} // namespace

globals::HomeCardData to_card(const HealthLine& line) {
    globals::HomeCardData card;
    card.detail = q(line.detail);
    card.headline = q(line.label);
    card.secondary = q(line.state);
    card.tone = q(line.tone);
    // The detail follows the state word directly, hence its leading separator; detailTrimmed is
    // for showing it on its own. " · 93% life left" becomes "93% life left", and a detail that
    // starts with the template's own text stays whole.
    const bool separated = std::string_view(line.detail).starts_with(kSeparator);
    card.detailTrimmed = q(separated ? line.detail.substr(kSeparator.size()) : line.detail);
    card.tertiary = q(line.accessible_label);
    card.note = q(line.description);
    card.hidden = !line.shown;
    return card;
}

// Renders the message with a NUL character in place of the state, then cuts there, so a
// translation may put the state word anywhere. "SSD health: {state}" gives "SSD health: " and an
// empty second part. The string is built with a count because a plain "\0" literal would convert
// to an empty string.
std::pair<std::string, std::string> state_text(const Msg& message, Lang lang) {
    // A message of our own, which goes in unmarked, holds the place of the cut.
    const std::string text = render(Msg(message).set_msg("state", Msg::text(std::string(1, '\0'))), lang);
    const std::size_t cut = text.find('\0');
    // A message without the placeholder ends up whole in the first part.
    if (cut == std::string::npos) return {text, {}};
    return {text.substr(0, cut), text.substr(cut + 1)};
}

// Builds label, state and detail so that they read as one sentence when joined: "SSD health: " +
// "Good" + " · 93% life left". With a life percentage the description explains that figure;
// without one it gives advice for the verdict.
HealthLine drive_health_line(const std::optional<health::diskhealth::DiskHealth>& health, bool compact,
                             Lang lang) {
    if (!health || health->verdict == DriveVerdict::Unknown) return {};
    HealthLine line;
    line.state = render(drive_state(health->verdict), lang);
    auto [label, after] = state_text(drive_template(health->media, compact), lang);
    line.label = std::move(label);
    line.detail = std::move(after);
    if (health->life_percent) {
        const std::string pct = i18n::format_int(*health->life_percent, lang) + "%";
        const Msg life = Msg::text(compact ? "{pct} life" : "{pct} life left").set_string("pct", pct);
        line.detail += std::string(kSeparator) + render(life, lang);
        line.description =
            render(Msg::text("SSDs wear a little with every write. “Life left” is the drive's own "
                             "estimate: 100% means new. It's read from the drive on this PC; "
                             "nothing is sent anywhere."),
                   lang);
    } else {
        line.description = render(drive_advice(health->verdict), lang);
    }
    // The parts carry their own spaces and separators, so nothing is put between them.
    line.accessible_label = line.label + line.state + line.detail;
    line.tone = verdict_tone(static_cast<std::uint8_t>(health->verdict));
    line.shown = true;
    return line;
}

// Covers the drives other than the system drive, which has its own line. Without problems it shows
// just the pointer to the Live monitor, or stays hidden when there are fewer than two drives. With
// problems it names those drives and appends the pointer.
HealthLine drives_line(const std::vector<health::diskhealth::DriveEntry>& drives, Lang lang) {
    // Counts the system drive too, so one system drive and one other give "2 drives".
    const std::uint64_t n = drives.size();
    const std::string pointer =
        n >= 2
            ? render(Msg::counted("{n} drive — see Live monitor", "{n} drives — see Live monitor", n), lang)
            : std::string();
    std::vector<const health::diskhealth::DriveEntry*> problems;
    // Drives with an unknown verdict aren't listed as problems.
    for (const health::diskhealth::DriveEntry& drive : drives)
        if (!drive.is_system && (drive.health.verdict == DriveVerdict::NeedsAttention ||
                                 drive.health.verdict == DriveVerdict::AtRisk))
            problems.push_back(&drive);
    HealthLine line;
    if (problems.empty()) {
        if (pointer.empty()) return line;
        line.label = pointer;
        line.accessible_label = pointer;
        line.tone = "good";
        line.shown = true;
        return line;
    }
    // The worst verdict speaks for the whole group: one drive at risk and one needing attention
    // give "Drives … are at risk", with the "bad" tone and the matching advice.
    const bool at_risk =
        std::any_of(problems.begin(), problems.end(), [](const health::diskhealth::DriveEntry* drive) {
            return drive->health.verdict == DriveVerdict::AtRisk;
        });
    std::string names;
    for (const health::diskhealth::DriveEntry* drive : problems)
        names += (names.empty() ? "" : " ") + problem_name(*drive, lang);
    const Msg state =
        at_risk ? Msg::counted("Drive {drives} is at risk", "Drives {drives} are at risk", problems.size())
                : Msg::counted("Drive {drives} needs attention", "Drives {drives} need attention",
                               problems.size());
    // The whole sentence goes into the state and the label stays empty, so all of it takes the
    // tone's colour.
    line.state = render(Msg(state).set_string("drives", names), lang);
    line.detail = pointer.empty() ? std::string() : std::string(kSeparator) + pointer;
    line.accessible_label = line.state + line.detail;
    line.description =
        render(drive_advice(at_risk ? DriveVerdict::AtRisk : DriveVerdict::NeedsAttention), lang);
    line.tone = at_risk ? "bad" : "attention";
    line.shown = true;
    return line;
}

// Hidden without a reading or when the log couldn't be read, so that a missing answer doesn't look
// like "no errors". The description puts the verdict's text first, then a blank line and the
// general explanation.
HealthLine memory_health_line(const std::optional<health::memhealth::MemoryHealth>& health, bool compact,
                              Lang lang) {
    if (!health || health->verdict == health::memhealth::kVerdictLogUnreadable) return {};
    HealthLine line;
    line.state = render(memory_state(health->verdict, compact), lang);
    auto [label, after] = state_text(Msg::text("RAM: {state}"), lang);
    line.label = std::move(label);
    line.detail = std::move(after);
    if (const std::string facts = memory_facts(*health, compact, lang); !facts.empty())
        line.detail += std::string(kSeparator) + facts;
    line.accessible_label = line.label + line.state + line.detail;
    const Msg about =
        Msg::text("Memory errors Windows logged in the last {n} days, and the result of the last full "
                  "memory test if one ran. For a full test, use “Check memory for errors” in Fix-it "
                  "tools. Read on this PC; nothing is sent anywhere.")
            .set_u32("n", kMemoryDays);
    line.description = render(health::memhealth::verdict_text(health->last_test, health->verdict), lang) +
                       "\n\n" + render(about, lang);
    line.tone = verdict_tone(health->verdict);
    line.shown = true;
    return line;
}

StartupSummary startup_summary(const std::vector<startup::StartupEntry>& entries) {
    StartupSummary summary;
    for (const startup::StartupEntry& entry : entries) {
        ++summary.total;
        if (!entry.enabled) continue;
        ++summary.enabled;
        // Skips just the row; the loop runs on so that both counts cover the full list. Five
        // entries with four enabled give total 5, enabled 4 and three rows.
        if (summary.rows.size() >= kStartupRows) continue;
        // An empty path marks a program whose file wasn't found; such a row is never sent for icon
        // extraction and shows its letter.
        summary.rows.push_back({entry.display_name.empty() ? entry.name : entry.display_name,
                                entry.program_found ? entry.program : std::string()});
    }
    return summary;
}

// Five entries with four enabled give the value "4", the unit " of 5" and the extra "+1" in
// English. An unloaded list gives a dash placeholder, and an empty one gives 0 with its own
// caption.
StartupTexts startup_texts(const HomeState::Startup& startup, Lang lang) {
    StartupTexts texts;
    if (startup.state != HomeState::Load::Loaded) {
        const TileTexts dash = dash_placeholder(
            Msg::text(startup.state == HomeState::Load::None ? "Checking…" : "Couldn't check"), lang);
        texts.value = dash.value;
        texts.caption = dash.caption;
    } else if (const StartupSummary summary = startup_summary(startup.list); summary.total == 0) {
        texts.value = i18n::format_int(0, lang);
        texts.caption = render(Msg::text("Nothing starts with Windows"), lang);
    } else {
        texts.value = i18n::format_int(summary.enabled, lang);
        texts.unit = " " + render(Msg::text("of {total}").set_u64("total", summary.total), lang);
        texts.caption =
            render(Msg::counted("starts with Windows", "start with Windows", summary.enabled), lang);
        // The check also keeps the unsigned subtraction from being reached when there is nothing
        // left over.
        if (summary.enabled > summary.rows.size())
            texts.extra = "+" + i18n::format_int(summary.enabled - summary.rows.size(), lang);
    }
    texts.tile_label =
        render(Msg::text("Startup apps"), lang) + ": " + texts.value + texts.unit + ". " + texts.caption;
    return texts;
}

QList<globals::HomeStartupIconData> startup_card_rows(const StartupIcons& icons,
                                                      const std::vector<StartupCardRow>& rows) {
    QList<globals::HomeStartupIconData> list;
    for (const StartupCardRow& row : rows) {
        globals::HomeStartupIconData data;
        // An empty cached source means the icon was asked for and there is none, so the row keeps
        // its letter just as an uncached one does.
        const auto cached = row.icon_path.empty() ? icons.cache.end() : icons.cache.find(row.icon_path);
        if (cached != icons.cache.end() && !cached->second.isEmpty()) {
            data.icon = cached->second;
            data.hasIcon = true;
        }
        data.letter = common::initial_letter(row.name);
        // The name comes from the startup entry, so its text direction is isolated and it is put
        // on a single line before display. Letter and hue are taken from the unaltered name.
        data.name = q(base::unicode::single_line(base::unicode::isolate_bidi(row.name)));
        data.hue = common::name_hue(row.name);
        list.append(data);
    }
    return list;
}

std::vector<std::string> missing_icons(const StartupIcons& icons, const std::vector<StartupCardRow>& rows) {
    std::vector<std::string> paths;
    for (const StartupCardRow& row : rows) {
        const std::string& path = row.icon_path;
        if (path.empty() || icons.cache.contains(path) || icons.pending.contains(path)) continue;
        // Two rows can point to the same program; its path is then requested once. The linear
        // search is cheap because the rows are few.
        if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
    }
    return paths;
}

void refresh_startup_tile(HomePageState& state) {
    const Lang lang = state.shell->current_language;
    // Texts and rows come from one snapshot, so the counts and the icons belong to the same list.
    const HomeState data = state.home_data->snapshot();
    const StartupTexts texts = startup_texts(data.startup, lang);
    const std::vector<StartupCardRow> rows = shown_rows(data.startup);
    if (globals::SharedGlobals* g = state.live_globals()) {
        g->homeBridge.writeStartupValue(q(texts.value));
        g->homeBridge.writeStartupNote(q(texts.unit));
        g->homeBridge.writeStartupDetail(q(texts.caption));
        g->homeBridge.writeHealthChip(q(texts.extra));
        g->homeBridge.writeStartupAccessibleText(q(texts.tile_label));
        g->homeBridge.startupIconsRows().update_rows(startup_card_rows(state.icons, rows),
                                                     [](const auto&, const auto&) { return false; });
    }
    // Comes after the rows are written: they appear with letters at first, and on_startup_icons
    // writes them again with the icons.
    request_icons(state, rows);
}

// Without a disk reading both builders get empty input and return hidden lines. These are written
// as well, which clears whatever the cards held before.
void refresh_drive_lines(HomePageState& state) {
    const Lang lang = state.shell->current_language;
    const HomeState data = state.home_data->snapshot();
    const auto windows = data.disk ? std::optional(data.disk->windows_drive) : std::nullopt;
    const HealthLine first = drive_health_line(windows, state.compact_cards, lang);
    const HealthLine others =
        drives_line(data.disk ? data.disk->list : std::vector<health::diskhealth::DriveEntry>(), lang);
    globals::SharedGlobals* g = state.live_globals();
    if (!g) return;
    g->homeBridge.writeDriveHealth(to_card(first));
    g->homeBridge.writeDriveHealthSummary(to_card(others));
}

void refresh_memory_line(HomePageState& state) {
    const HealthLine line = memory_health_line(state.home_data->snapshot().mem, state.compact_cards,
                                               state.shell->current_language);
    if (globals::SharedGlobals* g = state.live_globals()) g->homeBridge.writeMemoryHealth(to_card(line));
}

// Moves each path from pending to the cache, also when it has no usable picture: the empty source
// stored then keeps missing_icons from asking again.
void on_startup_icons(jobs::JobOutcome<jobs::PathIcons> outcome) {
    // A failed job leaves its paths pending: those programs keep their letters in this window.
    if (!outcome.is_ok()) return;
    const auto state = page_state();
    if (!state) return;
    globals::SharedGlobals* g = state->live_globals();
    for (auto& [path, icon] : outcome.value()) {
        state->icons.pending.erase(path);
        const QImage image = icon ? common::picture(*icon) : QImage();
        state->icons.cache[path] = g && !image.isNull() ? g->images->put(image) : QString();
    }
    // Read afresh, since the startup list may have changed while the job ran. The cache is keyed
    // by path, so the icons still reach the right rows.
    const std::vector<StartupCardRow> rows = shown_rows(state->home_data->snapshot().startup);
    if (g)
        g->homeBridge.startupIconsRows().update_rows(startup_card_rows(state->icons, rows),
                                                     [](const auto&, const auto&) { return false; });
}

} // namespace kes::ui::bridge::home

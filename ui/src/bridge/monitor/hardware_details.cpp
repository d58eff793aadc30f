/*
 * Drive and memory readings become translated cards, and the cards become rows and details written
 * to the monitor's bridge. hardware_snapshot copies the readings out of the Home state;
 * refresh_hardware_details then builds the cards from that copy and converts their text to Qt
 * types last. The functions share no state, so the same snapshot and language give the same text.
 * Within a card the order matters: the summary is composed from the other fields, so it is made
 * once they are all set.
 */
#include "hardware_details.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "i18n/numbers.h"
#include "monitor/sampler.h"

namespace kes::ui::bridge::monitor {

namespace {

using i18n::Lang;
using i18n::Msg;

// The limit is exclusive: 47 hours is shown in hours, 48 is already shown as 2 days.
constexpr health::diskhealth::u128 kHoursShownAsHours = 48;
constexpr double kTerabyte = 1e12;
constexpr double kGigabyte = 1e9;

std::string text(const char* key, Lang lang) {
    return i18n::render(Msg::text(key), lang);
}

// A plain cast would keep only the low 64 bits, turning 2^64 + 5 into 5; capping first makes an
// oversized count show as the largest 64-bit value. The explicit template argument makes both
// sides of the comparison 128-bit.
std::uint64_t clamp_u64(health::diskhealth::u128 value) {
    return static_cast<std::uint64_t>(
        std::min<health::diskhealth::u128>(value, std::numeric_limits<std::uint64_t>::max()));
}

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// The card for a reading that hasn't arrived: no kind, advice or lines, and the tone stays at its
// default, so the summary is the verdict alone.
HealthCardText measuring(Lang lang) {
    HealthCardText card;
    card.verdict = text("Measuring…", lang);
    card.summary = card_summary(card);
    return card;
}

std::string drive_kind(health::diskhealth::MediaKind media, Lang lang) {
    switch (media) {
    case health::diskhealth::MediaKind::Ssd:
        return "SSD";
    case health::diskhealth::MediaKind::Hdd:
        return text("Hard disk", lang);
    default:
        // A medium that is neither of the two gives an empty kind, and card_summary then leaves
        // out the kind and its separator.
        return {};
    }
}

void set_drive_verdict(HealthCardText& card, health::diskhealth::DriveVerdict level, Lang lang) {
    switch (level) {
    case health::diskhealth::DriveVerdict::Good:
        card.verdict = text("Good", lang);
        card.advice = text("Your drive reports no problems.", lang);
        break;
    case health::diskhealth::DriveVerdict::NeedsAttention:
        card.verdict = text("Needs attention", lang);
        card.advice = text("Worth keeping a backup.", lang);
        break;
    // Every level other than the two above lands here, so Unknown must be turned away by the
    // caller first, as drive_health_text does; otherwise a drive without a verdict would read as
    // failing.
    default:
        card.verdict = text("At risk", lang);
        card.advice = text("Back up your files soon — Windows reports this drive may fail.", lang);
        break;
    }
}

// Only the values the drive reported get a line, so the list may be empty. The card's tone must be
// worked out before this call, because the life line can borrow it.
std::vector<HealthLine> drive_lines(const health::diskhealth::DiskHealth& health, std::uint8_t card_tone,
                                    Lang lang) {
    std::vector<HealthLine> lines;
    if (health.life_percent) {
        // At 10% or less the line takes the card's own tone, so it never looks worse or better
        // than the verdict; at 11% it is plain.
        const std::uint8_t tone = *health.life_percent <= 10 ? card_tone : kTonePlain;
        lines.push_back(
            {text("Life left", lang), i18n::format_int(*health.life_percent, lang) + "%", {}, tone});
    }
    if (health.temperature_c) {
        const std::uint8_t tone = health.temperature_warning ? kToneAttention : kTonePlain;
        lines.push_back(
            {text("Temperature", lang), i18n::format_int(*health.temperature_c, lang) + " °C", {}, tone});
    }
    if (health.power_on_hours)
        lines.push_back(
            {text("Powered on", lang), powered_on_text(*health.power_on_hours, lang), {}, kTonePlain});
    if (health.bytes_written)
        lines.push_back({text("Written", lang), written_text(*health.bytes_written, lang), {}, kTonePlain});
    return lines;
}

// The member pointer lets one loop serve both the configured and the rated speed. An absent speed
// counts as 0 and is skipped: 3200, none and 2666 give 2666. The answer is 0 when no module
// reports one.
std::uint32_t lowest_non_zero(const std::vector<health::memhealth::MemoryModule>& modules,
                              std::optional<std::uint32_t> health::memhealth::MemoryModule::*speed) {
    std::uint32_t lowest = 0;
    for (const auto& module : modules) {
        const std::uint32_t value = (module.*speed).value_or(0);
        if (value != 0 && (lowest == 0 || value < lowest)) lowest = value;
    }
    return lowest;
}

// The configured speed is preferred and the rated one stands in when it is missing. The note
// appears only when both are known and differ: configured 2666 with rated 3200 gives "2666 MT/s"
// and the rated speed as the note. Each figure is a minimum over all modules, so the two may come
// from different ones.
std::optional<HealthLine> speed_line(const std::vector<health::memhealth::MemoryModule>& modules, Lang lang) {
    const std::uint32_t configured =
        lowest_non_zero(modules, &health::memhealth::MemoryModule::configured_speed);
    const std::uint32_t rated = lowest_non_zero(modules, &health::memhealth::MemoryModule::speed);
    if (configured == 0 && rated == 0) return std::nullopt;
    HealthLine line{text("Speed", lang), {}, {}, kTonePlain};
    line.value = i18n::format_int(configured != 0 ? configured : rated, lang) + " MT/s";
    if (configured != 0 && rated != 0 && rated != configured)
        line.note = i18n::render(Msg::text("(rated {speed})").set_u32("speed", rated), lang);
    return line;
}

// Uncorrected errors take precedence and hide the corrected count: 1 uncorrected with 5 corrected
// reads as 1 not corrected, in the bad tone. Call this only when the log was read, since zero
// counts are shown as "None".
HealthLine errors_line(const health::memhealth::MemoryHealth& memory, Lang lang) {
    HealthLine line{text("Errors, last 30 days", lang), {}, {}, kTonePlain};
    if (memory.uncorrected > 0) {
        line.value = i18n::render(Msg::text("{n} not corrected").set_u32("n", memory.uncorrected), lang);
        line.tone = kToneBad;
    } else if (memory.corrected > 0) {
        line.value = i18n::render(Msg::text("{n} corrected").set_u32("n", memory.corrected), lang);
        line.tone = kToneAttention;
    } else {
        line.value = text("None", lang);
    }
    return line;
}

std::optional<HealthLine> last_test_line(const health::memhealth::MemoryHealth& memory, bool log_read,
                                         Lang lang) {
    HealthLine line{text("Last full test", lang), {}, {}, kTonePlain};
    if (memory.last_test == health::memhealth::kTestNone) {
        // Without the log, a missing test result doesn't prove that no test was run, so the line
        // is dropped rather than saying "Never". A result that is present is still shown, whether
        // or not the log was read.
        if (!log_read) return std::nullopt;
        line.value = text("Never", lang);
        return line;
    }
    const std::string date = i18n::format_date(memory.last_test_time, lang);
    const bool errors = memory.last_test == health::memhealth::kTestErrorsFound;
    line.value = i18n::render(
        Msg::text(errors ? "{date} · errors found" : "{date} · no errors").set_str("date", date), lang);
    line.tone = errors ? kToneBad : kTonePlain;
    return line;
}

// The modules and speed don't depend on the event log and are listed even when it couldn't be
// read; the error counts are listed only when it was.
std::vector<HealthLine> memory_lines(const health::memhealth::MemoryHealth& memory, bool log_read,
                                     Lang lang) {
    std::vector<HealthLine> lines;
    if (!memory.modules.empty())
        lines.push_back({text("Modules", lang), modules_text(memory.modules, lang), {}, kTonePlain});
    if (auto speed = speed_line(memory.modules, lang)) lines.push_back(std::move(*speed));
    if (log_read) lines.push_back(errors_line(memory, lang));
    if (auto test = last_test_line(memory, log_read, lang)) lines.push_back(std::move(*test));
    return lines;
}

// card_summary joins its pieces with ". ", so a stop left on a piece would be doubled. Text made
// only of stops becomes empty and is then skipped there.
std::string without_trailing_stops(std::string piece) {
    while (!piece.empty() && piece.back() == '.')
        piece.pop_back();
    return piece;
}

QList<globals::DetailLineData> detail_lines(const std::vector<HealthLine>& lines) {
    QList<globals::DetailLineData> out;
    for (const HealthLine& line : lines) {
        out.append({qt(line.label), qt(line.value), qt(line.note), line.tone});
    }
    return out;
}

// An ordered comparison, so any verdict from this constant upwards counts as unreadable.
// memory_health_text relies on it to keep such values away from its table of three verdict texts.
bool log_unreadable(const health::memhealth::MemoryHealth& memory) {
    return memory.verdict >= health::memhealth::kVerdictLogUnreadable;
}

} // namespace

std::string powered_on_text(health::diskhealth::u128 hours, Lang lang) {
    if (hours < kHoursShownAsHours)
        return i18n::render(Msg::counted("{n} hour", "{n} hours", clamp_u64(hours)), lang);
    // The division drops the remainder, so 71 hours is 2 days. It is done in 128 bits, before the
    // clamp, so a huge count is capped only if its days don't fit either.
    return i18n::render(Msg::counted("{n} day", "{n} days", clamp_u64(hours / 24)), lang);
}

// Units are decimal: 250,000,000,000 bytes gives 250 GB without decimals, and 1,500,000,000,000
// gives 1.5 TB with one. The switch is decided on the unrounded value.
std::string written_text(health::diskhealth::u128 bytes, Lang lang) {
    const double value = static_cast<double>(bytes);
    if (value < kTerabyte) return i18n::format_fixed(value / kGigabyte, 0, lang) + " GB";
    return i18n::format_fixed(value / kTerabyte, 1, lang) + " TB";
}

// Modules that report no type are passed over, so one known type among blanks is enough. Two
// different types give an empty string, and modules_text then names none.
std::string common_module_type(const std::vector<health::memhealth::MemoryModule>& modules) {
    std::string common;
    for (const auto& module : modules) {
        if (module.memory_type.empty()) continue;
        if (common.empty()) {
            common = module.memory_type;
        } else if (module.memory_type != common) {
            return {};
        }
    }
    return common;
}

std::string modules_text(const std::vector<health::memhealth::MemoryModule>& modules, Lang lang) {
    if (modules.empty()) return {};
    const std::uint64_t first = modules.front().size_mb;
    const bool same =
        std::all_of(modules.begin(), modules.end(), [&](const auto& m) { return m.size_mb == first; });
    const std::uint64_t sum =
        std::accumulate(modules.begin(), modules.end(), std::uint64_t{0},
                        [](std::uint64_t total, const auto& m) { return total + m.size_mb; });
    std::string size;
    // Equal sizes are shown as a count times the size, so two modules of 8192 MB read as 2 × that
    // size. For 8192 and 16384 the total of 24576 MB is shown instead. When every size is 0 only
    // the number of modules is left to show.
    if (same && first != 0) {
        size = i18n::format_int(modules.size(), lang) + " × " + health::memhealth::format_gb(first, lang);
    } else if (sum != 0) {
        size = health::memhealth::format_gb(sum, lang);
    } else {
        size = i18n::format_int(modules.size(), lang);
    }
    const std::string type = common_module_type(modules);
    return type.empty() ? size : size + " " + type;
}

std::string drive_title(const health::diskhealth::DriveEntry& drive, Lang lang) {
    const std::string name = i18n::render(kes::monitor::sampler::disk_display_name(drive), lang);
    if (drive.letters.empty()) return name;
    const std::string letters = kes::monitor::sampler::join_drive_letters(drive.letters);
    return i18n::render(Msg::text("Drive {letters}").set_string("letters", letters), lang) + " · " + name;
}

// A null pointer means not measured yet, which gets a different card from a drive that was
// measured but has no verdict.
HealthCardText drive_health_text(const health::diskhealth::DiskHealth* health, Lang lang) {
    if (!health) return measuring(lang);
    HealthCardText card;
    if (health->verdict == health::diskhealth::DriveVerdict::Unknown) {
        card.verdict = text("Not available", lang);
        card.advice = text("Windows doesn't report this drive's health.", lang);
        card.summary = card_summary(card);
        // Returning here leaves the kind, lines and tone at their defaults, so other values the
        // drive may have reported are not shown under this verdict.
        return card;
    }
    card.kind = drive_kind(health->media, lang);
    set_drive_verdict(card, health->verdict, lang);
    if (health->temperature_warning) card.advice += " " + text("It's running hot right now.", lang);
    // The tone is the verdict's number moved up by 2, so the order of the verdict enum is tied to
    // that of the tones; renumbering either changes the card's colouring.
    card.tone = static_cast<std::uint8_t>(static_cast<std::uint8_t>(health->verdict) + 2);
    card.lines = drive_lines(*health, card.tone, lang);
    card.summary = card_summary(card);
    return card;
}

std::vector<DriveCard> drive_cards(const HardwareSnapshot& snapshot, Lang lang) {
    // An empty list still yields one card, under a general title: the Windows drive's health if
    // known, else the measuring text. The pointer refers into the snapshot and is used only during
    // this call.
    if (snapshot.drives.empty()) {
        const health::diskhealth::DiskHealth* health =
            snapshot.windows_drive ? &*snapshot.windows_drive : nullptr;
        return {{text("Drive health", lang), drive_health_text(health, lang)}};
    }
    std::vector<DriveCard> cards;
    for (const auto& drive : snapshot.drives)
        cards.push_back({drive_title(drive, lang), drive_health_text(&drive.health, lang)});
    return cards;
}

HealthCardText memory_health_text(const std::optional<health::memhealth::MemoryHealth>& memory, Lang lang) {
    if (!memory) return measuring(lang);
    HealthCardText card;
    // An unreadable log changes the verdict and advice and leaves the default tone, but the lines
    // are still built below, so the modules stay visible.
    const bool log_read = !log_unreadable(*memory);
    if (!log_read) {
        card.verdict = text("Not available", lang);
        card.advice = text("Windows' event log couldn't be read.", lang);
    } else {
        static constexpr const char* kVerdicts[] = {"No errors reported", "Needs attention", "Errors found"};
        // The verdict is used directly as the index, so the texts must stay in the verdicts'
        // numeric order; 0 picks "No errors reported".
        card.verdict = text(kVerdicts[memory->verdict], lang);
        card.advice = i18n::render(health::memhealth::verdict_text(memory->last_test, memory->verdict), lang);
        card.tone = static_cast<std::uint8_t>(memory->verdict + 2);
    }
    card.lines = memory_lines(*memory, log_read, lang);
    card.summary = card_summary(card);
    return card;
}

// One sentence-like text of the whole card, for example "SSD · Good. Your drive reports no
// problems. Life left: 90%". Empty pieces are skipped, so a card without advice has no stray
// separator, and the last piece ends without a stop.
std::string card_summary(const HealthCardText& card) {
    std::vector<std::string> pieces;
    pieces.push_back(card.kind.empty() ? card.verdict : card.kind + " · " + card.verdict);
    pieces.push_back(card.advice);
    for (const HealthLine& line : card.lines)
        pieces.push_back(line.label + ": " + line.value + (line.note.empty() ? "" : " " + line.note));
    std::string summary;
    for (std::string& piece : pieces) {
        piece = without_trailing_stops(std::move(piece));
        if (piece.empty()) continue;
        if (!summary.empty()) summary += ". ";
        summary += piece;
    }
    return summary;
}

globals::DriveHealthRowData drive_row(const DriveCard& card) {
    globals::DriveHealthRowData row;
    row.advice = qt(card.text.advice);
    row.summary = qt(card.text.summary);
    row.kind = qt(card.text.kind);
    row.verdict = qt(card.text.verdict);
    row.title = qt(card.title);
    row.lines = detail_lines(card.text.lines);
    row.tone = card.text.tone;
    return row;
}

// The card gives the texts and the reading itself gives the flags, so both must come from the same
// snapshot. With no reading all three flags are false, since each is tested for presence before
// being looked into.
globals::MemoryDetailsData memory_details(const HealthCardText& card,
                                          const std::optional<health::memhealth::MemoryHealth>& memory) {
    globals::MemoryDetailsData details;
    details.advice = qt(card.advice);
    details.summary = qt(card.summary);
    details.kind = qt(card.kind);
    details.verdict = qt(card.verdict);
    details.lines = detail_lines(card.lines);
    details.measured = memory.has_value();
    details.tone = card.tone;
    details.logUnreadable = memory && log_unreadable(*memory);
    details.tested = memory && memory->last_test != health::memhealth::kTestNone;
    return details;
}

HardwareSnapshot hardware_snapshot(const jobs::HomeState& state) {
    HardwareSnapshot snapshot;
    // Without disk data both drive fields stay empty, which drive_cards shows as a single card
    // still measuring.
    if (state.disk) {
        snapshot.windows_drive = state.disk->windows_drive;
        snapshot.drives = state.disk->list;
    }
    snapshot.memory = state.mem;
    return snapshot;
}

void refresh_hardware_details(globals::MonitorBridge& bridge, const HardwareSnapshot& snapshot, Lang lang) {
    QList<globals::DriveHealthRowData> rows;
    for (const DriveCard& card : drive_cards(snapshot, lang))
        rows.append(drive_row(card));
    // A drive is known by its title: a drive that came or went replaces the list.
    bridge.drivesRows().update_rows(
        rows, [](const auto& shown, const auto& row) { return shown.title == row.title; });
    bridge.writeMemoryDetails(memory_details(memory_health_text(snapshot.memory, lang), snapshot.memory));
}

// The notice is also the translation key, so changing its wording means changing the catalogue's
// entry too. When nothing has failed an empty text is written, which replaces an earlier notice.
void show_live_readings_failed(globals::MonitorBridge& bridge, bool failed, Lang lang) {
    const char* notice = "Live readings stopped unexpectedly. Open another page and come back to try again.";
    bridge.writeFailureText(failed ? qt(text(notice, lang)) : QString());
}

} // namespace kes::ui::bridge::monitor

/*
 * Holds the table of Fix-it tools and turns the page's cell into the rows the window shows.
 * new_cell makes one entry per tool, each pointing into the table, and tool_rows renders the
 * entries of one group afresh in the given language. What a row may do and say is worked out each
 * time from the cell: the running tool, the administrator state and the last readings.
 * restart_prompt_text is the exception that changes the cell, storing a result and ending the run.
 */
#include "bridge/fixit/rows.h"

#include <algorithm>

#include "i18n/numbers.h"

namespace kes::ui::bridge::fixit {

namespace {

using i18n::Msg;

constexpr std::string_view kExplorerQuestion =
    "The taskbar and desktop will disappear for a few seconds, and any open folder windows will close. "
    "Your apps and files stay open.";
constexpr std::string_view kIconsQuestion =
    "The taskbar and desktop will disappear for a few seconds and open folder windows will close. Icons "
    "may look plain for a moment while Windows redraws them.";
constexpr std::string_view kGpuQuestion =
    "Your screen will go black or flash for a second and you may hear a "
    "beep. Games or video apps that are open might close.";
constexpr std::string_view kInternetQuestion =
    "This can't be undone — not even with Undo.\n\nIt resets Windows' network settings to how they were "
    "when Windows was installed. You'll need to restart your PC afterwards.\n\nIf you typed in a fixed IP "
    "address or special network settings by hand, you'll need to enter them again. Some VPN or security "
    "apps may need to be set up again too.";
constexpr std::string_view kSfcQuestion =
    "This usually takes 15–30 minutes. Keep the PC on and connected to the internet until it "
    "finishes.\n\nYou can keep using the PC meanwhile, but it may feel slower.";
constexpr std::string_view kMemtestQuestion =
    "Windows' own memory test will open. It asks to restart your PC, then checks the memory for a few "
    "minutes before Windows starts. Your files aren't touched.\n\nWindows may ask for permission first. "
    "When the PC is back, the result shows here and on Live monitor.";

std::string render_text(std::string_view key, i18n::Lang lang) {
    return i18n::render(Msg::text(std::string(key)), lang);
}

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// While any tool runs, every row's button is off, not just its own. An unread or unreadable
// Recycle Bin doesn't block the tool; only a known count of 0 does.
bool can_run(const FixitCell& cell, const FixToolDef& tool) {
    if (tool.needs_admin && !cell.elevated) return false;
    if (tool.id == "bin" && cell.bin_state == BinState::Known && cell.bin.items == 0) return false;
    return !cell.running_tool;
}

std::optional<Msg> memory_test_note(const health::memhealth::MemoryHealth& health, i18n::Lang lang) {
    // With the log unreadable nothing is known about past tests, so no note is given rather than a
    // wrong "never".
    if (health.verdict == health::memhealth::kVerdictLogUnreadable) return std::nullopt;
    if (health.last_test == health::memhealth::kTestNone) return Msg::text("Last full test: never.");
    const std::string date = i18n::format_date(health.last_test_time, lang);
    // An odd code reads as passed and an even one as errors found. The "none" code has to be
    // handled before this, or a test that never ran would be given a date and a verdict.
    const char* key = health.last_test % 2 == 1 ? "Last full test: {date}, no errors found."
                                                : "Last full test: {date}, errors found.";
    return Msg::text(key).set_str("date", date);
}

// Before the first reading there is no note at all, so the page doesn't report a problem while the
// count is still on its way.
std::optional<Msg> bin_note(const FixitCell& cell, i18n::Lang lang) {
    switch (cell.bin_state) {
    case BinState::NotLoaded:
        return std::nullopt;
    case BinState::Unavailable:
        return Msg::text("Couldn't check how much is in the Recycle Bin.");
    case BinState::Known:
        break;
    }
    if (cell.bin.items == 0) return Msg::text("The Recycle Bin is empty.");
    // A negative count is raised to 0 before the cast, since -1 as an unsigned number would read
    // as 18446744073709551615 items.
    return Msg::counted("Right now: {size} in {n} item.", "Right now: {size} in {n} items.",
                        static_cast<std::uint64_t>(std::max<std::int64_t>(cell.bin.items, 0)))
        .set_str("size", i18n::format_size(static_cast<double>(cell.bin.size), lang));
}

// The standing note under a tool's description; none when the tool has nothing to say.
std::optional<Msg> side_note(const FixitCell& cell, const FixToolDef& tool, i18n::Lang lang) {
    // The administrator note comes first and hides any other, because without those rights the
    // tool can't be started anyway.
    if (tool.needs_admin && !cell.elevated)
        return Msg::text("Needs administrator — use “Reopen as administrator” at the top.");
    // Until a memory reading has arrived, this falls through to no note.
    if (tool.id == "memtest" && cell.memory_health) return memory_test_note(*cell.memory_health, lang);
    if (tool.id == "bin") return bin_note(cell, lang);
    return std::nullopt;
}

// Line breaks go only between lines, so a result without details gives an empty text.
std::string joined_details(const repair::RepairOutcome& result, i18n::Lang lang) {
    std::string text;
    for (const repair::RepairLine& line : result.details) {
        if (!text.empty()) text += '\n';
        text += repair::render(line, lang);
    }
    return text;
}

// Builds the whole row from the cell on each call and keeps nothing, so a change of language or
// state needs only another call.
globals::FixToolRowData tool_row(const FixitCell& cell, const FixToolEntry& entry, bool first,
                                 i18n::Lang lang) {
    const FixToolDef& tool = *entry.tool;
    const std::string title = render_text(tool.title, lang);
    const std::string action = render_text(tool.action, lang);
    globals::FixToolRowData row;
    row.progressLabel = q(i18n::render(Msg::text("{tool} progress").set_str("tool", title), lang));
    row.actionLabel = entry.running ? q(render_text("Working…", lang)) : q(action);
    // Keeps naming the action and the tool while the visible label says "Working…".
    row.actionAccessibleLabel = q(
        i18n::render(Msg::text("{action} — {tool}").set_str("action", action).set_str("tool", title), lang));
    row.undoWarning = tool.cant_undo ? q(render_text("Can't be undone.", lang)) : QString();
    row.id = q(std::string(tool.id));
    const auto note = side_note(cell, tool, lang);
    row.status = note ? q(i18n::render(*note, lang)) : QString();
    // Stands in for rows without a result to show; a finished result replaces it with its own
    // tone.
    row.tone = "good";
    // A second run leaves the earlier result in the entry until the new one arrives, so it is
    // hidden here while the tool works.
    if (entry.result && !entry.running) {
        row.result = q(repair::render(entry.result->message, lang));
        row.details = q(joined_details(*entry.result, lang));
        row.tone = q(std::string(repair::tone_name(entry.result->tone)));
    }
    if (entry.running && entry.status) row.step = q(i18n::render(*entry.status, lang));
    row.description = q(render_text(tool.description, lang));
    row.title = q(title);
    row.progress = entry.progress;
    // A tool without percentages shows only its step text, whatever progress holds.
    row.showProgress = tool.shows_percent && entry.running;
    row.progressIndeterminate = entry.indeterminate;
    row.canRun = can_run(cell, tool);
    row.working = entry.running;
    row.showDivider = !first;
    // A result says what happened; the outcome panel adds the log only after a job that failed.
    row.showOutcome = entry.failed && !entry.running;
    return row;
}

} // namespace

// The order here is the order on the page within each group. Code elsewhere picks out "bin",
// "memtest", "memory", "sfc" and "internet" by id, so an id changed only here would quietly lose
// its special handling. "memory" has no question because it starts at once, and "bin" has none
// because recycle_bin_confirm_text writes it from the current count.
const std::array<FixToolDef, 8> kTools = {{
    {"explorer", "Restart File Explorer",
     "Use this when the taskbar, Start menu or desktop is frozen or not responding.", "Restart",
     ConfirmKind::Text, kExplorerQuestion, false, false, false, true},
    {"icons", "Fix blank or wrong icons",
     "Use this when icons look blank, generic or show the wrong picture.", "Fix icons", ConfirmKind::Text,
     kIconsQuestion, false, false, false, true},
    {"gpu", "Restart the graphics driver",
     "Use this when the screen flickers, shows glitches or goes black while the PC is still on.",
     "Restart driver", ConfirmKind::Text, kGpuQuestion, false, false, false, true},
    {"memory",
     "Free up memory now",
     "Use this when the PC feels slow after having lots of apps open.",
     "Free memory",
     ConfirmKind::None,
     {},
     false,
     false,
     false,
     true},
    {"bin",
     "Empty the Recycle Bin",
     "Use this to get back the space taken by files you've deleted.",
     "Empty",
     ConfirmKind::RecycleBin,
     {},
     false,
     false,
     true,
     true},
    {"internet", "Fix internet problems",
     "Use this when websites won't load but other devices on the same network work fine.", "Fix internet",
     ConfirmKind::Text, kInternetQuestion, true, false, true, false},
    {"sfc", "Repair Windows system files",
     "Use this when Windows shows errors, crashes or its built-in apps won't open.", "Start repair",
     ConfirmKind::Text, kSfcQuestion, true, true, false, false},
    {"memtest", "Check memory for errors",
     "Use this when the PC freezes, restarts by itself or shows blue screens for no clear reason.",
     "Check memory", ConfirmKind::Text, kMemtestQuestion, false, false, false, false},
}};

FixitCell new_cell(bool elevated) {
    FixitCell cell;
    cell.elevated = elevated;
    for (const FixToolDef& tool : kTools) {
        FixToolEntry entry;
        // The pointer stays valid for the whole run, as kTools is a global that never changes;
        // copying the cell is fine too.
        entry.tool = &tool;
        cell.rows.push_back(std::move(entry));
    }
    return cell;
}

// The index found is what the jobs and dialogs carry around, which works because rows are not
// added, removed or reordered after new_cell.
std::optional<std::size_t> find_tool(const FixitCell& cell, std::string_view id) {
    for (std::size_t i = 0; i < cell.rows.size(); ++i)
        if (cell.rows[i].tool->id == id) return i;
    return std::nullopt;
}

QList<globals::FixToolRowData> tool_rows(const FixitCell& cell, bool quick, i18n::Lang lang) {
    QList<globals::FixToolRowData> rows;
    for (const FixToolEntry& entry : cell.rows)
        if (entry.tool->quick == quick) rows.push_back(tool_row(cell, entry, rows.isEmpty(), lang));
    return rows;
}

i18n::Msg recycle_bin_confirm_text(const FixitCell& cell, i18n::Lang lang) {
    // Without a usable count, or with one of 0 or below, the question names no number. Past this
    // test the count is at least 1, so the cast below can't wrap.
    if (cell.bin_state != BinState::Known || cell.bin.items <= 0)
        return Msg::text("Permanently delete everything in the Recycle Bin?\n\nThis can't be undone.");
    return Msg::counted(
               "Permanently delete {n} item ({size}) from the Recycle Bin?\n\nThis can't be undone.",
               "Permanently delete {n} items ({size}) from the Recycle Bin?\n\nThis can't be undone.",
               static_cast<std::uint64_t>(cell.bin.items))
        .set_str("size", i18n::format_size(static_cast<double>(cell.bin.size), lang));
}

// Besides making the prompt, this ends the run: it must be called once for every finished job,
// failed ones included, or running_tool stays set and no tool can start again. A row outside the
// list throws from at().
RestartPrompt restart_prompt_text(FixitCell& cell, std::size_t row, repair::RepairOutcome result,
                                  i18n::Lang lang) {
    FixToolEntry& entry = cell.rows.at(row);
    const std::string_view id = entry.tool->id;
    RestartPrompt prompt;
    // The message is rendered before the result is moved into the entry further down. Other tools
    // get no restart advice, even if their result asks for a restart.
    if (result.restart && (id == "sfc" || id == "internet"))
        prompt.text = repair::render(result.message, lang) + "\n\n" +
                      render_text("Save your work, then restart your PC.", lang);
    prompt.is_bin = id == "bin";
    entry.running = false;
    entry.indeterminate = false;
    entry.status.reset();
    entry.result = std::move(result);
    cell.running_tool.reset();
    return prompt;
}

// The error's own text goes into the details, under a general message that can be translated.
repair::RepairOutcome failure_result(std::string error) {
    repair::RepairOutcome result;
    result.message = Msg::text("Something went wrong, so the repair stopped.");
    result.details.emplace_back(Msg::raw(std::move(error)));
    result.tone = repair::RepairTone::Bad;
    return result;
}

// Matching by place holds because tool_rows gives the same tools in the same order for a group
// each time, so a given place is always the same tool.
void sync_rows(globals::RowModel<globals::FixToolRowData>& model,
               const QList<globals::FixToolRowData>& rows) {
    // Rows are matched by their place alone.
    model.update_rows(rows,
                      [](const globals::FixToolRowData&, const globals::FixToolRowData&) { return true; });
}

} // namespace kes::ui::bridge::fixit

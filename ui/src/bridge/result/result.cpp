/*
 * Turns an optimisation's outcome into the texts of the results view and writes them to the result
 * bridge. show_new_result stores the outcome in g_current_result, and show_result and
 * refresh_speed_card render from that stored copy, so neither does anything before a first result
 * exists. The text functions touch no window, while the writing ones go through live_globals and
 * stop when it gives null.
 */
#include "bridge/result/result.h"

#include <QThread>

#include <cmath>

#include "bridge/common/speed_count.h"
#include "i18n/numbers.h"

namespace kes::ui::bridge::result {

namespace {

using i18n::Lang;
using i18n::Msg;
using jobs::HomeState;

constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;
constexpr double kMiB = 1024.0 * 1024.0;
constexpr const char* kAdminSkipped =
    "A few extra steps need administrator permission, so they were skipped.";
// The engine's note says the same at length; the administrator row already carries it.
constexpr const char* kLongAdminNote =
    "A few extra steps need administrator permission, so they were skipped. To include them, use the "
    "“Reopen as administrator” button in this app, then optimize again.";

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// Null on a thread other than the UI thread or while there is no window, so callers must test it
// before each use.
globals::SharedGlobals* live_globals(shell::Shell& shell) {
    if (QThread::currentThread() != shell.ui_thread || !shell.window.window) return nullptr;
    return shell.window.globals.data();
}

globals::ResultCardData card_row(const CardTexts& card) {
    return {q(card.label), q(card.value), q(card.caption), q(card.unit)};
}

// A missing count and a count of zero differ: no value shows a dash with "Not available", while 0
// bytes shows "0 MB" with the given caption.
CardTexts size_card(const char* title, std::optional<std::uint64_t> bytes, const Msg& caption, Lang lang) {
    if (!bytes)
        return format3(Msg::text(title), "—", "", i18n::render(Msg::text("Not available"), lang), lang);
    auto [value, unit] = size_text(*bytes, lang);
    return format3(Msg::text(title), std::move(value), std::move(unit), i18n::render(caption, lang), lang);
}

std::string joined(const std::vector<i18n::SizedMsg>& lines, const char* separator, Lang lang) {
    std::string text;
    for (const i18n::SizedMsg& line : lines) {
        // The separator depends on the text so far, not on the position, so leading lines that
        // render empty leave no separator in front.
        if (!text.empty()) text += separator;
        text += i18n::render_sized(line, lang);
    }
    return text;
}

// The result the view shows: the last optimisation's, until the next replaces it.
thread_local std::optional<optimize::OptimizeResult> g_current_result;

} // namespace

std::pair<std::string, std::string> size_text(std::uint64_t bytes, Lang lang) {
    const double gib = static_cast<double>(bytes) / kGiB;
    // The unit is settled before rounding, so 1023.7 MiB stays in the MB branch and becomes 1024
    // MB. With the default rounding mode, 2.5 MiB gives 2 and 3.5 MiB gives 4.
    if (gib >= 1.0) return {i18n::format_fixed(gib, 1, lang), " GB"};
    // Ties go to the even number of megabytes.
    const double mib = std::nearbyint(static_cast<double>(bytes) / kMiB);
    return {i18n::format_int(static_cast<std::int64_t>(mib), lang), " MB"};
}

CardTexts format3(const Msg& title, std::string value, std::string unit, std::string caption, Lang lang) {
    // The label must be put together first, because the next line moves value, caption and unit
    // away.
    std::string label = i18n::render(title, lang) + ": " + value + unit + ". " + caption;
    return {std::move(label), std::move(value), std::move(caption), std::move(unit)};
}

// With 9 of 12 settings on and 3 changed, the value is "9", the unit " of 12" and the caption "3
// changed just now" in English. The total sits in the unit so that it follows the number directly.
CardTexts change_count_text(const HomeState::Speed& speed, std::uint32_t changed, Lang lang) {
    const Msg title = Msg::text("Speed settings on");
    const std::string caption =
        i18n::render(Msg::counted("{n} was changed just now", "{n} changed just now", changed), lang);
    // Before any reading the card says it is checking and leaves out the changed count. After a
    // failed reading, or with no settings to count, the value is a dash but the count stays, since
    // it comes from the run itself.
    if (speed.state == HomeState::Load::None)
        return format3(title, "—", "", i18n::render(Msg::text("Checking…"), lang), lang);
    const common::SpeedCount count = common::speed_count(speed.summary);
    if (speed.state == HomeState::Load::Failed || count.total == 0)
        return format3(title, "—", "", caption, lang);
    const std::string of_total = i18n::render(Msg::text("of {total}").set_u32("total", count.total), lang);
    return format3(title, i18n::format_int(count.on, lang), " " + of_total, caption, lang);
}

ResultTexts result_view(const optimize::OptimizeResult& result, const HomeState::Speed& speed, Lang lang) {
    ResultTexts view;
    for (const i18n::SizedMsg& line : result.done)
        view.steps.push_back({i18n::render_sized(line, lang), false});
    if (result.admin_skipped > 0) view.steps.push_back({i18n::render(Msg::text(kAdminSkipped), lang), true});
    if (!result.already_set.empty())
        view.already_set = i18n::render(
            Msg::text("Already set: {list}").set_string("list", joined(result.already_set, ", ", lang)),
            lang);
    std::vector<i18n::SizedMsg> notes;
    // The comparison is made on the English rendering whatever the shown language, because
    // kLongAdminNote is English. It needs the exact wording: a note that differs by one character
    // stays in the list beside the administrator row.
    for (const i18n::SizedMsg& note : result.notes)
        if (result.admin_skipped == 0 || i18n::render_sized(note, Lang::En) != kLongAdminNote)
            notes.push_back(note);
    view.notes = joined(notes, "\n\n", lang);
    view.memory = size_card(
        "Memory freed", result.memory_freed,
        Msg::counted("from {n} running program", "from {n} running programs", result.programs_trimmed), lang);
    view.junk = size_card("Junk cleaned", result.junk_freed, Msg::text("temporary files and caches"), lang);
    view.speed = change_count_text(speed, result.applied, lang);
    view.some_skipped = result.unchanged > 0 || result.admin_skipped > 0 || result.failed_steps > 0;
    view.restart_tip = result.any_applied;
    return view;
}

// Call it on the UI thread: g_current_result exists once per thread, so a result stored on another
// one would not be found by later calls here. The result is stored before the window is checked,
// so a later show_result can still show it.
void show_new_result(shell::Shell& shell, optimize::OptimizeResult result, const HomeState::Speed& speed) {
    g_current_result = std::move(result);
    show_result(shell, speed, true);
}

void show_result(shell::Shell& shell, const HomeState::Speed& speed, bool replay) {
    const auto& result = g_current_result;
    if (!result) return;
    const ResultTexts view = result_view(*result, speed, shell.current_language);
    globals::SharedGlobals* g = live_globals(shell);
    if (!g) return;
    globals::ResultBridge& bridge = g->resultBridge;
    bridge.writeWithSkips(view.some_skipped);
    QList<globals::ResultLineData> rows;
    for (const StepRow& step : view.steps)
        rows.push_back({q(step.text), step.needs_admin});
    // A new model each time: the view's rows start again.
    bridge.linesRows().update_rows(rows, [](const auto&, const auto&) { return false; });
    bridge.writeNeedsRestart(view.restart_tip);
    // Both notices are written even when empty, which clears the texts of the previous result.
    bridge.writeNotice(q(view.already_set));
    bridge.writeSecondNotice(q(view.notes));
    bridge.writeMemoryCard(card_row(view.memory));
    bridge.writeJunkCard(card_row(view.junk));
    bridge.writeSpeedCard(card_row(view.speed));
    // A plain refresh, with replay false, ends here and leaves the shown count and the reveal
    // state alone.
    if (!replay) return;
    bridge.writeShownCount(bridge.shownCount() + 1);
    // The reveal flag may still be true from the last result, so it goes to false first to make
    // the second write a real change.
    bridge.writeReveal(false);
    bridge.writeReveal(true);
}

// The text is rendered afresh from the message in the current language. With no note, the flag
// becomes false and the text empty.
void result_texts(shell::Shell& shell, const std::optional<Msg>& note) {
    const std::string text = note ? i18n::render(*note, shell.current_language) : std::string();
    globals::SharedGlobals* g = live_globals(shell);
    if (!g) return;
    g->resultBridge.writeHasStatusNote(note.has_value());
    g->resultBridge.writeStatusNote(q(text));
}

// Only the speed card is written, so the step rows are not rebuilt and the reveal does not run
// again. The changed count still comes from the stored result.
void refresh_speed_card(shell::Shell& shell, const HomeState::Speed& speed) {
    const auto& result = g_current_result;
    if (!result) return;
    const CardTexts card = change_count_text(speed, result->applied, shell.current_language);
    if (globals::SharedGlobals* g = live_globals(shell)) g->resultBridge.writeSpeedCard(card_row(card));
}

} // namespace kes::ui::bridge::result

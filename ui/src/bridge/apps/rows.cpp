/*
 * Turns the page's entries into the rows it draws, in the UI language given, and keeps no state of
 * its own. The list builder folds the search text once, walks the chosen list in order, drops the
 * entries that are collapsed or don't match, and fills a row for each one left. Every row is built
 * afresh, so a change of language, search or icons shows only when the rows are built again.
 */
#include "bridge/apps/rows.h"

#include "base/unicode.h"
#include "bridge/common/letter_tile.h"
#include "bridge/common/search_fold.h"

namespace kes::ui::bridge::apps {

namespace {

using i18n::Msg;

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

std::string render_or_empty(const std::optional<Msg>& msg, i18n::Lang lang) {
    return msg ? i18n::render(*msg, lang) : std::string();
}

} // namespace

std::string_view tone_name(RowTone tone) {
    switch (tone) {
    case RowTone::Status:
        return "status";
    case RowTone::Note:
        return "note";
    case RowTone::Good:
        return "good";
    case RowTone::Warn:
        return "warn";
    case RowTone::Bad:
        return "bad";
    }
    // Reached only by a value outside the named tones, which then reads as a plain note.
    return "note";
}

std::string text_or_literal(const AppDetail& detail, i18n::Lang lang) {
    if (const auto* msg = std::get_if<Msg>(&detail)) return i18n::render(*msg, lang);
    const auto& versions = std::get<Versions>(detail);
    // Each version is isolated on its own, so right-to-left characters in one can't reorder the
    // arrow or the other version. Installed 1.2 with 1.3 available gives "1.2  →  1.3".
    const std::string installed = versions.installed ? base::unicode::isolate_bidi(*versions.installed)
                                                     : i18n::render(Msg::text("unknown version"), lang);
    return installed + "  \xE2\x86\x92  " + base::unicode::isolate_bidi(versions.available);
}

bool popular_matches(const AppEntry& entry, std::string_view needle, i18n::Lang lang) {
    return common::holds(entry.name, needle) || common::holds(text_or_literal(entry.detail, lang), needle);
}

globals::AppRowData row_data(const AppEntry& entry, std::size_t index, bool first, i18n::Lang lang,
                             const IconMap& icons) {
    globals::AppRowData row;
    const std::string action = i18n::render(entry.action, lang);
    // The name is one line, as a startup program's is: its line breaks and controls show as marks.
    const std::string name = base::unicode::single_line(base::unicode::isolate_bidi(entry.name));
    row.action = qt(action);
    // The label takes the name as it came, which the message marks once.
    row.actionLabel = qt(base::unicode::single_line(i18n::render(
        Msg::text("{action} {app}").set_msg("action", entry.action).set_str("app", entry.name), lang)));
    row.name = qt(name);
    row.detail = qt(text_or_literal(entry.detail, lang));
    row.note = qt(render_or_empty(entry.note, lang));
    row.status = qt(render_or_empty(entry.label, lang));
    // The entry's tone counts only together with a label. Without one the row says "note",
    // whatever tone an earlier label left behind.
    row.tone = qt(std::string(tone_name(entry.label ? entry.tone : RowTone::Note)));
    row.letter = common::initial_letter(entry.name);
    row.hue = common::name_hue(entry.name);
    row.index = static_cast<int>(index);
    row.hasAction = entry.action_enabled;
    row.errorDetails = entry.error_details;
    row.divider = !first;
    // The letter and hue above are filled either way, so a row whose picture hasn't arrived still
    // has its tile.
    if (const auto found = icons.find(entry.id); found != icons.end()) {
        row.hasIcon = true;
        row.icon = found->second;
    }
    return row;
}

QList<globals::AppRowData> shown_rows(const AppsCell& cell, AppList list, i18n::Lang lang,
                                      const IconMap& icons) {
    const std::string needle = common::needle_of(cell.query);
    const std::vector<AppEntry>& entries = rows_of(cell, list);
    QList<globals::AppRowData> rows;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const AppEntry& entry = entries[i];
        const bool shown = list == AppList::Updates ? !entry.collapsed : popular_matches(entry, needle, lang);
        // The row keeps i, its place in the full list, because the page's actions look entries up
        // by it. If only entries 2 and 5 match, the rows carry 2 and 5, and the first has no
        // divider since the list is still empty when it is built.
        if (shown) rows.append(row_data(entry, i, rows.isEmpty(), lang, icons));
    }
    return rows;
}

} // namespace kes::ui::bridge::apps

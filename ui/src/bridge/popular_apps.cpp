/*
 * Builds the rows for the fixed kPopularApps list and puts them into the page's model. The rows
 * hold their texts as messages, which are rendered only in popular_row_data, so the same rows can
 * be written again in another language.
 */
#include "popular_apps.h"

namespace kes::ui::window {

namespace {

QString qt(const i18n::Msg& msg, i18n::Lang lang) {
    return QString::fromStdString(i18n::render(msg, lang));
}

} // namespace

std::vector<PopularAppRow> popular_app_rows() {
    std::vector<PopularAppRow> rows;
    for (const PopularApp& app : kPopularApps) {
        // The values go by field order: the empty third one is the detail, and the label is left
        // out, so it starts with no value.
        rows.push_back({std::string(app.name),
                        std::string(app.package_id),
                        {},
                        i18n::Msg::text(std::string(app.description)),
                        i18n::Msg::text("Install"),
                        i18n::Msg::text("Checking…")});
    }
    return rows;
}

globals::AppRowData popular_row_data(const PopularAppRow& row, int index, i18n::Lang lang) {
    globals::AppRowData data;
    data.name = QString::fromStdString(row.name);
    data.detail = QString::fromStdString(row.detail);
    data.status = qt(row.status, lang);
    data.actionLabel = qt(row.button, lang);
    if (row.label) data.note = qt(*row.label, lang);
    data.index = index;
    data.hasAction = true;
    return data;
}

void write_popular_apps(globals::AppsBridge& bridge, const std::vector<PopularAppRow>& rows,
                        i18n::Lang lang) {
    QList<globals::AppRowData> shown;
    for (std::size_t i = 0; i < rows.size(); ++i)
        shown.append(popular_row_data(rows[i], static_cast<int>(i), lang));
    // The index is the only thing that marks two rows as the same one, so a changed status or
    // button text still counts as the same row.
    bridge.popularAppsRows().update_rows(shown,
                                         [](const auto& a, const auto& b) { return a.index == b.index; });
}

} // namespace kes::ui::window

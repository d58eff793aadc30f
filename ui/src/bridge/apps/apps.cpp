#include "bridge/apps/apps.h"

#include <QTimer>

#include "appicons/download.h"
#include "appicons/http_fetch.h"
#include "appicons/installed.h"
#include "base/unicode.h"
#include "bridge/apps/popular_apps.h"
#include "bridge/common/picture.h"
#include "jobs/icon_batch.h"
#include "shell/diagnostics.h"

namespace kes::ui::bridge::apps {

namespace {

using i18n::Msg;
using kes::bridge::apps::InstallOutcome;

constexpr const char* kStorePage = "ms-windows-store://pdp/?productid=9NBLGGH4NNS1";
constexpr const char* kCopyHint = "Stays on this PC until you paste it somewhere";

std::shared_ptr<AppsPageState>& slot() {
    thread_local std::shared_ptr<AppsPageState> state;
    return state;
}

QString rendered(const Msg& msg, i18n::Lang lang) {
    return QString::fromStdString(i18n::render(msg, lang));
}

// Another page's change runs; this page's own running row does not count.
bool busy(const AppsPageState& state) {
    const std::size_t own = state.cell.running ? 1 : 0;
    return state.shell->tasks->registry()->another_change_running(own);
}

std::optional<winget::ListedRows<kes::bridge::apps::UpdateRow>>
rows_or_error(const std::optional<kes::bridge::apps::Listing>& listing, std::optional<Msg>& error) {
    if (!listing) return winget::ListedRows<kes::bridge::apps::UpdateRow>{};
    if (!listing->ok()) {
        error = listing->error().text;
        return std::nullopt;
    }
    return listing->value();
}

double scale_factor(const AppsPageState& state) {
    const QQuickWindow* window = state.shell->window.window;
    return window ? window->devicePixelRatio() : 1.0;
}

void start_installed_icons(AppsPageState& state) {
    std::vector<appicons::AppRow> rows;
    for (const AppEntry& entry : state.cell.updates)
        rows.emplace_back(entry.name, entry.id);
    const std::uint64_t generation = state.cell.scan_generation;
    jobs::start_installed_icons(
        *state.shell->tasks, state.shell->ctx.registry, std::move(rows),
        appicons::icon_size_for_scale(scale_factor(state)),
        [generation](IconJobOutcome outcome) { on_installed_icons(std::move(outcome), generation); });
}

// Each new picture goes into the window's image store; the map keeps the source that shows it.
void store_icons(const AppsPageState& state, IconMap& map,
                 const std::map<std::string, appicons::RgbaIcon>& icons) {
    globals::SharedGlobals* shared = state.shell->window.globals;
    if (!shared) return;
    for (const auto& [id, icon] : icons) {
        const QImage image = common::picture(icon);
        if (!image.isNull()) map[id] = shared->images->put(image);
    }
}

// Every popular app with an icon address has its icon among those received.
bool every_maker_icon(const std::map<std::string, appicons::RgbaIcon>& icons) {
    for (const PopularApp& app : kPopularApps)
        if (appicons::icon_url_for(app.package_id) && !icons.contains(std::string(app.package_id)))
            return false;
    return true;
}

} // namespace

void install(const std::shared_ptr<shell::Shell>& shell, kes::bridge::apps::RunnerFactory runner_factory,
             std::shared_ptr<appicons::HttpFetch> icon_client) {
    auto state = std::make_shared<AppsPageState>();
    state->shell = shell;
    state->runner_factory = std::move(runner_factory);
    state->icon_client = std::move(icon_client);
    state->cell = new_cell();
    slot() = state;
    globals::AppsBridge& bridge = shell::guard(*shell).globals->appsBridge;
    bridge.installCheckUpdates([] { on_check_updates(); });
    bridge.installCopyDetails([] { return on_copy_details(); });
    bridge.installInstallRow([](int index) { on_install_row(index); });
    bridge.installOpenDataFolder([shell] { shell::diagnostics::open_data_folder(*shell); });
    bridge.installOpenStorePage([] { on_open_store_page(); });
    bridge.installSearchChanged([](const QString& text) { on_search_changed(text); });
    bridge.installShowAllUpdates([] { on_show_all_updates(); });
    bridge.installUpdateRow([](int index) { on_update_row(index); });
    bridge.installUpdateAll([] { on_update_all(); });
    shell::add_language_hook(*shell, [](i18n::Lang) { on_language_changed(); });
    shell::add_page_hook(*shell, shell::Page::Apps, [] { start_maker_icons(); });
    refresh_page(*state);
}

std::shared_ptr<AppsPageState> current() {
    return slot();
}

void refresh_page(AppsPageState& state) {
    globals::SharedGlobals* shared = state.shell->window.globals;
    if (!shared) return;
    const i18n::Lang lang = state.shell->current_language;
    const AppsCell& cell = state.cell;
    QList<globals::AppRowData> updates = shown_rows(cell, AppList::Updates, lang, state.installed_icons);
    QList<globals::AppRowData> popular = shown_rows(cell, AppList::Popular, lang, state.maker_icons);
    const Msg hint = Msg::text(kCopyHint);
    globals::AppsBridge& bridge = shared->appsBridge;
    bridge.writeShowInstallerNotice(cell.installer_missing);
    bridge.writePageNote(rendered(cell.page_status, lang));
    bridge.writePageNoteTone(QString::fromStdString(std::string(tone_name(cell.page_tone))));
    bridge.writeShowCheckBar(cell.installer_available);
    bridge.writeCheckEnabled(cell.idle);
    bridge.writeShowUpdateAll(cell.update_all_shown);
    bridge.writeUpdateAllEnabled(cell.update_all_enabled);
    bridge.writeShowError(cell.error_shown);
    bridge.writeShowUpdates(!cell.updates.empty());
    bridge.writeShowAllLabel(
        rendered(Msg::text("Show all {n} updates").set_u64("n", cell.updates.size()), lang));
    bridge.writeShowAllLink(cell.show_all_shown);
    bridge.writeShowPopular(!popular.isEmpty());
    bridge.writeEmptyText(rendered(
        Msg::text("No apps match “{text}”.").set_str("text", base::unicode::trim(cell.query)), lang));
    bridge.writeShowEmptyNote(popular.isEmpty());
    bridge.writeCopyHint(rendered(hint, lang));
    bridge.writeCheckLabel(rendered(Msg::text("Check for updates"), lang));
    bridge.writeUpdateAllLabel(rendered(Msg::text("Update all"), lang));
    bridge.writeCopyNote(rendered(Msg::text("Copied. {note}.").set_msg("note", hint), lang));
    // A row is its entry's place in the bridge's full list: rows a search or "Show all" keeps stay.
    const auto entry_of = [](const globals::AppRowData& row) { return row.index; };
    bridge.updatesRows().merge_rows(updates, entry_of);
    bridge.popularAppsRows().merge_rows(popular, entry_of);
}

void on_check_updates() {
    if (const auto state = current()) spawn_scan(*state);
}

void on_install_row(int index) {
    queue_row_action(AppList::Popular, index);
}

void on_update_row(int index) {
    queue_row_action(AppList::Updates, index);
}

void on_update_all() {
    const auto state = current();
    if (!state) return;
    enqueue_all_updates(state->cell, busy(*state));
    refresh_page(*state);
    run_queue(*state);
}

void on_show_all_updates() {
    const auto state = current();
    if (!state) return;
    show_all_updates(state->cell);
    refresh_page(*state);
}

void on_search_changed(const QString& text) {
    const auto state = current();
    if (!state) return;
    state->cell.query = text.toStdString();
    refresh_page(*state);
}

void on_open_store_page() {
    if (const auto state = current()) shell::diagnostics::on_open_link(*state->shell, kStorePage);
}

bool on_copy_details() {
    const auto state = current();
    return state && shell::diagnostics::copy_details_to_clipboard(*state->shell);
}

void on_language_changed() {
    if (const auto state = current()) refresh_page(*state);
}

void start_maker_icons() {
    const auto state = current();
    if (!state) return;
    if (!state->cell.first_scan_requested) {
        state->cell.first_scan_requested = true;
        spawn_scan(*state);
    }
    if (state->maker_icons_requested) return;
    state->maker_icons_requested = true;
    std::vector<std::string> ids;
    for (const PopularApp& app : kPopularApps)
        ids.emplace_back(app.package_id);
    const Ctx& ctx = state->shell->ctx;
    appicons::IconFetchContext context{ctx.data_dir + "\\icons", ctx.clock,
                                       state->icon_client ? state->icon_client
                                                          : kes::appicons::make_http_fetch()};
    jobs::start_maker_icons(*state->shell->tasks, std::move(ids), jobs::make_worker(std::move(context)),
                            [](IconJobOutcome outcome) { on_maker_icons(std::move(outcome)); });
}

void spawn_scan(AppsPageState& state) {
    if (!begin_scan(state.cell)) return;
    refresh_page(state);
    const std::uint64_t generation = state.cell.scan_generation;
    QTimer::singleShot(state.long_scan, [generation] { on_long_scan(generation); });
    jobs::start_apps_scan(
        *state.shell->tasks, state.runner_factory,
        [](jobs::JobOutcome<jobs::AppsScan> outcome) { on_scan_result(std::move(outcome)); });
}

void queue_row_action(AppList list, int index) {
    const auto state = current();
    if (!state || index < 0) return;
    enqueue_row(state->cell, list, static_cast<std::size_t>(index), busy(*state));
    refresh_page(*state);
    run_queue(*state);
}

void run_queue(AppsPageState& state) {
    const std::optional<RowStart> start = start_next_row(state.cell);
    refresh_page(state);
    if (!start) return;
    const RowRef row = start->row;
    // A thread that cannot start comes back as an error outcome, so the row fails and the queue goes on.
    jobs::start_row_job(
        *state.shell->tasks, state.runner_factory, {start->id, start->source, row.first == AppList::Popular},
        [row](jobs::JobOutcome<InstallOutcome> outcome) { on_row_job_finished(std::move(outcome), row); });
}

ScanOutcome scan_outcome(const jobs::JobOutcome<jobs::AppsScan>& outcome) {
    if (!outcome.is_ok()) return ScanFailed{};
    const jobs::AppsScan& scan = outcome.value();
    Listed listed;
    if (scan.check_error) {
        // Nothing could be checked, neither the updates nor the popular apps.
        listed.list_error = listed.upgrade_error = scan.check_error;
        return listed;
    }
    if (!scan.version) return InstallerMissing{};
    if (auto rows = rows_or_error(scan.installed, listed.list_error)) {
        listed.installed = std::move(rows->rows);
        listed.installed_rest_unread = rows->rest_unread;
    }
    if (auto rows = rows_or_error(scan.updates, listed.upgrade_error)) {
        listed.upgrades = std::move(rows->rows);
        listed.upgrades_rest_unread = rows->rest_unread;
    }
    return listed;
}

void on_scan_result(jobs::JobOutcome<jobs::AppsScan> outcome) {
    const auto state = current();
    if (!state) return;
    apply_scan(state->cell, scan_outcome(outcome));
    refresh_page(*state);
    if (!state->cell.updates.empty()) start_installed_icons(*state);
}

void on_long_scan(std::uint64_t generation) {
    const auto state = current();
    if (!state) return;
    note_long_scan(state->cell, generation);
    refresh_page(*state);
}

void on_row_job_finished(jobs::JobOutcome<InstallOutcome> outcome, RowRef row) {
    const auto state = current();
    if (!state) return;
    if (outcome.is_ok()) {
        apply_row_outcome(state->cell, row.first, row.second,
                          {outcome.value().message, outcome.value().succeeded});
    } else {
        apply_row_failure(state->cell, row.first, row.second);
    }
    refresh_page(*state);
    run_queue(*state);
}

void on_maker_icons(IconJobOutcome outcome) {
    const auto state = current();
    if (!state) return;
    if (!outcome.is_ok() || outcome.value().empty()) {
        state->maker_icons_requested = false;
        return;
    }
    if (!every_maker_icon(outcome.value())) state->maker_icons_requested = false;
    store_icons(*state, state->maker_icons, outcome.value());
    refresh_page(*state);
}

void on_installed_icons(IconJobOutcome outcome, std::uint64_t generation) {
    const auto state = current();
    if (!state || !outcome.is_ok() || generation != state->cell.scan_generation) return;
    store_icons(*state, state->installed_icons, outcome.value());
    refresh_page(*state);
}

} // namespace kes::ui::bridge::apps

/*
 * Drives the Apps page from a button press to the text a user sees, and checks the rows, buttons
 * and notes in English and Portuguese. Presses go through the bridge, which changes a cell of page
 * state and starts jobs; the answers come back through the event loop, so a test presses, waits
 * with qWaitFor until the page has settled, then reads the rows. A scripted package manager stands
 * in for the real one: it holds its jobs until let_go, which gives a test time to look at the page
 * halfway. A few tests skip the bridge and feed results straight into the cell, and others run the
 * simulated winget through the real runner.
 */
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>

#include "bridge/apps/apps.h"
#include "bridge/apps/popular_apps.h"
#include "bridge/apps/service.h"
#include "bridge/apps/state.h"
#include "platform/folders.h"
#include "platform/linux/sim_state.h"
#include "shell/language.h"
#include "support/apps_world.h"
#include "support/hostile_names.h"
#include "support/log_capture.h"
#include "support/suites.h"
#include "system/proc.h"

// The fake package manager's world and the names it speaks in.
using namespace apps_world;
using apps_world::upgrades;

namespace {

// Keeps the order of the rows, so comparing the result with a QStringList checks the order and the
// number of rows as well as the names.
QStringList names(const QList<globals::AppRowData>& rows) {
    QStringList out;
    for (const auto& row : rows)
        out << row.name;
    return out;
}

// In the order the popular list shows them, since the search test compares whole lists and a
// QStringList comparison depends on order.
const QStringList kBrowsers = {"Mozilla Firefox", "Google Chrome", "Brave"};

// The process service with every time limit cut to most_seconds once that is set: a hung listing then
// ends within the test, the same way as at its real limit.
class ShortLimits final : public kes::system::proc::ProcessRunner {
public:
    using Cmd = kes::system::proc::Cmd;
    using Run = kes::Result<kes::system::proc::CapturedOutput, kes::system::proc::RunError>;

    // Shares ownership of the wrapped runner, so it lives as long as this wrapper does.
    explicit ShortLimits(std::shared_ptr<ProcessRunner> inner) : inner_(std::move(inner)) {}
    Run run_capture(const Cmd& cmd) override { return inner_->run_capture(cut(cmd)); }
    Run run_with_timeout(const Cmd& cmd, const kes::system::proc::OutputSink& sink) override {
        return inner_->run_with_timeout(cut(cmd), sink);
    }
    // Passed on uncut: most_seconds has no effect on commands run this way.
    kes::Result<void> run_simple(const Cmd& cmd) override { return inner_->run_simple(cmd); }

    // Atomic because a test changes it after the runner has been handed to the factory, when a job
    // on another thread may be reading it.
    std::atomic<std::uint64_t> most_seconds = 0; // none while 0

private:
    // Works on its own copy, so the caller's command keeps its real limit. With most_seconds at 5,
    // a limit of 240 seconds becomes 5, one of 3 seconds stays 3, and a command without a limit
    // still has none.
    Cmd cut(Cmd cmd) const {
        // Read once, so the value compared and the value put into the command are the same even if
        // the test changes it in between.
        const std::uint64_t most = most_seconds;
        if (most && cmd.timeout && cmd.timeout->seconds > most)
            cmd.timeout = kes::system::proc::TimeLimit{most, 0};
        return cmd;
    }
    std::shared_ptr<ProcessRunner> inner_;
};

// Gives the text of the captured records that are at exactly Warn level and contain the part, in
// the order they were logged. Records it reads and doesn't match are not handed back, so a second
// question about the same stretch of log needs its own capture.
QStringList warnings_with(std::string_view part) {
    QStringList found;
    for (const auto& record : LogCapture::instance().take())
        if (record.level == kes::base::logging::Level::Warn && record.message.find(part) != std::string::npos)
            found << QString::fromStdString(record.message);
    return found;
}

} // namespace

// Qt Test runs the private slots as tests in the order declared. A slot whose name ends in _data
// is not a test: it fills the table for the slot of the same name, which then runs once for each
// row and reads it with QFETCH. A renamed test needs its _data slot renamed too.
class AppsTest : public QObject {
    Q_OBJECT

private slots:
    // The update bars through a check, an update of everything and a failed or refused check: each
    // button can be pressed exactly while a press would do something, and "Update all" stays while
    // some listed update is not done.
    void the_update_bars_follow_the_page_state() {
        // The defaulted comparison checks all four flags at once. The order of the fields is the
        // order of the columns in the expected table below.
        struct Bars {
            bool check_shown, check_enabled, update_all_shown, update_all_enabled;
            bool operator==(const Bars&) const = default;
        };
        // The check button's enabled state is the cell's idle flag itself, so it goes off for a
        // running check and for a running or waiting row alike.
        const auto bars = [](const apps::AppsCell& cell) {
            return Bars{cell.installer_available, cell.idle, cell.update_all_shown, cell.update_all_enabled};
        };
        apps::Listed two;
        two.upgrades = {{"App One", "One.App", "1.0", "2.0", "winget"},
                        {"App Two", "Two.App", "3", "4", "winget"}};
        // The steps share one cell, and each starts from what the one before it left, so they
        // can't be reordered or run alone. The text of a step is the message shown when its flags
        // don't match.
        const std::pair<const char*, std::function<void(apps::AppsCell&)>> steps[] = {
            {"before any check", [](apps::AppsCell&) {}},
            {"a check runs", [](apps::AppsCell& c) { QVERIFY(apps::begin_scan(c)); }},
            {"two updates found", [&two](apps::AppsCell& c) { apps::apply_scan(c, two); }},
            {"both queued", [](apps::AppsCell& c) { apps::enqueue_all_updates(c, false); }},
            {"one running", [](apps::AppsCell& c) { QVERIFY(apps::start_next_row(c)); }},
            // As the bridge does, each end of a row goes on with the queue.
            {"one failed, the other running",
             [](apps::AppsCell& c) {
                 // The last value of an outcome says whether the row succeeded. Row 0 fails here,
                 // and row 1, still in the queue, is the one start_next_row then starts.
                 apps::apply_row_outcome(c, apps::AppList::Updates, 0, {std::nullopt, false});
                 QVERIFY(apps::start_next_row(c));
             }},
            {"the other done",
             [](apps::AppsCell& c) {
                 apps::apply_row_outcome(c, apps::AppList::Updates, 1, {std::nullopt, true});
                 // False means that nothing was left in the queue. The call is still needed: it is
                 // made after the last row too, and the next expected state is an idle page.
                 QVERIFY(!apps::start_next_row(c));
             }},
            {"the failed one again",
             [](apps::AppsCell& c) { apps::enqueue_row(c, apps::AppList::Updates, 0, false); }},
            {"running again", [](apps::AppsCell& c) { QVERIFY(apps::start_next_row(c)); }},
            {"every update done",
             [](apps::AppsCell& c) {
                 apps::apply_row_outcome(c, apps::AppList::Updates, 0, {std::nullopt, true});
                 QVERIFY(!apps::start_next_row(c));
             }},
            {"a check fails",
             [](apps::AppsCell& c) {
                 QVERIFY(apps::begin_scan(c));
                 apps::apply_scan(c, apps::ScanFailed{});
             }},
            {"App Installer missing",
             [](apps::AppsCell& c) {
                 QVERIFY(apps::begin_scan(c));
                 apps::apply_scan(c, apps::InstallerMissing{});
             }},
        };
        // Entry i belongs to step i. The sixth, {true, false, true, true}, is the subtle one: row
        // 1 still runs, so no check can start, but the failed row 0 can be queued again, so
        // "Update all" works. In the last entry the check bar is hidden although the cell is idle.
        const Bars expected[] = {
            {true, true, false, false}, {true, false, false, false}, {true, true, true, true},
            {true, false, true, false}, {true, false, true, false},  {true, false, true, true},
            {true, true, true, true},   {true, false, true, false},  {true, false, true, false},
            {true, true, false, false}, {true, true, false, false},  {false, true, false, false},
        };
        apps::AppsCell cell = apps::new_cell();
        // Checked before the loop, which uses one index for both tables.
        QCOMPARE(std::size(expected), std::size(steps));
        for (std::size_t i = 0; i < std::size(steps); ++i) {
            steps[i].second(cell);
            QVERIFY2(bars(cell) == expected[i], steps[i].first);
        }
    }

    // Before any check has answered, the rows come from the built-in table alone: same order, same
    // names, and an Install button even though it isn't known yet what is installed.
    void popular_rows_start_checking_in_both_languages() {
        AppsWorld w;
        QCOMPARE(w.popular().size(), qsizetype(16));
        for (int i = 0; i < 16; ++i) {
            const apps::PopularApp& app = apps::kPopularApps[std::size_t(i)];
            const globals::AppRowData& row = w.popular()[i];
            QCOMPARE(row.name, QString::fromUtf8(app.name.data(), qsizetype(app.name.size())));
            QCOMPARE(row.status, "Checking…");
            QCOMPARE(row.tone, "note");
            QCOMPARE(row.action, "Install");
            QCOMPARE(row.hasAction, true);
            QCOMPARE(row.index, i);
            // The divider is drawn above a row, so the first row has none.
            QCOMPARE(row.divider, i > 0);
        }
        QCOMPARE(w.popular()[0].actionLabel, "Install Mozilla Firefox");
        QCOMPARE(w.popular()[0].detail, "A fast web browser that puts privacy first.");
        // The letter follows the name as it is, so an app whose name starts with a digit shows
        // that digit.
        QCOMPARE(w.popular()[12].letter, "7");
        QCOMPARE(w.bridge().pageNote(), "Looking for updates…");
        QCOMPARE(w.bridge().showUpdates(), false);

        QAbstractItemModel& model = *w.bridge().popularApps();
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        w.language(Lang::PtBr);
        // A new language changes the texts of the rows in place: one dataChanged for each of the
        // 16 rows and no reset, which would make the view build its rows anew.
        QCOMPARE(resets.count(), 0);
        QCOMPARE(changed.count(), 16);
        QCOMPARE(w.popular()[6].detail, "Compre, baixe e jogue jogos de PC.");
        QCOMPARE(w.popular()[6].status, "Verificando…");
        QCOMPARE(w.popular()[6].action, "Instalar");
        QCOMPARE(w.bridge().pageNote(), "Procurando atualizações…");
    }

    // Seven is the first number above the six rows shown at first, and six the last that fits, so
    // the two rows stand on either side of the limit. One and none have wordings of their own.
    void a_scan_shows_six_updates_and_counts_them_all_data() {
        QTest::addColumn<int>("found");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("link");
        QTest::addColumn<QString>("status");
        QTest::newRow("seven") << 7 << 6 << true << "7 apps have a newer version.";
        QTest::newRow("six") << 6 << 6 << false << "6 apps have a newer version.";
        QTest::newRow("one") << 1 << 1 << false << "1 app has a newer version.";
        QTest::newRow("none") << 0 << 0 << false << "Everything is up to date.";
    }
    void a_scan_shows_six_updates_and_counts_them_all() {
        QFETCH(int, found);
        QFETCH(int, shown);
        QFETCH(bool, link);
        QFETCH(QString, status);
        AppsWorld w;
        w.scan(upgrades(found));
        QCOMPARE(w.updates().size(), qsizetype(shown));
        QCOMPARE(w.bridge().showAllLink(), link);
        // The label carries the full count even while the link itself is hidden.
        QCOMPARE(w.bridge().showAllLabel(), QString("Show all %1 updates").arg(found));
        QCOMPARE(w.bridge().pageNote(), status);
        // With nothing to update the note is good news and takes the "good" tone; otherwise it has
        // the neutral "status" tone.
        QCOMPARE(w.bridge().pageNoteTone(), found ? "status" : "good");
        QCOMPARE(w.bridge().showUpdates(), found > 0);
        QCOMPARE(w.bridge().showUpdateAll(), found > 0);
        QCOMPARE(w.bridge().checkEnabled(), true);
        if (found) QCOMPARE(w.updates()[0].detail, "1.1  →  2.0");
        // Lifts the limit of six: seven found go from six rows to seven and the link goes away.
        // With six or fewer the call changes nothing that is checked here.
        w.bridge().showAllUpdates();
        QCOMPARE(w.updates().size(), qsizetype(found));
        QCOMPARE(w.bridge().showAllLink(), false);
    }

    // An id or source goes back to the package manager as part of an upgrade command, so it has to
    // be whole and must not read as anything else: a cut id names no package, and a leading dash
    // would read as an option. An empty source is fine, an empty id is not.
    void rows_that_cannot_go_back_to_the_package_manager_are_not_updatable_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("updatable");
        QTest::newRow("plain") << "Maker.App"
                               << "winget" << true;
        QTest::newRow("no source") << "Maker.App"
                                   << "" << true;
        QTest::newRow("cut short") << "Maker.Ap…"
                                   << "winget" << false;
        QTest::newRow("empty id") << ""
                                  << "winget" << false;
        QTest::newRow("option id") << "--force"
                                   << "winget" << false;
        QTest::newRow("quote") << "Maker\"App"
                               << "winget" << false;
        QTest::newRow("control") << "Maker\tApp"
                                 << "winget" << false;
        QTest::newRow("option source") << "Maker.App"
                                       << "-s" << false;
    }
    // The odd row comes after a normal one, which shows that a row that can't be updated is still
    // counted and listed, and that "Update all" passes over it without stopping.
    void rows_that_cannot_go_back_to_the_package_manager_are_not_updatable() {
        QFETCH(QString, id);
        QFETCH(QString, source);
        QFETCH(bool, updatable);
        AppsWorld w;
        Rows rows = upgrades(1);
        rows.push_back({"Odd", id.toStdString(), "1.0", "2.0", source.toStdString()});
        w.scan(rows);
        QCOMPARE(w.bridge().pageNote(), "2 apps have a newer version.");
        const globals::AppRowData odd = w.updates()[1];
        QCOMPARE(odd.hasAction, updatable);
        QCOMPARE(odd.status, updatable ? "" : "Update it from the app itself");
        w.bridge().updateAll();
        // The script holds the first upgrade, so exactly one command has been seen at this point,
        // whether or not the odd row was queued behind it.
        QVERIFY(QTest::qWaitFor([&] { return w.script->seen().size() == 1; }));
        w.script->let_go();
        QVERIFY(QTest::qWaitFor([&] { return w.cell().idle && w.settled(); }));
        // Two commands when the odd row can be updated; otherwise only the one for Maker.App1, as
        // the odd row never reaches the package manager.
        QCOMPARE(w.script->seen().size(), std::size_t(updatable ? 2 : 1));
        QCOMPARE(w.script->seen()[0], "upgrade Maker.App1 winget");
        // A row that can't be updated from here stays counted: of two updates one is done, so the
        // note says one is left and not that all are done.
        QCOMPARE(w.bridge().pageNote(), updatable ? "All updates are done." : "1 app has a newer version.");
        QCOMPARE(w.updates()[1].status, updatable ? "Updated" : "Update it from the app itself");
    }

    // An override in a package name goes, so the name reads as its characters.
    void names_with_direction_controls_show_as_their_characters() {
        AppsWorld w;
        // U+202E makes the text after it run from right to left, so the first name would be drawn
        // as "document.exe". With the control dropped it reads in the order its characters have.
        w.scan({{"\u202Eexe.tnemucod", "Maker.Odd", "1.0", "2.0", "winget"}, upgrades(1)[0]});
        const QString shown = QString("exe.tnemucod");
        QCOMPARE(w.updates()[0].name, shown);
        QCOMPARE(w.updates()[0].actionLabel, "Update " + shown);
        QCOMPARE(w.updates()[1].name, QString("App 1"));
        QCOMPARE(w.updates()[1].actionLabel, QString("Update App 1"));
        w.language(Lang::PtBr);
        QCOMPARE(w.updates()[0].actionLabel, "Atualizar " + shown);
    }

    // A package name is one line: its separators, line breaks and controls show as the marks naming them.
    void names_are_one_line() {
        AppsWorld w;
        // Covers the line and paragraph separators, the next-line control and the carriage return
        // and line feed pair. The pair becomes two marks, one for each character, and a separator
        // at the very end is marked as well.
        w.scan({{"Line\u2028Sep App", "Maker.Line", "1.0", "2.0", "winget"},
                {"Next\u0085Line\r\nApp\u2029", "Maker.Next", "1.0", "2.0", "winget"}});
        QCOMPARE(w.updates()[0].name, QString("Line‹U+2028›Sep App"));
        QCOMPARE(w.updates()[0].actionLabel, QString("Update Line‹U+2028›Sep App"));
        QCOMPARE(w.updates()[1].name, QString("Next‹U+0085›Line‹U+000D›‹U+000A›App‹U+2029›"));
    }

    // Every mark begins with "‹", which a name's own "‹" shows as too, so no package reads as another's
    // marks; each name is marked once, in its row and in its button's label alike, and kept as it came.
    void each_name_shows_one_form_of_its_own() {
        const auto& cases = marked_names;
        // Four at a time: the page shows the first six updates.
        AppsWorld w;
        // Each pass reads four cases starting at first, so the number of cases has to be a
        // multiple of four. Each scan replaces the rows of the one before.
        for (std::size_t first = 0; first < std::size(cases); first += 4) {
            Rows rows;
            for (std::size_t i = first; i < first + 4; ++i)
                rows.push_back({cases[i].name, "Maker.App" + std::to_string(i), "1.0", "2.0", "winget"});
            w.scan(rows);
            QCOMPARE(w.updates().size(), qsizetype(4));
            for (std::size_t i = 0; i < 4; ++i) {
                const globals::AppRowData& row = w.updates()[qsizetype(i)];
                QCOMPARE(row.name, cases[first + i].shown);
                QCOMPARE(row.actionLabel, "Update " + cases[first + i].shown);
                // The cell keeps the name exactly as the package manager gave it. Marks are added
                // only on the way to the row, which is why a name isn't marked a second time when
                // the rows are built again.
                QCOMPARE(w.cell().updates[i].name, cases[first + i].name);
            }
        }
        w.language(Lang::PtBr);
        // The rows on the page are those of the last batch. With eight cases the batches start at
        // 0 and 4, so row 1 is case 4 + 1 = 5. More cases would need another number here.
        QCOMPARE(w.updates()[1].actionLabel, "Atualizar " + cases[5].shown);
    }

    void an_unknown_installed_version_reads_as_such_in_both_languages() {
        AppsWorld w;
        // The word UNKNOWN and an empty version are two forms of the same answer, and both show as
        // the same words on the page.
        w.scan({{"App", "Maker.App", "UNKNOWN", "1.2.3", "winget"},
                {"Other", "Maker.Other", "", "4", "winget"}});
        QCOMPARE(w.updates()[0].detail, "unknown version  →  1.2.3");
        QCOMPARE(w.updates()[1].detail, "unknown version  →  4");
        w.language(Lang::PtBr);
        QCOMPARE(w.updates()[0].detail, "versão desconhecida  →  1.2.3");
        QCOMPARE(w.updates()[0].action, "Atualizar");
    }

    // The package manager may cut a long id and end it with "…". Such an id still counts when
    // enough of it is left: the 13 characters of "Mozilla.Firef" are enough to mean
    // Mozilla.Firefox, while the three of "Moz" are not. Upper and lower case don't matter.
    void the_installed_list_marks_popular_apps_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("installed");
        QTest::newRow("exact, other case") << "MOZILLA.FIREFOX" << true;
        QTest::newRow("cut after 13") << "Mozilla.Firef…" << true;
        QTest::newRow("cut after 3") << "Moz…" << false;
        QTest::newRow("another app") << "Mozilla.Thunderbird" << false;
    }
    void the_installed_list_marks_popular_apps() {
        QFETCH(QString, entry);
        QFETCH(bool, installed);
        AppsWorld w;
        // The first argument is the list of updates, empty here; the second is the list of
        // installed apps, which is the one the popular rows are marked from.
        w.scan({}, Listing(Rows{{"Firefox", entry.toStdString(), "1", "", "winget"}}));
        const globals::AppRowData firefox = w.popular()[0];
        QCOMPARE(firefox.status, installed ? "Installed" : "");
        QCOMPARE(firefox.tone, installed ? "good" : "note");
        QCOMPARE(firefox.hasAction, !installed);
        // The installed list was read in full and doesn't hold this app, so it is known not to be
        // installed: no status, and an Install button.
        QCOMPARE(w.popular()[1].status, "");
        QCOMPARE(w.popular()[1].hasAction, true);
    }

    // An install made from this page is remembered in the cell, apart from what the installed list
    // says, so a later list that can't be read doesn't take it back.
    void an_app_installed_here_stays_installed_when_the_list_fails() {
        AppsWorld w;
        w.scan({});
        w.script->let_go();
        w.bridge().installRow(1);
        QVERIFY(QTest::qWaitFor([&] { return w.popular()[1].status == "Installed"; }));
        QVERIFY(QTest::qWaitFor([&] { return w.settled(); }));
        // Ids are kept in lower case here, although the install command names the package as
        // Google.Chrome. A lookup has to use the lower-case form.
        QVERIFY(w.cell().installed_ids.contains("google.chrome"));
        w.scan({}, kes::fail(Msg::text("Windows' app installer didn't answer as expected.")));
        QCOMPARE(w.popular()[1].status, "Installed");
        // Nothing was remembered for this app and the list failed, so whether it is installed is
        // unknown. It says so, and keeps its button.
        QCOMPARE(w.popular()[0].status, "Couldn't check");
        QCOMPARE(w.popular()[0].hasAction, true);
    }

    // One, several and no failures each have their own closing note. In the last case the failures
    // are the first and third rows, so a success in between doesn't hide either.
    void the_queue_runs_one_row_at_a_time_and_sums_up_data() {
        QTest::addColumn<QStringList>("failing");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("tone");
        QTest::newRow("all work") << QStringList{} << "All updates are done."
                                  << "good";
        QTest::newRow("one fails") << QStringList{"Maker.App2"}
                                   << "1 app couldn't be updated. See the reason next to it."
                                   << "warn";
        QTest::newRow("two fail") << QStringList{"Maker.App1", "Maker.App3"}
                                  << "2 apps couldn't be updated. See the reason next to each one."
                                  << "warn";
    }
    void the_queue_runs_one_row_at_a_time_and_sums_up() {
        QFETCH(QStringList, failing);
        QFETCH(QString, note);
        QFETCH(QString, tone);
        AppsWorld w;
        // Outcomes are set by package id before anything is started; an id without an entry
        // succeeds.
        for (const QString& id : failing)
            w.script->outcomes[id.toStdString()] = {false, 1, Msg::text("No internet connection.")};
        w.scan(upgrades(3));
        w.bridge().updateAll();
        // The first upgrade is now running and held by the script, so the next checks see the
        // queue at a standstill with one row running and two waiting.
        QVERIFY(QTest::qWaitFor([&] { return w.script->seen().size() == 1; }));
        QCOMPARE(w.updates()[0].status, "Updating…");
        QCOMPARE(w.updates()[0].tone, "warn");
        QCOMPARE(w.updates()[1].status, "Waiting");
        QCOMPARE(w.updates()[2].status, "Waiting");
        QCOMPARE(w.bridge().checkEnabled(), false);
        // Only the running row counts as a change in the registry; the waiting ones are known to
        // the cell alone.
        QCOMPARE(w.world.shell->tasks->registry()->changes_running(), std::size_t(1));
        // The scan and a second press wait for the queue.
        w.bridge().checkUpdates();
        // The press on the check button did nothing, because the page isn't idle.
        QCOMPARE(w.cell().scanning, false);
        w.bridge().updateRow(1);
        // Row 1 was already waiting and isn't added twice. The queue holds rows 1 and 2; row 0
        // left it when it started.
        QCOMPARE(w.cell().queue.size(), std::size_t(2));
        w.script->let_go();
        QVERIFY(QTest::qWaitFor([&] { return w.cell().idle && w.settled(); }));
        // The highest number of jobs the script ever saw at once, which proves that the rows ran
        // one after another and didn't merely finish in order.
        QCOMPARE(w.script->most_running, 1);
        QCOMPARE(w.script->seen(),
                 (std::vector<std::string>{"upgrade Maker.App1 winget", "upgrade Maker.App2 winget",
                                           "upgrade Maker.App3 winget"}));
        QCOMPARE(w.bridge().pageNote(), note);
        QCOMPARE(w.bridge().pageNoteTone(), tone);
        for (const auto& row : w.updates()) {
            // Row indexes start at 0 and the package names at 1, so row 0 is Maker.App1.
            const bool failed = failing.contains(QString("Maker.App%1").arg(row.index + 1));
            QCOMPARE(row.status, failed ? "Couldn't update" : "Updated");
            QCOMPARE(row.note, failed ? "No internet connection." : "");
            QCOMPARE(row.action, failed ? "Try again" : "Update");
            // A finished row loses its button; a failed one keeps it, now as "Try again".
            QCOMPARE(row.hasAction, failed);
        }
        // Failed rows are still not done, so "Update all" stays and can be pressed to run them
        // again.
        QCOMPARE(w.bridge().showUpdateAll(), !failing.isEmpty());
        QCOMPARE(w.bridge().updateAllEnabled(), !failing.isEmpty());
    }

    void the_count_of_newer_versions_follows_the_rows_as_they_are_updated() {
        AppsWorld w;
        // Released before the first press, so the script doesn't hold any of the four upgrades.
        w.script->let_go();
        w.scan(upgrades(4));
        const QString left[] = {"3 apps have a newer version.", "2 apps have a newer version.",
                                "1 app has a newer version.", "All updates are done."};
        for (int row = 0; row < 4; ++row) {
            w.bridge().updateRow(row);
            QVERIFY(QTest::qWaitFor([&] { return w.cell().idle && w.settled(); }));
            QCOMPARE(w.updates()[row].status, "Updated");
            // The count falls without a new check: 4 found, then 3, 2 and 1 left, and after the
            // last row the closing note in place of a zero.
            QCOMPARE(w.bridge().pageNote(), left[row]);
            QCOMPARE(w.bridge().pageNoteTone(), row < 3 ? "status" : "good");
        }
        // The note is kept as a message and not as finished text, so a change of language after
        // the work is done translates it too.
        w.language(Lang::PtBr);
        QCOMPARE(w.bridge().pageNote(), "Todas as atualizações foram concluídas.");
    }

    void a_check_past_its_minute_stops_promising_one() {
        AppsWorld w;
        w.script->hold_listing = true;
        // With a limit of zero, the "minute" is over as soon as the event loop runs. It has to be
        // set before the check starts.
        apps::current()->long_scan = std::chrono::milliseconds(0);
        w.bridge().checkUpdates();
        // Nothing has gone through the event loop since the press, so the first wording still
        // stands here; the wait below lets it change.
        QCOMPARE(w.bridge().pageNote(), "Looking for updates… this can take up to a minute.");
        QVERIFY(QTest::qWaitFor([&] { return w.bridge().pageNote() == "Looking for updates…"; }));
        QCOMPARE(w.bridge().pageNoteTone(), "status");
        w.language(Lang::PtBr);
        QCOMPARE(w.bridge().pageNote(), "Procurando atualizações…");
        w.script->let_go();
        QVERIFY(QTest::qWaitFor([&] { return !w.cell().scanning && w.settled(); }));
        // The held listing had no updates in it, and the answer replaces the waiting note in the
        // language chosen meanwhile.
        QCOMPARE(w.bridge().pageNote(), "Tudo está atualizado.");
    }

    // A listing longer than the package manager's bound shows the rows read and says the rest were not
    // read; a popular app missing from a cut installed list is not known to be missing.
    void a_listing_past_the_bound_shows_its_rows_and_says_the_rest_were_not_read() {
        const QString note =
            "Only the first 10,000 apps of Windows' app installer's list were read; the rest "
            "weren't.";
        const struct {
            const char* name;
            int updates;
            QString shown;
        } cases[] = {
            {"updates read", 2, "2 apps have a newer version. " + note},
            {"none among those read", 0, "None of the apps read has a newer version. " + note},
        };
        for (const auto& c : cases) {
            AppsWorld w;
            // The flag after the rows says that the list was cut at the bound, so an app that
            // isn't in it may still be installed. Firefox is among the rows read; Chrome is not.
            const Listing installed(kes::winget::ListedRows<UpdateRow>(
                Rows{{"Firefox", "Mozilla.Firefox", "1", "", "winget"}}, true));
            // The last argument marks the list of updates as cut in the same way.
            w.scan(upgrades(c.updates), installed, true);
            // With a cut list and no updates, the note speaks only of the apps that were read.
            // "Everything is up to date" would claim more than is known.
            QCOMPARE(w.bridge().pageNote(), c.shown);
            QCOMPARE(w.bridge().pageNoteTone(), "warn");
            QCOMPARE(w.updates().size(), c.updates);
            QCOMPARE(w.popular()[0].status, "Installed");
            // Missing from a list that was cut, so the row says it couldn't check. The same
            // absence from a full list leaves the status empty.
            QCOMPARE(w.popular()[1].status, "Couldn't check");
        }
        AppsWorld w;
        w.language(Lang::PtBr);
        w.scan(upgrades(1), Listing(Rows{}), true);
        QCOMPARE(w.bridge().pageNote(),
                 "1 aplicativo tem uma versão mais nova. Só os primeiros 10.000 aplicativos da "
                 "lista do instalador de aplicativos do Windows foram lidos; o resto não foi.");
    }

    // While a check runs, the updates the last one found stay shown without their buttons, and a popular
    // app known not to be installed can still be installed; a check that lists again replaces them.
    void a_check_keeps_what_the_last_one_found_and_popular_apps_stay_installable() {
        AppsWorld w;
        w.scan(upgrades(2), Listing(Rows{{"Firefox", "Mozilla.Firefox", "1", "", "winget"}}));
        // Set before the press, so the check stays open while the page is looked at and pressed
        // below.
        w.script->hold_listing = true;
        w.bridge().checkUpdates();
        QVERIFY(w.cell().scanning);
        QCOMPARE(names(w.updates()), (QStringList{"App 1", "App 2"}));
        QCOMPARE(w.updates()[0].hasAction, false);
        QCOMPARE(w.bridge().updateAllEnabled(), false);
        QCOMPARE(w.popular()[0].status, "Installed");
        QCOMPARE(w.popular()[1].status, "");
        QCOMPARE(w.popular()[1].hasAction, true);

        w.bridge().updateRow(0);
        // An update pressed during a check is ignored: the rows may be about to be replaced, and
        // the press leaves no trace on the row.
        QCOMPARE(w.updates()[0].status, "");
        w.bridge().installRow(1);
        QVERIFY(QTest::qWaitFor(
            [&] { return w.script->seen() == std::vector<std::string>{"install Google.Chrome"}; }));
        QCOMPARE(w.popular()[1].status, "Installing…");
        QCOMPARE(w.popular()[2].status, "");
        // Installs share the queue with updates, so a second one waits for the first even though
        // both were pressed during a check.
        w.bridge().installRow(2);
        QCOMPARE(w.popular()[2].status, "Waiting");

        w.script->let_go();
        QVERIFY(QTest::qWaitFor([&] { return !w.cell().scanning && w.cell().idle && w.settled(); }));
        QCOMPARE(w.popular()[1].status, "Installed");
        QCOMPARE(w.popular()[2].status, "Installed");
        QCOMPARE(w.script->seen(),
                 (std::vector<std::string>{"install Google.Chrome", "install Brave.Brave"}));
        // The new check found no updates, so the two rows it had kept on the page are gone, and
        // with them the "Update all" button.
        QCOMPARE(w.bridge().pageNote(), "Everything is up to date.");
        QCOMPARE(w.bridge().showUpdates(), false);
        QCOMPARE(w.bridge().showUpdateAll(), false);
    }

    // The first check, with a package manager that does not answer, leaves every popular app
    // "Checking…" and installable: an install runs meanwhile, only its own row loses its button, and the
    // check's answer still marks the rest.
    void popular_apps_are_installable_while_the_first_check_hangs() {
        AppsWorld w;
        w.script->hold_listing = true;
        // Showing the page is what starts the first check; no button is pressed.
        kes::ui::shell::show_page(*w.world.shell, kes::ui::shell::Page::Apps);
        QVERIFY(w.cell().scanning);
        for (const globals::AppRowData& row : w.popular()) {
            QCOMPARE(row.status, "Checking…");
            QCOMPARE(row.hasAction, true);
        }
        w.bridge().installRow(1);
        QVERIFY(QTest::qWaitFor(
            [&] { return w.script->seen() == std::vector<std::string>{"install Google.Chrome"}; }));
        QVERIFY(w.cell().scanning);
        QCOMPARE(w.popular()[1].status, "Installing…");
        QCOMPARE(w.popular()[1].hasAction, false);
        QCOMPARE(w.popular()[2].status, "Checking…");
        QCOMPARE(w.popular()[2].hasAction, true);
        w.script->let_go();
        QVERIFY(QTest::qWaitFor([&] { return !w.cell().scanning && w.cell().idle && w.settled(); }));
        QCOMPARE(w.popular()[1].status, "Installed");
        // The check's answer settles this row as not installed, while the row installed meanwhile
        // keeps "Installed" although the list didn't name it.
        QCOMPARE(w.popular()[2].status, "");
        QCOMPARE(w.popular()[2].hasAction, true);
    }

    // A check that fails keeps what the last good one found, every button as it was; a missing App
    // Installer takes the updates away, as nothing can update them.
    void a_failed_check_keeps_the_known_updates_data() {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QString>("note");
        const QStringList two = {"App 1", "App 2"};
        // The numbers choose how the check ends: 0 is a job that throws, 1 a job that ends well
        // but carries two failed listings, 2 the same with no version either.
        QTest::newRow("the job failed")
            << 0 << two << "Something went wrong while checking. Please try again.";
        QTest::newRow("the listing failed") << 1 << two
                                            << "Couldn't check for updates. Windows' app installer took too "
                                               "long to answer. Please try again.";
        QTest::newRow("no App Installer")
            << 2 << QStringList{}
            << "Can't check for updates or install apps without Windows' App Installer.";
    }
    void a_failed_check_keeps_the_known_updates() {
        QFETCH(int, outcome);
        QFETCH(QStringList, kept);
        QFETCH(QString, note);
        AppsWorld w;
        w.scan(upgrades(2));
        w.script->let_go();
        // One of the two rows is updated first, so the test also sees that a failed check keeps a
        // finished row as finished.
        w.bridge().updateRow(1);
        QVERIFY(QTest::qWaitFor([&] { return w.cell().idle && w.settled(); }));
        // Started on the cell directly and answered by hand below, so no package manager takes
        // part and the outcome is exactly the one built here.
        QVERIFY(apps::begin_scan(w.cell()));
        const Msg too_long = Msg::text("Windows' app installer took too long to answer. Please try again.");
        kes::jobs::AppsScan scan{std::string("v1.7"), Listing(kes::fail(too_long)),
                                 Listing(kes::fail(too_long))};
        // With no version and no check_error, the installer counts as missing, and that goes
        // before the errors in the two listings: the note is about App Installer and not about the
        // time it took.
        if (outcome == 2) scan.version.reset();
        apps::on_scan_result(outcome == 0 ? JobOutcome<kes::jobs::AppsScan>::panic("thrown")
                                          : JobOutcome<kes::jobs::AppsScan>::ok(scan));
        QCOMPARE(w.bridge().pageNote(), note);
        QCOMPARE(names(w.updates()), kept);
        // The last case leaves no rows to look at.
        if (kept.isEmpty()) return;
        QCOMPARE(w.updates()[0].hasAction, true);
        QCOMPARE(w.updates()[1].status, "Updated");
        QCOMPARE(w.updates()[1].hasAction, false);
        QCOMPARE(w.bridge().showUpdateAll(), true);
        QCOMPARE(w.bridge().updateAllEnabled(), true);
    }

    // The simulated package manager answers its version and then hangs: the check ends at the first
    // listing's limit with the failure text, keeping the updates the last good check found.
    void a_hung_package_manager_ends_the_check_at_its_first_limit() {
        AppsWorld w;
        // Wraps the world's own process runner. most_seconds is still 0, so the first check runs
        // with the real limits.
        const auto processes = std::make_shared<ShortLimits>(w.world.shell->ctx.runner);
        apps::current()->runner_factory = apps::make_winget_runner(processes);
        kes::platform::sim::read_state([](const kes::base::pyjson::JsonObject&) {});
        w.bridge().checkUpdates();
        QVERIFY(QTest::qWaitFor([&] { return !w.cell().scanning && w.settled(); }, 60000));
        QCOMPARE(w.bridge().pageNote(), "4 apps have a newer version.");
        const QStringList found = names(w.updates());
        // The hang is written into the simulated PC's state, which the next winget call reads. An
        // empty section gets its default contents first, so that hang_on is added to the usual
        // apps and doesn't stand alone.
        QVERIFY(kes::platform::sim::change_state([](kes::base::pyjson::JsonObject& state) {
            kes::base::pyjson::JsonObject& apps = kes::platform::sim::section(state, "apps");
            if (apps.entries.empty()) apps = kes::platform::sim::default_section("apps");
            apps.set("hang_on", *kes::base::pyjson::loads(R"(["list", "upgrade"])"));
            return true;
        }));
        // Set only now: the good check before it needed its full time, while the next one should
        // give up after 5 seconds.
        processes->most_seconds = 5;
        // The result is dropped on purpose. The call clears what the first check logged, so the
        // comparison at the end sees the second check alone.
        LogCapture::instance().take();

        w.bridge().checkUpdates();
        QVERIFY(w.cell().scanning);
        QCOMPARE(names(w.updates()), found);
        // Known from the good check as not installed, so its button stays during the hung one.
        QCOMPARE(w.popular()[1].hasAction, true);
        QVERIFY(QTest::qWaitFor([&] { return !w.cell().scanning && w.settled(); }, 60000));
        QCOMPARE(
            w.bridge().pageNote(),
            "Couldn't check for updates. Windows' app installer took too long to answer. Please try again.");
        QCOMPARE(w.bridge().pageNoteTone(), "bad");
        QCOMPARE(names(w.updates()), found);
        QCOMPARE(w.updates()[0].hasAction, true);
        QCOMPARE(w.popular()[0].status, "Installed");
        // A single warning shows that the check ended at its first listing and didn't go on to
        // wait for the second. It names 240 seconds although the process was stopped after 5,
        // because the limit is cut in a copy and the text comes from the uncut command.
        QCOMPARE(
            warnings_with("limit and was stopped"),
            QStringList{"winget list --accept-source-agreements --disable-interactivity didn't finish within "
                        "its 240-second limit and was stopped"});
    }

    // note_long_scan changes the note only if a check is running and it is the very one the timer
    // was set for. The three calls try a check that is over, an older check's number and the right
    // one.
    void a_late_minute_leaves_a_finished_or_newer_check_alone() {
        AppsWorld w;
        w.scan(upgrades(2));
        apps::note_long_scan(w.cell(), w.cell().scan_generation);
        QCOMPARE(w.bridge().pageNote(), "2 apps have a newer version.");
        QVERIFY(apps::begin_scan(w.cell()));
        apps::note_long_scan(w.cell(), w.cell().scan_generation - 1);
        // Rendered from the cell and not read from the bridge, as these calls change the cell
        // directly.
        QCOMPARE(kes::i18n::render(w.cell().page_status, Lang::En),
                 "Looking for updates… this can take up to a minute.");
        apps::note_long_scan(w.cell(), w.cell().scan_generation);
        QCOMPARE(kes::i18n::render(w.cell().page_status, Lang::En), "Looking for updates…");
    }

    void a_version_check_that_timed_out_is_a_failed_check_not_a_missing_installer_data() {
        QTest::addColumn<bool>("portuguese");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("label");
        QTest::newRow("English") << false
                                 << "Couldn't check for updates. Windows' app installer took too long to "
                                    "answer. Please try again."
                                 << "Couldn't check";
        // The reason is given to the check in English below, and the note still comes out in
        // Portuguese, so both the opening words and the reason are translated.
        QTest::newRow("Portuguese") << true
                                    << "Não foi possível procurar atualizações. O instalador de aplicativos "
                                       "do Windows demorou demais para responder. Tente de novo."
                                    << "Falha ao verificar";
    }
    void a_version_check_that_timed_out_is_a_failed_check_not_a_missing_installer() {
        QFETCH(bool, portuguese);
        QFETCH(QString, note);
        QFETCH(QString, label);
        AppsWorld w;
        if (portuguese) w.language(Lang::PtBr);
        kes::jobs::AppsScan scan;
        // No version is set here, just as when the installer is missing. The check_error alone
        // makes this a failed check, after which installing and checking again stay possible.
        scan.check_error = Msg::text("Windows' app installer took too long to answer. Please try again.");
        QVERIFY(apps::begin_scan(w.cell()));
        apps::on_scan_result(JobOutcome<kes::jobs::AppsScan>::ok(scan));
        QCOMPARE(w.bridge().pageNote(), note);
        QCOMPARE(w.bridge().pageNoteTone(), "bad");
        QCOMPARE(w.bridge().showInstallerNotice(), false);
        QCOMPARE(w.bridge().showCheckBar(), true);
        QCOMPARE(w.bridge().checkEnabled(), true);
        QCOMPARE(w.bridge().showUpdates(), false);
        QCOMPARE(w.popular()[0].status, label);
        QCOMPARE(w.popular()[0].hasAction, true);
    }

    void another_change_makes_a_press_busy() {
        AppsWorld w;
        w.scan(upgrades(2));
        const auto registry = w.world.shell->tasks->registry();
        // Puts a change into the registry by hand, with no job behind it, so it lasts exactly
        // until it is removed.
        const kes::jobs::JobId other = registry->add(kes::jobs::JobKind::Change);
        const QString busy = "Another change is still being made. Please try again in a moment.";
        w.bridge().updateRow(0);
        // A refused press on a row is explained next to that row. Its status stays empty and its
        // button stays, so the user can try again.
        QCOMPARE(w.updates()[0].note, busy);
        QCOMPARE(w.updates()[0].status, "");
        QCOMPARE(w.updates()[0].hasAction, true);
        w.bridge().installRow(2);
        QCOMPARE(w.popular()[2].note, busy);
        w.bridge().updateAll();
        // "Update all" belongs to no single row, so its refusal goes into the page's note.
        QCOMPARE(w.bridge().pageNote(), busy);
        QCOMPARE(w.bridge().pageNoteTone(), "warn");
        // A refused press isn't kept for later: nothing would start by itself once the other
        // change ends.
        QVERIFY(w.cell().queue.empty());
        registry->remove(other);
        w.bridge().updateRow(0);
        // The next press that is accepted also clears the old note.
        QCOMPARE(w.updates()[0].note, "");
        QCOMPARE(w.updates()[0].status, "Updating…");
    }

    void a_job_that_fails_as_a_whole_shows_the_error_panel() {
        AppsWorld w;
        // Makes the job itself throw, unlike an entry in outcomes, which is a proper answer that
        // says the update failed. Only a thrown job gives the row its error details.
        w.script->throws.insert("Maker.App1");
        w.script->let_go();
        w.scan(upgrades(2));
        w.bridge().updateAll();
        QVERIFY(QTest::qWaitFor([&] { return w.cell().idle && w.settled(); }));
        const globals::AppRowData row = w.updates()[0];
        QCOMPARE(row.status, "Couldn't update");
        QCOMPARE(row.tone, "bad");
        QCOMPARE(row.note, "Something went wrong. Please try again.");
        QCOMPARE(row.action, "Try again");
        QCOMPARE(row.actionLabel, "Try again App 1");
        QCOMPARE(row.errorDetails, true);
        // The error in the first row didn't stop the queue.
        QCOMPARE(w.updates()[1].status, "Updated");
        QCOMPARE(w.bridge().pageNote(), "1 app couldn't be updated. See the reason next to it.");
        w.script->throws.clear();
        w.bridge().updateRow(0);
        // The retry clears the details at once, before its job has ended.
        QCOMPARE(w.updates()[0].errorDetails, false);
        QVERIFY(QTest::qWaitFor([&] { return w.updates()[0].status == "Updated"; }));
        QVERIFY(QTest::qWaitFor([&] { return w.settled(); }));
        QCOMPARE(w.bridge().pageNote(), "All updates are done.");
    }

    void jobs_whose_thread_cannot_start_leave_nothing_waiting() {
        WorldOptions options;
        // Each attempt to start a thread fails. The starter is part of the world's options, so it
        // has to be given when the world is built.
        options.starter = [](std::size_t, std::function<void()>) -> kes::Result<void, std::string> {
            return kes::fail(std::string("no threads left"));
        };
        AppsWorld w(options);
        // Still gives its two rows, as this helper's result doesn't depend on the starter; the
        // jobs started by the presses below do.
        w.scan(upgrades(2));
        w.bridge().updateAll();
        QVERIFY(QTest::qWaitFor([&] { return w.cell().idle && w.settled(); }));
        QCOMPARE(w.updates()[0].status, "Couldn't update");
        QCOMPARE(w.updates()[1].status, "Couldn't update");
        // A job that never started ends like one that threw: the row fails with details and the
        // queue goes on, so the second row doesn't wait forever.
        QCOMPARE(w.updates()[1].errorDetails, true);
        QCOMPARE(w.bridge().pageNote(), "2 apps couldn't be updated. See the reason next to each one.");
        w.bridge().checkUpdates();
        // Even a check that can't start first shows as running; its failure arrives through the
        // event loop, which is why the next line waits.
        QCOMPARE(w.bridge().checkEnabled(), false);
        QVERIFY(QTest::qWaitFor([&] { return w.bridge().checkEnabled() && w.settled(); }));
        QCOMPARE(w.bridge().pageNote(), "Something went wrong while checking. Please try again.");
        QCOMPARE(w.bridge().pageNoteTone(), "bad");
        QCOMPARE(w.bridge().showError(), true);
        QCOMPARE(w.popular()[0].hasAction, true);
        // The earlier good scan already showed that this app isn't installed, and the failed check
        // doesn't take that knowledge away.
        QCOMPARE(w.popular()[0].status, "");
    }

    void the_search_filters_popular_apps_only_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("lang");
        QTest::addColumn<QStringList>("shown"); // empty: none; "all": the 16
        // The search looks in the name and in the description of the language shown, ignoring case
        // and outer blanks. "privacy" is a word of Firefox's English description, so it finds
        // nothing in Portuguese. A query of blanks alone is no query.
        QTest::newRow("browser in capitals") << "BROWSER" << 0 << kBrowsers;
        QTest::newRow("portuguese word in English") << "navegador" << 0 << QStringList{};
        QTest::newRow("portuguese word in Portuguese") << "navegador" << 1 << kBrowsers;
        QTest::newRow("name with blanks") << "  FIREFOX " << 0 << QStringList{"Mozilla Firefox"};
        QTest::newRow("english word in Portuguese") << "privacy" << 1 << QStringList{};
        QTest::newRow("blanks") << "   " << 0 << QStringList{"all"};
    }
    void the_search_filters_popular_apps_only() {
        QFETCH(QString, query);
        QFETCH(int, lang);
        QFETCH(QStringList, shown);
        AppsWorld w;
        w.scan(upgrades(2));
        w.language(lang ? Lang::PtBr : Lang::En);
        // The apps that still match keep their rows: the list is never replaced whole.
        QSignalSpy resets(w.bridge().popularApps(), &QAbstractItemModel::modelReset);
        w.bridge().searchChanged(query);
        QCOMPARE(resets.count(), 0);
        // The updates above are not searched, whatever the query.
        QCOMPARE(w.updates().size(), qsizetype(2));
        const bool all = shown == QStringList{"all"};
        QCOMPARE(w.popular().size(), all ? qsizetype(16) : shown.size());
        if (!all) QCOMPARE(names(w.popular()), shown);
        // Dividers follow the filtered list: whichever app comes first there has none.
        if (!w.popular().isEmpty()) QCOMPARE(w.popular()[0].divider, false);
        QCOMPARE(w.bridge().showEmptyNote(), shown.isEmpty());
        QCOMPARE(w.bridge().showPopular(), !shown.isEmpty());
        const QString empty = lang ? "Nenhum aplicativo corresponde a “%1”." : "No apps match “%1”.";
        // The text is kept up to date with the trimmed query even when the note is hidden, so it
        // is compared for all the rows of the table.
        QCOMPARE(w.bridge().emptyText(), empty.arg(query.trimmed()));
    }

    void a_change_of_one_row_replaces_that_row_only() {
        AppsWorld w;
        w.scan(upgrades(3));
        QAbstractItemModel& model = *w.bridge().updates();
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        w.bridge().updateRow(1);
        // Waits until the job has started, so the signals checked next include the change to
        // "Updating…".
        QVERIFY(QTest::qWaitFor([&] { return w.script->seen().size() == 1; }));
        QCOMPARE(resets.count(), 0);
        QVERIFY(changed.count() > 0);
        // The first argument of dataChanged is the top left index of the changed area, so its row
        // says which row was replaced.
        for (const auto& signal : changed)
            QCOMPARE(signal.at(0).toModelIndex().row(), 1);
        w.script->let_go();
        QVERIFY(QTest::qWaitFor([&] { return w.cell().idle && w.settled(); }));
        // A new check empties the list: its rows are removed, the model is never reset.
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        w.bridge().checkUpdates();
        QVERIFY(QTest::qWaitFor([&] { return !w.cell().scanning && w.settled(); }));
        QCOMPARE(w.updates().size(), qsizetype(0));
        QCOMPARE(resets.count(), 0);
        QVERIFY(!removed.isEmpty());
    }

    // Icons arrive after the scan that asked for them, possibly when another has already replaced
    // its rows. The scan's generation number goes with the request, and only icons carrying the
    // current number are used.
    void icon_results_follow_their_scan() {
        AppsWorld w;
        w.scan(upgrades(2));
        const std::uint64_t first = w.cell().scan_generation;
        // Two by two pixels of four bytes make 16 bytes. All of them are 0xff, so despite the
        // variable's name the picture is opaque white, which the last pixel checked below
        // confirms.
        const kes::appicons::RgbaIcon red{std::string(4 * 4, '\xff'), 2, 2};
        std::map<std::string, kes::appicons::RgbaIcon> icons{{"Maker.App2", red}};
        // A second scan with the same packages moves the generation on, so the ids match and only
        // the number can tell the first result is late.
        w.scan(upgrades(2));
        apps::on_installed_icons(apps::IconJobOutcome::ok(icons), first);
        QCOMPARE(w.updates()[1].hasIcon, false);
        apps::on_installed_icons(apps::IconJobOutcome::ok(icons), w.cell().scan_generation);
        QCOMPARE(w.updates()[1].hasIcon, true);
        // The icon map has no entry for Maker.App1, so its row stays without a picture and without
        // a source.
        QCOMPARE(w.updates()[0].hasIcon, false);
        QVERIFY(w.updates()[0].icon.isEmpty());
        // The row's source is the window's image store's, the one provider the window has.
        const QString source = w.updates()[1].icon;
        const QString prefix = QString("image://%1/").arg(globals::kImageProvider);
        QVERIFY2(source.startsWith(prefix), qPrintable(source));
        // What follows the prefix is the picture's key in the window's image store.
        const QImage picture = w.world.globals.images->image(source.mid(prefix.size()));
        QCOMPARE(picture.size(), QSize(2, 2));
        QCOMPARE(picture.pixelColor(1, 1), QColor(255, 255, 255, 255));
        // A refresh names the same picture again.
        w.bridge().searchChanged("x");
        // The search rebuilds the rows, and an unchanged source means the picture isn't taken for
        // a new one.
        QCOMPARE(w.updates()[1].icon, source);
    }

    void maker_icons_are_fetched_again_until_every_addressed_one_arrived_data() {
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<bool>("again");
        // This package has no icon address, so its absence doesn't count as something still to be
        // fetched.
        QTest::newRow("all but the one without an address") << QStringList{"Microsoft.PowerToys"} << false;
        QTest::newRow("one with an address missing") << QStringList{"Brave.Brave"} << true;
        QTest::newRow("none arrived") << QStringList{"all"} << true;
    }
    void maker_icons_are_fetched_again_until_every_addressed_one_arrived() {
        QFETCH(QStringList, missing);
        QFETCH(bool, again);
        AppsWorld w;
        // The page asks for icons itself when first shown. Waiting until it has settled keeps that
        // answer from arriving in the middle of the test.
        kes::ui::shell::show_page(*w.world.shell, kes::ui::shell::Page::Apps);
        QVERIFY(QTest::qWaitFor([&] { return w.settled(); }));
        QVERIFY(w.cell().first_scan_requested);
        const kes::appicons::RgbaIcon icon{std::string(4, '\x80'), 1, 1};
        std::map<std::string, kes::appicons::RgbaIcon> icons;
        for (const apps::PopularApp& app : apps::kPopularApps)
            if (!missing.contains(
                    QString::fromUtf8(app.package_id.data(), qsizetype(app.package_id.size()))) &&
                missing != QStringList{"all"})
                icons.emplace(app.package_id, icon);
        // Put the state back to a request under way, so the answer given next is the one that
        // decides whether the flag is cleared.
        apps::current()->maker_icons_requested = true;
        apps::on_maker_icons(apps::IconJobOutcome::ok(icons));
        // A cleared flag lets the icons be asked for again. It stays set only when every icon that
        // has an address arrived.
        QCOMPARE(apps::current()->maker_icons_requested, !again);
        QCOMPARE(w.popular()[0].hasIcon, missing != QStringList{"all"});
        // Row 2 is Brave, which is the app left out in the second case; the icons that did arrive
        // are shown all the same.
        QCOMPARE(w.popular()[2].hasIcon, missing.isEmpty() || missing == QStringList{"Microsoft.PowerToys"});
    }

    void copy_details_answers_whether_the_clipboard_took_it() {
        for (const bool takes : {true, false}) {
            AppsWorld w;
            std::string copied;
            // Stands in for the system clipboard: it notes the text and answers as told, so a
            // refusal can be tried too.
            w.world.shell->clipboard_write = [&](const std::string& text) {
                copied = text;
                return takes;
            };
            QCOMPARE(w.bridge().copyDetails(), takes);
            QVERIFY(copied.starts_with("Kestrune"));
        }
    }

    void the_store_page_of_app_installer_opens() {
        AppsWorld w;
        w.bridge().openStorePage();
        QCOMPARE(w.world.started().size(), qsizetype(1));
        QVERIFY(w.world.started()[0].contains("ms-windows-store://pdp/?productid=9NBLGGH4NNS1"));
    }

    void without_app_installer_the_page_says_so() {
        AppsWorld w;
        // The files of the simulated PC, winget.exe among them, exist only after this first read,
        // so it has to come before the removal.
        kes::platform::sim::read_state([](const kes::base::pyjson::JsonObject&) {});
        const auto local = kes::platform::env_var("LOCALAPPDATA");
        QVERIFY(local);
        const QString alias = QString::fromStdString(*local) + "\\Microsoft\\WindowsApps\\winget.exe";
        // The path is a Windows one, and host turns it into the real file. QFile::remove answers
        // false if there was no such file, so this also proves that the installer was there
        // before.
        QVERIFY(QFile::remove(w.world.host(alias)));
        apps::current()->runner_factory = apps::make_winget_runner(w.world.shell->ctx.runner);
        w.bridge().checkUpdates();
        QVERIFY(QTest::qWaitFor([&] { return !w.cell().scanning && w.settled(); }));
        QCOMPARE(w.bridge().pageNote(),
                 "Can't check for updates or install apps without Windows' App Installer.");
        QCOMPARE(w.bridge().showInstallerNotice(), true);
        QCOMPARE(w.bridge().showCheckBar(), false);
        QCOMPARE(w.bridge().showUpdates(), false);
        // Without the installer nothing can be installed either, so the buttons go from the
        // popular apps too, and the status claims nothing.
        QCOMPARE(w.popular()[0].hasAction, false);
        QCOMPARE(w.popular()[0].status, "");
    }

    void the_simulated_package_manager_lists_and_updates() {
        AppsWorld w;
        const auto factory = apps::make_winget_runner(w.world.shell->ctx.runner);
        apps::current()->runner_factory = factory;
        // The simulated PC lays out its programs, winget.exe among them, when its state is first read.
        kes::platform::sim::read_state([](const kes::base::pyjson::JsonObject&) {});
        kes::ui::shell::show_page(*w.world.shell, kes::ui::shell::Page::Apps);
        QVERIFY(QTest::qWaitFor([&] { return !w.cell().scanning && w.settled(); }, 60000));
        QCOMPARE(w.bridge().pageNote(), "4 apps have a newer version.");
        // In the order the package manager lists them. The second name comes already cut, with its
        // "…", and a name in Chinese characters passes through unchanged.
        QCOMPARE(names(w.updates()),
                 (QStringList{"Mozilla Firefox (x64 en-US)", "Microsoft Visual C++ 2015-2022 Redi…",
                              "网易云音乐", "Notepad++ (64-bit x64)"}));
        QCOMPARE(w.updates()[3].detail, "8.5.8  →  8.6");
        QCOMPARE(w.popular()[0].status, "Installed");
        QCOMPARE(w.popular()[12].status, "Installed");
        QCOMPARE(w.popular()[1].status, "");
        QCOMPARE(w.popular()[1].hasAction, true);
        w.bridge().updateRow(3);
        QVERIFY(QTest::qWaitFor([&] { return w.cell().idle && w.settled(); }, 60000));
        QCOMPARE(w.updates()[3].status, "Updated");
        // This count comes from the rows on the page, without asking the package manager again.
        QCOMPARE(w.bridge().pageNote(), "3 apps have a newer version.");
        w.bridge().checkUpdates();
        QVERIFY(QTest::qWaitFor([&] { return !w.cell().scanning && w.settled(); }, 60000));
        // The fresh check gives the same number from the simulated PC's own state, which shows
        // that the upgrade really took place there and wasn't only noted on the page.
        QCOMPARE(w.bridge().pageNote(), "3 apps have a newer version.");
        QVERIFY(!names(w.updates()).contains("Notepad++ (64-bit x64)"));
    }
};

// Returns what qExec returns: 0 when every test passed, otherwise a number above 0 for the
// failures, so the caller can add up or test the result.
int run_apps_tests(int argc, char** argv) {
    AppsTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "apps_test.moc"

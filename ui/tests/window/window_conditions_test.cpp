// The window's parts that exist only while a condition holds, and those repeated once per row, over the
// real main window and its globals: each part is there exactly while its condition holds, on every page
// whether it is shown or not, and goes again when the condition stops holding. Home is the page shown.

#include <QCoreApplication>
#include <QQuickItem>
#include <QTest>

#include <functional>

#include "support/loaded_window.h"
#include "support/suites.h"

using kes::ui::globals::SharedGlobals;

namespace {

struct Condition {
    const char* part;
    // Makes the part's condition hold, or stop holding.
    std::function<void(LoadedWindow&, bool)> hold;
    // How many instances there are while it holds (a repeated part: one per row held).
    int instances = 1;
};

void labels_shown(LoadedWindow& w, bool shown) { w.window()->setProperty("sidebarCollapsed", !shown); }

template <typename Row> QList<Row> rows(int n) { return QList<Row>(n); }

const QList<Condition>& conditions() {
    static const QList<Condition> table{
        // The sidebar.
        {"sidebarHeaderMark", labels_shown},
        {"sidebarHeaderTitle", labels_shown},
        {"entryLabel", labels_shown, 7},
        {"languageLabel", labels_shown},
        {"languageCaption", labels_shown},
        {"adminBadge",
         [](LoadedWindow& w, bool on) {
             labels_shown(w, true);
             w.globals.windowBridge.writeElevated(on);
         }},
        {"adminBadge",
         [](LoadedWindow& w, bool on) {
             w.globals.windowBridge.writeElevated(true);
             labels_shown(w, on);
         }},
        // Home and the results view.
        {"optimizeCardSlot", [](LoadedWindow& w, bool on) { w.globals.homeBridge.writeRunning(!on); }},
        {"progressCardSlot", [](LoadedWindow& w, bool on) { w.globals.homeBridge.writeRunning(on); }},
        {"temperatureReadoutSlot",
         [](LoadedWindow& w, bool on) { w.globals.homeBridge.writeHasTemperature(on); }},
        {"temperatureBarSlot",
         [](LoadedWindow& w, bool on) { w.globals.homeBridge.writeHasTemperature(on); }},
        {"restartTipSlot", [](LoadedWindow& w, bool on) { w.globals.resultBridge.writeNeedsRestart(on); }},
        {"statusNoteSlot", [](LoadedWindow& w, bool on) { w.globals.resultBridge.writeHasStatusNote(on); }},
        // Startup apps.
        {"startupAdminNotice",
         [](LoadedWindow& w, bool on) { w.globals.startupBridge.writeShowAdminNotice(on); }},
        {"startupSearchBox", [](LoadedWindow& w, bool on) { w.globals.startupBridge.writeShowSearch(on); }},
        {"startupListView",
         [](LoadedWindow& w, bool on) {
             w.globals.startupBridge.rowsRows().sync_rows(rows<kes::ui::globals::StartupRowData>(on ? 1 : 0));
         }},
        {"startupSummaryLine",
         [](LoadedWindow& w, bool on) {
             w.globals.startupBridge.writeEmptyText(on ? "No programs start with Windows." : "");
         }},
        {"startupPageScrollbar",
         [](LoadedWindow& w, bool on) {
             w.globals.startupBridge.rowsRows().sync_rows(
                 rows<kes::ui::globals::StartupRowData>(on ? 40 : 1));
         }},
        // Advanced settings.
        {"advancedAdminNotice",
         [](LoadedWindow& w, bool on) { w.globals.advancedBridge.writeShowAdminNotice(on); }},
        {"advancedPageNote",
         [](LoadedWindow& w, bool on) { w.globals.advancedBridge.writePageNote(on ? "Checking…" : ""); }},
        {"includedHeading", [](LoadedWindow& w, bool on) { w.globals.advancedBridge.writeShowIncluded(on); }},
        {"includedList", [](LoadedWindow& w, bool on) { w.globals.advancedBridge.writeShowIncluded(on); }},
        {"extraHeading", [](LoadedWindow& w, bool on) { w.globals.advancedBridge.writeShowExtra(on); }},
        {"extraList", [](LoadedWindow& w, bool on) { w.globals.advancedBridge.writeShowExtra(on); }},
        {"advancedPageScrollbar",
         [](LoadedWindow& w, bool on) {
             w.globals.advancedBridge.includedRowsRows().sync_rows(
                 rows<kes::ui::globals::TweakRowData>(on ? 40 : 0));
         }},
        // Apps and updates.
        {"AppsPageNotice",
         [](LoadedWindow& w, bool on) { w.globals.appsBridge.writeShowInstallerNotice(on); }},
        {"CheckForUpdatesBar", [](LoadedWindow& w, bool on) { w.globals.appsBridge.writeShowCheckBar(on); }},
        {"UpdateAllBar", [](LoadedWindow& w, bool on) { w.globals.appsBridge.writeShowUpdateAll(on); }},
        {"AppsErrorBox", [](LoadedWindow& w, bool on) { w.globals.appsBridge.writeShowError(on); }},
        {"UpdatesSection", [](LoadedWindow& w, bool on) { w.globals.appsBridge.writeShowUpdates(on); }},
        {"ShowAllUpdatesLink", [](LoadedWindow& w, bool on) { w.globals.appsBridge.writeShowAllLink(on); }},
        {"PopularAppsSection", [](LoadedWindow& w, bool on) { w.globals.appsBridge.writeShowPopular(on); }},
        {"AppsEmptyNote", [](LoadedWindow& w, bool on) { w.globals.appsBridge.writeShowEmptyNote(on); }},
        // Fix-it tools.
        {"fixItAdminNotice",
         [](LoadedWindow& w, bool on) { w.globals.fixitBridge.writeShowAdminNotice(on); }},
        {"fixToolCard",
         [](LoadedWindow& w, bool on) {
             w.globals.fixitBridge.quickFixesRows().sync_rows(
                 rows<kes::ui::globals::FixToolRowData>(on ? 3 : 0));
             w.globals.fixitBridge.deeperRepairsRows().sync_rows(
                 rows<kes::ui::globals::FixToolRowData>(on ? 2 : 0));
         },
         5},
        {"fixItPageScrollbar",
         [](LoadedWindow& w, bool on) {
             w.globals.fixitBridge.quickFixesRows().sync_rows(
                 rows<kes::ui::globals::FixToolRowData>(on ? 30 : 0));
         }},
    };
    return table;
}

// The instances of a part once the window has brought its parts up to date and let go of the old ones.
int instances(LoadedWindow& w, const char* part) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    (void)w.window()->grabWindow();
    int count = 0;
    // A part named on its loader is there while the loader holds an item.
    for (const QQuickItem* item : w.items(part)) {
        const bool loader = item->inherits("QQuickLoader");
        count += !loader || item->property("item").value<QObject*>() != nullptr ? 1 : 0;
    }
    return count;
}

} // namespace

class WindowConditionsTest : public QObject {
    Q_OBJECT

private slots:
    void each_part_exists_exactly_while_its_condition_holds_data() {
        QTest::addColumn<int>("row");
        for (int i = 0; i < conditions().size(); ++i)
            QTest::addRow("%d %s", i, conditions()[i].part) << i;
    }

    // The pages are not the one shown: a hidden page keeps its parts by the same conditions.
    void each_part_exists_exactly_while_its_condition_holds() {
        QFETCH(int, row);
        const Condition& condition = conditions()[row];
        LoadedWindow w;
        QVERIFY(w.window());
        lay_out_at(w.window(), w.globals, QSize(1220, 740));
        w.globals.windowBridge.writeCurrentPage(0);
        QVERIFY(w.show());

        condition.hold(w, false);
        QCOMPARE(instances(w, condition.part), 0);
        condition.hold(w, true);
        QCOMPARE(instances(w, condition.part), condition.instances);
        condition.hold(w, false);
        QCOMPARE(instances(w, condition.part), 0);
    }
};

int run_window_conditions_tests(int argc, char** argv) {
    WindowConditionsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "window_conditions_test.moc"

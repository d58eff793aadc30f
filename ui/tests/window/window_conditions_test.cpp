// The window's parts that exist only while a condition holds, and those repeated once per row, over the
// real main window and its globals: each part is there exactly while its condition holds, on every page
// whether it is shown or not, and goes again when the condition stops holding (a part kept for its
// next use, as a big number's cells are, is hidden instead). Home is the page shown unless the keyboard
// focus needs another.
// A part is named by its objectName after those of items it stands under ("headerChip/glyphBadge");
// a name ending in "*" takes every name it begins.

#include <QCoreApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QTest>

#include <functional>

#include "shell/text_split.h"
#include "support/loaded_window.h"
#include "support/suites.h"

using kes::ui::globals::SharedGlobals;

namespace {

using kes::ui::globals::HomeStartupIconData;
using kes::ui::globals::ResultLineData;
using kes::ui::globals::TweakRowData;

struct Condition {
    const char* part;
    // Makes the part's condition hold, or stop holding; none for a part whose condition is constant.
    std::function<void(LoadedWindow&, bool)> hold;
    // How many instances there are while it holds (a repeated part: one per row held).
    int instances = 1;
    // Kept, hidden, while the condition does not hold: only the instances shown count.
    bool kept = false;
};

void collect_parts(QQuickItem* from, const QString& name, QList<QQuickItem*>& found) {
    const bool prefix = name.endsWith('*');
    const QString stem = prefix ? name.chopped(1) : name;
    LoadedWindow::collect_where(
        from,
        [&](const QQuickItem* item) {
            return prefix ? item->objectName().startsWith(stem) : item->objectName() == stem;
        },
        found);
}

QList<QQuickItem*> parts(LoadedWindow& w, const QString& path) {
    QStringList names = path.split('/');
    const QString last = names.takeLast();
    QQuickItem* scope = w.window()->contentItem();
    for (const QString& name : names) {
        scope = LoadedWindow::find_item(scope, name);
        if (!scope) return {};
    }
    QList<QQuickItem*> found;
    collect_parts(scope, last, found);
    return found;
}

QQuickItem* part(LoadedWindow& w, const QString& path) {
    return parts(w, path).value(0);
}

void set_input(LoadedWindow& w, const char* item, const char* input, const QVariant& value) {
    QQuickItem* found = part(w, item);
    QVERIFY2(found, item);
    found->setProperty(input, value);
}

constexpr char kOptimizedToday[] = "Last optimized today";

// The Home header's chip exists while it has a text; its own parts follow its inputs.
void set_chip_input(LoadedWindow& w, const char* input, const QVariant& value) {
    w.globals.homeBridge.writeLastOptimizedText(kOptimizedToday);
    set_input(w, "headerChip", input, value);
}

void labels_shown(LoadedWindow& w, bool shown) {
    w.window()->setProperty("sidebarCollapsed", !shown);
}

template <typename Row> QList<Row> rows(int n) {
    return QList<Row>(n);
}

// The keyboard focus on the sidebar's first entry, away from every page.
void move_focus_away(LoadedWindow& w) {
    QQuickItem* entry = part(w, "navEntry0/entryFocus");
    QVERIFY(entry);
    entry->forceActiveFocus(Qt::TabFocusReason);
}

// A focus scope's keyboard focus on a shown page, coming from elsewhere by Tab, or by a click while
// HOLD is false.
void tab_focus(LoadedWindow& w, int page, const char* scope, bool hold) {
    w.globals.windowBridge.writeCurrentPage(page);
    QQuickItem* found = part(w, scope);
    QVERIFY2(found, scope);
    move_focus_away(w);
    found->forceActiveFocus(hold ? Qt::TabFocusReason : Qt::MouseFocusReason);
}

QList<TweakRowData> tweak_with_outcome(bool outcome) {
    TweakRowData row;
    row.title = "Visual effects";
    row.hasOutcome = outcome;
    return {row};
}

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
        // Home.
        {"optimizeCardSlot", [](LoadedWindow& w, bool on) { w.globals.homeBridge.writeRunning(!on); }},
        {"progressCardSlot", [](LoadedWindow& w, bool on) { w.globals.homeBridge.writeRunning(on); }},
        {"temperatureReadoutSlot",
         [](LoadedWindow& w, bool on) { w.globals.homeBridge.writeHasTemperature(on); }},
        {"temperatureBarSlot",
         [](LoadedWindow& w, bool on) { w.globals.homeBridge.writeHasTemperature(on); }},
        {"startupIcon",
         [](LoadedWindow& w, bool on) {
             w.globals.homeBridge.startupIconsRows().sync_rows(rows<HomeStartupIconData>(on ? 3 : 0));
         },
         3},
        {"startupMoreChip",
         [](LoadedWindow& w, bool on) { w.globals.homeBridge.writeHealthChip(on ? "+6" : ""); }},
        {"startupTileFocusRing", [](LoadedWindow& w, bool on) { tab_focus(w, 0, "startupFocus", on); }},
        {"startupTileFocusRing",
         [](LoadedWindow& w, bool on) {
             tab_focus(w, 0, "startupFocus", true);
             if (!on) move_focus_away(w);
         }},
        {"junkTileWatermark", nullptr},
        {"privacyTileWatermark", nullptr},
        {"privacyFact", nullptr, 3},
        // The widgets of the Home page: the header's chip, the notice banner, the gauge, the six tiles'
        // headings, the big numbers and the speed settings' meter.
        {"headerChip",
         [](LoadedWindow& w, bool on) {
             w.globals.homeBridge.writeLastOptimizedText(on ? kOptimizedToday : "");
         }},
        {"headerChip/statusDot", [](LoadedWindow& w, bool on) { set_chip_input(w, "live", on); }},
        {"headerChip/glyphBadge", [](LoadedWindow& w, bool on) { set_chip_input(w, "live", !on); }},
        {"headerChip/glyphBadge",
         [](LoadedWindow& w, bool on) { set_chip_input(w, "icon", on ? "\ue823" : ""); }},
        {"adminBanner",
         [](LoadedWindow& w, bool on) {
             w.globals.homeBridge.writeAdminAccountNotice(on ? "You're using an administrator account." : "");
         }},
        {"noteText",
         [](LoadedWindow& w, bool on) { w.globals.homeBridge.writeStatusMessageKind(on ? 1 : 2); }},
        {"noticeBanner",
         [](LoadedWindow& w, bool on) { w.globals.homeBridge.writeStatusMessageKind(on ? 2 : 0); }},
        {"noticeBanner/adminBannerButton",
         [](LoadedWindow& w, bool on) {
             w.globals.homeBridge.writeStatusMessageKind(2);
             w.globals.windowBridge.writeElevated(false);
             w.globals.homeBridge.writeHasStatusMessage(on);
         }},
        {"noticeBanner/adminBannerButton",
         [](LoadedWindow& w, bool on) {
             w.globals.homeBridge.writeStatusMessageKind(2);
             w.globals.homeBridge.writeHasStatusMessage(true);
             w.globals.windowBridge.writeElevated(!on);
         }},
        {"adminBanner/adminBannerButton",
         [](LoadedWindow& w, bool on) {
             w.globals.windowBridge.writeElevated(false);
             w.globals.homeBridge.writeAdminAccountNotice(on ? "You're using an administrator account." : "");
         },
         0},
        {"liveGauge/gaugeTick", nullptr, 25},
        {"liveGauge/liveChip", [](LoadedWindow& w, bool on) { w.globals.homeBridge.writeLive(on); }},
        {"cardGrid/cardTitleIcon", nullptr, 6},
        {"memoryHeading/cardTitleIcon",
         [](LoadedWindow& w, bool on) { set_input(w, "memoryHeading", "icon", on ? "memory" : ""); }},
        {"startupHeading/cardTitleIcon",
         [](LoadedWindow& w, bool on) { set_input(w, "startupHeading", "glyph", on ? "\ue945" : ""); }},
        {"gaugeNumber/statCell",
         [](LoadedWindow& w, bool on) {
             w.globals.textTools.installSplitChars(kes::ui::shell::split_code_points);
             w.globals.homeBridge.writeGaugeValue(on ? "1.5°" : "");
         },
         4, true},
        {"speedMeter/segment",
         [](LoadedWindow& w, bool on) {
             w.globals.homeBridge.writeHasSpeedSettingsText(true);
             w.globals.homeBridge.writeSpeedSettingsTotal(on ? 8 : -1);
         },
         8},
        // The results view.
        {"resultStepRow",
         [](LoadedWindow& w, bool on) {
             w.globals.resultBridge.linesRows().sync_rows(rows<ResultLineData>(on ? 4 : 0));
         },
         4},
        {"restartTipSlot", [](LoadedWindow& w, bool on) { w.globals.resultBridge.writeNeedsRestart(on); }},
        {"resultNotice",
         [](LoadedWindow& w, bool on) {
             w.globals.resultBridge.writeNotice(on ? "Some settings were already set." : "");
         }},
        {"resultSecondaryNotice",
         [](LoadedWindow& w, bool on) {
             w.globals.resultBridge.writeSecondNotice(on ? "Some steps need administrator rights." : "");
         }},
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
        {"tweakSwitch/switchLock",
         [](LoadedWindow& w, bool on) {
             w.globals.advancedBridge.writeShowIncluded(true);
             w.globals.advancedBridge.includedRowsRows().sync_rows(tweak_with_outcome(on));
         }},
        {"devCachesSwitch/switchLock",
         [](LoadedWindow& w, bool on) { set_input(w, "devCachesSwitch", "locked", on); }},
        {"devCachesSwitch/switchFocusRing",
         [](LoadedWindow& w, bool on) { tab_focus(w, 5, "devCachesSwitch/switchFocus", on); }},
        // A page out of sight lays out again once shown, so a page's scrollbar is watched on its page.
        {"advancedPageScrollbar",
         [](LoadedWindow& w, bool on) {
             w.globals.windowBridge.writeCurrentPage(5);
             w.globals.advancedBridge.includedRowsRows().sync_rows(
                 rows<kes::ui::globals::TweakRowData>(on ? 40 : 0));
         }},
        // The Live monitor.
        {"monitorChip/statusDot", nullptr},
        {"monitorChip/statusDot", [](LoadedWindow& w, bool on) { set_input(w, "monitorChip", "live", on); }},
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
             w.globals.windowBridge.writeCurrentPage(4);
             w.globals.fixitBridge.quickFixesRows().sync_rows(
                 rows<kes::ui::globals::FixToolRowData>(on ? 30 : 0));
         }},
    };
    return table;
}

// The instances of a part once the window has brought its parts up to date and let go of the old ones.
int instances(LoadedWindow& w, const char* part, bool shown_only = false) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    (void)w.window()->grabWindow();
    int count = 0;
    // A part named on its loader is there while the loader holds an item.
    for (const QQuickItem* item : parts(w, part)) {
        if (shown_only && !item->isVisible()) continue;
        const bool loader = item->inherits("QQuickLoader");
        count += !loader || item->property("item").value<QObject*>() != nullptr ? 1 : 0;
    }
    return count;
}

// A page's scrollbar against its rule: the scrollbar is there exactly while the page's content, as
// the rule counts it, is more than half a pixel taller than the page's height less its header band.
struct ScrollRule {
    const char* page;
    // The sidebar's page that shows it; the results show over Home.
    int shown_as;
    const char* scrollbar;
    std::function<qreal(QQuickItem* page)> content;
    // The header band above the scroll area, taken from the page's height.
    std::function<qreal(QQuickItem* page)> band;
};

qreal number(QQuickItem* item, const char* property) {
    return item ? item->property(property).toReal() : -1;
}

qreal bottom(QQuickItem* item) {
    return item ? item->y() + item->height() : -1;
}

qreal header_band(QQuickItem* page) {
    return page->height() - number(page, "visibleHeight");
}

const QList<ScrollRule>& scroll_rules() {
    const auto fixed = [](qreal band) { return [band](QQuickItem*) { return band; }; };
    const auto content_height = [](QQuickItem* page) { return number(page, "contentHeight"); };
    static const QList<ScrollRule> table{
        {"homePage", 0, "homePageScrollbar",
         [](QQuickItem* page) { return bottom(LoadedWindow::find_item(page, "cardGrid")); }, fixed(72)},
        // The buttons row, 40 px high, and 8 px under it follow the content.
        {"resultPage", 0, "resultPageScrollbar",
         [](QQuickItem* page) { return LoadedWindow::find_item(page, "buttonsRow")->y() + 40 + 8; },
         fixed(74)},
        {"liveMonitorPage", 2, "monitorPageScrollbar", content_height, fixed(72)},
        {"startupPage", 1, "startupPageScrollbar", content_height, header_band},
        {"appsPage", 3, "appsPageScrollbar", content_height, header_band},
        {"fixItPage", 4, "fixItPageScrollbar", content_height, header_band},
        {"advancedPage", 5, "advancedPageScrollbar", content_height, header_band},
    };
    return table;
}

// Rows enough on the pages that list them for each page to scroll once it is low.
void fill_pages(LoadedWindow& w) {
    w.globals.startupBridge.rowsRows().sync_rows(rows<kes::ui::globals::StartupRowData>(12));
    w.globals.fixitBridge.quickFixesRows().sync_rows(rows<kes::ui::globals::FixToolRowData>(3));
    w.globals.advancedBridge.includedRowsRows().sync_rows(rows<TweakRowData>(6));
    w.globals.resultBridge.linesRows().sync_rows(rows<ResultLineData>(12));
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

        if (!condition.hold) {
            QCOMPARE(instances(w, condition.part), condition.instances);
            return;
        }
        condition.hold(w, false);
        QCOMPARE(instances(w, condition.part, condition.kept), 0);
        condition.hold(w, true);
        QCOMPARE(instances(w, condition.part, condition.kept), condition.instances);
        condition.hold(w, false);
        QCOMPARE(instances(w, condition.part, condition.kept), 0);
    }

    // Starting an optimisation swaps the cards in one step; the card that comes back is a new one.
    void the_optimize_and_progress_cards_take_turns() {
        LoadedWindow w;
        QVERIFY(w.window());
        lay_out_at(w.window(), w.globals, QSize(1220, 740));
        QVERIFY(w.show());
        QQuickItem* optimize = w.item("optimizeCardSlot");
        QQuickItem* progress = w.item("progressCardSlot");
        QVERIFY(optimize && progress);
        const QPointer<QObject> first = optimize->property("item").value<QObject*>();
        QVERIFY(first);
        QCOMPARE(progress->property("item").value<QObject*>(), nullptr);

        w.globals.homeBridge.writeRunning(true);
        QCOMPARE(optimize->property("item").value<QObject*>(), nullptr);
        QVERIFY(progress->property("item").value<QObject*>());

        w.globals.homeBridge.writeRunning(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);
        QVERIFY(optimize->property("item").value<QObject*>());
        QCOMPARE(progress->property("item").value<QObject*>(), nullptr);
    }

    // The progress card and the undo panel are named by their files, so a start that shows neither
    // makes no component of theirs and loads none of their types; each is made when first shown.
    void a_start_without_a_run_or_an_undo_makes_no_component_for_them() {
        LoadedWindow w;
        QVERIFY(w.window());
        lay_out_at(w.window(), w.globals, QSize(1220, 740));
        QVERIFY(w.show());
        for (const char* slot : {"progressCardSlot", "undoPanelSlot"}) {
            QQuickItem* loader = w.item(slot);
            QVERIFY2(loader, slot);
            QVERIFY2(!loader->property("sourceComponent").value<QQmlComponent*>(), slot);
        }

        w.globals.homeBridge.writeCanUndo(true);
        QVERIFY(w.item("undoPanelSlot")->property("sourceComponent").value<QQmlComponent*>());
        QCOMPARE(instances(w, "undoOptimizePanel"), 1);
        w.globals.homeBridge.writeRunning(true);
        QVERIFY(w.item("progressCardSlot")->property("sourceComponent").value<QQmlComponent*>());
        QCOMPARE(instances(w, "optimizeProgressCard"), 1);
    }

    void the_privacy_facts_are_three_in_the_current_language_data() {
        QTest::addColumn<bool>("portuguese");
        QTest::addColumn<QStringList>("facts");
        QTest::newRow("en") << false
                            << QStringList{"No account", "No tracking", "Nothing is sent to the developer"};
        QTest::newRow("pt-BR") << true
                               << QStringList{"Sem conta", "Sem rastreamento",
                                              "Nada é enviado ao desenvolvedor"};
    }

    void the_privacy_facts_are_three_in_the_current_language() {
        QFETCH(bool, portuguese);
        QFETCH(QStringList, facts);
        LoadedWindow w;
        QVERIFY(w.window());
        QVERIFY(w.show());
        if (portuguese) QVERIFY(w.speak_portuguese());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList shown;
        for (const QQuickItem* row : parts(w, "privacyFacts/privacyFact"))
            shown << row->property("fact").toString();
        QCOMPARE(shown, facts);
    }

    // Health cards stand two to a row on a page at least 900 px wide, else one; the rows hold the
    // drives and then the memory card.
    void the_health_rows_follow_the_drives_and_the_width_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("drives");
        QTest::addColumn<int>("cells");
        QTest::addColumn<int>("furtherRows");
        QTest::newRow("3 drives at 900") << 900 << 3 << 2 << 1;
        QTest::newRow("3 drives at 899") << 899 << 3 << 1 << 3;
        QTest::newRow("2 drives at 1100") << 1100 << 2 << 2 << 1;
        QTest::newRow("no drive at 1100") << 1100 << 0 << 2 << 0;
        QTest::newRow("no drive at 700") << 700 << 0 << 1 << 0;
    }

    void the_health_rows_follow_the_drives_and_the_width() {
        QFETCH(int, width);
        QFETCH(int, drives);
        QFETCH(int, cells);
        QFETCH(int, furtherRows);
        LoadedWindow w;
        QVERIFY(w.window());
        lay_out_at(w.window(), w.globals, QSize(1220, 740));
        QVERIFY(w.show());
        QQuickItem* page = w.item("liveMonitorPage");
        QVERIFY(page);
        page->setWidth(width);
        w.globals.monitorBridge.drivesRows().sync_rows(rows<kes::ui::globals::DriveHealthRowData>(drives));

        QCOMPARE(instances(w, "firstHealthRow/healthSlot*"), cells);
        const QList<QQuickItem*> further = parts(w, "moreHealthRows/moreHealthRow*");
        QCOMPARE(further.size(), furtherRows);
        for (QQuickItem* row : further) {
            QList<QQuickItem*> row_cells;
            collect_parts(row, "healthSlot*", row_cells);
            QCOMPARE(row_cells.size(), cells);
        }
    }

    void each_page_scrollbar_follows_its_content_data() {
        QTest::addColumn<int>("rule");
        QTest::addColumn<qreal>("overflow");
        for (int i = 0; i < scroll_rules().size(); ++i)
            for (const qreal overflow : {0.0, 0.4, 0.6, 30.0})
                QTest::addRow("%s %g", scroll_rules()[i].page, overflow) << i << overflow;
    }

    // The page made just as high that its content passes the visible area by OVERFLOW pixels.
    void each_page_scrollbar_follows_its_content() {
        QFETCH(int, rule);
        QFETCH(qreal, overflow);
        const ScrollRule& scroll = scroll_rules()[rule];
        LoadedWindow w;
        QVERIFY(w.window());
        lay_out_at(w.window(), w.globals, QSize(1220, 740));
        fill_pages(w);
        w.globals.windowBridge.writeCurrentPage(scroll.shown_as);
        w.globals.windowBridge.writeResultsShown(QString(scroll.page) == "resultPage");
        QVERIFY(w.show());
        QQuickItem* page = w.item(scroll.page);
        QVERIFY(page);
        // Low enough that nothing stretches to fill it: the content then keeps its height.
        page->setHeight(260);
        const qreal content = scroll.content(page);
        QVERIFY(content > 260);

        page->setHeight(content - overflow + scroll.band(page));
        QCOMPARE(scroll.content(page), content);
        QCOMPARE(page->height() - scroll.band(page), content - overflow);
        QCOMPARE(instances(w, scroll.scrollbar), overflow > 0.5 ? 1 : 0);
    }
};

int run_window_conditions_tests(int argc, char** argv) {
    WindowConditionsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "window_conditions_test.moc"

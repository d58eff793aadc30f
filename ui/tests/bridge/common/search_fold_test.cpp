/*
 * Checks that folding makes different spellings of a text compare equal, and that the Startup apps
 * page and the Apps & updates page then find the same names. One test compares fold_text with a
 * table; the other types each query into both pages' search and looks for the row with index 0.
 */
#include <QTest>

#include <string>

#include "bridge/common/search_fold.h"
#include "support/apps_world.h"
#include "support/startup_world.h"
#include "support/suites.h"

namespace common = kes::ui::bridge::common;

namespace {

// Whether the page's search for query shows the row of the first entry, named name.
bool startup_page_finds(const char* query, const char* name) {
    startup_world::World world;
    // The second entry gives the search something to leave out. A row's index tells the entries
    // apart, so 0 means the named one.
    world.load({startup_world::entry(name, true), startup_world::entry("Other", true)});
    world.bridge().searchChanged(QString::fromUtf8(query));
    for (const auto& row : world.rows())
        if (row.index == 0) return true;
    return false;
}

// Asks the same of the Apps & updates page. The scan comes first because it supplies the entry
// that is then renamed.
bool apps_page_finds(const char* query, const char* name) {
    apps_world::AppsWorld w;
    w.scan(apps_world::upgrades(1));
    w.cell().popular[0].name = name;
    // Emptied so that the detail text can't match the query in place of the name.
    w.cell().popular[0].detail = kes::i18n::Msg::raw("");
    w.bridge().searchChanged(QString::fromUtf8(query));
    for (const auto& row : w.popular())
        if (row.index == 0) return true;
    return false;
}

} // namespace

class SearchFoldTest : public QObject {
    Q_OBJECT

private slots:
    // Folding may lengthen a text (ß gives ss) but keeps accents and spaces. × must stay as it is:
    // adding 0x20, which turns Þ (0xDE) into þ (0xFE), would turn × (0xD7) into ÷ (0xF7).
    void folds_as_the_searches_compare() {
        const struct {
            const char* text;
            const char* folded;
        } cases[] = {
            {"CLOUD Sync", "cloud sync"},
            {"Straße", "strasse"},
            {"STRASSE", "strasse"},
            {"İ", "i\u0307"},
            {"ẞ", "ss"},
            {"ſ", "s"},
            {"ΟΔΟΣ", "οδοσ"},
            {"οδος", "οδοσ"},
            {"Édge", "édge"},
            {"×Þ", "×þ"},
            {"  two  spaces ", "  two  spaces "},
        };
        for (const auto& c : cases)
            QCOMPARE(QString::fromStdString(common::fold_text(c.text)), QString::fromUtf8(c.folded));
    }

    // The same search text finds the same name on the Startup apps page and on Apps & updates, each
    // through the page's own search box.
    void both_pages_search_alike() {
        // Blanks around a query are ignored here although fold_text keeps them. The rows with
        // false guard against matching too much: "strase" lacks an s of "strasse", and "edge"
        // lacks the accent.
        const struct {
            const char* query;
            const char* name;
            bool found;
        } cases[] = {
            {"STRASSE", "Straße Maps", true},  {"straße", "STRASSE MAPS", true}, {"ẞ", "Gross Sync", true},
            {"ſtraſſe", "Strasse Maps", true}, {"οδοσ", "ΟΔΟΣ Sync", true},      {"ΟΔΟΣ", "οδος", true},
            {"  maps\t", "Straße Maps", true}, {"strase", "Straße Maps", false}, {"edge", "Édge", false},
            {"ÉDGE", "édge tools", true},
        };
        for (const auto& c : cases) {
            const QByteArray where = QByteArray(c.query) + " in " + c.name;
            QVERIFY2(startup_page_finds(c.query, c.name) == c.found, where.constData());
            QVERIFY2(apps_page_finds(c.query, c.name) == c.found, where.constData());
        }
    }
};

int run_search_fold_tests(int argc, char** argv) {
    SearchFoldTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "search_fold_test.moc"

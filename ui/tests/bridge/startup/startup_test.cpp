/*
 * Drives the startup page's bridge through a World, which stands in for the program list, the
 * worker threads and, where a test needs it, the window. Loading entries or showing the page fills
 * the rows; setEnabled marks a row as waiting and queues a job in threads.bodies. Nothing queued
 * happens until run_next runs it, so a test can look at the page before, during and after a
 * change. The tests cover searching, row texts, names with direction controls, icons, keyboard
 * focus, and switches that fail, overlap or arrive late.
 */
#include <QAbstractItemModelTester>
#include <QGlyphRun>
#include <QRawFont>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bridge/common/search_fold.h"
#include "bridge/startup/search.h"
#include "bridge/startup/startup.h"
#include "support/hostile_names.h"
#include "support/loaded_window.h"
#include "support/startup_world.h"
#include "support/suites.h"

namespace globals = kes::ui::globals;
namespace startup = kes::ui::bridge::startup;
using kes::bridge::startup::StartupListItem;
using kes::startup::StartupEntry;
using kes::startup::StartupSwitchOutcome;
using startup_world::entry;
using startup_world::items_of;
using startup_world::World;

namespace {

// The characters of a one-line text in the order their glyphs are drawn, left to right; the format
// characters, which draw nothing, left out.
QString drawn_order(const QString& text) {
    // The whole text is laid out at once, because the direction of a character depends on its
    // neighbours and on the controls around it. Laying out characters singly would lose the
    // reordering this function is there to measure.
    QTextLayout layout(text);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    std::vector<std::pair<qreal, QString>> drawn;
    for (int i = 0; i < text.size();) {
        // A surrogate pair is taken as one character of two units. A high surrogate in last place
        // has no partner and counts as one unit, which keeps mid() within the text.
        const int n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString c = text.mid(i, n);
        // The index moves on before the continue statements below, so a skipped character cannot
        // stall the loop. The current character therefore starts at i - n.
        i += n;
        if (QChar::category(c.toUcs4().value(0)) == QChar::Other_Format) continue;
        const QList<QGlyphRun> runs = layout.glyphRuns(i - n, n);
        if (runs.isEmpty() || runs[0].glyphIndexes().isEmpty()) continue;
        const QGlyphRun& run = runs[0];
        const qreal advance = run.rawFont().advancesForGlyphIndexes({run.glyphIndexes()[0]}).value(0).x();
        // Characters are ordered by the middle of their first glyph: one at x 10 with an advance
        // of 8 gets the key 14. A missing advance counts as a zero point, which leaves the glyph's
        // own position as the key.
        drawn.emplace_back(run.positions()[0].x() + advance / 2, c);
    }
    // Being stable, the sort leaves characters with equal keys in the order they have in the text.
    std::stable_sort(drawn.begin(), drawn.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QString order;
    for (const auto& [x, c] : drawn)
        order += c;
    return order;
}

} // namespace

class StartupBridgeTest : public QObject {
    Q_OBJECT

private slots:
    // Spaces around the filter are dropped but those inside it count, so "  example  " finds the
    // publisher and "exam  ple" does not. Case is folded fully: "STRASSE" finds "Straße" and
    // "ΟΔΟΣ" finds "οδος" with its final sigma. Accents are kept, so "edge" does not find "Édge".
    void filter_matches_name_publisher_or_entry_name() {
        StartupEntry described = entry("CloudSync", true, 0, "Example Corporation");
        described.display_name = "Cloud Sync Tool";
        StartupEntry street = entry("Nav", true);
        // The display name differs from the entry's name, so the filter "nav" can match this one
        // through the entry's name alone.
        street.display_name = "Straße Maps";
        StartupEntry greek = entry("οδος", true);
        StartupEntry accented = entry("Édge", true);
        const struct {
            const char* filter;
            const StartupEntry* entry;
            bool visible;
        } cases[] = {
            {"", &accented, true},
            {" \t\r\n", &accented, true},
            {"  example  ", &described, true},
            {"exam  ple", &described, false},
            {"CLOUD SYNC", &described, true},
            {"cloudsync", &described, true},
            {"strasse", &street, true},
            {"STRASSE", &street, true},
            {"ΟΔΟΣ", &greek, true},
            {"edge", &accented, false},
            {"nav", &street, true},
            {"corporation", &street, false},
        };
        for (const auto& c : cases)
            QVERIFY2(startup::matches(startup::search_texts(*c.entry),
                                      kes::ui::bridge::common::needle_of(c.filter)) == c.visible,
                     c.filter);
    }

    // A run of searches that grow, shrink, trim, fold or start over shows after each keystroke just the
    // entries a search for that text alone would show, though a growing one looks only at what was shown.
    void each_search_shows_what_it_alone_would() {
        // Several entries hold "ss" or "ab" in different places, and one has it only as "ß" or in
        // its publisher, so growing the search by a letter drops some entries and keeps others.
        std::vector<StartupEntry> entries{
            entry("Straße Maps", true),
            entry("Sync Helper", true, 0, "Example Corp"),
            entry("Assistant", false),
            entry("Bass Tuner", true, 0, "Sound Works"),
            entry("ab Tool", true),
            entry("xab Launcher", false),
            entry("Cloud", true, 0, "Abstract"),
            entry("Message Agent", true),
        };
        // The word "entry" now occurs in this entry's name but not in the display name or
        // publisher. The last step searches for it right after an empty filter.
        entries[1].name = "SyncHelperEntry";
        World world;
        world.load(entries);
        // Shrinking steps are the hard case. "ssen" matches nothing, so the "ss" after it must
        // bring back four entries, among them "Straße Maps" and "Bass Tuner", that the page was no
        // longer showing. " ab " after "ab" changes the typed text but not the trimmed needle.
        const char* const steps[] = {"s",  "ss",      "sse",    "ssen", "ss", "s", "",     "a",
                                     "ab", " ab ",    "ab t",   "b",    "xb", "x", "xa",   "xab",
                                     "",   "STRASSE", "straße", "ß",    "q",  "",  "entry"};
        for (const char* step : steps) {
            startup::on_search_changed(step);
            const std::string needle = kes::ui::bridge::common::needle_of(step);
            // The expected names come from matching each entry afresh, in list order and without
            // regard to earlier steps. The comparison thus checks the order of the rows as well as
            // their presence.
            QStringList wanted;
            for (const StartupEntry& e : entries)
                if (startup::matches(startup::search_texts(e), needle))
                    wanted << QString::fromStdString(e.display_name);
            QStringList shown;
            for (const globals::StartupRowData& row : world.rows())
                shown << row.name;
            QVERIFY2(shown == wanted, step);
        }
    }

    void summary_counts_every_entry() {
        World world;
        // Before the first list arrives the page shows a waiting text, and the search box and
        // admin notice stay hidden.
        QCOMPARE(world.summary(), QString("Looking for programs…"));
        QVERIFY(world.rows().isEmpty());
        QVERIFY(!world.bridge().showSearch());
        QVERIFY(!world.bridge().showAdminNotice());

        // The verb follows the number that start, not the total: "1 of 5 programs starts" but "0
        // of 5" and "4 of 5 programs start". No programs and a single program have sentences of
        // their own.
        const struct {
            std::vector<bool> enabled;
            const char* summary;
        } cases[] = {
            {{}, "No programs start with Windows on this PC."},
            {{true}, "The only program found starts with Windows"},
            {{false}, "The only program found doesn't start with Windows"},
            {{false, true, false, false, false}, "1 of 5 programs starts with Windows"},
            {{false, false, false, false, false}, "0 of 5 programs start with Windows"},
            {{true, true, false, true, true}, "4 of 5 programs start with Windows"},
        };
        // The same World is loaded again for each case, so a list has to replace the one before
        // it. The five entries of the last case, with App2 off, stay loaded for the search checks
        // below.
        for (const auto& c : cases) {
            std::vector<StartupEntry> entries;
            for (bool on : c.enabled)
                entries.push_back(entry("App" + std::to_string(entries.size()), on));
            world.load(entries);
            QCOMPARE(world.summary(), QString(c.summary));
            QCOMPARE(world.rows().size(), qsizetype(entries.size()));
        }
        // A search that hides rows leaves the numbers alone.
        world.bridge().searchChanged("  App3 ");
        QCOMPARE(world.rows().size(), 1);
        // The index is the row's place in the full list, so App3 keeps 3 although it is now the
        // first row shown. The divider does follow what is shown: the first visible row has none.
        QCOMPARE(world.rows()[0].index, 3);
        QVERIFY(!world.rows()[0].divider);
        QCOMPARE(world.summary(), QString("4 of 5 programs start with Windows"));
        world.bridge().searchChanged("  nothing like it\t");
        QVERIFY(world.rows().isEmpty());
        // The message quotes the search text without the spaces and the tab around it.
        QCOMPARE(world.bridge().emptyText(), QString("No programs match “nothing like it”."));
        world.bridge().searchChanged("");
        QCOMPARE(world.rows().size(), 5);
        QVERIFY(world.bridge().emptyText().isEmpty());
    }

    void search_box_from_seven_entries() {
        World world;
        std::vector<StartupEntry> entries;
        // Six entries are one short of the number that brings up the search box; the seventh,
        // added below, shows it.
        for (int i = 0; i < 6; ++i)
            entries.push_back(entry("App" + std::to_string(i), true));
        world.load(entries);
        QVERIFY(!world.bridge().showSearch());
        entries.push_back(entry("App6", true));
        world.load(entries);
        QVERIFY(world.bridge().showSearch());
    }

    void rows_carry_the_entry() {
        // Built with false, the World runs without administrator rights, so the entry for everyone
        // is locked. elevated_rows_are_not_locked covers the other case.
        World world(false);
        StartupEntry gone = entry("Gone", true);
        gone.program_found = false;
        // With no display name the row falls back to the entry's own name, both in the name and in
        // the switch's label.
        gone.display_name = "";
        world.load({entry("Steam", true, 0, "Valve Corporation"), entry("Everyone", false, 1), gone});
        QCOMPARE(world.rows().size(), 3);
        const globals::StartupRowData& steam = world.rows()[0];
        QCOMPARE(steam.name, QString("Steam"));
        QCOMPARE(steam.letter, QString("S"));
        QCOMPARE(steam.publisher, QString("Valve Corporation"));
        QCOMPARE(steam.detail, QString("Starts with: C:\\Apps\\Steam.exe --tray"));
        QCOMPARE(steam.switchLabel, QString("Start Steam with Windows"));
        QVERIFY(steam.canSwitch && !steam.locked && steam.enabled && !steam.divider);
        QVERIFY(steam.note.isEmpty());

        const globals::StartupRowData& everyone = world.rows()[1];
        QCOMPARE(everyone.detail, QString("Starts with: C:\\Apps\\Everyone.exe --tray\n"
                                          "Starts for everyone who uses this PC."));
        // The row is locked and off because its entry is off, not because it is locked. Its detail
        // carries a second line for the wider reach, and its divider separates it from the row
        // above.
        QVERIFY(everyone.locked && !everyone.canSwitch && everyone.divider && !everyone.enabled);
        QCOMPARE(everyone.note,
                 QString("Starts for everyone on this PC — reopen this app as administrator to change it."));
        QVERIFY(world.bridge().showAdminNotice());

        const globals::StartupRowData& missing = world.rows()[2];
        QCOMPARE(missing.name, QString("Gone"));
        QCOMPARE(missing.switchLabel, QString("Start Gone with Windows"));
        // A missing program adds a note and leaves the entry in the list, where it still counts in
        // the summary.
        QCOMPARE(missing.note,
                 QString("The program for this entry can't be found. It may have been removed."));

        // The texts are rebuilt from the entries already held, with no new list read. The command
        // line inside the detail stays the same; the words around it change.
        kes::ui::shell::language::request_language(*world.shell, kes::i18n::Lang::PtBr);
        QCOMPARE(world.rows()[0].detail, QString("Comando: C:\\Apps\\Steam.exe --tray"));
        QCOMPARE(world.rows()[2].note,
                 QString("O programa deste item não foi encontrado. Ele pode ter sido removido."));
        QCOMPARE(world.summary(), QString("2 de 3 programas abrem com o Windows"));

        // A locked row's switch goes back without a job.
        world.bridge().setEnabled(1, true);
        // A refused click has to leave no job behind and put the row's switch back to the entry's
        // real state, which is off here.
        QVERIFY(world.threads.bodies.empty());
        QVERIFY(!world.rows()[1].enabled);
    }

    // A name's marks, isolates and invisible characters cannot make it read as another: each row's
    // name is checked in the order its characters are drawn.
    void names_read_in_the_order_they_are_drawn() {
        // Each case pairs a raw name with the characters expected from left to right on the
        // screen. In the right-to-left name the digit comes out first and the letters follow in
        // reverse, so a true right-to-left word is not forced into the other direction.
        const struct {
            const char* what;
            std::string name;
            QString drawn;
        } cases[] = {
            {"a right-to-left mark before digits", "Ver \u200F1 2 3 4", "Ver 1 2 3 4"},
            {"a right-to-left mark before numbers and dashes", "Pay \u200F10 - 20 - 30", "Pay 10 - 20 - 30"},
            {"an Arabic letter mark before digits", "Build \u061C7 8 9", "Build 7 8 9"},
            {"a balanced right-to-left isolate", "Ver \u20671 2 3\u2069 4", "Ver 1 2 3 4"},
            {"an override", "\u202Eexe.tnemucod", "exe.tnemucod"},
            {"a zero-width space", "Pay\u200Bpal", "Pay‹U+200B›pal"},
            {"a zero-width joiner", "Pay\u200Dpal", "Pay‹U+200D›pal"},
            {"a byte order mark", "Pay\uFEFFpal", "Pay‹U+FEFF›pal"},
            {"a word joiner", "Pay\u2060pal", "Pay‹U+2060›pal"},
            {"a right-to-left name keeps its direction", "\u05D0\u05D1 2", "2 \u05D1\u05D0"},
            // A sign or mark of a right-to-left script is no right-to-left word.
            {"a Hebrew punctuation sign and an isolate", "Ver\u05F3 \u20671 2 3 4\u2069",
             "Ver\u05F3 1 2 3 4"},
            {"a Hebrew point and a mark", "Pay\u05C4 \u200F10 - 20 - 30", "Pay\u05C4 10 - 20 - 30"},
            {"a Hebrew point and marks between letters",
             "Evil\u05C4\u2067g\u200Fp\u200Fj\u200F.\u200Fe\u200Fx\u200Fe\u2069", "Evil\u05C4gpj.exe"},
            {"a Hebrew point and marks between words",
             "Setup\u05C4 \u2067Helper\u200F Update\u200F Microsoft\u2069",
             "Setup\u05C4 Helper Update Microsoft"},
        };
        // Mismatches are gathered and compared with an empty list at the end, so one run names
        // each misread case and not just the first.
        QStringList misread;
        for (const auto& c : cases) {
            World world;
            world.load({entry(c.name, true)});
            QCOMPARE(world.rows().size(), 1);
            // The row's name is measured, not the raw one, so this covers the cleaning and the
            // text layout together.
            const QString drawn = drawn_order(world.rows()[0].name);
            if (drawn != c.drawn) misread << QString("%1: %2").arg(c.what, drawn);
        }
        QCOMPARE(misread, QStringList());
    }

    // Every mark begins with "‹", which a name's own "‹" shows as too, so no name reads as another's
    // marks; each name is marked once, in its row and in its switch's label alike, and switched by the
    // name it came with.
    void each_name_shows_one_form_of_its_own() {
        const auto& cases = marked_names;
        // The names are loaded together, so the rows also have to stay matched to their entries
        // when many unusual names stand side by side.
        World world;
        std::vector<StartupEntry> entries;
        for (const auto& c : cases)
            entries.push_back(entry(c.name, true));
        world.load(entries);
        QCOMPARE(world.rows().size(), qsizetype(std::size(cases)));
        for (int i = 0; i < world.rows().size(); ++i) {
            // The way back from a row to its entry goes through the row's index. The shown name
            // cannot serve for that, because it may carry marks the entry's name does not have.
            const std::string& name = world.state().entries[std::size_t(world.rows()[i].index)].entry.name;
            const auto c =
                std::find_if(std::begin(cases), std::end(cases), [&](auto& c) { return c.name == name; });
            QVERIFY(c != std::end(cases));
            QCOMPARE(world.rows()[i].name, c->shown);
            QCOMPARE(world.rows()[i].switchLabel, "Start " + c->shown + " with Windows");
            world.bridge().setEnabled(i, false);
            // The job runs before the next row is switched, so the provider's last recorded switch
            // belongs to this row.
            world.threads.run_next();
            // The provider must get the raw name. Passing on the shown form would ask for an entry
            // that does not exist under that name.
            QCOMPARE(world.provider->switches.back(), std::make_pair(c->name, false));
        }
    }

    // A name is one line and a publisher wraps at its words only: a line break or escape of theirs
    // shows as a mark.
    void control_characters_of_a_name_or_publisher_show_as_marks() {
        World world;
        // The carriage return and line feed in the publisher become two marks, not one, and the
        // Unicode line separator U+2028 is marked like the ASCII controls.
        world.load({entry("Up\ndater\x1b", true, 0, "Maker\r\nInc.\u2028")});
        QCOMPARE(world.rows()[0].name, QString("Up‹U+000A›dater‹U+001B›"));
        QCOMPARE(world.rows()[0].switchLabel, QString("Start Up‹U+000A›dater‹U+001B› with Windows"));
        QCOMPARE(world.rows()[0].publisher, QString("Maker‹U+000D›‹U+000A›Inc.‹U+2028›"));
    }

    // An override in a name reverses what follows it up to the end of the line; shown, the name loses
    // it, reads as its characters, and the words after the name stay where they are.
    void names_with_direction_controls_cannot_reorder_their_row() {
        World world;
        // After the override the letters are stored as "exe.tnemucod" and would be drawn
        // backwards, as "document.exe".
        const std::string spoofed = "\u202Eexe.tnemucod";
        world.load({entry(spoofed, true), entry("Steam", true)});
        const QString shown = QString("exe.tnemucod");
        QCOMPARE(world.rows()[0].name, shown);
        QCOMPARE(world.rows()[0].switchLabel, "Start " + shown + " with Windows");
        QCOMPARE(world.rows()[1].name, QString("Steam"));
        QCOMPARE(world.rows()[1].switchLabel, QString("Start Steam with Windows"));

        // The first label is put together by hand with the override left in and has to come out of
        // order. It proves that the measurement below can see a reordered label, so the pass of
        // the second label means something.
        const struct {
            QString label;
            bool in_order;
        } cases[] = {{"Start \u202Eexe.tnemucod with Windows", false}, {world.rows()[0].switchLabel, true}};
        for (const auto& c : cases) {
            QTextLayout layout(c.label);
            layout.beginLayout();
            const QTextLine line = layout.createLine();
            layout.endLayout();
            const int name = int(c.label.indexOf("exe"));
            const int after = int(c.label.indexOf("with"));
            const qreal with_x = line.cursorToX(after);
            // The word "with" must lie to the right of both ends of the name. "exe.tnemucod" has
            // 12 characters, so name + 11 is its last one; in a reversed run that one lies on the
            // left, and checking a single end could miss the reversal.
            const bool right_of_name = with_x > line.cursorToX(name) && with_x > line.cursorToX(name + 11);
            QVERIFY2(right_of_name == c.in_order, qPrintable(c.label));
        }
    }

    // A program's icon reaches its row through the window's image store, once per program however often
    // the list is read; a program without one, or with bytes that don't make its picture, keeps the letter.
    void rows_show_their_programs_icons() {
        World world;
        kes::appicons::RgbaIcon opaque{"", 2, 2};
        // Four pixels of four bytes make the 16 bytes that a 2 by 2 picture needs. The length is
        // passed along because the bytes contain zeros, at which a plain C string would end.
        for (int pixel = 0; pixel < 4; ++pixel)
            opaque.pixels.append("\xff\x00\x00\xff", 4);
        // The third icon claims 2 by 2 pixels but has 5 bytes, so it must be turned down and the
        // row treated like the one with no icon.
        world.provider->items = {{entry("Steam", true), opaque},
                                 {entry("Chat", true), std::nullopt},
                                 {entry("Broken", true), kes::appicons::RgbaIcon{"short", 2, 2}}};
        // Showing the page queues the read of the list, and run_next carries it out and fills the
        // rows.
        kes::ui::bridge::startup::on_page_shown();
        world.threads.run_next();
        QCOMPARE(world.rows().size(), 3);
        const QString source = world.rows()[0].icon;
        QVERIFY(world.rows()[0].hasIcon);
        QVERIFY2(source.startsWith("image://kes/"), qPrintable(source));
        const QImage shown = world.globals.images->image(source.mid(QString("image://kes/").size()));
        QCOMPARE(shown.size(), QSize(2, 2));
        QCOMPARE(shown.pixelColor(1, 1), QColor(255, 0, 0));
        for (int row : {1, 2}) {
            QVERIFY(!world.rows()[row].hasIcon);
            QVERIFY(world.rows()[row].icon.isEmpty());
        }

        kes::ui::bridge::startup::on_page_shown();
        world.threads.run_next();
        // An unchanged address after a second read shows that the stored picture was used again
        // and not added anew.
        QCOMPARE(world.rows()[0].icon, source);
    }

    void elevated_rows_are_not_locked() {
        // With administrator rights the same kind of entry is free to switch, and neither the
        // row's note nor the page's notice appears.
        World world(true);
        world.load({entry("Everyone", true, 1)});
        QVERIFY(!world.rows()[0].locked && world.rows()[0].canSwitch);
        QVERIFY(world.rows()[0].note.isEmpty());
        QVERIFY(!world.bridge().showAdminNotice());
    }

    void a_switch_updates_its_row_in_place() {
        World world;
        world.load({entry("One", true), entry("Two", true)});
        // The tester checks the model's own consistency at each signal it sends, so it has to be
        // attached before the switch is used.
        QAbstractItemModelTester tester(world.bridge().rows());
        QSignalSpy resets(world.bridge().rows(), &QAbstractItemModel::modelReset);
        QSignalSpy changes(world.bridge().rows(), &QAbstractItemModel::dataChanged);

        world.bridge().setEnabled(1, false);
        QVERIFY(world.state().entries[1].pending);
        // The row takes the wanted state at once while the entry keeps the real one until the job
        // is done. That is why the summary still counts 2 of 2 here and drops to 1 of 2 after
        // run_next.
        QVERIFY(!world.rows()[1].enabled && !world.rows()[1].canSwitch);
        QCOMPARE(world.summary(), QString("2 of 2 programs start with Windows"));
        world.threads.run_next();
        QCOMPARE(world.provider->switches, (std::vector<std::pair<std::string, bool>>{{"Two", false}}));
        QVERIFY(!world.rows()[1].enabled && world.rows()[1].canSwitch);
        QCOMPARE(world.summary(), QString("1 of 2 programs starts with Windows"));
        QCOMPARE(resets.count(), 0);
        // At least two changes are expected, one when the row starts to wait and one when the
        // result arrives. Both must concern row 1, and neither may reset the model.
        QVERIFY(changes.count() >= 2);
        for (const QList<QVariant>& change : changes)
            QCOMPARE(change[0].toModelIndex().row(), 1);
    }

    // Space twice and then Return on a switch whose change is still being written change only that
    // program: the switch is off while it waits and keeps the keys, so the later presses reach no other
    // row; once its change is made it has them back, with the ring it had.
    void presses_on_a_waiting_switch_change_no_other_row() {
        World world;
        QQuickWindow* window = world.active_window();
        QVERIFY(window);
        world.load({entry("One", true), entry("Two", true), entry("Three", true)});
        world.globals.windowBridge.writeCurrentPage(1);
        QCoreApplication::processEvents();
        QList<QQuickItem*> switches = LoadedWindow::items_in(
            LoadedWindow::find_item(window->contentItem(), "startupLayer"), "switchFocus");
        // The order in which items are found in the tree need not be their order on the screen, so
        // they are sorted by height. switches[0] is then the switch of the first row.
        std::sort(switches.begin(), switches.end(),
                  [](QQuickItem* a, QQuickItem* b) { return a->mapToScene({}).y() < b->mapToScene({}).y(); });
        QCOMPARE(switches.size(), 3);
        QQuickItem* first = switches[0];
        // Focus is given with the Tab reason, as though by keyboard, because the ring checked at
        // the end depends on how the focus arrived.
        switches[1]->forceActiveFocus(Qt::TabFocusReason);
        first->forceActiveFocus(Qt::TabFocusReason);

        QTest::keyClick(window, Qt::Key_Space);
        QCoreApplication::processEvents();
        // Busy with its write, it keeps the keys and ignores the presses that follow.
        QVERIFY(first->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Space);
        QCoreApplication::processEvents();
        QTest::keyClick(window, Qt::Key_Return);
        QCoreApplication::processEvents();
        // Three presses leave one job: the first Space queued it, and the second Space and the
        // Return fell on a waiting switch.
        QCOMPARE(world.threads.bodies.size(), 1u);
        QVERIFY(world.rows()[1].enabled && world.rows()[2].enabled);
        QVERIFY(!switches[1]->hasActiveFocus() && !switches[2]->hasActiveFocus());

        world.threads.run_next();
        QCoreApplication::processEvents();
        QCOMPARE(world.provider->switches, (std::vector<std::pair<std::string, bool>>{{"One", false}}));
        QCOMPARE(window->activeFocusItem(), first);
        // Holding the focus is not enough; the switch must also still count as focused by keyboard
        // after its row was updated.
        QVERIFY(first->property("keyboardFocus").toBool());
    }

    void failed_switches_return_with_a_note() {
        const struct {
            StartupSwitchOutcome::Kind answer;
            const char* note;
        } cases[] = {
            {StartupSwitchOutcome::Kind::NeedsAdmin, "Windows needs admin permission to change this one."},
            {StartupSwitchOutcome::Kind::SwitchFailed,
             "This one couldn't be changed right now. Nothing was changed."},
            {StartupSwitchOutcome::Kind::UndoLogError, "The undo list is busy."},
        };
        for (const auto& c : cases) {
            World world;
            world.load({entry("One", true)});
            // The answer is set after loading and before the click, so the job run below picks it
            // up.
            world.provider->answer = c.answer;
            world.bridge().setEnabled(0, false);
            // The switch moves at once on the click and goes back only when the job reports its
            // failure. The count of pending switches must return to 0 in this case too, or later
            // reloads would keep waiting.
            QVERIFY(!world.rows()[0].enabled);
            world.threads.run_next();
            QVERIFY(world.rows()[0].enabled);
            QCOMPARE(world.rows()[0].note, QString(c.note));
            QCOMPARE(world.state().pending_switches, 0u);
        }
    }

    // A program whose Run value went since the list was read is not switched: its row says so and the
    // list is read again, so the row goes.
    void a_switch_of_an_entry_gone_since_the_list_reads_the_list_again() {
        World world;
        world.load({entry("One", true), entry("Two", true)});
        // The count is taken after loading, so the comparison at the end measures just the one
        // extra read.
        const int lists = world.provider->lists;
        world.provider->answer = StartupSwitchOutcome::Kind::Gone;
        // The provider's list loses "One" before the switch is tried, while the page still shows
        // two rows.
        world.provider->items = items_of({entry("Two", true)});
        world.bridge().setEnabled(0, false);
        world.threads.run_next();
        QVERIFY(world.rows()[0].enabled);
        QCOMPARE(world.rows()[0].note, QString("This program is no longer in the startup list."));
        // Finishing the switch queued the new read, which is the single job here. Until it runs,
        // the old row stays on and carries the note; afterwards "Two" is the one row left.
        QCOMPARE(world.threads.bodies.size(), 1u);
        world.threads.run_next();
        QCOMPARE(world.provider->lists, lists + 1);
        QCOMPARE(world.rows().size(), 1);
        QCOMPARE(world.rows()[0].name, QString("Two"));
    }

    void another_change_keeps_the_switch() {
        World world;
        world.load({entry("One", true)});
        // A change registered from elsewhere makes the page refuse the click: no job is queued,
        // the switch stays on and the row says why.
        const auto other = world.shell->tasks->registry()->add(kes::jobs::JobKind::Change);
        world.bridge().setEnabled(0, false);
        QVERIFY(world.threads.bodies.empty());
        QVERIFY(world.rows()[0].enabled);
        QCOMPARE(world.rows()[0].note,
                 QString("Another change is still being made. Please try again in a moment."));
        world.shell->tasks->registry()->remove(other);
        // The refusal goes once the other change has ended.
        QTRY_COMPARE(world.rows()[0].note, QString());

        // This page's own pending switch does not block the next row.
        world.load({entry("One", true), entry("Two", true)});
        // Two switches of this page may wait side by side, giving two jobs. The block concerns
        // changes from outside the page, not its own.
        world.bridge().setEnabled(0, false);
        world.bridge().setEnabled(1, false);
        QCOMPARE(world.threads.bodies.size(), 2u);
        // A second click on a pending row changes nothing.
        world.bridge().setEnabled(0, true);
        // The opposite click on row 0 neither queues a third job nor calls off the first: the row
        // still shows the off state asked for.
        QCOMPARE(world.threads.bodies.size(), 2u);
        QVERIFY(!world.rows()[0].enabled);
    }

    void reload_waits_for_the_last_switch() {
        World world;
        world.load({entry("One", true), entry("Two", true)});
        world.bridge().setEnabled(0, false);
        world.bridge().setEnabled(1, false);
        // With two switches waiting, showing the page again only notes that a reload is wanted.
        // Reading at once could bring in a list from before the changes were written.
        startup::on_page_shown();
        QCOMPARE(world.threads.bodies.size(), 2u);
        QVERIFY(world.state().reload_wanted);
        world.threads.run_next();
        // The first switch is done and one is left, so the reload still waits.
        QCOMPARE(world.threads.bodies.size(), 1u);
        world.threads.run_next();
        // The count is 1 again but the job is a different one: the last switch left the queue and
        // the read of the list took its place.
        QCOMPARE(world.threads.bodies.size(), 1u);
        QVERIFY(world.state().loading);
        world.threads.run_next();
        // Two reads in total, one from the load at the start and one for the reload.
        QCOMPARE(world.provider->lists, 2);
        QVERIFY(!world.state().loading && !world.state().reload_wanted);
    }

    // A page shown again while a switch waits reads its list once that switch is done. Every row is busy
    // meanwhile; the switch the user moved to keeps the keys, so a Space or a letter then changes nothing
    // anywhere, and once the list is read the switch works again with the keys still on it.
    void a_reload_after_a_switch_leaves_the_keys_where_they_are() {
        World world;
        QQuickWindow* window = world.active_window();
        QVERIFY(window);
        namespace shell = kes::ui::shell;
        // Seven entries show the search field, a stop that takes keys while the rows are off.
        world.provider->items =
            items_of({entry("One", true), entry("Two", true), entry("Three", true), entry("Four", true),
                      entry("Five", true), entry("Six", true), entry("Seven", true)});
        shell::show_page(*world.shell, shell::Page::Startup);
        world.threads.run_next();
        // Items are looked up afresh on each call and sorted from top to bottom, so an index
        // matches the row on the screen.
        const auto switches = [window] {
            QList<QQuickItem*> found = LoadedWindow::items_in(
                LoadedWindow::find_item(window->contentItem(), "startupLayer"), "switchFocus");
            std::sort(found.begin(), found.end(), [](QQuickItem* a, QQuickItem* b) {
                return a->mapToScene({}).y() < b->mapToScene({}).y();
            });
            return found;
        };
        QCOMPARE(switches().size(), 7);
        switches()[0]->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window, Qt::Key_Space);
        QCoreApplication::processEvents();
        QCOMPARE(world.threads.bodies.size(), 1u);

        // Leaving the page and coming back while the switch of "One" is waiting asks for a reload
        // that has to be put off.
        shell::show_page(*world.shell, shell::Page::Home);
        QCoreApplication::processEvents();
        shell::show_page(*world.shell, shell::Page::Startup);
        QCoreApplication::processEvents();
        QVERIFY(world.state().reload_wanted);
        QQuickItem* second = switches()[1];
        second->forceActiveFocus(Qt::TabFocusReason);
        // Watches for a row that cannot be switched yet is neither working nor locked. The check
        // runs at each revision of the rows, since such a state could last for one update and be
        // gone before the test looks.
        bool off_and_idle = false;
        QObject::connect(&world.bridge().rowsRows(), &globals::RowModelBase::revisionChanged, [&] {
            for (const globals::StartupRowData& row : world.rows())
                if (!row.canSwitch && !row.working && !row.locked) off_and_idle = true;
        });
        // Completes the switch of "One" and thereby starts the delayed read, so the rows are still
        // busy when the keys are pressed.
        world.threads.run_next();
        QVERIFY(world.state().loading);
        // Each key would show a different slip. A Space reaching a switch would queue another job,
        // and a letter reaching the search field would end up in the filter.
        for (const Qt::Key key : {Qt::Key_Space, Qt::Key_A}) {
            QTest::keyClick(window, key);
            QCoreApplication::processEvents();
        }
        QCOMPARE(world.threads.bodies.size(), 1u);
        QVERIFY(world.state().filter.empty());
        // Busy while the list is read, the switch keeps the keys and ignores the presses.
        QCOMPARE(window->activeFocusItem(), second);

        // Runs the delayed read. The same item must have the focus afterwards, so the new list has
        // to update the rows without giving the keys away.
        world.threads.run_next();
        QCoreApplication::processEvents();
        QVERIFY(!off_and_idle);
        QCOMPARE(world.provider->switches, (std::vector<std::pair<std::string, bool>>{{"One", false}}));
        QCOMPARE(world.provider->lists, 2);
        QCOMPARE(window->activeFocusItem(), second);
        // The switch works again, and its program is still on, so the Space pressed meanwhile was
        // not saved up and applied late.
        QVERIFY(second->isEnabled() && world.rows()[1].enabled);
    }

    void a_stale_result_touches_no_entry() {
        World world;
        world.load({entry("One", true)});
        world.bridge().setEnabled(0, false);
        StartupEntry off = world.state().entries[0].entry;
        off.enabled = false;
        // The result carries the number of an earlier load, one less than the current. Its index
        // may point at a different program by now, so it must not be written to entry 0.
        startup::finish_toggle(world.state(), 0, world.state().loads - 1,
                               startup::SwitchDone{{StartupSwitchOutcome::Kind::Switched, {}}, off});
        // The count still goes down, because the job itself is over and a reload may be waiting
        // for it. The entry keeps its own state and its pending mark.
        QCOMPARE(world.state().pending_switches, 0u);
        QVERIFY(world.state().entries[0].entry.enabled);
        QVERIFY(world.state().entries[0].pending);
    }

    void refused_threads_leave_the_page_usable() {
        World world;
        world.load({entry("One", true)});
        // From here no job can be started, which puts the page in the position of a system that
        // refuses new threads.
        world.threads.refuse = true;
        world.bridge().setEnabled(0, false);
        QCoreApplication::processEvents();
        // A switch that could not start is treated like one that failed: nothing stays pending,
        // the row goes back to on and can be used again.
        QCOMPARE(world.state().pending_switches, 0u);
        QVERIFY(world.rows()[0].enabled && world.rows()[0].canSwitch);
        QCOMPARE(world.rows()[0].note,
                 QString("This one couldn't be changed right now. Nothing was changed."));

        startup::on_page_shown();
        QCoreApplication::processEvents();
        // If loading stayed set after the refused read, the page would go on waiting for a result
        // that cannot come.
        QVERIFY(!world.state().loading);
        QCOMPARE(world.summary(), QString("We couldn't read the list of startup programs."));
        QCOMPARE(world.bridge().emptyText(), QString("Try opening this page again in a moment."));
        // The row from the last good read is kept, while the summary and the empty text report the
        // failure.
        QCOMPARE(world.rows().size(), 1);

        // Once threads can start again, showing the page is enough to recover, and a good read
        // clears the failure text.
        world.threads.refuse = false;
        startup::on_page_shown();
        world.threads.run_next();
        QCOMPARE(world.summary(), QString("The only program found starts with Windows"));
        QVERIFY(world.bridge().emptyText().isEmpty());
    }
};

// Returns 0 when no test failed, as qExec does.
int run_startup_bridge_tests(int argc, char** argv) {
    StartupBridgeTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "startup_test.moc"

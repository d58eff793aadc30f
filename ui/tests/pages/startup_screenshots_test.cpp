// The Startup apps page in the main window, wide and compact, in both languages, with a search that
// matches and one that does not, written to screenshots/ to be looked at, never compared.

#include <QDir>
#include <QImage>
#include <QTest>

#include "shell/language.h"
#include "shell/window.h"
#include "support/focus_ring.h"
#include "support/loaded_window.h"
#include "support/startup_world.h"
#include "support/suites.h"
#include "support/text_bounds.h"

using kes::startup::StartupEntry;
using startup_world::entry;
using startup_world::World;

namespace {

// Renders the Startup apps page from a fixed list of entries and saves what the window shows, then
// checks the picture or the item tree for faults that need no reference image. Each of the two
// tests takes its rows from the slot of the same name ending in _data and builds a fresh world per
// row. Both go through the same order: fonts and language first, then entries, page, layout and
// exposure, and only then the grab. Pictures are saved before the final check, so a failing row
// still leaves its file to look at.
std::vector<StartupEntry> programs() {
    std::vector<StartupEntry> entries{entry("Cloud Drive", true, 0, "Cloud Storage Inc."),
                                      entry("Chat", true, 0, "Chat Software Ltd."),
                                      entry("Music Player", false, 0, "Tunes"),
                                      entry("Game Launcher", true, 0, "Games Corp."),
                                      entry("Notes", false),
                                      entry("Backup Agent", true, 0, "Safe Data"),
                                      entry("Video Calls", true, 0, "Meet Inc."),
                                      entry("Printer Tools", true, 1, "Print Co")};
    // Index 4 is Notes, so inserting an entry above it would move the missing-program state to
    // another row.
    entries[4].program_found = false;
    return entries;
}

} // namespace

class StartupScreenshotsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds this slot by its name, the test's own plus _data, and then runs the test once
    // per row. With two languages and three searches, each size gives six rows.
    void writes_its_screenshots_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("search");
        for (const QString language : {"en", "pt-BR"})
            for (const QSize size : kScreenshotSizes)
                for (const QString search : {"", "o", "zzz"})
                    QTest::newRow(qPrintable(QString("%1 %2x%3 '%4'")
                                                 .arg(language)
                                                 .arg(size.width())
                                                 .arg(size.height())
                                                 .arg(search)))
                        << language << size << search;
    }

    // The language is requested before the entries are loaded, and the search is applied before
    // the window is laid out, so the first exposed frame already holds the state to be pictured.
    void writes_its_screenshots() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(QString, search);
        kes::ui::shell::window::register_numeric_font();
        World world(false);
        // As the program sets them: the fonts the screen has, and no fades.
        world.globals.motion.writeAnimationsEnabled(false);
        kes::ui::shell::window::use_default_font(world.globals.typography);
        kes::ui::shell::window::use_icon_family_on_screen(world.globals.typography, "Segoe MDL2 Assets");
        const bool portuguese = language == "pt-BR";
        if (portuguese) kes::ui::shell::language::request_language(*world.shell, kes::i18n::Lang::PtBr);
        world.load(programs());
        world.globals.windowBridge.writeCurrentPage(1);
        // Both calls take the same string, so the text the property holds and the text
        // searchChanged is told cannot differ. Neither "Music Player" with "Tunes" nor "Backup
        // Agent" with "Safe Data" contains an "o", and "zzz" occurs in none of the entries.
        world.bridge().writeSearchText(search);
        world.bridge().searchChanged(search);
        QQuickWindow* window = world.window();
        lay_out_at(window, world.globals, size);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The expected list is empty: one text reported here ends the row before any picture is
        // taken.
        QCOMPARE(markup_texts(window->contentItem()), QStringList());
        const QImage shot = window->grabWindow();
        // grabWindow answers in device pixels, so this holds only at a scale of 1; at a scale of
        // 2, a window of 400 by 300 would give 800 by 600.
        QCOMPARE(shot.size(), size);
        QVERIFY(QDir().mkpath(KES_SCREENSHOT_DIR));
        // The last part keeps the three searches of one size apart: empty gives "all", "o" gives
        // "match", anything else "nomatch". A fourth search term would therefore overwrite the
        // "nomatch" picture unless it gets a word of its own here.
        const QString file = QString("%1/startup-%2-%3x%4-%5.png")
                                 .arg(KES_SCREENSHOT_DIR, language)
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(search.isEmpty() ? "all"
                                      : search == "o"  ? "match"
                                                       : "nomatch");
        QVERIFY2(shot.save(file), qPrintable(file));
        // Runs after the save, and takes the file name so that its findings can point to the
        // picture.
        const QString past = text_bounds::findings(window, file);
        QVERIFY2(past.isEmpty(), qPrintable(past));
    }

    // Rows for the ring test. The elevated flag goes straight to the world, and it also enters the
    // row's name and the file's name, so the two variants never share a picture.
    void the_search_ring_is_whole_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("elevated");
        for (const QString language : {"en", "pt-BR"})
            for (const QSize size : kScreenshotSizes)
                for (const bool elevated : {true, false})
                    QTest::newRow(qPrintable(QString("%1 %2x%3%4")
                                                 .arg(language)
                                                 .arg(size.width())
                                                 .arg(size.height())
                                                 .arg(elevated ? " elevated" : "")))
                        << language << size << elevated;
    }

    // The search field focused from the keyboard: its ring is drawn whole, its top edge too, at the top of
    // the scrolling body (elevated, with no notice above it) or below the notice, both when the page was at
    // its top and when the keys brought it back there.
    void the_search_ring_is_whole() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(bool, elevated);
        kes::ui::shell::window::register_numeric_font();
        World world(elevated);
        world.globals.motion.writeAnimationsEnabled(false);
        kes::ui::shell::window::use_default_font(world.globals.typography);
        kes::ui::shell::window::use_icon_family_on_screen(world.globals.typography, "Segoe MDL2 Assets");
        const bool portuguese = language == "pt-BR";
        if (portuguese) kes::ui::shell::language::request_language(*world.shell, kes::i18n::Lang::PtBr);
        std::vector<StartupEntry> many = programs();
        // Twelve more rows on top of the eight make twenty, enough to push the content past the
        // view; the second pass below fails if there is nothing to scroll.
        for (int i = 0; i < 12; ++i)
            many.push_back(entry(("Helper " + std::to_string(i)).c_str(), true, 0, "Tools"));
        world.load(many);
        world.globals.windowBridge.writeCurrentPage(1);
        QQuickWindow* window = world.window();
        lay_out_at(window, world.globals, size);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QQuickItem* page = LoadedWindow::find_item(window->contentItem(), "startupPage");
        QVERIFY(page);
        QQuickItem* scroll = LoadedWindow::find_item(page, "startupScroll");
        QQuickItem* input = LoadedWindow::find_item(page, "searchInput");
        QVERIFY(scroll && input);
        // The unscrolled pass has to come first. Nothing here sets contentY back to zero, so in
        // the second pass only the focus change can bring the search field into view again.
        for (const bool scrolled : {false, true}) {
            if (scrolled) {
                // The furthest scroll position: content 1400 high in a view of 600 gives 800.
                const qreal end = scroll->property("contentHeight").toReal() - scroll->height();
                QVERIFY(end > 0);
                scroll->setProperty("contentY", end);
            }
            // The keys on a program's switch (the last one once scrolled), then back on the search by
            // keyboard: the page may have given the search its keys already, without a ring, at its start.
            QList<QQuickItem*> switches;
            LoadedWindow::collect(page, "rowSwitch", switches);
            QVERIFY(!switches.isEmpty());
            (scrolled ? switches.last() : switches.first())->forceActiveFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            // Focus must really have left the field. Forcing it onto an item that already holds it
            // changes nothing, and the Tab reason given next would go unnoticed.
            QVERIFY(!input->hasActiveFocus());
            input->forceActiveFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            QCOMPARE(markup_texts(window->contentItem()), QStringList());
            const QImage shot = window->grabWindow();
            QVERIFY(QDir().mkpath(KES_SCREENSHOT_DIR));
            // Two optional suffixes give each size and language four files, from "-search-ring"
            // alone to "-search-ring-elevated-scrolled-back".
            const QString file = QString("%1/startup-%2-%3x%4-search-ring%5%6.png")
                                     .arg(KES_SCREENSHOT_DIR, language)
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(elevated ? "-elevated" : "", scrolled ? "-scrolled-back" : "");
            QVERIFY2(shot.save(file), qPrintable(file));
            // Works on the grabbed pixels, with the ring item telling where to look; the answer
            // names the edges that are cut and is empty when the ring is whole.
            const QString cut = focus_ring::cut_edges(shot, LoadedWindow::find_item(page, "searchFocusRing"));
            QVERIFY2(cut.isEmpty(), qPrintable(file + ": cut at " + cut));
        }
    }
};

// Returns what qExec returns: zero when no test failed.
int run_startup_screenshots_tests(int argc, char** argv) {
    StartupScreenshotsTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "startup_screenshots_test.moc"

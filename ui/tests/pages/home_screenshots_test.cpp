// The Home page in the main window, wide and compact, in both languages, with and without its
// notices, and while an optimisation or an undo runs, written to screenshots/ to be looked at, never
// compared.

#include <QDir>
#include <QImage>
#include <QTest>

#include <utility>

#include "bridge/home/home.h"
#include "bridge/home/progress.h"
#include "support/focus_ring.h"
#include "support/health_card.h"
#include "support/loaded_window.h"
#include "support/suites.h"
#include "support/text_bounds.h"

namespace {

// Renders the Home page with made-up bridge values and saves what is drawn, then checks the live
// items for texts or shapes that don't fit. The data functions list languages, window sizes and
// states; for each row a test makes its own LoadedWindow, writes the Home bridge, dresses and
// shows the window, and grabs it. These texts are the ones that differ by language outside the
// tiles; fill_tiles holds the tiles' own pairs, and show_run renders the run's texts through the
// translations. show_run has to come after the idle gauge values, because it overwrites some of
// them.
struct Texts {
    // The initialisers below are positional, so a field moved or added here has to be moved or
    // added in both languages too.
    const char* chip;
    const char* speed;
    const char* gauge_label;
    const char* account;
    // Written as the status message of kind 2, beside the account notice; the field after it goes
    // out as kind 1.
    const char* notice;
    const char* line;
};

const Texts kEnglish{"Last optimized yesterday",
                     "5 of 8 speed settings on",
                     "Processor load",
                     "You're running as a different administrator account. Settings will change for that "
                     "account, not yours.",
                     "Some steps need administrator rights, so they were skipped.",
                     "Everything that Optimize changed has been put back."};
const Texts kPortuguese{"Otimizado ontem",
                        "5 de 8 ajustes de velocidade ativos",
                        "Uso do processador",
                        "Você está usando outra conta de administrador. As configurações mudarão para essa "
                        "conta, não para a sua.",
                        "Algumas etapas precisam de direitos de administrador e foram puladas.",
                        "Tudo o que a otimização mudou foi desfeito."};

// The run states shown: none, an optimisation at its first, a middle and its last step, an undo.
enum Run { kNoRun, kFirstStep, kMiddleStep, kLastStep, kUndo };
// Indexed by Run, so the two lists must keep the same order. Each name brings its own dash and the
// idle state adds nothing: notices 2 without a run ends in "-notices2.png", the first step in
// "-notices0-run-first.png".
const char* const kRunNames[] = {"", "-run-first", "-run-middle", "-run-last", "-undo"};

// The Home bridge's display of the run as its progress writer makes it.
void show_run(kes::ui::globals::HomeBridge& home, Run run, kes::i18n::Lang lang) {
    namespace bridge = kes::ui::bridge::home;
    // Any value but kUndo counts as an optimisation, kNoRun too, so the caller leaves this
    // function out when nothing runs.
    const bool optimization = run != kUndo;
    // The 5 given here is the number the last step sets below, so kLastStep shows the run at its
    // end.
    bridge::RunProgress progress =
        bridge::new_progress(optimization ? bridge::kOptimizing : bridge::kUndoing, 5);
    // The English text is the key the translation is looked up by; it has to match the catalogue
    // letter for letter, the ellipsis character included.
    const auto text = [lang](const char* english) {
        return kes::i18n::render(kes::i18n::Msg::text(english), lang);
    };
    // Only the text changes here; the step stays as new_progress left it.
    if (run == kFirstStep) progress.text = text("Freeing up memory…");
    if (run == kMiddleStep) {
        progress.step = 2;
        progress.text = text("Tuning Windows for speed…");
    }
    if (run == kLastStep) {
        progress.step = 5;
        progress.text = text("Wrapping up…");
    }
    // An undo stands at step 1 and hides the row of step names further down.
    if (run == kUndo) {
        progress.step = 1;
        progress.text = text("Putting things back…");
    }
    // The names are written for an undo as well; writeShowProgressSteps alone decides whether they
    // are shown.
    QStringList names;
    for (const std::string& name : bridge::step_names(lang))
        names << QString::fromStdString(name);
    home.writeRunTitle(QString::fromStdString(bridge::run_heading(optimization, lang)));
    home.writeProgressSteps(names);
    home.writeShowProgressSteps(optimization);
    bridge::set_progress(home, bridge::step_text(progress, lang));
    // Replaces the "Processor load" label the test wrote for the idle gauge, and the next line
    // turns off the live flag the test set. Called before those writes, this function would lose
    // both values.
    home.writeGaugeLabel(QString::fromStdString(text("Current step")));
    home.writeLive(false);
    home.writeRunning(true);
}

// The six tiles as the Home bridge fills them on a PC with 16 GB, a 512 GB SSD and nine startup programs.
void fill_tiles(kes::ui::globals::HomeBridge& home, bool portuguese) {
    // Picks one of two UTF-8 literals. Numbers go through it too where the decimal mark differs,
    // as in 9.4 and 9,4; values that read alike in both languages, such as 212, are written
    // directly.
    const auto text = [portuguese](const char* english, const char* brazilian) {
        return QString::fromUtf8(portuguese ? brazilian : english);
    };
    home.writeMemoryFree(text("9.4", "9,4"));
    home.writeMemoryUnit(text(" GB free", " GB livres"));
    // The three figures agree: 16 − 9.4 leaves 6.6 GB in use, and 6.6 / 16 is 41%. Change one and
    // the others have to follow, or the picture contradicts itself.
    home.writeMemoryDetail(text("of 16 GB · 41% in use", "de 16 GB · 41% em uso"));
    home.writeMemorySegments(5);
    home.writeMemoryHealth(health_card("RAM: ", text("No errors", "Sem erros"),
                                       text("tested 12 days ago", "testada há 12 dias"), "good"));
    home.writeStorageFree("212");
    home.writeStorageDetail(text(" GB free", " GB livres"));
    // The separator belongs to the size text, since the status word is a field of its own that
    // follows it in the same row.
    home.writeStorageSize(text("of 512 GB · ", "de 512 GB · "));
    home.writeStorageStatus(text("Plenty of space", "Com espaço"));
    home.writeStorageTone("good");
    home.writeStorageSegments(7);
    home.writeDriveHealth(health_card(text("SSD health: ", "Saúde do SSD: "), text("Good", "Boa"),
                                      text("97% life left", "97% de vida útil restante"), "good"));
    // A card with a label alone: state and detail are empty, so the whole sentence has to find
    // room as the label.
    home.writeDriveHealthSummary(health_card(
        text("2 drives — see Live monitor", "2 discos — veja no Monitor ao vivo"), "", "", "good"));
    home.writeGraphicsName("NVIDIA GeForce RTX 3060");
    // The reading is given twice, as the text shown and as the number in writeTemperatureCelsius
    // that places the marker on the bar; keep them equal.
    home.writeTemperatureValue("64");
    home.writeTemperatureWord(text(" · Cool", " · Fria"));
    home.writeTemperatureCelsius(64);
    // The readout and the bar exist only while this is true, whatever temperature has been
    // written.
    home.writeHasTemperature(true);
    home.writeStartupValue("7");
    home.writeStartupNote(text(" of 9", " de 9"));
    home.writeStartupDetail(text("start with Windows", "iniciam com o Windows"));
    // Three icons follow below, and 3 + 4 makes the 7 programs written as the value.
    home.writeHealthChip("+4");
    QList<kes::ui::globals::HomeStartupIconData> icons;
    for (const auto& [name, hue] :
         {std::pair{"Cloud Drive", 210}, std::pair{"Chat", 30}, std::pair{"Music", 300}}) {
        kes::ui::globals::HomeStartupIconData row;
        row.name = name;
        // Takes the first char of the name, which is a whole letter only while these names begin
        // with an ASCII one.
        row.letter = QString(QChar(name[0]));
        row.hue = hue;
        icons << row;
    }
    // The list is handed over once, complete, and not row by row.
    home.startupIconsRows().sync_rows(icons);
    home.writeJunkValue(text("1.3", "1,3"));
    home.writeJunkStatus(" GB");
    home.writeJunkDetail(text("can be cleaned up", "podem ser limpos"));
}

} // namespace

// Qt Test pairs a slot with the one of the same name ending in _data, and runs it once for each
// row added there. The column names have to match the names and types in QFETCH, or the fetch
// fails at run time.
class HomeScreenshotsTest : public QObject {
    Q_OBJECT

private slots:
    void writes_its_screenshots_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("notices"); // 0 none, 1 the green line, 2 both banners
        QTest::addColumn<int>("run");
        // Notices and runs are not crossed: a run is shown without notices, and the notices while
        // nothing runs. That makes 7 states instead of 3 × 5 = 15, so 14 pictures for each window
        // size over the two languages.
        const QList<QPair<int, int>> states = {{0, kNoRun},      {1, kNoRun},    {2, kNoRun}, {0, kFirstStep},
                                               {0, kMiddleStep}, {0, kLastStep}, {0, kUndo}};
        // The language is the outermost loop and the state the innermost. The row name holds all
        // four values, so a failure names its exact case and a single row can be picked on the
        // command line.
        for (const QString language : {"en", "pt-BR"})
            for (const QSize size : kScreenshotSizes)
                for (const auto& [notices, run] : states)
                    QTest::newRow(qPrintable(QString("%1 %2x%3 notices %4 run %5")
                                                 .arg(language)
                                                 .arg(size.width())
                                                 .arg(size.height())
                                                 .arg(notices)
                                                 .arg(run)))
                        << language << size << notices << run;
    }

    void writes_its_screenshots() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(int, notices);
        QFETCH(int, run);
        kes::ui::shell::window::register_numeric_font();
        // A new window for each row, with its own globals. That is why the branches below only set
        // what their state needs and never reset what another state wrote.
        LoadedWindow main;
        const bool portuguese = language == "pt-BR";
        if (portuguese) {
            // The translation and the language code are set separately, and both before the window
            // is dressed and shown. If the switch fails, QVERIFY leaves the test here, before a
            // picture in the wrong language is saved.
            QVERIFY(main.speak_portuguese());
            main.globals.windowBridge.writeLanguageCode(language);
        }
        const Texts& texts = portuguese ? kPortuguese : kEnglish;
        auto& home = main.globals.homeBridge;
        home.writeLastOptimizedText(texts.chip);
        // Total, count and text are three separate fields; 8 and 5 repeat the numbers inside
        // texts.speed and have to change with it.
        home.writeSpeedSettingsTotal(8);
        home.writeSpeedSettingsOn(5);
        home.writeSpeedSettingsText(texts.speed);
        home.writeHasSpeedSettingsText(true);
        home.writeCanUndo(true);
        home.writeGaugeLabel(texts.gauge_label);
        home.writeGaugeValue("23");
        home.writeGaugeDetail("%");
        // The same reading as the "23" above, as a share of one.
        home.writeGaugeFraction(0.23);
        home.writeLive(true);
        // The green line is written as message and kind only; the banner state below also sets
        // writeHasStatusMessage.
        if (notices == 1) {
            home.writeStatusMessage(texts.line);
            home.writeStatusMessageKind(1);
        }
        if (notices == 2) {
            home.writeAdminAccountNotice(texts.account);
            home.writeStatusMessage(texts.notice);
            home.writeHasStatusMessage(true);
            home.writeStatusMessageKind(2);
        }
        fill_tiles(home, portuguese);
        // The column holds a plain int, so it is turned back into a Run. This comes last of the
        // bridge writes because a run takes over the gauge filled above.
        if (run != kNoRun) show_run(home, Run(run), portuguese ? kes::i18n::Lang::PtBr : kes::i18n::Lang::En);
        main.dress_for_screenshot(size, portuguese);
        QQuickWindow* window = main.window();
        QVERIFY(main.show());
        // Compared with an empty list instead of tested for emptiness, so that a failure prints
        // what was found.
        QCOMPARE(markup_texts(window->contentItem()), QStringList());
        const QImage shot = window->grabWindow();
        // The grab is measured in device pixels, so this holds only at a scale of 1; at 150% the
        // picture would be half as large again as the size asked for.
        QCOMPARE(shot.size(), size);
        // mkpath also succeeds when the directory is already there, so later rows pass through it
        // unharmed.
        QVERIFY(QDir().mkpath(KES_SCREENSHOT_DIR));
        // The name carries every column of the row, so no two rows write to the same file; a later
        // run of the suite replaces the pictures.
        const QString file = QString("%1/home-%2-%3x%4-notices%5%6.png")
                                 .arg(KES_SCREENSHOT_DIR, language)
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(notices)
                                 .arg(kRunNames[run]);
        // Saved before the checks on the layout, so a row that fails them still leaves its picture
        // to look at.
        QVERIFY2(shot.save(file), qPrintable(file));
        // An empty answer means nothing was found; otherwise the text becomes the failure message.
        const QString past = text_bounds::findings(window, file);
        QVERIFY2(past.isEmpty(), qPrintable(past));
        // The meters keep the tiles' bottom padding below them, however little height the window leaves.
        for (const auto& [tile_name, meter_name] :
             {std::pair{"memoryTile", "memoryMeter"}, std::pair{"storageTile", "storageMeter"}}) {
            QQuickItem* tile = main.item(tile_name);
            QQuickItem* meter = LoadedWindow::find_item(tile, meter_name);
            QVERIFY(tile && meter);
            // The meter's own x and y count from its direct parent, so its rectangle is mapped
            // into the tile before the two are compared. In a tile 200 px high with 24 px of
            // bottom padding, the meter may end at 176 at the lowest.
            const QRectF placed = meter->mapRectToItem(tile, QRectF(0, 0, meter->width(), meter->height()));
            QVERIFY2(placed.bottom() <= tile->height() - tile->property("bottomPadding").toReal(),
                     qPrintable(file + ": " + meter_name));
        }
    }

    // Only the shortest and the longest page are tried: no notices, or both banners. The green
    // line is left out.
    void the_startup_tile_ring_is_whole_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("notices");
        for (const QString language : {"en", "pt-BR"})
            for (const QSize size : kScreenshotSizes)
                for (const int notices : {0, 2})
                    QTest::newRow(qPrintable(QString("%1 %2x%3 notices %4")
                                                 .arg(language)
                                                 .arg(size.width())
                                                 .arg(size.height())
                                                 .arg(notices)))
                        << language << size << notices;
    }

    // The Startup apps tile, in the grid's last row, focused from the keyboard: its ring is drawn whole,
    // its bottom edge too, whether the page fits its window or scrolls (with both banners at the compact
    // size) and has been scrolled to bring the tile in.
    void the_startup_tile_ring_is_whole() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(int, notices);
        kes::ui::shell::window::register_numeric_font();
        LoadedWindow main;
        const bool portuguese = language == "pt-BR";
        if (portuguese) {
            QVERIFY(main.speak_portuguese());
            main.globals.windowBridge.writeLanguageCode(language);
        }
        const Texts& texts = portuguese ? kPortuguese : kEnglish;
        auto& home = main.globals.homeBridge;
        // Only the fields that matter around the tile are written; the gauge value and the speed
        // settings stay at their defaults.
        home.writeGaugeLabel(texts.gauge_label);
        home.writeStartupAccessibleText("Startup apps");
        if (notices == 2) {
            home.writeAdminAccountNotice(texts.account);
            home.writeStatusMessage(texts.notice);
            home.writeHasStatusMessage(true);
            home.writeStatusMessageKind(2);
        }
        fill_tiles(home, portuguese);
        main.dress_for_screenshot(size, portuguese);
        QVERIFY(main.show());
        QQuickItem* flick = main.item("homeScroll");
        QVERIFY(flick);
        // Scrolled to its end, as a Tab that reaches the last row leaves it.
        const qreal end = flick->property("contentHeight").toReal() - flick->height();
        flick->setProperty("contentY", std::max(end, 0.0));
        // The focus reason matters: focus that arrives by pointer shows no ring, and the ring item
        // does not exist until the tile has keyboard focus. It therefore has to happen before the
        // grab and before the ring is looked up.
        main.item("startupFocus")->forceActiveFocus(Qt::TabFocusReason);
        // Lets work queued by the scroll and the focus change run before the picture is taken.
        QCoreApplication::processEvents();
        QCOMPARE(markup_texts(main.window()->contentItem()), QStringList());
        const QImage shot = main.window()->grabWindow();
        QVERIFY(QDir().mkpath(KES_SCREENSHOT_DIR));
        const QString file = QString("%1/home-%2-%3x%4-notices%5-startup-ring.png")
                                 .arg(KES_SCREENSHOT_DIR, language)
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(notices);
        QVERIFY2(shot.save(file), qPrintable(file));
        // Looks for the ring in the picture at the place where the item stands now, so nothing may
        // scroll or resize between the grab and this call. The answer names the cut edges and is
        // empty when there are none.
        const QString cut = focus_ring::cut_edges(shot, main.item("startupTileFocusRing"));
        QVERIFY2(cut.isEmpty(), qPrintable(file + ": cut at " + cut));
    }
};

// qExec returns 0 only when no test failed, so the result can serve as part of an exit code. It
// reads the arguments itself, which lets a caller name single tests or rows.
int run_home_screenshots_tests(int argc, char** argv) {
    HomeScreenshotsTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "home_screenshots_test.moc"

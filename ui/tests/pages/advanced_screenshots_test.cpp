// The Advanced settings page in the main window, wide and compact, in both languages, elevated and
// not, with the rows the bridge makes from the catalogue, written to screenshots/ to be looked at.

#include <QDir>
#include <QImage>
#include <QTest>

#include "advanced_bridge_global.h"
#include "bridge/advanced/advanced.h"
#include "support/loaded_window.h"
#include "support/suites.h"
#include "support/text_bounds.h"
#include "undo/history.h"

namespace advanced = kes::ui::bridge::advanced;
using kes::i18n::Lang;

namespace {

// Every third setting on, one that failed to switch, one switching now and one whose state is not known.
std::vector<advanced::TweakRowState> sample_rows(bool elevated) {
    auto rows = advanced::build_rows(kes::tweaks::catalogue(kes::tweaks::kEveryBuild), true);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].reading = {.applies = true, .on = i % 3 == 0, .undoable = i % 3 == 0};
        // Row 2 has a full reading like the others, and it would read as off, since 2 % 3 is not
        // 0. Only this flag marks its state as not known.
        rows[i].checked = i != 2;
        // Stays empty for rows with nothing to tell. The call below is made for those too, so each
        // row gets its status worked out, with or without a note.
        std::optional<advanced::TweakRowNote> note;
        if (i == 1)
            note = advanced::TweakRowNote{
                kes::i18n::Msg::text("Something went wrong, so the setting was left as it was."), "bad",
                true};
        if (i == 4) note = advanced::TweakRowNote{kes::i18n::Msg::text("Turning on…")};
        // Writes into the row at place i, after its reading and flag are set. It is told whether
        // the app is elevated, so the two sets of shots can differ in their rows.
        advanced::row_status_note(rows, i, elevated, note);
    }
    return rows;
}

} // namespace

class AdvancedScreenshotsTest : public QObject {
    Q_OBJECT

private slots:
    // One case for each language, size and elevation. The case name carries all of them, so a
    // failure tells which picture to look at.
    void writes_its_screenshots_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("elevated");
        for (const QString language : {"en", "pt-BR"})
            for (const QSize size : kScreenshotSizes)
                for (bool elevated : {false, true})
                    QTest::newRow(qPrintable(QString("%1 %2x%3 %4")
                                                 .arg(language)
                                                 .arg(size.width())
                                                 .arg(size.height())
                                                 .arg(elevated ? "elevated" : "not elevated")))
                        << language << size << elevated;
    }

    // Takes three pictures of one case: the top, the junk block and the end. At each place it
    // looks for stray markup before the shot and for text outside its bounds after it.
    void writes_its_screenshots() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(bool, elevated);
        LoadedWindow main;
        const bool portuguese = language == "pt-BR";
        if (portuguese) {
            QVERIFY(main.speak_portuguese());
            main.globals.windowBridge.writeLanguageCode(language);
        }
        // The row texts and notes are rendered here in C++ and written to the bridge as finished
        // strings, so they need the language themselves; switching the window's own texts does not
        // reach them.
        const Lang lang = portuguese ? Lang::PtBr : Lang::En;
        const auto rows = sample_rows(elevated);
        auto& bridge = main.globals.advancedBridge;
        // Both lists are cut from the same rows by their group, so the sample states are spread
        // over the two.
        bridge.includedRowsRows().sync_rows(advanced::tweak_texts(rows, advanced::kIncluded, lang));
        bridge.extraRowsRows().sync_rows(advanced::tweak_texts(rows, advanced::kExtra, lang));
        bridge.writeShowIncluded(true);
        bridge.writeShowExtra(true);
        bridge.writeShowAdminNotice(!elevated);
        // The longest page note: the undo list with something in its lock file's way.
        if (!elevated) {
            const kes::UndoLogNotice in_the_way{kes::UndoLogNotice::Kind::InTheWay,
                                                "C:\\Users\\Bob\\AppData\\Local\\Kestrune\\changes.json.lock",
                                                {}};
            bridge.writePageNote(QString::fromStdString(
                kes::i18n::render(kes::undo::history::notice_message(in_the_way), lang)));
        }
        bridge.writeCopyNote(portuguese ? "Fica neste PC até você colar em algum lugar"
                                        : "Stays on this PC until you paste it somewhere");
        main.globals.windowBridge.writeCurrentPage(5);
        main.dress_for_screenshot(size, portuguese);
        QQuickWindow* window = main.window();
        QVERIFY(main.show());
        // The later pictures are scrolled ones. If everything fitted in the view there would be no
        // scrollbar, and the case stops here.
        QVERIFY(main.item("advancedPageScrollbar"));
        QDir().mkpath(KES_SCREENSHOT_DIR);
        QString why;
        // The common start of the file names: a case that is not elevated ends in "user", and the
        // later pictures add "-junk" and "-end", so none overwrites another.
        const QString name = QString("%1/advanced-%2-%3x%4-%5")
                                 .arg(KES_SCREENSHOT_DIR, language)
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(elevated ? "elevated" : "user");
        QCOMPARE(markup_texts(window->contentItem()), QStringList());
        QVERIFY(window->grabWindow().save(name + ".png"));
        // Comes after the save, so when text runs past its bounds the picture is already there to
        // look at.
        QVERIFY2(text_bounds::inside(window, name + ".png", why), qPrintable(why));
        // The junk block at the top of the view, then the end of the extra settings.
        // Home's junk tile has a heading of the same name; this one is the page's.
        QQuickItem* junk = LoadedWindow::find_item(main.item("advancedPage"), "junkHeading");
        QVERIFY(junk && junk->isVisible());
        // The heading's y within the content becomes the scroll position, which brings the heading
        // to the view's top edge.
        main.item("advancedScroll")->setProperty("contentY", junk->y());
        QCOMPARE(markup_texts(window->contentItem()), QStringList());
        QVERIFY(window->grabWindow().save(name + "-junk.png"));
        QVERIFY2(text_bounds::inside(window, name + "-junk.png", why), qPrintable(why));
        // The range is read from the page, so the end is reached at each size and in each
        // language, however long the texts make the content.
        main.item("advancedScroll")
            ->setProperty("contentY", main.item("advancedPage")->property("scrollRange"));
        QCOMPARE(markup_texts(window->contentItem()), QStringList());
        QVERIFY(window->grabWindow().save(name + "-end.png"));
        QVERIFY2(text_bounds::inside(window, name + "-end.png", why), qPrintable(why));
    }
};

int run_advanced_screenshots_tests(int argc, char** argv) {
    AdvancedScreenshotsTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "advanced_screenshots_test.moc"

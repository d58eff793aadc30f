// The Fix-it tools page in the main window, wide and compact, in both languages, idle and while the
// system-file repair runs (with the icon fix's result and automatic release on), with the rows the
// bridge makes from its catalogue, written to screenshots/ to be looked at.

#include <QDir>
#include <QTest>

#include <algorithm>

#include "automem_bridge_global.h"
#include "bridge/fixit/rows.h"
#include "fixit_bridge_global.h"
#include "support/loaded_window.h"
#include "support/suites.h"
#include "support/text_bounds.h"

namespace fixit = kes::ui::bridge::fixit;
using kes::i18n::Lang;
using kes::i18n::Msg;

namespace {

// Elevated so that the repair can run; the icons fixed a moment ago, the repair's system-file check at
// 40 %, worded as the repair reports it.
fixit::FixitCell running_cell() {
    fixit::FixitCell cell = fixit::new_cell(true);
    cell.bin_state = fixit::BinState::Known;
    cell.bin = {.size = 734003200, .items = 12};
    kes::repair::RepairOutcome icons;
    icons.message = Msg::text(
        "Icons cleared. Windows is redrawing them now. If something still looks off, restart your PC.");
    cell.rows[*fixit::find_tool(cell, "icons")].result = icons;
    const std::size_t sfc = *fixit::find_tool(cell, "sfc");
    cell.running_tool = sfc;
    cell.rows[sfc].running = true;
    cell.rows[sfc].status = Msg::text("{step} {pct}%")
                                .set_msg("step", Msg::text("Step 2 of 2: Checking system files\u2026"))
                                .set_u64("pct", 40);
    cell.rows[sfc].progress = 0.7;
    return cell;
}

} // namespace

class FixitScreenshotsTest : public QObject {
    Q_OBJECT

private slots:
    void writes_its_screenshots_data() { add_screenshot_rows({"idle", "running"}); }

    void writes_its_screenshots() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(QString, state);
        const bool running = state == "running";
        LoadedWindow main;
        const bool portuguese = language == "pt-BR";
        if (portuguese) QVERIFY(main.speak_portuguese());
        main.globals.windowBridge.writeLanguageCode(language);
        const Lang lang = portuguese ? Lang::PtBr : Lang::En;
        const fixit::FixitCell cell = running ? running_cell() : fixit::new_cell(false);
        auto& bridge = main.globals.fixitBridge;
        bridge.quickFixesRows().sync_rows(fixit::tool_rows(cell, true, lang));
        bridge.deeperRepairsRows().sync_rows(fixit::tool_rows(cell, false, lang));
        bridge.writeShowAdminNotice(!cell.elevated);
        auto& automem = main.globals.automemBridge;
        automem.writeAutoRelease(running);
        automem.writeStartWithWindows(running);
        automem.writeLastRelease(!running     ? ""
                                 : portuguese ? "Última liberação automática: 14:05, 1,2 GB liberados."
                                              : "Last automatic release: 14:05, freed 1.2 GB.");
        main.globals.windowBridge.writeCurrentPage(4);
        main.dress_for_screenshot(size, portuguese);
        QQuickWindow* window = main.window();
        QVERIFY(main.show());
        // The tools fit a full-HD window; the smaller ones scroll.
        QCOMPARE(main.item("fixItPageScrollbar") != nullptr, size.height() < 1080);
        QDir().mkpath(KES_SCREENSHOT_DIR);
        QString why;
        const QString name = QString("%1/fixit-%2-%3x%4-%5")
                                 .arg(KES_SCREENSHOT_DIR, language)
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(state);
        QCOMPARE(markup_texts(window->contentItem()), QStringList());
        QVERIFY(window->grabWindow().save(name + ".png"));
        QVERIFY2(text_bounds::inside(window, name + ".png", why), qPrintable(why));
        // The memory card's release block at the top of the view, then the end of the deeper repairs.
        QQuickItem* block = main.item("autoReleaseBlock");
        QVERIFY(block);
        const qreal range = main.item("fixItPage")->property("scrollRange").toReal();
        const qreal block_top = block->mapToItem(main.item("fixItColumn"), QPointF(0, 0)).y();
        main.item("fixItScroll")->setProperty("contentY", std::clamp(block_top - 200, 0.0, range));
        QCOMPARE(markup_texts(window->contentItem()), QStringList());
        QVERIFY(window->grabWindow().save(name + "-release.png"));
        QVERIFY2(text_bounds::inside(window, name + "-release.png", why), qPrintable(why));
        main.item("fixItScroll")->setProperty("contentY", range);
        QCOMPARE(markup_texts(window->contentItem()), QStringList());
        QVERIFY(window->grabWindow().save(name + "-end.png"));
        QVERIFY2(text_bounds::inside(window, name + "-end.png", why), qPrintable(why));
    }
};

int run_fixit_screenshots_tests(int argc, char** argv) {
    FixitScreenshotsTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "fixit_screenshots_test.moc"

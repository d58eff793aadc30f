/*
 * Runs the main window's QML through a Qt Test suite, checking geometry, visibility, keyboard
 * focus, accessibility and pixels. Test slots build their own window, so no state passes from one
 * test to the next; those with a _data twin run once per row it adds. State goes in through the
 * bridges in globals or as window properties, and results are read back from items looked up by
 * name. Most tests drive a bare loaded window, while the two page switch tests use a ShellWorld,
 * whose shell handles show_page. Animated tests let the event loop run until a value settles; the
 * others can compare right after a write.
 */
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QColor>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

#include <memory>

#include "advanced_bridge_global.h"
#include "support/loaded_window.h"
#include "support/shell_world.h"
#include "support/suites.h"

namespace {

using Loaded = LoadedWindow;

// The page layers in their drawing order, and whether each one's page is drawn.
const QStringList kLayers{"homeLayer", "resultLayer", "startupLayer", "monitorLayer",
                          "appsLayer", "fixitLayer",  "advancedLayer"};

// The result follows the order of kLayers, not the order in which pages were opened, so a switch
// from the monitor to the fix-it page gives {monitorLayer, fixitLayer}. A layer counts as drawn by
// its clip's effective visibility; its opacity plays no part here, and callers that care compare
// it separately. A layer without a clip counts as not drawn.
QStringList drawn_layers(const Loaded& main) {
    QStringList drawn;
    for (const QString& layer : kLayers) {
        QQuickItem* clip = Loaded::find_item(main.item(layer), "visibilityClip");
        if (clip && clip->isVisible()) drawn << layer;
    }
    return drawn;
}

// The window's Tab stops that lie inside the layer, the chain walked once round from its first stop.
QStringList tab_stops_in(const Loaded& main, const char* layer) {
    QStringList stops;
    QQuickItem* within = main.item(layer);
    // Asking the content item for its next stop gives the chain's first Tab stop, which also
    // serves as the mark for having gone once round.
    QQuickItem* first = main.window()->contentItem()->nextItemInFocusChain(true);
    QQuickItem* at = first;
    // The test comes after the body because the walk starts on the item that also ends it: a
    // leading test would stop before the first stop was looked at.
    do {
        // isAncestorOf is strict, so the layer item itself would not be listed even if it were a
        // Tab stop.
        if (at && within->isAncestorOf(at)) stops << at->objectName();
        at = at ? at->nextItemInFocusChain(true) : nullptr;
    } while (at && at != first);
    return stops;
}

// An entry without a label yields "-" in its place, so the list keeps seven positions and a failed
// comparison shows which entry lost its label.
QStringList entry_labels(const Loaded& main) {
    QStringList labels;
    for (const char* name :
         {"navEntry0", "navEntry1", "navEntry2", "navEntry3", "navEntry4", "navEntry5", "privacyEntry"}) {
        QQuickItem* label = Loaded::find_item(main.item(name), "entryLabel");
        labels << (label ? label->property("text").toString() : QString("-"));
    }
    return labels;
}

// One sample of the collapse as FrameProbe sees it, with the three values read at the same moment
// so that they can be checked against each other.
struct Frame {
    qreal width;
    bool labels;
    qreal mark_opacity; // -1 without a header mark
};

// Records, at each change of the sidebar width, the width, whether an entry label exists and how
// opaque the header mark is.
class FrameProbe : public QObject {
    Q_OBJECT

public:
    // The probe keeps a reference to the window, so it has to be declared after it: locals are
    // destroyed in reverse order, and the probe's connection then ends before the window goes.
    explicit FrameProbe(const Loaded& main) : main_(main) {}
    QList<Frame> frames;

public slots:
    // This is a slot reached by name because sidebarWidthChanged comes from the QML window and has
    // no member in QQuickWindow that a typed connect could use.
    void sample() {
        // The mark is looked up afresh for each sample, since it leaves the item tree during a
        // collapse. The sentinel -1 lies outside the 0 to 1 range of an opacity, so a missing mark
        // can't be mistaken for a transparent one.
        QQuickItem* mark = main_.item("sidebarHeaderMark");
        frames << Frame{main_.number("sidebarWidth"), main_.item("entryLabel") != nullptr,
                        mark ? main_.item("headerMarkCell")->opacity() : -1};
    }

private:
    const Loaded& main_;
};

// An expected rectangle for a named item, in its parent's coordinates. The name is a bare pointer,
// so it has to point at a string literal, which outlives the table row.
struct Placed {
    const char* item;
    QRectF rect;
};

} // namespace

// The test table stores its cells as QVariant, so the list type needs a metatype. The macro
// specializes a template at global scope and therefore stands after the unnamed namespace has
// closed.
Q_DECLARE_METATYPE(QList<Placed>)

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void opens_at_its_start_size_in_the_window_colour() {
        Loaded main;
        // A QML file that fails to load leaves the engine without root objects, so this comparison
        // fails before the window pointer is used.
        QCOMPARE(main.engine.rootObjects().size(), 1);
        QQuickWindow* window = main.window();
        QVERIFY(window);
        QCOMPARE(window->title(), QString("Kestrune"));
        QCOMPARE(window->size(), QSize(1220, 740));
        QCOMPARE(window->minimumSize(), QSize(1000, 640));
        QCOMPARE(window->color(), QColor("#0f1419"));
        // A text naming no family of its own gets Typography's.
        QQuickItem* caption = main.item("languageCaption");
        QVERIFY(caption);
        QCOMPARE(caption->property("font").value<QFont>().family(), main.globals.typography.textFamily());
    }

    // The numbers' face comes from the program's own data: its family is registered and a font asking
    // for Typography's numeric family at the strong weight gets that face, not a fallback.
    void registers_the_numeric_face_from_its_own_data() {
        // Registration comes before the lookups below, which read the font database and would
        // otherwise depend on what the machine has installed.
        QVERIFY(kes::ui::shell::window::register_numeric_font());
        kes::ui::globals::SharedGlobals globals;
        globals.init();
        const kes::ui::globals::Typography& typography = globals.typography;
        const QString family = typography.numericFamily();
        QCOMPARE(family, QString("Barlow Semi Condensed"));
        QVERIFY(QFontDatabase::families().contains(family));
        QVERIFY(QFontDatabase::styles(family).contains("SemiBold"));
        QFont font(family);
        font.setWeight(QFont::Weight(typography.strongWeight()));
        // QFontInfo describes the face that was actually matched, while QFont would just repeat
        // the family and weight asked for, even when a fallback is drawn.
        QCOMPARE(QFontInfo(font).family(), family);
        QCOMPARE(QFontInfo(font).weight(), int(QFont::DemiBold));
    }

    void names_the_sidebar_entries_in_both_languages() {
        Loaded main;
        QCOMPARE(entry_labels(main), (QStringList{"Home", "Startup apps", "Live monitor", "Apps & updates",
                                                  "Fix-it tools", "Advanced settings", "Privacy & license"}));
        // The language changes in the window that is already loaded, so the labels compared below
        // show that existing texts are translated again, not just those made later.
        QVERIFY(main.speak_portuguese());
        const QStringList texts = entry_labels(main);
        const QString toggle = main.accessible("sidebarToggle")->text(QAccessible::Name);
        QCOMPARE(texts, (QStringList{"Início", "Aplicativos de inicialização", "Monitor ao vivo",
                                     "Apps e atualizações", "Ferramentas de reparo",
                                     "Configurações avançadas", "Privacidade e licença"}));
        QCOMPARE(toggle, QString("Recolher navegação"));
    }

    // The sidebar and the page area as exact numbers, each relative to its parent.
    void lays_out_the_sidebar_and_the_page_area_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("collapsed");
        QTest::addColumn<QList<Placed>>("expected");
        // The wide column adds up from the top: the header ends at 60, the gap item spans 64 to
        // 68, and the list starts at 72. Its five entries of 48 with four gaps of 4 make 256, so
        // it ends at 328 and the filler starts at 332. The page layer begins 4 right of the 256
        // wide sidebar and leaves 20 on the right: 1220 - 260 - 20 = 940.
        QTest::newRow("wide 1220 x 740")
            << QSize(1220, 740) << false << false
            << QList<Placed>{{"sidebar", {0, 0, 256, 740}},          {"sidebarHeader", {12, 12, 232, 48}},
                             {"toggleCell", {0, 0, 40, 48}},         {"sidebarToggle", {0, 4, 40, 40}},
                             {"headerMarkCell", {50, 0, 24, 48}},    {"headerTitleCell", {84, 0, 148, 48}},
                             {"sidebarGap", {12, 64, 232, 4}},       {"navList", {12, 72, 232, 256}},
                             {"navEntry0", {0, 0, 232, 48}},         {"navEntry4", {0, 208, 232, 48}},
                             {"sidebarFiller", {12, 332, 232, 264}}, {"navEntry5", {12, 600, 232, 40}},
                             {"privacyEntry", {12, 644, 232, 40}},   {"languageEntry", {12, 688, 232, 40}},
                             {"flagCell", {14, 0, 20, 40}},          {"languageFlag", {0, 13, 20, 14}},
                             {"entryIcon", {16, 0, 16, 48}},         {"homeLayer", {260, 18, 940, 702}},
                             {"pageFrame", {0, 0, 940, 702}},        {"homePage", {0, 0, 940, 702}},
                             {"advancedLayer", {260, 18, 940, 702}}};
        // Compact insets are 8 at the sides, so a 56 wide sidebar leaves 40 for its entries. Five
        // entries of 40 with four gaps of 4 make the list 216 high. The page layer leaves 16 at
        // the right and the bottom: 1000 - 58 - 16 = 926 and 640 - 14 - 16 = 610.
        QTest::newRow("compact 1000 x 640")
            << QSize(1000, 640) << true << true
            << QList<Placed>{{"sidebar", {0, 0, 56, 640}},      {"sidebarHeader", {8, 12, 40, 48}},
                             {"sidebarToggle", {0, 4, 40, 40}}, {"navList", {8, 72, 40, 216}},
                             {"navEntry4", {0, 176, 40, 40}},   {"sidebarFiller", {8, 292, 40, 204}},
                             {"navEntry5", {8, 500, 40, 40}},   {"languageEntry", {8, 588, 40, 40}},
                             {"flagCell", {10, 0, 20, 40}},     {"entryIcon", {12, 0, 16, 40}},
                             {"homeLayer", {58, 14, 926, 610}}, {"homePage", {0, 0, 926, 610}}};
        // Every window under 1080 wide is compact; the wide insets at 1000 need the flag set directly.
        QTest::newRow("1000 x 700 with the wide insets")
            << QSize(1000, 700) << false << false
            << QList<Placed>{{"homeLayer", {260, 18, 720, 662}}, {"sidebarFiller", {12, 332, 232, 224}}};
        // The page layer takes up the change in window size while its insets stay: 1080 - 260 - 20
        // = 800 wide and 700 - 18 - 20 = 662 high.
        QTest::newRow("1080 x 700") << QSize(1080, 700) << false << false
                                    << QList<Placed>{{"homeLayer", {260, 18, 800, 662}}};
    }

    void lays_out_the_sidebar_and_the_page_area() {
        QFETCH(QSize, size);
        QFETCH(bool, compact);
        QFETCH(bool, collapsed);
        QFETCH(QList<Placed>, expected);
        Loaded main;
        main.window()->resize(size);
        // The compact flag is an input that the test has to write itself; the row with a 1000 wide
        // window and the flag off shows that the width alone doesn't change the insets.
        main.globals.windowBridge.writeCompactLayout(compact);
        main.window()->setProperty("sidebarCollapsed", collapsed);
        // Items are compared one at a time so that a failure names the item and prints the
        // rectangle it really has.
        for (const Placed& placed : expected)
            QVERIFY2(box(main.item(placed.item)) == placed.rect,
                     qPrintable(QString("%1: %2, %3, %4 x %5")
                                    .arg(placed.item)
                                    .arg(box(main.item(placed.item)).x())
                                    .arg(box(main.item(placed.item)).y())
                                    .arg(box(main.item(placed.item)).width())
                                    .arg(box(main.item(placed.item)).height())));
        // The filler pushes the language entry down to 12 above the window's bottom edge at both
        // inset sizes: 688 + 40 = 740 - 12 in the wide row and 588 + 40 = 640 - 12 in the compact
        // one.
        QQuickItem* language = main.item("languageEntry");
        QCOMPARE(language->y() + language->height(), size.height() - 12.0);
    }

    // Each row takes away one of the two conditions for an animated collapse, so either one
    // missing has to be enough for the width to jump.
    void without_animations_a_collapse_is_immediate_data() {
        QTest::addColumn<bool>("animations");
        QTest::addColumn<bool>("animated");
        QTest::newRow("animations off, asked to animate") << false << true;
        QTest::newRow("animations on, not asked") << true << false;
    }

    void without_animations_a_collapse_is_immediate() {
        QFETCH(bool, animations);
        QFETCH(bool, animated);
        Loaded main(animations);
        // The label has to be there beforehand, or its absence after the collapse would prove
        // nothing.
        QVERIFY(main.item("entryLabel"));
        // The wish to animate is written before the collapse because the width reacts as soon as
        // sidebarCollapsed changes.
        main.window()->setProperty("sidebarAnimated", animated);
        main.window()->setProperty("sidebarCollapsed", true);
        QCOMPARE(main.number("sidebarWidth"), 56.0);
        QVERIFY(!main.window()->property("sidebarLabelsShown").toBool());
        // These parts have to be gone from the item tree, not merely invisible, while the entry
        // icon checked next stays.
        for (const char* part : {"entryLabel", "sidebarHeaderMark", "sidebarHeaderTitle", "languageCaption"})
            QVERIFY2(!main.item(part), part);
        QVERIFY(main.item("entryIcon"));
        // The content starts 4 right of the collapsed sidebar, 56 + 4. The compact flag is still
        // off here; with it on, the page layer starts at 58.
        QCOMPARE(main.number("contentX"), 60.0);
    }

    // Frame by frame, the labels exist exactly while the collapsing sidebar is wider than 57.
    void an_animated_collapse_keeps_the_labels_until_57() {
        Loaded main(true);
        FrameProbe probe(main);
        // A connection by name is resolved at run time, so a misspelt signal or slot would just
        // leave the probe without samples; checking the result makes it fail here.
        QVERIFY(QObject::connect(main.window(), SIGNAL(sidebarWidthChanged()), &probe, SLOT(sample())));
        main.window()->setProperty("sidebarAnimated", true);
        main.window()->setProperty("sidebarCollapsed", true);
        // No event has been processed since the write, so an animated collapse still stands at its
        // full width, whereas a jump would already read 56.
        QCOMPARE(main.number("sidebarWidth"), 256.0);
        QVERIFY(main.item("entryLabel"));
        QTRY_COMPARE(main.number("sidebarWidth"), 56.0);
        // A jump would give a single change of width, so more than two samples show that the width
        // really passed through values in between.
        QVERIFY(probe.frames.size() > 2);
        bool between = false;
        for (const Frame& frame : probe.frames) {
            // The limit itself belongs to the side without labels: a frame at 57.5 must have them
            // and a frame at exactly 57 must not.
            QVERIFY2(frame.labels == (frame.width > 57), qPrintable(QString::number(frame.width)));
            // At least one sample has to fall strictly between 57 and 256, so that the check above
            // has seen labels on a sidebar that was already shrinking.
            between = between || (frame.width < 256 && frame.width > 57);
        }
        QVERIFY(between);
        QVERIFY(!main.item("entryLabel"));
    }

    // The software renderer leaves pieces of a path behind where a shrinking clip cuts it: at every
    // frame of a collapse the header mark is either wholly inside the sidebar or fully transparent.
    void the_header_mark_fades_before_the_collapsing_clip_reaches_it() {
        Loaded main(true);
        FrameProbe probe(main);
        QVERIFY(QObject::connect(main.window(), SIGNAL(sidebarWidthChanged()), &probe, SLOT(sample())));
        QCOMPARE(main.item("headerMarkCell")->opacity(), 1.0);
        main.window()->setProperty("sidebarAnimated", true);
        main.window()->setProperty("sidebarCollapsed", true);
        QTRY_COMPARE(main.number("sidebarWidth"), 56.0);
        // The mark's right edge in the sidebar is the header's inset of 12, the cell's x of 50 and
        // its width of 24, which makes 86. From the first frame narrower than that, the clip would
        // cut into the mark.
        const qreal mark_right = 12 + 50 + 24;
        bool faded = false;
        for (const Frame& frame : probe.frames) {
            // A sample of -1 means that the mark no longer exists, so there is nothing for the
            // clip to cut.
            if (frame.mark_opacity < 0) continue;
            if (frame.width < mark_right)
                QVERIFY2(frame.mark_opacity == 0, qPrintable(QString::number(frame.width)));
            // A partly transparent sample is required too, so a mark that vanishes in one step
            // would fail.
            faded = faded || (frame.mark_opacity > 0 && frame.mark_opacity < 1);
        }
        QVERIFY(faded);
        // Opening again without animation has to bring back the full opacity at once, so the fade
        // leaves nothing behind for the next time the header is shown.
        main.window()->setProperty("sidebarAnimated", false);
        main.window()->setProperty("sidebarCollapsed", false);
        QCOMPARE(main.item("headerMarkCell")->opacity(), 1.0);
    }

    // A shown window hears of its new size from the platform, so each step waits for it.
    void a_resize_reports_once_per_axis() {
        Loaded main;
        QQuickWindow* window = main.window();
        // The signal is declared in the QML window, so the spy finds it by its signature; the two
        // arguments arrive as doubles, hence the 1220.0 in the comparisons.
        QSignalSpy resized(window, SIGNAL(resized(double, double)));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Showing the window at its start size is not a resize and must not be reported as one.
        QCOMPARE(resized.count(), 0);
        window->setHeight(700);
        QTRY_COMPARE(resized.count(), 1);
        QCOMPARE(resized.last(), (QVariantList{1220.0, 700.0}));
        window->setWidth(1100);
        QTRY_COMPARE(resized.count(), 2);
        QCOMPARE(resized.last(), (QVariantList{1100.0, 700.0}));
        window->resize(1200, 720);
        // One call that changes both axes adds two reports, taking the count from 2 to 4. Both
        // carry the complete new size, so a listener never sees a mix such as 1200 x 700 here.
        QTRY_COMPARE(resized.count(), 4);
        QCOMPARE(resized.at(2), (QVariantList{1200.0, 720.0}));
        QCOMPARE(resized.at(3), (QVariantList{1200.0, 720.0}));
        window->resize(1200, 720);
        // Pending events are delivered before the count is read, since a report for the unchanged
        // size could otherwise arrive after the comparison.
        QCoreApplication::processEvents();
        QCOMPARE(resized.count(), 4);
    }

    // The results flag matters on page 0 alone: with page 2 current the monitor stays up although
    // results are set. Numbers past the last page draw no layer, up to 255, the largest value the
    // bridge's quint8 can hold.
    void shows_the_layer_of_the_current_page_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("results");
        QTest::addColumn<QStringList>("drawn");
        QTest::newRow("Home") << 0 << false << QStringList{"homeLayer"};
        QTest::newRow("results") << 0 << true << QStringList{"resultLayer"};
        QTest::newRow("Startup apps") << 1 << false << QStringList{"startupLayer"};
        QTest::newRow("Live monitor, results") << 2 << true << QStringList{"monitorLayer"};
        QTest::newRow("Apps & updates") << 3 << false << QStringList{"appsLayer"};
        QTest::newRow("Fix-it tools") << 4 << false << QStringList{"fixitLayer"};
        QTest::newRow("Advanced settings") << 5 << false << QStringList{"advancedLayer"};
        QTest::newRow("page 6") << 6 << false << QStringList{};
        QTest::newRow("page 255") << 255 << true << QStringList{};
    }

    void shows_the_layer_of_the_current_page() {
        QFETCH(int, page);
        QFETCH(bool, results);
        QFETCH(QStringList, drawn);
        Loaded main;
        main.globals.windowBridge.writeCurrentPage(quint8(page));
        main.globals.windowBridge.writeResultsShown(results);
        QCOMPARE(drawn_layers(main), drawn);
        // All seven layers are checked, so a layer left behind at some opacity fails even when its
        // clip is not drawn.
        for (const QString& layer : kLayers)
            QCOMPARE(main.item(layer)->opacity(), drawn.contains(layer) ? 1.0 : 0.0);
    }

    // Both pages are drawn while they cross-fade, the new one over the old; then only the new one.
    void a_page_switch_cross_fades() {
        Loaded main(true);
        main.globals.windowBridge.writeCurrentPage(2);
        // The first switch has to finish before the next one starts, or the Home layer would still
        // be fading and show up in the list of layers compared below.
        QTRY_COMPARE(drawn_layers(main), QStringList{"monitorLayer"});
        QTRY_COMPARE(main.item("monitorLayer")->opacity(), 1.0);
        // The monitor page must have Tab stops while it is current; otherwise the empty list
        // expected during the fade would say nothing.
        QVERIFY(!tab_stops_in(main, "monitorLayer").isEmpty());
        main.globals.windowBridge.writeCurrentPage(4);
        // This comparison doesn't wait: both layers have to be drawn from the moment the page
        // number changes, before the animation has advanced.
        QCOMPARE(drawn_layers(main), (QStringList{"monitorLayer", "fixitLayer"}));
        // The old page must still show at this point, so that its missing Tab stops come from
        // being left and not from a fade that has already ended.
        QVERIFY(main.item("monitorLayer")->opacity() > 0.01);
        // The page being left takes no Tab while it fades: a fast Space would act on a page not shown.
        const QStringList stops = tab_stops_in(main, "monitorLayer");
        QVERIFY2(stops.isEmpty(), qPrintable(stops.join(", ")));
        QTRY_COMPARE(drawn_layers(main), QStringList{"fixitLayer"});
        QTRY_COMPARE(main.item("fixitLayer")->opacity(), 1.0);
        QCOMPARE(main.item("monitorLayer")->opacity(), 0.0);
    }

    void without_animations_a_page_switch_is_immediate() {
        Loaded main;
        // Two writes follow each other with no events in between, and the page passed over must
        // leave no trace in the drawn layers.
        main.globals.windowBridge.writeCurrentPage(2);
        main.globals.windowBridge.writeCurrentPage(4);
        QCOMPARE(drawn_layers(main), QStringList{"fixitLayer"});
        QCOMPARE(main.item("fixitLayer")->opacity(), 1.0);
    }

    // The program puts the keys on the shown page or view itself, outside the Tab chain: at start on the
    // Home page, without a ring; when the results view opens, on the view, from wherever they were; when
    // it closes, on the Home page; a dialog keeps them while it is open.
    void the_keys_follow_the_shown_page() {
        Loaded main;
        QQuickWindow* window = main.window();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The holder is searched for inside a given layer because several layers have an item of
        // this name, and a search from the window could return another page's.
        const auto holder_of = [&](const char* layer) {
            return Loaded::find_item(main.item(layer), "pageHolder");
        };
        // The wait lets the event loop run until the keys arrive, as the move need not be finished
        // when the window is first exposed.
        QTRY_COMPARE(window->activeFocusItem(), holder_of("homeLayer"));
        QVERIFY(!holder_of("homeLayer")->activeFocusOnTab());
        // A screen reader hears the page, by its title, as what holds the keys.
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(holder_of("homeLayer"));
        QVERIFY(heard->state().focused);
        QCOMPARE(heard->text(QAccessible::Name), QString("Your PC"));
        QVERIFY(!Loaded::find_item(main.item("homeLayer"), "pageHolderRing"));

        // The keys are first put on a sidebar button, so that the results view has to fetch them
        // from outside the page it replaces.
        main.item("toggleFocus")->forceActiveFocus(Qt::TabFocusReason);
        main.globals.windowBridge.writeResultsShown(true);
        QTRY_COMPARE(window->activeFocusItem(), holder_of("resultLayer"));

        // The point (20, 20) lies inside the button and is mapped to the scene, because mouseClick
        // takes window coordinates. The results flag is cleared by the write that follows.
        QTest::mouseClick(window, Qt::LeftButton, {},
                          main.item("doneButton")->mapToScene(QPointF(20, 20)).toPoint());
        main.globals.windowBridge.writeResultsShown(false);
        QTRY_COMPARE(window->activeFocusItem(), holder_of("homeLayer"));

        QQuickItem* toggle = main.item("toggleFocus");
        toggle->forceActiveFocus(Qt::TabFocusReason);
        // The dialog flag has to be set before the results open, since opening them is what would
        // move the keys.
        main.globals.windowBridge.writeModalOpen(true);
        main.globals.windowBridge.writeResultsShown(true);
        // The check below is that something does not happen, so pending events are delivered first
        // to give a late move of the keys the chance to show.
        QCoreApplication::processEvents();
        QVERIFY(window->activeFocusItem() != holder_of("resultLayer"));
    }

    // A page opened from inside a page has the keys on the page itself, so no key reaches the page left
    // behind nor a control of the new one: Return on the Home page's Startup apps tile, and the tile
    // pressed through its accessible action while the keys are on the Home page's run button. Return
    // afterwards acts on nothing; the next Tab goes to the page's first control.
    void a_page_switch_puts_the_keys_on_the_new_page_data() {
        // The holder is the item whose inner focus stop has the keys beforehand, and the road is
        // how the tile is pressed. In the second row the two differ: the keys are on the run
        // button while the tile is pressed.
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("layer");
        QTest::addColumn<int>("page");
        QTest::newRow("Return on the Startup apps tile") << "startupTile"
                                                         << "return"
                                                         << "startupLayer" << 1;
        QTest::newRow("the tile pressed through accessibility") << "optimizeButton"
                                                                << "press"
                                                                << "startupLayer" << 1;
    }
    void a_page_switch_puts_the_keys_on_the_new_page() {
        QFETCH(QString, holder);
        QFETCH(QString, road);
        QFETCH(QString, layer);
        QFETCH(int, page);
        ShellWorld w;
        QQuickWindow* window = w.active_window();
        QVERIFY(window);
        int runs = 0;
        // The run is replaced by a counter, so a key press that reaches the run button shows up as
        // a number above zero.
        w.globals.homeBridge.installRunOptimization([&runs] { ++runs; });
        // The Home page merely calls what is installed in its bridge, so the test has to connect
        // the tile to the shell's page switch itself. Both callbacks capture locals by reference
        // and may be called no later than this test.
        w.globals.homeBridge.installOpenStartupPage(
            [&w] { kes::ui::shell::show_page(*w.shell, kes::ui::shell::Page::Startup); });
        QCoreApplication::processEvents();
        QQuickItem* from = Loaded::find_item(window->contentItem(), holder);
        QVERIFY(from);
        // The named item is not the focus stop itself; the stop is an item inside it, found as the
        // next one in the chain. The check after it fails if the step led to a neighbour instead.
        QQuickItem* scope = from->nextItemInFocusChain(true);
        QVERIFY(scope && from->isAncestorOf(scope));
        // Reached by Tab, from wherever the window put the keys at start.
        Loaded::find_item(window->contentItem(), "toggleFocus")->forceActiveFocus(Qt::TabFocusReason);
        scope->forceActiveFocus(Qt::TabFocusReason);
        if (road == "return")
            QTest::keyClick(window, Qt::Key_Return);
        else
            QAccessible::queryAccessibleInterface(Loaded::find_item(window->contentItem(), "startupTile"))
                ->actionInterface()
                ->doAction(QAccessibleActionInterface::pressAction());
        // The page number is compared before any events are processed, so the switch itself has to
        // happen within the key press or the action. The keys are looked at after the events have
        // run.
        QCOMPARE(int(w.globals.windowBridge.currentPage()), page);
        QCoreApplication::processEvents();
        QQuickItem* shown = Loaded::find_item(window->contentItem(), layer);
        QQuickItem* page_holder = Loaded::find_item(shown, "pageHolder");
        QCOMPARE(window->activeFocusItem(), page_holder);
        // A second Return would start a run, open a dialog or switch again if the keys were still
        // on a control of either page; the four comparisons after it rule these out.
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(int(w.globals.windowBridge.currentPage()), page);
        QCOMPARE(runs, 0);
        QVERIFY(shown_dialogs(window).isEmpty());
        QCOMPARE(window->activeFocusItem(), page_holder);
        QTest::keyClick(window, Qt::Key_Tab);
        // The holder is no Tab stop but still has a place in the chain, so the item following it
        // is the first control that Tab should reach.
        QCOMPARE(window->activeFocusItem(), page_holder->nextItemInFocusChain(true));
    }

    // A page opened from the sidebar leaves the keys on the tab it was opened with: by a click, Space,
    // Return or the tab's accessible action, wherever the keys were before. The ring shows only where they
    // came from the keyboard or an assistive tool, not after a click. Space then opens the same page
    // again: nothing on the page acts, no run starts, no question opens.
    void a_sidebar_switch_leaves_the_keys_on_its_tab_data() {
        // The starting page differs from the target in all rows, so the tab has a real switch to
        // make. The road picks the input: click, space, return or press.
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("road");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("page");
        QTest::newRow("a click on Startup apps") << "navEntry1"
                                                 << "click" << 0 << 1;
        QTest::newRow("a click on Home") << "navEntry0"
                                         << "click" << 5 << 0;
        QTest::newRow("Space on Live monitor") << "navEntry2"
                                               << "space" << 0 << 2;
        QTest::newRow("Return on Fix-it tools") << "navEntry4"
                                                << "return" << 0 << 4;
        QTest::newRow("Return on Home") << "navEntry0"
                                        << "return" << 4 << 0;
        QTest::newRow("Advanced settings pressed through accessibility") << "navEntry5"
                                                                         << "press" << 0 << 5;
        QTest::newRow("Apps & updates pressed through accessibility") << "navEntry3"
                                                                      << "press" << 0 << 3;
    }
    void a_sidebar_switch_leaves_the_keys_on_its_tab() {
        QFETCH(QString, tab);
        QFETCH(QString, road);
        QFETCH(int, from);
        QFETCH(int, page);
        ShellWorld w;
        QQuickWindow* window = w.active_window();
        QVERIFY(window);
        int runs = 0;
        w.globals.homeBridge.installRunOptimization([&runs] { ++runs; });
        // The start page is set through the shell, and the cast relies on the Page enumerators
        // having the same numbers as the table's columns.
        kes::ui::shell::show_page(*w.shell, static_cast<kes::ui::shell::Page>(from));
        QCoreApplication::processEvents();
        QQuickItem* entry = Loaded::find_item(window->contentItem(), tab);
        // The entry is what gets clicked and what assistive tools see, while the keys rest on this
        // item inside it; the focus comparisons are therefore against the inner one.
        QQuickItem* scope = Loaded::find_item(entry, "entryFocus");
        QVERIFY(scope);
        if (road == "click") {
            QTest::mouseClick(window, Qt::LeftButton, {}, entry->mapToScene(QPointF(20, 20)).toPoint());
        } else if (road == "press") {
            QQuickItem* held = window->activeFocusItem();
            // The accessible press takes no focus by itself as a click would, so the keys have to
            // start outside the sidebar for their arrival on the tab to mean anything.
            QVERIFY(held && !Loaded::find_item(window->contentItem(), "sidebar")->isAncestorOf(held));
            QAccessible::queryAccessibleInterface(entry)->actionInterface()->doAction(
                QAccessibleActionInterface::pressAction());
        } else {
            scope->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(window, road == "space" ? Qt::Key_Space : Qt::Key_Return);
        }
        QCOMPARE(int(w.globals.windowBridge.currentPage()), page);
        QCoreApplication::processEvents();
        QCOMPARE(window->activeFocusItem(), scope);
        // The same tab has the keys on all four roads; only the click leaves the ring off.
        QCOMPARE(entry->property("focusRingShown").toBool(), road != "click");

        // With the keys on the tab of the current page, Space presses that tab again. If they had
        // moved into the page, the same key could press one of its controls.
        QTest::keyClick(window, Qt::Key_Space);
        QCoreApplication::processEvents();
        QCOMPARE(int(w.globals.windowBridge.currentPage()), page);
        QCOMPARE(window->activeFocusItem(), scope);
        QCOMPARE(runs, 0);
        QVERIFY(shown_dialogs(window).isEmpty());
    }

    // Keys moved into a page from inside another one go to the page itself, however it fills in after
    // the switch, and a page left scrolled to its end opens as it was left.
    void a_page_road_puts_the_keys_on_the_page_and_keeps_its_scroll() {
        Loaded main;
        QQuickWindow* window = main.window();
        // The smallest window size is used so that the settings page is taller than its view and
        // can scroll.
        lay_out_at(window, main.globals, QSize(1000, 640));
        QVERIFY(main.show());
        auto& advanced = main.globals.advancedBridge;
        // The notice is kept off until the page is up and has the keys, so that switching it on
        // later changes the page's contents under them.
        advanced.writeShowAdminNotice(false);
        main.globals.windowBridge.writeCurrentPage(5);
        QCoreApplication::processEvents();
        QList<kes::ui::globals::TweakRowData> rows;
        // Nine rows with a switch each make the page long enough and give it controls near its
        // end. The first row has no divider, as nothing stands above it.
        for (int i = 0; i < 9; ++i) {
            kes::ui::globals::TweakRowData row;
            row.title = QString("Setting %1").arg(i);
            row.index = i;
            row.statusTone = "rowNote";
            row.canSwitch = true;
            row.divider = i > 0;
            rows << row;
        }
        // The rows and the notice arrive after the switch to the page, and the holder must still
        // have the keys once they have been laid out.
        advanced.includedRowsRows().sync_rows(rows);
        advanced.writeShowAdminNotice(true);
        QCoreApplication::processEvents();
        QQuickItem* layer = main.item("advancedLayer");
        QQuickItem* holder = Loaded::find_item(layer, "pageHolder");
        QCOMPARE(window->activeFocusItem(), holder);

        QQuickItem* scroll = main.item("advancedScroll");
        // The content has to exceed the view by more than 100 px before the end is measured; with
        // no overflow the end would be 0, and a page reset to its top would pass as well.
        QTRY_VERIFY(scroll->property("contentHeight").toReal() - scroll->height() > 100);
        // The largest scroll position is the content height less the view height: 900 px of
        // content in a 500 px view, for instance, would end at 400.
        const qreal end = scroll->property("contentHeight").toReal() - scroll->height();
        scroll->setProperty("contentY", end);
        QList<QQuickItem*> switches = Loaded::items_in(layer, "switchFocus");
        // The keys are left on the last switch, at the end of the page. Coming back must put them
        // on the holder, not on this switch, and doing so must not scroll the page up. The call to
        // last() needs a non-empty list, which the rows above provide.
        switches.last()->forceActiveFocus(Qt::TabFocusReason);
        main.globals.windowBridge.writeCurrentPage(0);
        QCoreApplication::processEvents();
        main.globals.windowBridge.writeCurrentPage(5);
        QCoreApplication::processEvents();
        QCOMPARE(window->activeFocusItem(), holder);
        QCOMPARE(scroll->property("contentY").toReal(), end);
    }

    // A run that ends while another page is shown leaves the keys on that page, where they were.
    void results_behind_another_page_leave_the_keys() {
        Loaded main;
        QQuickWindow* window = main.window();
        QVERIFY(main.show());
        main.globals.windowBridge.writeCurrentPage(5);
        QCoreApplication::processEvents();
        // This switch is on the page being shown, so the keys are inside a page and not in the
        // sidebar when the results arrive.
        QQuickItem* scope = Loaded::find_item(main.item("devCachesSwitch"), "switchFocus");
        scope->forceActiveFocus(Qt::TabFocusReason);
        main.globals.windowBridge.writeResultsShown(true);
        QCoreApplication::processEvents();
        // The second pass delivers what the first may have posted, so a move of the keys that
        // takes two steps would still be caught.
        QCoreApplication::processEvents();
        QCOMPARE(window->activeFocusItem(), scope);
    }

    // A page is made the first time it is shown in a window on screen, then kept: a window loaded hidden
    // has none, showing it makes the current page's alone, and each switch makes only the page it opens.
    void a_page_is_made_when_first_shown_and_then_kept() {
        Loaded main(false, false);
        // A layer's frame is there from the start and stays empty until its page is made, so
        // having a child tells whether the page exists. The names come out in the order of
        // kLayers, not in the order of making.
        const auto made = [&main] {
            QStringList layers;
            for (const QString& layer : kLayers) {
                if (!Loaded::find_item(main.item(layer), "pageFrame")->childItems().isEmpty())
                    layers << layer;
            }
            return layers;
        };
        // Changing the page in a window that isn't shown must make nothing, neither this page now
        // nor its leftovers once the window is shown on page 0.
        main.globals.windowBridge.writeCurrentPage(3);
        QCOMPARE(made(), QStringList{});
        main.globals.windowBridge.writeCurrentPage(0);
        QVERIFY(main.show());
        QCOMPARE(made(), QStringList{"homeLayer"});
        QQuickItem* home = main.item("homePage");
        QCOMPARE(home->parentItem(), Loaded::find_item(main.item("homeLayer"), "pageFrame"));
        main.globals.windowBridge.writeCurrentPage(2);
        QCOMPARE(made(), (QStringList{"homeLayer", "monitorLayer"}));
        // The results flag is set while the monitor page is current, so the view is made by the
        // return to page 0. Home was made earlier and is still in the list.
        main.globals.windowBridge.writeResultsShown(true);
        main.globals.windowBridge.writeCurrentPage(0);
        QCOMPARE(made(), (QStringList{"homeLayer", "resultLayer", "monitorLayer"}));
        // While the window is hidden both the flag and the page change, yet the list stays the
        // same until the window is shown; then the page that is current at that moment is added.
        main.window()->hide();
        main.globals.windowBridge.writeResultsShown(false);
        main.globals.windowBridge.writeCurrentPage(5);
        QCOMPARE(made(), (QStringList{"homeLayer", "resultLayer", "monitorLayer"}));
        QVERIFY(main.show());
        QCOMPARE(made(), (QStringList{"homeLayer", "resultLayer", "monitorLayer", "advancedLayer"}));
        main.globals.windowBridge.writeCurrentPage(0);
        // The same pointer shows that the page was kept and not made again, and the child count of
        // 1 shows that no second copy was put beside it.
        QCOMPARE(main.item("homePage"), home);
        QCOMPARE(Loaded::find_item(main.item("homeLayer"), "pageFrame")->childItems().size(), 1);
    }

    // A page out of sight leaves the window, since the renderer walks every node in it each frame,
    // drawn or not; shown again it draws as it did, its glows and painted items made anew. A text's
    // edge may land a hundredth of a pixel apart, no more.
    void a_page_out_of_sight_leaves_the_window_and_comes_back_as_it_was() {
        Loaded main;
        QQuickWindow* window = main.window();
        QVERIFY(main.show());
        QQuickItem* home = main.item("homePage");
        QCOMPARE(home->window(), window);
        // A page switch by any road but the sidebar brings the keys back with their ring.
        QQuickItem* keys = window->activeFocusItem();
        // Moving the keys away and back with a Tab reason draws the ring before the first picture
        // is taken. Without this, the ring shown after the return would count as a difference.
        main.item("navEntry1")->forceActiveFocus(Qt::TabFocusReason);
        keys->forceActiveFocus(Qt::TabFocusReason);
        const QImage before = window->grabWindow().convertToFormat(QImage::Format_ARGB32);
        // Counts the pixels whose most changed colour channel differs by more than 8 of 255: a
        // difference of 8 is let through and one of 9 counts. Both pictures are converted to one
        // format and are taken to have the same size.
        const auto pixels_apart = [&before](const QImage& grabbed) {
            const QImage now = grabbed.convertToFormat(QImage::Format_ARGB32);
            int apart = 0;
            for (int y = 0; y < now.height(); ++y)
                for (int x = 0; x < now.width(); ++x) {
                    const QRgb a = before.pixel(x, y);
                    const QRgb b = now.pixel(x, y);
                    apart += std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                       std::abs(qBlue(a) - qBlue(b))}) > 8;
                }
            return apart;
        };
        main.globals.windowBridge.writeCurrentPage(5);
        // A null window means that the page has been taken out of the scene, which is stronger
        // than being invisible; the pointer itself stays valid because the page is kept.
        QCOMPARE(home->window(), nullptr);
        QCOMPARE(main.item("advancedPage")->window(), window);
        // The other page has to differ from the first picture, which shows that the comparison can
        // tell two pages apart before it is used to prove them equal.
        QVERIFY(pixels_apart(window->grabWindow()) > 0);
        main.globals.windowBridge.writeCurrentPage(0);
        QCOMPARE(home->window(), window);
        QCOMPARE(main.item("advancedPage")->window(), nullptr);
        QCOMPARE(pixels_apart(window->grabWindow()), 0);
    }

    // The faces looked up ahead of the first frame are the faces its texts draw in, no more and no fewer.
    void the_faces_looked_up_ahead_are_those_of_the_first_frame() {
        Loaded main(false, false);
        // The startup entries are read before the window is first shown; one without an icon shows its
        // initial.
        kes::ui::globals::HomeStartupIconData entry;
        // The entry has no icon, so its letter is drawn as text, and the face of that letter has
        // to be among those looked up ahead. The row is written before the window is shown so that
        // it belongs to the first frame.
        entry.name = "Chat";
        entry.letter = "C";
        main.globals.homeBridge.startupIconsRows().sync_rows({entry});
        QVERIFY(main.show());
        // A face is identified by family, weight and pixel size together, so one family at two
        // sizes counts as two faces.
        const auto key = [](const QString& family, int weight, int pixel_size) {
            return QString("%1 %2 %3px").arg(family).arg(weight).arg(pixel_size);
        };
        QSet<QString> drawn;
        QList<QQuickItem*> items{main.window()->contentItem()};
        // The list serves as a stack for a walk over the whole visual tree. It follows childItems
        // and not the QObject children, because items made by QML may have an owner other than
        // their visual parent.
        while (!items.isEmpty()) {
            QQuickItem* item = items.takeLast();
            items << item->childItems();
            // The text item's class is not in Qt's public headers, so it is recognized by its
            // class name.
            if (!item->inherits("QQuickText")) continue;
            const QFont font = item->property("font").value<QFont>();
            drawn << key(font.family(), font.weight(), font.pixelSize());
        }
        QSet<QString> ahead;
        for (const auto& face : kes::ui::shell::window::first_frame_faces(main.globals.typography))
            ahead << key(face.family, face.weight, face.pixel_size);
        // subtract changes the set it is called on, so each difference works on a copy. With A and
        // B drawn and B and C looked up, C is reported as unused and A as missing.
        const QStringList unused = QStringList(QSet(ahead).subtract(drawn).values());
        const QStringList missing = QStringList(QSet(drawn).subtract(ahead).values());
        QVERIFY2(unused.isEmpty(), qPrintable("looked up, not drawn: " + unused.join(", ")));
        QVERIFY2(missing.isEmpty(), qPrintable("drawn, not looked up: " + missing.join(", ")));
    }

    // A window loaded hidden to the notification area lays out no text, the sidebar's included, until
    // it is first not hidden; a sidebar once made is kept while the window is hidden again.
    void the_sidebar_is_made_when_the_window_is_first_not_hidden_data() {
        QTest::addColumn<bool>("started_hidden");
        QTest::newRow("started hidden") << true;
        QTest::newRow("started shown") << false;
    }

    void the_sidebar_is_made_when_the_window_is_first_not_hidden() {
        QFETCH(bool, started_hidden);
        Loaded main(false, false, started_hidden);
        // Counts text items whether visible or not, so a sidebar that was made and merely hidden
        // would not pass as having no text.
        const auto texts = [&main] {
            int count = 0;
            QList<QQuickItem*> items{main.window()->contentItem()};
            while (!items.isEmpty()) {
                QQuickItem* item = items.takeLast();
                count += item->inherits("QQuickText") ? 1 : 0;
                items << item->childItems();
            }
            return count;
        };
        QVERIFY(main.window());
        // The native window is not shown in either row. What makes the sidebar is the bridge's
        // hidden flag, which the first row clears here and which is already clear in the second.
        if (started_hidden) {
            QCOMPARE(texts(), 0);
            QCOMPARE(main.item("sidebar"), nullptr);
            main.globals.windowBridge.writeWindowHidden(false);
        }
        QQuickItem* sidebar = main.item("sidebar");
        QVERIFY(sidebar);
        QCOMPARE(entry_labels(main), (QStringList{"Home", "Startup apps", "Live monitor", "Apps & updates",
                                                  "Fix-it tools", "Advanced settings", "Privacy & license"}));
        main.globals.windowBridge.writeWindowHidden(true);
        // Comparing pointers shows that hiding keeps the same sidebar; one torn down and built
        // again would be another object.
        QCOMPARE(main.item("sidebar"), sidebar);
        QVERIFY(texts() > 0);
        main.globals.windowBridge.writeWindowHidden(false);
        QCOMPARE(main.item("sidebar"), sidebar);
    }

    // The code is matched exactly: "pt", "pt_BR" and "pt-BR" give the Brazilian flag. Another
    // region, other letter case, a leading space or an empty code falls back to the US flag.
    void draws_the_flag_of_the_language_code_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("flag");
        QTest::newRow("en") << "en"
                            << "usFlag";
        QTest::newRow("pt") << "pt"
                            << "brazilFlag";
        QTest::newRow("pt_BR") << "pt_BR"
                               << "brazilFlag";
        QTest::newRow("pt-BR") << "pt-BR"
                               << "brazilFlag";
        QTest::newRow("pt-PT") << "pt-PT"
                               << "usFlag";
        QTest::newRow("PT-BR") << "PT-BR"
                               << "usFlag";
        QTest::newRow("spaced") << " pt-BR"
                                << "usFlag";
        QTest::newRow("empty") << ""
                               << "usFlag";
    }

    void draws_the_flag_of_the_language_code() {
        QFETCH(QString, code);
        QFETCH(QString, flag);
        Loaded main;
        // Starting from the Brazilian flag makes the other codes switch away from it, so a flag
        // that changes in one direction only would fail.
        main.globals.windowBridge.writeLanguageCode("pt-BR");
        main.globals.windowBridge.writeLanguageCode(code);
        QQuickItem* language = main.item("languageFlag");
        QCOMPARE(Loaded::find_item(language, flag) != nullptr, true);
        // Both names are gathered into one list, and its size of 1 shows that the flag replaced by
        // the switch is gone and not hidden underneath.
        QList<QQuickItem*> flags;
        Loaded::collect(language, "usFlag", flags);
        Loaded::collect(language, "brazilFlag", flags);
        QCOMPARE(flags.size(), 1);
    }

    void the_flags_are_drawn_from_shapes() {
        Loaded main;
        QList<QQuickItem*> stripes;
        Loaded::collect(main.item("languageFlag"), "flagStripe", stripes);
        QCOMPARE(stripes.size(), 7);
        for (int i = 0; i < 7; ++i) {
            // The stripes start every 2 px and are 2.5 high, so each overlaps the next by half a
            // pixel and no gap shows between them. The last starts at 12 and reaches 14.5, just
            // past the flag's height of 14.
            QCOMPARE(box(stripes[i]), QRectF(0, 2 * i, 20, 2.5));
            QCOMPARE(stripes[i]->property("fillColor").value<QColor>(),
                     QColor(i % 2 == 0 ? "#b22234" : "#ffffff"));
        }
        QCOMPARE(box(Loaded::find_item(main.item("languageFlag"), "flagCanton")), QRectF(0, 0, 9, 8));
        main.globals.windowBridge.writeLanguageCode("pt-BR");
        QQuickItem* rhombus = Loaded::find_item(main.item("languageFlag"), "flagRhombus");
        QVERIFY(rhombus);
        QCOMPARE(rhombus->property("commands").toString(), QString("M10 1.68L18.4 7L10 12.32L1.6 7Z"));
        QCOMPARE(box(rhombus), QRectF(0, 0, 20, 14));
        // The view box equals the item's own 20 x 14 box, so the numbers in the path are pixels
        // and nothing is scaled.
        QCOMPARE(
            QSizeF(rhombus->property("viewboxWidth").toReal(), rhombus->property("viewboxHeight").toReal()),
            QSizeF(20, 14));
        // The disc is centred on the flag: 6.64 + 3.36 = 10 across and 3.64 + 3.36 = 7 down, the
        // same centre as the rhombus.
        QCOMPARE(box(Loaded::find_item(main.item("languageFlag"), "flagDisc")),
                 QRectF(6.64, 3.64, 6.72, 6.72));
        const auto* edge = Loaded::find_item(main.item("languageFlag"), "flagEdge");
        // The border is a grouped QML property, so its colour and width are read from the object
        // that the property returns.
        const QObject* pen = edge->property("border").value<QObject*>();
        QCOMPARE(pen->property("color").value<QColor>(), QColor::fromRgba(0x28ffffff));
        QCOMPARE(pen->property("width").toReal(), 1.0);
        QCOMPARE(edge->property("radius").toReal(), 2.0);
    }

    // Each corner pixel of the flag shows what lies behind it more than the flag's own colours.
    void the_flags_corners_are_round() {
        for (const char* code : {"en", "pt-BR"}) {
            Loaded main;
            main.globals.windowBridge.writeLanguageCode(code);
            QQuickWindow* window = main.window();
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            const QImage shot = window->grabWindow();
            // The flag's origin in the scene is used directly as a position in the picture, which
            // holds when a scene unit is one device pixel.
            const QPoint origin = main.item("languageFlag")->mapToScene(QPointF(0, 0)).toPoint();
            // The distance between two pixels is the sum of their channel differences, from 0 for
            // equal colours up to 765 for black against white.
            const auto distance = [&](QPoint a, QPoint b) {
                const QColor x = shot.pixelColor(origin + a);
                const QColor y = shot.pixelColor(origin + b);
                return std::abs(x.red() - y.red()) + std::abs(x.green() - y.green()) +
                       std::abs(x.blue() - y.blue());
            };
            // The flag covers pixels 0 to 19 across and 0 to 13 down. For each corner pixel the
            // table gives its diagonal neighbours one step outside and one step inside the flag.
            const struct {
                QPoint corner, outside, inside;
            } corners[] = {{{0, 0}, {-1, -1}, {1, 1}},
                           {{19, 0}, {20, -1}, {18, 1}},
                           {{0, 13}, {-1, 14}, {1, 12}},
                           {{19, 13}, {20, 14}, {18, 12}}};
            for (const auto& c : corners) {
                // A square corner would have the flag's own colour and be nearer to the inner
                // pixel; a rounded one lets enough background through to be nearer to the outer.
                QVERIFY2(distance(c.corner, c.outside) < distance(c.corner, c.inside),
                         qPrintable(QString("%1 at %2,%3").arg(code).arg(c.corner.x()).arg(c.corner.y())));
            }
        }
    }

    // Each layer of the mark lays its 32 px view box on the mark's 24 px box, stroked at its own width.
    void the_header_mark_lays_its_layers_on_its_box() {
        Loaded main;
        const struct {
            const char* layer;
            qreal stroke;
            const char* commands;
        } layers[] = {
            {"markTile", 0,
             "M9.5 1.5H22.5A8 8 0 0 1 30.5 9.5V22.5A8 8 0 0 1 22.5 30.5H9.5A8 8 0 0 1 1.5 22.5V9.5A8 8 0 0 1 "
             "9.5 1.5Z"},
            {"markLeftArc", 2.175,
             "M8.2 21.6Q7.1264 19.0918 7.6956 16.4229Q8.2647 13.754 10.2686 11.9015Q12.2724 10.0491 14.9777 "
             "9.6909Q17.6831 9.3328 20.0999 10.6"},
            {"markRightArc", 2.175,
             "M20.1 10.6Q23.0208 12.2171 24.0852 15.3819Q25.1497 18.5466 23.7998 21.6005"},
            {"markNeedle", 1.725, "M16 18.6L20.4 13"},
        };
        for (const auto& layer : layers) {
            QQuickItem* path = main.item(layer.layer);
            QVERIFY2(path, layer.layer);
            QCOMPARE(path->property("commands").toString(), QString(layer.commands));
            QCOMPARE(box(path), QRectF(0, 0, 24, 24));
            QCOMPARE(path->property("viewboxWidth").toReal(), 32.0);
            QCOMPARE(path->property("viewboxHeight").toReal(), 32.0);
            QCOMPARE(path->property("strokeWidth").toReal(), layer.stroke);
        }
        // The box is centred in the 48 high header cell, with 12 above and 12 below its 24.
        QCOMPARE(box(main.item("markBox")), QRectF(0, 12, 24, 24));
        // The hub sits where the needle starts. The view box is scaled by 24 / 32 = 0.75, which
        // puts the needle's start (16, 18.6) at (12, 13.95), and that is the centre of this
        // rectangle: 10.125 + 1.875 and 12.075 + 1.875.
        QCOMPARE(box(main.item("markHub")), QRectF(10.125, 12.075, 3.75, 3.75));
    }

    void the_vector_icons_are_exact_paths() {
        Loaded main;
        // The icon table lives in QML, so a small object made in the window's own engine wraps its
        // lookup in a function that C++ can call.
        QQmlComponent component(&main.engine);
        component.setData(
            "import QtQml\nimport Kestrune\nQtObject { function path(key) { return VectorIcons.path(key) } }",
            QUrl());
        // create() hands the object to its caller, hence the owning pointer. If the inline QML
        // doesn't compile, the pointer is null and the check prints the component's errors.
        std::unique_ptr<QObject> table(component.create());
        QVERIFY2(table, qPrintable(component.errorString()));
        // Keys match exactly, so a capital letter, a leading space and an empty key all give an
        // empty path. "toString" is a name that JavaScript objects inherit, and looking it up must
        // not return the inherited function.
        const struct {
            const char* key;
            const char* path;
        } cases[] = {
            {"memory",
             "M2.5 4.5h11a1 1 0 0 1 1 1v4a1 1 0 0 1-1 1h-11a1 1 0 0 1-1-1v-4a1 1 0 0 1 1-1z M4.5 7v1.2 M7 "
             "7v1.2 M9.5 7v1.2 M12 7v1.2 M3 10.5v2 M6 10.5v2 M10 10.5v2 M13 10.5v2"},
            {"storage",
             "M3.8 3h8.4a1.8 1.8 0 0 1 1.8 1.8v6.4a1.8 1.8 0 0 1-1.8 1.8h-8.4a1.8 1.8 0 0 1-1.8-1.8v-6.4a1.8 "
             "1.8 0 0 1 1.8-1.8z M2 9.2h12 M11.4 11.1h0.01"},
            {"gpu", "M2.7 4h10.6a1.2 1.2 0 0 1 1.2 1.2v4.6a1.2 1.2 0 0 1-1.2 1.2h-10.6a1.2 1.2 0 0 "
                    "1-1.2-1.2v-4.6a1.2 1.2 "
                    "0 0 1 1.2-1.2z M7.3 7.5a1.9 1.9 0 1 1-3.8 0a1.9 1.9 0 1 1 3.8 0z M12.7 7.5a1.9 1.9 0 1 "
                    "1-3.8 0a1.9 "
                    "1.9 0 1 1 3.8 0z M3.5 11v2 M6.5 11v2"},
            {"cpu", "M5 3.5h6a1.5 1.5 0 0 1 1.5 1.5v6a1.5 1.5 0 0 1-1.5 1.5h-6a1.5 1.5 0 0 1-1.5-1.5v-6a1.5 "
                    "1.5 0 0 1 "
                    "1.5-1.5z M6.8 6.2h2.4a0.6 0.6 0 0 1 0.6 0.6v2.4a0.6 0.6 0 0 1-0.6 0.6h-2.4a0.6 0.6 0 0 "
                    "1-0.6-0.6v-2.4a0.6 "
                    "0.6 0 0 1 0.6-0.6z M6 1.2v2.3 M10 1.2v2.3 M6 12.5v2.3 M10 12.5v2.3 M1.2 6h2.3 M1.2 "
                    "10h2.3 M12.5 "
                    "6h2.3 M12.5 10h2.3"},
            {"thermo",
             "M8 2.2C7.1 2.2 6.4 2.9 6.4 3.8L6.4 8.8A2.7 2.7 0 1 0 9.6 8.8L9.6 3.8C9.6 2.9 8.9 2.2 8 2.2z M8 "
             "6.2v4.4"},
            {"pulse", "M2 8h2.5l1.5-4 3 8 1.5-4h3.5"},
            {"Memory", ""},
            {" memory", ""},
            {"", ""},
            {"toString", ""},
        };
        for (const auto& icon : cases) {
            QVariant path;
            // A QML function with untyped parameters takes and returns QVariant, so the key has to
            // be wrapped in one for the call to find the function.
            QVERIFY(QMetaObject::invokeMethod(table.get(), "path", Q_RETURN_ARG(QVariant, path),
                                              Q_ARG(QVariant, QString(icon.key))));
            QVERIFY2(path.toString() == QString(icon.path), icon.key);
        }
    }

    // A glyph given only its code point is 16 px in the secondary text colour, centred, in the icon
    // family chosen at start, even when that is chosen after the glyph exists.
    void icon_glyphs_follow_the_icon_family() {
        Loaded main;
        // Two icons are read because their colours differ: the first one found has #c8e7fa, while
        // the one inside navEntry1 has #bdc8d5.
        QQuickItem* glyph = main.item("entryIcon");
        QCOMPARE(glyph->property("font").value<QFont>().pixelSize(), 16);
        QCOMPARE(glyph->property("color").value<QColor>(), QColor("#c8e7fa"));
        QCOMPARE(Loaded::find_item(main.item("navEntry1"), "entryIcon")->property("color").value<QColor>(),
                 QColor("#bdc8d5"));
        QCOMPARE(glyph->property("horizontalAlignment").toInt(), int(Qt::AlignHCenter));
        QCOMPARE(glyph->property("verticalAlignment").toInt(), int(Qt::AlignVCenter));
        QCOMPARE(glyph->property("glyph").toString(), QString(QChar(0xE80F)));
        // The family changes after the glyphs exist, so they have to follow it through their
        // bindings. The code point must stay the same, as must the item that shows it.
        main.globals.typography.writeIconFamily("Segoe MDL2 Assets");
        QCOMPARE(glyph->property("font").value<QFont>().family(), QString("Segoe MDL2 Assets"));
        QCOMPARE(glyph->property("text").toString(), QString(QChar(0xE80F)));
        QCOMPARE(main.item("toggleGlyph")->property("font").value<QFont>().family(),
                 QString("Segoe MDL2 Assets"));
    }

    // A click toggles without a ring; Space on the focused button toggles too; focus from code shows the
    // round ring.
    void the_toggle_button_toggles_and_rings_only_for_the_keyboard() {
        Loaded main;
        QQuickWindow* window = main.window();
        QSignalSpy toggled(window, SIGNAL(toggleSidebar()));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The point is the middle of the toggle in window coordinates: the header's inset of 12
        // plus half of 40 gives 32 across, and 12 + 4 + 20 gives 36 down.
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(32, 36));
        QCOMPARE(toggled.count(), 1);
        QVERIFY(main.item("toggleFocus")->hasActiveFocus());
        QVERIFY(!main.item("roundFocusRing"));
        QTest::keyClick(window, Qt::Key_Space);
        QCOMPARE(toggled.count(), 2);
        // Escape stands for the keys that the button does not react to; the count has to stay
        // where Space left it.
        QTest::keyClick(window, Qt::Key_Escape);
        QCOMPARE(toggled.count(), 2);
        // The button already has the keys from the click. Giving them up first makes the next call
        // a real change of focus, one that carries a keyboard reason and so brings up the ring.
        main.item("toggleFocus")->setFocus(false);
        main.item("toggleFocus")->forceActiveFocus(Qt::TabFocusReason);
        QQuickItem* ring = main.item("roundFocusRing");
        QVERIFY(ring);
        // The ring reaches 5 px beyond the 40 px button on each side, giving 50, and its radius of
        // 25 is half of that, which makes it a circle.
        QCOMPARE(box(ring), QRectF(-5, -5, 50, 50));
        QCOMPARE(ring->property("radius").toReal(), 25.0);
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(main.item("sidebarToggle"));
        QCOMPARE(button->role(), QAccessible::Button);
        QCOMPARE(button->text(QAccessible::Name), QString("Collapse navigation"));
        // The accessible name describes what a press would do next, so it has to change with the
        // collapsed state on the interface fetched before.
        window->setProperty("sidebarCollapsed", true);
        QCOMPARE(button->text(QAccessible::Name), QString("Expand navigation"));
        main.globals.windowBridge.writeModalOpen(true);
        // With the sidebar collapsed to 56 the button is centred at 28. The click lands on it, yet
        // the count stays at 2 because the open dialog blocks the window.
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(28, 36));
        QCOMPARE(toggled.count(), 2);
    }

    // The window as a user sees it, in both languages, wide at the start size and compact at the
    // smallest, written to the build's screenshot folder to be looked at (never compared).
    void writes_its_screenshots_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        for (const QString language : {"en", "pt-BR"}) {
            // The row name is a temporary that lasts until the end of the statement, which is long
            // enough because newRow keeps its own copy.
            QTest::newRow(qPrintable(language + " start")) << language << QSize(1220, 740);
            QTest::newRow(qPrintable(language + " compact")) << language << QSize(1000, 640);
        }
    }

    void writes_its_screenshots() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        kes::ui::shell::window::register_numeric_font();
        Loaded main;
        if (language == "pt-BR") {
            // The translation and the language code are separate inputs: the first changes the
            // texts, while the second picks the flag.
            QVERIFY(main.speak_portuguese());
            main.globals.windowBridge.writeLanguageCode(language);
        }
        QQuickWindow* window = main.window();
        // The language entry's texts, as the shell writes them.
        window->setProperty("languageName", language == "pt-BR" ? "Português (Brasil)" : "English");
        window->setProperty("languageLabel",
                            language == "pt-BR" ? "Idioma: Português (Brasil)" : "Language: English");
        lay_out_at(window, main.globals, size);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QImage shot = window->grabWindow();
        // The picture has the window's size when one unit is one device pixel; on a scaled display
        // the grabbed image would be larger and this would fail.
        QCOMPARE(shot.size(), size);
        // mkpath also succeeds when the folder is already there, so repeated runs pass and
        // overwrite their earlier pictures.
        QVERIFY(QDir().mkpath(KES_SCREENSHOT_DIR));
        // The name carries the language and the size, as in main-window-pt-BR-1000x640.png, so the
        // four rows write four different files.
        const QString file = QString("%1/main-window-%2-%3x%4.png")
                                 .arg(KES_SCREENSHOT_DIR, language)
                                 .arg(size.width())
                                 .arg(size.height());
        QVERIFY2(shot.save(file), qPrintable(file));
    }
};

// Runs the suite with the given arguments and returns what qExec returns, which is 0 when no test
// failed. The caller needs a GUI application object in place beforehand, since the tests open
// windows. The moc include after this function belongs here because the Q_OBJECT classes are
// defined in this source file and not in a header.
int run_main_window_tests(int argc, char** argv) {
    MainWindowTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "main_window_test.moc"

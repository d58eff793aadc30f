// The Apps and updates page: its column for every combination of the bridge's blocks, the search
// field's reports, the scroll offset kept in the bridge, the rows' actions with their own indexes,
// the action bars through a check's states over the real bridge, the notice and the error box, the
// empty note and the scrollbar; and screenshots wide and compact in both languages.

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QWheelEvent>

#include "support/apps_world.h"
#include "support/hostile_names.h"
#include "support/loaded_window.h"
#include "support/suites.h"
#include "support/text_bounds.h"
#include "widgets/widget_host.h"

namespace apps = kes::ui::bridge::apps;
using apps_world::AppsWorld;
using apps_world::Rows;
using apps_world::upgrades;
using kes::jobs::JobOutcome;
using kes::ui::globals::AppRowData;

namespace {

QRectF box_in(const QQuickItem* item, const QQuickItem* frame) {
    if (!item) return QRectF(-1, -1, -1, -1);
    return QRectF(item->mapToItem(frame, QPointF(0, 0)), QSizeF(item->width(), item->height()));
}

AppRowData app(const QString& name, int index, bool divider) {
    AppRowData row;
    row.name = name;
    row.letter = name.left(1);
    row.detail = "1.0  →  2.0";
    row.tone = "note";
    row.action = "Update";
    row.actionLabel = "Update " + name;
    row.hasAction = true;
    row.index = index;
    row.divider = divider;
    return row;
}

// The rows' action buttons under a list, in row order: the keyboard's stops.
QList<QQuickItem*> buttons_in(QQuickItem* list) {
    QList<QQuickItem*> found;
    if (list) LoadedWindow::collect(list, "outlinedFocus", found);
    return found;
}

QList<AppRowData> apps_named(const QStringList& names, int first_index = 0) {
    QList<AppRowData> rows;
    for (int i = 0; i < names.size(); ++i)
        rows << app(names[i], first_index + i, i > 0);
    return rows;
}

// The name of the app whose row holds the item.
QString app_of(const QQuickItem* item) {
    for (; item; item = item->parentItem())
        if (item->objectName() == "appRow")
            return item->property("row").value<QObject*>()->property("name").toString();
    return QString();
}

// The item's box in the window.
QRectF scene_box(const QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Empty when the box lies in the view with the margin kept above and below it; else where each lies.
QString outside(const QRectF& box, const QRectF& view, qreal margin) {
    if (box.top() >= view.top() + margin - 0.01 && box.bottom() <= view.bottom() - margin + 0.01) return {};
    return QString("%1..%2 in %3..%4").arg(box.top()).arg(box.bottom()).arg(view.top()).arg(view.bottom());
}

// COUNT apps named "App 0", "App 1" and on: enough rows to make the list scroll.
QList<AppRowData> numbered_apps(int count) {
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QString("App %1").arg(i);
    return apps_named(names);
}

// The page alone at a size, over globals the test writes as the bridge would.
struct Page {
    WidgetHost host;
    QQuickItem* page = nullptr;
    QStringList searches;
    QList<int> installs;
    QList<int> updates;

    explicit Page(QSize size = QSize(900, 700)) {
        kes::ui::globals::AppsBridge& bridge = host.globals.appsBridge;
        bridge.installSearchChanged([this](const QString& text) { searches << text; });
        bridge.installInstallRow([this](int index) { installs << index; });
        bridge.installUpdateRow([this](int index) { updates << index; });
        bridge.writePageNote("Everything is up to date.");
        page = host.load("AppsPage", QString("width: %1; height: %2").arg(size.width()).arg(size.height()),
                         size + QSize(40, 40));
    }
    kes::ui::globals::AppsBridge& bridge() { return host.globals.appsBridge; }
    QQuickItem* part(const QString& name) const { return host.part(name); }
    QQuickItem* column() const { return part("appsColumn"); }
    qreal real(const char* name) const { return page->property(name).toReal(); }
    // The lists fill their bands once their rows have told their heights.
    void settle() const {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        (void)host.window->grabWindow();
    }
};

struct Block {
    const char* name; // empty: a fixed gap
    qreal gap;
};

} // namespace

class AppsPageTest : public QObject {
    Q_OBJECT

private slots:
    // Whatever the bridge asks for, the blocks stack in their order 8 px apart from the top, an absent
    // block taking neither height nor spacing, with 8 px below the last.
    void the_column_stacks_every_combination_of_blocks() {
        Page p;
        QVERIFY2(p.page, qPrintable(p.host.error));
        p.bridge().updatesRows().sync_rows(apps_named({"Git", "Zoom"}));
        p.bridge().popularAppsRows().sync_rows(apps_named({"7-Zip", "VLC media player", "Brave"}));
        p.bridge().writeEmptyText("No apps match “zzz”.");
        for (int flags = 0; flags < 64; ++flags) {
            const bool notice = flags & 1, error = flags & 2, updates = flags & 4, link = flags & 8,
                       popular = flags & 16, empty = flags & 32;
            p.bridge().writeShowInstallerNotice(notice);
            p.bridge().writeShowError(error);
            p.bridge().writeShowUpdates(updates);
            p.bridge().writeShowAllLink(link);
            p.bridge().writeShowPopular(popular);
            p.bridge().writeShowEmptyNote(empty);
            p.settle();
            const QString tag = QString::number(flags);
            const std::pair<const char*, bool> present[] = {
                {"appInstallerNotice", notice}, {"appsErrorBox", error},      {"updatesList", updates},
                {"showAllUpdatesLink", link},   {"popularAppsList", popular}, {"appsEmptyNote", empty}};
            for (const auto& [name, shown] : present)
                QVERIFY2(bool(p.part(name)) == shown, qPrintable(tag + name));
            QList<Block> blocks;
            if (notice) blocks << Block{"appInstallerNotice", 0};
            blocks << Block{"", 12} << Block{"updatesHeading", 0} << Block{"statusRow", 0};
            if (error) blocks << Block{"appsErrorBox", 0};
            if (updates) blocks << Block{"updatesList", 0};
            if (link) blocks << Block{"showAllUpdatesLink", 0};
            blocks << Block{"", 12} << Block{"popularHeader", 0};
            if (popular) blocks << Block{"popularAppsList", 0};
            if (empty) blocks << Block{"appsEmptyNote", 0};
            blocks << Block{"", 6} << Block{"appsFirstNote", 0} << Block{"", 4} << Block{"appsSecondNote", 0};
            qreal y = 0;
            for (const Block& b : blocks) {
                if (b.gap > 0) {
                    y += b.gap + 8;
                    continue;
                }
                const QRectF at = box_in(p.part(b.name), p.column());
                QVERIFY2(at.y() == y,
                         qPrintable(QString("%1 %2 at %3, not %4").arg(tag, b.name).arg(at.y()).arg(y)));
                const bool inset = QString(b.name) == "appsFirstNote" || QString(b.name) == "appsSecondNote";
                QCOMPARE(at.x(), inset ? 8.0 : 0.0);
                y += at.height() + 8;
            }
            QCOMPARE(p.real("contentHeight"), y);
        }
        // The sizes the blocks take: the link 28, a list its rows and 12, the notice at least 64.
        QCOMPARE(p.part("showAllUpdatesLink")->height(), 28.0);
        QCOMPARE(box_in(p.part("showAllUpdatesButton"), p.part("showAllUpdatesLink")).topLeft(),
                 QPointF(-4, 0));
        QQuickItem* list = p.part("updatesList");
        qreal rows = 0;
        for (QQuickItem* row : p.part("appRowStack")->childItems())
            if (row->objectName() == "appRow") rows += row->height();
        QCOMPARE(list->height(), rows + 12);
        QCOMPARE(list->property("radius").toReal(), 28.0);
        QVERIFY(p.part("appInstallerNotice")->height() >= 64);
        QCOMPARE(box_in(p.part("appsErrorPanel"), p.part("appsErrorBox")).x(), 8.0);
        QCOMPARE(p.part("appsErrorPanel")->width(), 900.0 - 8);
    }

    // With no notice the heading sits 20 px down; the status row keeps its bars at the right end.
    void the_status_row_puts_its_bars_at_the_end() {
        Page p;
        QVERIFY2(p.page, qPrintable(p.host.error));
        p.bridge().writeCheckLabel("Check for updates");
        p.bridge().writeUpdateAllLabel("Up");
        p.bridge().writeShowUpdateAll(true);
        p.settle();
        QCOMPARE(box_in(p.part("updatesHeading"), p.column()).y(), 20.0);
        QQuickItem* row = p.part("statusRow");
        const QRectF check = box_in(p.part("checkForUpdatesButton"), row);
        const QRectF all = box_in(p.part("updateAllButton"), row);
        QCOMPARE(all.width(), 104.0);
        QCOMPARE(all.right(), 900.0);
        QCOMPARE(check.right() + 10, all.x());
        QCOMPARE(box_in(p.part("statusText"), row), QRectF(8, 0, check.x() - 10 - 8, row->height()));
        QCOMPARE(row->height(), 40.0);
        QCOMPARE(check.y(), 0.0);
        QCOMPARE(check.height(), 40.0);
        // The search field keeps to 160..260 px at the right end of its row.
        const QRectF search = box_in(p.part("appsSearchBox"), p.part("popularHeader"));
        QCOMPARE(search, QRectF(900 - 260, 0, 260, 40));
    }

    // The status line's colour and weight by its tone word, compared exactly.
    void the_status_line_takes_its_tone_data() {
        QTest::addColumn<QString>("tone");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<int>("weight");
        QTest::newRow("status") << "status"
                                << "#bdc8d5" << 400;
        QTest::newRow("note") << "note"
                              << "#bdc8d5" << 600;
        QTest::newRow("good") << "good"
                              << "#90d6a2" << 600;
        QTest::newRow("warn") << "warn"
                              << "#eebf73" << 600;
        QTest::newRow("bad") << "bad"
                             << "#ffb3b0" << 600;
        QTest::newRow("Bad") << "Bad"
                             << "#bdc8d5" << 600;
    }

    void the_status_line_takes_its_tone() {
        QFETCH(QString, tone);
        QFETCH(QString, colour);
        QFETCH(int, weight);
        Page p;
        QVERIFY2(p.page, qPrintable(p.host.error));
        p.bridge().writePageNoteTone(tone);
        QCOMPARE(p.host.colour("statusText"), QColor(colour));
        QCOMPARE(p.part("statusText")->property("font").value<QFont>().weight(), weight);
        QAccessibleInterface* a = p.host.accessible("statusText");
        QCOMPARE(a->role(), QAccessible::StaticText);
        QCOMPARE(a->text(QAccessible::Name), QString("Everything is up to date."));
    }

    // Each edit is reported once with the whole text, a value a screen reader sets too; the
    // bridge's own text is not.
    void the_search_field_reports_each_edit() {
        Page p;
        QVERIFY2(p.page, qPrintable(p.host.error));
        QQuickItem* input = p.part("searchInput");
        QTest::mouseClick(p.host.window.get(), Qt::LeftButton, Qt::NoModifier,
                          p.host.centre("appsSearchBox"));
        QVERIFY(input->hasActiveFocus());
        QCOMPARE(p.part("appsSearchBox")->property("border").value<QObject*>()->property("width").toInt(), 2);
        QTest::keyClick(p.host.window.get(), Qt::Key_Z);
        QTest::keyClick(p.host.window.get(), Qt::Key_I);
        QCOMPARE(p.searches, QStringList({"z", "zi"}));
        QCOMPARE(p.bridge().searchText(), QString("zi"));
        QVERIFY(!p.part("searchPlaceholder")->isVisible());
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(input);
        QCOMPARE(a->role(), QAccessible::EditableText);
        QCOMPARE(a->text(QAccessible::Name), QString("Search popular apps"));
        a->setText(QAccessible::Value, "  vlc ");
        QCOMPARE(p.searches, QStringList({"z", "zi", "  vlc "}));
        QCOMPARE(p.bridge().searchText(), QString("  vlc "));
        p.bridge().writeSearchText("");
        QCOMPARE(p.searches.size(), 3);
        QVERIFY(p.part("searchPlaceholder")->isVisible());
        QCOMPARE(p.part("searchPlaceholder")->property("text").toString(), QString("Search these apps"));
    }

    // The caret blinks when the keys arrive and again after each edit, for a few seconds, then stays lit:
    // a field left with the keys has no timer running and draws nothing new. Without the keys it is
    // neither shown nor blinking.
    void the_search_caret_stops_blinking_lit() {
        Page p;
        QVERIFY2(p.page, qPrintable(p.host.error));
        p.bridge().popularAppsRows().sync_rows(apps_named({"7-Zip"}, 2));
        p.bridge().writeShowPopular(true);
        p.settle();
        QObject* blink = p.part("appsSearchBox")->findChild<QObject*>("caretBlink");
        QVERIFY(blink);
        const auto running = [&] { return blink->property("running").toBool(); };
        QVERIFY(!running());
        QTest::mouseClick(p.host.window.get(), Qt::LeftButton, Qt::NoModifier,
                          p.host.centre("appsSearchBox"));
        QQuickItem* caret = p.part("searchCaret");
        QVERIFY(caret);
        QVERIFY(caret->isVisible());
        QCOMPARE(caret->width(), p.part("searchInput")->property("cursorRectangle").toRectF().width());
        const int flash = QGuiApplication::styleHints()->cursorFlashTime();
        QVERIFY(flash > 0);
        // Plays the timer's ticks until it stops; a tick of the real timer in between only shortens it.
        const int most = 2 * ((5000 + flash - 1) / flash);
        const auto blink_out = [&] {
            bool dark = false;
            for (int flips = 0; running(); ++flips) {
                if (flips == most) return false;
                QMetaObject::invokeMethod(blink, "triggered");
                dark = dark || caret->opacity() == 0;
            }
            return dark && caret->opacity() == 1;
        };
        QVERIFY(running());
        QCOMPARE(caret->opacity(), 1.0);
        QVERIFY(blink_out());
        QVERIFY(!running());
        QTest::keyClick(p.host.window.get(), Qt::Key_G);
        QVERIFY(running());
        QCOMPARE(caret->opacity(), 1.0);
        QVERIFY(blink_out());
        QTest::keyClick(p.host.window.get(), Qt::Key_Tab);
        QVERIFY(!p.part("searchInput")->hasActiveFocus());
        QVERIFY(!caret->isVisible());
        QVERIFY(!running());
    }

    // In the focus chain the search input stands between the updates' buttons and the popular apps'. Focus
    // by Tab rings the box as well as bordering it; a click only borders it.
    void tab_reaches_the_search_between_the_two_lists() {
        Page p;
        QVERIFY2(p.page, qPrintable(p.host.error));
        p.bridge().updatesRows().sync_rows(apps_named({"Git", "Zoom"}));
        p.bridge().popularAppsRows().sync_rows(apps_named({"7-Zip", "Brave"}, 2));
        p.bridge().writeShowUpdates(true);
        p.bridge().writeShowPopular(true);
        p.settle();
        const QList<QQuickItem*> updates = buttons_in(p.part("updatesList"));
        const QList<QQuickItem*> popular = buttons_in(p.part("popularAppsList"));
        QCOMPARE(updates.size(), 2);
        QCOMPARE(popular.size(), 2);
        QQuickItem* input = p.part("searchInput");
        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(input);
        const auto border = [&] {
            return p.part("appsSearchBox")->property("border").value<QObject*>()->property("width").toInt();
        };
        QQuickWindow* window = p.host.window.get();

        updates.last()->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(input->hasActiveFocus());
        QVERIFY(field->state().focused);
        QCOMPARE(border(), 2);
        QCOMPARE(box_in(p.part("searchFocusRing"), p.part("appsSearchBox")), QRectF(-5, -5, 270, 50));
        QCOMPARE(p.part("searchFocusRing")->property("radius").toReal(), 25.0);
        QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(popular.first()->hasActiveFocus());
        QVERIFY(!p.part("searchFocusRing"));
        QCOMPARE(border(), 0);
        QTest::keyClick(window, Qt::Key_Tab, Qt::ShiftModifier);
        QVERIFY(input->hasActiveFocus());
        QVERIFY(p.part("searchFocusRing"));

        popular.first()->forceActiveFocus(Qt::TabFocusReason);
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, p.host.centre("appsSearchBox"));
        QVERIFY(input->hasActiveFocus());
        QCOMPARE(border(), 2);
        QVERIFY(!p.part("searchFocusRing"));
        // A click while a ring shows takes it away, on the text as on the box's padding.
        for (const QPoint at : {p.host.centre("searchInput"), p.host.centre("searchGlyph")}) {
            updates.last()->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(window, Qt::Key_Tab);
            QVERIFY(p.part("searchFocusRing"));
            QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
            QVERIFY(input->hasActiveFocus());
            QVERIFY(!p.part("searchFocusRing"));
        }
    }

    void the_keys_enter_a_long_list_at_its_ends_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("notches"); // of the wheel once the keys are there; up is positive
        QTest::addColumn<bool>("backwards");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Shift+Tab wrapping from the page's first stop: the last popular app")
            << "checkForUpdatesButton" << 0 << true << "popularAppsList"
            << "Tool 39";
        QTest::newRow("Shift+Tab from the search, the view turned to the top: the last update")
            << "searchInput" << 200 << true << "updatesList"
            << "App 39";
        QTest::newRow("Tab from Update all, the view turned to the end: the first update")
            << "updateAllButton" << -200 << false << "updatesList"
            << "App 0";
    }

    // Keys that come into a long list from either side reach its real first or last row, wherever the
    // view is and however few of its rows are made, and bring that row into view.
    void the_keys_enter_a_long_list_at_its_ends() {
        QFETCH(QString, from);
        QFETCH(int, notches);
        QFETCH(bool, backwards);
        QFETCH(QString, list);
        QFETCH(QString, expected);
        Page p(QSize(900, 420));
        QVERIFY2(p.page, qPrintable(p.host.error));
        p.bridge().writeShowCheckBar(true);
        p.bridge().writeCheckEnabled(true);
        p.bridge().writeCheckLabel("Check for updates");
        p.bridge().writeShowUpdateAll(true);
        p.bridge().writeUpdateAllEnabled(true);
        p.bridge().writeUpdateAllLabel("Update all");
        p.bridge().updatesRows().sync_rows(numbered_apps(40));
        p.bridge().writeShowUpdates(true);
        QStringList tools;
        for (int i = 0; i < 40; ++i)
            tools << QString("Tool %1").arg(i);
        p.bridge().popularAppsRows().sync_rows(apps_named(tools, 40));
        p.bridge().writeShowPopular(true);
        p.settle();
        QQuickWindow* window = p.host.window.get();
        // The keys reach the stop by keyboard, which brings it into view; the wheel then turns the view
        // away from it.
        QQuickItem* stop = p.part(from);
        if (from != "searchInput")
            stop = LoadedWindow::find_item(stop, from == "updateAllButton" ? "actionFocus" : "outlinedFocus");
        QVERIFY(stop);
        stop->forceActiveFocus(Qt::TabFocusReason);
        p.settle();
        if (notches != 0) {
            const QPoint at = p.host.centre("appsBody");
            QWheelEvent wheel(at, window->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(window, &wheel);
            p.settle();
        }
        QCOMPARE(p.bridge().scrollY(), notches < 0 ? -p.real("maxScroll") : 0.0);
        QVERIFY(stop->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        p.settle();
        QQuickItem* control = window->activeFocusItem();
        QVERIFY(control);
        QVERIFY(p.part(list)->isAncestorOf(control));
        QCOMPARE(app_of(control), expected);
        const QRectF view = box_in(p.part("appsBody"), window->contentItem());
        QVERIFY(view.contains(box_in(control, window->contentItem())));
    }

    // Tab through the popular apps of a short window: each row's button comes into view 16 px clear of
    // the body's edges, the offset kept in the bridge; a click on a button in view scrolls nothing.
    void keyboard_focus_scrolls_a_row_into_view() {
        Page p(QSize(900, 500));
        QVERIFY2(p.page, qPrintable(p.host.error));
        QStringList names;
        for (int i = 0; i < 14; ++i)
            names << QString("App %1").arg(i);
        p.bridge().popularAppsRows().sync_rows(apps_named(names));
        p.bridge().writeShowPopular(true);
        p.settle();
        // Only the rows within a screen of the view are made; the rest come as Tab reaches them.
        const QList<QQuickItem*> made = buttons_in(p.part("popularAppsList"));
        QVERIFY(made.size() < names.size());
        const QRectF view = scene_box(p.part("appsBody"));
        QVERIFY(scene_box(made.last()).top() > view.bottom());

        p.part("searchInput")->forceActiveFocus(Qt::TabFocusReason);
        QList<QQuickItem*> popular;
        for (const QString& name : names) {
            QTest::keyClick(p.host.window.get(), Qt::Key_Tab);
            QQuickItem* button = p.host.window->activeFocusItem();
            QVERIFY(buttons_in(p.part("popularAppsList")).contains(button));
            QCOMPARE(app_of(button), name);
            popular << button;
            const QString off = outside(scene_box(button), view, 16);
            QVERIFY2(off.isEmpty(), qPrintable(off));
        }
        QCOMPARE(scene_box(popular.last()).bottom(), view.bottom() - 16);
        const qreal offset = p.part("appsScroll")->property("contentY").toReal();
        QVERIFY(offset > 0);
        QCOMPARE(p.bridge().scrollY(), -offset);

        // The first button whose bottom lies within the margin, then a click on it.
        p.part("appsScroll")->setProperty("contentY", 0);
        p.settle();
        popular = buttons_in(p.part("popularAppsList"));
        QQuickItem* near_edge = nullptr;
        for (QQuickItem* button : popular)
            if (!near_edge && scene_box(button).bottom() > view.bottom() - 16) near_edge = button;
        QVERIFY(near_edge);
        const qreal lift = scene_box(near_edge).bottom() - (view.bottom() - 4);
        p.part("appsScroll")->setProperty("contentY", lift);
        const QPoint at = scene_box(near_edge).center().toPoint();
        QTest::mouseClick(p.host.window.get(), Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(p.part("appsScroll")->property("contentY").toReal(), lift);
        QCOMPARE(p.installs, QList<int>{int(popular.indexOf(near_edge))});
    }

    void a_focused_control_keeps_its_heading_in_view_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<bool>("from_end");
        for (const bool from_end : {true, false}) {
            const char* where = from_end ? "from the end" : "from the top";
            QTest::addRow("update all, %s", where) << "updateAllButton"
                                                   << "updatesHeading" << from_end;
            QTest::addRow("first update, %s", where) << "update 0"
                                                     << "updatesHeading" << from_end;
            QTest::addRow("second update, %s", where) << "update 1"
                                                      << "updatesHeading" << from_end;
            QTest::addRow("popular search, %s", where) << "searchInput"
                                                       << "popularHeader" << from_end;
            QTest::addRow("first popular app, %s", where) << "popular 0"
                                                          << "popularHeader" << from_end;
        }
    }

    // A control near the top of its section that the keys reach from further down (or up) comes into view
    // with the section's heading whole above it, never cut by the body's top edge; the control itself stays
    // 16 px clear of the edges.
    void a_focused_control_keeps_its_heading_in_view() {
        QFETCH(QString, target);
        QFETCH(QString, heading);
        QFETCH(bool, from_end);
        Page p(QSize(900, 420));
        QVERIFY2(p.page, qPrintable(p.host.error));
        p.bridge().updatesRows().sync_rows(numbered_apps(8));
        p.bridge().writeShowUpdates(true);
        p.bridge().writeShowUpdateAll(true);
        p.bridge().writeUpdateAllLabel("Update all");
        p.bridge().writeUpdateAllEnabled(true);
        p.bridge().popularAppsRows().sync_rows(numbered_apps(12));
        p.bridge().writeShowPopular(true);
        p.settle();
        QVERIFY(p.real("maxScroll") > 0);
        p.bridge().writeScrollY(from_end ? -p.real("maxScroll") : 0);
        p.settle();
        // The keys go from the popular search (at the end) or from "Update all" (at the top) to the
        // target by Tab or Shift+Tab, stop by stop, as the rows come to be made on the way.
        const auto place = [](const QString& stop) {
            if (stop == "updateAllButton") return 0;
            if (stop == "searchInput") return 9;
            return stop.section(' ', 1).toInt() + (stop.startsWith("update ") ? 1 : 10);
        };
        const QString from = from_end ? "searchInput" : "updateAllButton";
        QQuickItem* stop = from_end ? p.part(from) : LoadedWindow::find_item(p.part(from), "actionFocus");
        QVERIFY(stop);
        stop->forceActiveFocus(Qt::TabFocusReason);
        p.settle();
        const int steps = place(target) - place(from);
        for (int i = 0; i < std::abs(steps); ++i) {
            QTest::keyClick(p.host.window.get(), Qt::Key_Tab, steps < 0 ? Qt::ShiftModifier : Qt::NoModifier);
            p.settle();
        }
        QQuickItem* control = p.host.window->activeFocusItem();
        QVERIFY(control);
        if (target.contains(' ')) {
            const char* list = target.startsWith("update ") ? "updatesList" : "popularAppsList";
            QVERIFY(p.part(list)->isAncestorOf(control));
            QCOMPARE(app_of(control), QString("App %1").arg(target.section(' ', 1)));
        } else {
            QVERIFY(control == p.part(target) || p.part(target)->isAncestorOf(control));
        }
        const QRectF view = scene_box(p.part("appsBody"));
        const QString control_off = outside(scene_box(control), view, 16);
        QVERIFY2(control_off.isEmpty(), qPrintable(control_off));
        const QString heading_off = outside(scene_box(p.part(heading)), view, 0);
        QVERIFY2(heading_off.isEmpty(), qPrintable(heading_off));
    }

    void a_screen_reader_edits_the_search_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("edit"); // set, insert, delete or replace
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("after");
        QTest::newRow("set the whole text") << "zoom"
                                            << "set" << 0 << 0 << "vlc"
                                            << "vlc";
        QTest::newRow("set an empty one") << ""
                                          << "set" << 0 << 0 << "7-zip"
                                          << "7-zip";
        QTest::newRow("insert at the end") << "vlc"
                                           << "insert" << 3 << 3 << " player"
                                           << "vlc player";
        QTest::newRow("insert at the start") << "zip"
                                             << "insert" << 0 << 0 << "7-"
                                             << "7-zip";
        QTest::newRow("insert past the end") << "vlc"
                                             << "insert" << 99 << 99 << "!"
                                             << "vlc!";
        QTest::newRow("delete a word") << "vlc player"
                                       << "delete" << 3 << 10 << ""
                                       << "vlc";
        QTest::newRow("delete everything") << "vlc"
                                           << "delete" << 0 << 3 << ""
                                           << "";
        QTest::newRow("replace the middle") << "brave"
                                            << "replace" << 1 << 4 << "XX"
                                            << "bXXe";
        QTest::newRow("replace with the ends swapped") << "brave"
                                                       << "replace" << 4 << 1 << "XX"
                                                       << "bXXe";
    }

    // Through the editable text a screen reader's bridge offers, each change is one search with the whole
    // new text, as a paste is.
    void a_screen_reader_edits_the_search() {
        QFETCH(QString, before);
        QFETCH(QString, edit);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, text);
        QFETCH(QString, after);
        Page p;
        QVERIFY2(p.page, qPrintable(p.host.error));
        p.bridge().writeSearchText(before);
        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(p.part("searchInput"));
        QAccessibleEditableTextInterface* editable = field->editableTextInterface();
        QAccessibleTextInterface* reading = field->textInterface();
        QVERIFY(editable && reading);
        QVERIFY(field->state().editable && field->state().focusable && !field->state().readOnly);
        QCOMPARE(reading->characterCount(), int(before.size()));
        if (edit == "set") editable->replaceText(0, reading->characterCount(), text);
        if (edit == "insert") editable->insertText(from, text);
        if (edit == "delete") editable->deleteText(from, to);
        if (edit == "replace") editable->replaceText(from, to, text);
        QCOMPARE(p.searches, QStringList{after});
        QCOMPARE(p.bridge().searchText(), after);
        QCOMPARE(reading->text(0, reading->characterCount()), after);
        QCOMPARE(field->text(QAccessible::Value), after);
        QCOMPARE(p.part("searchPlaceholder")->isVisible(), after.isEmpty());
        // The bridge's own text still shows afterwards, unreported.
        p.bridge().writeSearchText("git");
        QCOMPARE(p.part("searchInput")->property("text").toString(), QString("git"));
        QCOMPARE(p.searches.size(), 1);
    }

    // A screen reader selects a range, reads it and moves the cursor; out-of-range offsets stay in the text.
    void a_screen_reader_selects_in_the_search() {
        Page p;
        QVERIFY2(p.page, qPrintable(p.host.error));
        p.bridge().writeSearchText("vlc player");
        QQuickItem* input = p.part("searchInput");
        QAccessibleTextInterface* reading = QAccessible::queryAccessibleInterface(input)->textInterface();
        QVERIFY(reading);
        reading->setSelection(0, 4, 10);
        QCOMPARE(input->property("selectedText").toString(), QString("player"));
        int start = -1, end = -1;
        reading->selection(0, &start, &end);
        QCOMPARE(std::make_pair(start, end), std::make_pair(4, 10));
        QCOMPARE(reading->selectionCount(), 1);
        reading->removeSelection(0);
        QCOMPARE(reading->selectionCount(), 0);
        reading->addSelection(-5, 3);
        QCOMPARE(input->property("selectedText").toString(), QString("vlc"));
        reading->setCursorPosition(40);
        QCOMPARE(reading->cursorPosition(), 10);
        QCOMPARE(reading->text(2, 6), QString("c pl"));
        // Each character's box lies left of the next, and the point in a box finds its character.
        const QRect c = reading->characterRect(2);
        QVERIFY(c.width() > 0 && c.right() < reading->characterRect(3).right());
        QCOMPARE(reading->offsetAtPoint(c.center()), 2);
        QCOMPARE(reading->offsetAtPoint(c.center() + QPoint(0, 200)), -1);
        QVERIFY(p.searches.isEmpty());
    }

    // A row's action passes its record's index in the full list, also under a search filter.
    // A planted package name is painted as it is written in both lists, its detail line too.
    void planted_names_show_as_they_are_written() {
        Page p(QSize(900, 2000));
        const QStringList names = hostile_names();
        QList<AppRowData> rows = apps_named(names);
        for (AppRowData& row : rows)
            row.detail = row.name;
        p.bridge().updatesRows().sync_rows(rows);
        p.bridge().popularAppsRows().sync_rows(rows);
        p.bridge().writeShowUpdates(true);
        p.bridge().writeShowPopular(true);
        p.settle();
        for (const char* list : {"updatesList", "popularAppsList"}) {
            QVERIFY2(p.part(list), list);
            QList<QQuickItem*> shown;
            LoadedWindow::collect(p.part(list), "rowName", shown);
            QCOMPARE(shown.size(), names.size());
            QList<QQuickItem*> details;
            LoadedWindow::collect(p.part(list), "rowDetail", details);
            for (int i = 0; i < names.size(); ++i) {
                QCOMPARE(painted_text(shown[i]), names[i]);
                QCOMPARE(painted_text(details[i]), names[i]);
            }
        }
    }

    void rows_pass_their_own_index() {
        Page p;
        QVERIFY2(p.page, qPrintable(p.host.error));
        p.bridge().writeShowUpdates(true);
        p.bridge().updatesRows().sync_rows(apps_named({"Git"}, 4));
        p.bridge().popularAppsRows().sync_rows(apps_named({"VLC media player", "Brave"}, 9));
        p.settle();
        const auto press = [&](const char* list) {
            QQuickItem* button = WidgetHost::find(p.part(list), "rowActionButton");
            QAccessible::queryAccessibleInterface(button)->actionInterface()->doAction(
                QAccessibleActionInterface::pressAction());
        };
        press("popularAppsList");
        press("updatesList");
        QCOMPARE(p.installs, QList<int>({9}));
        QCOMPARE(p.updates, QList<int>({4}));
        QAccessibleInterface* card = p.host.accessible("popularAppsList");
        QCOMPARE(card->role(), QAccessible::List);
        QCOMPARE(card->text(QAccessible::Name), QString("Popular apps"));
        QCOMPARE(p.host.accessible("updatesList")->text(QAccessible::Name), QString("Updates"));
    }

    // The thumb follows the offset in the bridge and its drag stays within the content; a view of
    // 48 px or less leaves no room to drag.
    void the_scrollbar_follows_and_clamps_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("drags");
        QTest::newRow("tall view") << 420 << true;
        QTest::newRow("48 px view") << 0 << false;
    }

    void the_scrollbar_follows_and_clamps() {
        QFETCH(int, height);
        QFETCH(bool, drags);
        Page p(QSize(700, 480));
        QVERIFY2(p.page, qPrintable(p.host.error));
        const qreal header = p.part("appsHeader")->height();
        p.page->setHeight(drags ? height : header + 48);
        p.bridge().writeShowPopular(true);
        p.bridge().popularAppsRows().sync_rows(numbered_apps(16));
        p.settle();
        const qreal V = p.real("visibleHeight");
        const qreal M = p.real("maxScroll");
        const qreal T = p.real("thumbHeight");
        QVERIFY(M > 0);
        QQuickItem* thumb = p.part("scrollThumb");
        QVERIFY(thumb);
        QCOMPARE(thumb->y(), 8.0);
        QCOMPARE(thumb->x(), 700.0 + 20 - 12);
        p.bridge().writeScrollY(-M);
        QCOMPARE(p.part("appsScroll")->property("contentY").toReal(), M);
        QCOMPARE(thumb->y(), 8 + (V - 16 - T));
        p.bridge().writeScrollY(0);
        const QPoint grip = thumb->mapToScene(QPointF(2, T / 2)).toPoint();
        QTest::mousePress(p.host.window.get(), Qt::LeftButton, Qt::NoModifier, grip);
        QTest::mouseMove(p.host.window.get(), grip + QPoint(0, 30));
        QTest::mouseMove(p.host.window.get(), grip + QPoint(0, 5000));
        QCOMPARE(p.bridge().scrollY(), drags ? -M : 0.0);
        QTest::mouseMove(p.host.window.get(), grip + QPoint(0, -5000));
        QCOMPARE(p.bridge().scrollY(), 0.0);
        QTest::mouseRelease(p.host.window.get(), Qt::LeftButton, Qt::NoModifier, grip + QPoint(0, -5000));
    }

    // All 3,000 updates shown, the thumb dragged to the end and back makes, for each place it lands,
    // the rows of that place's band and no other, and lets every row it left go but the list's ends.
    void a_thumb_jump_makes_only_the_rows_where_it_lands() {
        int inserted = 0; // rows the list made
        Page p(QSize(900, 700));
        QVERIFY2(p.page, qPrintable(p.host.error));
        p.bridge().writeShowUpdates(true);
        p.bridge().updatesRows().sync_rows(numbered_apps(3000));
        p.settle();
        QQuickItem* stack = p.part("appRowStack");
        auto* rows =
            qobject_cast<QAbstractItemModel*>(p.part("updatesList")->property("rowWindow").value<QObject*>());
        QVERIFY(stack && rows);
        connect(rows, &QAbstractItemModel::rowsInserted, this,
                [&](const QModelIndex&, int first, int last) { inserted += last - first + 1; });
        // The rows that meet the visible part of the list and a screen either side, and the two ends.
        const QStringList ends{"App 0", "App 2999"};
        const auto band_names = [&] {
            const qreal visible = p.real("visibleHeight");
            const qreal top = -stack->mapToItem(p.part("appsBody"), QPointF(0, 0)).y();
            QStringList names;
            for (int place = 0; place < 3000; ++place) {
                qreal row_top = 0;
                qreal height = 0;
                QMetaObject::invokeMethod(rows, "topOf", Q_RETURN_ARG(qreal, row_top), Q_ARG(int, place));
                QMetaObject::invokeMethod(rows, "heightOf", Q_RETURN_ARG(qreal, height), Q_ARG(int, place));
                const QString name = QString("App %1").arg(place);
                if ((row_top + height > top - visible && row_top <= top + 2 * visible) || ends.contains(name))
                    names << name;
            }
            names.sort();
            return names;
        };
        const auto shown = [&] {
            p.settle();
            QList<QQuickItem*> items;
            for (QQuickItem* item : stack->childItems())
                if (item->objectName() == "appRow") items << item;
            return items;
        };
        const auto names_of = [](const QList<QQuickItem*>& items) {
            QStringList names;
            for (QQuickItem* item : items)
                names << item->property("row").value<QObject*>()->property("name").toString();
            names.sort();
            return names;
        };
        QCOMPARE(names_of(shown()), band_names());
        QQuickItem* thumb = p.part("scrollThumb");
        const QPoint grip = thumb->mapToScene(QPointF(2, thumb->height() / 2)).toPoint();
        QTest::mousePress(p.host.window.get(), Qt::LeftButton, Qt::NoModifier, grip);
        for (const int y : {p.host.window->height() - 1, 0}) {
            QList<QPointer<QQuickItem>> left;
            for (QQuickItem* item : shown())
                if (!ends.contains(names_of({item}).first())) left << item;
            inserted = 0;
            QTest::mouseMove(p.host.window.get(), QPoint(grip.x(), y));
            const QStringList band = band_names();
            QCOMPARE(names_of(shown()), band);
            QVERIFY(band.contains(y == 0 ? "App 1" : "App 2998"));
            QCOMPARE(inserted, int(band.size()) - 2);
            for (const QPointer<QQuickItem>& item : left)
                QVERIFY(!item);
        }
        QTest::mouseRelease(p.host.window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(grip.x(), 0));
    }

    // A check that ends with the App Installer notice while the page is scrolled shows the notice.
    void the_installer_notice_comes_into_view_data() {
        QTest::addColumn<qreal>("scrolled"); // a share of the whole range
        QTest::newRow("at the top") << 0.0;
        QTest::newRow("a little down") << 0.25;
        QTest::newRow("at the end") << 1.0;
    }

    void the_installer_notice_comes_into_view() {
        QFETCH(qreal, scrolled);
        Page p(QSize(700, 480));
        QVERIFY2(p.page, qPrintable(p.host.error));
        p.bridge().writeShowPopular(true);
        p.bridge().popularAppsRows().sync_rows(numbered_apps(16));
        p.settle();
        const qreal M = p.real("maxScroll");
        QVERIFY(M > 0);
        p.bridge().writeScrollY(-M * scrolled);
        p.bridge().writeShowInstallerNotice(true);
        p.settle();
        QQuickItem* notice = p.part("appInstallerNotice");
        QVERIFY(notice);
        QQuickItem* body = p.part("appsBody");
        const QRectF seen = notice->mapRectToItem(body, QRectF(0, 0, notice->width(), notice->height()));
        QCOMPARE(seen.top(), 0.0);
        QVERIFY(seen.bottom() <= body->height());
        QCOMPARE(p.bridge().scrollY(), 0.0);
    }

    // The offset lives in the bridge: it moves the view, the wheel moves it, and it outlasts the page
    // being hidden for another one from the sidebar, which leaves the keys there.
    void the_offset_survives_a_page_switch() {
        LoadedWindow w;
        QVERIFY(w.show());
        w.globals.appsBridge.writeShowPopular(true);
        w.globals.appsBridge.popularAppsRows().sync_rows(numbered_apps(16));
        w.globals.windowBridge.writeCurrentPage(3);
        QCoreApplication::processEvents();
        QQuickItem* scroll = w.item("appsScroll");
        QVERIFY(scroll);
        QWheelEvent wheel(scroll->mapToScene(QPointF(100, 100)), scroll->mapToGlobal(QPointF(100, 100)),
                          QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w.window(), &wheel);
        QCOMPARE(w.globals.appsBridge.scrollY(), -48.0);
        w.globals.appsBridge.writeScrollY(-120);
        QCOMPARE(scroll->property("contentY").toReal(), 120.0);
        // As a sidebar tab asks: the shell writes the page while the tab's request runs.
        for (const int page : {1, 3}) {
            w.window()->setProperty("sidebarSwitching", true);
            w.globals.windowBridge.writeCurrentPage(page);
            w.window()->setProperty("sidebarSwitching", false);
            QCoreApplication::processEvents();
        }
        QCOMPARE(w.globals.appsBridge.scrollY(), -120.0);
        QCOMPARE(scroll->property("contentY").toReal(), 120.0);
    }

    // Over the real bridge, through a check's states: the two bars and the link, and which of the
    // notice and the error box shows.
    void the_action_bars_follow_the_checks() {
        AppsWorld w;
        // A page the window does not show takes no input.
        w.world.globals.windowBridge.writeCurrentPage(3);
        // The page's own items: the Startup apps page names some of its items alike.
        QQuickItem* page = LoadedWindow::find_item(w.world.window()->contentItem(), "appsPage");
        const auto item = [&](const char* name) { return LoadedWindow::find_item(page, name); };
        const auto enabled = [&](const char* name) {
            return !QAccessible::queryAccessibleInterface(item(name))->state().disabled;
        };
        const auto settle = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); };
        // Start-up: the check button alone.
        QVERIFY(item("checkForUpdatesButton") && enabled("checkForUpdatesButton"));
        QVERIFY(!item("updateAllBar"));
        QVERIFY(!item("showAllUpdatesLink"));
        // A check runs: disabled.
        QVERIFY(apps::begin_scan(w.cell()));
        apps::refresh_page(*apps::current());
        QVERIFY(!enabled("checkForUpdatesButton"));
        apps::on_scan_result(JobOutcome<kes::jobs::AppsScan>::ok(
            {std::string("v1.7"), kes::bridge::apps::Listing(Rows{}), kes::bridge::apps::Listing(Rows{})}));
        settle();
        QVERIFY(enabled("checkForUpdatesButton"));
        QVERIFY(!item("updateAllBar"));
        QVERIFY(!item("updatesList"));
        for (int n : {6, 7}) {
            w.scan(upgrades(n));
            settle();
            QVERIFY(item("updateAllBar") && enabled("updateAllButton"));
            QCOMPARE(bool(item("showAllUpdatesLink")), n == 7);
            QVERIFY(item("updatesList"));
        }
        QCOMPARE(item("showAllUpdatesButton")->property("text").toString(), QString("Show all 7 updates"));
        QAccessible::queryAccessibleInterface(item("showAllUpdatesButton"))
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
        settle();
        QVERIFY(!item("showAllUpdatesLink"));
        QCOMPARE(w.updates().size(), qsizetype(7));
        // App Installer missing: the notice, no bars, no error box.
        QVERIFY(apps::begin_scan(w.cell()));
        apps::on_scan_result(JobOutcome<kes::jobs::AppsScan>::ok({std::nullopt, std::nullopt, std::nullopt}));
        settle();
        QVERIFY(item("appInstallerNotice"));
        QVERIFY(!item("appsErrorBox"));
        QVERIFY(!item("checkForUpdatesBar"));
        QVERIFY(!item("updateAllBar"));
        // The check's job fails: the error box, no notice, the check button back.
        QVERIFY(apps::begin_scan(w.cell()));
        apps::refresh_page(*apps::current());
        settle();
        QVERIFY(!item("appInstallerNotice"));
        apps::on_scan_result(JobOutcome<kes::jobs::AppsScan>::err("the scan fell over"));
        settle();
        QVERIFY(item("appsErrorBox"));
        QVERIFY(!item("appInstallerNotice"));
        QVERIFY(item("checkForUpdatesBar") && enabled("checkForUpdatesButton"));
        QCOMPARE(item("statusText")->property("text").toString(),
                 QString("Something went wrong while checking. Please try again."));
    }

    // A search that matches nothing shows the trimmed text between quotes instead of the list.
    void the_empty_note_repeats_the_trimmed_search() {
        AppsWorld w;
        // The page's own items: the Startup apps page names some of its items alike.
        QQuickItem* page = LoadedWindow::find_item(w.world.window()->contentItem(), "appsPage");
        const auto item = [&](const char* name) { return LoadedWindow::find_item(page, name); };
        w.bridge().searchChanged("  zzz  ");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!item("popularAppsList"));
        QVERIFY(item("appsEmptyText"));
        QCOMPARE(item("appsEmptyText")->property("text").toString(), QString("No apps match “zzz”."));
        QCOMPARE(QAccessible::queryAccessibleInterface(item("appsEmptyText"))->role(),
                 QAccessible::StaticText);
        w.bridge().searchChanged("   ");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!item("appsEmptyText"));
        QVERIFY(item("popularAppsList"));
    }

    // A row's button pressed from the keyboard goes while the row waits and works (its loader takes it
    // away), and "Update all" is off while it runs: the keys go to the page itself, never to the next
    // row's button, so a second press acts on nothing, and stay there through the run. The next Tab goes
    // to the control after the place they were: the next row's button.
    void the_keys_stay_on_the_page_when_a_rows_button_goes_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("pressed");
        QTest::addColumn<QString>("next");
        QTest::newRow("an update: the next row") << "updatesList" << 0 << "App 2";
        QTest::newRow("the last update") << "updatesList" << 2 << "";
        QTest::newRow("an install: the next row") << "popularAppsList" << 0 << "Google Chrome";
        QTest::newRow("update all") << "updateAllButton" << -1 << "";
    }
    void the_keys_stay_on_the_page_when_a_rows_button_goes() {
        QFETCH(QString, list);
        QFETCH(int, pressed);
        QFETCH(QString, next);
        AppsWorld w;
        QQuickWindow* window = w.world.active_window();
        QVERIFY(window);
        w.world.globals.windowBridge.writeCurrentPage(3);
        w.scan(upgrades(3));
        QCoreApplication::processEvents();
        QQuickItem* page = LoadedWindow::find_item(window->contentItem(), "appsPage");
        QQuickItem* part = LoadedWindow::find_item(page, list);
        QQuickItem* start =
            pressed < 0 ? LoadedWindow::find_item(part, "actionFocus") : buttons_in(part).value(pressed);
        QVERIFY(start);
        QCOMPARE(w.popular().value(1).name, QString("Google Chrome"));
        start->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window, Qt::Key_Space);
        QVERIFY(QTest::qWaitFor([&] { return !w.script->seen().empty(); }));
        const auto row_of = [](QQuickItem* item) {
            for (QQuickItem* at = item; at; at = at->parentItem())
                if (at->objectName() == "appRow")
                    return at->property("row").value<QObject*>()->property("name").toString();
            return QString();
        };
        QQuickItem* holder = LoadedWindow::find_item(
            LoadedWindow::find_item(window->contentItem(), "appsLayer"), "pageHolder");
        QCoreApplication::processEvents();
        QCOMPARE(window->activeFocusItem(), holder);
        w.script->let_go();
        QVERIFY(QTest::qWaitFor([&] { return w.cell().idle && w.settled(); }));
        QCoreApplication::processEvents();
        QCOMPARE(window->activeFocusItem(), holder);
        if (next.isEmpty()) return;
        QTest::keyClick(window, Qt::Key_Tab);
        QQuickItem* focused = window->activeFocusItem();
        QVERIFY(focused && part->isAncestorOf(focused));
        QCOMPARE(row_of(focused), next);
    }

    // ---- screenshots ----

    void writes_its_screenshots_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("state");
        for (const QString language : {"en", "pt-BR"})
            for (const QSize size : kScreenshotSizes)
                for (const QString state :
                     {"updates", "none", "no-installer", "search", "failed", "heading", "checking"})
                    QTest::newRow(qPrintable(
                        QString("%1 %2x%3 %4").arg(language).arg(size.width()).arg(size.height()).arg(state)))
                        << language << size << state;
    }

    void writes_its_screenshots() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(QString, state);
        kes::ui::shell::window::register_numeric_font();
        AppsWorld w;
        w.world.globals.motion.writeAnimationsEnabled(false);
        kes::ui::shell::window::use_default_font(w.world.globals.typography);
        kes::ui::shell::window::use_icon_family_on_screen(w.world.globals.typography, "Segoe MDL2 Assets");
        if (language == "pt-BR") w.language(kes::i18n::Lang::PtBr);
        if (state == "updates" || state == "heading") w.scan(upgrades(8));
        if (state == "none" || state == "search") w.scan(Rows{});
        if (state == "no-installer") {
            QVERIFY(apps::begin_scan(w.cell()));
            apps::on_scan_result(
                JobOutcome<kes::jobs::AppsScan>::ok({std::nullopt, std::nullopt, std::nullopt}));
        }
        if (state == "failed") {
            QVERIFY(apps::begin_scan(w.cell()));
            apps::on_scan_result(JobOutcome<kes::jobs::AppsScan>::err("the scan fell over"));
        }
        if (state == "search") {
            w.bridge().writeSearchText("media");
            w.bridge().searchChanged("media");
        }
        if (state == "updates") w.bridge().updateRow(1);
        // The first check under way: every popular app "Checking…" beside its button.
        if (state == "checking") QVERIFY(apps::begin_scan(w.cell()));
        // The first showing starts no check of its own over the states made here.
        w.cell().first_scan_requested = true;
        w.world.globals.windowBridge.writeCurrentPage(3);
        QQuickWindow* window = w.world.window();
        lay_out_at(window, w.world.globals, size);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCoreApplication::processEvents();
        QQuickItem* page = LoadedWindow::find_item(window->contentItem(), "appsPage");
        if (state == "heading") {
            // Scrolled to the end, the keys go back up from the search to the first update.
            w.bridge().writeScrollY(-page->property("maxScroll").toReal());
            (void)window->grabWindow();
            LoadedWindow::find_item(page, "searchInput")->forceActiveFocus(Qt::TabFocusReason);
            for (int i = 0; i < 30 && app_of(window->activeFocusItem()) != "App 1"; ++i) {
                QTest::keyClick(window, Qt::Key_Tab, Qt::ShiftModifier);
                (void)window->grabWindow();
            }
            QQuickItem* updates = LoadedWindow::find_item(page, "updatesList");
            QVERIFY(window->activeFocusItem() && updates->isAncestorOf(window->activeFocusItem()));
        }
        QCOMPARE(markup_texts(window->contentItem()), QStringList());
        const QImage shot = window->grabWindow();
        QCOMPARE(shot.size(), size);
        if (state == "heading") {
            const QRectF view = scene_box(LoadedWindow::find_item(page, "appsBody"));
            const QRectF title = scene_box(LoadedWindow::find_item(page, "updatesHeading"));
            QVERIFY2(view.contains(title),
                     qPrintable(QString("%1 above %2").arg(title.top()).arg(view.top())));
        }
        QVERIFY(QDir().mkpath(KES_SCREENSHOT_DIR));
        const QString file = QString("%1/apps-%2-%3x%4-%5.png")
                                 .arg(KES_SCREENSHOT_DIR, language)
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(state);
        QVERIFY2(shot.save(file), qPrintable(file));
        const QString past = text_bounds::findings(window, file);
        QVERIFY2(past.isEmpty(), qPrintable(past));
    }
};

int run_apps_page_tests(int argc, char** argv) {
    AppsPageTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "apps_page_test.moc"

// The Startup apps page in the main window over the real Startup bridge: what it shows of the
// bridge's rows and texts, the search field, the switches writing their rows in place, scrolling by
// focus, wheel and thumb, and what a screen reader is told.

#include <QAccessible>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <map>

#include "shell/language.h"
#include "support/hostile_names.h"
#include "support/startup_world.h"
#include "support/suites.h"

namespace startup = kes::ui::bridge::startup;
using kes::startup::StartupEntry;
using startup_world::entry;
using startup_world::World;

namespace {

// Eight programs, the last one for everyone on the PC; five start with Windows.
std::vector<StartupEntry> eight_programs() {
    std::vector<StartupEntry> entries{
        entry("Zoom", true),          entry("Chat Helper", true),
        entry("Music Player", false), entry("Notes Keeper", true),
        entry("Backup", false),       entry("Cloud Drive", true),
        entry("Mail", false),         entry("Printer Tools", true, 1, "Print Co")};
    return entries;
}

std::vector<StartupEntry> first_programs(std::size_t n) {
    std::vector<StartupEntry> entries = eight_programs();
    entries.resize(n);
    return entries;
}

QRectF scene_box(const QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

QPoint scene_centre(const QQuickItem* item) {
    return scene_box(item).center().toPoint();
}

// The real bridge behind the page, its callbacks seen on their way to it, in a shown window.
struct PageWorld : World {
    QStringList searches;
    QList<QPair<int, bool>> switches;

    explicit PageWorld(QSize size = QSize(1220, 740)) : World(false) {
        bridge().installSearchChanged([this](const QString& text) {
            searches << text;
            startup::on_search_changed(text.toStdString());
        });
        bridge().installSetEnabled([this](int index, bool on) {
            switches << qMakePair(index, on);
            startup::on_set_enabled(index, on);
        });
        globals.windowBridge.writeCurrentPage(1);
        window()->resize(size);
        window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(window()));
    }

    QQuickItem* page() const { return find(window()->contentItem(), "startupPage"); }
    QQuickItem* part(const QString& name) const { return find(page(), name); }
    // The rows made now. Rows a new set of records replaced are deleted later, the list fills its band
    // once the rows it made have told their heights, and the new ones are placed when the window next
    // draws; all have happened before the rows are read.
    QList<QQuickItem*> rows_shown() const {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        (void)window()->grabWindow();
        QList<QQuickItem*> rows;
        for (QQuickItem* item : part("rowStack")->childItems())
            if (item->objectName() == "programRow") rows << item;
        return rows;
    }
    static QQuickItem* in(QQuickItem* row, const QString& name) { return find(row, name); }
    static QString name_of(const QQuickItem* row) {
        return row->property("row").value<QObject*>()->property("name").toString();
    }
    // The made row of the program with that name; none while it is not made.
    QQuickItem* row_named(const QString& name) const {
        for (QQuickItem* row : rows_shown())
            if (name_of(row) == name) return row;
        return nullptr;
    }
    // The list's stack of every row, made or not.
    QObject* stack() const { return part("startupListView")->property("rowWindow").value<QObject*>(); }
    qreal top_of(int place) const {
        qreal top = 0;
        QMetaObject::invokeMethod(stack(), "topOf", Q_RETURN_ARG(qreal, top), Q_ARG(int, place));
        return top;
    }
    // The band within which rows are made, in the stack's coordinates: the visible part of the list and
    // a screen either side.
    QPair<qreal, qreal> made_band() const {
        const qreal visible = page()->property("visibleHeight").toReal();
        const qreal top = part("startupListView")->mapToItem(part("startupBody"), QPointF(0, 6)).y();
        return {-top - visible, -top + 2 * visible};
    }
    // Items are found through the item tree: what a Loader makes is its child there.
    static QQuickItem* find(QQuickItem* from, const QString& name) {
        for (QQuickItem* child : from->childItems()) {
            if (child->objectName() == name) return child;
            if (QQuickItem* found = find(child, name)) return found;
        }
        return nullptr;
    }
    QQuickItem* scroll() const { return part("startupScroll"); }
    qreal offset() const { return -scroll()->property("contentY").toReal(); }
    QRectF body() const { return scene_box(part("startupBody")); }
    void type(const QString& keys) {
        for (const QChar key : keys)
            QTest::keyClick(window(), key.toLatin1());
    }
};

} // namespace

class StartupPageTest : public QObject {
    Q_OBJECT

private slots:
    void shows_the_programs_the_bridge_lists() {
        PageWorld world;
        world.load(eight_programs());
        QVERIFY(world.part("startupAdminNotice"));
        QCOMPARE(world.part("startupAdminNotice")->property("message").toString(),
                 QString("Some programs start for everyone who uses this PC. To switch those, the app needs "
                         "admin permission."));
        QCOMPARE(world.part("statusText")->property("text").toString(),
                 QString("5 of 8 programs start with Windows"));
        QCOMPARE(world.part("statusText")->x(), 8.0);
        QVERIFY(!world.part("startupNote"));

        const QList<QQuickItem*> rows = world.rows_shown();
        QCOMPARE(rows.size(), 8);
        const qreal width = world.page()->width();
        qreal y = 6;
        QQuickItem* card = world.part("startupListView");
        for (int i = 0; i < rows.size(); ++i) {
            QQuickItem* row = rows[i];
            QCOMPARE(row->mapToItem(card, QPointF(0, 0)).y(), y);
            QCOMPARE(row->width(), width);
            y += row->height();
            QQuickItem* divider = PageWorld::in(row, "rowDivider");
            QCOMPARE(bool(divider), i > 0);
            if (divider)
                QCOMPARE(QRectF(divider->x(), divider->y(), divider->width(), divider->height()),
                         QRectF(78, 0, width - 100, 1));
            QCOMPARE(PageWorld::in(row, "rowBadge")->x(), 22.0);
            QQuickItem* onOff = PageWorld::in(row, "rowSwitch");
            QCOMPARE(onOff->x() + onOff->width(), width - 22);
        }
        // A name alone would want 60 px; the list gives 64. The last one adds a publisher and a note.
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(rows[i]->property("preferredHeight").toReal(), 60.0);
            QCOMPARE(rows[i]->height(), 64.0);
        }
        QVERIFY(rows[7]->height() > 64);
        QCOMPARE(rows[7]->height(), rows[7]->property("preferredHeight").toReal());
        QCOMPARE(card->height(), y + 6);
        QCOMPARE(world.part("listSlot")->y(),
                 world.part("statusRow")->y() + world.part("statusRow")->height() + 8);

        // The program for everyone can't be switched without administrator rights.
        QVERIFY(PageWorld::in(rows[7], "switchLock"));
        QVERIFY(!PageWorld::in(rows[7], "switchToggle")->isEnabled());
        QCOMPARE(PageWorld::in(rows[7], "rowPublisher")->property("text").toString(), QString("Print Co"));
        QVERIFY(
            PageWorld::in(rows[7], "rowNote")->property("text").toString().startsWith("Starts for everyone"));
        QVERIFY(!PageWorld::in(rows[0], "switchLock"));
        QVERIFY(PageWorld::in(rows[0], "switchToggle")->isEnabled());
        QVERIFY(!PageWorld::in(rows[0], "rowPublisher") && !PageWorld::in(rows[0], "rowNote"));
    }

    // Each planted name is painted as it is written, in the row, its publisher line and its switch, on
    // one line however long it is.
    void planted_names_show_as_they_are_written() {
        PageWorld world;
        const QStringList names = hostile_names();
        std::vector<StartupEntry> entries;
        for (const QString& name : names)
            entries.push_back(entry(name.toStdString(), true, 0, name.toStdString()));
        world.load(entries);
        const QList<QQuickItem*> rows = world.rows_shown();
        QCOMPARE(rows.size(), names.size());
        for (int i = 0; i < rows.size(); ++i) {
            QQuickItem* name = PageWorld::in(rows[i], "rowName");
            QCOMPARE(painted_text(name), names[i]);
            QCOMPARE(name->property("lineCount").toInt(), 1);
            QCOMPARE(painted_text(PageWorld::in(rows[i], "rowPublisher")), names[i]);
            QCOMPARE(QAccessible::queryAccessibleInterface(PageWorld::in(rows[i], "switchToggle"))
                         ->text(QAccessible::Name),
                     "Start " + names[i] + " with Windows");
        }
        QCOMPARE(rows[0]->height(), rows[1]->height());
    }

    void the_search_field_comes_with_seven_programs_data() {
        QTest::addColumn<int>("programs");
        QTest::addColumn<bool>("search");
        QTest::newRow("six") << 6 << false;
        QTest::newRow("seven") << 7 << true;
    }

    void the_search_field_comes_with_seven_programs() {
        QFETCH(int, programs);
        QFETCH(bool, search);
        PageWorld world;
        world.load(first_programs(std::size_t(programs)));
        const qreal width = world.page()->width();
        QCOMPARE(bool(world.part("startupSearchBox")), search);
        QCOMPARE(world.part("statusText")->width(), search ? width - 8 - 16 - 260 : width - 8);
        if (!search) return;
        QQuickItem* box = world.part("searchBox");
        QCOMPARE(box->width(), 260.0);
        QCOMPARE(box->height(), 40.0);
        QCOMPARE(scene_box(box).right(), scene_box(world.page()).left() + width);
        QCOMPARE(world.part("searchInputArea")->x(), 40.0);
        QCOMPARE(world.part("searchInputArea")->width(), 204.0);
    }

    // Every edit is one search with the whole text; Return is none. A search with no match takes the
    // card away and says so; deleting the text brings every program back.
    void each_edit_is_one_search() {
        PageWorld world;
        world.load(eight_programs());
        QTest::mouseClick(world.window(), Qt::LeftButton, Qt::NoModifier,
                          scene_centre(world.part("searchGlyph")));
        QVERIFY(world.part("searchInput")->hasActiveFocus());
        QCOMPARE(world.part("searchBox")->property("border").value<QObject*>()->property("width").toInt(), 2);
        QVERIFY(world.part("searchPlaceholder")->isVisible());
        world.type("xyz");
        QTest::keyClick(world.window(), Qt::Key_Return);
        QCOMPARE(world.searches, (QStringList{"x", "xy", "xyz"}));
        QVERIFY(!world.part("searchPlaceholder")->isVisible());
        QVERIFY(!world.part("startupListView"));
        QCOMPARE(world.part("startupNote")->property("text").toString(), QString("No programs match “xyz”."));
        QCOMPARE(world.part("noteSlot")->y(),
                 world.part("statusRow")->y() + world.part("statusRow")->height() + 8);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(world.window(), Qt::Key_Backspace);
        QCOMPARE(world.searches.last(), QString());
        QCOMPARE(world.searches.size(), 6);
        QCOMPARE(world.rows_shown().size(), 8);
        QVERIFY(!world.part("startupNote"));
        QVERIFY(world.part("searchPlaceholder")->isVisible());

        // A value set through accessibility searches as typing does; one the bridge sets does not.
        QAccessible::queryAccessibleInterface(world.part("searchInput"))->setText(QAccessible::Value, "abc");
        QCOMPARE(world.searches.last(), QString("abc"));
        QCOMPARE(world.bridge().searchText(), QString("abc"));
        world.bridge().writeSearchText("mail");
        QCOMPARE(world.part("searchInput")->property("text").toString(), QString("mail"));
        QCOMPARE(world.searches.size(), 7);
    }

    // Under a search that hides the first program, the third row shown is the fourth program: its
    // switch rewrites that row in place, asks for program 3, and keeps the keyboard focus.
    void a_switch_writes_its_row_in_place() {
        PageWorld world;
        world.load(eight_programs());
        world.part("searchInput")->forceActiveFocus();
        world.type("e");
        QCOMPARE(world.bridge().rowsRows().rows().value(0).name, QString("Chat Helper"));
        QPointer<QQuickItem> row = world.rows_shown().value(2);
        QVERIFY(row);
        QCOMPARE(world.bridge().rowsRows().rows()[2].name, QString("Notes Keeper"));
        QQuickItem* track = PageWorld::in(row, "switchToggle");
        QSignalSpy changed(world.bridge().rows(), &QAbstractItemModel::dataChanged);
        QSignalSpy reset(world.bridge().rows(), &QAbstractItemModel::modelReset);

        QTest::mouseClick(world.window(), Qt::LeftButton, Qt::NoModifier, scene_centre(track));
        QCOMPARE(world.switches, (QList<QPair<int, bool>>{{3, false}}));
        QCOMPARE(world.bridge().rowsRows().rows()[2].enabled, false);
        QCOMPARE(world.bridge().rowsRows().rows()[2].canSwitch, false);
        QCOMPARE(reset.count(), 0);
        QVERIFY(changed.count() >= 1);
        world.threads.run_next();
        QCOMPARE(world.provider->switches,
                 (std::vector<std::pair<std::string, bool>>{{"Notes Keeper", false}}));
        QCOMPARE(reset.count(), 0);
        QCOMPARE(world.rows_shown().value(2), row.data());
        QCOMPARE(world.bridge().rowsRows().rows()[2].canSwitch, true);
        QCOMPARE(track->property("checked").toBool(), false);
        QVERIFY(PageWorld::in(row, "switchFocus")->hasActiveFocus());
        QCOMPARE(world.part("statusText")->property("text").toString(),
                 QString("4 of 8 programs start with Windows"));

        QTest::keyClick(world.window(), Qt::Key_Space);
        QCOMPARE(world.switches.last(), qMakePair(3, true));
        world.threads.run_next();
        QCOMPARE(track->property("checked").toBool(), true);
    }

    // On a PC with thousands of programs, each keystroke of a search removes the rows that no longer
    // match and brings back those that match again; a row shown before and after is the same item.
    void a_search_keeps_the_rows_that_still_match_data() {
        QTest::addColumn<QStringList>("keys"); // typed one after the other; "\b" deletes one character
        QTest::newRow("narrowed, then widened back") << QStringList{"1", "2", "\b", "\b"};
        QTest::newRow("nothing matches, then everything") << QStringList{"q", "\b", "7", "\b"};
        QTest::newRow("a publisher's word") << QStringList{"w", "o", "\b", "\b", "0", "9"};
    }

    void a_search_keeps_the_rows_that_still_match() {
        QFETCH(QStringList, keys);
        std::vector<StartupEntry> entries;
        for (int i = 0; i < 2000; ++i)
            entries.push_back(entry(QString("Helper %1").arg(i, 4, 10, QChar('0')).toStdString(), i % 3 != 0,
                                    0, i % 5 == 0 ? "Works Ltd" : ""));
        PageWorld world;
        world.load(entries);
        world.part("searchInput")->forceActiveFocus();
        QString text;
        std::map<QString, QPointer<QQuickItem>> before; // the rows of the step before, by name
        for (QQuickItem* row : world.rows_shown())
            before[PageWorld::name_of(row)] = row;
        for (const QString& key : keys) {
            if (key == "\b") {
                text.chop(1);
                QTest::keyClick(world.window(), Qt::Key_Backspace);
            } else {
                text += key;
                world.type(key);
            }
            QStringList wanted;
            for (const StartupEntry& e : entries) {
                const QString name = QString::fromStdString(e.display_name);
                if (name.contains(text, Qt::CaseInsensitive) ||
                    QString::fromStdString(e.publisher).contains(text, Qt::CaseInsensitive))
                    wanted << name;
            }
            QCOMPARE(bool(world.part("startupListView")), !wanted.isEmpty());
            QStringList listed;
            for (const auto& row : world.bridge().rowsRows().rows())
                listed << row.name;
            QCOMPARE(listed, wanted);
            QStringList shown;
            std::map<QString, QPointer<QQuickItem>> now;
            for (QQuickItem* row : wanted.isEmpty() ? QList<QQuickItem*>{} : world.rows_shown()) {
                const QString name = PageWorld::name_of(row);
                shown << name;
                now[name] = row;
                const auto was = before.find(name);
                if (was != before.end()) QVERIFY2(was->second == row, qPrintable("made again: " + name));
            }
            // The page is at its top: the made rows are the first ones, as far as a screen below the view,
            // and the last one.
            const qsizetype band = shown.size() < wanted.size() ? shown.size() - 1 : shown.size();
            QCOMPARE(shown.mid(0, band), wanted.mid(0, band));
            if (band < shown.size()) {
                QCOMPARE(shown.last(), wanted.last());
                const qreal band_bottom = world.made_band().second;
                QVERIFY(world.top_of(int(band) - 1) <= band_bottom);
                QVERIFY(world.top_of(int(band)) > band_bottom);
            }
            before = std::move(now);
        }
    }

    // Of a long list only the rows within a screen of the view are made, yet the card is as tall as all
    // of them, Tab walks from each row's switch to the next one's, far past the first screen, and
    // Shift+Tab walks back; a row left far behind is let go, while its place in the list stays.
    void tab_walks_every_row_of_a_long_list() {
        std::vector<StartupEntry> entries;
        for (int i = 0; i < 300; ++i)
            entries.push_back(
                entry(QString("Helper %1").arg(i, 3, 10, QChar('0')).toStdString(), i % 2 == 0));
        PageWorld world;
        world.load(entries);
        const auto name = [](int i) { return QString("Helper %1").arg(i, 3, 10, QChar('0')); };
        QVERIFY(world.rows_shown().size() < 300);
        QVERIFY(!world.row_named(name(250)));
        QCOMPARE(world.part("startupListView")->height(), 300 * 64.0 + 12);
        QCOMPARE(world.top_of(250), 250 * 64.0);
        const auto focus_at = [&](int i) {
            QQuickItem* row = world.row_named(name(i));
            QQuickItem* scope = row ? PageWorld::in(row, "switchFocus") : nullptr;
            return scope && scope->hasActiveFocus();
        };
        PageWorld::in(world.row_named(name(0)), "switchFocus")->forceActiveFocus(Qt::TabFocusReason);
        for (int i = 1; i < 300; ++i) {
            QTest::keyClick(world.window(), Qt::Key_Tab);
            QVERIFY2(focus_at(i), qPrintable(QString("Tab to row %1").arg(i)));
        }
        QVERIFY(world.offset() < 0);
        QVERIFY(world.body().contains(scene_box(PageWorld::in(world.row_named(name(299)), "switchToggle"))));
        QVERIFY(!world.row_named(name(1)));
        for (int i = 298; i >= 0; --i) {
            QTest::keyClick(world.window(), Qt::Key_Tab, Qt::ShiftModifier);
            QVERIFY2(focus_at(i), qPrintable(QString("Shift+Tab to row %1").arg(i)));
        }
        QVERIFY(!world.row_named(name(119)));
        QCOMPARE(world.top_of(119), 119 * 64.0);
        QQuickItem* first = world.row_named(name(0));
        QCOMPARE(first->mapToItem(world.part("startupListView"), QPointF(0, 0)).y(), 6.0);
    }

    void the_keys_enter_a_long_list_at_its_ends_data() {
        QTest::addColumn<bool>("backwards");
        QTest::newRow("Shift+Tab wrapping from the window's first stop, the view at the top") << true;
        QTest::newRow("Tab from the search, the view turned to the end") << false;
    }

    // Keys that come into a long list from either side reach its real first or last row, wherever the
    // view is and however few of its rows are made, and bring that row into view.
    void the_keys_enter_a_long_list_at_its_ends() {
        QFETCH(bool, backwards);
        const auto name = [](int i) { return QString("Helper %1").arg(i, 3, 10, QChar('0')); };
        std::vector<StartupEntry> entries;
        for (int i = 0; i < 300; ++i)
            entries.push_back(entry(name(i).toStdString(), i % 2 == 0));
        PageWorld world;
        world.load(entries);
        QQuickItem* toggle = PageWorld::find(world.window()->contentItem(), "sidebarToggle");
        QQuickItem* stop = backwards ? toggle->nextItemInFocusChain(true) : world.part("searchInput");
        QVERIFY(backwards ? toggle->isAncestorOf(stop) : stop != nullptr);
        stop->forceActiveFocus(Qt::TabFocusReason);
        if (!backwards) {
            const QPointF at = world.body().center();
            QWheelEvent wheel(at, world.window()->mapToGlobal(at), QPoint(), QPoint(0, -120 * 1000),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(world.window(), &wheel);
            QCOMPARE(world.offset(), -world.page()->property("scrollRange").toReal());
        }
        QVERIFY(stop->hasActiveFocus());
        QTest::keyClick(world.window(), Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        QQuickItem* row = world.row_named(name(backwards ? 299 : 0));
        QVERIFY(row);
        QVERIFY(PageWorld::in(row, "switchFocus")->hasActiveFocus());
        QVERIFY(world.body().contains(scene_box(PageWorld::in(row, "switchToggle"))));
    }

    // A screen reader counts and walks every row of a long list, made or not; a row not made answers its
    // name and detail, and its focus action makes it, scrolls it into view and gives the row itself the
    // keys, wherever they were: never a control the user did not ask for.
    void a_screen_reader_reaches_every_row_of_a_long_list() {
        std::vector<StartupEntry> entries;
        for (int i = 0; i < 300; ++i)
            entries.push_back(entry(QString("Helper %1").arg(i, 3, 10, QChar('0')).toStdString(), true));
        PageWorld world;
        world.load(entries);
        QAccessibleInterface* card = QAccessible::queryAccessibleInterface(world.part("startupListView"));
        QCOMPARE(card->childCount(), 300);
        for (int i : {0, 5, 250, 299}) {
            QAccessibleInterface* row = card->child(i);
            QCOMPARE(row->role(), QAccessible::ListItem);
            QCOMPARE(row->text(QAccessible::Name), QString("Helper %1").arg(i, 3, 10, QChar('0')));
            QCOMPARE(row->text(QAccessible::Description), world.bridge().rowsRows().rows()[i].detail);
            QCOMPARE(row->parent(), card);
            QCOMPARE(card->indexOfChild(row), i);
            // The last row is made, far below the view.
            QCOMPARE(row->state().offscreen,
                     i == 299 || !world.row_named(QString("Helper %1").arg(i, 3, 10, QChar('0'))));
        }
        QAccessibleInterface* far = card->child(250);
        QVERIFY(!far->object());
        QCOMPARE(far->childCount(), 0);
        QVERIFY(far->actionInterface()->actionNames().contains(QAccessibleActionInterface::setFocusAction()));
        world.part("searchInput")->forceActiveFocus(Qt::TabFocusReason);
        far->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
        QQuickItem* made = world.row_named("Helper 250");
        QVERIFY(made);
        QVERIFY(made->hasActiveFocus());
        QVERIFY(!PageWorld::in(made, "switchFocus")->hasActiveFocus());
        QVERIFY(world.body().intersects(scene_box(made)));
        QAccessibleInterface* now = card->child(250);
        QCOMPARE(now->object(), made);
        QCOMPARE(card->indexOfChild(now), 250);
        QCOMPARE(card->childCount(), 300);
    }

    // A switch the bridge refuses (another change runs) goes back to the program's state.
    void a_refused_switch_returns() {
        PageWorld world;
        world.load(eight_programs());
        QQuickItem* row = world.rows_shown().value(7);
        QQuickItem* onOff = PageWorld::in(row, "rowSwitch");
        QVERIFY(onOff->property("checked").toBool());
        QMetaObject::invokeMethod(PageWorld::in(row, "switchToggle"), "toggle");
        QCOMPARE(world.switches, (QList<QPair<int, bool>>{{7, false}}));
        QVERIFY(onOff->property("checked").toBool());
        QVERIFY(world.bridge().rowsRows().rows()[7].enabled);
        QVERIFY(world.threads.bodies.empty());
    }

    // Tab to a switch below the view scrolls it in with 16 px to spare; a click scrolls nothing.
    void keyboard_focus_scrolls_a_switch_into_view() {
        PageWorld world(QSize(1220, 560));
        world.load(eight_programs());
        QVERIFY(world.part("startupPageScrollbar"));
        world.part("searchInput")->forceActiveFocus();
        QQuickItem* focused = nullptr;
        QRectF track;
        // The chain runs through the sidebar and the notice's button before it reaches the rows.
        for (int tabs = 0; tabs < 40 && !focused; ++tabs) {
            QTest::keyClick(world.window(), Qt::Key_Tab);
            for (QQuickItem* row : world.rows_shown()) {
                QQuickItem* scope = PageWorld::in(row, "switchFocus");
                if (scope->hasActiveFocus() && world.offset() < 0) {
                    focused = scope;
                    track = scene_box(PageWorld::in(row, "switchToggle"));
                }
            }
        }
        QVERIFY(focused);
        QCOMPARE(track.bottom(), world.body().bottom() - 16);

        world.scroll()->setProperty("contentY", 0);
        QQuickItem* last_visible = nullptr;
        for (QQuickItem* row : world.rows_shown()) {
            const QRectF box = scene_box(PageWorld::in(row, "switchToggle"));
            if (box.bottom() <= world.body().bottom() && box.bottom() > world.body().bottom() - 16)
                last_visible = PageWorld::in(row, "switchToggle");
        }
        if (!last_visible) {
            // Put the first switch that is cut off just inside the bottom margin.
            QQuickItem* hidden = nullptr;
            for (QQuickItem* row : world.rows_shown())
                if (!hidden && scene_box(PageWorld::in(row, "switchToggle")).bottom() > world.body().bottom())
                    hidden = PageWorld::in(row, "switchToggle");
            QVERIFY(hidden);
            const qreal beyond = scene_box(hidden).bottom() - world.body().bottom();
            world.scroll()->setProperty("contentY", beyond + 4);
            last_visible = hidden;
        }
        const qreal before = world.offset();
        QTest::mouseClick(world.window(), Qt::LeftButton, Qt::NoModifier, scene_centre(last_visible));
        QCOMPARE(world.offset(), before);
        QCOMPARE(world.switches.size(), 1);
    }

    // The search input is the stop before the first switch: Shift+Tab from the switch, with the page
    // scrolled down, brings the input back into view with its ring, and Tab goes on to the switch.
    void the_search_input_is_the_stop_before_the_switches() {
        PageWorld world(QSize(1220, 560));
        world.load(eight_programs());
        QQuickItem* input = world.part("searchInput");
        QQuickItem* first = PageWorld::in(world.rows_shown()[0], "switchFocus");
        world.scroll()->setProperty("contentY", world.page()->property("scrollRange"));
        first->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(world.window(), Qt::Key_Tab, Qt::ShiftModifier);
        QVERIFY(input->hasActiveFocus());
        QVERIFY(world.part("searchFocusRing"));
        const QRectF search = scene_box(world.part("searchBox"));
        QVERIFY2(search.top() >= world.body().top() && search.bottom() <= world.body().bottom(),
                 qPrintable(QString("%1..%2").arg(search.top()).arg(search.bottom())));
        QTest::keyClick(world.window(), Qt::Key_Tab);
        QVERIFY(first->hasActiveFocus());
        QVERIFY(!world.part("searchFocusRing"));
        QVERIFY(world.searches.isEmpty());
    }

    void the_wheel_scrolls_within_the_content() {
        PageWorld world(QSize(1220, 560));
        world.load(eight_programs());
        const qreal range = world.page()->property("scrollRange").toReal();
        QVERIFY(range > 48);
        const QPointF at = world.body().center();
        const auto wheel = [&](int notches) {
            QWheelEvent event(at, world.window()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(world.window(), &event);
        };
        wheel(-1);
        QCOMPARE(world.offset(), -48.0);
        wheel(-100);
        QCOMPARE(world.offset(), -range);
        wheel(100);
        QCOMPARE(world.offset(), 0.0);
    }

    // The thumb keeps up with the pointer: 40 px of drag move it 40 px, and the view stops at its ends.
    void the_thumb_follows_the_pointer() {
        PageWorld world(QSize(1220, 560));
        world.load(eight_programs());
        QQuickItem* thumb = world.part("scrollThumb");
        const qreal visible = world.page()->property("visibleHeight").toReal();
        QCOMPARE(thumb->x(), world.page()->property("scrollWidth").toReal() - 12);
        QCOMPARE(thumb->y(), 8.0);
        QCOMPARE(thumb->height(), world.page()->property("thumbLength").toReal());
        const QPoint start = scene_centre(thumb);
        QTest::mousePress(world.window(), Qt::LeftButton, Qt::NoModifier, start);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(world.window(), start + QPoint(0, 10 * step));
        QCOMPARE(thumb->y(), 48.0);
        // The window's bottom and top edges lie beyond either end of the thumb's travel.
        QTest::mouseMove(world.window(), QPoint(start.x(), world.window()->height() - 1));
        QCOMPARE(world.offset(), -world.page()->property("scrollRange").toReal());
        QCOMPARE(thumb->y() + thumb->height(), visible - 8);
        QTest::mouseMove(world.window(), QPoint(start.x(), 0));
        QCOMPARE(world.offset(), 0.0);
        QTest::mouseRelease(world.window(), Qt::LeftButton, Qt::NoModifier, QPoint(start.x(), 0));
    }

    // The thumb dragged over 3,000 rows to the end and back makes, for each place it lands, the rows of
    // that place's band and no other, and lets every row it left go but the list's first and last.
    void a_thumb_jump_makes_only_the_rows_where_it_lands() {
        int inserted = 0; // rows the list made
        const auto name = [](int i) { return QString("Helper %1").arg(i, 4, 10, QChar('0')); };
        std::vector<StartupEntry> entries;
        for (int i = 0; i < 3000; ++i)
            entries.push_back(entry(name(i).toStdString(), true));
        PageWorld world;
        world.load(entries);
        // The rows that meet the band where rows are made, all 64 px high, and the two ends.
        const QStringList ends{name(0), name(2999)};
        const auto band_names = [&] {
            const auto [top, bottom] = world.made_band();
            QStringList names;
            for (int place = 0; place < 3000; ++place) {
                const bool in_band = world.top_of(place) + 64 > top && world.top_of(place) <= bottom;
                if (in_band || ends.contains(name(place))) names << name(place);
            }
            return names;
        };
        const auto shown_names = [&] {
            QStringList names;
            for (QQuickItem* row : world.rows_shown())
                names << PageWorld::name_of(row);
            names.sort();
            return names;
        };
        connect(qobject_cast<QAbstractItemModel*>(world.stack()), &QAbstractItemModel::rowsInserted, this,
                [&](const QModelIndex&, int first, int last) { inserted += last - first + 1; });
        QCOMPARE(shown_names(), band_names());
        const QPoint grip = scene_centre(world.part("scrollThumb"));
        QTest::mousePress(world.window(), Qt::LeftButton, Qt::NoModifier, grip);
        for (const int y : {world.window()->height() - 1, 0}) {
            QList<QPointer<QQuickItem>> left;
            for (QQuickItem* row : world.rows_shown())
                if (!ends.contains(PageWorld::name_of(row))) left << row;
            inserted = 0;
            QTest::mouseMove(world.window(), QPoint(grip.x(), y));
            const QStringList band = band_names();
            QCOMPARE(shown_names(), band);
            QVERIFY(band.contains(name(y == 0 ? 1 : 2998)));
            QCOMPARE(inserted, int(band.size()) - 2);
            for (const QPointer<QQuickItem>& row : left)
                QVERIFY(!row);
        }
        QTest::mouseRelease(world.window(), Qt::LeftButton, Qt::NoModifier, QPoint(grip.x(), 0));
    }

    void a_screen_reader_hears_the_list_in_both_languages_data() {
        QTest::addColumn<bool>("portuguese");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("switchName");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("title");
        QTest::newRow("en") << false << "Startup apps"
                            << "Starts with: C:\\Apps\\Chat Helper.exe --tray"
                            << "Start Chat Helper with Windows"
                            << "Search startup programs"
                            << "Startup apps";
        QTest::newRow("pt-BR") << true << "Aplicativos de inicialização"
                               << "Comando: C:\\Apps\\Chat Helper.exe --tray"
                               << "Abrir Chat Helper com o Windows"
                               << "Pesquisar programas de inicialização"
                               << "Aplicativos de inicialização";
    }

    void a_screen_reader_hears_the_list_in_both_languages() {
        QFETCH(bool, portuguese);
        QFETCH(QString, list);
        QFETCH(QString, detail);
        QFETCH(QString, switchName);
        QFETCH(QString, search);
        QFETCH(QString, title);
        PageWorld world;
        world.load(eight_programs());
        if (portuguese) kes::ui::shell::language::request_language(*world.shell, kes::i18n::Lang::PtBr);
        QAccessibleInterface* card = QAccessible::queryAccessibleInterface(world.part("startupListView"));
        QCOMPARE(card->role(), QAccessible::List);
        QCOMPARE(card->text(QAccessible::Name), list);
        QCOMPARE(card->childCount(), 8);
        QQuickItem* row = world.rows_shown()[1];
        QAccessibleInterface* item = QAccessible::queryAccessibleInterface(row);
        QCOMPARE(item->role(), QAccessible::ListItem);
        QCOMPARE(item->text(QAccessible::Name), QString("Chat Helper"));
        QCOMPARE(item->text(QAccessible::Description), detail);
        QCOMPARE(card->indexOfChild(item), 1);
        QAccessibleInterface* toggle =
            QAccessible::queryAccessibleInterface(PageWorld::in(row, "switchToggle"));
        QCOMPARE(toggle->role(), QAccessible::CheckBox);
        QCOMPARE(toggle->text(QAccessible::Name), switchName);
        QCOMPARE(toggle->text(QAccessible::Description), detail);
        QVERIFY(toggle->state().checked);
        QAccessibleInterface* locked =
            QAccessible::queryAccessibleInterface(PageWorld::in(world.rows_shown()[7], "switchToggle"));
        QVERIFY(locked->state().disabled);
        QVERIFY(
            locked->text(QAccessible::Description).startsWith(portuguese ? "Abre para todos" : "Starts for"));
        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(world.part("searchInput"));
        QCOMPARE(field->role(), QAccessible::EditableText);
        QCOMPARE(field->text(QAccessible::Name), search);
        QCOMPARE(QAccessible::queryAccessibleInterface(world.part("pageTitle"))->text(QAccessible::Name),
                 title);
        QCOMPARE(QAccessible::queryAccessibleInterface(world.part("statusText"))->text(QAccessible::Name),
                 world.bridge().summary());
        QVERIFY(!QAccessible::queryAccessibleInterface(world.part("rowBadge")));

        // The default action toggles as a click does.
        toggle->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(world.switches, (QList<QPair<int, bool>>{{1, false}}));
    }
};

int run_startup_page_tests(int argc, char** argv) {
    StartupPageTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "startup_page_test.moc"

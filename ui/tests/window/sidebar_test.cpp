#include <QAccessible>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

#include "support/loaded_window.h"
#include "support/suites.h"

namespace {

// The main window shown, so that it takes pointer and key input, with its entries' parts at hand.
struct Sidebar : LoadedWindow {
    QQuickItem* part(const QString& entry, const QString& name) const { return find_item(item(entry), name); }
    QPoint centre(const QString& entry) const {
        QQuickItem* it = item(entry);
        return it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint();
    }
    QColor layer(const QString& entry) const {
        return part(entry, "stateLayer")->property("color").value<QColor>();
    }
};

struct Entry {
    const char* name;
    const char* signal;
    int page;       // the page asked for, or -1 for an entry that asks for something else
    char16_t glyph; // its icon, or 0 for the language entry, which shows a flag
};

const Entry kEntries[] = {
    {"navEntry0", SIGNAL(pageChanged(int)), 0, 0xE80F},
    {"navEntry1", SIGNAL(pageChanged(int)), 1, 0xE945},
    {"navEntry2", SIGNAL(pageChanged(int)), 2, 0xE9D9},
    {"navEntry3", SIGNAL(pageChanged(int)), 3, 0xE71D},
    {"navEntry4", SIGNAL(pageChanged(int)), 4, 0xE90F},
    {"navEntry5", SIGNAL(pageChanged(int)), 5, 0xE713},
    {"privacyEntry", SIGNAL(showPrivacyNotice()), -1, 0xE72E},
    {"languageEntry", SIGNAL(switchLanguage()), -1, 0},
};

bool asked(const QSignalSpy& spy, int count, int page) {
    if (spy.count() != count) return false;
    return page < 0 || spy.last().value(0).toInt() == page;
}

QColor tint(const char* colour, qreal alpha) {
    QColor c(colour);
    c.setAlphaF(alpha);
    return c;
}

bool same_colour(const QColor& a, const QColor& b) {
    return a.rgb() == b.rgb() && qAbs(a.alphaF() - b.alphaF()) < 0.002;
}

QString show_colour(const QColor& c) {
    return c.name() + "/" + QString::number(c.alphaF(), 'f', 3);
}

} // namespace

Q_DECLARE_METATYPE(QList<int>)

class SidebarTest : public QObject {
    Q_OBJECT

private slots:
    // A click asks for the entry's page (or its action) and focuses the entry without a ring; Space and
    // Return on the focused entry then ask again on the press itself; other keys travel on.
    void a_click_opens_and_focuses_without_a_ring() {
        for (const Entry& entry : kEntries) {
            Sidebar bar;
            QVERIFY(bar.show());
            QSignalSpy spy(bar.window(), entry.signal);
            QTest::mouseClick(bar.window(), Qt::LeftButton, Qt::NoModifier, bar.centre(entry.name));
            QVERIFY2(asked(spy, 1, entry.page), entry.name);
            QVERIFY2(bar.part(entry.name, "entryFocus")->hasActiveFocus(), entry.name);
            QVERIFY2(!bar.part(entry.name, "entryFocusRing"), entry.name);
            QTest::keyPress(bar.window(), Qt::Key_Space);
            QVERIFY2(asked(spy, 2, entry.page), entry.name);
            QTest::keyRelease(bar.window(), Qt::Key_Space);
            QTest::keyPress(bar.window(), Qt::Key_Return, Qt::ControlModifier);
            QVERIFY2(asked(spy, 3, entry.page), entry.name);
            QTest::keyRelease(bar.window(), Qt::Key_Return, Qt::ControlModifier);
            for (Qt::Key other : {Qt::Key_A, Qt::Key_Escape, Qt::Key_Backspace})
                QTest::keyClick(bar.window(), other);
            QTest::keyClick(bar.window(), '\t');
            QVERIFY2(spy.count() == 3, entry.name);
            // The entries never show a page themselves.
            QCOMPARE(bar.globals.windowBridge.currentPage(), 0);
        }
    }

    // Tab shows the ring and the focus tint; the pointer over the entry lowers the tint to the hover
    // value and a press raises it again. The tint is the selected colour on the selected entry only.
    void tab_shows_the_ring_and_the_focus_tint() {
        Sidebar bar;
        QVERIFY(bar.show());
        bar.item("toggleFocus")->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(bar.window(), Qt::Key_Tab);
        QVERIFY(bar.part("navEntry0", "entryFocus")->hasActiveFocus());
        QQuickItem* ring = bar.part("navEntry0", "entryFocusRing");
        QVERIFY(ring);
        QCOMPARE(box(ring), QRectF(-5, -5, 242, 58));
        QCOMPARE(ring->property("radius").toReal(), 29.0);
        QVERIFY2(same_colour(bar.layer("navEntry0"), tint("#c8e7fa", 0.10)),
                 qPrintable(show_colour(bar.layer("navEntry0"))));
        QVERIFY(same_colour(bar.layer("navEntry1"), tint("#dee3ea", 0)));
        // A clear tint leaves the scene; a tint that shows is in it.
        QVERIFY(bar.part("navEntry0", "stateLayer")->isVisible());
        QVERIFY(!bar.part("navEntry1", "stateLayer")->isVisible());

        QTest::keyClick(bar.window(), Qt::Key_Tab);
        QVERIFY(!bar.part("navEntry0", "entryFocusRing"));
        QVERIFY(bar.part("navEntry1", "entryFocusRing"));
        QVERIFY(same_colour(bar.layer("navEntry1"), tint("#dee3ea", 0.10)));
        QVERIFY(same_colour(bar.layer("navEntry0"), tint("#c8e7fa", 0)));
        QVERIFY(bar.part("navEntry1", "stateLayer")->isVisible());
        QVERIFY(!bar.part("navEntry0", "stateLayer")->isVisible());

        QTest::mouseMove(bar.window(), bar.centre("navEntry1"));
        QTRY_VERIFY2(same_colour(bar.layer("navEntry1"), tint("#dee3ea", 0.08)),
                     qPrintable(show_colour(bar.layer("navEntry1"))));
        QTest::mousePress(bar.window(), Qt::LeftButton, Qt::NoModifier, bar.centre("navEntry1"));
        QVERIFY(same_colour(bar.layer("navEntry1"), tint("#dee3ea", 0.10)));
        QTest::mouseRelease(bar.window(), Qt::LeftButton, Qt::NoModifier, bar.centre("navEntry1"));
        QVERIFY(!bar.part("navEntry1", "entryFocusRing"));
        QVERIFY(same_colour(bar.layer("navEntry1"), tint("#dee3ea", 0.08)));
    }

    // A ring is a new part each time it comes; the window handing focus back keeps the ring's origin.
    void rings_come_and_go_with_keyboard_focus() {
        Sidebar bar;
        QVERIFY(bar.show());
        QQuickItem* scope = bar.part("privacyEntry", "entryFocus");
        scope->forceActiveFocus(Qt::TabFocusReason);
        QQuickItem* first = bar.part("privacyEntry", "entryFocusRing");
        QVERIFY(first);
        QCOMPARE(box(first), QRectF(-5, -5, 242, 50));
        QCOMPARE(first->property("radius").toReal(), 25.0);
        QPointer<QQuickItem> gone(first);
        bar.item("toggleFocus")->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(!bar.part("privacyEntry", "entryFocusRing"));
        scope->forceActiveFocus(Qt::ActiveWindowFocusReason);
        QVERIFY(bar.part("privacyEntry", "entryFocusRing"));
        QTRY_VERIFY(gone.isNull());

        QTest::mouseClick(bar.window(), Qt::LeftButton, Qt::NoModifier, bar.centre("navEntry2"));
        bar.item("toggleFocus")->forceActiveFocus(Qt::TabFocusReason);
        bar.part("navEntry2", "entryFocus")->forceActiveFocus(Qt::ActiveWindowFocusReason);
        QVERIFY(!bar.part("navEntry2", "entryFocusRing"));
        bar.part("navEntry2", "entryFocus")->forceActiveFocus(Qt::MouseFocusReason);
        QVERIFY(!bar.part("navEntry2", "entryFocusRing"));
        // The toggle button keeps the origin of its focus the same way.
        QTest::mouseClick(bar.window(), Qt::LeftButton, Qt::NoModifier, bar.centre("sidebarToggle"));
        bar.part("navEntry0", "entryFocus")->forceActiveFocus(Qt::TabFocusReason);
        bar.item("toggleFocus")->forceActiveFocus(Qt::ActiveWindowFocusReason);
        QVERIFY(bar.item("toggleFocus")->hasActiveFocus());
        QVERIFY(!bar.item("roundFocusRing"));

        bar.window()->setProperty("sidebarCollapsed", true);
        for (const char* name : {"navEntry0", "navEntry5", "languageEntry"}) {
            bar.part(name, "entryFocus")->forceActiveFocus(Qt::OtherFocusReason);
            QQuickItem* ring = bar.part(name, "entryFocusRing");
            QVERIFY2(ring, name);
            QCOMPARE(box(ring), QRectF(-5, -5, 50, 50));
            QCOMPARE(ring->property("radius").toReal(), 25.0);
        }
    }

    // While a dialog is open no entry can be opened, by pointer, key or accessibility action, none
    // shows a tint, and every entry reports itself disabled.
    void an_open_dialog_disables_every_entry() {
        for (const Entry& entry : kEntries) {
            Sidebar bar;
            QVERIFY(bar.show());
            QSignalSpy spy(bar.window(), entry.signal);
            bar.part(entry.name, "entryFocus")->forceActiveFocus(Qt::TabFocusReason);
            QTest::mouseMove(bar.window(), bar.centre(entry.name));
            bar.globals.windowBridge.writeModalOpen(true);
            QTest::mouseClick(bar.window(), Qt::LeftButton, Qt::NoModifier, bar.centre(entry.name));
            QTest::keyClick(bar.window(), Qt::Key_Space);
            QTest::keyClick(bar.window(), Qt::Key_Return);
            QAccessibleInterface* accessible = bar.accessible(entry.name);
            QVERIFY(accessible->actionInterface());
            accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            QVERIFY2(spy.isEmpty(), entry.name);
            QVERIFY2(accessible->state().disabled, entry.name);
            QVERIFY2(bar.layer(entry.name).alpha() == 0, entry.name);
            QVERIFY2(!bar.part(entry.name, "entryFocusRing"), entry.name);
            QCOMPARE(bar.part(entry.name, "entryTouch")->cursor().shape(), Qt::ArrowCursor);

            bar.globals.windowBridge.writeModalOpen(false);
            QVERIFY2(!accessible->state().disabled, entry.name);
            accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            QVERIFY2(asked(spy, 1, entry.page), entry.name);
            QCOMPARE(bar.part(entry.name, "entryTouch")->cursor().shape(), Qt::PointingHandCursor);
        }
    }

    // The toggle button says it is disabled while a dialog is open, and its default action then does
    // nothing; its name says what it does, and its glyph, its only content, is no element of its own.
    void the_toggle_button_answers_accessibility() {
        Sidebar bar;
        QSignalSpy toggled(bar.window(), SIGNAL(toggleSidebar()));
        QAccessibleInterface* button = bar.accessible("sidebarToggle");
        QCOMPARE(button->role(), QAccessible::Button);
        QCOMPARE(button->text(QAccessible::Name), QString("Collapse navigation"));
        QCOMPARE(button->childCount(), 0);
        bar.globals.windowBridge.writeModalOpen(true);
        QVERIFY(button->state().disabled);
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(toggled.count(), 0);
        bar.globals.windowBridge.writeModalOpen(false);
        QVERIFY(!button->state().disabled);
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(toggled.count(), 1);
    }

    // Role, name, description and selection of every entry, in both languages, on each page.
    void the_entries_answer_accessibility_data() {
        QTest::addColumn<bool>("portuguese");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("results");
        QTest::addColumn<QStringList>("names");
        const QStringList english{
            "Home",         "Startup apps",      "Live monitor",      "Apps & updates",
            "Fix-it tools", "Advanced settings", "Privacy & license", "Language: English"};
        const QStringList portuguese{"Início",
                                     "Aplicativos de inicialização",
                                     "Monitor ao vivo",
                                     "Apps e atualizações",
                                     "Ferramentas de reparo",
                                     "Configurações avançadas",
                                     "Privacidade e licença",
                                     "Idioma: Português (Brasil)"};
        QTest::newRow("English, Home") << false << 0 << false << english;
        QTest::newRow("English, results") << false << 0 << true << english;
        QTest::newRow("English, Apps & updates") << false << 3 << false << english;
        QTest::newRow("English, Advanced settings") << false << 5 << false << english;
        QTest::newRow("Portuguese, Startup apps") << true << 1 << false << portuguese;
        QTest::newRow("Portuguese, Fix-it tools") << true << 4 << true << portuguese;
        QTest::newRow("Portuguese, page 9") << true << 9 << false << portuguese;
    }

    void the_entries_answer_accessibility() {
        QFETCH(bool, portuguese);
        QFETCH(int, page);
        QFETCH(bool, results);
        QFETCH(QStringList, names);
        Sidebar bar;
        if (portuguese) QVERIFY(bar.speak_portuguese());
        // What the shell writes for the language entry.
        const QString description = portuguese ? "Mudar para English" : "Switch to Português (Brasil)";
        bar.window()->setProperty("languageLabel", names.last());
        bar.window()->setProperty("languageDescription", description);
        bar.globals.windowBridge.writeCurrentPage(quint8(page));
        bar.globals.windowBridge.writeResultsShown(results);
        QCOMPARE(bar.accessible("navList")->role(), QAccessible::PageTabList);
        int i = 0;
        QStringList answered;
        for (const Entry& entry : kEntries) {
            QAccessibleInterface* accessible = bar.accessible(entry.name);
            const bool tab = entry.page >= 0;
            answered << accessible->text(QAccessible::Name);
            QCOMPARE(accessible->role(), tab ? QAccessible::PageTab : QAccessible::Button);
            QCOMPARE(accessible->text(QAccessible::Description), i == 7 ? description : QString());
            QCOMPARE(bool(accessible->state().selectable), tab);
            QVERIFY2(bool(accessible->state().selected) == (tab && entry.page == page), entry.name);
            QVERIFY(!accessible->state().disabled);
            QVERIFY(accessible->actionInterface()->actionNames().contains(
                QAccessibleActionInterface::pressAction()));
            // The entry's name says it all: neither its icon nor the language entry's flag is an element.
            QVERIFY2(accessible->childCount() == 0, entry.name);
            QCOMPARE(accessible->parent()->object(),
                     i < 5 ? static_cast<QObject*>(bar.item("navList")) : bar.window());
            ++i;
        }
        QCOMPARE(answered, names);
        // The selected tab's icon and label are lit; on the results view that is still Home's.
        for (const Entry& entry : kEntries) {
            const QColor lit(entry.page == page ? "#c8e7fa" : "#bdc8d5");
            QCOMPARE(bar.part(entry.name, "entryIcon")->property("color").value<QColor>(), lit);
            QCOMPARE(bar.part(entry.name, "entryIcon")->property("glyph").toString(),
                     entry.glyph ? QString(QChar(entry.glyph)) : QString());
            if (entry.glyph)
                QCOMPARE(bar.part(entry.name, "entryLabel")->property("color").value<QColor>(), lit);
        }
        // The first five tabs are the tab list's; the Advanced settings tab stands outside it.
        QAccessibleInterface* list = bar.accessible("navList");
        QStringList listed;
        for (int child = 0; child < list->childCount(); ++child)
            listed << list->child(child)->text(QAccessible::Name);
        QCOMPARE(listed, names.mid(0, 5));
    }

    // Assistive technologies see the entry list, the tabs, the buttons and the badge; the icons are no
    // elements (their characters say nothing), nor are the layout elements, the page layers and the pages'
    // frames answer nothing. The Home, Startup apps, Live monitor, Apps & updates, Fix-it tools and Advanced
    // pages answer for their own content (their tests check it).
    void only_the_sidebar_answers_with_roles() {
        Sidebar bar;
        bar.globals.windowBridge.writeElevated(true);
        bar.window()->setProperty("languageLabel", "Language: English");
        QVERIFY(bar.show());
        QMap<QAccessible::Role, QStringList> named;
        for (QAccessibleInterface* node :
             accessible_tree(QAccessible::queryAccessibleInterface(bar.window()))) {
            auto* item = qobject_cast<QQuickItem*>(node->object());
            const auto in_page = [&](const char* page) { return bar.item(page)->isAncestorOf(item); };
            // Each page's holder, where the program puts the keys, is named by its page's title.
            if (item && item->objectName() == "pageHolder") continue;
            if (item && (in_page("homePage") || in_page("resultPage") || in_page("startupPage") ||
                         in_page("fixItPage") || in_page("advancedPage") || in_page("appsPage") ||
                         in_page("liveMonitorPage")))
                continue;
            named[node->role()] << node->text(QAccessible::Name);
            if (item) QVERIFY2(bar.item("sidebar")->isAncestorOf(item), qPrintable(item->objectName()));
        }
        const QMap<QAccessible::Role, QStringList> expected{
            {QAccessible::Window, {"Kestrune"}},
            {QAccessible::PageTabList, {""}},
            {QAccessible::PageTab,
             {"Home", "Startup apps", "Live monitor", "Apps & updates", "Fix-it tools", "Advanced settings"}},
            {QAccessible::Button, {"Collapse navigation", "Privacy & license", "Language: English"}},
            {QAccessible::StaticText, {"Running as administrator"}}};
        QCOMPARE(named, expected);
    }

    // The badge exists only while running elevated with the sidebar wide; it stands below the language
    // entry, and the filler above the bottom entries gives up the room.
    void the_badge_shows_only_elevated_and_wide_data() {
        QTest::addColumn<bool>("elevated");
        QTest::addColumn<bool>("collapsed");
        QTest::addColumn<bool>("portuguese");
        QTest::newRow("elevated, wide") << true << false << false;
        QTest::newRow("elevated, wide, Portuguese") << true << false << true;
        QTest::newRow("elevated, compact") << true << true << false;
        QTest::newRow("not elevated, wide") << false << false << false;
        QTest::newRow("not elevated, compact") << false << true << false;
    }

    void the_badge_shows_only_elevated_and_wide() {
        QFETCH(bool, elevated);
        QFETCH(bool, collapsed);
        QFETCH(bool, portuguese);
        Sidebar bar;
        if (portuguese) QVERIFY(bar.speak_portuguese());
        bar.window()->setProperty("sidebarCollapsed", collapsed);
        const qreal language_y = bar.item("languageEntry")->y();
        bar.globals.windowBridge.writeElevated(elevated);
        QQuickItem* text = bar.item("adminBadgeText");
        const QString shown = text ? text->property("text").toString() : QString();
        QCOMPARE(text != nullptr, elevated && !collapsed);
        if (!text) {
            QCOMPARE(bar.item("languageEntry")->y(), language_y);
            return;
        }
        QCOMPARE(shown, QString(portuguese ? "Executando como administrador" : "Running as administrator"));
        QQuickItem* badge = bar.item("adminBadgeSlot");
        QCOMPARE(badge->x(), 12.0);
        QCOMPARE(badge->width(), 232.0);
        QCOMPARE(badge->y() + badge->height(), 740.0 - 12);
        QQuickItem* language = bar.item("languageEntry");
        QCOMPARE(language->y() + 40 + 4, badge->y());
        QCOMPARE(bar.item("sidebarFiller")->y() + bar.item("sidebarFiller")->height() + 4,
                 bar.item("navEntry5")->y());
        QCOMPARE(box(text), QRectF(12, 6, 220, badge->height() - 6));
        QCOMPARE(text->property("font").value<QFont>().pixelSize(), 12);
        QCOMPARE(text->property("color").value<QColor>(), QColor("#bdc8d5"));
        QCOMPARE(QAccessible::queryAccessibleInterface(text)->text(QAccessible::Name), shown);
        // Collapsing drops it; expanding again brings a new one.
        QPointer<QQuickItem> first(text);
        bar.window()->setProperty("sidebarCollapsed", true);
        QVERIFY(!bar.item("adminBadgeText"));
        QCOMPARE(bar.item("languageEntry")->y(), 740.0 - 12 - 40);
        bar.window()->setProperty("sidebarCollapsed", false);
        QVERIFY(bar.item("adminBadgeText"));
        QTRY_VERIFY(first.isNull());
    }

    // The window wide and compact, with each entry selected once, elevated and not, one entry ringed:
    // written to be looked at, never compared.
    void writes_its_screenshots_data() {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<int>("page");
        for (bool compact : {false, true})
            for (int page = 0; page <= 5; ++page)
                QTest::newRow(qPrintable(QString("%1 page %2").arg(compact ? "compact" : "wide").arg(page)))
                    << compact << page;
    }

    void writes_its_screenshots() {
        QFETCH(bool, compact);
        QFETCH(int, page);
        Sidebar bar;
        const QSize size = compact ? QSize(1000, 640) : QSize(1220, 740);
        bar.window()->resize(size);
        bar.globals.windowBridge.writeCompactLayout(compact);
        bar.window()->setProperty("sidebarCollapsed", compact);
        bar.globals.windowBridge.writeCurrentPage(quint8(page));
        const bool elevated = page % 2 == 1;
        bar.globals.windowBridge.writeElevated(elevated);
        bar.window()->setProperty("languageLabel", "Language: English");
        QVERIFY(bar.show());
        if (page == 3) bar.part("privacyEntry", "entryFocus")->forceActiveFocus(Qt::TabFocusReason);
        if (page == 4) QTest::mouseMove(bar.window(), bar.centre("navEntry1"));
        const QImage shot = bar.window()->grabWindow();
        QCOMPARE(shot.size(), size);
        QVERIFY(QDir().mkpath(KES_SCREENSHOT_DIR));
        const QString file = QString("%1/sidebar-%2-page%3%4.png")
                                 .arg(KES_SCREENSHOT_DIR, compact ? "compact" : "wide")
                                 .arg(page)
                                 .arg(elevated ? "-elevated" : "");
        QVERIFY2(shot.save(file), qPrintable(file));
    }
};

int run_sidebar_tests(int argc, char** argv) {
    SidebarTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "sidebar_test.moc"

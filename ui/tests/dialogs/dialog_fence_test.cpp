// Both dialogs shown by the shell over the real main window, on each page: the keys stay inside the
// dialog whatever page lies behind it, Escape answers its cancel from every stop, and when it closes
// the keys go back to the control that opened it. Behind it every control says it is disabled and
// refuses what assistive technology asks of it, and is usable again once the dialog closes.

#include <QAccessible>
#include <QKeyEvent>
#include <QPointer>
#include <QQuickItem>
#include <QTest>
#include <QTimer>

#include <functional>

#include "support/loaded_window.h"
#include "support/shell_world.h"
#include "support/suites.h"

namespace shell = kes::ui::shell;

namespace {

// A control behind the dialogs: a Tab stop of the page area that counts the keys it is given.
class KeyProbe final : public QQuickItem {
public:
    explicit KeyProbe(QQuickItem* parent) : QQuickItem(parent) {
        setActiveFocusOnTab(true);
        setSize(QSizeF(40, 40));
        setPosition(QPointF(400, 300));
    }
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        ++keys;
        event->accept();
    }
};

enum class Kind { Message, Privacy };

namespace globals = kes::ui::globals;

globals::AppRowData app_row(int index, const char* action) {
    globals::AppRowData row;
    row.index = index;
    row.name = QString("App %1").arg(index);
    row.detail = "1.0 → 2.0";
    row.actionLabel = action;
    row.hasAction = true;
    return row;
}

globals::FixToolRowData fix_tool(const char* id) {
    return {.actionLabel = "Run",
            .actionAccessibleLabel = QString("Run — ") + id,
            .id = id,
            .description = "Puts it right.",
            .title = id,
            .canRun = true};
}

globals::TweakRowData tweak_row(int index) {
    globals::TweakRowData row;
    row.index = index;
    row.title = QString("Setting %1").arg(index);
    row.on = index % 2 == 0;
    row.canSwitch = true;
    return row;
}

// Rows in every list and every offer the bridges can make, so that each page has all its kinds of
// control; the Startup list is long enough that most of its rows stand in for rows not made.
void fill_every_page(globals::SharedGlobals& g) {
    g.homeBridge.writeCanUndo(true);
    g.homeBridge.writeHasStatusMessage(true);
    g.homeBridge.writeStatusMessageKind(2);
    g.homeBridge.writeStatusMessage("Some steps need administrator permission.");
    QList<globals::StartupRowData> programs;
    for (int i = 0; i < 40; ++i) {
        globals::StartupRowData row;
        row.index = i;
        row.name = QString("Program %1").arg(i);
        row.switchLabel = QString("Start Program %1 with Windows").arg(i);
        row.enabled = i % 2 == 0;
        row.canSwitch = true;
        programs << row;
    }
    g.startupBridge.rowsRows().sync_rows(programs);
    g.startupBridge.writeShowSearch(true);
    g.startupBridge.writeShowAdminNotice(true);
    g.appsBridge.updatesRows().sync_rows({app_row(0, "Update"), app_row(1, "Update")});
    g.appsBridge.writeShowUpdates(true);
    g.appsBridge.writeShowUpdateAll(true);
    g.appsBridge.writeUpdateAllEnabled(true);
    g.appsBridge.writeUpdateAllLabel("Update all");
    g.appsBridge.writeCheckEnabled(true);
    g.appsBridge.writeCheckLabel("Check for updates");
    g.appsBridge.popularAppsRows().sync_rows({app_row(2, "Install"), app_row(3, "Install")});
    g.appsBridge.writeShowAllLink(true);
    g.appsBridge.writeShowAllLabel("Show all 5 updates");
    g.fixitBridge.quickFixesRows().sync_rows({fix_tool("dns"), fix_tool("memory")});
    g.fixitBridge.deeperRepairsRows().sync_rows({fix_tool("sfc")});
    g.fixitBridge.writeShowAdminNotice(true);
    g.advancedBridge.includedRowsRows().sync_rows({tweak_row(0), tweak_row(1)});
    g.advancedBridge.extraRowsRows().sync_rows({tweak_row(2)});
    g.advancedBridge.writeShowAdminNotice(true);
    globals::ResultLineData line;
    line.text = "2 steps need administrator rights";
    line.needsAdmin = true;
    g.resultBridge.linesRows().sync_rows({line});
}

// Every callback of the page globals, counted by name as it is invoked; the dialog's own are the shell's.
#define KES_TALLY(global, callback)                                                                          \
    g.global.install##callback([this](auto&&...) { calls << #global "." #callback; })

struct Tally {
    QStringList calls;

    explicit Tally(globals::SharedGlobals& g) {
        KES_TALLY(advancedBridge, CopyDetails);
        KES_TALLY(advancedBridge, OpenDataFolder);
        KES_TALLY(advancedBridge, ReopenAsAdmin);
        KES_TALLY(advancedBridge, ToggleTweak);
        KES_TALLY(appsBridge, CheckUpdates);
        g.appsBridge.installCopyDetails([this] { return calls << "appsBridge.CopyDetails", false; });
        KES_TALLY(appsBridge, InstallRow);
        KES_TALLY(appsBridge, OpenDataFolder);
        KES_TALLY(appsBridge, OpenStorePage);
        KES_TALLY(appsBridge, SearchChanged);
        KES_TALLY(appsBridge, ShowAllUpdates);
        KES_TALLY(appsBridge, UpdateRow);
        KES_TALLY(appsBridge, UpdateAll);
        KES_TALLY(automemBridge, SetStartWithWindows);
        KES_TALLY(automemBridge, SetAutoRelease);
        KES_TALLY(fixitBridge, CopyDetails);
        KES_TALLY(fixitBridge, OpenDataFolder);
        KES_TALLY(fixitBridge, ReopenAsAdmin);
        KES_TALLY(fixitBridge, RunTool);
        KES_TALLY(homeBridge, OpenStartupPage);
        KES_TALLY(homeBridge, RunOptimization);
        KES_TALLY(homeBridge, ReopenAsAdmin);
        KES_TALLY(homeBridge, UndoAll);
        KES_TALLY(junkOptionsBridge, SetCleanDevCaches);
        KES_TALLY(monitorBridge, DriveHealthInfo);
        KES_TALLY(monitorBridge, MemoryHealthInfo);
        KES_TALLY(resultBridge, CloseResults);
        KES_TALLY(resultBridge, ReopenAsAdmin);
        KES_TALLY(resultBridge, UndoAll);
        KES_TALLY(startupBridge, ReopenAsAdmin);
        KES_TALLY(startupBridge, SearchChanged);
        KES_TALLY(startupBridge, SetEnabled);
    }
};
#undef KES_TALLY

QQuickItem* item_of(const QAccessibleInterface* node) {
    return qobject_cast<QQuickItem*>(node->object());
}

QString describe(QAccessibleInterface* node) {
    const QQuickItem* item = item_of(node);
    return QString("%1 '%2' (%3)")
        .arg(int(node->role()))
        .arg(node->text(QAccessible::Name), item ? item->objectName() : QString("planned row"));
}

// What a page holds that a control could change without a callback: the texts of its inputs, the state
// of its switches, the scroll of its lists and areas.
void page_state(QQuickItem* item, QStringList& state) {
    if (item->inherits("QQuickTextInput")) state << "text " + item->property("text").toString();
    if (item->metaObject()->indexOfProperty("checked") >= 0)
        state << item->objectName() + " checked " + item->property("checked").toString();
    if (item->inherits("QQuickFlickable"))
        state << item->objectName() + " at " + item->property("contentY").toString();
    for (QQuickItem* child : item->childItems())
        page_state(child, state);
}

struct FencedWorld {
    ShellWorld world;
    KeyProbe* probe;
    QStringList answers;
    int closes = 0;

    FencedWorld() : probe(new KeyProbe(world.window()->contentItem())) {
        QQuickWindow* main = world.window();
        main->show();
        main->requestActivate();
        auto& bridge = world.globals.dialogBridge;
        bridge.installDialogAnswered([this](const QString& id) {
            answers << id;
            shell::on_dialog_answered(*world.shell, id.toStdString());
        });
        bridge.installOverlayClosed([this] {
            ++closes;
            shell::on_overlay_closed(*world.shell);
        });
    }
    ~FencedWorld() { delete probe; }

    QQuickWindow* main() const { return world.window(); }
    // The accessible elements outside the dialogs, as a screen reader walks the window.
    QList<QAccessibleInterface*> behind() const {
        QList<QAccessibleInterface*> found;
        for (QAccessibleInterface* node : accessible_tree(QAccessible::queryAccessibleInterface(main()))) {
            QQuickItem* item = item_of(node);
            const bool in_dialog = item && (inside(Kind::Message, item) || inside(Kind::Privacy, item));
            if (!in_dialog && node->object() != main()) found << node;
        }
        return found;
    }
    // Everything a control behind the dialog could change: the page shown, the sidebar, the language,
    // the dialogs waiting, and what the pages hold.
    QStringList state() const {
        const auto& bridge = world.globals.windowBridge;
        QStringList state{QString("page %1 results %2").arg(bridge.currentPage()).arg(bridge.resultsShown()),
                          "sidebar " + main()->property("sidebarCollapsed").toString(),
                          "language " + bridge.languageCode(),
                          QString("queued %1").arg(world.shell->dialog_queue.size())};
        page_state(main()->contentItem(), state);
        return state;
    }
    QQuickItem* focused() const { return main()->activeFocusItem(); }
    // The focus scope of a Fix-it tool's run button.
    QQuickItem* tool_focus(const QString& id) const {
        QList<QQuickItem*> cards;
        LoadedWindow::collect(main()->contentItem(), "fixToolCard", cards);
        for (QQuickItem* card : cards)
            if (card->property("row").value<QObject*>()->property("id").toString() == id)
                return LoadedWindow::find_item(LoadedWindow::find_item(card, "fixToolRunButton"),
                                               "outlinedFocus");
        return nullptr;
    }
    QQuickItem* layer(Kind kind) const {
        return shown_dialogs(main(), kind == Kind::Message ? "messageDialog" : "privacyDialog").value(0);
    }
    bool inside(Kind kind, const QQuickItem* item) const {
        QQuickItem* shown = layer(kind);
        return shown && item && shown->isAncestorOf(item);
    }
    void show_page(int page) {
        if (page == 6) {
            shell::set_results_shown(*world.shell, true);
            QTRY_VERIFY(only_shown_layer_drawn());
            return;
        }
        shell::set_results_shown(*world.shell, false);
        shell::show_page(*world.shell, static_cast<shell::Page>(page));
        // The page left fades out; on a busy machine it may still be drawn, and so in the tree, a while.
        QTRY_VERIFY(only_shown_layer_drawn());
    }
    bool only_shown_layer_drawn() const {
        int layers = 0;
        for (QQuickItem* clip : main()->findChildren<QQuickItem*>("visibilityClip")) {
            ++layers;
            if (!clip->parentItem()->property("shown").toBool() && clip->isVisible()) return false;
        }
        return layers == 7;
    }
    // Opened as its owner opens it; the message asks a question with two buttons, "yes" the default, and
    // its answer does what the owner's handler does before the dialog closes.
    bool open(Kind kind, std::function<void()> on_answer = {}) {
        const auto counted = world.globals.dialogBridge.requestCount();
        if (kind == Kind::Privacy) {
            kes::ui::shell::privacy_notice::show_privacy_notice(*world.shell);
        } else {
            namespace dialogs = kes::ui::shell::dialogs;
            using kes::i18n::Msg;
            dialogs::DialogRequest request;
            request.title = Msg::raw("Go ahead?");
            request.body = Msg::raw("It takes a minute.");
            request.kind = dialogs::DialogKind::Question;
            request.buttons = {{Msg::raw("No"), "no", dialogs::DialogButtonStyle::Outlined},
                               {Msg::raw("Yes"), "yes", dialogs::DialogButtonStyle::Filled}};
            request.default_id = "yes";
            request.cancel_id = "no";
            shell::show_dialog(*world.shell, std::move(request), [on_answer](const std::string&) {
                if (on_answer) on_answer();
                return dialogs::DialogAnswerOutcome(dialogs::Close{});
            });
        }
        // The default button takes the keys again when the shell counts the dialog, a moment later.
        return QTest::qWaitFor([&] {
            return inside(kind, focused()) && focused()->activeFocusOnTab() &&
                   (kind == Kind::Privacy || world.globals.dialogBridge.requestCount() > counted);
        });
    }
};

// Every item that took the keys in the window, in order, from its making on: the accessibility bridge
// tells a screen reader of each.
struct FocusTrail {
    QList<QPointer<QQuickItem>> items;
    QMetaObject::Connection link;

    explicit FocusTrail(QQuickWindow* window) {
        link = QObject::connect(window, &QQuickWindow::activeFocusItemChanged,
                                [this, window] { items << window->activeFocusItem(); });
    }
    ~FocusTrail() { QObject::disconnect(link); }
};

// The element a screen reader hears take the keys with the item: the item's or its nearest ancestor's.
QAccessibleInterface* heard_as(QQuickItem* item) {
    for (QQuickItem* at = item; at; at = at->parentItem())
        if (QAccessibleInterface* node = QAccessible::queryAccessibleInterface(at)) return node;
    return nullptr;
}

// The dialog element a screen reader names from an element inside it: its nearest ancestor that is a
// dialog or an alert.
QAccessibleInterface* dialog_around(QAccessibleInterface* node) {
    for (QAccessibleInterface* up = node ? node->parent() : nullptr; up; up = up->parent())
        if (up->role() == QAccessible::Dialog || up->role() == QAccessible::AlertMessage) return up;
    return nullptr;
}

const char* kind_name(Kind kind) {
    return kind == Kind::Message ? "message" : "privacy";
}

void add_page_rows() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("page");
    const char* pages[] = {"Home",         "Startup apps",      "Live monitor", "Apps & updates",
                           "Fix-it tools", "Advanced settings", "results"};
    for (Kind kind : {Kind::Message, Kind::Privacy})
        for (int page = 0; page < 7; ++page)
            QTest::newRow(qPrintable(QString("%1 over %2").arg(kind_name(kind), pages[page])))
                << static_cast<int>(kind) << page;
}

// The dialog's kind and the page of the row add_page_rows made.
std::pair<Kind, int> fetched_page_row() {
    QFETCH(int, kind);
    QFETCH(int, page);
    return {static_cast<Kind>(kind), page};
}

} // namespace

class DialogFenceTest : public QObject {
    Q_OBJECT

private slots:
    // Tab and Shift+Tab go round the dialog's three stops and never reach the sidebar, the page or the
    // probe behind it; each way round meets the same stops in opposite orders.
    void tab_stays_inside_the_dialog_data() { add_page_rows(); }
    void tab_stays_inside_the_dialog() {
        const auto [shown, page] = fetched_page_row();
        FencedWorld fenced;
        fenced.show_page(page);
        QVERIFY(fenced.open(shown));
        QList<QQuickItem*> forward{fenced.focused()};
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(fenced.main(), Qt::Key_Tab);
            QVERIFY2(fenced.inside(shown, fenced.focused()), qPrintable(QString("Tab %1").arg(i + 1)));
            forward << fenced.focused();
        }
        QCOMPARE(QSet<QQuickItem*>(forward.begin(), forward.end()).size(), 3);
        QCOMPARE(forward[3], forward[0]);
        QCOMPARE(forward[6], forward[0]);
        QList<QQuickItem*> backward{fenced.focused()};
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(fenced.main(), Qt::Key_Tab, Qt::ShiftModifier);
            QVERIFY2(fenced.inside(shown, fenced.focused()), qPrintable(QString("Shift+Tab %1").arg(i + 1)));
            backward << fenced.focused();
        }
        QCOMPARE(backward, (QList<QQuickItem*>{forward[0], forward[2], forward[1], forward[0]}));
        QCOMPARE(fenced.probe->keys, 0);
    }

    // Keys moved by code to a control behind the dialog come straight back to the dialog's control that
    // had them, so no key reaches that control; Escape then closes the dialog.
    void keys_behind_the_dialog_reach_nothing_data() { add_page_rows(); }
    void keys_behind_the_dialog_reach_nothing() {
        const auto [shown, page] = fetched_page_row();
        FencedWorld fenced;
        fenced.show_page(page);
        QVERIFY(fenced.open(shown));
        QQuickItem* held = fenced.focused();
        fenced.probe->forceActiveFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
        QCOMPARE(fenced.focused(), held);
        QVERIFY(fenced.answers.isEmpty());
        QCOMPARE(fenced.closes, 0);
        QVERIFY(fenced.layer(shown));
        QTest::keyClick(fenced.main(), Qt::Key_Escape);
        QVERIFY(!fenced.layer(shown));
        QCOMPARE(fenced.answers, shown == Kind::Message ? QStringList{"no"} : QStringList{});
        QCOMPARE(fenced.closes, shown == Kind::Privacy ? 1 : 0);
        QCOMPARE(fenced.probe->keys, 0);
    }

    // Every action of every element behind the dialog, and a text written into every input there, as a
    // screen reader, voice control or switch access would: each element says it is disabled and refuses,
    // no callback runs, nothing the pages hold changes, and the dialog stays open with the keys. Once it
    // closes, every element answers as it did before it opened.
    void accessible_actions_behind_the_dialog_do_nothing_data() { add_page_rows(); }
    void accessible_actions_behind_the_dialog_do_nothing() {
        const auto [shown, page] = fetched_page_row();
        FencedWorld fenced;
        fill_every_page(fenced.world.globals);
        fenced.show_page(page);
        Tally tally(fenced.world.globals);
        const auto answers = [&] {
            QStringList said;
            for (QAccessibleInterface* node : fenced.behind())
                said << describe(node) + (node->state().disabled ? " disabled" : "");
            return said;
        };
        const QStringList usable = answers();
        QVERIFY2(usable.filter(" disabled").size() < usable.size(), "nothing behind is usable to begin with");
        QVERIFY(fenced.open(shown));
        const QStringList before = fenced.state();
        QQuickItem* held = fenced.focused();

        QStringList tried;
        QStringList focusable;
        for (QAccessibleInterface* node : fenced.behind()) {
            QAccessibleActionInterface* actions = node->actionInterface();
            QAccessibleEditableTextInterface* editable = node->editableTextInterface();
            const QStringList names = actions ? actions->actionNames() : QStringList();
            const bool focus_move = names.contains(QAccessibleActionInterface::setFocusAction());
            const bool control = editable || names.size() > (focus_move ? 1 : 0);
            if (control) QVERIFY2(node->state().disabled, qPrintable(describe(node) + " answers as enabled"));
            // A client asks for focus only where it is offered (the AT-SPI bridge looks first). A label is
            // the toolkit's to answer and always offers it; where its keys go is checked below.
            if (focus_move && node->role() != QAccessible::StaticText) focusable << describe(node);
            for (const QString& action : names) {
                actions->doAction(action);
                tried << action;
            }
            if (editable) {
                editable->insertText(0, "x");
                node->setText(QAccessible::Value, "typed");
                tried << "text";
            }
        }
        QCOMPARE(focusable, QStringList{});
        // Each road the page offers was tried: the sidebar's tabs are pressed on every page, the Startup
        // list's switches and the Advanced ones take a toggle, and both searches a text.
        QStringList roads{QAccessibleActionInterface::pressAction()};
        if (page == 1) roads << QAccessibleActionInterface::toggleAction() << "text";
        if (page == 3) roads << "text";
        if (page == 5) roads << QAccessibleActionInterface::toggleAction();
        for (const QString& road : roads)
            QVERIFY2(tried.contains(road), qPrintable(road));
        // What the actions might have left for a later turn of the loop has run by the next turn.
        bool turned = false;
        QTimer::singleShot(0, [&] { turned = true; });
        QTRY_VERIFY(turned);
        QCOMPARE(tally.calls, QStringList{});
        QCOMPARE(fenced.state(), before);
        QVERIFY(fenced.layer(shown));
        // No focus request, a label's included, took the keys from the dialog's stop.
        QCOMPARE(fenced.focused(), held);
        QVERIFY(fenced.answers.isEmpty());
        QCOMPARE(fenced.closes, 0);

        QTest::keyClick(fenced.main(), Qt::Key_Escape);
        QVERIFY(!fenced.layer(shown));
        QCOMPARE(answers(), usable);
    }

    // A dialog opened from the sidebar entry that holds the keys is heard as it opens: the keys go
    // from the entry straight to a stop inside it, never to the window or to nothing first, so a screen
    // reader names the dialog around the stop, by its title and its text.
    void a_screen_reader_hears_the_dialog_open_data() {
        QTest::addColumn<int>("kind");
        for (Kind kind : {Kind::Message, Kind::Privacy})
            QTest::newRow(kind_name(kind)) << static_cast<int>(kind);
    }
    void a_screen_reader_hears_the_dialog_open() {
        QFETCH(int, kind);
        const Kind shown = static_cast<Kind>(kind);
        FencedWorld fenced;
        QQuickItem* entry = LoadedWindow::find_item(fenced.main()->contentItem(), "privacyEntry");
        QQuickItem* stop = entry ? entry->nextItemInFocusChain(true) : nullptr;
        QVERIFY(stop && entry->isAncestorOf(stop));
        stop->forceActiveFocus(Qt::TabFocusReason);
        FocusTrail trail(fenced.main());
        QVERIFY(fenced.open(shown));
        QStringList went;
        for (const QPointer<QQuickItem>& item : trail.items)
            went << (item ? item->objectName() + " " + item->metaObject()->className() : "nothing");
        QVERIFY2(!trail.items.isEmpty(), "the keys stayed on the entry");
        for (const QPointer<QQuickItem>& item : trail.items)
            QVERIFY2(fenced.inside(shown, item), qPrintable(went.join(", ")));
        QAccessibleInterface* last = heard_as(trail.items.last());
        QVERIFY(last && last->state().focused);
        QAccessibleInterface* dialog = dialog_around(last);
        QVERIFY2(dialog, qPrintable(describe(last) + " lies in no dialog"));
        const auto& bridge = fenced.world.globals.dialogBridge;
        QCOMPARE(dialog->role(), QAccessible::Dialog);
        QCOMPARE(dialog->text(QAccessible::Name),
                 shown == Kind::Privacy ? bridge.privacyTitle() : QString("Go ahead?"));
        QCOMPARE(dialog->text(QAccessible::Description),
                 shown == Kind::Privacy ? bridge.versionLine() : QString("It takes a minute."));
    }

    // A focus request from assistive technology on any shown, enabled control of a page, the sidebar or
    // the results view (a button, a page tab, a switch, a search) puts the keys on the control's stop,
    // with the ring, as focus from code has it.
    void a_focus_request_puts_the_keys_on_every_control_data() {
        QTest::addColumn<int>("page");
        const char* pages[] = {"Home",         "Startup apps",      "Live monitor", "Apps & updates",
                               "Fix-it tools", "Advanced settings", "results"};
        for (int page = 0; page < 7; ++page)
            QTest::newRow(pages[page]) << page;
    }
    void a_focus_request_puts_the_keys_on_every_control() {
        QFETCH(int, page);
        FencedWorld fenced;
        fill_every_page(fenced.world.globals);
        fenced.show_page(page);
        const QList<QAccessible::Role> kinds{QAccessible::Button, QAccessible::PageTab, QAccessible::CheckBox,
                                             QAccessible::EditableText};
        // Items, not interfaces: a list may make its rows anew as the keys move through it.
        QList<QPointer<QQuickItem>> controls;
        for (QAccessibleInterface* node : fenced.behind())
            if (kinds.contains(node->role()) && item_of(node) && !node->state().disabled &&
                !node->state().invisible)
                controls << item_of(node);
        QSet<QAccessible::Role> met;
        for (const QPointer<QQuickItem>& item : controls) {
            if (!item || !item->isVisible()) continue;
            QAccessibleInterface* node = QAccessible::queryAccessibleInterface(item.data());
            const QString what = describe(node);
            QAccessibleActionInterface* actions = node->actionInterface();
            QVERIFY2(actions && actions->actionNames().contains(QAccessibleActionInterface::setFocusAction()),
                     qPrintable(what + " offers no focus request"));
            actions->doAction(QAccessibleActionInterface::setFocusAction());
            QQuickItem* focused = fenced.focused();
            QVERIFY2(focused && (focused == item || item->isAncestorOf(focused)) &&
                         focused->activeFocusOnTab(),
                     qPrintable(what + " left the keys on " + (focused ? focused->objectName() : "nothing")));
            QVERIFY2(node->state().focused, qPrintable(what + " is not heard as focused"));
            QVERIFY2(focused->property("keyboardFocus").toBool(), qPrintable(what + " shows no ring"));
            met << node->role();
        }
        QVERIFY(met.contains(QAccessible::Button));
        QVERIFY(met.contains(QAccessible::PageTab));
        if (page == 1 || page == 3) QVERIFY(met.contains(QAccessible::EditableText));
        if (page == 1 || page == 5) QVERIFY(met.contains(QAccessible::CheckBox));
    }

    // Escape answers the cancel from each of the dialog's stops, exactly once.
    void escape_cancels_from_every_stop_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("tabs");
        for (Kind kind : {Kind::Message, Kind::Privacy})
            for (int tabs = 0; tabs < 3; ++tabs)
                QTest::newRow(qPrintable(QString("%1 after %2 Tabs").arg(kind_name(kind)).arg(tabs)))
                    << static_cast<int>(kind) << tabs;
    }
    void escape_cancels_from_every_stop() {
        QFETCH(int, kind);
        QFETCH(int, tabs);
        const Kind shown = static_cast<Kind>(kind);
        FencedWorld fenced;
        fenced.show_page(5);
        QVERIFY(fenced.open(shown));
        for (int i = 0; i < tabs; ++i)
            QTest::keyClick(fenced.main(), Qt::Key_Tab);
        QTest::keyClick(fenced.main(), Qt::Key_Escape);
        QVERIFY(!fenced.layer(shown));
        QCOMPARE(fenced.answers, shown == Kind::Message ? QStringList{"no"} : QStringList{});
        QCOMPARE(fenced.closes, shown == Kind::Privacy ? 1 : 0);
    }

    // The control that opened a message has the keys again once it closes, though it took no input
    // while the dialog was up; its ring shows only when it had the keys from the keyboard.
    void closing_gives_the_keys_back_to_the_opener_data() {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("clicked") << false;
        QTest::newRow("tabbed") << true;
    }
    void closing_gives_the_keys_back_to_the_opener() {
        QFETCH(bool, byKeyboard);
        FencedWorld fenced;
        QVERIFY(QTest::qWaitForWindowActive(fenced.main()));
        QQuickItem* toggle = LoadedWindow::find_item(fenced.main()->contentItem(), "sidebarToggle");
        QQuickItem* scope = toggle ? toggle->nextItemInFocusChain(true) : nullptr;
        QVERIFY(scope && toggle->isAncestorOf(scope));
        if (byKeyboard)
            scope->forceActiveFocus(Qt::TabFocusReason);
        else
            QTest::mouseClick(fenced.main(), Qt::LeftButton, {},
                              toggle->mapToScene(QPointF(20, 20)).toPoint());
        QVERIFY(scope->hasActiveFocus());
        QCOMPARE(toggle->property("showFocus").toBool(), byKeyboard);
        QVERIFY(fenced.open(Kind::Message));
        QVERIFY(!toggle->isEnabled());
        QTest::keyClick(fenced.main(), Qt::Key_Escape);
        QVERIFY(!fenced.layer(Kind::Message));
        QVERIFY(toggle->isEnabled());
        QVERIFY(scope->hasActiveFocus());
        QCOMPARE(toggle->property("showFocus").toBool(), byKeyboard);
    }

    // A message answered by keyboard whose answer turns off the tool button that opened it, the page's
    // last stop, as a run that starts does: the keys go to the page itself, never to another control nor
    // round to the sidebar, so a second Return acts on nothing; the opener takes none back once it is
    // enabled again, and Shift+Tab goes to the control before where it stands.
    void closing_hands_the_keys_to_the_page_when_the_opener_cannot_have_them() {
        FencedWorld fenced;
        globals::SharedGlobals& g = fenced.world.globals;
        fill_every_page(g);
        fenced.show_page(4);
        QQuickItem* opener = fenced.tool_focus("sfc");
        QVERIFY(opener);
        opener->forceActiveFocus(Qt::TabFocusReason);
        auto& repairs = g.fixitBridge.deeperRepairsRows();
        const QList<globals::FixToolRowData> before = repairs.rows();
        QList<globals::FixToolRowData> after = before;
        QCOMPARE(after.last().id, QString("sfc"));
        after.last().canRun = false;
        QVERIFY(fenced.open(Kind::Message, [&] { repairs.sync_rows(after); }));
        QTest::keyClick(fenced.main(), Qt::Key_Return);
        QCOMPARE(fenced.answers, QStringList{"yes"});
        QVERIFY(!fenced.layer(Kind::Message));
        QCoreApplication::processEvents();
        QQuickItem* layer = LoadedWindow::find_item(fenced.main()->contentItem(), "fixitLayer");
        QQuickItem* holder = LoadedWindow::find_item(layer, "pageHolder");
        QCOMPARE(fenced.focused(), holder);
        QTest::keyClick(fenced.main(), Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY(!fenced.layer(Kind::Message));
        repairs.sync_rows(before);
        QCoreApplication::processEvents();
        QCOMPARE(fenced.focused(), holder);
        QTest::keyClick(fenced.main(), Qt::Key_Tab, Qt::ShiftModifier);
        QQuickItem* page = LoadedWindow::find_item(fenced.main()->contentItem(), "fixItPage");
        QVERIFY(page->isAncestorOf(fenced.focused()) && fenced.focused() != opener);
    }
};

int run_dialog_fence_tests(int argc, char** argv) {
    DialogFenceTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "dialog_fence_test.moc"

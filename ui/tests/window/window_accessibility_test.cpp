// What assistive technology finds in the real main window: the whole accessibility tree walked on each
// page in both languages, and the answers of one live instance of every card, row and control.

#include <QAccessible>
#include <QQuickItem>
#include <QTest>

#include <functional>

#include "support/loaded_window.h"
#include "support/shell_world.h"
#include "support/suites.h"

using kes::i18n::Lang;
namespace globals = kes::ui::globals;

namespace {

// A text in the two languages; one given alone is the same in both.
struct Said {
    // Declared before pt on purpose: members are initialised in order, and pt copies this one when
    // it's left out. {"Spotify"} therefore gives "Spotify" for both languages, and an empty Said
    // gives two empty strings.
    QString en;
    QString pt = en;
    QString in(bool portuguese) const { return portuguese ? pt : en; }
};

// A value below the page range, not a page index. show_page turns it into the results flag plus
// page 0, and the tree test clamps it the same way when it works out which tab must be selected.
constexpr int kResultsView = -1;

// The program's window over a fresh simulated PC, with its shell's language texts, laid out wide and
// shown; page changes take effect at once.
struct Shown : ShellWorld {
    // The language goes in before the layout, so the window is laid out with the texts it will
    // show. Row contents aren't set here: each test writes those through globals, before or after
    // showing the window.
    explicit Shown(bool portuguese) {
        globals.motion.writeAnimationsEnabled(false);
        if (portuguese) kes::ui::shell::language::apply_language(*shell, Lang::PtBr);
        lay_out_at(window(), globals, QSize(1220, 740));
    }
    // False when the window isn't exposed before Qt Test's timeout runs out, so callers wrap this
    // in QVERIFY to stop there instead of reading states from a window that isn't on screen.
    bool show() const {
        window()->show();
        return QTest::qWaitForWindowExposed(window());
    }
    // The search starts at the content item, so it covers the pages and the sidebar alike,
    // whichever page is on show.
    QQuickItem* item(const QString& name) const {
        return LoadedWindow::find_item(window()->contentItem(), name);
    }
    // Page 0 to 5, or the results view.
    void show_page(int page) {
        // Both values are written on each call, so going from the results view to a page also
        // clears the flag. kResultsView writes true and page 0, page 3 writes false and 3. Without
        // the clamp, -1 cast to quint8 would be 255.
        globals.windowBridge.writeResultsShown(page == kResultsView);
        globals.windowBridge.writeCurrentPage(quint8(std::max(page, 0)));
        // Lets work queued by the change run before the caller looks at the tree.
        QCoreApplication::processEvents();
    }
};

// Null when the element's object isn't a Quick item, as with the window itself at the root of the
// tree. Callers either check for that or go through within, which accepts null.
QQuickItem* item_of(const QAccessibleInterface* node) {
    return qobject_cast<QQuickItem*>(node->object());
}

// The root counts as within itself, which isAncestorOf alone would deny. A null on either side
// gives false, so a name that finds no item matches nothing and the caller's check fails cleanly
// instead of crashing.
bool within(const QQuickItem* item, const QQuickItem* root) {
    return item && root && (item == root || root->isAncestorOf(item));
}

// The actions an element offers, less the toolkit's own focus move that every focusable element has.
QStringList actions(QAccessibleInterface* node) {
    // An element without an action interface gives an empty list, which compares equal to an
    // Answer that names no actions.
    QStringList names = node->actionInterface() ? node->actionInterface()->actionNames() : QStringList();
    names.removeAll(QAccessibleActionInterface::setFocusAction());
    return names;
}

// The failure message for one element: its role as a number, its accessible name and its item's
// object name, or "-" when there is no item.
QString describe(QAccessibleInterface* node) {
    const QQuickItem* item = item_of(node);
    // The two strings go in through a single arg call, which replaces both places in one pass.
    // With chained calls, a name that itself held something like "%3" would be taken for a
    // placeholder.
    return QString("%1 '%2' (%3)")
        .arg(int(node->role()))
        .arg(node->text(QAccessible::Name), item ? item->objectName() : QString("-"));
}

// The short words used in the parts lists of two_pages_answer_for_their_parts. A role without a
// word comes out as its number, so an unexpected element shows up in the comparison as a readable
// mismatch and isn't dropped.
QString role_word(QAccessible::Role role) {
    static const QMap<QAccessible::Role, QString> words{{QAccessible::StaticText, "text"},
                                                        {QAccessible::List, "list"},
                                                        {QAccessible::ListItem, "item"},
                                                        {QAccessible::CheckBox, "switch"}};
    return words.value(role, QString::number(int(role)));
}

// The roles whose elements must carry a name, on hidden pages as well as on the one shown. List
// items are in it, so a row without a name fails like a button without one.
const QList<QAccessible::Role> kInteractive{
    QAccessible::Button, QAccessible::CheckBox, QAccessible::RadioButton,  QAccessible::PageTab,
    QAccessible::Link,   QAccessible::ListItem, QAccessible::EditableText, QAccessible::ComboBox,
    QAccessible::Slider, QAccessible::SpinBox};

// In the same order as the pages array in the_tree_on_each_page_data, which picks from it by
// position. The results page sits second, so positions aren't page numbers: page 1 is entry 2. The
// tree test also searches this list to find which page owns an element.
const char* const kPageRoots[] = {"homePage", "resultPage", "startupPage", "liveMonitorPage",
                                  "appsPage", "fixItPage",  "advancedPage"};

// One component's element as the table of answers gives it.
struct Answer {
    const char* component;
    // The page shown (or the results view), and what puts a live instance of the component on it.
    int page;
    // Run after the window is shown and before the page is changed. Left empty, by nullptr, when
    // the component is there without any data.
    std::function<void(globals::SharedGlobals&)> fill;
    // The element is the first of its role at or under the item of this name (or the nth).
    const char* under;
    QAccessible::Role role;
    // Counted from zero among the elements that match both role and item, in tree order.
    int nth = 0;
    Said name;
    Said description = {};
    bool checkable = false;
    bool checked = false;
    bool enabled = true;
    // Compared as a whole list, so an action too many fails as surely as a missing one. The
    // toolkit's focus action is taken out beforehand and mustn't be listed.
    QStringList actions = {};
};

// Qt's own names for the two actions, so the table compares with what the toolkit reports and not
// with a spelling of its own.
const QString kPress = QAccessibleActionInterface::pressAction();
const QString kToggle = QAccessibleActionInterface::toggleAction();

// The program stays enabled whether or not it can be switched. That is what lets the locked entry
// of the table expect a switch that is checked and disabled at the same time.
globals::StartupRowData startup_row(bool can_switch) {
    globals::StartupRowData row;
    row.name = "Spotify";
    // Two lines in one string. The table expects the whole text, line break included, as the
    // description of both the row and its switch.
    row.detail = "Starts with: C:\\Apps\\Spotify.exe --tray\nStarts for everyone who uses this PC.";
    row.switchLabel = "Start Spotify with Windows";
    row.enabled = true;
    row.canSwitch = can_switch;
    row.locked = !can_switch;
    return row;
}

// The failed form differs in two places that go together: the result text and the flag that shows
// the outcome. The run button's expected name is the longer accessible label, not the short "Free
// up".
globals::FixToolRowData fix_tool(const char* id, bool failed) {
    return {.actionLabel = "Free up",
            .actionAccessibleLabel = "Free up — Free up memory",
            .id = id,
            .status = "Last test: no errors found.",
            .result = failed ? "It didn't work." : "",
            .description = "Asks programs to hand back memory they aren't using.",
            .title = "Free up memory",
            .canRun = true,
            .showOutcome = failed};
}

// The detail is expected unchanged as the description of the title line, so the arrow and the dot
// in it are part of the check.
globals::AppRowData app_row() {
    globals::AppRowData row;
    row.name = "Firefox";
    row.detail = "128.0 → 129.0 · Mozilla";
    row.actionLabel = "Update";
    row.hasAction = true;
    return row;
}

// On and switchable, which the table expects as checked and enabled. The title names both the row
// and its switch; the description is expected on the switch alone.
globals::TweakRowData tweak_row() {
    globals::TweakRowData row;
    row.title = "Turn off animations";
    row.description = "Windows opens and closes windows at once.";
    row.on = true;
    row.canSwitch = true;
    return row;
}

// One row in every row model, and the texts the bridges write for elements whose names they give, so
// that no element is nameless for want of a bridge in this world.
void fill_the_pages(globals::SharedGlobals& g) {
    g.homeBridge.writeStartupAccessibleText("Startup apps: 4 programs. Open the Startup apps page.");
    g.appsBridge.writeCheckLabel("Check for updates");
    g.startupBridge.rowsRows().sync_rows({startup_row(true)});
    g.appsBridge.updatesRows().sync_rows({app_row()});
    g.appsBridge.writeShowUpdates(true);
    // The failed form, so that the outcome panel and its buttons are among the elements walked.
    g.fixitBridge.quickFixesRows().sync_rows({fix_tool("memory", true)});
    g.advancedBridge.includedRowsRows().sync_rows({tweak_row()});
}

// The note is written for a tool that didn't fail as well. With a failed one it is expected twice:
// as the outcome note's own text and as the description of the copy button.
void fill_fix_tool(globals::SharedGlobals& g, const char* id, bool failed) {
    g.fixitBridge.writeCopyNote("The details were copied.");
    g.fixitBridge.quickFixesRows().sync_rows({fix_tool(id, failed)});
}

void fill_tool(globals::SharedGlobals& g) {
    fill_fix_tool(g, "dns", false);
}

void fill_failed_tool(globals::SharedGlobals& g) {
    fill_fix_tool(g, "dns", true);
}

// Writes the row and the flag for its section; two_pages_answer_for_their_parts turns the same
// flag off to get the page without rows.
void fill_tweak(globals::SharedGlobals& g) {
    g.advancedBridge.includedRowsRows().sync_rows({tweak_row()});
    g.advancedBridge.writeShowIncluded(true);
}

// One setting on and one off, so the two switches of the block must answer differently: the
// release switch checked, the start with Windows switch checkable but not checked. A mix-up of the
// two would show.
void fill_auto_release(globals::SharedGlobals& g) {
    g.automemBridge.writeAutoRelease(true);
    g.automemBridge.writeStartWithWindows(false);
    // The three entries for the block use this id, while the entries for the card itself use
    // "dns".
    fill_fix_tool(g, "memory", false);
}

// The index counts from zero. With 1, the first step is done and must be checked, and the second
// is running and must be checkable but not yet checked.
void fill_progress(globals::SharedGlobals& g) {
    g.homeBridge.writeRunning(true);
    g.homeBridge.writeShowProgressSteps(true);
    g.homeBridge.writeProgressSteps({"Freeing up memory", "Cleaning up junk files"});
    g.homeBridge.writeProgressStepIndex(1);
}

// One line of each kind. The plain one is the first list item under the results page and the one
// needing administrator rights the second, which is how the table tells them apart with nth; the
// button to reopen the program is looked up after the same fill.
void fill_result_lines(globals::SharedGlobals& g) {
    globals::ResultLineData done, skipped;
    done.text = "Freed 1.2 GB of memory";
    skipped.text = "2 steps need administrator rights";
    skipped.needsAdmin = true;
    g.resultBridge.linesRows().sync_rows({done, skipped});
}

// The expected answers, one entry for each element looked at. Texts that a fill writes are given
// once, because they reach the element as written in either language; texts that belong to the
// program are given in both.
const QList<Answer>& answers() {
    // Texts that are the program's own. The reopen and release texts serve two entries each, so a
    // change of wording is made here once.
    const Said copy{"Copy details", "Copiar detalhes"};
    const Said folder{"Open log folder", "Abrir pasta de logs"};
    const Said reopen{"Reopen as administrator", "Reabrir como administrador"};
    const Said release{"Free memory automatically above 85%", "Liberar memória sozinho quando passar de 85%"};
    // Built on the first call and kept for the whole run, so the test may hold a reference to an
    // entry and the data function may pass just its index. The order of entries only decides the
    // order of the test rows.
    static const QList<Answer> table{
        {.component = "OnOffSwitch, the junk clean-up switch",
         .page = 5,
         .fill = [](globals::SharedGlobals& g) { g.junkOptionsBridge.writeCleanDevCaches(true); },
         .under = "devCachesOption",
         .role = QAccessible::CheckBox,
         .name = {"Also clean programming caches (npm, pip, Cargo)",
                  "Também limpar caches de programação (npm, pip, Cargo)"},
         .description = {"The next build downloads everything again.",
                         "A próxima compilação baixa tudo de novo."},
         .checkable = true,
         .checked = true,
         .actions = {kToggle}},
        {.component = "TweakRow, the row",
         .page = 5,
         .fill = fill_tweak,
         .under = "tweakRow",
         .role = QAccessible::ListItem,
         .name = {"Turn off animations"}},
        {.component = "TweakRow, its switch",
         .page = 5,
         .fill = fill_tweak,
         .under = "tweakRow",
         .role = QAccessible::CheckBox,
         .name = {"Turn off animations"},
         .description = {"Windows opens and closes windows at once."},
         .checkable = true,
         .checked = true,
         .actions = {kToggle}},
        {.component = "StartupProgramRow, the row",
         .page = 1,
         .fill = [](globals::SharedGlobals& g) { g.startupBridge.rowsRows().sync_rows({startup_row(true)}); },
         .under = "programRow",
         .role = QAccessible::ListItem,
         .name = {"Spotify"},
         .description = {startup_row(true).detail}},
        {.component = "StartupProgramRow, its switch",
         .page = 1,
         .fill = [](globals::SharedGlobals& g) { g.startupBridge.rowsRows().sync_rows({startup_row(true)}); },
         .under = "programRow",
         .role = QAccessible::CheckBox,
         .name = {"Start Spotify with Windows"},
         .description = {startup_row(true).detail},
         .checkable = true,
         .checked = true,
         .actions = {kToggle}},
        // A switch that can't be used still says it is one and whether it is on.
        {.component = "StartupProgramRow, its switch locked",
         .page = 1,
         .fill =
             [](globals::SharedGlobals& g) { g.startupBridge.rowsRows().sync_rows({startup_row(false)}); },
         .under = "programRow",
         .role = QAccessible::CheckBox,
         .name = {"Start Spotify with Windows"},
         .description = {startup_row(false).detail},
         .checkable = true,
         .checked = true,
         .enabled = false,
         .actions = {kToggle}},
        {.component = "AppRow, the title line",
         .page = 3,
         .fill =
             [](globals::SharedGlobals& g) {
                 // The row is put in before the list is shown, and the title line is then the
                 // first list item under updatesList.
                 g.appsBridge.updatesRows().sync_rows({app_row()});
                 g.appsBridge.writeShowUpdates(true);
             },
         .under = "updatesList",
         .role = QAccessible::ListItem,
         .name = {"Firefox"},
         .description = {"128.0 → 129.0 · Mozilla"}},
        {.component = "Apps page, the search field",
         .page = 3,
         .fill = nullptr,
         .under = "searchInput",
         .role = QAccessible::EditableText,
         .name = {"Search popular apps", "Pesquisar aplicativos populares"},
         .description = {"Search these apps", "Pesquisar estes aplicativos"}},
        {.component = "FixToolCard, the card",
         .page = 4,
         .fill = fill_tool,
         .under = "fixToolCard",
         .role = QAccessible::ListItem,
         .name = {"Free up memory"},
         .description = {"Asks programs to hand back memory they aren't using."}},
        {.component = "FixToolCard, its run button",
         .page = 4,
         .fill = fill_tool,
         .under = "fixToolRunButton",
         .role = QAccessible::Button,
         .name = {"Free up — Free up memory"},
         .description = {"Last test: no errors found."},
         .actions = {kPress}},
        {.component = "AutoReleaseBlock, its heading",
         .page = 4,
         .fill = fill_auto_release,
         .under = "autoReleaseBlock",
         .role = QAccessible::Grouping,
         .name = release},
        {.component = "AutoReleaseBlock, its release switch",
         .page = 4,
         .fill = fill_auto_release,
         .under = "autoReleaseRow",
         .role = QAccessible::CheckBox,
         .name = release,
         .description =
             {"Frees memory only when it's almost full. Freeing it too often makes the PC slower.",
              "Libera memória só quando ela está quase cheia. Liberar com frequência demais deixa o "
              "PC mais lento."},
         .checkable = true,
         .checked = true,
         .actions = {kToggle}},
        {.component = "AutoReleaseBlock, its start with Windows switch",
         .page = 4,
         .fill = fill_auto_release,
         .under = "startWithWindowsRow",
         .role = QAccessible::CheckBox,
         .name = {"Start with Windows (hidden)", "Abrir com o Windows (escondido)"},
         .description =
             {"Opens next to the clock when you sign in, so memory is looked after from the start.",
              "Abre ao lado do relógio quando você entra no Windows, para cuidar da memória desde o "
              "início."},
         .checkable = true,
         .actions = {kToggle}},
        {.component = "AdminNotice, the notice",
         .page = 1,
         .fill = [](globals::SharedGlobals& g) { g.startupBridge.writeShowAdminNotice(true); },
         .under = "startupAdminNotice",
         .role = QAccessible::Grouping,
         .name =
             {"Some programs start for everyone who uses this PC. To switch those, the app needs admin "
              "permission.",
              "Alguns programas abrem para todos que usam este PC. Para mudar esses, o aplicativo precisa de "
              "permissão de administrador."}},
        {.component = "AdminNotice, its button",
         .page = 5,
         .fill = [](globals::SharedGlobals& g) { g.advancedBridge.writeShowAdminNotice(true); },
         .under = "noticeButton",
         .role = QAccessible::Button,
         .name = reopen,
         .actions = {kPress}},
        {.component = "OutcomePanel, its note",
         .page = 4,
         .fill = fill_failed_tool,
         .under = "outcomeNote",
         .role = QAccessible::StaticText,
         .name = {"The details were copied."}},
        {.component = "OutcomePanel, its copy button",
         .page = 4,
         .fill = fill_failed_tool,
         .under = "copyDetailsButton",
         .role = QAccessible::Button,
         .name = copy,
         .description = {"The details were copied."},
         .actions = {kPress}},
        // Behind a dialog the whole page is disabled, the folder button too.
        {.component = "OutcomePanel, its folder button",
         .page = 4,
         .fill =
             [](globals::SharedGlobals& g) {
                 // The failed tool brings up the panel with the button in it, and the open dialog
                 // then disables it. The button must still be found and must still list its press
                 // action.
                 fill_failed_tool(g);
                 g.windowBridge.writeModalOpen(true);
             },
         .under = "openLogFolderButton",
         .role = QAccessible::Button,
         .name = folder,
         .enabled = false,
         .actions = {kPress}},
        {.component = "ProgressStepRow, a step done",
         .page = 0,
         .fill = fill_progress,
         .under = "progressCardSlot",
         .role = QAccessible::ListItem,
         .name = {"Freeing up memory"},
         .checkable = true,
         .checked = true},
        {.component = "ProgressStepRow, the step running",
         .page = 0,
         .fill = fill_progress,
         .under = "progressCardSlot",
         .role = QAccessible::ListItem,
         .nth = 1,
         .name = {"Cleaning up junk files"},
         .checkable = true},
        {.component = "ResultStepStatus",
         .page = kResultsView,
         .fill = fill_result_lines,
         .under = "resultPage",
         .role = QAccessible::ListItem,
         .name = {"Freed 1.2 GB of memory"}},
        {.component = "ResultStepDetail",
         .page = kResultsView,
         .fill = fill_result_lines,
         .under = "resultPage",
         .role = QAccessible::ListItem,
         .nth = 1,
         .name = {"2 steps need administrator rights"}},
        {.component = "SkippedStepAction",
         .page = kResultsView,
         .fill = fill_result_lines,
         .under = "skippedStepAction",
         .role = QAccessible::Button,
         .name = reopen,
         .actions = {kPress}},
        // Qt 6.4 gives AT-SPI no value text, so the step count is the description too.
        {.component = "HomeGauge during a run",
         .page = 0,
         .fill =
             [](globals::SharedGlobals& g) {
                 // Value and detail are written apart and must be answered joined: "2" and "/6"
                 // give the description "2/6", while the label alone is the name.
                 g.homeBridge.writeGaugeLabel("Current step");
                 g.homeBridge.writeGaugeValue("2");
                 g.homeBridge.writeGaugeDetail("/6");
                 // Written with 2.0 so that the division isn't done in integers, where 2 / 6 would
                 // be 0.
                 g.homeBridge.writeGaugeFraction(2.0 / 6);
             },
         .under = "liveGauge",
         .role = QAccessible::ProgressBar,
         .name = {"Current step"},
         .description = {"2/6"}},
        {.component = "HomeGauge reading the processor",
         .page = 0,
         .fill =
             [](globals::SharedGlobals& g) {
                 // The same gauge with another unit: "13" and "%" must come out as "13%", with no
                 // space between them.
                 g.homeBridge.writeGaugeLabel("Processor load");
                 g.homeBridge.writeGaugeValue("13");
                 g.homeBridge.writeGaugeDetail("%");
                 g.homeBridge.writeGaugeFraction(0.13);
             },
         .under = "liveGauge",
         .role = QAccessible::ProgressBar,
         .name = {"Processor load"},
         .description = {"13%"}},
        {.component = "MetricCard, its chart",
         .page = 2,
         .fill = nullptr,
         .under = "liveMonitorPage",
         .role = QAccessible::Graphic,
         .name = {"Chart of the last minute", "Gráfico do último minuto"}},
        // The whole health card is one button, pressed once.
        {.component = "Health card",
         .page = 2,
         .fill =
             [](globals::SharedGlobals& g) {
                 // The title is expected behind a translated prefix, "Drive health: Samsung SSD
                 // 970" in English, and the summary as the description.
                 globals::DriveHealthRowData drive;
                 drive.title = "Samsung SSD 970";
                 drive.summary = "Healthy, 2% worn";
                 g.monitorBridge.drivesRows().sync_rows({drive});
             },
         .under = "liveMonitorPage",
         .role = QAccessible::Button,
         .name = {"Drive health: Samsung SSD 970", "Saúde do disco: Samsung SSD 970"},
         .description = {"Healthy, 2% worn"},
         .actions = {kPress}},
        {.component = "CompactChip",
         .page = 2,
         .fill = nullptr,
         .under = "monitorChip",
         .role = QAccessible::StaticText,
         .name = {"Updating every second", "Atualiza a cada segundo"}},
        {.component = "StartupSummaryLine",
         .page = 1,
         .fill =
             [](globals::SharedGlobals& g) {
                 // No rows are written, so the summary line has this text to show.
                 g.startupBridge.writeEmptyText("No programs start with Windows.");
             },
         .under = "startupSummaryLine",
         .role = QAccessible::StaticText,
         .name = {"No programs start with Windows."}},
        {.component = "AppsEmptyNote",
         .page = 3,
         .fill =
             [](globals::SharedGlobals& g) {
                 // The text and the flag are separate values, and this entry writes both.
                 g.appsBridge.writeEmptyText("No app matches “zzz”.");
                 g.appsBridge.writeShowEmptyNote(true);
             },
         .under = "appsEmptyNote",
         .role = QAccessible::StaticText,
         .name = {"No app matches “zzz”."}},
        {.component = "AdvancedPageNote",
         .page = 5,
         .fill = [](globals::SharedGlobals& g) { g.advancedBridge.writePageNote("Checking your settings…"); },
         .under = "advancedPageNote",
         .role = QAccessible::StaticText,
         .name = {"Checking your settings…"}},
    };
    return table;
}

// Whether an icon glyph is shown at or under the item.
bool shows_a_glyph(const QQuickItem* item) {
    // Stops the search at a hidden item. A Quick item reports itself visible only if its ancestors
    // are too, so nothing below a hidden one could count.
    if (!item->isVisible()) return false;
    // The text type is recognised by class name, as its C++ class isn't part of Qt's public
    // interface. An ordinary text has no glyph property, reads as an empty string here and is
    // passed over.
    if (item->inherits("QQuickText") && !item->property("glyph").toString().isEmpty()) return true;
    const QList<QQuickItem*> children = item->childItems();
    // The function hands itself to any_of, which makes this a depth-first search that ends at the
    // first glyph found.
    return std::any_of(children.begin(), children.end(), shows_a_glyph);
}

// Walks the tree from the window and returns the nth match, or null when the item isn't there or
// has too few elements of that role. It doesn't ask whether the element is visible; the caller
// checks that.
QAccessibleInterface* find_element(Shown& w, const Answer& answer) {
    const QQuickItem* under = w.item(answer.under);
    // Goes up only for elements that pass both the role and the place test, because && stops
    // early. For the running step, nth is 1: the first list item compares 0 with 1 and moves on,
    // the second compares 1 with 1 and is returned.
    int seen = 0;
    for (QAccessibleInterface* node : accessible_tree(QAccessible::queryAccessibleInterface(w.window())))
        if (node->role() == answer.role && within(item_of(node), under) && seen++ == answer.nth) return node;
    return nullptr;
}

} // namespace

// Lets the two types be used as test data columns. The macro specialises a Qt template, so it has
// to stand outside the unnamed namespace that holds Said.
Q_DECLARE_METATYPE(Said)
Q_DECLARE_METATYPE(QList<Said>)

class WindowAccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    // Seven views in two languages, fourteen rows. The title is the text that must come first on
    // the page; the lists are names that must be among those found there.
    void the_tree_on_each_page_data() {
        QTest::addColumn<bool>("portuguese");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("root");
        QTest::addColumn<Said>("title");
        QTest::addColumn<QList<Said>>("lists");
        const QList<Said> none;
        struct Page {
            const char* name;
            int page;
            Said title;
            QList<Said> lists;
        };
        // The order must stay that of kPageRoots, since both are read with the same index below.
        // The second entry is the results view with page -1, so from there on an entry's position
        // is one more than its page number.
        const Page pages[] = {
            {"Home", 0, {"Your PC", "Seu PC"}, none},
            {"results", kResultsView, {"Done", "Concluído"}, none},
            {"Startup apps",
             1,
             {"Startup apps", "Aplicativos de inicialização"},
             {{"Startup apps", "Aplicativos de inicialização"}}},
            {"Live monitor",
             2,
             {"Live monitor", "Monitor ao vivo"},
             {{"Using the processor", "Usando o processador"}, {"Using memory", "Usando memória"}}},
            {"Apps & updates",
             3,
             {"Apps & updates", "Apps e atualizações"},
             {{"Updates", "Atualizações"}, {"Popular apps", "Aplicativos populares"}}},
            {"Fix-it tools",
             4,
             {"Fix-it tools", "Ferramentas de reparo"},
             {{"Quick fixes", "Correções rápidas"}, {"Deeper repairs", "Reparos mais profundos"}}},
            {"Advanced settings",
             5,
             {"Advanced settings", "Configurações avançadas"},
             {{"Junk file clean-up", "Limpeza de arquivos desnecessários"}}},
        };
        for (const bool portuguese : {false, true})
            for (int i = 0; i < 7; ++i)
                QTest::addRow("%s, %s", portuguese ? "pt-BR" : "en", pages[i].name)
                    << portuguese << pages[i].page << QString(kPageRoots[i]) << pages[i].title
                    << pages[i].lists;
    }

    // The window names itself; the sidebar comes first: the toggle button, the tab list with the five
    // upper tabs, the Advanced settings tab and the two buttons, the tab of the page on show selected;
    // then the pages and nothing else: no layer, clip or frame of a page answers. Only what the page on
    // show draws is visible, opening with its title and holding its lists; no interactive element is
    // nameless, on that page or any other.
    void the_tree_on_each_page() {
        QFETCH(bool, portuguese);
        QFETCH(int, page);
        QFETCH(QString, root);
        QFETCH(Said, title);
        QFETCH(QList<Said>, lists);
        Shown w(portuguese);
        // Before the window is shown and for each page, not just the one under test, because the
        // checks at the end reach into the hidden pages too.
        fill_the_pages(w.globals);
        QVERIFY(w.show());
        w.show_page(page);

        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(w.window());
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), QString("Kestrune"));
        // Guards the fixed child indices used below: the sidebar takes 0 to 4, and at least one
        // page element must follow.
        QVERIFY(window->childCount() > 5);
        const QList<Said> tabs{{"Home", "Início"},
                               {"Startup apps", "Aplicativos de inicialização"},
                               {"Live monitor", "Monitor ao vivo"},
                               {"Apps & updates", "Apps e atualizações"},
                               {"Fix-it tools", "Ferramentas de reparo"},
                               {"Advanced settings", "Configurações avançadas"}};
        QAccessibleInterface* list = window->child(1);
        QCOMPARE(list->role(), QAccessible::PageTabList);
        QCOMPARE(list->childCount(), 5);
        // Flattens the sidebar into nine entries in tree order: 0 the toggle, 1 to 5 the tabs
        // inside the list, 6 the Advanced settings tab, which stands outside it, 7 the privacy
        // button and 8 the language button.
        QList<QAccessibleInterface*> entries{window->child(0)};
        for (int i = 0; i < 5; ++i)
            entries << list->child(i);
        entries << window->child(2) << window->child(3) << window->child(4);
        // The expected names in the same order as entries: one, six and two make the nine. A new
        // sidebar entry has to go into both lists and shifts the index tests in the loop below.
        const QList<Said> names = QList<Said>{{"Collapse navigation", "Recolher navegação"}} + tabs +
                                  QList<Said>{{"Privacy & license", "Privacidade e licença"},
                                              {"Language: English", "Idioma: Português (Brasil)"}};
        // The language button names the current language and describes the other one, so this text
        // is crossed against the name: English mode offers Portuguese and the other way round.
        const QString language_action =
            Said{"Switch to Português (Brasil)", "Mudar para English"}.in(portuguese);
        for (int i = 0; i < entries.size(); ++i) {
            QAccessibleInterface* entry = entries[i];
            // Page n belongs to entry n + 1, because the toggle comes first. Page 5 selects entry
            // 6, while the results view is clamped to 0 and selects entry 1.
            const bool tab = i >= 1 && i <= 6;
            QCOMPARE(entry->role(), tab ? QAccessible::PageTab : QAccessible::Button);
            QCOMPARE(entry->text(QAccessible::Name), names[i].in(portuguese));
            // Just the language button, entry 8, has a description; the others must answer an
            // empty one.
            QCOMPARE(entry->text(QAccessible::Description), i == 8 ? language_action : QString());
            QCOMPARE(bool(entry->state().selectable), tab);
            // The results view is Home's.
            QCOMPARE(bool(entry->state().selected), tab && i - 1 == std::max(page, 0));
            QVERIFY(!entry->state().disabled);
            QVERIFY(!entry->state().invisible);
            QCOMPARE(actions(entry), QStringList{kPress});
        }

        QQuickItem* shown = w.item(root);
        QList<QAccessibleInterface*> in_shown;
        // From 5 on, past the sidebar, each remaining child of the window must be a page holder or
        // belong to one of the known pages.
        for (int i = 5; i < window->childCount(); ++i) {
            QAccessibleInterface* top = window->child(i);
            // A page's holder, where the program puts the keys, stands beside its page, named by its title.
            if (item_of(top) && item_of(top)->objectName() == "pageHolder") {
                // A holder belongs to no page root, so it is checked for its role and left out
                // before the search for an owner, which would fail on it.
                QCOMPARE(top->role(), QAccessible::Pane);
                continue;
            }
            // Finds the page root that is, or contains, the element's item. Finding none means
            // that something outside the pages, such as a frame or a layer, has become an element.
            const auto owner =
                std::find_if(std::begin(kPageRoots), std::end(kPageRoots),
                             [&](const char* name) { return within(item_of(top), w.item(name)); });
            QVERIFY2(owner != std::end(kPageRoots), qPrintable(describe(top)));
            for (QAccessibleInterface* node : accessible_tree(top)) {
                // The null check is in within, and && keeps isVisible from being called when it
                // fails.
                const bool seen = within(item_of(node), shown) && item_of(node)->isVisible();
                // Checked in both directions: an element drawn on the shown page must not say it
                // is invisible, and one on a hidden page, or hidden on the shown page, must say it
                // is.
                QVERIFY2(bool(node->state().invisible) != seen, qPrintable(describe(node)));
                if (seen) in_shown << node;
            }
        }
        // Has to come before the calls to first(), which need a list that isn't empty.
        QVERIFY(!in_shown.isEmpty());
        QCOMPARE(in_shown.first()->role(), QAccessible::StaticText);
        QCOMPARE(in_shown.first()->text(QAccessible::Name), title.in(portuguese));
        QStringList shown_lists, expected_lists;
        for (QAccessibleInterface* node : in_shown)
            if (node->role() == QAccessible::List) shown_lists << node->text(QAccessible::Name);
        for (const Said& said : lists)
            expected_lists << said.in(portuguese);
        // Asks that the expected lists are there, not that they are the only ones, so a page may
        // show further lists without failing. The message names what was found instead.
        for (const QString& name : expected_lists)
            QVERIFY2(shown_lists.contains(name), qPrintable(name + " among " + shown_lists.join(", ")));

        // Starts again from the window, so the sidebar and the pages not on show are held to the
        // same naming rules.
        for (QAccessibleInterface* node : accessible_tree(window)) {
            if (kInteractive.contains(node->role()))
                QVERIFY2(!node->text(QAccessible::Name).trimmed().isEmpty(), qPrintable(describe(node)));
            // A text says what it shows.
            const QQuickItem* item = item_of(node);
            // Limited to elements backed by a Quick text. The window has no item, and a component
            // that takes the static text role without being a text has no text property to compare
            // with.
            if (node->role() == QAccessible::StaticText && item && item->inherits("QQuickText"))
                QVERIFY2(node->text(QAccessible::Name) == item->property("text").toString(),
                         qPrintable(describe(node)));
        }
    }

    // A part with a space in it gives role and name, one without gives the role alone. The texts
    // left as plain "text" can therefore be reworded without touching this test, but not removed
    // or moved.
    void two_pages_answer_for_their_parts_data() {
        QTest::addColumn<bool>("portuguese");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("root");
        QTest::addColumn<QStringList>("parts");
        const Said fixit_title{"Fix-it tools", "Ferramentas de reparo"};
        const Said fixes{"Quick fixes", "Correções rápidas"};
        const Said repairs{"Deeper repairs", "Reparos mais profundos"};
        const Said advanced_title{"Advanced settings", "Configurações avançadas"};
        const Said junk{"Junk file clean-up", "Limpeza de arquivos desnecessários"};
        const Said option{"Also clean programming caches (npm, pip, Cargo)",
                          "Também limpar caches de programação (npm, pip, Cargo)"};
        const auto fixit = [&](bool pt) {
            return QStringList{"text " + fixit_title.in(pt), "text",
                               "text " + fixes.in(pt),       "list " + fixes.in(pt),
                               "text " + repairs.in(pt),     "list " + repairs.in(pt)};
        };
        // Follows the tree order, a parent before what it holds: the list, its one item, then the
        // explanation and the switch inside that item. The option's text is expected twice, on the
        // row and on its switch.
        const auto advanced = [&](bool pt) {
            return QStringList{"text " + advanced_title.in(pt),
                               "text",
                               "text " + junk.in(pt),
                               "text",
                               "list " + junk.in(pt),
                               "item " + option.in(pt),
                               "text",
                               "switch " + option.in(pt)};
        };
        for (const bool pt : {false, true}) {
            QTest::addRow("%s, Fix-it tools", pt ? "pt-BR" : "en") << pt << 4 << "fixItPage" << fixit(pt);
            QTest::addRow("%s, Advanced settings", pt ? "pt-BR" : "en")
                << pt << 5 << "advancedPage" << advanced(pt);
        }
    }

    // With no rows and no notices: the Fix-it tools page is its header's two texts, each section's
    // heading and its named list; the Advanced settings page its header's texts, the junk clean-up
    // block's two texts and the block, a list of one item, the option row holding its explanation and
    // its switch. A part is given as its role and, for the named ones, its name.
    void two_pages_answer_for_their_parts() {
        QFETCH(bool, portuguese);
        QFETCH(int, page);
        QFETCH(QString, root);
        QFETCH(QStringList, parts);
        Shown w(portuguese);
        // Turns off the two sections so that what remains is the junk clean-up block. Nothing is
        // filled in this test, which leaves the row models as the fresh world has them.
        w.globals.advancedBridge.writeShowIncluded(false);
        w.globals.advancedBridge.writeShowExtra(false);
        QVERIFY(w.show());
        w.show_page(page);
        QStringList answered;
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(w.window());
        for (QAccessibleInterface* node : accessible_tree(window)) {
            // Keeps to the visible elements of the one page; the sidebar and the other pages drop
            // out here.
            if (!within(item_of(node), w.item(root)) || node->state().invisible) continue;
            // The part expected at the same position decides whether the name is recorded. With
            // two parts answered, the third, "text Quick fixes", has a space, so the name is
            // added. Past the end of the list value() gives an empty string, so surplus elements
            // are recorded by role and the comparison below reports them.
            const bool named = parts.value(int(answered.size())).contains(' ');
            answered << role_word(node->role()) + (named ? " " + node->text(QAccessible::Name) : QString());
        }
        QCOMPARE(answered, parts);
    }

    // Six pages and the results view, each with the sidebar wide and collapsed: fourteen rows.
    // Here the names are in page order, so the page number is the index.
    void no_glyph_is_an_element_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("collapsed");
        const char* names[] = {"Home",           "Startup apps", "Live monitor",
                               "Apps & updates", "Fix-it tools", "Advanced settings"};
        for (const bool collapsed : {false, true}) {
            for (int page = 0; page < 6; ++page)
                QTest::addRow("%s, %s", names[page], collapsed ? "collapsed" : "wide") << page << collapsed;
            QTest::addRow("results, %s", collapsed ? "collapsed" : "wide") << kResultsView << collapsed;
        }
    }

    // With every notice, row and outcome a page can show, the icon glyphs among them are no elements: no
    // element lacks a role or is named by a private-use character, and a control that shows only a glyph
    // (the sidebar's entries and toggle collapsed) is named by what it does.
    void no_glyph_is_an_element() {
        QFETCH(int, page);
        QFETCH(bool, collapsed);
        Shown w(false);
        // Rows, result lines, notices and the status message are all written whatever the page,
        // because the loop below walks the whole tree and not just the page on show.
        fill_the_pages(w.globals);
        fill_result_lines(w.globals);
        w.globals.startupBridge.writeShowAdminNotice(true);
        w.globals.fixitBridge.writeShowAdminNotice(true);
        w.globals.advancedBridge.writeShowAdminNotice(true);
        w.globals.homeBridge.writeHasStatusMessage(true);
        w.globals.homeBridge.writeStatusMessageKind(2);
        w.globals.homeBridge.writeStatusMessage("Some steps need administrator permission.");
        // Set before the window is shown, so it first appears in the state under test.
        w.window()->setProperty("sidebarCollapsed", collapsed);
        QVERIFY(w.show());
        w.show_page(page);
        const auto private_use = [](const QString& text) {
            // Works on whole code points. A private-use character beyond the first 65,536 is
            // stored as two surrogates, and looking at each QChar alone would see a surrogate and
            // miss it.
            const QList<uint> points = text.toUcs4();
            return std::any_of(points.begin(), points.end(), [](uint c) {
                return QChar::category(char32_t(c)) == QChar::Other_PrivateUse;
            });
        };
        // Makes sure that there is a glyph on screen to begin with; without one the loop below
        // would pass and prove nothing.
        QVERIFY(shows_a_glyph(w.window()->contentItem()));
        for (QAccessibleInterface* node :
             accessible_tree(QAccessible::queryAccessibleInterface(w.window()))) {
            QVERIFY2(node->role() != QAccessible::NoRole, qPrintable(describe(node)));
            QVERIFY2(!private_use(node->text(QAccessible::Name)), qPrintable(describe(node)));
            // Matters most with the sidebar collapsed, where an entry shows no label that could
            // stand in for a missing name.
            if (kInteractive.contains(node->role()))
                QVERIFY2(!node->text(QAccessible::Name).trimmed().isEmpty(), qPrintable(describe(node)));
        }
    }

    // While a dialog is open every sidebar entry says it is disabled, and says so no more once it closes.
    void an_open_dialog_disables_the_sidebar_entries() {
        Shown w(false);
        QVERIFY(w.show());
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(w.window());
        // Collected once, before the dialog opens, and read again in both states, so the same
        // elements must change their answer.
        QList<QAccessibleInterface*> entries;
        for (QAccessibleInterface* node : accessible_tree(window))
            if (w.item("sidebar")->isAncestorOf(item_of(node)) &&
                (node->role() == QAccessible::PageTab || node->role() == QAccessible::Button))
                entries << node;
        // The toggle, six tabs and two buttons. An exact count, so the loop below can't pass just
        // because too few entries were found.
        QCOMPARE(entries.size(), 9);
        // Open first, then closed, to show that the entries recover. No events are processed
        // between the write and the reading, so the state must follow the flag at once.
        for (const bool open : {true, false}) {
            w.globals.windowBridge.writeModalOpen(open);
            for (QAccessibleInterface* entry : entries)
                QVERIFY2(bool(entry->state().disabled) == open, qPrintable(describe(entry)));
        }
    }

    // Passes the entry's index instead of the entry, which holds a function and would otherwise
    // need registering as a column type. Each entry runs once per language.
    void each_component_answers_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("portuguese");
        for (const bool portuguese : {false, true})
            for (int i = 0; i < answers().size(); ++i)
                QTest::addRow("%s, %s", portuguese ? "pt-BR" : "en", answers()[i].component)
                    << i << portuguese;
    }

    // Each card, row and control found live in the window answers its role, label, description,
    // whether it can be checked and is, whether it is enabled, and offers the actions it takes.
    void each_component_answers() {
        QFETCH(int, row);
        QFETCH(bool, portuguese);
        const Answer& answer = answers()[row];
        Shown w(portuguese);
        QVERIFY(w.show());
        // Fills the window after it is shown, unlike the tree test, so the element has to come up
        // in a live window. show_page follows and processes events, which gives new rows the
        // chance to be created before the search.
        if (answer.fill) answer.fill(w.globals);
        w.show_page(answer.page);
        QAccessibleInterface* element = find_element(w, answer);
        // Stops the test here when nothing matched; the checks below all use the pointer.
        QVERIFY(element);
        // find_element also returns hidden elements, so an element that exists but isn't drawn on
        // this page fails here.
        QVERIFY2(!element->state().invisible, qPrintable(describe(element)));
        QCOMPARE(element->text(QAccessible::Name), answer.name.in(portuguese));
        QCOMPARE(element->text(QAccessible::Description), answer.description.in(portuguese));
        QCOMPARE(bool(element->state().checkable), answer.checkable);
        QCOMPARE(bool(element->state().checked), answer.checked);
        // The state says disabled and the table says enabled, hence the negation. A disabled
        // control must still list its action: the locked switch expects its toggle and the folder
        // button its press.
        QCOMPARE(!element->state().disabled, answer.enabled);
        QCOMPARE(actions(element), answer.actions);
    }
};

// Passes the arguments on to Qt Test, so its usual options work for this suite, and returns its
// result, which is 0 when all tests pass.
int run_window_accessibility_tests(int argc, char** argv) {
    WindowAccessibilityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "window_accessibility_test.moc"

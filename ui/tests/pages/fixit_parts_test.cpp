// The parts of a Fix-it tool card over a row as the bridge writes it: which parts exist for which
// fields and how they stack, the notes' looks and catalogue texts in both languages, the tool
// progress bar's fill, sweep and accessible value, the outcome panel's geometry, focus reports and
// actions, the row divider; and a gallery of a card in each state of a run.

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QDir>
#include <QEasingCurve>
#include <QSignalSpy>
#include <QTest>
#include <QTextOption>

#include <algorithm>
#include <tuple>

#include "bridge/fixit/rows.h"
#include "fixit_bridge_global.h"
#include "support/loaded_window.h"
#include "support/suites.h"
#include "widgets/widget_host.h"

namespace fixit = kes::ui::bridge::fixit;
using kes::i18n::Lang;
using kes::ui::globals::FixToolRowData;

namespace {

// The order is the stacking order: the_parts_stack_in_order walks this list from the top of the
// column down, so a part listed out of place fails there. The divider is left out because the card
// places it, outside the column; each_part_follows_its_field adds it by name.
const QStringList kColumnParts = {"fixToolDescription", "fixToolUndoWarning", "fixToolNoteA",
                                  "fixToolProgress",    "fixToolNoteB",       "fixToolNoteC",
                                  "fixToolNoteD",       "fixToolOutcome"};

// The baseline row for the tests that set their own fields. It carries a title, a progress label
// and a tone, none of which makes a part by itself: the "nothing set" case shows this very row and
// expects the title alone.
FixToolRowData title_only() {
    FixToolRowData row;
    row.title = "Repair Windows system files";
    row.progressLabel = "Repair Windows system files progress";
    row.tone = "good";
    return row;
}

// A card's stand-in: the divider on its top edge and the column 22 px in, as the card places them, with
// a run button right of the column for the gallery.
struct Card {
    // Holds the window and the globals that the QML reads. The bridge callbacks capture this Card,
    // so a Card has to stay where it was built: in a copied or moved one the counters would no
    // longer be those the callbacks raise.
    WidgetHost host;
    // Stays null when the QML doesn't load, so each test checks it first and prints host.error as
    // the reason.
    QQuickItem* card = nullptr;
    int copies = 0;
    int folders = 0;

    // Callbacks and copy note are in place before the window loads, so the first bindings already
    // see them. The QML starts with a plain object that has each field blank or false, which gives
    // the bindings something to read until show() puts a real row in its place.
    explicit Card(qreal width = 600) {
        host.globals.fixitBridge.installCopyDetails([this] { ++copies; });
        host.globals.fixitBridge.installOpenDataFolder([this] { ++folders; });
        host.globals.fixitBridge.writeCopyNote("Stays on this PC until you paste it somewhere");
        // One arg() call fills both %1 marks. At the default 600 the window is 640 wide and the
        // card runs from 20 to 620, a 20 px margin on each side. The column gets what is left of
        // the card after 22 px at each edge, a 16 px gap and the run button, so a longer action
        // label narrows the column.
        const QString qml = QString(R"(import QtQuick
import Kestrune
Window {
 width: %1 + 40; height: 520; color: "#0f1419"
 Rectangle {
  objectName: "card"; x: 20; y: 20; width: %1; height: Math.max(64, texts.height + 20)
  color: "#1b2026"
  property var row: ({title: "", description: "", undoWarning: "", status: "", step: "", result: "",
                       tone: "", details: "", progress: 0, showProgress: false, progressIndeterminate: false,
                       progressLabel: "", showOutcome: false, showDivider: false, actionLabel: "", canRun: false})
  FixToolDivider { objectName: "fixToolDivider"; row: parent.row; cardWidth: parent.width }
  FixToolCardColumn {
   id: texts; objectName: "fixToolColumn"; row: parent.row
   x: 22; y: 10; width: parent.width - 44 - 16 - run.width
  }
  ActionButton {
   id: run; objectName: "runButton"; x: parent.width - 22 - width; y: 10
   text: parent.row.actionLabel; enabled: parent.row.canRun
  }
 }
})")
                                .arg(width);
        if (host.show_window(qml)) card = host.part("card");
    }

    // Replaces the whole row with a copy, so parts of an earlier row go when their fields are
    // blank in the new one, and later changes to the caller's row don't reach the card until it is
    // shown again.
    void show(const FixToolRowData& row) {
        card->setProperty("row", QVariant::fromValue(row));
        settle();
    }
    // Grabbing renders a frame, and that makes the scene graph polish its items, which is when
    // text and stacked parts get their final geometry. The picture itself is thrown away. Without
    // this step a test could read heights and positions from before the row changed.
    void settle() const { (void)host.window->grabWindow(); }
    QQuickItem* column() const { return host.part("fixToolColumn"); }
    QQuickItem* part(const QString& name) const { return host.part(name); }
    // A part exists while its loader holds an item.
    bool exists(const QString& name) const {
        // isVisible() takes the ancestors into account, so a hidden card would make its parts
        // count as absent too. A name the scene doesn't know also gives false, which means a
        // misspelt name can pass a check that a part is absent.
        QQuickItem* loader = part(name);
        return loader && loader->isVisible() && loader->property("item").value<QQuickItem*>();
    }
    // Gives the item inside a loader, where part() gives the loader. The name has to be one the
    // scene has, since the loader isn't checked here; the result is null while the loader is
    // empty.
    QQuickItem* item(const QString& name) const { return part(name)->property("item").value<QQuickItem*>(); }
};

// The font is read by property name because the text items are made by QML and reach the test as
// bare QQuickItem pointers.
QFont font_of(const QQuickItem* text) {
    return text->property("font").value<QFont>();
}

QString accessible_text(QQuickItem* item, QAccessible::Text kind) {
    QAccessibleInterface* it = QAccessible::queryAccessibleInterface(item);
    return it ? it->text(kind) : "<none>";
}

// The system-file repair's row in a state of a run, as the bridge writes it.
FixToolRowData repair_row(const QString& state, Lang lang) {
    // The flag is whether the program has administrator rights, so "locked" is the one state built
    // without them. "idle" matches none of the branches below and keeps the cell as new_cell made
    // it.
    fixit::FixitCell cell = fixit::new_cell(state != "locked");
    const std::size_t index = *fixit::find_tool(cell, "sfc");
    // A reference into the cell: the edits below have to land in the cell itself, because
    // tool_rows reads them from there at the end. Nothing may add or remove rows while it is in
    // use.
    fixit::FixToolEntry& entry = cell.rows[index];
    // Covers both running states. The cell's running_tool and the entry's own running flag are set
    // together so that the two agree on which tool runs.
    if (state.startsWith("running")) {
        cell.running_tool = index;
        entry.running = true;
        entry.status = kes::i18n::Msg::text("Starting…");
        entry.indeterminate = state == "running-indeterminate";
        // "running-42" gets 0.42, a bar at 42%; the indeterminate run has no figure to show, so
        // its progress stays at 0.
        entry.progress = entry.indeterminate ? 0.0 : 0.42;
    }
    if (state == "done-good")
        entry.result = kes::repair::RepairOutcome{
            kes::i18n::Msg::text("No problems found."), {}, false, kes::repair::RepairTone::Good};
    // A failed run needs both the result and the failed flag. The gallery expects the outcome
    // panel in this state and not after "done-good", where the flag is left alone.
    if (state == "done-bad") {
        entry.result = fixit::failure_result("The repair service stopped answering.");
        entry.failed = true;
    }
    // The repair is in the group that tool_rows gives for false. The find below is dereferenced
    // unchecked, so the id has to be there, and the row is returned by value because the list ends
    // with this function.
    const QList<FixToolRowData> rows = fixit::tool_rows(cell, false, lang);
    return *std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.id == "sfc"; });
}

} // namespace

// Qt Test runs each private slot as a test, once for every row of the slot named after it with
// _data. A failed QVERIFY or QCOMPARE returns from the slot at once. Each test builds its own Card
// or WidgetHost, so language, animation setting and counters don't carry over from one to the
// next.
class FixitPartsTest : public QObject {
    Q_OBJECT

private slots:
    // The field column holds a property name of FixToolRowData, and an empty one leaves the
    // baseline row as it is. The parts column lists all that may appear, so a case fails on a part
    // too many as well as on one too few.
    void each_part_follows_its_field_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("nothing set") << "" << QVariant() << QStringList{};
        QTest::newRow("divider") << "showDivider" << QVariant(true) << QStringList{"fixToolDivider"};
        QTest::newRow("description") << "description" << QVariant("Use this when…")
                                     << QStringList{"fixToolDescription"};
        QTest::newRow("undo warning")
            << "undoWarning" << QVariant("Can't be undone.") << QStringList{"fixToolUndoWarning"};
        // A single space is still a text, so the note has to exist: the part depends on whether
        // the field is empty, not on whether it shows any ink. The line feed in the details case
        // below checks the same rule.
        QTest::newRow("standing note of one space")
            << "status" << QVariant(" ") << QStringList{"fixToolNoteA"};
        QTest::newRow("progress") << "showProgress" << QVariant(true) << QStringList{"fixToolProgress"};
        QTest::newRow("step") << "step" << QVariant("Starting…") << QStringList{"fixToolNoteB"};
        QTest::newRow("result") << "result" << QVariant("No problems found.") << QStringList{"fixToolNoteC"};
        QTest::newRow("details of a line feed") << "details" << QVariant("\n") << QStringList{"fixToolNoteD"};
        QTest::newRow("outcome") << "showOutcome" << QVariant(true) << QStringList{"fixToolOutcome"};
    }

    // Only the part of the field set is made; with it the column is the title, 1 px and the part.
    void each_part_follows_its_field() {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QStringList, parts);
        Card card;
        QVERIFY2(card.card, qPrintable(card.host.error));
        FixToolRowData row = title_only();
        if (!field.isEmpty()) {
            // The field is known only by name, so it is written through the meta-object into a
            // copy held by the variant, and the copy is then taken back as the row. An unknown
            // name gives an invalid property whose write returns false, so a typo in the table
            // fails here instead of testing an unchanged row.
            QVariant gadget = QVariant::fromValue(row);
            const QMetaObject& meta = FixToolRowData::staticMetaObject;
            QVERIFY(
                meta.property(meta.indexOfProperty(qPrintable(field))).writeOnGadget(gadget.data(), value));
            row = gadget.value<FixToolRowData>();
        }
        card.show(row);
        for (const QString& name : kColumnParts + QStringList{"fixToolDivider"})
            QCOMPARE(card.exists(name), parts.contains(name));
        const qreal title = card.part("fixToolTitle")->height();
        // The divider exists outside the column, so its case expects the column to be no higher
        // than the title. The emptiness check comes first because parts[0] on an empty list is out
        // of bounds.
        const bool in_column = !parts.isEmpty() && parts[0] != "fixToolDivider";
        // The 1 px gap belongs to a part that exists: with a title 20 high and a part 16 high the
        // column would be 37, and with no part it would be 20, not 21.
        const qreal expected = in_column ? title + 1 + card.part(parts[0])->height() : title;
        QCOMPARE(card.column()->height(), expected);
        if (in_column) QCOMPARE(card.part(parts[0])->y(), title + 1);
    }

    // Every part at once stacks in its order, each 1 px under the one before and as wide as the column.
    void the_parts_stack_in_order() {
        Card card;
        QVERIFY2(card.card, qPrintable(card.host.error));
        FixToolRowData row = title_only();
        row.description = "Use this when Windows shows errors, crashes or its built-in apps won't open.";
        row.undoWarning = "Can't be undone.";
        row.status = "Needs administrator — use “Reopen as administrator” at the top.";
        row.showProgress = true;
        row.step = "Checking system files…";
        row.result = "Something went wrong, so the repair stopped.";
        row.tone = "bad";
        row.details = "The service didn't answer.\nCode 5";
        row.showOutcome = true;
        card.show(row);
        // y is where the next part should start. Each turn of the loop moves it by the part's
        // height and the 1 px gap, so a wrong height or gap shows up at the first part below it.
        qreal y = card.part("fixToolTitle")->height() + 1;
        for (const QString& name : kColumnParts) {
            QVERIFY2(card.exists(name), qPrintable(name));
            QQuickItem* part = card.part(name);
            QCOMPARE(part->y(), y);
            QCOMPARE(part->width(), card.column()->width());
            // The loader and the item in it are both measured, because a loader of the right width
            // says nothing by itself about the width its text wraps in.
            QCOMPARE(card.item(name)->width(), card.column()->width());
            y += part->height() + 1;
        }
        // The loop adds a gap after the last part too. The column has none there, hence the 1 px
        // taken off.
        QCOMPARE(card.column()->height(), y - 1);
        QCOMPARE(card.part("fixToolProgress")->height(), 10.0);
        QQuickItem* bar = card.part("toolProgressBar");
        // The bar's rectangle is in its parent's coordinates: it starts 4 px down and is 4 px
        // high, and so ends at 8 within a part 10 px high.
        QCOMPARE(QRectF(bar->x(), bar->y(), bar->width(), bar->height()),
                 QRectF(0, 4, card.column()->width(), 4));
        // Two detail lines are two 12 px lines.
        QQuickItem* details = card.item("fixToolNoteD");
        QCOMPARE(details->property("lineCount").toInt(), 2);

        // Clearing the fields drops the parts and their gaps.
        card.show(title_only());
        for (const QString& name : kColumnParts)
            QVERIFY2(!card.exists(name), qPrintable(name));
        QCOMPARE(card.column()->height(), card.part("fixToolTitle")->height());
    }

    // The tone colours the result and makes it heavier, 600 instead of 400. It has to match
    // exactly: "Good" with a capital falls back to the plain look, just as an empty tone does.
    void notes_take_their_looks_data() {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("weight");
        QTest::addColumn<QString>("colour");
        QTest::newRow("description") << "fixToolDescription"
                                     << "" << 13 << 400 << "#bdc8d5";
        QTest::newRow("standing note") << "fixToolNoteA"
                                       << "" << 12 << 400 << "#bdc8d5";
        QTest::newRow("step") << "fixToolNoteB"
                              << "" << 14 << 400 << "#bdc8d5";
        QTest::newRow("result good") << "fixToolNoteC"
                                     << "good" << 14 << 600 << "#90d6a2";
        QTest::newRow("result warn") << "fixToolNoteC"
                                     << "warn" << 14 << 600 << "#eebf73";
        QTest::newRow("result bad") << "fixToolNoteC"
                                    << "bad" << 14 << 600 << "#ffb3b0";
        QTest::newRow("result without tone") << "fixToolNoteC"
                                             << "" << 14 << 400 << "#bdc8d5";
        QTest::newRow("result of another tone") << "fixToolNoteC"
                                                << "Good" << 14 << 400 << "#bdc8d5";
        QTest::newRow("details") << "fixToolNoteD"
                                 << "" << 12 << 400 << "#bdc8d5";
        QTest::newRow("undo warning") << "undoWarningNote"
                                      << "" << 12 << 400 << "#bdc8d5";
    }

    void notes_take_their_looks() {
        QFETCH(QString, part);
        QFETCH(QString, tone);
        QFETCH(int, size);
        QFETCH(int, weight);
        QFETCH(QString, colour);
        Card card;
        QVERIFY2(card.card, qPrintable(card.host.error));
        // Each note's field is filled in every case, so whichever part the case names is there;
        // the tone is the one thing that varies between rows.
        FixToolRowData row = title_only();
        row.description = "Use this to get back the space taken by files you've deleted.";
        row.undoWarning = "Can't be undone.";
        row.status = "The Recycle Bin is empty.";
        row.step = "Emptying the Recycle Bin…";
        row.result = "Recycle Bin emptied. 2 GB freed.";
        row.tone = tone;
        row.details = "12 items removed";
        card.show(row);
        // Names that start with "fixTool" are loaders, so the text is the item inside. The undo
        // warning's loader holds a glyph and a text, and the text has a name of its own, so it is
        // looked up directly.
        QQuickItem* note = part.startsWith("fixTool") ? card.item(part) : card.part(part);
        QVERIFY(note);
        QCOMPARE(font_of(note).pixelSize(), size);
        QCOMPARE(font_of(note).weight(), weight);
        QCOMPARE(font_of(note).family(), card.host.globals.typography.textFamily());
        QCOMPARE(note->property("color").value<QColor>(), QColor(colour));
        QCOMPARE(note->property("wrapMode").toInt(), int(QTextOption::WordWrap));
        // Screen readers get the text as it is shown, under the static text role, and the note is
        // no Tab stop, so Tab goes straight on to the buttons.
        QCOMPARE(accessible_text(note, QAccessible::Name), note->property("text").toString());
        QAccessibleInterface* it = QAccessible::queryAccessibleInterface(note);
        QCOMPARE(it->role(), QAccessible::StaticText);
        QVERIFY(!note->activeFocusOnTab());
    }

    // The warning glyph keeps its 14 px box as high as the wrapped warning, and the text starts at 20.
    void the_undo_warning_wraps_beside_its_glyph() {
        // At 260 the column has 260 - 44 - 16 = 200 px less the run button's width, narrow enough
        // for the warning to wrap.
        Card card(260);
        QVERIFY2(card.card, qPrintable(card.host.error));
        FixToolRowData row = title_only();
        row.undoWarning = "Não pode ser desfeito, nem depois de reiniciar o computador.";
        card.show(row);
        QQuickItem* glyph = card.part("undoWarningGlyph");
        QQuickItem* note = card.part("undoWarningNote");
        // Guards the checks below: on one line, a glyph box of fixed height could match the note's
        // height by chance.
        QVERIFY(note->property("lineCount").toInt() > 1);
        QCOMPARE(QRectF(glyph->x(), glyph->y(), glyph->width(), glyph->height()),
                 QRectF(0, 0, 14, note->height()));
        QCOMPARE(note->x(), 20.0);
        // The text begins at 20, which is the 14 px glyph box and a 6 px gap, and takes all the
        // width that remains.
        QCOMPARE(note->width(), card.column()->width() - 20);
        QCOMPARE(card.part("fixToolUndoWarning")->height(), note->height());
        QCOMPARE(glyph->property("size").toInt(), 12);
        QCOMPARE(glyph->property("color").value<QColor>(), QColor("#eebf73"));
        // With the box as high as the note, centring puts the glyph at the middle of the wrapped
        // text and not beside its first line.
        QCOMPARE(glyph->property("verticalAlignment").toInt(), int(Qt::AlignVCenter));
        // Decoration: the warning's text says it all.
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(card.host.window.get());
        // Walks the accessible nodes of the whole window, so the glyph would be found under
        // whatever parent it might be exposed.
        for (QAccessibleInterface* node : accessible_tree(window))
            QVERIFY(node->object() != glyph);
    }

    void the_notes_show_the_catalogue_texts_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("standing");
        const QString admin_en = "Needs administrator — use “Reopen as administrator” at the top.";
        const QString admin_pt = "Precisa de administrador — use “Reabrir como administrador” no topo.";
        // Each case lists the id, the English description and standing note, then the Portuguese
        // pair. An empty standing note means that the tool shows none even without administrator
        // rights.
        const QList<QStringList> cases = {
            {"explorer", "Use this when the taskbar, Start menu or desktop is frozen or not responding.", "",
             "Use quando a barra de tarefas, o menu Iniciar ou a área de trabalho travar ou não responder.",
             ""},
            {"icons", "Use this when icons look blank, generic or show the wrong picture.", "",
             "Use quando os ícones aparecerem em branco, genéricos ou com a imagem errada.", ""},
            {"gpu",
             "Use this when the screen flickers, shows glitches or goes black while the PC is still on.", "",
             "Use quando a tela piscar, mostrar falhas ou ficar preta com o PC ainda ligado.", ""},
            {"memory", "Use this when the PC feels slow after having lots of apps open.", "",
             "Use quando o PC ficar lento depois de muitos aplicativos abertos.", ""},
            {"bin", "Use this to get back the space taken by files you've deleted.", "",
             "Use para recuperar o espaço ocupado por arquivos que você excluiu.", ""},
            {"internet", "Use this when websites won't load but other devices on the same network work fine.",
             admin_en,
             "Use quando os sites não carregarem, mas outros aparelhos na mesma rede funcionarem bem.",
             admin_pt},
            {"sfc", "Use this when Windows shows errors, crashes or its built-in apps won't open.", admin_en,
             "Use quando o Windows mostrar erros, travar ou os aplicativos dele não abrirem.", admin_pt},
            {"memtest",
             "Use this when the PC freezes, restarts by itself or shows blue screens for no clear reason.",
             "", "Use quando o PC trava, reinicia sozinho ou mostra telas azuis sem motivo claro.", ""},
        };
        // Two rows come from each case, so the 8 tools make 16. The language goes in as a number,
        // 0 for English and 1 for Portuguese, which the test turns back into a Lang.
        for (const QStringList& c : cases) {
            QTest::newRow(qPrintable("en " + c[0])) << 0 << c[0] << c[1] << c[2];
            QTest::newRow(qPrintable("pt-BR " + c[0])) << 1 << c[0] << c[3] << c[4];
        }
    }

    // The rows the bridge makes for a program without administrator rights, shown by the column.
    void the_notes_show_the_catalogue_texts() {
        QFETCH(int, language);
        QFETCH(QString, id);
        QFETCH(QString, description);
        QFETCH(QString, standing);
        const Lang lang = language == 1 ? Lang::PtBr : Lang::En;
        const fixit::FixitCell cell = fixit::new_cell(false);
        // The bridge gives the tools in two groups chosen by the flag. The table doesn't say which
        // group an id is in, so both are joined before the search.
        QList<FixToolRowData> rows = fixit::tool_rows(cell, true, lang) + fixit::tool_rows(cell, false, lang);
        const auto found = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.id == id; });
        QVERIFY(found != rows.end());
        Card card;
        QVERIFY2(card.card, qPrintable(card.host.error));
        card.show(*found);
        QCOMPARE(card.item("fixToolDescription")->property("text").toString(), description);
        // Checked in both directions: a tool that needs no administrator rights must not make an
        // empty note, which would still cost the column its 1 px gap.
        QCOMPARE(card.exists("fixToolNoteA"), !standing.isEmpty());
        if (!standing.isEmpty()) QCOMPARE(card.item("fixToolNoteA")->property("text").toString(), standing);
        // No tool has run in a new cell, so nothing that reports on a run may exist yet.
        for (const QString name : {"fixToolNoteB", "fixToolNoteC", "fixToolNoteD", "fixToolOutcome"})
            QVERIFY2(!card.exists(name), qPrintable(name));
        // With administrator rights the note goes.
        const fixit::FixitCell elevated = fixit::new_cell(true);
        // Assigning to rows leaves the iterator found above invalid, so the row is searched for
        // again by its id. This relies on the elevated cell offering the same tools.
        rows = fixit::tool_rows(elevated, true, lang) + fixit::tool_rows(elevated, false, lang);
        card.show(*std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.id == id; }));
        QVERIFY(!card.exists("fixToolNoteA"));
    }

    // The fill keeps the exact share while the reading is rounded to a whole percentage: 0.424
    // reads "42%", but fills 84.8 px of a 200 px bar.
    void the_bar_reads_its_value_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("reads");
        QTest::addColumn<double>("fill");
        QTest::newRow("nothing done") << 0.0 << "0%" << 0.0;
        QTest::newRow("0.424") << 0.424 << "42%" << 0.424;
        QTest::newRow("0.45") << 0.45 << "45%" << 0.45;
        // 0.125 is exact in binary, so 12.5 is a true half and really tests the direction of
        // rounding. A value such as 0.145 could fall to either side through its representation
        // alone.
        QTest::newRow("a half rounds away from zero") << 0.125 << "13%" << 0.125;
        QTest::newRow("just under a half") << 0.124 << "12%" << 0.124;
        QTest::newRow("all done") << 1.0 << "100%" << 1.0;
        QTest::newRow("above the end reads the end") << 1.5 << "100%" << 1.0;
        QTest::newRow("below the start reads the start") << -0.2 << "0%" << 0.0;
        // Not-a-number compares false with everything, so a clamp built on comparisons alone can
        // let it through. It has to read and fill as 0.
        QTest::newRow("not a number") << qQNaN() << "0%" << 0.0;
    }

    void the_bar_reads_its_value() {
        QFETCH(double, value);
        QFETCH(QString, reads);
        QFETCH(double, fill);
        WidgetHost host;
        QQuickItem* bar =
            host.load("ToolProgressBar", "width: 200; label: \"Repair Windows system files progress\"");
        QVERIFY2(bar, qPrintable(host.error));
        // The interface is fetched before the value is set and used again after the mode changes,
        // so the checks also show that it follows the bar instead of keeping its first reading.
        QAccessibleInterface* it = host.accessible();
        bar->setProperty("value", value);
        QCOMPARE(it->role(), QAccessible::ProgressBar);
        QCOMPARE(it->text(QAccessible::Name), QString("Repair Windows system files progress"));
        QCOMPARE(it->text(QAccessible::Value), reads);
        QAccessibleValueInterface* range = it->valueInterface();
        QVERIFY(range);
        QCOMPARE(range->minimumValue().toInt(), 0);
        QCOMPARE(range->maximumValue().toInt(), 100);
        // The number a screen reader's bridge is given, as it converts it.
        const double figure = reads.chopped(1).toDouble();
        QCOMPARE(range->currentValue().toDouble(), figure);
        QQuickItem* fillRect = host.part("progressFill");
        QCOMPARE(fillRect->x(), 0.0);
        // The width can be compared straight away because the host starts with animations off, as
        // the sweep's stopped timer shows in the_sweep_steps_and_wraps. With them on, the fill
        // would still be sliding.
        QCOMPARE(fillRect->width(), fill * 200);
        QCOMPARE(fillRect->height(), 4.0);
        QCOMPARE(bar->height(), 4.0);
        QCOMPARE(bar->property("radius").toReal(), 2.0);
        QCOMPARE(fillRect->property("radius").toReal(), 2.0);
        QCOMPARE(host.colour("subject"), QColor("#31353a"));
        QCOMPARE(host.colour("progressFill"), QColor("#6bd3ff"));
        // The sweep takes the segment beyond both ends of the bar, so without the clip it would be
        // drawn outside the track.
        QVERIFY(host.part("progressClip")->clip());

        // Indeterminate: no value, a segment three tenths wide where the sweep stands.
        bar->setProperty("indeterminate", true);
        // An empty text and an invalid variant both say that there is no figure; a 0 would be read
        // out as no progress. The value set earlier is still in the bar but must not show through.
        QCOMPARE(it->text(QAccessible::Value), QString());
        QVERIFY(!range->currentValue().isValid());
        // On a 200 px bar the segment starts at 70 and is 60 wide.
        QCOMPARE(fillRect->x(), 0.35 * 200);
        QCOMPARE(fillRect->width(), 0.3 * 200);
    }

    // 0.02 a tick from 0.35, wrapping past 1.3 to -0.3; standing still, and keeping its place, while the
    // bar is determinate or animations are off.
    void the_sweep_steps_and_wraps() {
        WidgetHost host;
        QQuickItem* bar = host.load("ToolProgressBar", "width: 300; indeterminate: true");
        QVERIFY2(bar, qPrintable(host.error));
        QObject* timer = bar->findChild<QObject*>("sweepTimer");
        QVERIFY(timer);
        QCOMPARE(timer->property("interval").toInt(), 40);
        QCOMPARE(timer->property("repeat").toBool(), true);
        // The bar is indeterminate already, so what holds the timer back here is the animation
        // setting alone.
        QCOMPARE(timer->property("running").toBool(), false);
        // No event loop runs from here on, so the only ticks are the test's own.
        host.globals.motion.writeAnimationsEnabled(true);
        QCOMPARE(timer->property("running").toBool(), true);
        auto phase = [&] { return bar->property("sweepPhase").toDouble(); };
        auto tick = [&](int times) {
            // Emitting the signal runs the timer's handler without waiting the 40 ms, so the
            // number of steps is exact.
            for (int i = 0; i < times; ++i)
                QMetaObject::invokeMethod(timer, "triggered");
        };
        QCOMPARE(phase(), 0.35);
        tick(1);
        QCOMPARE(phase(), 0.37);
        // 46 steps of 0.02 add 0.92 to 0.37. The next tick still goes on from 1.29 to 1.31, and
        // the one after it wraps, so the phase can stand one step beyond 1.3.
        tick(46);
        QCOMPARE(phase(), 1.29);
        tick(1);
        QCOMPARE(phase(), 1.31);
        tick(1);
        QCOMPARE(phase(), -0.3);
        // A whole pass from -0.3 to 1.3 is 1.6, or 80 steps. On this 300 px bar it begins at -90,
        // where the 90 px segment ends exactly at the left edge, and finishes at 390, past the
        // right one, so the wrap happens out of sight.
        tick(80);
        QCOMPARE(phase(), 1.3);
        QCOMPARE(host.part("progressFill")->x(), 1.3 * 300);
        tick(1);
        QCOMPARE(phase(), -0.3);
        // Ten steps leave the phase at -0.1, a place that is neither the start nor the wrap point,
        // so a reset in any of the states below would be noticed.
        tick(10);
        QCOMPARE(phase(), -0.1);

        // The order matters, since each state is entered from the one before it. The timer should
        // run only when the bar is indeterminate and animations are on; every other pairing stops
        // it.
        const struct {
            const char* what;
            bool indeterminate;
            bool animations;
            bool runs;
        } states[] = {{"animations off", true, false, false},
                      {"animations back on", true, true, true},
                      {"determinate", false, true, false},
                      {"determinate, animations off", false, false, false},
                      {"indeterminate again", true, true, true}};
        for (const auto& s : states) {
            bar->setProperty("indeterminate", s.indeterminate);
            host.globals.motion.writeAnimationsEnabled(s.animations);
            QVERIFY2(timer->property("running").toBool() == s.runs, s.what);
            // qFuzzyCompare allows a relative error, which shrinks to nothing near zero. Adding 1
            // to both sides keeps the tolerance at a useful size.
            QVERIFY2(qFuzzyCompare(phase() + 1, -0.1 + 1), s.what);
        }
    }

    // The fill slides over 300 ms with animations on and jumps with them off; the accessible value and
    // a change of mode never wait.
    void the_fill_slides_but_its_reading_does_not() {
        WidgetHost host;
        // Switched on before the bar loads, so the change to 0.42 below is the first thing that
        // slides.
        host.globals.motion.writeAnimationsEnabled(true);
        QQuickItem* bar = host.load("ToolProgressBar", "width: 200");
        QVERIFY2(bar, qPrintable(host.error));
        QObject* animation = bar->property("fillAnimation").value<QObject*>();
        QVERIFY(animation);
        QCOMPARE(animation->property("duration").toInt(), 300);
        QCOMPARE(animation->property("easing").value<QEasingCurve>().type(), QEasingCurve::Linear);
        bar->setProperty("value", 0.42);
        // Read before any event is processed: a screen reader gets the new figure at once while
        // the fill is still on its way to 84 px.
        QCOMPARE(host.accessible()->text(QAccessible::Value), QString("42%"));
        QVERIFY(animation->property("running").toBool());
        QVERIFY(host.part("progressFill")->width() < 0.42 * 200);
        // This runs the event loop until the slide arrives. The checks above must come before it,
        // as they depend on the animation having only just begun.
        QTRY_COMPARE(host.part("progressFill")->width(), 0.42 * 200);

        bar->setProperty("indeterminate", true);
        // Changes of mode are compared without waiting. Coming back to determinate has to restore
        // 84 px directly, not slide there from the segment's 60.
        QCOMPARE(host.part("progressFill")->width(), 0.3 * 200);
        bar->setProperty("indeterminate", false);
        QCOMPARE(host.part("progressFill")->width(), 0.42 * 200);

        host.globals.motion.writeAnimationsEnabled(false);
        // With a duration of 0 the same animation ends as soon as it starts, so the next value has
        // to show its full width on the very next line.
        QCOMPARE(animation->property("duration").toInt(), 0);
        bar->setProperty("value", 0.9);
        QCOMPARE(host.part("progressFill")->width(), 0.9 * 200);
    }

    // The height column is a piece of QML added to the panel's properties; empty leaves the panel
    // its own height. Both y columns are measured from the box that starts 4 px below the panel's
    // top.
    void the_outcome_panel_places_its_row_data() {
        QTest::addColumn<QString>("height");
        QTest::addColumn<double>("panel");
        QTest::addColumn<double>("copyY");
        QTest::addColumn<double>("folderY");
        // The 44 are the 4 px on top and the 40 px folder button. The 36 px copy button is centred
        // in those 40, so it starts at 2.
        QTest::newRow("its own height with an empty note") << "" << 44.0 << 2.0 << 0.0;
        // The box is 80 high, which puts the buttons at (80 - 36) / 2 = 22 and (80 - 40) / 2 = 20.
        QTest::newRow("taller: both centred") << "height: 84" << 84.0 << 22.0 << 20.0;
        // Centring in a 26 px box would give -5 and -7. Both are held at 0, so the buttons stick
        // out at the bottom and don't climb over what is above.
        QTest::newRow("lower: both at the top of the box") << "height: 30" << 30.0 << 0.0 << 0.0;
    }

    void the_outcome_panel_places_its_row() {
        QFETCH(QString, height);
        QFETCH(double, panel);
        QFETCH(double, copyY);
        QFETCH(double, folderY);
        WidgetHost host;
        QQuickItem* subject = host.load("OutcomePanel", "width: 600; " + height, QSize(700, 160));
        QVERIFY2(subject, qPrintable(host.error));
        QCOMPARE(subject->height(), panel);
        QQuickItem* copy = host.part("copyDetailsButton");
        QQuickItem* folder = host.part("openLogFolderButton");
        QQuickItem* note = host.part("outcomeNote");
        // Mapped to the panel because the buttons' own x and y depend on the items they are nested
        // in. The 4 is the space above the box.
        QCOMPARE(copy->mapToItem(subject, QPointF(0, 0)), QPointF(0, 4 + copyY));
        QCOMPARE(copy->height(), 36.0);
        QCOMPARE(folder->mapToItem(subject, QPointF(0, 0)), QPointF(copy->width() + 12, 4 + folderY));
        QCOMPARE(folder->height(), 40.0);
        QVERIFY(folder->width() >= 48);
        // The buttons are as wide as their texts need, so the note's place is worked out from
        // their actual widths: two buttons, each followed by 12 px, and the note takes the rest of
        // the 600.
        const qreal note_x = copy->width() + 12 + folder->width() + 12;
        QCOMPARE(QRectF(note->x(), note->y(), note->width(), note->height()),
                 QRectF(note_x, 4, 600 - note_x, panel - 4));
        QCOMPARE(note->property("verticalAlignment").toInt(), int(Qt::AlignVCenter));
        QCOMPARE(font_of(note).pixelSize(), 12);
        QCOMPARE(note->property("color").value<QColor>(), QColor("#bdc8d5"));
    }

    // A long note wraps in what the buttons leave and the panel grows; the buttons stay centred.
    void a_long_note_wraps_and_the_panel_grows() {
        WidgetHost host;
        QQuickItem* subject = host.load(
            "OutcomePanel", "width: 420; note: \"Copiado. Fica neste PC até você colar em algum lugar.\"",
            QSize(520, 200));
        QVERIFY2(subject, qPrintable(host.error));
        QQuickItem* note = host.part("outcomeNote");
        // Makes sure that the note really is several lines long, so that its height and not the
        // buttons' sets the panel's height below.
        QVERIFY(note->property("lineCount").toInt() > 2);
        QCOMPARE(subject->height(), 4 + note->implicitHeight());
        QQuickItem* folder = host.part("openLogFolderButton");
        QCOMPARE(folder->mapToItem(subject, QPointF(0, 0)).y(), 4 + (subject->height() - 4 - 40) / 2);
    }

    // Tab onto each button reports it once with its own height; a click reports nothing; each action
    // reaches the bridge once, by pointer, by key and by the accessible default action.
    void the_outcome_panel_reports_focus_and_acts_once() {
        Card card;
        QVERIFY2(card.card, qPrintable(card.host.error));
        FixToolRowData row = title_only();
        row.result = "Something went wrong, so the repair stopped.";
        row.tone = "bad";
        row.details = "Access denied";
        // The outcome panel supplies the two buttons under test. canRun enables the run button as
        // well, which gives the third Tab below somewhere to go.
        row.showOutcome = true;
        row.actionLabel = "Start repair";
        row.canRun = true;
        card.show(row);
        QQuickItem* copy = card.part("copyDetailsButton");
        QQuickItem* folder = card.part("openLogFolderButton");
        // The signal is declared in QML and has no C++ member to point at, so the spy is given its
        // signature as text.
        QSignalSpy reveal(card.column(), SIGNAL(bringIntoView(double, double)));
        // Key events move the focus only in an active window, so the test waits for the activation
        // before the first Tab.
        card.host.window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(card.host.window.get()));
        QTest::keyClick(card.host.window.get(), Qt::Key_Tab);
        QTRY_VERIFY(copy->property("showFocus").toBool());
        QCOMPARE(reveal.size(), 1);
        // The report carries the button's top in scene coordinates and its height, which is what a
        // scrolling page needs to bring the button into view.
        QCOMPARE(reveal[0][0].toReal(), copy->mapToScene(QPointF(0, 0)).y());
        QCOMPARE(reveal[0][1].toReal(), 36.0);
        QTest::keyClick(card.host.window.get(), Qt::Key_Tab);
        QTRY_VERIFY(folder->property("showFocus").toBool());
        QCOMPARE(reveal.size(), 2);
        QCOMPARE(reveal[1][0].toReal(), folder->mapToScene(QPointF(0, 0)).y());
        QCOMPARE(reveal[1][1].toReal(), 40.0);
        // The folder button has the focus from the Tab before, so Space must open the folder and
        // leave the copy count alone.
        QTest::keyClick(card.host.window.get(), Qt::Key_Space);
        QCOMPARE(card.folders, 1);
        QCOMPARE(card.copies, 0);
        // Tabbing away reports nothing.
        QTest::keyClick(card.host.window.get(), Qt::Key_Tab);
        QCOMPARE(reveal.size(), 2);

        // Mouse events take window positions, so the button's middle is mapped to the scene first.
        const auto centre = [](QQuickItem* it) {
            return it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint();
        };
        QTest::mouseClick(card.host.window.get(), Qt::LeftButton, {}, centre(copy));
        QCOMPARE(card.copies, 1);
        QTest::mouseClick(card.host.window.get(), Qt::LeftButton, {}, centre(folder));
        QCOMPARE(card.folders, 2);
        // Still the two reports from the Tab key: clicking a button, which the pointer has already
        // reached, must not make the page scroll.
        QCOMPARE(reveal.size(), 2);

        // The expected counts include the earlier presses: copy had one click, so it reaches 2;
        // the folder had Space and a click, so it reaches 3.
        for (auto [button, counter, expected] :
             {std::tuple{copy, &card.copies, 2}, std::tuple{folder, &card.folders, 3}}) {
            QAccessibleInterface* it = QAccessible::queryAccessibleInterface(button);
            QCOMPARE(it->role(), QAccessible::Button);
            QVERIFY(!it->state().disabled);
            it->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            QCOMPARE(*counter, expected);
        }
        // Read again after both actions, to show that the folder's action didn't also count as a
        // copy.
        QCOMPARE(card.copies, 2);
        QCOMPARE(card.folders, 3);
    }

    void the_outcome_panel_speaks_both_languages_data() {
        QTest::addColumn<bool>("portuguese");
        QTest::addColumn<QString>("copy");
        QTest::addColumn<QString>("folder");
        QTest::newRow("en") << false << "Copy details"
                            << "Open log folder";
        QTest::newRow("pt-BR") << true << "Copiar detalhes"
                               << "Abrir pasta de logs";
    }

    void the_outcome_panel_speaks_both_languages() {
        QFETCH(bool, portuguese);
        QFETCH(QString, copy);
        QFETCH(QString, folder);
        WidgetHost host;
        // The language is switched before the panel loads. The note isn't translated by the panel:
        // it is shown as given, so the same English note is expected in both cases.
        if (portuguese) QVERIFY(host.speak_portuguese());
        QQuickItem* subject = host.load("OutcomePanel", "width: 600; note: \"Copied. Stays on this PC.\"");
        QVERIFY2(subject, qPrintable(host.error));
        QAccessibleInterface* copyButton = host.accessible("copyDetailsButton");
        QCOMPARE(copyButton->text(QAccessible::Name), copy);
        // The note doubles as the copy button's description, so whoever lands on the button hears
        // what happens to the copied text. The last check shows that it follows when the note
        // changes.
        QCOMPARE(copyButton->text(QAccessible::Description), QString("Copied. Stays on this PC."));
        QCOMPARE(host.accessible("openLogFolderButton")->text(QAccessible::Name), folder);
        QAccessibleInterface* note = host.accessible("outcomeNote");
        QCOMPARE(note->role(), QAccessible::StaticText);
        QCOMPARE(note->text(QAccessible::Name), QString("Copied. Stays on this PC."));
        subject->setProperty("note", "Stays on this PC");
        QCOMPARE(copyButton->text(QAccessible::Description), QString("Stays on this PC"));
    }

    // The line starts at the inset and always stops 22 px short of the right end, whatever the
    // inset: 600 - 78 - 22 = 500. For a row 40 wide the sum is 40 - 22 - 22 = -4, which has to
    // become 0 and not a negative width.
    void the_divider_runs_inside_its_row_data() {
        QTest::addColumn<double>("inset");
        QTest::addColumn<double>("rowWidth");
        QTest::addColumn<double>("width");
        QTest::newRow("a card 600 wide") << 22.0 << 600.0 << 556.0;
        QTest::newRow("a startup row 600 wide") << 78.0 << 600.0 << 500.0;
        QTest::newRow("just wide enough") << 22.0 << 44.0 << 0.0;
        QTest::newRow("too narrow for a line") << 22.0 << 40.0 << 0.0;
        QTest::newRow("a wider row") << 22.0 << 800.0 << 756.0;
    }

    void the_divider_runs_inside_its_row() {
        QFETCH(double, inset);
        QFETCH(double, rowWidth);
        QFETCH(double, width);
        WidgetHost host;
        QQuickItem* row = host.load(
            "Item",
            QString("width: %1; RowDivider { objectName: \"line\"; inset: %2; rowWidth: parent.width }")
                .arg(rowWidth)
                .arg(inset),
            QSize(900, 100));
        QVERIFY2(row, qPrintable(host.error));
        QQuickItem* line = host.part("line");
        QCOMPARE(line->x(), inset);
        QCOMPARE(line->y(), 0.0);
        QCOMPARE(line->width(), width);
        QCOMPARE(line->height(), 1.0);
        QCOMPARE(host.colour("line"), QColor("#3e4853"));
        // The right end follows the row; the left stays.
        row->setWidth(rowWidth + 100);
        QCOMPARE(line->x(), inset);
        // The row that was too narrow now shows a line: 140 - 22 - 22 = 96.
        QCOMPARE(line->width(), qMax(0.0, rowWidth + 100 - inset - 22));
    }

    // The card's divider sits on its top edge, 22 px in from both sides, and follows the card's width;
    // screen readers never meet it.
    void the_card_divider_follows_the_card() {
        Card card;
        QVERIFY2(card.card, qPrintable(card.host.error));
        FixToolRowData row = title_only();
        row.showDivider = true;
        card.show(row);
        QQuickItem* line = card.part("fixToolDividerLine");
        // Measured against the card, not the line's parent, so the check holds for the whole chain
        // of items between them.
        QCOMPARE(line->mapToItem(card.card, QPointF(0, 0)), QPointF(22, 0));
        QCOMPARE(line->width(), 556.0);
        QCOMPARE(line->height(), 1.0);
        // Narrows the card after the row was shown: the line has to follow through its binding
        // alone, 500 - 44 = 456.
        card.card->setWidth(500);
        QCOMPARE(line->width(), 456.0);
        QCOMPARE(line->x(), 22.0);
    }

    // Two languages by six states make 12 pictures. The state strings are the ones repair_row
    // understands, and they become part of the file names too.
    void the_gallery_shows_a_card_in_each_state_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("state");
        for (const QString language : {"en", "pt-BR"})
            for (const QString state :
                 {"idle", "running-indeterminate", "running-42", "done-good", "done-bad", "locked"})
                QTest::newRow(qPrintable(language + " " + state)) << language << state;
    }

    // Written to screenshots/fixit-parts/ to be looked at, never compared.
    void the_gallery_shows_a_card_in_each_state() {
        QFETCH(QString, language);
        QFETCH(QString, state);
        const bool portuguese = language == "pt-BR";
        Card card(640);
        QVERIFY2(card.card, qPrintable(card.host.error));
        // Portuguese has to be set in three places: the QML's own texts, the copy note that the
        // Card constructor wrote in English, and the row's texts, which repair_row takes from its
        // lang argument. Leaving one out would give a picture in mixed languages.
        if (portuguese) {
            QVERIFY(card.host.speak_portuguese());
            card.host.globals.fixitBridge.writeCopyNote("Fica neste PC até você colar em algum lugar");
        }
        FixToolRowData row = repair_row(state, portuguese ? Lang::PtBr : Lang::En);
        row.showDivider = true;
        card.show(row);
        // The pictures aren't compared, so these three checks are what can fail for a wrong state:
        // a bar only while running, an outcome panel only after a failure, and a run button that
        // is off while running or locked.
        QCOMPARE(card.exists("fixToolProgress"), state.startsWith("running"));
        QCOMPARE(card.exists("fixToolOutcome"), state == "done-bad");
        QCOMPARE(card.part("runButton")->isEnabled(), state == "idle" || state.startsWith("done"));
        const QString dir = QString(KES_SCREENSHOT_DIR) + "/fixit-parts";
        QDir().mkpath(dir);
        // The window is 640 + 40 = 680 wide. The shot is cut to the card's height and the 20 px
        // margins above and below, so the empty rest of the window isn't saved.
        const QRect shot(0, 0, 680, int(card.card->height()) + 40);
        // The save is verified, so a folder that can't be written to fails the test and doesn't
        // leave old pictures looking current.
        QVERIFY(
            card.host.window->grabWindow().copy(shot).save(dir + "/card-" + state + "-" + language + ".png"));
    }
};

// Returns what qExec does, 0 when all tests pass and otherwise not, so the caller can combine
// suites. The application object has to exist already, since the tests open windows.
int run_fixit_parts_tests(int argc, char** argv) {
    FixitPartsTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "fixit_parts_test.moc"

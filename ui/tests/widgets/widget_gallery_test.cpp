// Every shared widget in each of its states and in both languages, written to
// screenshots/widgets/ to be looked at, never compared.

#include <QDir>
#include <QImage>
#include <QTest>

#include "support/suites.h"
#include "widget_host.h"

namespace {

// The state a widget is put in before its picture is taken. The value crosses the data table as an
// int and is cast back in the test, so only Sample pointers need a declared metatype.
enum class Act { None, Hover, Press, Focus, Disable };

// One picture subject. The strings are literals and the tables are constants, so a pointer to a
// row stays valid for the whole run, which the data table relies on.
struct Sample {
    // Starts both the row's tag and the file name, so it has to differ from the names in all three
    // tables: "filled", pressed, in Portuguese becomes filled-pressed-pt.png.
    const char* name;
    const char* type;
    const char* english;    // the widget's properties with English texts
    const char* portuguese; // the same with Brazilian Portuguese texts
    // The window's size, not the widget's. The widget sits at (20, 20), so a 640 by 72 banner in a
    // 680 by 112 window has 20 pixels free on each side.
    QSize size;
    // An objectName: "subject" is the widget itself, while "adminButton" is an item inside the
    // banner that exists only while the banner offers it.
    const char* target; // the item the pointer and focus go to
};

// Widgets that take the pointer and the keys, shown in all five states.
const Sample kInteractive[] = {
    {"outlined",
     "OutlinedButton",
     "text: \"Check for updates\"",
     "text: \"Verificar atualizações\"",
     {260, 80},
     "subject"},
    {"outlined-icon",
     "OutlinedButton",
     "text: \"Undo settings changes\"; icon: \"\\ue7a7\"",
     "text: \"Desfazer alterações\"; icon: \"\\ue7a7\"",
     {300, 80},
     "subject"},
    {"outlined-compact",
     "OutlinedButton",
     "text: \"Copy details\"; compact: true",
     "text: \"Copiar detalhes\"; compact: true",
     {220, 80},
     "subject"},
    {"filled",
     "ActionButton",
     "text: \"Create restore point\"",
     "text: \"Criar ponto de restauração\"",
     {280, 80},
     "subject"},
    {"filled-short", "ActionButton", "text: \"OK\"", "text: \"OK\"", {160, 80}, "subject"},
    {"text",
     "TextButton",
     "text: \"Open log folder\"",
     "text: \"Abrir pasta de logs\"",
     {220, 80},
     "subject"},
    {"link",
     "LinkButton",
     "text: \"Undo what Optimize changed\"",
     "text: \"Desfazer o que a otimização mudou\"",
     {320, 64},
     "subject"},
    {"banner-admin",
     "WarningBanner",
     "width: 640; height: 72; offerAdmin: true; text: \"Some fixes need administrator rights.\"",
     "width: 640; height: 72; offerAdmin: true; text: \"Algumas correções precisam de direitos de "
     "administrador.\"",
     {680, 112},
     "adminButton"},
};

// Widgets without input, each in the states its properties give.
const Sample kStatic[] = {
    {"chip-icon",
     "CompactChip",
     "icon: \"\\ue823\"; text: \"Last optimized today\"",
     "icon: \"\\ue823\"; text: \"Otimizado hoje\"",
     {260, 72},
     "subject"},
    {"chip-live",
     "CompactChip",
     "live: true; text: \"Updating every second\"",
     "live: true; text: \"Atualiza a cada segundo\"",
     {260, 72},
     "subject"},
    {"chip-text",
     "CompactChip",
     "text: \"Last optimized today\"",
     "text: \"Otimizado hoje\"",
     {260, 72},
     "subject"},
    {"header",
     "HomeHeader",
     "width: 640; title: \"Your PC\"; subtitle: \"Here's how your computer is doing right now.\"; "
     "badgeText: \"Last optimized today\"",
     "width: 640; title: \"Seu PC\"; subtitle: \"Veja como está seu computador agora.\"; "
     "badgeText: \"Otimizado hoje\"",
     {680, 110},
     "subject"},
    {"header-no-badge",
     "HomeHeader",
     "width: 640; title: \"Your PC\"; subtitle: \"Here's how your computer is doing right now.\"",
     "width: 640; title: \"Seu PC\"; subtitle: \"Veja como está seu computador agora.\"",
     {680, 110},
     "subject"},
    {"step-pending",
     "ProgressStepRow",
     "width: 320; number: 3; label: \"Cleaning junk files\"; state: 0",
     "width: 320; number: 3; label: \"Limpando arquivos desnecessários\"; state: 0",
     {360, 62},
     "subject"},
    {"step-current",
     "ProgressStepRow",
     "width: 320; number: 2; label: \"Cleaning junk files\"; state: 1",
     "width: 320; number: 2; label: \"Limpando arquivos desnecessários\"; state: 1",
     {360, 62},
     "subject"},
    {"step-done",
     "ProgressStepRow",
     "width: 320; number: 1; label: \"Cleaning junk files\"; state: 2",
     "width: 320; number: 1; label: \"Limpando arquivos desnecessários\"; state: 2",
     {360, 62},
     "subject"},
    {"banner",
     "WarningBanner",
     "width: 640; height: 72; text: \"You are signed in with an administrator account. Changes apply to "
     "the whole computer.\"",
     "width: 640; height: 72; text: \"Você entrou com uma conta de administrador. As alterações valem para "
     "o computador todo.\"",
     {680, 112},
     "subject"},
};

// The reading widgets at nothing, midway and full, wide and compact, with and without the Live chip.
#define KES_GAUGE(props, compact)                                                                            \
    "label: \"Processor load\"; detail: \"%\"; compact: " compact "; " props,                                \
        "label: \"Uso do processador\"; detail: \"%\"; compact: " compact "; " props
// KES_GAUGE expands to two initialisers, the English and the Portuguese properties, so a row using
// it still fills all six fields. The compact flag is passed as a quoted string because it is
// joined to the neighbouring literals, not evaluated. The shown number and the fraction are
// separate properties and have to be kept in step by hand, as with "42" and 0.42.
const Sample kReadings[] = {
    {"gauge-empty", "HomeGauge", KES_GAUGE("value: \"0\"; fraction: 0", "false"), {304, 304}, "subject"},
    {"gauge-mid", "HomeGauge", KES_GAUGE("value: \"42\"; fraction: 0.42", "false"), {304, 304}, "subject"},
    {"gauge-full", "HomeGauge", KES_GAUGE("value: \"100\"; fraction: 1", "false"), {304, 304}, "subject"},
    {"gauge-mid-live",
     "HomeGauge",
     KES_GAUGE("value: \"42\"; fraction: 0.42; live: true", "false"),
     {304, 304},
     "subject"},
    {"gauge-full-live",
     "HomeGauge",
     KES_GAUGE("value: \"100\"; fraction: 1; live: true", "false"),
     {304, 304},
     "subject"},
    {"gauge-empty-compact",
     "HomeGauge",
     KES_GAUGE("value: \"0\"; fraction: 0", "true"),
     {272, 272},
     "subject"},
    {"gauge-mid-live-compact",
     "HomeGauge",
     KES_GAUGE("value: \"42\"; fraction: 0.42; live: true", "true"),
     {272, 272},
     "subject"},
    {"gauge-full-compact",
     "HomeGauge",
     KES_GAUGE("value: \"100\"; fraction: 1", "true"),
     {272, 272},
     "subject"},
    {"gauge-no-caption", "HomeGauge", "value: \"—\"", "value: \"—\"", {304, 304}, "subject"},
    {"segments-empty", "SegmentBar", "width: 240; value: 0", "width: 240; value: 0", {280, 52}, "subject"},
    {"segments-mid", "SegmentBar", "width: 240; value: 6", "width: 240; value: 6", {280, 52}, "subject"},
    {"segments-full", "SegmentBar", "width: 240; value: 12", "width: 240; value: 12", {280, 52}, "subject"},
    {"segments-mid-compact",
     "SegmentBar",
     "width: 200; height: 10; value: 7",
     "width: 200; height: 10; value: 7",
     {240, 50},
     "subject"},
    {"progress-empty", "ProgressTrack", "width: 330; value: 0", "width: 330; value: 0", {370, 50}, "subject"},
    {"progress-mid",
     "ProgressTrack",
     "width: 330; value: 0.45",
     "width: 330; value: 0.45",
     {370, 50},
     "subject"},
    {"progress-full", "ProgressTrack", "width: 330; value: 1", "width: 330; value: 1", {370, 50}, "subject"},
    {"tile-temperature",
     "ValueTile",
     "width: 240; value: \"72\"; unit: \" °C\"; label: \" Warm\"",
     "width: 240; value: \"72\"; unit: \" °C\"; label: \" Morno\"",
     {280, 80},
     "subject"},
    {"tile-narrow",
     "ValueTile",
     "width: 96; value: \"72\"; unit: \" °C\"; label: \" Warm\"",
     "width: 96; value: \"72\"; unit: \" °C\"; label: \" Morno\"",
     {136, 80},
     "subject"},
    {"tile-empty", "ValueTile", "width: 240", "width: 240", {280, 80}, "subject"},
    {"tile-compact",
     "ValueTile",
     "width: 200; rowHeight: 34; valueFontSize: 32; value: \"4.5\"; unit: \" GB\"; label: \" free\"",
     "width: 200; rowHeight: 34; valueFontSize: 32; value: \"4,5\"; unit: \" GB\"; label: \" livres\"",
     {240, 74},
     "subject"},
    {"tile-results",
     "ValueTile",
     "width: 260; rowHeight: 50; valueFontSize: 48; value: \"1.8\"; unit: \" GB\"",
     "width: 260; rowHeight: 50; valueFontSize: 48; value: \"1,8\"; unit: \" GB\"",
     {300, 90},
     "subject"},
    {"title-icon",
     "CardTitle",
     "width: 220; height: 20; icon: \"memory\"; text: \"Memory\"",
     "width: 220; height: 20; icon: \"memory\"; text: \"Memória\"",
     {260, 60},
     "subject"},
    {"title-glyph",
     "CardTitle",
     "width: 220; height: 20; glyph: \"\\ue9d9\"; text: \"Network\"; color: \"#bfe9ff\"",
     "width: 220; height: 20; glyph: \"\\ue9d9\"; text: \"Rede\"; color: \"#bfe9ff\"",
     {260, 60},
     "subject"},
    {"title-wrapped",
     "CardTitle",
     "width: 150; height: implicitHeight; wrap: true; icon: \"gpu\"; text: \"Graphics card temperature\"",
     "width: 150; height: implicitHeight; wrap: true; icon: \"gpu\"; text: \"Temperatura da placa de vídeo\"",
     {190, 80},
     "subject"},
    {"title-elided",
     "CardTitle",
     "width: 150; height: 20; icon: \"storage\"; text: \"Storage on drive C: and D:\"",
     "width: 150; height: 20; icon: \"storage\"; text: \"Armazenamento nas unidades C: e D:\"",
     {190, 60},
     "subject"},
    {"stat-values",
     "StatValue",
     "width: 200; height: 60; text: \"19.5%\"",
     "width: 200; height: 60; text: \"19,5%\"",
     {240, 100},
     "subject"},
};
#undef KES_GAUGE

// Gives the middle part of an interactive row's tag. Two states with the same word would save to
// the same file, the later picture replacing the earlier.
const char* act_name(Act act) {
    switch (act) {
    case Act::None:
        return "normal";
    case Act::Hover:
        return "hover";
    case Act::Press:
        return "pressed";
    case Act::Focus:
        return "focused";
    case Act::Disable:
        return "disabled";
    }
    // No enumerator gets here, as each case returns; the line gives the function a result for a
    // value outside the enum.
    return "";
}

} // namespace

// Lets QtTest store the pointer in a column and QFETCH read it back. The macro has to stand
// outside any namespace and ahead of the first use of the type in addColumn.
Q_DECLARE_METATYPE(const Sample*)

class WidgetGalleryTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this before the test of the same name and then runs that test once for each
    // row. An interactive sample gives ten rows, five states in two languages; the other samples
    // give two.
    void writes_every_widget_in_every_state_data() {
        // The values streamed into each row must follow the order and the types of these columns.
        QTest::addColumn<const Sample*>("sample");
        QTest::addColumn<int>("act");
        QTest::addColumn<bool>("portuguese");
        for (bool portuguese : {false, true}) {
            // The loop variable has to be a reference: its address goes into the row, and the
            // address of a copy would dangle by the time the test reads it.
            for (const Sample& s : kInteractive)
                for (Act act : {Act::None, Act::Hover, Act::Press, Act::Focus, Act::Disable})
                    QTest::newRow(
                        qPrintable(QString("%1-%2-%3").arg(s.name, act_name(act), portuguese ? "pt" : "en")))
                        << &s << int(act) << portuguese;
            // These tags leave the state out, as in chip-icon-en, and Act::None makes the test
            // skip every pointer and focus step.
            for (const Sample& s : kStatic)
                QTest::newRow(qPrintable(QString("%1-%2").arg(s.name, portuguese ? "pt" : "en")))
                    << &s << int(Act::None) << portuguese;
            for (const Sample& s : kReadings)
                QTest::newRow(qPrintable(QString("%1-%2").arg(s.name, portuguese ? "pt" : "en")))
                    << &s << int(Act::None) << portuguese;
        }
    }

    // Takes one picture: language, widget, state, grab, size check, save. The steps depend on that
    // order, since the state needs a loaded widget and the grab must come while the state still
    // holds.
    void writes_every_widget_in_every_state() {
        QFETCH(const Sample*, sample);
        QFETCH(int, act);
        QFETCH(bool, portuguese);
        // A new host for each row keeps hover, focus, the language and the open-dialog flag from
        // reaching the next picture; its destructor takes the translator out again.
        WidgetHost host;
        // Done before loading so that texts the widget supplies itself, such as the banner's
        // button label, are translated from the start. The sample's own texts don't pass through
        // the translator; the next call picks them by language.
        if (portuguese) QVERIFY(host.speak_portuguese());
        // A null result means that the window wasn't made or wasn't exposed in time; host.error
        // has text only in the first case.
        QVERIFY2(host.load(sample->type, portuguese ? sample->portuguese : sample->english, sample->size),
                 qPrintable(host.error));
        QQuickItem* target = host.part(sample->target);
        QVERIFY(target);
        // Mapped to the scene because the target may lie deep inside the widget. For a 160 by 40
        // item at (20, 20) this is (100, 40). It is worked out once, so press and release hit the
        // same point.
        const QPoint centre =
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        switch (Act(act)) {
        case Act::Hover:
            QTest::mouseMove(host.window.get(), centre);
            break;
        case Act::Press:
            // The pointer arrives before the button goes down, as with a real mouse, and the
            // button stays down until the picture has been taken.
            QTest::mouseMove(host.window.get(), centre);
            QTest::mousePress(host.window.get(), Qt::LeftButton, Qt::NoModifier, centre);
            break;
        case Act::Focus:
            // Focus given from code brings up the focus ring, whereas focus from a click doesn't,
            // so a click here would give a picture without it.
            QMetaObject::invokeMethod(target, "takeFocus");
            break;
        case Act::Disable:
            // The banner's button is disabled while a dialog is open.
            if (target == host.subject())
                target->setEnabled(false);
            else
                host.globals.windowBridge.writeModalOpen(true);
            // The pointer comes after the disabling, so a hover tint that a disabled widget still
            // showed would be visible in the picture.
            QTest::mouseMove(host.window.get(), centre);
            break;
        case Act::None:
            break;
        }
        // Handles what the step above left in the event queue, so the grab shows its effect.
        QCoreApplication::processEvents();
        const QImage shot = host.window->grabWindow();
        // Released only after the grab, because letting go ends the pressed look.
        if (Act(act) == Act::Press)
            QTest::mouseRelease(host.window.get(), Qt::LeftButton, Qt::NoModifier, centre);
        // The image is measured in device pixels, so this also demands a scale factor of 1: at 150
        // percent a 260 by 80 window would give 390 by 120 and fail here, before anything is
        // saved.
        QCOMPARE(shot.size(), sample->size);
        const QString folder = QString("%1/widgets").arg(KES_SCREENSHOT_DIR);
        // Makes missing parent folders too and succeeds when the folder is already there, so every
        // row can call it.
        QVERIFY(QDir().mkpath(folder));
        // The tag is the whole file name, so a later run replaces the pictures of an earlier one.
        const QString file = QString("%1/%2.png").arg(folder, QTest::currentDataTag());
        QVERIFY2(shot.save(file), qPrintable(file));
    }
};

// Runs the rows with the given QtTest arguments and returns 0 when all of them pass.
int run_widget_gallery_tests(int argc, char** argv) {
    WidgetGalleryTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "widget_gallery_test.moc"

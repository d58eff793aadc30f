/*
 * Checks the objects a window shares with its QML: their defaults, change signals and callbacks,
 * and the row models its lists show. Defaults stand in tables in declaration order, read back
 * through the meta-object and through a small QML object. Two QtTest classes hold the cases, and
 * each has a run function that hands it to QTest::qExec; a slot ending in _data supplies the rows
 * for the case of the same name. Where globals meet an engine, the globals are made first, then
 * the engine, then the QML objects, so that they are destroyed in the reverse order.
 */
#include <QAbstractItemModelTester>
#include <QDirIterator>
#include <QFile>
#include <QJSValue>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "base/services.h"
#include "globals/gap_list.h"
#include "globals/row_pool.h"
#include "globals/row_window.h"
#include "globals/shared_globals.h"
#include "shell/text_split.h"
#include "shell/window.h"
#include "support/fixed_spi.h"
#include "support/page_globals_tables.h"
#include "support/suites.h"

using kes::ui::globals::DialogButtonRow;
using kes::ui::globals::DialogView;
using kes::ui::globals::SharedGlobals;
namespace globals = kes::ui::globals;

namespace {

// Each row is a property name in kebab case, a type word for type_of and the default as text_of
// writes it. Rows stand in the order the properties are declared, since mismatches pairs row and
// property by position: swapping two rows here reports both as misnamed.
const Table kWindowBridge = {
    {"elevated", "bool", "false"},      {"compact-layout", "bool", "false"},
    {"language-code", "string", "en"},  {"window-hidden", "bool", "false"},
    {"modal-open", "bool", "false"},    {"content-inset", "length", "20"},
    {"current-page", "page", "0"},      {"sidebar-animating", "bool", "false"},
    {"results-shown", "bool", "false"}, {"window-covered", "bool", "false"},
};

// An empty value means an empty string for the string and styled words, while "empty" for the
// dialog means a record equal to a default-made one.
const Table kDialogBridge = {
    {"request-count", "int", "0"},     {"show-language-note", "bool", "false"},
    {"privacy-notice", "styled", ""},  {"privacy-title", "string", ""},
    {"version-line", "string", ""},    {"toolkit-version", "string", ""},
    {"dialog", "DialogView", "empty"},
};

// No rows: mismatches leaves out properties ending in "Marker", and TextTools has to have nothing
// but those.
const Table kTextTools = {};

// Colours as Qt writes them, #AARRGGBB: alpha 0.12 is 30.6 of 255, so 0x1f; 0.38 is 96.9, so 0x61.
const Table kTheme = {
    {"disabled-fill-alpha", "float", "0.12"},
    {"disabled-content-alpha", "float", "0.38"},
    {"disabled-fill", "colour", "#1fdee3ea"},
    {"disabled-content", "colour", "#61dee3ea"},
    {"tone-bad", "colour", "#ffffb3b0"},
    {"tone-bad-container", "colour", "#ff8c1d18"},
    {"focus-ring", "colour", "#ff6bd3ff"},
    {"focus-alpha", "float", "0.1"},
    {"thin-stroke", "length", "2"},
    {"focus-ring-width", "length", "3"},
    {"hover-alpha", "float", "0.08"},
    {"primary-disabled", "colour", "#ff2f6f8a"},
    {"tone-good", "colour", "#ff90d6a2"},
    {"tone-good-container", "colour", "#ff025228"},
    {"on-tone-bad-container", "colour", "#ffffdad6"},
    {"on-tone-good-container", "colour", "#ffabf3bd"},
    {"on-primary", "colour", "#ff013546"},
    {"on-primary-container", "colour", "#ffbfe9ff"},
    {"selected-content", "colour", "#ffc8e7fa"},
    {"text", "colour", "#ffdee3ea"},
    {"text-secondary", "colour", "#ffbdc8d5"},
    {"outline", "colour", "#ff87929e"},
    {"outline-variant", "colour", "#ff3e4853"},
    {"pressed-alpha", "float", "0.1"},
    {"primary", "colour", "#ff6bd3ff"},
    {"primary-bright", "colour", "#ff00b9ec"},
    {"primary-container", "colour", "#ff004d64"},
    {"primary-container-dim", "colour", "#ff002a38"},
    {"surface-container", "colour", "#ff1c2025"},
    {"surface-container-high", "colour", "#ff262a2f"},
    {"surface-container-highest", "colour", "#ff31353a"},
    {"surface-container-low", "colour", "#ff181c21"},
    {"surface-container-lowest", "colour", "#ff090f15"},
    {"secondary", "colour", "#ffadcbde"},
    {"selected-fill", "colour", "#ff2d4a5a"},
    {"window-background", "colour", "#ff0f1419"},
    {"temperature-cool", "colour", "#ff3e6e94"},
    {"temperature-mild", "colour", "#ff5e7f6a"},
    {"temperature-warm", "colour", "#ff8a6a3e"},
    {"temperature-hot", "colour", "#ff8e4a44"},
    {"text-faint", "colour", "#ffbdc8d5"},
    {"tone-warn", "colour", "#ffeebf73"},
    {"white", "colour", "#ffffffff"},
};

// Sizes are lengths and so read as double; weights are int. The display, icon and text families
// can be written at run time. fixed_entries_cannot_be_written holds that list, so a family made
// writable or fixed has to change there as well.
const Table kTypography = {
    {"body-size", "length", "14"},
    {"small-size", "length", "12"},
    {"caption-size", "length", "13"},
    {"display-family", "string", "Segoe UI Variable Display"},
    {"hero-size", "length", "76"},
    {"hero-compact-size", "length", "64"},
    {"title-size", "length", "28"},
    {"title-compact-size", "length", "24"},
    {"headline-size", "length", "34"},
    {"headline-compact-size", "length", "28"},
    {"icon-family", "string", "Segoe Fluent Icons"},
    {"large-size", "length", "32"},
    {"strong-weight", "int", "600"},
    {"numeric-family", "string", "Barlow Semi Condensed"},
    {"lead-size", "length", "17"},
    {"section-size", "length", "28"},
    {"regular-weight", "int", "400"},
    {"display-size", "length", "48"},
    {"tiny-size", "length", "11"},
    {"icon-size", "length", "16"},
    {"label-weight", "int", "600"},
    {"text-family", "string", "Segoe UI Variable Text"},
    {"stat-size", "length", "38"},
    {"stat-compact-size", "length", "32"},
};

// These are the values with animations on. With them off the durations read 0, while step-interval
// keeps its 30.
const Table kMotion = {
    {"ring-duration", "duration", "250"},     {"step-row-duration", "duration", "150"},
    {"animations-enabled", "bool", "true"},   {"slow-duration", "duration", "300"},
    {"progress-duration", "duration", "300"}, {"step-interval", "duration", "30"},
    {"state-duration", "duration", "150"},    {"quick-duration", "duration", "120"},
};

// Turns a table name into the property name: "step-row-duration" becomes "stepRow-duration" and
// then "stepRowDuration". A name has to have a character after each dash, as at(at + 1) reads it.
QString camel(const char* kebab) {
    QString name = QString::fromLatin1(kebab);
    // The dash and the letter after it become one character, so the search can go on from the same
    // place: in "stepRow" index 4 holds the R.
    for (qsizetype at = name.indexOf('-'); at >= 0; at = name.indexOf('-', at))
        name.replace(at, 2, name.at(at + 1).toUpper());
    return name;
}

// Gives the exact type a property must have, not one it converts to: length and float are double,
// duration is int, page is a byte. A word not known here gives an invalid type, so a misspelt word
// in a table shows as a type mismatch.
QMetaType type_of(const QString& word) {
    if (word == "bool") return QMetaType::fromType<bool>();
    if (word == "int" || word == "duration") return QMetaType::fromType<int>();
    if (word == "float" || word == "length") return QMetaType::fromType<double>();
    if (word == "page") return QMetaType::fromType<quint8>();
    if (word == "string" || word == "styled") return QMetaType::fromType<QString>();
    if (word == "colour") return QMetaType::fromType<QColor>();
    if (word == "strings") return QMetaType::fromType<QStringList>();
    if (word == "model") return QMetaType::fromType<QAbstractItemModel*>();
    // A record used as a property type needs an entry here, under the same word the table uses for
    // it.
    const std::map<QString, QMetaType> records = {
        {"DialogView", QMetaType::fromType<DialogView>()},
        {"HomeCardData", QMetaType::fromType<globals::HomeCardData>()},
        {"ResultCardData", QMetaType::fromType<globals::ResultCardData>()},
        {"MonitorCardData", QMetaType::fromType<globals::MonitorCardData>()},
        {"MonitorChartData", QMetaType::fromType<globals::MonitorChartData>()},
        {"MemoryDetailsData", QMetaType::fromType<globals::MemoryDetailsData>()},
    };
    const auto found = records.find(word);
    return found == records.end() ? QMetaType() : found->second;
}

// A record here is a value type with Q_GADGET, which gives it properties that can be read without
// a QObject. text_of and other_value use this for record types they don't name themselves.
bool is_record(const QVariant& value) {
    return value.metaType().flags().testFlag(QMetaType::IsGadget);
}

// A QML list as strings, whether it comes as a list or as a script value.
QStringList strings_of(const QVariant& value) {
    // An array made in QML can arrive wrapped in a QJSValue, which has to be turned into a variant
    // list before its items can be read as strings.
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return value.value<QJSValue>().toVariant().toStringList();
    return value.toStringList();
}

// A value as the tables write it.
QString text_of(const QVariant& value, const QString& word) {
    // The word picks the form, not the value's own type, so a property of a wrong type still gives
    // a text and mismatches can report type and value apart. Each form must match the tables
    // letter for letter.
    if (word == "bool") return value.toBool() ? "true" : "false";
    // QString::number writes up to six significant digits without trailing zeros, so 20.0 is "20"
    // and 0.12 is "0.12".
    if (word == "float" || word == "length") return QString::number(value.toDouble());
    if (word == "int" || word == "duration" || word == "page") return QString::number(value.toInt());
    // HexArgb gives eight lower-case digits with the alpha first, so the tables write colours in
    // lower case.
    if (word == "colour") return value.value<QColor>().name(QColor::HexArgb);
    if (word == "strings") return strings_of(value).join(",");
    // A null pointer reads as "none", a model without rows as "empty", and others by count, as in
    // "1 row" and "7 rows".
    if (word == "model") {
        const auto* model = value.value<QAbstractItemModel*>();
        if (!model) return "none";
        return model->rowCount() == 0
                   ? "empty"
                   : QString("%1 row%2").arg(model->rowCount()).arg(model->rowCount() == 1 ? "" : "s");
    }
    // A variant made from the type alone holds a default-made value, so "empty" means equal to the
    // default in whatever the record's comparison looks at.
    if (is_record(value)) return value == QVariant(value.metaType()) ? "empty" : "filled";
    return value.toString();
}

// The class name without its namespace, as QML names the singleton.
QString short_name(const QObject* global) {
    // className() is the qualified name, as in "kes::ui::globals::Theme". The last section,
    // "Theme", is what global_of compares and what the reader's QML uses.
    return QString(global->metaObject()->className()).section("::", -1);
}

// The globals in slot order.
std::vector<QObject*> globals_of(SharedGlobals& g) {
    // The pointers lead into g and hold only as long as it does. A global left out here isn't
    // found by global_of and gets no rows in the test of equal and different writes.
    return {&g.advancedBridge, &g.appsBridge,   &g.automemBridge,     &g.textTools,     &g.dialogBridge,
            &g.fixitBridge,    &g.homeBridge,   &g.junkOptionsBridge, &g.monitorBridge, &g.motion,
            &g.resultBridge,   &g.windowBridge, &g.startupBridge,     &g.theme,         &g.typography};
}

// Looks a global up by its class name and gives null for a name none of them has.
QObject* global_of(SharedGlobals& globals, const QString& name) {
    for (QObject* global : globals_of(globals))
        if (short_name(global) == name) return global;
    return nullptr;
}

// A QML object that reads and calls through the engine's singleton of one global.
std::unique_ptr<QObject> qml_reader(QQmlEngine& engine, const QString& global, const QByteArray& extra = {}) {
    // Builds a QtObject whose read(name) indexes the singleton by property name. extra goes into
    // its body as it is, so it can add properties, functions and a Component.onCompleted, which
    // has run by the time create() returns. The object belongs to the caller and must go before
    // the engine. Null means the text didn't compile or the object could not be made.
    QQmlComponent component(&engine);
    component.setData("import QtQml\nimport Kestrune\nQtObject {\n"
                      "    function read(name) { return " +
                          global.toUtf8() + "[name] }\n" + extra + "}\n",
                      QUrl("qrc:/globals_test/Reader.qml"));
    std::unique_ptr<QObject> reader(component.create());
    if (!reader) qWarning() << component.errors();
    return reader;
}

// Functions written in QML take and return var, which the meta-object call sees as QVariant on
// both sides. A property the singleton lacks reads as undefined and so as an invalid variant.
QVariant qml_read(QObject* reader, const QString& name) {
    QVariant value;
    QMetaObject::invokeMethod(reader, "read", Q_RETURN_ARG(QVariant, value), Q_ARG(QVariant, name));
    return value;
}

// The mismatches between a global's properties, read from C++ and from QML, and its table.
QStringList mismatches(QObject* global, QObject* reader, const Table& table) {
    // Collects the differences rather than stopping at the first, so one failing run shows more
    // than one wrong entry; an empty list means a match.
    QStringList found;
    const QMetaObject* meta = global->metaObject();
    // propertyOffset() skips what the base classes declare, such as QObject's objectName.
    const int first = meta->propertyOffset();
    // Marker properties are there for bindings to depend on and have no row in the tables, so they
    // are counted out. Rows are paired by position below, so markers have to be declared after the
    // table's properties.
    int markers = 0;
    for (int i = first; i < meta->propertyCount(); ++i)
        if (QString(meta->property(i).name()).endsWith("Marker")) ++markers;
    if (meta->propertyCount() - first - markers != int(table.size()))
        found << QString("%1 properties, the table has %2")
                     .arg(meta->propertyCount() - first - markers)
                     .arg(table.size());
    // Stops at the shorter of the two; a difference in length is already reported above.
    for (std::size_t row = 0; row < table.size() && first + int(row) < meta->propertyCount(); ++row) {
        const Entry& entry = table[row];
        const QMetaProperty property = meta->property(first + int(row));
        const QString where = QString("#%1 %2").arg(row + 1).arg(entry.name);
        if (property.name() != camel(entry.name)) found << where + ": named " + property.name();
        if (property.metaType() != type_of(entry.type))
            found << where + ": of type " + property.metaType().name();
        const QString cpp = text_of(property.read(global), entry.type);
        if (cpp != entry.value) found << where + ": reads " + cpp + " from C++";
        // QML is asked for the table's name, not the property's, so a renamed property fails here
        // too, unless the expected text is also what an undefined value gives, such as "false" for
        // a bool.
        const QString qml = text_of(qml_read(reader, camel(entry.name)), entry.type);
        if (qml != entry.value) found << where + ": reads " + qml + " from QML";
    }
    return found;
}

// A value of the property's type other than the one given.
QVariant other_value(const QVariant& value) {
    // Gives a value that differs under ==, so writing it must notify. Types not handled end in an
    // invalid variant, on which the calling test fails: a new kind of writable property needs a
    // case here.
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return !value.toBool();
    case QMetaType::Int:
        return value.toInt() + 1;
    case QMetaType::UChar:
        // A byte wraps, so 255 becomes 0, which still differs.
        return QVariant::fromValue<quint8>(quint8(value.value<quint8>() + 1));
    case QMetaType::Double:
        return value.toDouble() + 0.5;
    case QMetaType::QString:
        return value.toString() + "x";
    case QMetaType::QColor:
        // Flipping the colour bits changes each of the three channels whatever they hold: 0x00
        // becomes 0xff and 0x80 becomes 0x7f. QColor takes a plain rgb value as opaque.
        return QColor(value.value<QColor>().rgba() ^ 0x00ffffffu);
    case QMetaType::QStringList:
        return value.toStringList() << "x";
    default:
        break;
    }
    // Comes before the general record case: a dialog is changed by giving it one more button, so
    // its list of buttons has to take part in the comparison.
    if (value.metaType() == QMetaType::fromType<DialogView>()) {
        DialogView view = value.value<DialogView>();
        view.buttons << DialogButtonRow{"ok", "filled", "OK"};
        return QVariant::fromValue(view);
    }
    if (is_record(value)) {
        // The first text field of the record changed, or else its first switch turned.
        QVariant other = value;
        const QMetaObject* meta = other.metaType().metaObject();
        // The outer loop runs over the types, so a text field late in the record is chosen before
        // a bool at its start.
        for (const QMetaType type : {QMetaType::fromType<QString>(), QMetaType::fromType<bool>()}) {
            for (int i = 0; i < meta->propertyCount(); ++i) {
                const QMetaProperty field = meta->property(i);
                if (field.metaType() != type) continue;
                // other shares its data with value until data() is called, which detaches it, so
                // value stays as it was. The inner call is for a QString or a bool and so doesn't
                // come back to this branch.
                field.writeOnGadget(other.data(), other_value(field.readOnGadget(other.constData())));
                return other;
            }
        }
    }
    return {};
}

// An element that counts every copy and move made of it, to tell what an edit of a list costs.
struct Counted {
    // Shared by all elements: the test sets it to 0 once its list is filled, so the filling isn't
    // counted.
    static inline long touched = 0;
    // A default-made element holds -1, which is no row number, so a place inserted but not filled
    // would show in the final comparison.
    int value = -1;
    Counted() = default;
    explicit Counted(int v) : value(v) {}
    Counted(const Counted& other) : value(other.value) { ++touched; }
    // A move counts as much as a copy, since what matters is how often an element is put
    // somewhere. The source keeps its value.
    Counted(Counted&& other) noexcept : value(other.value) { ++touched; }
    Counted& operator=(const Counted& other) {
        value = other.value;
        ++touched;
        return *this;
    }
    Counted& operator=(Counted&& other) noexcept {
        value = other.value;
        ++touched;
        return *this;
    }
};

} // namespace

// A QtTest column needs a type the meta-type system knows; this lets a row carry a pointer to a
// table instead of a copy.
Q_DECLARE_METATYPE(const Table*)

class GlobalsTest : public QObject {
    Q_OBJECT

private slots:
    // A row pairs a class name with its table. The name serves global_of and the QML text alike,
    // so it must be the exact class name. The tables outlive the run, so their addresses can be
    // kept.
    void defaults_follow_the_table_data() {
        QTest::addColumn<QString>("global");
        QTest::addColumn<const Table*>("table");
        QTest::newRow("WindowBridge") << "WindowBridge" << &kWindowBridge;
        QTest::newRow("DialogBridge") << "DialogBridge" << &kDialogBridge;
        QTest::newRow("TextTools") << "TextTools" << &kTextTools;
        QTest::newRow("Theme") << "Theme" << &kTheme;
        QTest::newRow("Typography") << "Typography" << &kTypography;
        QTest::newRow("Motion") << "Motion" << &kMotion;
        QTest::newRow("HomeBridge") << "HomeBridge" << &kHomeBridge;
        QTest::newRow("ResultBridge") << "ResultBridge" << &kResultBridge;
        QTest::newRow("AppsBridge") << "AppsBridge" << &kAppsBridge;
        QTest::newRow("StartupBridge") << "StartupBridge" << &kStartupBridge;
        QTest::newRow("MonitorBridge") << "MonitorBridge" << &kMonitorBridge;
        QTest::newRow("FixitBridge") << "FixitBridge" << &kFixitBridge;
        QTest::newRow("AutomemBridge") << "AutomemBridge" << &kAutomemBridge;
        QTest::newRow("AdvancedBridge") << "AdvancedBridge" << &kAdvancedBridge;
        QTest::newRow("JunkOptionsBridge") << "JunkOptionsBridge" << &kJunkOptionsBridge;
    }

    // Links the globals, attaches them to an engine and reads them from both sides. The list of
    // mismatches is compared with an empty one, rather than a flag tested, so a failure says what
    // differs.
    void defaults_follow_the_table() {
        QFETCH(QString, global);
        QFETCH(const Table*, table);
        SharedGlobals globals;
        globals.init();
        // The engine comes after the globals so that it is destroyed before the objects its
        // singletons stand for.
        QQmlEngine engine;
        globals.attach(engine);
        const auto reader = qml_reader(engine, global);
        QVERIFY(reader);
        QCOMPARE(mismatches(global_of(globals, global), reader.get(), *table), QStringList());
    }

    // Only the second set of globals is written, before either engine exists. If one singleton
    // served both engines, the two readers could not give "en" and "pt-BR".
    void each_engine_reads_the_globals_of_its_own_window() {
        SharedGlobals first, second;
        first.init();
        second.init();
        second.windowBridge.writeLanguageCode("pt-BR");
        QQmlEngine first_engine, second_engine;
        first.attach(first_engine);
        second.attach(second_engine);
        const auto first_reader = qml_reader(first_engine, "WindowBridge");
        const auto second_reader = qml_reader(second_engine, "WindowBridge");
        QCOMPARE(qml_read(first_reader.get(), "languageCode").toString(), QString("en"));
        QCOMPARE(qml_read(second_reader.get(), "languageCode").toString(), QString("pt-BR"));
    }

    // The write runs in Component.onCompleted, so it is done when qml_reader returns. QML's 3 is a
    // plain number and has to be narrowed to the property's byte.
    void a_write_from_qml_reaches_the_code() {
        SharedGlobals globals;
        globals.init();
        QQmlEngine engine;
        globals.attach(engine);
        const auto writer =
            qml_reader(engine, "WindowBridge", "    Component.onCompleted: WindowBridge.currentPage = 3\n");
        QVERIFY(writer);
        QCOMPARE(globals.windowBridge.currentPage(), quint8(3));
    }

    // A name that reached a text as markup, or any image source, could make the window contact an
    // address: the engine of a window with its globals loads nothing from the network.
    void the_window_loads_nothing_from_the_network() {
        QTcpServer server;
        // With no port given the system picks a free one, which serverPort() then names. A real
        // listener is needed: a refused connection would fail the image just the same and hide
        // that a fetch was tried.
        QVERIFY(server.listen(QHostAddress::LocalHost));
        SharedGlobals globals;
        globals.init();
        QQmlEngine engine;
        globals.attach(engine);
        QQmlComponent component(&engine);
        component.setData(
            QStringLiteral("import QtQuick\nImage { source: \"http://127.0.0.1:%1/pixel.png\" }\n")
                .arg(server.serverPort())
                .toUtf8(),
            QUrl("qrc:/globals_test/Remote.qml"));
        std::unique_ptr<QObject> image(component.create());
        QVERIFY(image);
        // A manager that fetched would have connected before the image could fail.
        QTRY_COMPARE(image->property("status").toInt(), 3); // Image.Error
        // The first check finds a connection the event loop took in during the wait above; the
        // second looks once more at the socket without waiting.
        QVERIFY(!server.hasPendingConnections());
        QVERIFY(!server.waitForNewConnection(0));
    }

    // Every text of the markup is plain: a name from outside that looks like markup is shown as it is
    // written. The privacy notice, the program's own file, is the one styled text.
    void every_text_of_the_markup_is_plain() {
        // Matches a line that ends with the opening of a Text or TextEdit, as in "contentItem:
        // Text {"; the word boundary leaves out longer names ending in Text. The markup therefore
        // has to set the format on the line right after the brace.
        const QRegularExpression opens(QStringLiteral("\\b(Text|TextEdit)\\s*\\{\\s*$"));
        QStringList unplain;
        int files = 0;
        for (QDirIterator it(":/Kestrune", {"*.qml"}, QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            ++files;
            const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
            for (int i = 0; i + 1 < lines.size(); ++i) {
                if (!opens.match(lines[i]).hasMatch()) continue;
                const QString next = lines[i + 1].trimmed();
                if (next == "textFormat: Text.PlainText") continue;
                // The one exception is bound to both the file and the id, so another styled text
                // in the same dialog is still reported.
                if (it.fileName() == "PrivacyDialog.qml" && next == "id: noticeText") continue;
                unplain << QStringLiteral("%1:%2").arg(it.filePath()).arg(i + 1);
            }
        }
        // A wrong resource path would give no files and so nothing unplain; the lower bound keeps
        // the test from passing on that.
        QVERIFY(files > 50);
        QCOMPARE(unplain, QStringList());
    }

    // No globals are attached here. Either the component can't be made, or the binding fails to
    // read Theme and seen keeps its default false. Both are accepted; a visible colour is not.
    void an_engine_without_globals_gets_no_singleton() {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(
            "import QtQml\nimport Kestrune\nQtObject { property bool seen: Theme.primary.a > 0 }\n",
            QUrl("qrc:/globals_test/Orphan.qml"));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY(!object || !object->property("seen").toBool());
    }

    // Calls init on one global a second time with another record. The record linked by
    // first.init() must stay, both on the global called and on another one of the same set.
    void the_first_record_linked_stays() {
        SharedGlobals first, second;
        first.init();
        first.theme.init(&second);
        QCOMPARE(first.theme.record(), &first);
        QCOMPARE(first.motion.record(), &first);
    }

    // These globals serve only to list their properties, so they aren't initialised. As the rows
    // come from the meta-objects, a new writable property is tested without an entry here.
    void an_equal_write_notifies_nothing_and_a_different_one_once_data() {
        QTest::addColumn<QString>("global");
        QTest::addColumn<QString>("property");
        SharedGlobals globals;
        for (QObject* global : globals_of(globals)) {
            const QMetaObject* meta = global->metaObject();
            const QString name = short_name(global);
            for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
                if (meta->property(i).isWritable())
                    QTest::newRow(qPrintable(name + "." + meta->property(i).name()))
                        << name << QString(meta->property(i).name());
        }
    }

    // Three writes follow: the held value, another one, and that one again. Only the second may
    // emit, which keeps bindings from running again for nothing.
    void an_equal_write_notifies_nothing_and_a_different_one_once() {
        QFETCH(QString, global);
        QFETCH(QString, property);
        SharedGlobals globals;
        globals.init();
        QObject* object = global_of(globals, global);
        const QMetaObject* meta = object->metaObject();
        const QMetaProperty prop = meta->property(meta->indexOfProperty(qPrintable(property)));
        QVERIFY(prop.hasNotifySignal());
        QSignalSpy spy(object, prop.notifySignal());
        const QVariant held = prop.read(object);
        // write() answers whether the property took the value, not whether it changed, so it is
        // true for the equal writes too.
        QVERIFY(prop.write(object, held));
        QCOMPARE(spy.count(), 0);
        const QVariant other = other_value(held);
        QVERIFY(other.isValid());
        QVERIFY(prop.write(object, other));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(prop.read(object), other);
        QVERIFY(prop.write(object, other));
        QCOMPARE(spy.count(), 1);
    }

    // The exact list is compared, in the order of the loop and of each class's declarations: theme
    // has none, typography three families, motion one switch. A setter added to any of the three
    // must be added here.
    void fixed_entries_cannot_be_written() {
        SharedGlobals globals;
        QStringList writable;
        for (QObject* global :
             std::initializer_list<QObject*>{&globals.theme, &globals.typography, &globals.motion}) {
            const QMetaObject* meta = global->metaObject();
            for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
                if (meta->property(i).isWritable()) writable << meta->property(i).name();
        }
        QCOMPARE(writable, (QStringList{"displayFamily", "iconFamily", "textFamily", "animationsEnabled"}));
    }

    // A callback without a handler must not fail. The reader calls one that returns a list and
    // four that return nothing; the list reaches QML as an array, hence strings_of.
    void unset_callbacks_answer_the_empty_value() {
        SharedGlobals globals;
        globals.init();
        QCOMPARE(globals.textTools.splitChars("abc"), QStringList());
        QQmlEngine engine;
        globals.attach(engine);
        const auto reader = qml_reader(engine, "TextTools",
                                       "    property var parts: TextTools.splitChars(\"abc\")\n"
                                       "    Component.onCompleted: { DialogBridge.dialogAnswered(\"ok\");"
                                       " DialogBridge.overlayClosed(); DialogBridge.openLink(\"x\");"
                                       " DialogBridge.openOtherFolder() }\n");
        QVERIFY(reader);
        QCOMPARE(strings_of(reader->property("parts")), QStringList());
    }

    // The handlers are installed before the QML is made, since its calls run while it is created.
    // One ordered list shows both that each call reached its own handler and that the calls came
    // in the order made.
    void installed_handlers_get_the_arguments() {
        SharedGlobals globals;
        globals.init();
        QStringList calls;
        globals.dialogBridge.installDialogAnswered([&](const QString& id) { calls << "answered " + id; });
        globals.dialogBridge.installOverlayClosed([&] { calls << "closed"; });
        globals.dialogBridge.installOpenLink([&](const QString& target) { calls << "link " + target; });
        globals.dialogBridge.installOpenOtherFolder([&] { calls << "folder"; });
        QQmlEngine engine;
        globals.attach(engine);
        const auto reader = qml_reader(engine, "DialogBridge",
                                       "    Component.onCompleted: { DialogBridge.dialogAnswered(\"yes\");"
                                       " DialogBridge.overlayClosed(); DialogBridge.openLink(\"https://a\");"
                                       " DialogBridge.openOtherFolder() }\n");
        QVERIFY(reader);
        QCOMPARE(calls, (QStringList{"answered yes", "closed", "link https://a", "folder"}));
    }

    void installing_a_handler_wakes_the_bindings_that_called_it() {
        SharedGlobals globals;
        globals.init();
        QQmlEngine engine;
        globals.attach(engine);
        // Calling a function gives a binding nothing to depend on. Reading splitCharsMarker first
        // does, so the binding runs again when that property notifies, as it does when a handler
        // is installed: parts goes from [] to ["4", "2"].
        const auto reader = qml_reader(engine, "TextTools",
                                       "    property var parts: { TextTools.splitCharsMarker;"
                                       " return TextTools.splitChars(\"42\") }\n");
        QVERIFY(reader);
        QCOMPARE(strings_of(reader->property("parts")), QStringList());
        QSignalSpy marker(&globals.textTools, &kes::ui::globals::TextTools::splitCharsMarkerChanged);
        globals.textTools.installSplitChars(kes::ui::shell::split_code_points);
        QCOMPARE(marker.count(), 1);
        QCOMPARE(strings_of(reader->property("parts")), (QStringList{"4", "2"}));
    }

    // While the handler runs, a call to the same callback gets an empty list instead of entering
    // the handler again, so it can't recurse without end. The call with "cd" shows that the
    // handler is back in place once it has returned. None of this needs init().
    void a_handler_calling_its_own_callback_gets_the_empty_value() {
        SharedGlobals globals;
        QStringList inner;
        globals.textTools.installSplitChars([&](const QString& text) {
            inner = globals.textTools.splitChars(text);
            return QStringList{text};
        });
        QCOMPARE(globals.textTools.splitChars("ab"), QStringList{"ab"});
        QCOMPARE(inner, QStringList());
        QCOMPARE(globals.textTools.splitChars("cd"), QStringList{"cd"});
    }

    // Parts are code points, neither UTF-16 units nor what a reader sees as one character: e with
    // U+0301 gives two parts, while U+1F600, two units in a QString, gives one. An empty text
    // gives no parts, not one empty part.
    void split_chars_splits_by_code_point_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("with a space") << "12 3%" << QStringList{"1", "2", " ", "3", "%"};
        QTest::newRow("combining mark")
            << QString::fromUtf8("e\u0301") << QStringList{"e", QString::fromUtf8("\u0301")};
        QTest::newRow("emoji") << QString::fromUtf8("a\U0001F600b")
                               << QStringList{"a", QString::fromUtf8("\U0001F600"), "b"};
        QTest::newRow("empty") << QString() << QStringList();
    }

    // Goes through the installed callback rather than calling split_code_points directly, so the
    // passing of the text and the list is covered too.
    void split_chars_splits_by_code_point() {
        QFETCH(QString, text);
        QFETCH(QStringList, parts);
        SharedGlobals globals;
        globals.init();
        globals.textTools.installSplitChars(kes::ui::shell::split_code_points);
        QCOMPARE(globals.textTools.splitChars(text), parts);
    }

    void icon_family_looks_in_the_system_root_or_c_windows() {
        QStringList asked;
        // Stands in for the file system: it notes each path asked for and knows a single font
        // file, on drive C.
        const auto exists = [&](std::string_view path) {
            asked << QString::fromStdString(std::string(path));
            return path == "C:\\Windows\\Fonts\\SegoeIcons.ttf";
        };
        // Without a system root the path is built under C:\Windows, where the file exists. Under
        // D:\W it is missing, and the other family is given.
        QCOMPARE(kes::ui::shell::window::icon_font_family_for(std::nullopt, exists),
                 std::string("Segoe Fluent Icons"));
        QCOMPARE(kes::ui::shell::window::icon_font_family_for(std::string("D:\\W"), exists),
                 std::string("Segoe MDL2 Assets"));
        // One question per call: C:\Windows is not tried after D:\W has failed, though the font is
        // there.
        QCOMPARE(asked, (QStringList{"C:\\Windows\\Fonts\\SegoeIcons.ttf", "D:\\W\\Fonts\\SegoeIcons.ttf"}));
    }

    // In the last row the answer is false but isn't used, as the query fails; expecting true there
    // means that a failure leaves animations on.
    void motion_follows_the_windows_setting_data() {
        QTest::addColumn<bool>("query_fails");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("on") << false << true << true;
        QTest::newRow("off") << false << false << false;
        QTest::newRow("query failing") << true << false << true;
    }

    void motion_follows_the_windows_setting() {
        QFETCH(bool, query_fails);
        QFETCH(bool, answer);
        QFETCH(bool, enabled);
        SharedGlobals globals;
        globals.init();
        // FixedSpi gives one prepared result, a failure or the answer, so the test doesn't depend
        // on the machine's own setting.
        FixedSpi spi(query_fails ? kes::Result<bool>(kes::fail(kes::IoError{})) : kes::Result<bool>(answer));
        kes::ui::shell::window::refresh_animation_setting(spi, globals.motion);
        QCOMPARE(spi.asked, 0x1042u);
        const auto& motion = globals.motion;
        QCOMPARE(motion.animationsEnabled(), enabled);
        // The six durations fall to 0 together. The step interval is checked apart below, as it
        // stays 30 in both states.
        const QList<int> durations{motion.ringDuration(),  motion.stepRowDuration(),
                                   motion.slowDuration(),  motion.progressDuration(),
                                   motion.stateDuration(), motion.quickDuration()};
        QCOMPARE(durations,
                 enabled ? (QList<int>{250, 150, 300, 300, 150, 120}) : (QList<int>{0, 0, 0, 0, 0, 0}));
        QCOMPARE(motion.stepInterval(), 30);
    }

    // The durations are derived from the switch, so they must notify when it is written, or
    // bindings would keep the old length. The signal is counted in C++, and the value is followed
    // in QML from 150 to 0 and back.
    void turning_animations_off_notifies_every_duration_once() {
        SharedGlobals globals;
        globals.init();
        QQmlEngine engine;
        globals.attach(engine);
        const auto reader = qml_reader(engine, "Motion", "    property int state: Motion.stateDuration\n");
        QVERIFY(reader);
        QSignalSpy ring(&globals.motion, &kes::ui::globals::Motion::ringDurationChanged);
        globals.motion.writeAnimationsEnabled(false);
        QCOMPARE(ring.count(), 1);
        QCOMPARE(reader->property("state").toInt(), 0);
        globals.motion.writeAnimationsEnabled(true);
        QCOMPARE(reader->property("state").toInt(), 150);
    }
};

// Returns what qExec gives: 0 when the cases passed, otherwise a count of failures.
int run_globals_tests(int argc, char** argv) {
    GlobalsTest suite;
    return QTest::qExec(&suite, argc, argv);
}

Q_DECLARE_METATYPE(const Fields*)

namespace {

// The words differ from type_of's: an image is kept as a string, float means a double property,
// and list and path exist only here. An unknown word gives an invalid type, which shows as a
// mismatch.
QMetaType field_type(const QString& word) {
    if (word == "string" || word == "image") return QMetaType::fromType<QString>();
    if (word == "int") return QMetaType::fromType<int>();
    if (word == "float") return QMetaType::fromType<double>();
    if (word == "bool") return QMetaType::fromType<bool>();
    if (word == "list") return QMetaType::fromType<QVariantList>();
    if (word == "path") return QMetaType::fromType<QPainterPath>();
    return {};
}

// The mismatches between a record's fields and its table: names and types in order.
QStringList field_mismatches(const QMetaObject& record, const Fields& fields) {
    // Counting starts at 0 rather than at an offset, so fields a record took from a base would
    // have to be in its table too.
    QStringList found;
    if (record.propertyCount() != int(fields.size()))
        found << QString("%1 fields, the table has %2").arg(record.propertyCount()).arg(fields.size());
    for (int i = 0; i < record.propertyCount() && i < int(fields.size()); ++i) {
        const QMetaProperty field = record.property(i);
        const QString where = QString("#%1 %2").arg(i + 1).arg(fields[i].name);
        if (field.name() != camel(fields[i].name)) found << where + ": named " + field.name();
        if (field.metaType() != field_type(fields[i].type))
            found << where + ": of type " + field.metaType().name();
    }
    return found;
}

// The letter follows from the name, so renaming a row may change two fields: "a" to "x" turns the
// letter A into X, while "b" to "B" leaves it at B. Expected role lists depend on this.
globals::AppRowData app_row(int index, const QString& name) {
    globals::AppRowData row;
    row.index = index;
    row.name = name;
    row.letter = name.left(1).toUpper();
    return row;
}

// Rows "app 0000", "app 0001", … as a long list holds them.
QList<globals::AppRowData> numbered_rows(int count) {
    // Names are padded to four digits, so a search for "12" finds 0012, 0112, 0120 to 0129 and so
    // on. The index equals the place in this list and stays with the row when a search leaves out
    // others, which makes it fit to be the merge key.
    QList<globals::AppRowData> all;
    for (int i = 0; i < count; ++i)
        all << app_row(i, QString("app %1").arg(i, 4, 10, QChar('0')));
    return all;
}

// The rows whose name holds text, as a search shows them.
QList<globals::AppRowData> rows_matching(const QList<globals::AppRowData>& all, const QString& text) {
    // Keeps the order of all. An empty text is contained in any name, so clearing the search gives
    // the whole list back.
    QList<globals::AppRowData> shown;
    for (const globals::AppRowData& row : all)
        if (row.name.contains(text)) shown << row;
    return shown;
}

} // namespace

// Models are checked by the signals they send as well as by the rows they end with, since a view
// learns of a change only through the signals.
class PageGlobalsTest : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a record's meta-object with its table of fields; both outlive the run, so
    // pointers to them are enough.
    void records_have_their_fields_in_order_data() {
        QTest::addColumn<const QMetaObject*>("record");
        QTest::addColumn<const Fields*>("fields");
        QTest::newRow("HomeCardData") << &globals::HomeCardData::staticMetaObject << &kHomeCardData;
        QTest::newRow("HomeStartupIconData")
            << &globals::HomeStartupIconData::staticMetaObject << &kHomeStartupIconData;
        QTest::newRow("ResultCardData") << &globals::ResultCardData::staticMetaObject << &kResultCardData;
        QTest::newRow("ResultLineData") << &globals::ResultLineData::staticMetaObject << &kResultLineData;
        QTest::newRow("AppRowData") << &globals::AppRowData::staticMetaObject << &kAppRowData;
        QTest::newRow("StartupRowData") << &globals::StartupRowData::staticMetaObject << &kStartupRowData;
        QTest::newRow("MonitorCardData") << &globals::MonitorCardData::staticMetaObject << &kMonitorCardData;
        QTest::newRow("MonitorChartData")
            << &globals::MonitorChartData::staticMetaObject << &kMonitorChartData;
        QTest::newRow("ProcessRowData") << &globals::ProcessRowData::staticMetaObject << &kProcessRowData;
        QTest::newRow("DetailLineData") << &globals::DetailLineData::staticMetaObject << &kDetailLineData;
        QTest::newRow("DriveHealthRowData")
            << &globals::DriveHealthRowData::staticMetaObject << &kDriveHealthRowData;
        QTest::newRow("MemoryDetailsData")
            << &globals::MemoryDetailsData::staticMetaObject << &kMemoryDetailsData;
        QTest::newRow("FixToolRowData") << &globals::FixToolRowData::staticMetaObject << &kFixToolRowData;
        QTest::newRow("TweakRowData") << &globals::TweakRowData::staticMetaObject << &kTweakRowData;
    }

    void records_have_their_fields_in_order() {
        QFETCH(const QMetaObject*, record);
        QFETCH(const Fields*, fields);
        QCOMPARE(field_mismatches(*record, *fields), QStringList());
    }

    // Every card shows "—" and its chart part before the first reading; the drive list has one blank row.
    void monitor_cards_and_drives_start_as_placeholders() {
        SharedGlobals globals;
        globals.init();
        QQmlEngine engine;
        globals.attach(engine);
        // Joining the parts of each card and chart into one string lets a single comparison cover
        // all seven of them.
        const auto reader =
            qml_reader(engine, "MonitorBridge",
                       "    property var cards: [MonitorBridge.processorCard, MonitorBridge.diskCard,"
                       " MonitorBridge.graphicsCard, MonitorBridge.memoryCard, MonitorBridge.networkCard,"
                       " MonitorBridge.temperatureCard, MonitorBridge.graphicsMemoryCard]\n"
                       "    property var charts: [MonitorBridge.processorChart, MonitorBridge.diskChart,"
                       " MonitorBridge.graphicsChart, MonitorBridge.memoryChart, MonitorBridge.networkChart,"
                       " MonitorBridge.temperatureChart, MonitorBridge.graphicsMemoryChart]\n"
                       "    property string starts: cards.map(c => c.value + (c.showChart ? '+' : '-') + "
                       "c.unit + c.detail + c.tone).join(' ')\n"
                       "    property string chartStarts: charts.map(c => c.dotX + c.dotY + '' + c.hasDot)"
                       ".join(' ')\n"
                       "    property int driveRows: MonitorBridge.drives.rowCount()\n");
        QVERIFY(reader);
        // Per card: the value "—", a plus as the chart part is shown, empty unit and detail, and
        // tone 0. Per chart: dotX + dotY adds two numbers to 0 before the empty string turns the
        // sum into text, then comes false for hasDot.
        QCOMPARE(reader->property("starts").toString(), QStringList(7, QString::fromUtf8("—+0")).join(' '));
        QCOMPARE(reader->property("chartStarts").toString(), QStringList(7, "0false").join(' '));
        QCOMPARE(reader->property("driveRows").toInt(), 1);
        QCOMPARE(globals.monitorBridge.drivesRows().rows(), QList<globals::DriveHealthRowData>{{}});
    }

    // A chart record is the same as another when its marker and its paths' fill rules and elements are,
    // wherever their paths are kept: a record made again element for element is not written again, and
    // one that differs anywhere, at its paths' start as well as at their end, is written once.
    void a_chart_record_is_written_only_when_it_differs_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("written");
        QTest::newRow("made again") << "" << false;
        QTest::newRow("last element moved") << "last" << true;
        QTest::newRow("first element moved") << "first" << true;
        QTest::newRow("an element of another kind") << "kind" << true;
        QTest::newRow("one element more") << "more" << true;
        QTest::newRow("another fill rule") << "rule" << true;
        QTest::newRow("second path moved") << "second" << true;
        QTest::newRow("marker moved") << "dot" << true;
    }

    void a_chart_record_is_written_only_when_it_differs() {
        QFETCH(QString, change);
        QFETCH(bool, written);
        // Builds the record anew on each call, so two equal records don't share the storage of
        // their paths and a comparison by pointer would call them different. change alters one
        // thing; the empty word alters nothing.
        const auto record = [](const QString& change) {
            globals::MonitorChartData r;
            r.linePath.moveTo(change == "first" ? 0.5 : 0, 40);
            r.linePath.lineTo(10, 30);
            // The same point and the same number of elements, but a move in place of a line, so
            // only the element's type differs.
            if (change == "kind")
                r.linePath.moveTo(15, 25);
            else
                r.linePath.lineTo(15, 25);
            // A path stores a curve as three elements, the end point last, so "last" changes the
            // final element and nothing before it.
            r.linePath.cubicTo(12, 28, 18, 22, 20, change == "last" ? 21 : 20);
            if (change == "more") r.linePath.lineTo(30, 10);
            if (change == "rule") r.linePath.setFillRule(Qt::WindingFill);
            // The second path is compared as well: 45 against 44 at its end is all that "second"
            // changes.
            r.secondPath.moveTo(0, 50);
            r.secondPath.lineTo(20, change == "second" ? 45 : 44);
            r.dotX = 0.02;
            r.dotY = change == "dot" ? 0.25 : 0.2;
            r.hasDot = true;
            return r;
        };
        SharedGlobals globals;
        globals.init();
        globals::MonitorBridge& bridge = globals.monitorBridge;
        bridge.writeProcessorChart(record(""));
        QSignalSpy changed(&bridge, &globals::MonitorBridge::processorChartChanged);
        const globals::MonitorChartData next = record(change);
        // Asked in both directions, as == has to give the same answer whichever side holds the
        // stored record.
        QCOMPARE(next == bridge.processorChart(), !written);
        QCOMPARE(bridge.processorChart() == next, !written);
        bridge.writeProcessorChart(next);
        QCOMPARE(changed.count(), written ? 1 : 0);
        // Holds in either case: after a skipped write the stored record equals next, and after a
        // real one it is next.
        QCOMPARE(bridge.processorChart().linePath.elementCount(), next.linePath.elementCount());
        QCOMPARE(bridge.processorChart().linePath.fillRule(), next.linePath.fillRule());
    }

    void a_row_model_names_its_roles_after_the_fields() {
        SharedGlobals globals;
        globals.init();
        // The indices 4 and 7 are the field's values, not the places 0 and 1, so the delegate's
        // model.index has to give the field.
        globals.appsBridge.updatesRows().sync_rows({app_row(4, "zed"), app_row(7, "arc")});
        QQmlEngine engine;
        globals.attach(engine);
        // letter and name are strings, so the number and the bool after them are joined as text:
        // Z, zed, 4 and false.
        const auto reader = qml_reader(engine, "AppsBridge",
                                       "    property var rows: Instantiator { model: AppsBridge.updates;"
                                       " delegate: QtObject { property string text: model.letter + model.name"
                                       " + model.index + model.hasIcon } }\n"
                                       "    function row(i) { return rows.objectAt(i).text }\n");
        QVERIFY(reader);
        QStringList texts;
        for (int i = 0; i < 2; ++i) {
            QVariant text;
            QMetaObject::invokeMethod(reader.get(), "row", Q_RETURN_ARG(QVariant, text), Q_ARG(QVariant, i));
            texts << text.toString();
        }
        QCOMPARE(texts, (QStringList{"Zzed4false", "Aarc7false"}));
    }

    void sync_rows_writes_only_what_differs_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QList<int>>("changed");
        QTest::addColumn<QList<int>>("inserted"); // first and last, or empty
        QTest::addColumn<QList<int>>("removed");
        QTest::addColumn<QStringList>("fields"); // the roles each changed row names, sorted
        // Rows are matched by place, so a difference in length falls at the end: from three rows
        // to five inserts 3 to 4, from three to one removes 1 to 2.
        const QStringList three{"a", "b", "c"};
        QTest::newRow("equal rows") << three << three << QList<int>{} << QList<int>{} << QList<int>{}
                                    << QStringList{};
        QTest::newRow("one changed") << three << QStringList{"a", "B", "c"} << QList<int>{1} << QList<int>{}
                                     << QList<int>{} << QStringList{"name"};
        QTest::newRow("grows at the end") << three << QStringList{"a", "b", "c", "d", "e"} << QList<int>{}
                                          << QList<int>{3, 4} << QList<int>{} << QStringList{};
        QTest::newRow("shrinks at the end")
            << three << QStringList{"a"} << QList<int>{} << QList<int>{} << QList<int>{1, 2} << QStringList{};
        QTest::newRow("changed and grown")
            << QStringList{"a"} << QStringList{"x", "y"} << QList<int>{0} << QList<int>{1, 1} << QList<int>{}
            << QStringList{"letter", "name"};
        QTest::newRow("emptied") << three << QStringList{} << QList<int>{} << QList<int>{} << QList<int>{0, 2}
                                 << QStringList{};
    }

    void sync_rows_writes_only_what_differs() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QList<int>, changed);
        QFETCH(QList<int>, inserted);
        QFETCH(QList<int>, removed);
        QFETCH(QStringList, fields);
        // The index is the place, so rows at the same place differ only by the name and what
        // app_row derives from it.
        const auto rows = [](const QStringList& names) {
            QList<globals::AppRowData> list;
            for (const QString& name : names)
                list << app_row(int(list.size()), name);
            return list;
        };
        globals::RowModel<globals::AppRowData> model;
        // Watches the model throughout and turns a broken model rule, such as an insertion
        // announced with wrong places, into a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Filled before the spies are made, so they see only the second call.
        model.sync_rows(rows(before));
        QSignalSpy data_changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy rows_inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy rows_removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.sync_rows(rows(after));
        QList<int> changed_rows;
        for (const auto& signal : data_changed) {
            // First and last index are the same, so a signal covers a single row and the roles it
            // names are that row's own.
            QCOMPARE(signal[0].toModelIndex(), signal[1].toModelIndex());
            // Only the fields that differ are named, so what reads the others is not woken.
            QStringList named;
            for (const int role : signal[2].value<QList<int>>())
                named << QString::fromUtf8(model.roleNames().value(role));
            named.sort();
            QCOMPARE(named, fields);
            changed_rows << signal[0].toModelIndex().row();
        }
        QCOMPARE(changed_rows, changed);
        // Arguments 1 and 2 of both signals are the first and last row; 0 is the parent. No signal
        // gives the empty list used in the data.
        const auto span = [](const QSignalSpy& spy) {
            return spy.isEmpty() ? QList<int>{} : QList<int>{spy[0][1].toInt(), spy[0][2].toInt()};
        };
        QCOMPARE(span(rows_inserted), inserted);
        QCOMPARE(span(rows_removed), removed);
        // span looks at the first signal alone, so a second one is ruled out here.
        QVERIFY(rows_inserted.count() <= 1 && rows_removed.count() <= 1);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(model.rows(), rows(after));
        // Reads the name back through its role, as a view does; rows() above doesn't go through
        // data().
        for (int i = 0; i < after.size(); ++i)
            QCOMPARE(model.data(model.index(i), Qt::UserRole + 3).toString(), after[i]);
    }

    // Rows given as "key" or "key*" (the same key with other data); the model's signals in the order
    // they came: "~row" changed, "+first..last" inserted, "-first..last" removed, "reset".
    void merge_rows_keeps_each_row_that_stays_data() {
        // Removals come first and from the last run back, so the places of the runs before them
        // stay valid; insertions then go from front to back in the places of the new list. "0 1 2
        // 3 4 5" to "0 2 5" thus removes 3..4 and then 1..1, and the way back adds 1..1 and then
        // 3..4.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("reported");
        QTest::newRow("equal rows") << "0 1 2"
                                    << "0 1 2"
                                    << "";
        QTest::newRow("one changed") << "0 1 2"
                                     << "0 1* 2"
                                     << "~1";
        QTest::newRow("a search keeps some") << "0 1 2 3 4 5"
                                             << "0 2 5"
                                             << "-3..4 -1..1";
        QTest::newRow("the search cleared") << "0 2 5"
                                            << "0 1 2 3 4 5"
                                            << "+1..1 +3..4";
        QTest::newRow("the first drops, the next changes") << "0 1 2"
                                                           << "1* 2"
                                                           << "-0..0 ~0";
        QTest::newRow("none stays") << "0 1"
                                    << "5 6"
                                    << "-0..1 +0..1";
        QTest::newRow("emptied") << "0 1 2"
                                 << ""
                                 << "-0..2";
        QTest::newRow("filled") << ""
                                << "0 1 2"
                                << "+0..2";
        // A new order is reached by removing and inserting, not by moving: 2 is kept, 0 and 1 are
        // removed in front of it and inserted again behind it.
        QTest::newRow("one moved to the front") << "0 1 2"
                                                << "2 0 1"
                                                << "-0..1 +1..2";
        // A key may repeat. One row 1 is kept and the second removed, then a second 2 is inserted
        // after the kept one.
        QTest::newRow("a repeated key") << "1 1 2"
                                        << "1 2 2"
                                        << "-1..1 +2..2";
        QTest::newRow("rows at both ends") << "3 4"
                                           << "1 2 3 4 5 6"
                                           << "+0..1 +4..5";
    }

    void merge_rows_keeps_each_row_that_stays() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, reported);
        // The key becomes the index and the star a different name, so "1" and "1*" are one row to
        // by_index and yet not equal.
        const auto rows = [](const QString& keys) {
            QList<globals::AppRowData> list;
            for (const QString& key : keys.split(' ', Qt::SkipEmptyParts)) {
                const bool other = key.endsWith('*');
                list << app_row(key.chopped(other ? 1 : 0).toInt(), other ? "other" : "same");
            }
            return list;
        };
        const auto by_index = [](const globals::AppRowData& row) { return row.index; };
        globals::RowModel<globals::AppRowData> model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.merge_rows(rows(before), by_index);
        QCOMPARE(model.rows(), rows(before));
        QStringList seen;
        // The keys a view reads after each change: those it read before, with the change made.
        const auto read = [&](int at) { return model.row(at).value<globals::AppRowData>().index; };
        QList<int> viewed;
        for (int at = 0; at < model.rowCount(); ++at)
            viewed << read(at);
        // Called from inside the signal handlers: at each signal the model has to answer for
        // exactly the rows announced so far, not already for the final list.
        const auto reads_as_viewed = [&] {
            QList<int> keys;
            for (int at = 0; at < model.rowCount(); ++at)
                keys << read(at);
            QCOMPARE(keys, viewed);
        };
        connect(&model, &QAbstractItemModel::dataChanged, this,
                [&](const QModelIndex& from, const QModelIndex& to) {
                    // viewed is left as it is, since a changed row keeps its key.
                    seen << (from == to ? QString("~%1").arg(from.row()) : QString("~span"));
                });
        connect(&model, &QAbstractItemModel::rowsInserted, this,
                [&](const QModelIndex&, int first, int last) {
                    seen << QString("+%1..%2").arg(first).arg(last);
                    // The new keys are read from the model itself, so the comparison after them
                    // tests that the rows around them are where they were.
                    for (int at = first; at <= last; ++at)
                        viewed.insert(at, read(at));
                    reads_as_viewed();
                });
        connect(&model, &QAbstractItemModel::rowsRemoved, this, [&](const QModelIndex&, int first, int last) {
            seen << QString("-%1..%2").arg(first).arg(last);
            viewed.remove(first, last - first + 1);
            reads_as_viewed();
        });
        connect(&model, &QAbstractItemModel::modelReset, this, [&] { seen << "reset"; });
        QSignalSpy counted(&model, &globals::RowModelBase::countChanged);
        model.merge_rows(rows(after), by_index);
        QCOMPARE(seen.join(' '), reported);
        QCOMPARE(model.rows(), rows(after));
        // A merge that ends at the same size reports no new count, even when rows went and came on
        // the way: "0 1" to "5 6" passes through 0 rows and gives no signal.
        QCOMPARE(counted.count(), rows(before).size() == rows(after).size() ? 0 : 1);
    }

    // Lists written one after the other as the monitor writes them (by place, a row that changed places
    // moved), as "name" or "name*" (the same name with another reading); what the pool reports at the
    // last one: "~slot(roles)" changed, "+first..last" added, "@from>to" a slot moved up.
    void a_row_pool_keeps_a_slot_for_every_row_it_showed_data() {
        // Expected texts follow the order of the signals, with the roles inside one signal sorted
        // by name. The lists before the last only bring the pool into its starting state.
        QTest::addColumn<QStringList>("lists");
        QTest::addColumn<QString>("reported");
        QTest::newRow("first rows") << QStringList{"a b"} << "+0..1";
        QTest::newRow("equal rows") << QStringList{"a b c", "a b c"} << "";
        QTest::newRow("a reading changes") << QStringList{"a b c", "a b* c"} << "~1(fraction value)";
        QTest::newRow("a program replaced") << QStringList{"a b c", "a d c"} << "~1(name)";
        QTest::newRow("the list grows") << QStringList{"a b", "a b c"} << "+2..2";
        QTest::newRow("the list shrinks") << QStringList{"a b c", "a"} << "~1(shown) ~2(shown)";
        QTest::newRow("emptied") << QStringList{"a b", ""} << "~0(shown) ~1(shown)";
        // b keeps slot 1 and c slot 2 while hidden. When they are needed again, slot 1 becomes d
        // with the same reading, so only name and shown change, and slot 2 is still c but with the
        // starred reading.
        QTest::newRow("grows back") << QStringList{"a b c", "a", "a d c*"}
                                    << "~1(name shown) ~2(fraction shown value)";
        QTest::newRow("grows past its slots")
            << QStringList{"a b", "", "c d e"} << "~0(name shown) ~1(name shown) +2..2";
        QTest::newRow("two programs swap") << QStringList{"a b c", "b a c"} << "@1>0";
        // Slot 2 moves to the front, so the slots read c, a, b, and b's new reading is all that is
        // left to write.
        QTest::newRow("the last climbs to the top")
            << QStringList{"a b c", "c a b*"} << "@2>0 ~2(fraction value)";
        // b leaves and d is new: b's slot moves from 1 to 0 and is renamed, so nothing has to be
        // written for a and c.
        QTest::newRow("a newcomer takes a leaving row's slot")
            << QStringList{"a b c", "d a c"} << "@1>0 ~0(name)";
        QTest::newRow("a newcomer where the row leaves") << QStringList{"a b c", "a d c"} << "~1(name)";
        // The slots go from a b c d to d a b c and then to d c a b. Those of a and b end up behind
        // the list and are hidden.
        QTest::newRow("turns round while shrinking")
            << QStringList{"a b c d", "d c"} << "@3>0 @3>1 ~2(shown) ~3(shown)";
        // Of two equal names the first stays where it is and the second moves up from 2 to 1.
        QTest::newRow("one name twice") << QStringList{"a b a", "a a b"} << "@2>1";
    }

    // The pool has a slot for as many rows as the list ever had; the first ones show the list's rows
    // and the rest keep what they last showed, hidden. A slot names only the fields that changed in it.
    void a_row_pool_keeps_a_slot_for_every_row_it_showed() {
        QFETCH(QStringList, lists);
        QFETCH(QString, reported);
        // A star changes value and fraction together, which is why the two roles appear side by
        // side in the expected texts.
        const auto rows = [](const QString& names) {
            QList<globals::ProcessRowData> list;
            for (const QString& name : names.split(' ', Qt::SkipEmptyParts)) {
                const bool other = name.endsWith('*');
                list << globals::ProcessRowData{name.chopped(other ? 1 : 0), other ? "2%" : "1%",
                                                other ? 0.2f : 0.1f};
            }
            return list;
        };
        globals::RowModel<globals::ProcessRowData> model;
        globals::RowPool pool;
        QAbstractItemModelTester tester(&pool, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The pool gets its source while the model is still empty, so its rows reach it through
        // the model's signals.
        pool.setSource(&model);
        const auto role = [&](const char* name) { return pool.roleNames().key(name, -1); };
        QStringList seen;
        connect(&pool, &QAbstractItemModel::dataChanged, this,
                [&](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                    QStringList named;
                    for (const int changed : roles)
                        named << QString::fromUtf8(pool.roleNames().value(changed));
                    named.sort();
                    seen << (from == to ? QString("~%1(%2)").arg(from.row()).arg(named.join(' '))
                                        : QString("~span"));
                });
        connect(&pool, &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex&, int first, int last) {
            seen << QString("+%1..%2").arg(first).arg(last);
        });
        connect(&pool, &QAbstractItemModel::rowsRemoved, this, [&](const QModelIndex&, int first, int last) {
            seen << QString("-%1..%2").arg(first).arg(last);
        });
        connect(&pool, &QAbstractItemModel::modelReset, this, [&] { seen << "reset"; });
        // What each slot last showed, moved with the slots the pool says it moved.
        QList<globals::ProcessRowData> kept;
        connect(&pool, &QAbstractItemModel::rowsMoved, this,
                [&](const QModelIndex&, int first, int last, const QModelIndex&, int to) {
                    QCOMPARE(first, last);
                    // Slots move only towards the front. For such a move the target in the signal
                    // and the one QList::move takes are the same number.
                    QVERIFY(to < first);
                    kept.move(first, to);
                    seen << QString("@%1>%2").arg(first).arg(to);
                });
        for (const QString& list : lists) {
            // Only the last list's signals are compared at the end, while the slots are checked
            // after each list.
            seen.clear();
            model.sync_moving_rows(rows(list), [](const globals::ProcessRowData& row) { return row.name; });
            // The moves have already been applied to kept by now, so writing the list over its
            // first slots gives what each should show; the slots behind keep their old contents.
            for (qsizetype i = 0; i < rows(list).size(); ++i) {
                if (i < kept.size())
                    kept[i] = rows(list)[i];
                else
                    kept << rows(list)[i];
            }
            // kept grows but doesn't shrink, so this asks for as many slots as the longest list so
            // far had rows.
            QCOMPARE(pool.rowCount(), int(kept.size()));
            for (int slot = 0; slot < pool.rowCount(); ++slot) {
                const QModelIndex at = pool.index(slot);
                // Hidden slots still answer with their last name and reading, which the lines
                // below check for hidden and shown slots alike.
                QCOMPARE(at.data(role("shown")).toBool(), slot < rows(list).size());
                QCOMPARE(at.data(role("name")).toString(), kept[slot].name);
                QCOMPARE(at.data(role("value")).toString(), kept[slot].value);
                QCOMPARE(at.data(role("fraction")).toFloat(), kept[slot].fraction);
            }
        }
        QCOMPARE(seen.join(' '), reported);
    }

    // A row's share written twice into a pool whose bar is 100 px with a 6 px least length, then the bar
    // given SPAN: what the pool reports after the first write, and the share its slot holds at the end.
    void a_row_pool_passes_on_a_share_only_where_its_bar_changes_data() {
        // With 100 px and a least length of 6, the shares 0.01 and 0.05 come to 1 and 5 px and are
        // both drawn as 6, so the second isn't passed on; 0.07 is 7 px and is. A share of 0 counts
        // as no bar, not as the least one, so going from 0 to 0.01 is a change.
        QTest::addColumn<float>("first");
        QTest::addColumn<float>("second");
        QTest::addColumn<double>("span");
        QTest::addColumn<QString>("reported");
        QTest::addColumn<float>("held");
        QTest::newRow("stays at the least length") << 0.01f << 0.05f << 100.0 << "" << 0.01f;
        QTest::newRow("leaves the least length") << 0.05f << 0.07f << 100.0 << "~0(fraction)" << 0.07f;
        QTest::newRow("falls to nothing") << 0.05f << 0.0f << 100.0 << "~0(fraction)" << 0.0f;
        QTest::newRow("starts from nothing") << 0.0f << 0.01f << 100.0 << "~0(fraction)" << 0.01f;
        // Both run past the whole bar, 150 and 200 px against 100, so they look the same.
        QTest::newRow("stays past the full bar") << 1.5f << 2.0f << 100.0 << "" << 1.5f;
        QTest::newRow("a longer bar") << 0.3f << 0.31f << 100.0 << "~0(fraction)" << 0.31f;
        // At 100 px both are drawn as 6, so the write is held back. At 1000 px they come to 10 and
        // 50, so setting the span reports the share that was held back.
        QTest::newRow("the bar widens past both") << 0.01f << 0.05f << 1000.0 << "~0(fraction)" << 0.05f;
        // 1 and 5 px even on the long bar, so the slot goes on holding the first share.
        QTest::newRow("the bar widens, both still at the least")
            << 0.001f << 0.005f << 1000.0 << "" << 0.001f;
        // 7 against 10 px at first, so the write is passed on at once. At 50 px both fall under
        // the least length, and the narrowing adds no report.
        QTest::newRow("the bar narrows under both") << 0.07f << 0.1f << 50.0 << "~0(fraction)" << 0.1f;
    }

    void a_row_pool_passes_on_a_share_only_where_its_bar_changes() {
        QFETCH(float, first);
        QFETCH(float, second);
        QFETCH(double, span);
        QFETCH(QString, reported);
        QFETCH(float, held);
        globals::RowModel<globals::ProcessRowData> model;
        globals::RowPool pool;
        QAbstractItemModelTester tester(&pool, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The bar's role and sizes are set before any row arrives, so the first share is already
        // taken in under them.
        pool.setBarRole("fraction");
        pool.setBarSpan(100);
        pool.setBarLeast(6);
        pool.setSource(&model);
        model.sync_rows({{"a", "1%", first}});
        QStringList seen;
        connect(&pool, &QAbstractItemModel::dataChanged, this,
                [&](const QModelIndex& from, const QModelIndex&, const QList<int>& roles) {
                    QStringList named;
                    for (const int changed : roles)
                        named << QString::fromUtf8(pool.roleNames().value(changed));
                    seen << QString("~%1(%2)").arg(from.row()).arg(named.join(' '));
                });
        // Name and value stay the same, so the share is the only thing that could be reported.
        model.sync_rows({{"a", "1%", second}});
        // A new span makes the pool weigh the share its slot holds against the source's again; in
        // the rows that stay at 100 nothing more may be reported.
        pool.setBarSpan(span);
        QCOMPARE(seen.join(' '), reported);
        QCOMPARE(pool.index(0).data(pool.roleNames().key("fraction")).toFloat(), held);
    }

    // A Repeater over a model of thousands of rows follows a run of searches: it shows the rows that
    // match, and a row that stays from one search to the next is the very item it was.
    void a_repeater_keeps_the_items_of_rows_that_stay() {
        QList<globals::AppRowData> all = numbered_rows(3000);
        const auto matching = [&](const QString& text) { return rows_matching(all, text); };
        globals::RowModel<globals::AppRowData> model;
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\n"
                          "Item { property alias rows: repeater.model; property alias repeater: repeater\n"
                          "  Repeater { id: repeater; Item { required property string name } } }\n",
                          QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        root->setProperty("rows", QVariant::fromValue(static_cast<QObject*>(&model)));
        auto* repeater = root->property("repeater").value<QObject*>();
        // itemAt is called by name, since the C++ class behind Repeater isn't public.
        const auto item_at = [&](int i) {
            QQuickItem* item = nullptr;
            QMetaObject::invokeMethod(repeater, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
            return static_cast<QObject*>(item);
        };
        // A QPointer turns null when its item is destroyed, so a new item that happens to get the
        // old address doesn't pass for the old one.
        std::map<int, QPointer<QObject>> items; // by row index, from the step before
        // Narrows and widens digit by digit, clears, jumps between unrelated texts, and goes
        // through "zz", which matches nothing and so leaves no items to compare in the next step.
        const QStringList searches{"", "1", "12", "123", "12", "1", "", "29", "2", "", "0999", "", "zz", ""};
        for (const QString& text : searches) {
            const QList<globals::AppRowData> shown = matching(text);
            model.merge_rows(shown, [](const globals::AppRowData& row) { return row.index; });
            QCOMPARE(repeater->property("count").toInt(), int(shown.size()));
            // Only rows shown in this step are carried on: a row that disappears and comes back
            // later may get a new item.
            std::map<int, QPointer<QObject>> now;
            for (int i = 0; i < shown.size(); ++i) {
                QObject* item = item_at(i);
                QVERIFY(item);
                QCOMPARE(item->property("name").toString(), shown[i].name);
                const auto before = items.find(shown[i].index);
                if (before != items.end())
                    QVERIFY2(before->second == item, qPrintable(text + " " + shown[i].name));
                now[shown[i].index] = item;
            }
            items = std::move(now);
        }
    }

    // A row window over thousands of rows under a Repeater follows a run of searches: it makes the rows
    // that match within its band, the row held for the focus with its neighbours wherever it is, and the
    // first and last rows; every row keeps its place in the stack, and a row that stays made is the very
    // item it was.
    void a_row_window_makes_the_rows_near_its_band() {
        // 429 of the 3,000 rows get a note and are 90 high, the other 2,571 are 64 high. With no
        // search the stack is 38,610 + 164,544 = 203,154 high.
        QList<globals::AppRowData> all = numbered_rows(3000);
        // Rows with a note are taller: the first one made tells the height of the others of its shape.
        for (int i = 0; i < 3000; i += 7)
            all[i].note = "needs a restart";
        const auto matching = [&](const QString& text) { return rows_matching(all, text); };
        globals::RowModel<globals::AppRowData> model;
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // viewTop 2000 with a height and a margin of 600 makes a band from 1400 to 3200. A
        // delegate reports its height through measured() once it is complete. note is the shape
        // role because the height here depends on it alone.
        component.setData("import QtQuick\nimport Kestrune\n"
                          "Item { property alias rows: made.source; property alias made: made\n"
                          "  property alias repeater: repeater\n"
                          "  RowWindow { id: made; viewTop: 2000; viewHeight: 600; margin: 600\n"
                          "    shapeRoles: ['note'] }\n"
                          "  Repeater { id: repeater; model: made\n"
                          "    Item { required property string name; required property string note\n"
                          "      required property int rowPlace; required property real rowTop\n"
                          "      y: rowTop; height: note === '' ? 64 : 90\n"
                          "      Component.onCompleted: made.measured(rowPlace, height) } } }\n",
                          QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto* made = root->property("made").value<globals::RowWindow*>();
        QAbstractItemModelTester tester(made, QAbstractItemModelTester::FailureReportingMode::QtTest);
        root->setProperty("rows", QVariant::fromValue(static_cast<QObject*>(&model)));
        auto* repeater = root->property("repeater").value<QObject*>();
        const auto item_at = [&](int i) {
            QQuickItem* item = nullptr;
            QMetaObject::invokeMethod(repeater, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
            return item;
        };
        std::map<int, QPointer<QObject>> items; // by row index, from the step before
        struct Step {
            QString search;
            int held;          // the app whose row holds the focus; -1 for none
            qreal width = 800; // the rows' width; the rows here are as high at every width
        };
        // Besides the searches, the steps cover a focused row far from the band, a held app that
        // the list before didn't show, such as 1299 after "123", and new widths, which must not
        // cost a row its item.
        const QList<Step> steps{{"", -1},      {"1", -1},      {"12", 121}, {"123", -1}, {"12", 1299},
                                {"1", 1299},   {"1", -1, 600}, {"", 2500},  {"29", -1},  {"2", 2900},
                                {"", -1, 900}, {"0999", 999},  {"zz", -1},  {"", -1}};
        // -1 serves both for no held app, as no row has that index, and for an app the list
        // doesn't show.
        const auto place_of = [](const QList<globals::AppRowData>& rows, int app) {
            for (int i = 0; i < rows.size(); ++i)
                if (rows[i].index == app) return i;
            return -1;
        };
        for (const Step& step : steps) {
            const QList<globals::AppRowData> shown = matching(step.search);
            // A row that holds the focus before a search follows its row through it.
            made->setHeld(place_of(model.rows(), step.held));
            model.merge_rows(shown, [](const globals::AppRowData& row) { return row.index; });
            // The held place is a number in the current list, so it is set again for the new one.
            // This also covers an app that the list before didn't have.
            made->setHeld(place_of(shown, step.held));
            made->setRowWidth(step.width);
            QCoreApplication::sendPostedEvents();
            const int held = place_of(shown, step.held);
            // Every row's place in the stack, as its own height or its shape's adds up.
            QList<qreal> tops;
            // Ends as the height of all the rows, which is compared with stackHeight() and serves
            // as the last row's bottom. For "zz" it stays 0.
            qreal top = 0;
            for (const globals::AppRowData& row : shown) {
                tops << top;
                top += row.note.isEmpty() ? 64 : 90;
            }
            QCOMPARE(made->stackHeight(), top);
            QList<int> wanted;
            for (int i = 0; i < shown.size(); ++i) {
                const qreal bottom = i + 1 < shown.size() ? tops[i + 1] : top;
                const bool end = i == 0 || i == shown.size() - 1;
                // In the band are rows that end after 1400 and start at 3200 or before. For "12"
                // with app 121 held, 0012, 0112 and 0120 come before it, so its place is 3, and
                // places 2, 3 and 4 are made though they lie above the band.
                if ((bottom > 1400 && tops[i] <= 3200) || (held >= 0 && std::abs(i - held) <= 1) || end)
                    wanted << i;
            }
            // The exact count shows that no other rows are made, so the loop below has to look
            // only at the wanted ones.
            QCOMPARE(repeater->property("count").toInt(), int(wanted.size()));
            std::map<int, QPointer<QObject>> now;
            for (int at = 0; at < wanted.size(); ++at) {
                const globals::AppRowData& row = shown[wanted[at]];
                QQuickItem* item = item_at(at);
                QVERIFY(item);
                QCOMPARE(item->property("name").toString(), row.name);
                QCOMPARE(item->y(), tops[wanted[at]]);
                // madeAt turns a place in the whole list into one among the made rows, which is
                // the number itemAt takes.
                QCOMPARE(made->madeAt(wanted[at]), at);
                const auto before = items.find(row.index);
                // A row made in both steps has to keep its item, even when its place in the list
                // changed or it is now made for another reason, such as holding the focus.
                if (before != items.end())
                    QVERIFY2(before->second == item, qPrintable(step.search + " " + row.name));
                now[row.index] = item;
            }
            items = std::move(now);
        }
    }

    // A view that jumps over thousands of rows, as a dropped scrollbar thumb moves it (the band's top
    // alone), makes only the rows of the band it lands in and lets go of every row it left, but for the
    // list's first and last rows, which stay made.
    void a_jump_makes_only_the_rows_where_it_lands() {
        QList<globals::AppRowData> all = numbered_rows(3000);
        for (int i = 0; i < 3000; i += 7)
            all[i].note = "needs a restart";
        globals::RowModel<globals::AppRowData> model;
        model.sync_rows(all);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // root counts the items made and destroyed, so rows made on the way and dropped again
        // would show up even if the final rows were right.
        component.setData("import QtQuick\nimport Kestrune\n"
                          "Item { id: root; property alias rows: made.source; property alias made: made\n"
                          "  property int making: 0; property int released: 0\n"
                          "  RowWindow { id: made; viewTop: 0; viewHeight: 600; margin: 600\n"
                          "    shapeRoles: ['note'] }\n"
                          "  Repeater { model: made\n"
                          "    Item { required property string note; required property int rowPlace\n"
                          "      required property real rowTop; y: rowTop; height: note === '' ? 64 : 90\n"
                          "      Component.onCompleted: { root.making++; made.measured(rowPlace, height) }\n"
                          "      Component.onDestruction: root.released += 1 } } }\n",
                          QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto* made = root->property("made").value<globals::RowWindow*>();
        root->setProperty("rows", QVariant::fromValue(static_cast<QObject*>(&model)));
        // Plain sendPostedEvents() can leave deferred deletions in the queue when it runs at the
        // loop level they were posted from. Asking for that event type by name delivers them, so
        // released is up to date.
        const auto settle = [] {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        settle();
        QList<qreal> tops;
        qreal end = 0;
        for (const globals::AppRowData& row : all) {
            tops << end;
            end += row.note.isEmpty() ? 64 : 90;
        }
        QCOMPARE(made->stackHeight(), end);
        // The rows that meet the band from top to top + 600 with 600 either side, and the two ends.
        const auto band_at = [&](qreal top) {
            QList<int> band;
            for (int i = 0; i < tops.size(); ++i) {
                const qreal bottom = i + 1 < tops.size() ? tops[i + 1] : end;
                if ((bottom > top - 600 && tops[i] <= top + 1200) || i == 0 || i == tops.size() - 1)
                    band << i;
            }
            return band;
        };
        // Counts the places in these that others lacks. With the new band first it gives the rows
        // to be made, with the old one first the rows to be let go.
        const auto outside = [](const QList<int>& these, const QList<int>& others) {
            return int(std::count_if(these.begin(), these.end(), [&](int i) { return !others.contains(i); }));
        };
        // Read in the window's own order, so comparing with band_at also checks that the made rows
        // stand in list order.
        const auto made_places = [&] {
            QList<int> places;
            for (int at = 0; at < made->rowCount(); ++at)
                places << made->index(at).data(made->roleNames().key("rowPlace")).toInt();
            return places;
        };
        QCOMPARE(made_places(), band_at(0));
        // To the end, the start, the middle and the end again: each band has only the list's two
        // end rows in common with the one before.
        for (const qreal top : {end - 600, 0.0, end / 2, end - 600}) {
            const QList<int> before = made_places();
            const int making = root->property("making").toInt();
            const int released = root->property("released").toInt();
            made->setViewTop(top);
            settle();
            const QList<int> band = band_at(top);
            QCOMPARE(made_places(), band);
            // The two end rows are in both lists and so count on neither side; making them again
            // would show here.
            QCOMPARE(root->property("making").toInt() - making, outside(band, before));
            QCOMPARE(root->property("released").toInt() - released, outside(before, band));
            // Guards against a band that hardly moved, for which the counts above would match with
            // little made.
            QVERIFY(outside(band, before) > 10);
        }
    }

    // A search that keeps every other row of a long list, as a row model reports it (the last run
    // removed first), then its clearing (each run inserted again, first to last): the list's elements
    // are moved a few times each in all, at 1,000 rows as at 4,000, never once per run.
    void a_list_edited_run_by_run_moves_each_element_a_few_times() {
        for (const int rows : {1000, 4000}) {
            globals::GapList<Counted> list;
            list.assign(std::size_t(rows));
            for (int i = 0; i < rows; ++i)
                list[std::size_t(i)].value = i;
            Counted::touched = 0;
            // Goes from the last odd place down to 1, so the places still to be erased don't
            // shift. For 1,000 rows that is 500 erasures of one element each.
            for (int i = rows - 1; i >= 0; i -= 2)
                list.erase(std::size_t(i), 1);
            const long removing = Counted::touched;
            for (int i = 1; i < rows; i += 2) {
                // Going up, everything before place i is already complete, so i is again the
                // element's place in the full list. The new element is written in place
                // afterwards, which isn't counted.
                list.insert(std::size_t(i), 1);
                list[std::size_t(i)].value = i;
            }
            const long clearing = Counted::touched - removing;
            // A low count would mean little if elements were lost or misplaced, so size and values
            // are checked first.
            QCOMPARE(list.size(), std::size_t(rows));
            for (int i = 0; i < rows; ++i)
                QCOMPARE(list[std::size_t(i)].value, i);
            // A plain array would shift the kept rows behind each erased one: 0 + 1 + … + 499 =
            // 124,750 moves for 1,000 rows, against a limit of 2,000. Four times the rows may cost
            // four times as much, not sixteen.
            QVERIFY2(removing <= 2 * rows, qPrintable(QString("%1 rows: %2").arg(rows).arg(removing)));
            QVERIFY2(clearing <= 2 * rows, qPrintable(QString("%1 rows: %2").arg(rows).arg(clearing)));
        }
    }

    // A page writes one field of one row in place: that row alone reports the change, nothing is
    // inserted, removed or reset, and a write the row can't take changes nothing.
    void a_page_writes_one_field_in_place_data() {
        // accepted is what setData answers, changed is whether a signal follows. Writing the value
        // already held is accepted and silent. The last three rows are refused: place 2 in a model
        // of two rows, a field without a role, and a point given to an int.
        QTest::addColumn<int>("row");
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("changed");
        QTest::newRow("a switch turned off") << 1 << QByteArray("enabled") << QVariant(false) << true << true;
        QTest::newRow("the value it holds") << 1 << QByteArray("enabled") << QVariant(true) << true << false;
        QTest::newRow("a text field") << 0 << QByteArray("note") << QVariant("later") << true << true;
        QTest::newRow("a row that is gone")
            << 2 << QByteArray("enabled") << QVariant(false) << false << false;
        QTest::newRow("no such field") << 0 << QByteArray("colour") << QVariant(1) << false << false;
        QTest::newRow("a value the field can't hold")
            << 0 << QByteArray("index") << QVariant::fromValue(QPointF(1, 2)) << false << false;
    }

    void a_page_writes_one_field_in_place() {
        QFETCH(int, row);
        QFETCH(QByteArray, field);
        QFETCH(QVariant, value);
        QFETCH(bool, accepted);
        QFETCH(bool, changed);
        globals::RowModel<globals::StartupRowData> model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        globals::StartupRowData first;
        first.name = "Zoom";
        first.index = 0;
        first.enabled = true;
        globals::StartupRowData second = first;
        second.name = "Chat";
        second.index = 1;
        // Two rows, so that the one not written can be checked to have stayed.
        model.sync_rows({first, second});
        const QList<globals::StartupRowData> before = model.rows();
        QSignalSpy data_changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy layout(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        // An unknown name gives -1, which is no role of the model, and setData has to refuse it.
        const int role = model.roleNames().key(field, -1);
        QCOMPARE(model.setData(model.index(row, 0), value, role), accepted);
        QCOMPARE(data_changed.count(), changed ? 1 : 0);
        QCOMPARE(layout.count() + removed.count(), 0);
        // Refused and silent writes end here with the rows as they were; the checks below read the
        // one signal and would have none.
        if (!changed) {
            QCOMPARE(model.rows(), before);
            return;
        }
        QCOMPARE(data_changed[0][0].toModelIndex().row(), row);
        // Just the written field is named, so delegates bound to other fields aren't woken.
        QCOMPARE(data_changed[0][2].value<QList<int>>(), QList<int>{role});
        QCOMPARE(model.data(model.index(row, 0), role), value);
        QCOMPARE(model.rows()[1 - row], before[1 - row]);
        QVERIFY(model.flags(model.index(row, 0)) & Qt::ItemIsEditable);
    }

    // Float fields compare as numbers: a NaN never equals itself, so such a row is always rewritten.
    void a_row_holding_nan_is_written_again() {
        globals::RowModel<globals::ProcessRowData> model;
        const QList<globals::ProcessRowData> rows{{"a", "1 %", qQNaN()}};
        model.sync_rows(rows);
        QSignalSpy data_changed(&model, &QAbstractItemModel::dataChanged);
        model.sync_rows(rows);
        QCOMPARE(data_changed.count(), 1);
        model.sync_rows({{"a", "1 %", -0.0}});
        model.sync_rows({{"a", "1 %", 0.0}});
        // -0.0 replaces the NaN and brings the count to 2. Writing 0.0 after it adds none, as the
        // two zeros are equal as numbers.
        QCOMPARE(data_changed.count(), 2);
    }

    void page_callbacks_reach_their_handlers_or_do_nothing() {
        SharedGlobals globals;
        globals.init();
        // The same text runs twice, first without handlers and then with them. Its calls sit in
        // Component.onCompleted, so they are done when qml_reader returns.
        const QByteArray calls = "    Component.onCompleted: { StartupBridge.setEnabled(3, true);"
                                 " AdvancedBridge.toggleTweak(5, false); AppsBridge.searchChanged(\"vlc\");"
                                 " FixitBridge.runTool(\"dns\"); HomeBridge.setLive(true);"
                                 " MonitorBridge.setLive(false); AutomemBridge.setAutoRelease(true);"
                                 " JunkOptionsBridge.setCleanDevCaches(true); ResultBridge.closeResults();"
                                 " AppsBridge.installRow(2) }\n";
        {
            // In a block of its own, so that this engine is gone before the handlers are
            // installed.
            QQmlEngine engine;
            globals.attach(engine);
            QVERIFY(qml_reader(engine, "HomeBridge", calls));
        }
        QStringList seen;
        // arg() writes a bool as a number, so true is 1 and false is 0 in the expected texts.
        globals.startupBridge.installSetEnabled(
            [&](int index, bool on) { seen << QString("startup %1 %2").arg(index).arg(on); });
        globals.advancedBridge.installToggleTweak(
            [&](int index, bool on) { seen << QString("tweak %1 %2").arg(index).arg(on); });
        globals.appsBridge.installSearchChanged([&](const QString& text) { seen << "search " + text; });
        globals.fixitBridge.installRunTool([&](const QString& id) { seen << "tool " + id; });
        globals.homeBridge.installSetLive([&](bool shown) { seen << QString("home live %1").arg(shown); });
        globals.monitorBridge.installSetLive(
            [&](bool shown) { seen << QString("monitor live %1").arg(shown); });
        globals.automemBridge.installSetAutoRelease([&](bool on) { seen << QString("release %1").arg(on); });
        globals.junkOptionsBridge.installSetCleanDevCaches(
            [&](bool on) { seen << QString("caches %1").arg(on); });
        globals.resultBridge.installCloseResults([&] { seen << "close"; });
        globals.appsBridge.installInstallRow([&](int index) { seen << QString("install %1").arg(index); });
        QQmlEngine engine;
        globals.attach(engine);
        QVERIFY(qml_reader(engine, "HomeBridge", calls));
        // Ten calls and ten entries: those made before the handlers were installed had no effect
        // and weren't kept for later.
        QCOMPARE(seen, (QStringList{"startup 3 1", "tweak 5 0", "search vlc", "tool dns", "home live 1",
                                    "monitor live 0", "release 1", "caches 1", "close", "install 2"}));
    }
};

// Separate from run_globals_tests, so that each suite can be started on its own with the arguments
// meant for it.
int run_page_globals_tests(int argc, char** argv) {
    PageGlobalsTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "globals_test.moc"

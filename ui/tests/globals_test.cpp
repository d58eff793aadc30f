/*
 * Compares the shared globals with hand-written tables, then checks how they behave when C++ or
 * QML reads, writes and calls them. A test that needs globals creates its own SharedGlobals, so no
 * value carries over from one test to the next. To go through QML it calls init, attaches the
 * globals to an engine, and builds a small object with qml_reader that reaches the singleton by
 * name. The tables hold plain text, so camel, type_of and text_of bring both sides into one form
 * before mismatches lists the differences. A slot ending in _data fills the rows for the slot of
 * the same name without that ending, and Qt Test runs it first.
 */
#include <QJSValue>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

#include "globals/shared_globals.h"
#include "globals/theme_tones.h"
#include "services.h"
#include "suites.h"
#include "text_split.h"
#include "window.h"

using kes::ui::globals::DialogButtonRow;
using kes::ui::globals::DialogView;
using kes::ui::globals::SharedGlobals;

namespace {

// One entry of a global as its table gives it: kebab-case name, type word, initial value as text.
struct Entry {
    // Turned into camel case before it is compared, so "compact-layout" has to match a property
    // called compactLayout.
    const char* name;
    // One of the words type_of knows; any other word gives an invalid type, and the row is then
    // reported.
    const char* type;
    // Must be spelled exactly as text_of prints it: a length of 20 is "20", not "20.0", and an
    // alpha of 0.1 is "0.1", not "0.10".
    const char* value;
};
using Table = std::vector<Entry>;

// Rows stand in the order in which the class declares its properties, since mismatches pairs them
// by position. A property added in the middle needs its row at the same place, or the rows after
// it are reported too.
const Table kWindowBridge = {
    {"elevated", "bool", "false"},      {"compact-layout", "bool", "false"},
    {"language-code", "string", "en"},  {"window-hidden", "bool", "false"},
    {"modal-open", "bool", "false"},    {"content-inset", "length", "20"},
    {"current-page", "page", "0"},      {"sidebar-animating", "bool", "false"},
    {"results-shown", "bool", "false"},
};

// The value "empty" for dialog is not text held by the property: text_of gives that word for a
// view equal to a default-constructed DialogView.
const Table kDialogBridge = {
    {"request-count", "int", "0"},    {"show-language-note", "bool", "false"},
    {"privacy-notice", "styled", ""}, {"privacy-title", "string", ""},
    {"version-line", "string", ""},   {"dialog", "DialogView", "empty"},
};

// No rows: TextTools may only have properties whose names end in Marker, which mismatches leaves
// out of its count.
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

// Sizes are lengths and compare as doubles, while the weights are ints. The display, icon and text
// families are writable; numeric-family is a string too but is fixed, as
// fixed_entries_cannot_be_written checks.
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

// The durations are those reported while animations-enabled is true. With it off they read 0,
// except step-interval, which stays 30.
const Table kMotion = {
    {"ring-duration", "duration", "250"},     {"step-row-duration", "duration", "150"},
    {"animations-enabled", "bool", "true"},   {"slow-duration", "duration", "300"},
    {"progress-duration", "duration", "300"}, {"step-interval", "duration", "30"},
    {"state-duration", "duration", "150"},    {"quick-duration", "duration", "120"},
};

// Turns a table name into the property name: "on-tone-bad" becomes "onToneBad". A dash must be
// followed by another character, because that character is read without a bounds check of its own.
QString camel(const char* kebab) {
    QString name = QString::fromLatin1(kebab);
    // Dash and following letter are replaced by one capital, so the name shrinks by one and the
    // search goes on from the same index.
    for (qsizetype at = name.indexOf('-'); at >= 0; at = name.indexOf('-', at))
        name.replace(at, 2, name.at(at + 1).toUpper());
    return name;
}

// Several words share one C++ type, so a duration declared as int and a length declared as double
// pass; the word itself only matters again in text_of.
QMetaType type_of(const QString& word) {
    if (word == "bool") return QMetaType::fromType<bool>();
    if (word == "int" || word == "duration") return QMetaType::fromType<int>();
    if (word == "float" || word == "length") return QMetaType::fromType<double>();
    if (word == "page") return QMetaType::fromType<quint8>();
    if (word == "string" || word == "styled") return QMetaType::fromType<QString>();
    if (word == "colour") return QMetaType::fromType<QColor>();
    if (word == "DialogView") return QMetaType::fromType<DialogView>();
    // An invalid type equals no real property type, so a misspelled word in a table shows up as a
    // type mismatch instead of passing unnoticed.
    return {};
}

// A value as the tables write it.
QString text_of(const QVariant& value, const QString& word) {
    if (word == "bool") return value.toBool() ? "true" : "false";
    // QString::number keeps six significant digits by default, so 20.0 prints as "20" and 0.12 as
    // "0.12", without the tail a binary fraction would show at full precision.
    if (word == "float" || word == "length") return QString::number(value.toDouble());
    // toInt gives the same text for an int or quint8 read from C++ and for a number that came back
    // from QML.
    if (word == "int" || word == "duration" || word == "page") return QString::number(value.toInt());
    // HexArgb keeps the alpha pair. Without it "#1fdee3ea" would print as "#dee3ea" and could not
    // be told from the opaque text colour.
    if (word == "colour") return value.value<QColor>().name(QColor::HexArgb);
    if (word == "DialogView") return value.value<DialogView>() == DialogView() ? "empty" : "filled";
    return value.toString();
}

// The class name without its namespace, as QML names the singleton.
QString short_name(const QObject* global) {
    // Taking the last piece between "::" turns kes::ui::globals::Theme into Theme; a name without
    // a namespace comes back whole.
    return QString(global->metaObject()->className()).section("::", -1);
}

// The pointer refers to a member of the given record, so it is valid only as long as that record.
// A name that matches no global gives null.
QObject* global_of(SharedGlobals& globals, const QString& name) {
    for (QObject* global :
         std::initializer_list<QObject*>{&globals.textTools, &globals.dialogBridge, &globals.motion,
                                         &globals.windowBridge, &globals.theme, &globals.typography})
        if (short_name(global) == name) return global;
    return nullptr;
}

// A QML object that reads and calls through the engine's singleton of one global.
std::unique_ptr<QObject> qml_reader(QQmlEngine& engine, const QString& global, const QByteArray& extra = {}) {
    // The created object does not depend on this local component, but it does need the engine, so
    // callers declare the reader after the engine and it is destroyed first.
    QQmlComponent component(&engine);
    // The extra lines land inside the object's body, so they may declare properties or a
    // Component.onCompleted handler. read looks the property up by name at run time, which lets
    // one reader serve a whole table.
    component.setData("import QtQml\nimport Kestrune\nQtObject {\n"
                      "    function read(name) { return " +
                          global.toUtf8() + "[name] }\n" + extra + "}\n",
                      QUrl("qrc:/globals_test/Reader.qml"));
    // create runs Component.onCompleted before it returns, so callers can check the effects of
    // their extra lines straight away. It gives null when the source does not compile, and the
    // errors are then printed.
    std::unique_ptr<QObject> reader(component.create());
    if (!reader) qWarning() << component.errors();
    return reader;
}

// A QML list as strings, whether it comes as a list or as a script value.
QStringList strings_of(const QVariant& value) {
    // A "property var" that holds a JavaScript array arrives wrapped in a QJSValue, which has to
    // be unwrapped before toStringList can see its elements.
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return value.value<QJSValue>().toVariant().toStringList();
    return value.toStringList();
}

QVariant qml_read(QObject* reader, const QString& name) {
    QVariant value;
    // A QML function without type annotations is exposed with QVariant parameters and a QVariant
    // result, so both sides of the call must be QVariant for it to be found.
    QMetaObject::invokeMethod(reader, "read", Q_RETURN_ARG(QVariant, value), Q_ARG(QVariant, name));
    return value;
}

// The mismatches between a global's properties, read from C++ and from QML, and its table.
QStringList mismatches(QObject* global, QObject* reader, const Table& table) {
    // Differences are gathered instead of ending at the first one, so one run can name several
    // wrong rows of the same global.
    QStringList found;
    const QMetaObject* meta = global->metaObject();
    // Skips inherited properties such as QObject's objectName, so that index first is the first
    // one the global declares itself.
    const int first = meta->propertyOffset();
    // Marker properties exist to wake bindings and have no row, so they are counted apart. Pairing
    // below is by position, which works only while the markers are declared after the properties
    // in the table.
    int markers = 0;
    for (int i = first; i < meta->propertyCount(); ++i)
        if (QString(meta->property(i).name()).endsWith("Marker")) ++markers;
    if (meta->propertyCount() - first - markers != int(table.size()))
        found << QString("%1 properties, the table has %2")
                     .arg(meta->propertyCount() - first - markers)
                     .arg(table.size());
    // The second bound keeps a table longer than the class from reading past the last property;
    // the count check above has already reported the difference.
    for (std::size_t row = 0; row < table.size() && first + int(row) < meta->propertyCount(); ++row) {
        const Entry& entry = table[row];
        const QMetaProperty property = meta->property(first + int(row));
        const QString where = QString("#%1 %2").arg(row + 1).arg(entry.name);
        if (property.name() != camel(entry.name)) found << where + ": named " + property.name();
        if (property.metaType() != type_of(entry.type))
            found << where + ": of type " + property.metaType().name();
        const QString cpp = text_of(property.read(global), entry.type);
        if (cpp != entry.value) found << where + ": reads " + cpp + " from C++";
        // The same row is read again through the engine, which catches a value that is right in
        // C++ but changes or gets lost on its way to QML.
        const QString qml = text_of(qml_read(reader, camel(entry.name)), entry.type);
        if (qml != entry.value) found << where + ": reads " + qml + " from QML";
    }
    return found;
}

// A value of the property's type other than the one given.
QVariant other_value(const QVariant& value) {
    // Each case must give a value unequal to the one held, since the caller expects exactly one
    // notification from writing it.
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return !value.toBool();
    case QMetaType::Int:
        return value.toInt() + 1;
    case QMetaType::UChar:
        // Wraps from 255 to 0, which still differs from the value held; the cast back keeps the
        // type quint8 instead of the int that the addition yields.
        return QVariant::fromValue<quint8>(quint8(value.value<quint8>() + 1));
    case QMetaType::Double:
        return value.toDouble() + 0.5;
    case QMetaType::QString:
        return value.toString() + "x";
    case QMetaType::QColor:
        // Flips the bits of red, green and blue, so #6bd3ff becomes #942c00. This QColor
        // constructor ignores alpha, so the result is opaque.
        return QColor(value.value<QColor>().rgba() ^ 0x00ffffffu);
    default:
        break;
    }
    // DialogView is a custom type whose id is not a compile-time constant for the switch, so it is
    // compared here. A button row is added to a copy, which makes its list one longer than the
    // original's.
    if (value.metaType() == QMetaType::fromType<DialogView>()) {
        DialogView view = value.value<DialogView>();
        view.buttons << DialogButtonRow{"ok", "filled", "OK"};
        return QVariant::fromValue(view);
    }
    // For a type not handled above the invalid value makes the caller's isValid check fail, so a
    // new writable type has to be added here.
    return {};
}

// Stands in for the system settings: get_flag gives the answer passed to the constructor on every
// call, the other getters give fixed values, and the setters change nothing.
class FixedSpi final : public kes::Spi {
public:
    explicit FixedSpi(kes::Result<bool> answer) : answer_(std::move(answer)) {}
    kes::Result<bool> get_flag(std::uint32_t action) override {
        // Kept so the test can check which action was queried, as well as what was made of the
        // answer.
        asked = action;
        return answer_;
    }
    kes::Result<void> set_flag(std::uint32_t, bool) override { return {}; }
    kes::Result<bool> get_animation() override { return true; }
    kes::Result<void> set_animation(bool) override { return {}; }
    kes::Result<kes::MouseParams> get_mouse() override { return kes::MouseParams{}; }
    kes::Result<void> set_mouse(const kes::MouseParams&) override { return {}; }
    kes::Result<std::uint32_t> get_sticky_keys() override { return 0u; }
    kes::Result<void> set_sticky_keys(bool) override { return {}; }
    void broadcast_change() override {}
    std::uint32_t asked = 0;

private:
    kes::Result<bool> answer_;
};

} // namespace

// Lets the test data columns carry a table pointer. The macro specialises a Qt template, so it has
// to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(const Table*)

class GlobalsTest : public QObject {
    Q_OBJECT

private slots:
    void defaults_follow_the_table_data() {
        QTest::addColumn<QString>("global");
        QTest::addColumn<const Table*>("table");
        // The one string serves as row name, as the name global_of looks for and as the QML
        // singleton's name. The pointer stays valid because the tables live as long as the
        // program.
        QTest::newRow("WindowBridge") << "WindowBridge" << &kWindowBridge;
        QTest::newRow("DialogBridge") << "DialogBridge" << &kDialogBridge;
        QTest::newRow("TextTools") << "TextTools" << &kTextTools;
        QTest::newRow("Theme") << "Theme" << &kTheme;
        QTest::newRow("Typography") << "Typography" << &kTypography;
        QTest::newRow("Motion") << "Motion" << &kMotion;
    }

    void defaults_follow_the_table() {
        QFETCH(QString, global);
        QFETCH(const Table*, table);
        // Declared before the engine and the reader, so it is destroyed after them and the QML
        // side never outlives the globals it reads.
        SharedGlobals globals;
        globals.init();
        QQmlEngine engine;
        globals.attach(engine);
        const auto reader = qml_reader(engine, global);
        QVERIFY(reader);
        QCOMPARE(mismatches(global_of(globals, global), reader.get(), *table), QStringList());
    }

    void each_engine_reads_the_globals_of_its_own_window() {
        SharedGlobals first, second;
        first.init();
        second.init();
        // Only the second record is changed, so a singleton shared between engines would give the
        // same code for both readers and fail one of the two comparisons.
        second.windowBridge.setLanguageCode("pt-BR");
        QQmlEngine first_engine, second_engine;
        first.attach(first_engine);
        second.attach(second_engine);
        const auto first_reader = qml_reader(first_engine, "WindowBridge");
        const auto second_reader = qml_reader(second_engine, "WindowBridge");
        QCOMPARE(qml_read(first_reader.get(), "languageCode").toString(), QString("en"));
        QCOMPARE(qml_read(second_reader.get(), "languageCode").toString(), QString("pt-BR"));
    }

    void a_write_from_qml_reaches_the_code() {
        SharedGlobals globals;
        globals.init();
        QQmlEngine engine;
        globals.attach(engine);
        // The assignment runs while the object is being created, so currentPage already holds 3
        // when qml_reader returns.
        const auto writer =
            qml_reader(engine, "WindowBridge", "    Component.onCompleted: WindowBridge.currentPage = 3\n");
        QVERIFY(writer);
        QCOMPARE(globals.windowBridge.currentPage(), quint8(3));
    }

    void an_engine_without_globals_gets_no_singleton() {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(
            "import QtQml\nimport Kestrune\nQtObject { property bool seen: Theme.primary.a > 0 }\n",
            QUrl("qrc:/globals_test/Orphan.qml"));
        // Either outcome is accepted: no object at all, or one whose binding failed and left seen
        // at false. With the globals attached it would be true, as primary is opaque and its alpha
        // is 1.
        std::unique_ptr<QObject> object(component.create());
        QVERIFY(!object || !object->property("seen").toBool());
    }

    void the_first_record_linked_stays() {
        SharedGlobals first, second;
        first.init();
        // init has already linked theme to first, so this second link must be ignored. The second
        // record needs no init, as only its address is compared.
        first.theme.init(&second);
        QCOMPARE(first.theme.record(), &first);
        QCOMPARE(first.motion.record(), &first);
    }

    void an_equal_write_notifies_nothing_and_a_different_one_once_data() {
        QTest::addColumn<QString>("global");
        QTest::addColumn<QString>("property");
        // Used only for its meta-objects, so init is not needed. Rows store names and not
        // pointers, because this record is gone by the time the test itself runs.
        SharedGlobals globals;
        for (QObject* global : std::initializer_list<QObject*>{&globals.dialogBridge, &globals.motion,
                                                               &globals.windowBridge, &globals.typography}) {
            const QMetaObject* meta = global->metaObject();
            const QString name = short_name(global);
            for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
                if (meta->property(i).isWritable())
                    QTest::newRow(qPrintable(name + "." + meta->property(i).name()))
                        << name << QString(meta->property(i).name());
        }
    }

    void an_equal_write_notifies_nothing_and_a_different_one_once() {
        QFETCH(QString, global);
        QFETCH(QString, property);
        SharedGlobals globals;
        globals.init();
        QObject* object = global_of(globals, global);
        const QMetaObject* meta = object->metaObject();
        const QMetaProperty prop = meta->property(meta->indexOfProperty(qPrintable(property)));
        // Checked before the spy is made, since a property without a notify signal would leave it
        // nothing to listen to.
        QVERIFY(prop.hasNotifySignal());
        QSignalSpy spy(object, prop.notifySignal());
        const QVariant held = prop.read(object);
        // Three writes follow: the value held leaves the count at 0, a different one raises it to
        // 1, and that same one again must leave it at 1. This keeps bindings from being evaluated
        // for nothing.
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

    void fixed_entries_cannot_be_written() {
        SharedGlobals globals;
        QStringList writable;
        for (QObject* global :
             std::initializer_list<QObject*>{&globals.theme, &globals.typography, &globals.motion}) {
            const QMetaObject* meta = global->metaObject();
            for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
                if (meta->property(i).isWritable()) writable << meta->property(i).name();
        }
        // The order is that of the globals above, then of declaration within each. No theme entry
        // appears, and of the typography only three families do; a property made writable on
        // purpose has to be added here.
        QCOMPARE(writable, (QStringList{"displayFamily", "iconFamily", "textFamily", "animationsEnabled"}));
    }

    void unset_callbacks_answer_the_empty_value() {
        SharedGlobals globals;
        globals.init();
        QCOMPARE(globals.textTools.splitChars("abc"), QStringList());
        QQmlEngine engine;
        globals.attach(engine);
        // The reader is made for TextTools but its lines also call DialogBridge, which works
        // because both singletons come from the same import. None of these callbacks has a
        // handler, so the void ones do nothing and splitChars gives an empty list.
        const auto reader = qml_reader(engine, "TextTools",
                                       "    property var parts: TextTools.splitChars(\"abc\")\n"
                                       "    Component.onCompleted: { DialogBridge.dialogAnswered(\"ok\");"
                                       " DialogBridge.overlayClosed(); DialogBridge.openLink(\"x\");"
                                       " DialogBridge.openOtherFolder() }\n");
        QVERIFY(reader);
        QCOMPARE(strings_of(reader->property("parts")), QStringList());
    }

    void installed_handlers_get_the_arguments() {
        SharedGlobals globals;
        globals.init();
        // The handlers hold this list by reference, so it must still exist whenever QML calls
        // them; here the calls happen while the reader is created.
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
        // One list for the four handlers checks their arguments and also that they ran once each,
        // in the order of the QML calls.
        QCOMPARE(calls, (QStringList{"answered yes", "closed", "link https://a", "folder"}));
    }

    void installing_a_handler_wakes_the_bindings_that_called_it() {
        SharedGlobals globals;
        globals.init();
        QQmlEngine engine;
        globals.attach(engine);
        // A binding follows the properties it reads, not the methods it calls. Reading
        // splitCharsMarker first is what ties it to the handler; without that line parts would
        // stay empty after the install below.
        const auto reader = qml_reader(engine, "TextTools",
                                       "    property var parts: { TextTools.splitCharsMarker;"
                                       " return TextTools.splitChars(\"42\") }\n");
        QVERIFY(reader);
        QCOMPARE(strings_of(reader->property("parts")), QStringList());
        QSignalSpy marker(&globals.textTools, &kes::ui::globals::TextTools::splitCharsMarkerChanged);
        // Installing the handler emits the marker's change signal, which evaluates the binding
        // again: "42" went to an empty list before and now gives "4" and "2".
        globals.textTools.installSplitChars(kes::ui::split_code_points);
        QCOMPARE(marker.count(), 1);
        QCOMPARE(strings_of(reader->property("parts")), (QStringList{"4", "2"}));
    }

    void a_handler_calling_its_own_callback_gets_the_empty_value() {
        SharedGlobals globals;
        QStringList inner;
        globals.textTools.installSplitChars([&](const QString& text) {
            // The nested call must come back empty instead of entering this handler again, which
            // would recurse without end.
            inner = globals.textTools.splitChars(text);
            return QStringList{text};
        });
        QCOMPARE(globals.textTools.splitChars("ab"), QStringList{"ab"});
        QCOMPARE(inner, QStringList());
        // Shows that the handler is in place again after the nested call, and not lost once the
        // first call is over.
        QCOMPARE(globals.textTools.splitChars("cd"), QStringList{"cd"});
    }

    void split_chars_splits_by_code_point_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("with a space") << "12 3%" << QStringList{"1", "2", " ", "3", "%"};
        // The letter and its accent are drawn as one character but are two code points, so they
        // come out as two parts.
        QTest::newRow("combining mark")
            << QString::fromUtf8("e\u0301") << QStringList{"e", QString::fromUtf8("\u0301")};
        // The emoji takes two UTF-16 units in a QString but is one code point; splitting by unit
        // would give four parts here instead of three.
        QTest::newRow("emoji") << QString::fromUtf8("a\U0001F600b")
                               << QStringList{"a", QString::fromUtf8("\U0001F600"), "b"};
        // No text gives no parts at all, not one empty part.
        QTest::newRow("empty") << QString() << QStringList();
    }

    void split_chars_splits_by_code_point() {
        QFETCH(QString, text);
        QFETCH(QStringList, parts);
        SharedGlobals globals;
        globals.init();
        globals.textTools.installSplitChars(kes::ui::split_code_points);
        QCOMPARE(globals.textTools.splitChars(text), parts);
    }

    void tones_and_summary_kinds_map_to_theme_colours() {
        SharedGlobals globals;
        globals.init();
        QStringList tones, kinds;
        // Tones 0 to 4 give the values the theme table lists for text, text-secondary, tone-good,
        // tone-warn and tone-bad. name() without a format leaves out alpha, hence six digits and
        // not eight.
        for (int tone = 0; tone <= 4; ++tone)
            tones << kes::ui::globals::tone_colour(globals.theme, tone).name();
        // Kinds 0 to 3 give the values of surface-container, primary-container,
        // primary-container-dim and tone-bad-container.
        for (int kind = 0; kind <= 3; ++kind)
            kinds << kes::ui::globals::summary_card_colour(globals.theme, kind).name();
        QCOMPARE(tones, (QStringList{"#dee3ea", "#bdc8d5", "#90d6a2", "#eebf73", "#ffb3b0"}));
        QCOMPARE(kinds, (QStringList{"#1c2025", "#004d64", "#002a38", "#8c1d18"}));
    }

    void icon_family_looks_in_the_system_root_or_c_windows() {
        QStringList asked;
        // A fake file check: it notes the path it is asked about and says yes to just one, so the
        // result does not depend on the fonts installed.
        const auto exists = [&](std::string_view path) {
            asked << QString::fromStdString(std::string(path));
            return path == "C:\\Windows\\Fonts\\SegoeIcons.ttf";
        };
        // With no system root given, the path is built under C:\Windows, where the fake check
        // finds the font.
        QCOMPARE(kes::ui::window::icon_font_family_for(std::nullopt, exists),
                 std::string("Segoe Fluent Icons"));
        QCOMPARE(kes::ui::window::icon_font_family_for(std::string("D:\\W"), exists),
                 std::string("Segoe MDL2 Assets"));
        // Exactly one path per call: when the given root lacks the font, the function falls back
        // to the other family without trying C:\Windows.
        QCOMPARE(asked, (QStringList{"C:\\Windows\\Fonts\\SegoeIcons.ttf", "D:\\W\\Fonts\\SegoeIcons.ttf"}));
    }

    void motion_follows_the_windows_setting_data() {
        QTest::addColumn<bool>("query_fails");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("on") << false << true << true;
        QTest::newRow("off") << false << false << false;
        // The answer column is not used when the query fails; animations are expected to be on in
        // that case.
        QTest::newRow("query failing") << true << false << true;
    }

    void motion_follows_the_windows_setting() {
        QFETCH(bool, query_fails);
        QFETCH(bool, answer);
        QFETCH(bool, enabled);
        SharedGlobals globals;
        globals.init();
        // The answer is fixed before the refresh, either as an error or as the flag, so one test
        // body covers both paths.
        FixedSpi spi(query_fails ? kes::Result<bool>(kes::fail(kes::IoError{})) : kes::Result<bool>(answer));
        kes::ui::window::refresh_animation_setting(spi, globals.motion);
        QCOMPARE(spi.asked, 0x1042u);
        const auto& motion = globals.motion;
        QCOMPARE(motion.animationsEnabled(), enabled);
        const QList<int> durations{motion.ringDuration(),  motion.stepRowDuration(),
                                   motion.slowDuration(),  motion.progressDuration(),
                                   motion.stateDuration(), motion.quickDuration()};
        // Turning animations off makes these six read 0, while the step interval checked below
        // keeps its 30 in each row.
        QCOMPARE(durations,
                 enabled ? (QList<int>{250, 150, 300, 300, 150, 120}) : (QList<int>{0, 0, 0, 0, 0, 0}));
        QCOMPARE(motion.stepInterval(), 30);
    }

    void turning_animations_off_notifies_every_duration_once() {
        SharedGlobals globals;
        globals.init();
        QQmlEngine engine;
        globals.attach(engine);
        // The binding gives a second view of the change: state can only follow if the property it
        // reads notifies, even though only the ring duration is spied on.
        const auto reader = qml_reader(engine, "Motion", "    property int state: Motion.stateDuration\n");
        QVERIFY(reader);
        QSignalSpy ring(&globals.motion, &kes::ui::globals::Motion::ringDurationChanged);
        globals.motion.setAnimationsEnabled(false);
        QCOMPARE(ring.count(), 1);
        QCOMPARE(reader->property("state").toInt(), 0);
        globals.motion.setAnimationsEnabled(true);
        // Back to 150, so switching off hides the duration without overwriting it.
        QCOMPARE(reader->property("state").toInt(), 150);
    }
};

// qExec runs the private slots and returns 0 when they pass.
int run_globals_tests(int argc, char** argv) {
    GlobalsTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "globals_test.moc"

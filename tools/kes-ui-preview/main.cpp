// kes-ui-preview: draws one component of the Kestrune module into a PNG, with the globals filled from
// a JSON fixture, at a size and in a language:
//   kes-ui-preview --component NAME --out FILE.png [--fixture FILE.json] [--size WxH] [--lang en|pt-BR]
// The fixture is {"globals": {"WindowBridge": {"elevated": true, …}, …}, "properties": {"text": …}}:
// globals' writable properties and the component's own, by their QML names. The component is drawn at
// the image's top-left corner at its own size; a dimension it has none of becomes the image's.
// Exit 0 when saved, 1 when the fixture, the component or the image fails, 2 on bad arguments.

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTranslator>

#include <cstdio>
#include <utility>
#include <vector>

#include "globals/shared_globals.h"
#include "shell/text_split.h"
#include "shell/window.h"

namespace {

using kes::ui::globals::SharedGlobals;

struct Options {
    QString component;
    QString fixture;
    QString out;
    // The size of the image, and the fallback for a component that has no width or height of its
    // own.
    QSize size{600, 200};
    bool portuguese = false;
};

// Returns the exit code for bad arguments, so that the caller can return the call itself.
int usage(const QString& problem) {
    std::fprintf(stderr,
                 "kes-ui-preview: %s\nusage: kes-ui-preview --component NAME --out FILE.png "
                 "[--fixture FILE.json] [--size WxH] [--lang en|pt-BR]\n",
                 qPrintable(problem));
    return 2;
}

// The same for a run that started with good arguments but could not finish.
int failure(const QString& problem) {
    std::fprintf(stderr, "kes-ui-preview: %s\n", qPrintable(problem));
    return 1;
}

// The pointers lead into g, which must outlive the list. A global that is not listed here cannot
// be set from a fixture.
std::vector<std::pair<QString, QObject*>> globals_by_name(SharedGlobals& g) {
    return {{"AdvancedBridge", &g.advancedBridge}, {"AppsBridge", &g.appsBridge},
            {"AutomemBridge", &g.automemBridge},   {"TextTools", &g.textTools},
            {"DialogBridge", &g.dialogBridge},     {"FixitBridge", &g.fixitBridge},
            {"HomeBridge", &g.homeBridge},         {"JunkOptionsBridge", &g.junkOptionsBridge},
            {"MonitorBridge", &g.monitorBridge},   {"Motion", &g.motion},
            {"ResultBridge", &g.resultBridge},     {"WindowBridge", &g.windowBridge},
            {"StartupBridge", &g.startupBridge},   {"Theme", &g.theme},
            {"Typography", &g.typography}};
}

// Writes each value through the property's own setter; false with the reason for a name the object
// lacks or cannot take.
bool write_properties(QObject* object, const QJsonObject& values, const QString& owner, QString& error) {
    const QMetaObject* meta = object->metaObject();
    for (auto it = values.begin(); it != values.end(); ++it) {
        const int index = meta->indexOfProperty(qPrintable(it.key()));
        // A name that does not exist and a read-only property give the same message.
        if (index < 0 || !meta->property(index).isWritable()) {
            error = QString("%1 has no writable property %2").arg(owner, it.key());
            return false;
        }
        // The write converts the JSON value to the property's type and returns false when it
        // cannot. Properties written before the failing one keep their new values.
        if (!meta->property(index).write(object, it.value().toVariant())) {
            error = QString("%1.%2 cannot take the value given").arg(owner, it.key());
            return false;
        }
    }
    return true;
}

bool fill_globals(SharedGlobals& globals, const QJsonObject& fixture, QString& error) {
    const auto known = globals_by_name(globals);
    for (auto it = fixture.begin(); it != fixture.end(); ++it) {
        QObject* global = nullptr;
        for (const auto& [name, object] : known)
            if (name == it.key()) global = object;
        if (!global) {
            error = QString("no global named %1").arg(it.key());
            return false;
        }
        // A value that is not an object becomes an empty one, so nothing is written for that
        // global and no error is raised.
        if (!write_properties(global, it.value().toObject(), it.key(), error)) return false;
    }
    return true;
}

std::optional<Options> parse(const QStringList& arguments, QString& problem) {
    QCommandLineParser parser;
    parser.addOptions({{"component", "", "name"},
                       {"fixture", "", "file"},
                       {"size", "", "WxH"},
                       {"lang", "", "language"},
                       {"out", "", "file"}});
    // parse() reports errors back, where process() would end the program itself and the exit code
    // of 2 would be lost.
    if (!parser.parse(arguments)) {
        problem = parser.errorText();
        return std::nullopt;
    }
    Options options;
    options.component = parser.value("component");
    options.fixture = parser.value("fixture");
    options.out = parser.value("out");
    // render pastes the name into QML source, so it must be a plain identifier, with the capital
    // that QML asks of a type's name.
    static const QRegularExpression component_name("^[A-Z][A-Za-z0-9]*$");
    if (!component_name.match(options.component).hasMatch() || options.out.isEmpty()) {
        problem = "--component (a component's name) and --out are needed";
        return std::nullopt;
    }
    if (parser.isSet("size")) {
        // One to four digits without a leading zero: "600x200" passes, "0x200" and "10000x200" do
        // not. The conversions below therefore cannot fail.
        static const QRegularExpression size_form("^([1-9][0-9]{0,3})x([1-9][0-9]{0,3})$");
        const auto match = size_form.match(parser.value("size"));
        if (!match.hasMatch()) {
            problem = "--size is WIDTHxHEIGHT, each from 1 to 9999";
            return std::nullopt;
        }
        options.size = QSize(match.captured(1).toInt(), match.captured(2).toInt());
    }
    const QString lang = parser.value("lang");
    // An option that was not given reads as empty and means English.
    if (!lang.isEmpty() && lang != "en" && lang != "pt-BR") {
        problem = "--lang is en or pt-BR";
        return std::nullopt;
    }
    options.portuguese = lang == "pt-BR";
    return options;
}

int render(const Options& options) {
    QJsonObject fixture;
    if (!options.fixture.isEmpty()) {
        QFile file(options.fixture);
        if (!file.open(QIODevice::ReadOnly)) return failure("cannot read " + options.fixture);
        QJsonParseError parsed;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parsed);
        if (!document.isObject()) return failure(options.fixture + ": " + parsed.errorString());
        fixture = document.object();
    }

    SharedGlobals globals;
    globals.init();
    // One frame is grabbed, so an animation would be caught partway. This and the settings below
    // come before the fixture, whose values therefore win where both set the same property.
    globals.motion.writeAnimationsEnabled(false);
    kes::ui::shell::window::use_default_font(globals.typography);
    kes::ui::shell::window::use_icon_family_on_screen(globals.typography, "Segoe MDL2 Assets");
    kes::ui::shell::window::register_numeric_font();
    globals.textTools.installSplitChars(kes::ui::shell::split_code_points);
    if (options.portuguese) globals.windowBridge.writeLanguageCode("pt-BR");
    QString error;
    // Done before the engine exists, so the component's bindings see the fixture's values from
    // their first evaluation.
    if (!fill_globals(globals, fixture.value("globals").toObject(), error)) return failure(error);

    // Declared outside the condition because installing it does not pass on ownership; it has to
    // live until the image is drawn.
    QTranslator translator;
    if (options.portuguese) {
        if (!translator.load(":/i18n/kestrune_pt_BR.qm")) return failure("the Portuguese texts are missing");
        QCoreApplication::installTranslator(&translator);
    }
    // Declared after the globals and the translator, so it is destroyed before them while they can
    // still be used.
    QQmlEngine engine;
    globals.attach(engine);
    QQmlComponent component(&engine);
    // The subject is declared as a Component, so creating the window does not create it yet. That
    // leaves room to give it a parent and to create it in two steps.
    component.setData(QString("import QtQuick\nimport Kestrune\nWindow { color: Theme.windowBackground\n"
                              " property Component subject: %1 {}\n}\n")
                          .arg(options.component)
                          .toUtf8(),
                      QUrl("qrc:/kes-ui-preview.qml"));
    std::unique_ptr<QObject> root(component.create());
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    // An unknown component name also ends here, since the QML text then does not compile and
    // create() returns null.
    if (!window) return failure(component.errorString().trimmed());
    auto* subject_component = window->property("subject").value<QQmlComponent*>();
    // beginCreate makes the object but holds back its completion. The pointer is declared after
    // root, so the subject is destroyed before its window and the Component it came from.
    std::unique_ptr<QObject> made(subject_component->beginCreate(engine.rootContext()));
    auto* item = qobject_cast<QQuickItem*>(made.get());
    if (!item) return failure(options.component + " is not a visual component");
    // Set before completion, so that code which runs on completion already finds a parent.
    item->setParentItem(window->contentItem());
    subject_component->completeCreate();
    if (!write_properties(item, fixture.value("properties").toObject(), options.component, error))
        return failure(error);
    // Checked after the properties are written, because a text, for example, may be what gives the
    // component its size.
    if (item->width() <= 0) item->setWidth(options.size.width());
    if (item->height() <= 0) item->setHeight(options.size.height());

    window->resize(options.size);
    window->show();
    const QImage shot = window->grabWindow();
    // The format is fixed, so the file is a PNG whatever its name ends in.
    if (shot.isNull() || !shot.save(options.out, "PNG")) return failure("cannot save " + options.out);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // It draws without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Has to come before the first window is created. The software renderer draws without a
    // graphics device.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // Qt chooses its platform plugin in this constructor, so the environment variable above must
    // be set by now. A value that the user has set is kept.
    QGuiApplication app(argc, argv);
    QString problem;
    const auto options = parse(QCoreApplication::arguments(), problem);
    if (!options) return usage(problem);
    return render(*options);
}

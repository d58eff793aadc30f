/*
 * Loads the real main window from its QML resource and checks its start values, its link to the
 * window bridge and its translated texts, then saves pictures of it. Each test builds a Loaded of
 * its own, then changes the globals or installs a translator and looks at the window. A translator
 * applies to the whole application and not to one window, so tests that install one also take it
 * out again.
 */
#include <QColor>
#include <QDir>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTranslator>

#include "globals/shared_globals.h"
#include "suites.h"

namespace {

// A main window as the program makes it: its globals first, then the engine that loads it.
struct Loaded {
    // Must stay above engine: members are destroyed in reverse order, so the QML objects go before
    // the globals they are bound to.
    kes::ui::globals::SharedGlobals globals;
    QQmlApplicationEngine engine;

    // attach has to come before load, because the window's bindings look up the singletons while
    // it is being created.
    Loaded() {
        globals.init();
        globals.attach(engine);
        engine.load(QUrl("qrc:/Kestrune/window/MainWindow.qml"));
    }
    // Null when loading failed or the root object is no window. The engine owns the window, so the
    // pointer is valid only while this object lives.
    QQuickWindow* window() const {
        return engine.rootObjects().isEmpty() ? nullptr
                                              : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    }
};

// Finds the column by its objectName. If it is missing the list is empty, which the callers'
// comparisons then report.
QStringList entry_texts(QQuickWindow* window) {
    QStringList texts;
    const auto* column = window->findChild<QQuickItem*>("sidebarEntries");
    if (!column) return texts;
    for (QQuickItem* child : column->childItems()) {
        const QVariant text = child->property("text");
        // Children without a text property give an invalid value and are skipped, so a child that
        // is no entry does not add an empty string.
        if (text.isValid()) texts << text.toString();
    }
    return texts;
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void opens_at_its_start_size_in_the_window_colour() {
        Loaded main;
        // load reports no failure by return value; a window that could not be created shows up as
        // an empty list here.
        QCOMPARE(main.engine.rootObjects().size(), 1);
        QQuickWindow* window = main.window();
        QVERIFY(window);
        QCOMPARE(window->title(), QString("Kestrune"));
        QCOMPARE(window->size(), QSize(1220, 740));
        QCOMPARE(window->minimumSize(), QSize(1000, 640));
        QCOMPARE(window->color(), QColor("#0f1419"));
    }

    void takes_its_language_code_from_the_window_bridge() {
        Loaded main;
        QCOMPARE(main.window()->property("languageCode").toString(), QString("en"));
        // Written after loading, so the second comparison passes only if the window is bound to
        // the bridge and did not just copy the code at start.
        main.globals.windowBridge.writeLanguageCode("pt-BR");
        QCOMPARE(main.window()->property("languageCode").toString(), QString("pt-BR"));
    }

    void names_the_sidebar_entries_in_both_languages() {
        Loaded main;
        QQuickWindow* window = main.window();
        QVERIFY(window);
        QCOMPARE(entry_texts(window),
                 (QStringList{"Home", "Startup apps", "Live monitor", "Apps & updates", "Fix-it tools",
                              "Advanced settings", "Privacy & license"}));
        QTranslator portuguese;
        QVERIFY(portuguese.load(":/i18n/kestrune_pt_BR.qm"));
        QCoreApplication::installTranslator(&portuguese);
        // Evaluates the bindings with translated strings again, so texts already created change
        // language.
        main.engine.retranslate();
        // Read while the translator is installed and compared after its removal, since a failing
        // QCOMPARE leaves the function at once.
        const QStringList texts = entry_texts(window);
        QCoreApplication::removeTranslator(&portuguese);
        QCOMPARE(texts, (QStringList{"Início", "Aplicativos de inicialização", "Monitor ao vivo",
                                     "Apps e atualizações", "Ferramentas de reparo",
                                     "Configurações avançadas", "Privacidade e licença"}));
    }

    // The window as a user sees it, in both languages at the start size and at the smallest, written
    // to the build's screenshot folder to be looked at (never compared).
    void writes_its_screenshots_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        for (const QString language : {"en", "pt-BR"}) {
            // The two sizes are the start and minimum sizes checked in the first test, giving four
            // rows in all, such as "pt-BR compact".
            QTest::newRow(qPrintable(language + " start")) << language << QSize(1220, 740);
            QTest::newRow(qPrintable(language + " compact")) << language << QSize(1000, 640);
        }
    }

    void writes_its_screenshots() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        Loaded main;
        QTranslator portuguese;
        if (language == "pt-BR") {
            QVERIFY(portuguese.load(":/i18n/kestrune_pt_BR.qm"));
            QCoreApplication::installTranslator(&portuguese);
            main.engine.retranslate();
            // The translator changes only the strings; the language code is separate state and has
            // to be set as well.
            main.globals.windowBridge.writeLanguageCode(language);
        }
        QQuickWindow* window = main.window();
        window->resize(size);
        window->show();
        // The window must be on screen before it is grabbed, or there may be no rendered frame to
        // save.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QImage shot = window->grabWindow();
        // Does nothing in the English rows, where the translator was never installed.
        QCoreApplication::removeTranslator(&portuguese);
        // grabWindow returns device pixels, so this holds at a scale factor of 1; at 1.5 a width
        // of 1220 would come out as 1830.
        QCOMPARE(shot.size(), size);
        QVERIFY(QDir().mkpath(KES_SCREENSHOT_DIR));
        // The first arg call fills %1 and %2 together, the next two take width and height:
        // main-window-pt-BR-1000x640.png.
        const QString file = QString("%1/main-window-%2-%3x%4.png")
                                 .arg(KES_SCREENSHOT_DIR, language)
                                 .arg(size.width())
                                 .arg(size.height());
        QVERIFY2(shot.save(file), qPrintable(file));
    }
};

int run_main_window_tests(int argc, char** argv) {
    MainWindowTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "main_window_test.moc"

#include <QColor>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTranslator>

#include "suites.h"

namespace {

QStringList entry_texts(QQuickWindow* window) {
    QStringList texts;
    const auto* column = window->findChild<QQuickItem*>("sidebarEntries");
    if (!column) return texts;
    for (QQuickItem* child : column->childItems()) {
        const QVariant text = child->property("text");
        if (text.isValid()) texts << text.toString();
    }
    return texts;
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void opens_at_its_start_size_in_the_window_colour() {
        QQmlApplicationEngine engine(QUrl("qrc:/Kestrune/window/MainWindow.qml"));
        QCOMPARE(engine.rootObjects().size(), 1);
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        QVERIFY(window);
        QCOMPARE(window->title(), QString("Kestrune"));
        QCOMPARE(window->size(), QSize(1220, 740));
        QCOMPARE(window->minimumSize(), QSize(1000, 640));
        QCOMPARE(window->color(), QColor("#0f1419"));
    }

    void names_the_sidebar_entries_in_both_languages() {
        QQmlApplicationEngine engine(QUrl("qrc:/Kestrune/window/MainWindow.qml"));
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        QCOMPARE(entry_texts(window),
                 (QStringList{"Home", "Startup apps", "Live monitor", "Apps & updates", "Fix-it tools",
                              "Advanced settings", "Privacy & license"}));
        QTranslator portuguese;
        QVERIFY(portuguese.load(":/i18n/kestrune_pt_BR.qm"));
        QCoreApplication::installTranslator(&portuguese);
        engine.retranslate();
        const QStringList texts = entry_texts(window);
        QCoreApplication::removeTranslator(&portuguese);
        QCOMPARE(texts, (QStringList{"Início", "Aplicativos de inicialização", "Monitor ao vivo",
                                     "Apps e atualizações", "Ferramentas de reparo",
                                     "Configurações avançadas", "Privacidade e licença"}));
    }
};

int run_main_window_tests(int argc, char** argv) {
    MainWindowTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "main_window_test.moc"

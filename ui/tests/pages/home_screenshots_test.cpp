// The Home page in the main window, wide and compact, in both languages, with and without its
// notices, written to screenshots/ to be looked at, never compared.

#include <QDir>
#include <QImage>
#include <QTest>

#include "support/loaded_window.h"
#include "support/suites.h"

namespace {

struct Texts {
    const char* chip;
    const char* speed;
    const char* gauge_label;
    const char* account;
    const char* notice;
    const char* line;
};

const Texts kEnglish{"Last optimized yesterday", "5 of 8 speed settings on", "Processor load",
                     "You're running as a different administrator account. Settings will change for that "
                     "account, not yours.",
                     "Some steps need administrator rights, so they were skipped.",
                     "Everything that Optimize changed has been put back."};
const Texts kPortuguese{"Otimizado ontem", "5 de 8 ajustes de velocidade ativos", "Uso do processador",
                        "Você está usando outra conta de administrador. As configurações mudarão para essa "
                        "conta, não para a sua.",
                        "Algumas etapas precisam de direitos de administrador e foram puladas.",
                        "Tudo o que a otimização mudou foi desfeito."};

} // namespace

class HomeScreenshotsTest : public QObject {
    Q_OBJECT

private slots:
    void writes_its_screenshots_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("notices"); // 0 none, 1 the green line, 2 both banners
        for (const QString language : {"en", "pt-BR"})
            for (const QSize size : {QSize(1220, 740), QSize(1000, 640)})
                for (int notices : {0, 1, 2})
                    QTest::newRow(qPrintable(QString("%1 %2x%3 notices %4")
                                                 .arg(language)
                                                 .arg(size.width())
                                                 .arg(size.height())
                                                 .arg(notices)))
                        << language << size << notices;
    }

    void writes_its_screenshots() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(int, notices);
        kes::ui::window::register_numeric_font();
        LoadedWindow main;
        const bool portuguese = language == "pt-BR";
        if (portuguese) {
            QVERIFY(main.speak_portuguese());
            main.globals.windowBridge.writeLanguageCode(language);
        }
        const Texts& texts = portuguese ? kPortuguese : kEnglish;
        auto& home = main.globals.homeBridge;
        home.writeLastOptimizedText(texts.chip);
        home.writeSpeedSettingsTotal(8);
        home.writeSpeedSettingsOn(5);
        home.writeSpeedSettingsText(texts.speed);
        home.writeHasSpeedSettingsText(true);
        home.writeCanUndo(true);
        home.writeGaugeLabel(texts.gauge_label);
        home.writeGaugeValue("23");
        home.writeGaugeDetail("%");
        home.writeGaugeFraction(0.23);
        home.writeLive(true);
        if (notices == 1) {
            home.writeStatusMessage(texts.line);
            home.writeStatusMessageKind(1);
        }
        if (notices == 2) {
            home.writeAdminAccountNotice(texts.account);
            home.writeStatusMessage(texts.notice);
            home.writeHasStatusMessage(true);
            home.writeStatusMessageKind(2);
        }
        main.dress_for_screenshot(size, portuguese);
        QQuickWindow* window = main.window();
        QVERIFY(main.show());
        const QImage shot = window->grabWindow();
        QCOMPARE(shot.size(), size);
        QVERIFY(QDir().mkpath(KES_SCREENSHOT_DIR));
        const QString file = QString("%1/home-%2-%3x%4-notices%5.png")
                                 .arg(KES_SCREENSHOT_DIR, language)
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(notices);
        QVERIFY2(shot.save(file), qPrintable(file));
    }
};

int run_home_screenshots_tests(int argc, char** argv) {
    HomeScreenshotsTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "home_screenshots_test.moc"

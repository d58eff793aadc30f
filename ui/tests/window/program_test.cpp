/*
 * Checks how the program's argument list is read and cleaned: each data row passes through
 * without_relaunched and then has_flag, and a separate test compares the cleaned list itself. In
 * both, the first element is the program path and is never treated as a flag.
 */
#include "program.h"

#include <QTest>

#include "support/suites.h"

using Args = std::vector<std::string>;
namespace program = kes::ui::program;

class ProgramTest : public QObject {
    Q_OBJECT

private slots:
    void background_flag_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("background");
        QTest::newRow("alone") << QStringList{"kestrune.exe", "--background"} << true;
        QTest::newRow("twice") << QStringList{"kestrune.exe", "--background", "--background"} << true;
        QTest::newRow("after relaunched")
            << QStringList{"kestrune.exe", "--relaunched", "--background"} << true;
        // Flags match by exact case, so this spelling doesn't count.
        QTest::newRow("other case") << QStringList{"kestrune.exe", "--Background"} << false;
        QTest::newRow("as the program path") << QStringList{"--background"} << false;
        QTest::newRow("none") << QStringList{"kestrune.exe"} << false;
    }

    void background_flag() {
        QFETCH(QStringList, args);
        QFETCH(bool, background);
        Args list;
        for (const QString& arg : args)
            list.push_back(arg.toStdString());
        // The filter runs first, so a row also fails if removing --relaunched loses the background
        // flag.
        QCOMPARE(program::has_flag(program::without_relaunched(list), program::kBackgroundArg), background);
    }

    void relaunched_is_never_passed_on() {
        const Args args{"kestrune.exe", "--relaunched", "--background", "--relaunched", "--RELAUNCHED"};
        // Both exact matches go, wherever they stand; the rest keep their order, and the
        // upper-case one stays.
        QCOMPARE(program::without_relaunched(args), (Args{"kestrune.exe", "--background", "--RELAUNCHED"}));
        // At index 0 the same text is the program path, so it is kept.
        QCOMPARE(program::without_relaunched({"--relaunched"}), Args{"--relaunched"});
    }
};

int run_program_tests(int argc, char** argv) {
    ProgramTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "program_test.moc"

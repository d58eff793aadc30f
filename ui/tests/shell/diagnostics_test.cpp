/*
 * Checks the report a user can copy after a failure, the error dialog that offers it, and the
 * opener behind links and folders. The table test writes log files into a ShellWorld and compares
 * the report built from them. The dialog tests answer by button id through on_dialog_answered and
 * read the outcome back from the dialog bridge, the clipboard, the started commands and the
 * captured log. The clipboard and the log capture outlive a single ShellWorld, so tests that need
 * a fresh state empty them first.
 */
#include <QClipboard>
#include <QTest>

#include "base/applog.h"
#include "support/log_capture.h"
#include "support/shell_world.h"
#include "support/suites.h"

using kes::i18n::Msg;
namespace diagnostics = kes::ui::shell::diagnostics;

namespace {

// Matches the OpenedLog built in the_report: its Windows version and its false administrator flag
// end up in this line, so they must change together.
const QString kHead = "Kestrune 2.0.0 | Windows 10.0.22631 | admin: no\n";
// English source text. a_failed_copy_says_so expects its Portuguese form after a language change,
// so a new wording needs a translation too.
const QString kLead = "Something went wrong and the app stopped partway.";
const QString kStays = "Stays on this PC until you paste it somewhere";

QString times(int n, const QString& piece) {
    return piece.repeated(n);
}

// The error dialog of a failed run, as the page that shows it builds it.
void show_error_dialog(const ShellWorld& world) {
    const Msg lead = Msg::text(kLead.toStdString());
    kes::ui::shell::dialogs::DialogRequest request;
    request.title = Msg::text("Something went wrong and the app stopped partway.");
    // The body starts in its not-yet-copied form. Answering "copy" swaps the part below the lead,
    // which is why the same lead also goes to error_dialog_answer.
    request.body = diagnostics::copy_details_notice(lead, diagnostics::Copy::NotYet);
    request.buttons = {
        {Msg::text("Open log folder"), "folder", kes::ui::shell::dialogs::DialogButtonStyle::Text},
        {Msg::text("Copy details"), "copy", kes::ui::shell::dialogs::DialogButtonStyle::Outlined},
        {Msg::text("OK"), "ok", kes::ui::shell::dialogs::DialogButtonStyle::Filled}};
    request.default_id = "ok";
    request.cancel_id = "ok";
    kes::ui::shell::show_dialog(*world.shell, std::move(request),
                                diagnostics::error_dialog_answer(world.shell, lead));
}

} // namespace

// qExec runs the private slots as tests in the order they are declared, and a slot ending in _data
// fills the table for its namesake. Q_OBJECT in a .cpp file needs the .moc include at the end, or
// the class does not link.
class DiagnosticsTest : public QObject {
    Q_OBJECT

private slots:
    // A null crash text is a missing crash log.
    void the_report_data() {
        QTest::addColumn<QString>("older");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("crash");
        QTest::addColumn<QString>("report");
        QTest::newRow("no crash log") << "old\n"
                                      << "new\n"
                                      << QString() << kHead + "old\nnew\n";
        // The crash log exists here, but with nothing except whitespace in it the report gets no
        // crash section.
        QTest::newRow("a crash log of blank lines") << ""
                                                    << "new\n"
                                                    << "\n  \r\n\t\n"
                                                    << kHead + "new\n";
        // Blank ends are trimmed before the last 5000 characters are taken. Since é is two bytes
        // in UTF-8, a limit counted in bytes would keep only 2500 of them.
        QTest::newRow("the last 5000 characters of the crash log")
            << ""
            << "new\n"
            << "\n  " + times(7000, "x") + times(5000, "é") + " \n\n"
            << kHead + "new\n\n--- crash.log ---\n" + times(5000, "é") + "\n";
        // 6 + 19994 = 20000 characters, exactly the limit. The head line comes on top and is not
        // counted.
        QTest::newRow("20000 characters are kept whole")
            << ""
            << "start\n" + times(19994, "é") << QString() << kHead + "start\n" + times(19994, "é");
        // Both logs together have 100 + 399 + 1 + 19600 = 20100 characters. The last 20000 begin
        // in the middle of a line, and its remaining 399 y go together with their newline.
        QTest::newRow("a cut line of 399 characters is dropped")
            << times(100, "x") << times(399, "y") + "\n" + times(19600, "é") << QString()
            << kHead + times(19600, "é");
        // After the cut 400 + 1 + 19599 = 20000 characters remain, and a partial line of 400 is
        // long enough to keep.
        QTest::newRow("a cut line of 400 characters stays")
            << times(100, "x") << times(400, "y") + "\n" + times(19599, "é") << QString()
            << kHead + times(400, "y") + "\n" + times(19599, "é");
        // The log alone has 60 + 1 + 19920 = 19981 characters and would fit. The crash section
        // adds 24, which makes 20005, so five a are cut and the other 55 go as a short partial
        // line.
        QTest::newRow("the crash log counts toward the 20000")
            << "" << times(60, "a") + "\n" + times(19920, "b") << "boom"
            << kHead + times(19920, "b") + "\n--- crash.log ---\nboom\n";
        // The folder is matched without regard to case, in the older log, the current log and the
        // crash log alike.
        QTest::newRow("the profile folder is scrubbed everywhere")
            << "saved C:\\Users\\Bob\\a.txt\n"
            << "at c:\\users\\BOB\n"
            << "in C:\\Users\\Bob\\x"
            << kHead +
                   "saved %USERPROFILE%\\a.txt\nat %USERPROFILE%\n\n--- crash.log ---\nin %USERPROFILE%\\x\n";
    }

    void the_report() {
        QFETCH(QString, older);
        QFETCH(QString, current);
        QFETCH(QString, crash);
        QFETCH(QString, report);
        ShellWorld world;
        world.write(ShellWorld::kDataDir, "app.log.1", older.toUtf8());
        world.write(ShellWorld::kDataDir, "app.log", current.toUtf8());
        // isNull rather than isEmpty, because an empty crash text still stands for a file that
        // exists.
        if (!crash.isNull()) world.write(ShellWorld::kDataDir, "crash.log", crash.toUtf8());
        const kes::base::applog::OpenedLog log{
            ShellWorld::kDataDir, "10.0.22631", false,
            kes::base::applog::build_scrub_list(std::string("C:\\Users\\Bob"))};
        QCOMPARE(QString::fromStdString(diagnostics::diagnostics_report(log)), report);
    }

    void the_report_names_the_administrator_and_needs_no_log_files() {
        ShellWorld world;
        const kes::base::applog::OpenedLog log{ShellWorld::kDataDir, "10.0.26100", true, {}};
        QCOMPARE(diagnostics::diagnostics_report(log),
                 std::string("Kestrune 2.0.0 | Windows 10.0.26100 | admin: yes\n"));
        // Without an opened log there is no Windows version or administrator flag to name, so the
        // app and its version are the whole report.
        QCOMPARE(diagnostics::diagnostics_report(std::nullopt), std::string("Kestrune 2.0.0\n"));
    }

    void the_clipboard_holds_what_was_copied() {
        // Characters of two, three and four UTF-8 bytes and a final newline must all survive the
        // round trip.
        const std::string text = "Kestrune 2.0.0\nLinha dois: é ✓ 😀\n";
        QVERIFY(diagnostics::put_on_clipboard(text));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(text));
    }

    void the_error_dialog_answers() {
        ShellWorld world;
        // Keeps text copied by an earlier test from passing for this one's.
        QGuiApplication::clipboard()->clear();
        show_error_dialog(world);
        const auto& bridge = world.globals.dialogBridge;
        QCOMPARE(bridge.dialog().message, kLead + "\n\nCopy details: " + kStays + ".");

        kes::ui::shell::on_dialog_answered(*world.shell, "folder");
        QCOMPARE(world.started(),
                 QStringList{"\"C:\\Windows\\explorer.exe\" C:\\Users\\Bob\\AppData\\Local\\Kestrune"});
        // "folder" and "copy" leave the dialog open, so both can be used before "ok" closes it.
        QVERIFY(world.shell->current_dialog);

        kes::ui::shell::on_dialog_answered(*world.shell, "copy");
        QCOMPARE(bridge.dialog().message, kLead + "\n\nDetails copied. " + kStays + ".");
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QString::fromStdString(diagnostics::diagnostics_report(kes::base::applog::opened_log())));
        QCOMPARE(bridge.dialog().buttons.size(), 3);

        kes::ui::shell::on_dialog_answered(*world.shell, "ok");
        QVERIFY(!world.shell->current_dialog);
        // Still the one command from "folder": neither copying nor closing starts a program.
        QCOMPARE(world.started().size(), 1);
    }

    void a_failed_copy_says_so() {
        ShellWorld world;
        LogCapture::instance().take();
        // Replaces the shell's clipboard writer, so the failure does not depend on the real
        // clipboard.
        world.shell->clipboard_write = [](const std::string&) { return false; };
        show_error_dialog(world);
        kes::ui::shell::on_dialog_answered(*world.shell, "copy");
        const auto& bridge = world.globals.dialogBridge;
        QCOMPARE(bridge.dialog().message, kLead + "\n\nSomething went wrong. Please try again.");
        QCOMPARE(take_warnings("Kestrune::window"), QStringList{"Couldn't put the details on the clipboard"});
        // The failure text must follow a language change while the dialog is open, just like the
        // lead.
        kes::ui::shell::language::apply_language(*world.shell, kes::i18n::Lang::PtBr);
        QCOMPARE(
            bridge.dialog().message,
            "Algo deu errado e o aplicativo parou no meio do caminho.\n\nAlgo deu errado. Tente de novo.");
    }

    void links_and_folders_go_through_the_opener_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("opened");
        QTest::newRow("a web link") << "https://example.org/privacidade" << true;
        QTest::newRow("a mail link") << "mailto:ajuda@example.org" << true;
        QTest::newRow("an existing folder") << "C:\\Users\\Bob\\AppData\\Local\\Kestrune" << true;
        QTest::newRow("a file link") << "file:///C:/Windows/win.ini" << false;
        QTest::newRow("a script link") << "javascript:alert(1)" << false;
        QTest::newRow("a missing folder") << "C:\\Nowhere" << false;
        QTest::newRow("a relative name") << "AVISO-DE-PRIVACIDADE.md" << false;
    }

    void links_and_folders_go_through_the_opener() {
        QFETCH(QString, target);
        QFETCH(bool, opened);
        ShellWorld world;
        LogCapture::instance().take();
        QVERIFY(QMetaObject::invokeMethod(&world.globals.dialogBridge, "openLink", Q_ARG(QString, target)));
        const QStringList expected{"\"C:\\Windows\\explorer.exe\" " + target};
        QCOMPARE(world.started(), opened ? expected : QStringList());
        // Each row checks both sides: an opened target logs no warning, and a refused one starts
        // nothing.
        const QStringList refused{"Refused to open " + target};
        QCOMPARE(take_warnings("kes_core::system::open"), opened ? QStringList() : refused);
    }

    void open_license_files_opens_the_notice_folder() {
        ShellWorld world;
        QVERIFY(QMetaObject::invokeMethod(&world.globals.dialogBridge, "openOtherFolder"));
        // The folder is quoted because its path has a space; the targets without one are passed
        // bare.
        QCOMPARE(world.started(),
                 QStringList{"\"C:\\Windows\\explorer.exe\" \"C:\\Program Files\\Kestrune\""});
    }
};

// qExec returns 0 when everything passed, otherwise a count of failures.
int run_diagnostics_tests(int argc, char** argv) {
    DiagnosticsTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "diagnostics_test.moc"

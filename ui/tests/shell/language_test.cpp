/*
 * Checks when the app may change its language and that a change reaches everything already on
 * screen. The rule test drives the job registry, the language entry and the poll by hand: a press
 * switches at once, is refused, or waits in pending_language until a poll finds no job in the way.
 * One test leaves the polling to the real timer. The others compare the texts of the sidebar, an
 * open dialog and the privacy dialog before a switch, after it and after switching back.
 */
#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

#include <map>

#include "support/loaded_window.h"
#include "support/shell_world.h"
#include "support/suites.h"

using kes::i18n::Lang;
using kes::jobs::JobKind;
namespace language = kes::ui::shell::language;

namespace {

// These four are compared word for word with what the window and the dialog show, so a change of
// wording in the app has to be repeated here.
const QString kPending = "Switching language as soon as the current check finishes…";
const QString kToPortuguese = "Switch to Português (Brasil)";
const QString kToEnglish = "Mudar para English";
const QString kRefusal = "Please wait until the current task finishes.";

// The same property holds the offer to switch and, while a switch waits, the pending text.
QString action_text(const ShellWorld& world) {
    return world.window()->property("languageDescription").toString();
}

// Strips the icon glyphs (single private-use characters, the same in both languages) and the texts that
// draw nothing (the language row's empty label).
QStringList without_glyphs(QStringList texts) {
    // The list is taken by value, so the caller's texts stay untouched. A glyph counts only when
    // it is the whole text: an icon inside a longer label would stay and fail the comparison.
    texts.removeIf([](const QString& text) {
        return text.isEmpty() || (text.size() == 1 && text[0].category() == QChar::Other_PrivateUse);
    });
    return texts;
}

} // namespace

class LanguageTest : public QObject {
    Q_OBJECT

private slots:
    // Each row is a sequence of steps: "press" the language entry, "start" or "end" a job of a kind
    // (scan: neither a change nor a read-only check), a "tick" of the poll, or "pending?", which checks
    // that a switch waits with its text shown and the 250 ms poll running.
    void the_language_rules_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message");
        // Rows in which no switch took place expect "-" here.
        QTest::addColumn<QString>("saved");
        QTest::newRow("nothing runs") << QStringList{"press"} << "pt-BR" << kToEnglish << ""
                                      << "pt-BR";
        QTest::newRow("only a read-only check runs")
            << QStringList{"start check", "press"} << "pt-BR" << kToEnglish << ""
            << "pt-BR";
        // A refusal does not wait: the message is shown, nothing is pending, and the entry keeps
        // its offer.
        QTest::newRow("a change refuses")
            << QStringList{"start change", "press"} << "en" << kToPortuguese << kRefusal << "-";
        // The first tick comes while the scan still runs and must leave the switch pending; the
        // one after "end scan" carries it out.
        QTest::newRow("a scan defers until it ends")
            << QStringList{"start scan", "press", "pending?", "tick", "pending?", "end scan", "tick"}
            << "pt-BR" << kToEnglish << ""
            << "pt-BR";
        // With the switch cancelled, the tick after the scan has ended must find nothing left to
        // do.
        QTest::newRow("a second press cancels")
            << QStringList{"start scan", "press", "pending?", "press", "end scan", "tick"} << "en"
            << kToPortuguese << ""
            << "-";
        // A change refuses a fresh press, but it does not drop a switch that is already waiting.
        // The first tick finds the scan gone and the change running, so the wait goes on until the
        // change ends as well.
        QTest::newRow("a change started while pending is waited for")
            << QStringList{"start scan", "press",    "start change", "end scan",
                           "tick",       "pending?", "end change",   "tick"}
            << "pt-BR" << kToEnglish << ""
            << "pt-BR";
        // The check is never ended in this row, yet one tick after the scan's end is enough.
        QTest::newRow("a check left running does not hold the switch")
            << QStringList{"start scan", "start check", "press", "end scan", "tick"} << "pt-BR" << kToEnglish
            << ""
            << "pt-BR";
        QTest::newRow("two switches") << QStringList{"press", "press"} << "en" << kToPortuguese << ""
                                      << "en";
    }

    void the_language_rules() {
        QFETCH(QStringList, steps);
        // This local shares its name with the namespace alias. Calls such as
        // language::on_switch_language still work, because a variable is ignored when the name
        // before :: is looked up.
        QFETCH(QString, language);
        QFETCH(QString, action);
        QFETCH(QString, message);
        QFETCH(QString, saved);
        ShellWorld world;
        kes::ui::shell::Shell& shell = *world.shell;
        QStringList heard;
        // Two hooks, so that the list shows both that each one ran once per switch and that they
        // ran in the order they were added.
        kes::ui::shell::add_language_hook(shell,
                                          [&](Lang lang) { heard << QString("first %1").arg(int(lang)); });
        kes::ui::shell::add_language_hook(shell,
                                          [&](Lang lang) { heard << QString("second %1").arg(int(lang)); });
        auto& registry = *shell.tasks->registry();
        // A kind missing from this map makes at() throw, which fails the row instead of starting
        // the wrong job.
        const std::map<QString, JobKind> kinds{
            {"scan", JobKind::Plain}, {"check", JobKind::Check}, {"change", JobKind::Change}};
        // Holds one job id per kind. Starting the same kind twice would overwrite the first id,
        // and that job could no longer be ended.
        std::map<QString, kes::jobs::JobId> running;
        int switches = 0;
        for (const QString& step : steps) {
            // The part after the first space: "scan" for "start scan", empty for "press".
            const QString kind = step.section(' ', 1);
            if (step == "press") {
                const Lang before = shell.current_language;
                language::on_switch_language(shell);
                // Counts only real changes of language. A refused, deferred or cancelled press
                // must not add to the hook calls expected below.
                if (shell.current_language != before) ++switches;
            } else if (step == "tick") {
                const Lang before = shell.current_language;
                // Calls the poll directly, so a row does not have to wait for the 250 ms timer.
                language::language_switch_poll(shell);
                if (shell.current_language != before) ++switches;
            } else if (step == "pending?") {
                QCOMPARE(action_text(world), kPending);
                // A pending switch is assumed to start from English, so "pending?" does not fit
                // after a completed switch.
                QCOMPARE(shell.current_language, Lang::En);
                QVERIFY(shell.language_poll_timer && shell.language_poll_timer->isActive());
                QCOMPARE(shell.language_poll_timer->interval(), 250);
            } else if (step.startsWith("start")) {
                running[kind] = registry.add(kinds.at(kind));
            } else {
                // Every step not matched above lands here and is taken as the end of a job. A new
                // kind of step needs its own branch before this one.
                registry.remove(running.at(kind));
            }
        }
        QCOMPARE(world.globals.windowBridge.languageCode(), language);
        // The shell, the window bridge and the translation code each report the language; this
        // compares the global one.
        QCOMPARE(kes::i18n::current_lang(), language == "en" ? Lang::En : Lang::PtBr);
        QCOMPARE(action_text(world), action);
        QCOMPARE(world.globals.dialogBridge.dialog().title, message);
        // Retried while events are processed, since the saved setting may appear after the switch
        // itself.
        QTRY_COMPARE(world.saved_text("language"), saved);
        QVERIFY(!shell.pending_language);
        // The timer may not exist at all when nothing was ever deferred; if it does exist, it must
        // have stopped.
        QVERIFY(!shell.language_poll_timer || !shell.language_poll_timer->isActive());
        QStringList expected;
        for (int i = 1; i <= switches; ++i) {
            // For two switches this gives "first 1", "second 1", "first 0", "second 0", with 1 for
            // Portuguese and 0 for English.
            const int lang = i % 2; // switches alternate, starting from English
            expected << QString("first %1").arg(lang) << QString("second %1").arg(lang);
        }
        QCOMPARE(heard, expected);
    }

    void the_poll_switches_once_the_job_has_ended() {
        ShellWorld world;
        auto& registry = *world.shell->tasks->registry();
        const auto scan = registry.add(JobKind::Plain);
        QVERIFY(QMetaObject::invokeMethod(world.window(), "switchLanguage"));
        QCOMPARE(action_text(world), kPending);
        // Must come after the press, which is what sets up the timer. In a shell where nothing was
        // deferred the pointer can be null.
        QSignalSpy polls(world.shell->language_poll_timer.get(), &QTimer::timeout);
        QVERIFY(polls.wait(60000)); // a poll while the job still runs
        QCOMPARE(world.shell->current_language, Lang::En);
        // Nobody calls the poll from here on: the timer has to notice by itself that the job is
        // gone.
        registry.remove(scan);
        QTRY_COMPARE(world.shell->current_language, Lang::PtBr);
        QCOMPARE(action_text(world), kToEnglish);
    }

    void a_switch_rewrites_the_window_and_an_open_dialog() {
        ShellWorld world;
        QQuickWindow* window = world.window();
        window->show();
        kes::ui::shell::dialogs::DialogRequest request;
        request.title = kes::i18n::Msg::text("Run the full optimization?");
        request.body = kes::i18n::Msg::text("Another change is still being made on a different page. Please "
                                            "wait for it to finish, then try again.");
        request.buttons = {
            {kes::i18n::Msg::text("Cancel"), "cancel", kes::ui::shell::dialogs::DialogButtonStyle::Text},
            {kes::i18n::Msg::text("OK"), "ok", kes::ui::shell::dialogs::DialogButtonStyle::Filled}};
        // The answer handler is not reached in this test; the dialog stays open through both
        // switches.
        kes::ui::shell::show_dialog(*world.shell, std::move(request), [](const std::string&) {
            return kes::ui::shell::dialogs::DialogAnswerOutcome();
        });
        // Fetched once and read again after each switch, so the open dialog has to be rewritten in
        // place and not replaced by a new item.
        QQuickItem* dialog = shown_dialogs(window).value(0);
        QVERIFY(dialog);
        // The sidebar's texts, and the Home page's title for the pages.
        QQuickItem* sidebar = window->findChild<QQuickItem*>("sidebar");
        QQuickItem* home_title = window->findChild<QQuickItem*>("headerTitle");
        QVERIFY(sidebar && home_title);

        const QStringList english_window{
            "Kestrune",       "Home",         "Startup apps",      "Live monitor",
            "Apps & updates", "Fix-it tools", "Advanced settings", "Privacy & license",
            "English"};
        const QStringList english_dialog{"Run the full optimization?",
                                         "Another change is still being made on a different page. Please "
                                         "wait for it to finish, then try again.",
                                         "Cancel", "OK"};
        QCOMPARE(without_glyphs(visible_texts(sidebar)), english_window);
        QCOMPARE(home_title->property("text").toString(), "Your PC");
        QCOMPARE(window->property("languageLabel").toString(), "Language: English");
        QCOMPARE(window->property("languageDescription").toString(), "Switch to Português (Brasil)");
        QCOMPARE(visible_texts(dialog), english_dialog);

        language::on_switch_language(*world.shell);
        // The extra parentheses around the list matter: without them the preprocessor would split
        // the macro's arguments at the commas inside the braces.
        QCOMPARE(without_glyphs(visible_texts(sidebar)),
                 (QStringList{"Kestrune", "Início", "Aplicativos de inicialização", "Monitor ao vivo",
                              "Apps e atualizações", "Ferramentas de reparo", "Configurações avançadas",
                              "Privacidade e licença", "Português (Brasil)"}));
        QCOMPARE(home_title->property("text").toString(), "Seu PC");
        QCOMPARE(window->property("languageLabel").toString(), "Idioma: Português (Brasil)");
        QCOMPARE(window->property("languageDescription").toString(), "Mudar para English");
        QCOMPARE(visible_texts(dialog),
                 (QStringList{
                     "Fazer a otimização completa?",
                     "Outra alteração ainda está sendo feita em outra página. Espere ela terminar e tente "
                     "de novo.",
                     "Cancelar", "OK"}));
        // The accessible name is what a screen reader announces. It is not a drawn text, so it is
        // checked separately.
        QCOMPARE(QAccessible::queryAccessibleInterface(LoadedWindow::find_item(dialog, "dialogCard"))
                     ->text(QAccessible::Name),
                 QString("Fazer a otimização completa?"));
        QTRY_COMPARE(world.saved_text("language"), QString("pt-BR"));

        // Switching back must give exactly the first texts again, which shows that the open dialog
        // still knows its source texts after a translation.
        language::on_switch_language(*world.shell);
        QCOMPARE(without_glyphs(visible_texts(sidebar)), english_window);
        QCOMPARE(visible_texts(dialog), english_dialog);
        QTRY_COMPARE(world.saved_text("language"), QString("en"));
    }

    void a_switch_rewrites_the_privacy_dialog() {
        ShellWorld world;
        // Written before opening, since a missing notice would put a translated message in the
        // body instead.
        world.write(ShellWorld::kProgramDir, "AVISO-DE-PRIVACIDADE.md", "Aviso.");
        kes::ui::shell::privacy_notice::show_privacy_notice(*world.shell);
        QQuickItem* dialog = shown_dialogs(world.window(), "privacyDialog").value(0);
        QVERIFY(dialog);
        const QString toolkit = QString("Qt %1\nwww.qt.io").arg(qVersion());
        // The toolkit's badge and version are its own, the same in both languages.
        const QStringList badge{"Qt", "MADE WITH\nQt", toolkit};
        // Nine texts in English and eight in Portuguese: the remark that the legal documents are
        // in Portuguese disappears when the window uses that language.
        const QStringList english =
            QStringList{"Kestrune — Privacy & license", "Kestrune · Version 2.0.0",
                        "The legal documents are in Portuguese."}
            << badge << QStringList{"This app's window is built with Qt.", "Open license files", "Close"};
        QCOMPARE(visible_texts(dialog), english);
        language::on_switch_language(*world.shell);
        const QStringList portuguese =
            QStringList{"Kestrune — Privacidade e licença", "Kestrune · Versão 2.0.0"}
            << badge
            << QStringList{"A janela deste aplicativo é feita com Qt.", "Abrir arquivos de licença",
                           "Fechar"};
        QCOMPARE(visible_texts(dialog), portuguese);
        QCOMPARE(QAccessible::queryAccessibleInterface(LoadedWindow::find_item(dialog, "privacyNoticeKeys"))
                     ->text(QAccessible::Name),
                 QString("Privacidade e licença"));
        language::on_switch_language(*world.shell);
        QCOMPARE(visible_texts(dialog), english);
    }
};

int run_language_tests(int argc, char** argv) {
    LanguageTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "language_test.moc"

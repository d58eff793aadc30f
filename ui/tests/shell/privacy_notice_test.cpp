#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>

#include "support/log_capture.h"
#include "platform/desktop.h"
#include "support/shell_world.h"
#include "support/suites.h"

namespace notice = kes::ui::privacy_notice;

namespace {

const QString kNbsp = QString(QChar(0x00A0));
const char* const kNotice = "AVISO-DE-PRIVACIDADE.md";

QStringList qt_lines(const std::vector<std::string>& lines) {
    QStringList out;
    for (const std::string& line : lines)
        out << QString::fromStdString(line);
    return out;
}

std::vector<std::string> std_lines(const QStringList& lines) {
    std::vector<std::string> out;
    for (const QString& line : lines)
        out.push_back(line.toStdString());
    return out;
}

QString plain_of(const QString& html) {
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

QStringList notice_warnings() {
    return take_warnings("Kestrune::dialogs");
}

QByteArray shipped_notice() {
    QFile file(QString(KES_SOURCE_DIR) + "/" + kNotice);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QQuickItem* item_named(QQuickWindow* window, const char* name) {
    return window ? window->findChild<QQuickItem*>(name) : nullptr;
}

} // namespace

class PrivacyNoticeTest : public QObject {
    Q_OBJECT

private slots:
    void line_rules_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("rewritten");
        QTest::newRow("headings of any level")
            << QStringList{"# Privacy", "###Data", "  ## Notes  ", "text"}
            << QStringList{"**Privacy**", "", "",          kNbsp, "",    "**Data**", "", "",
                           kNbsp,         "", "**Notes**", "",    "text"};
        QTest::newRow("a table with alignment colons")
            << QStringList{"| Item | Where |", "|:---|---:|", "| Logs | %LOCALAPPDATA% |", "after"}
            << QStringList{"- **Logs** — Where: %LOCALAPPDATA%", "", "after"};
        QTest::newRow("extra cells and an empty header cell")
            << QStringList{"| A |  | C |", "|---|---|---|", "| 1 | 2 | 3 | 4 |", "|  | x |"}
            << QStringList{"- **1** — 2 — C: 3 — 4", "- **** — x", ""};
        QTest::newRow("a header without rows")
            << QStringList{"| A | B |", "| --- | --- |"} << QStringList{""};
        QTest::newRow("a table at the end")
            << QStringList{"| A | B |", "|-|-|", "|1|2|"} << QStringList{"- **1** — B: 2", ""};
        QTest::newRow("rows end at a blank line") << QStringList{"|A|B|", "|-|-|", "|1|2|", "", "|3|4|"}
                                                  << QStringList{"- **1** — B: 2", "", "", "|3|4|"};
        QTest::newRow("cells below a pipe line are no separator")
            << QStringList{"| a | b |", "| x | y |"} << QStringList{"| a | b |", "| x | y |"};
        QTest::newRow("a tab in the separator")
            << QStringList{"| a |", "|\t---|"} << QStringList{"| a |", "|\t---|"};
        QTest::newRow("rules of three or more marks")
            << QStringList{"---", "***", "_*-", " ___ ", "- - -", "--", "text"}
            << QStringList{"", "", "", "", "- - -", "--", "text"};
        QTest::newRow("other lines stay as they are")
            << QStringList{"  indented  ", "", "   ", "- item", "|alone"}
            << QStringList{"  indented  ", "", "   ", "- item", "|alone"};
    }

    void line_rules() {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, rewritten);
        QCOMPARE(qt_lines(notice::rewrite_lines(std_lines(lines))), rewritten);
    }

    void table_cells_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("cells");
        QTest::newRow("outer pipes") << " | a | b | " << QStringList{"a", "b"};
        QTest::newRow("a pipe alone") << "|" << QStringList{""};
        QTest::newRow("doubled outer pipes") << "||x||" << QStringList{"x"};
        QTest::newRow("no outer pipes") << "a|b" << QStringList{"a", "b"};
        QTest::newRow("an empty cell inside") << "| a || b |" << QStringList{"a", "", "b"};
        QTest::newRow("a backslash does not escape") << "| a \\| b |" << QStringList{"a \\", "b"};
    }

    void table_cells() {
        QFETCH(QString, line);
        QFETCH(QStringList, cells);
        QCOMPARE(qt_lines(notice::split_table_row(line.toStdString())), cells);
    }

    void the_file_text_and_its_lines() {
        QCOMPARE(notice::notice_text("\xEF\xBB\xBF\xEF\xBB\xBF"
                                     "Aviso"),
                 std::string("Aviso"));
        QCOMPARE(notice::notice_text("A\xEF\xBB\xBF"
                                     "B"),
                 std::string("A\xEF\xBB\xBF"
                             "B"));
        QCOMPARE(notice::notice_text("a\xFF"
                                     "b\xED\xA0\x80"),
                 std::string("a\xEF\xBF\xBD"
                             "b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"));
        QCOMPARE(qt_lines(notice::split_lines("a\r\nb\n")), (QStringList{"a", "b"}));
        QCOMPARE(qt_lines(notice::split_lines("a\n\nb")), (QStringList{"a", "", "b"}));
        QCOMPARE(qt_lines(notice::split_lines("a\rb\n\r")), (QStringList{"a\rb", "\r"}));
        QCOMPARE(qt_lines(notice::split_lines("\n")), QStringList{""});
        QCOMPARE(qt_lines(notice::split_lines("")), QStringList());
    }

    void what_the_dialog_cannot_show_gives_plain_text_data() {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("error");
        QTest::newRow("a block quote") << "# Dados\n\n> citado\n\n| A | B |\n|---|---|\n| 1 | 2 |\n"
                                       << "a block quote";
        QTest::newRow("an indented code block") << "texto\n\n    codigo"
                                                << "a code block";
        QTest::newRow("a fenced code block") << "```\ncodigo\n```"
                                             << "a code block";
        QTest::newRow("an image") << "![logo](https://example.org/logo.png)"
                                  << "an image";
        QTest::newRow("an underlined heading") << "Título\n====="
                                               << "a heading";
    }

    void what_the_dialog_cannot_show_gives_plain_text() {
        QFETCH(QString, markdown);
        QFETCH(QString, error);
        LogCapture::instance().take();
        const QByteArray bytes = markdown.toUtf8();
        const QString shown = notice::styled_notice(std::string_view(bytes.constData(), bytes.size()));
        QCOMPARE(shown, notice::plain_to_styled(markdown));
        QCOMPARE(plain_of(shown), markdown);
        QCOMPARE(notice_warnings(), QStringList{"Privacy notice shown as plain text (" + error + ")"});
        QVERIFY(!shown.contains("<img"));
    }

    void the_rest_becomes_styled_text() {
        LogCapture::instance().take();
        const std::string markdown =
            "\xEF\xBB\xBF\xEF\xBB\xBF# Aviso\n\nTexto com *ênfase*, **negrito** e "
            "[um link](https://example.org/a).\n\n- item\n\n---\n\n| A | B |\n|-|-|\n| 1 | 2 |\n\n"
            "<img src=\"https://example.org/x.png\"> <b>tag</b>\n";
        const QString html = notice::styled_notice(markdown);
        QCOMPARE(notice_warnings(), QStringList());
        QVERIFY(html.contains("<a href=\"https://example.org/a\">"));
        QVERIFY(html.contains("font-style:italic"));
        QVERIFY(html.contains("font-weight:700"));
        QCOMPARE(html.count("<li"), 2);
        QVERIFY2(!html.contains("color:"), qPrintable(html)); // links take the dialog's colour
        const QString plain = plain_of(html);
        QVERIFY(plain.startsWith("Aviso\n"));
        QVERIFY(!plain.contains(QChar(0xFEFF)));
        QVERIFY(plain.contains("1 — B: 2"));
        // HTML in the notice is text: nothing is fetched and no tag applies.
        QVERIFY(!html.contains("<img") && !html.contains("<b>"));
        QVERIFY(plain.endsWith("<img src=\"https://example.org/x.png\"> <b>tag</b>"));
        QCOMPARE(notice::styled_notice(""), QString());
        QCOMPARE(notice_warnings(), QStringList());
    }

    void the_shipped_notice_is_styled() {
        LogCapture::instance().take();
        const auto bytes = kes::ui::platform::read_program_file(KES_SOURCE_DIR, kNotice);
        QVERIFY(bytes);
        QCOMPARE(QByteArray::fromStdString(*bytes), shipped_notice());
        const QString html = notice::styled_notice(*bytes);
        QCOMPARE(notice_warnings(), QStringList());
        QVERIFY(plain_of(html).startsWith("Aviso de privacidade do Kestrune\n"));
        QVERIFY(html.count("<li") >= 5);
    }

    void the_dialog_opens_once_over_the_window() {
        ShellWorld world;
        world.write(ShellWorld::kProgramDir, kNotice, "Primeira versão.");
        world.window()->show();
        kes::ui::privacy_notice::show_privacy_notice(*world.shell);
        world.write(ShellWorld::kProgramDir, kNotice, "Segunda versão.");
        kes::ui::privacy_notice::show_privacy_notice(*world.shell);
        const QList<QQuickWindow*> shown = shown_windows("privacyDialog");
        QCOMPARE(shown.size(), 1);
        QQuickWindow* dialog = shown[0];
        QCOMPARE(dialog->size(), world.window()->size());
        QVERIFY(world.globals.windowBridge.modalOpen());
        QVERIFY(world.shell->overlay_open);
        QCOMPARE(plain_of(world.globals.dialogBridge.privacyNotice()), QString("Primeira versão."));
        QCOMPARE(world.globals.dialogBridge.privacyTitle(), QString("Kestrune — Privacy & license"));
        QVERIFY(world.globals.dialogBridge.showLanguageNote());
        dialog->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QCOMPARE(dialog->activeFocusItem()->objectName(), QString("privacyClose"));

        kes::ui::shell::show_message(*world.shell, kes::i18n::Msg::raw("later"));
        QCOMPARE(shown_dialogs(world.window()).size(), 0);
        QTest::keyClick(dialog, Qt::Key_Return);
        QTRY_COMPARE(shown_windows("privacyDialog").size(), 0);
        QVERIFY(!world.shell->overlay_open);
        QCOMPARE(world.globals.dialogBridge.dialog().title, QString("later"));
        QCOMPARE(shown_dialogs(world.window()).size(), 1);
        QVERIFY(world.globals.windowBridge.modalOpen());

        kes::ui::shell::on_dialog_answered(*world.shell, "ok");
        QVERIFY(QMetaObject::invokeMethod(world.window(), "showPrivacyNotice"));
        QCOMPARE(shown_windows("privacyDialog").size(), 1);
        QCOMPARE(plain_of(world.globals.dialogBridge.privacyNotice()), QString("Segunda versão."));
    }

    void the_dialog_closed_by_the_system_frees_the_window() {
        ShellWorld world;
        world.write(ShellWorld::kProgramDir, kNotice, "Aviso.");
        kes::ui::privacy_notice::show_privacy_notice(*world.shell);
        kes::ui::shell::show_message(*world.shell, kes::i18n::Msg::raw("later"));
        QQuickWindow* dialog = shown_windows("privacyDialog").value(0);
        QVERIFY(dialog);
        dialog->close(); // as Alt+F4 does
        QVERIFY(!world.shell->overlay_open);
        QCOMPARE(world.globals.dialogBridge.dialog().title, QString("later"));
        QTRY_COMPARE(shown_windows("privacyDialog").size(), 0);
        kes::ui::shell::on_dialog_answered(*world.shell, "ok");
        QVERIFY(!world.globals.windowBridge.modalOpen());
    }

    void nothing_opens_over_a_message() {
        ShellWorld world;
        kes::ui::shell::show_message(*world.shell, kes::i18n::Msg::raw("first"));
        kes::ui::privacy_notice::show_privacy_notice(*world.shell);
        QVERIFY(!world.shell->overlay_open);
        QCOMPARE(shown_windows("privacyDialog").size(), 0);
        QCOMPARE(world.globals.dialogBridge.dialog().title, QString("first"));
    }

    void a_missing_notice_says_so_in_the_language() {
        ShellWorld world;
        LogCapture::instance().take();
        kes::ui::language::apply_language(*world.shell, kes::i18n::Lang::PtBr);
        kes::ui::privacy_notice::show_privacy_notice(*world.shell);
        QCOMPARE(
            plain_of(world.globals.dialogBridge.privacyNotice()),
            QString("O arquivo do aviso de privacidade está faltando. Peça uma nova cópia a quem enviou este "
                    "aplicativo para você."));
        QVERIFY(!world.globals.dialogBridge.showLanguageNote());
        QCOMPARE(notice_warnings(), QStringList());
        QCOMPARE(shown_windows("privacyDialog").size(), 1);
    }

    void the_notice_links_go_through_the_opener() {
        ShellWorld world;
        world.write(
            ShellWorld::kProgramDir, kNotice,
            "[site](https://example.org/p), [arquivo](file:///etc/passwd) e [script](javascript:alert(1)).");
        kes::ui::privacy_notice::show_privacy_notice(*world.shell);
        QQuickItem* text = item_named(shown_windows("privacyDialog").value(0), "privacyNotice");
        QVERIFY(text);
        QStringList links;
        const QRegularExpression href("href=\"([^\"]*)\"");
        for (auto it = href.globalMatch(text->property("text").toString()); it.hasNext();)
            links << it.next().captured(1);
        QCOMPARE(links, (QStringList{"https://example.org/p", "file:///etc/passwd", "javascript:alert(1)"}));
        LogCapture::instance().take();
        for (const QString& link : links)
            QVERIFY(QMetaObject::invokeMethod(text, "linkActivated", Q_ARG(QString, link)));
        QCOMPARE(world.started(), QStringList{"\"C:\\Windows\\explorer.exe\" https://example.org/p"});
        QStringList refused;
        for (const auto& record : LogCapture::instance().take())
            if (record.level == kes::logging::Level::Warn) refused << QString::fromStdString(record.message);
        QCOMPARE(refused,
                 (QStringList{"Refused to open file:///etc/passwd", "Refused to open javascript:alert(1)"}));

        QTest::mouseClick(shown_windows("privacyDialog").value(0), Qt::LeftButton, {},
                          item_named(shown_windows("privacyDialog").value(0), "privacyOpenFolder")
                              ->mapToScene(QPointF(10, 10))
                              .toPoint());
        QCOMPARE(world.started().value(1),
                 QString("\"C:\\Windows\\explorer.exe\" \"C:\\Program Files\\Kestrune\""));
    }

    // The dialog with the shipped notice in both languages, written to the build's screenshot folder to
    // be looked at (never compared).
    void writes_the_privacy_dialog_screenshots_data() {
        QTest::addColumn<int>("lang");
        QTest::newRow("en") << int(kes::i18n::Lang::En);
        QTest::newRow("pt-BR") << int(kes::i18n::Lang::PtBr);
    }

    void writes_the_privacy_dialog_screenshots() {
        QFETCH(int, lang);
        ShellWorld world;
        world.write(ShellWorld::kProgramDir, kNotice, shipped_notice());
        kes::ui::language::apply_language(*world.shell, kes::i18n::Lang(lang));
        world.window()->show();
        kes::ui::privacy_notice::show_privacy_notice(*world.shell);
        QQuickWindow* dialog = shown_windows("privacyDialog").value(0);
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        const QImage shot = dialog->grabWindow();
        QCOMPARE(shot.size(), QSize(1220, 740));
        QVERIFY(QDir().mkpath(KES_SCREENSHOT_DIR));
        QVERIFY(
            shot.save(QString("%1/privacy-dialog-%2.png").arg(KES_SCREENSHOT_DIR, QTest::currentDataTag())));
    }
};

int run_privacy_notice_tests(int argc, char** argv) {
    PrivacyNoticeTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "privacy_notice_test.moc"

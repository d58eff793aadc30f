/*
 * Checks how the privacy notice gets from a Markdown file to the dialog, and how that dialog
 * behaves. The first tests take the text steps one by one: decoding, splitting into lines,
 * rewriting headings, tables and rules, and styling, with plain text as the way out for content
 * the dialog cannot show. The later ones open the dialog in a ShellWorld and follow focus, waiting
 * messages, links and the missing file. The last writes screenshots. Tests that count warnings
 * empty the log capture first.
 */
#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>

#include "platform/desktop.h"
#include "support/loaded_window.h"
#include "support/log_capture.h"
#include "support/shell_world.h"
#include "support/suites.h"

namespace notice = kes::ui::shell::privacy_notice;

namespace {

const QString kNbsp = QString(QChar(0x00A0));
const char* const kNotice = "AVISO-DE-PRIVACIDADE.md";

// The notice functions work on vectors of std::string. As a QStringList the result can be compared
// with a table column, and a failure names the first index that differs.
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

// Gives the text a reader would see, with tags and entities resolved. QTextDocument also turns
// non-breaking spaces into plain ones here, so tests about those compare the lines instead.
QString plain_of(const QString& html) {
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

QStringList notice_warnings() {
    return take_warnings("Kestrune::dialogs");
}

// Opened without the Text flag, so line endings arrive as stored. A file that cannot be read gives
// an empty array.
QByteArray shipped_notice() {
    QFile file(QString(KES_SOURCE_DIR) + "/" + kNotice);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Accepts null, so the value(0) of an empty dialog list can be passed straight in.
QQuickItem* item_named(QQuickItem* dialog, const char* name) {
    return dialog ? LoadedWindow::find_item(dialog, name) : nullptr;
}

QList<QQuickItem*> privacy_dialogs(const ShellWorld& world) {
    return shown_dialogs(world.window(), "privacyDialog");
}

} // namespace

class PrivacyNoticeTest : public QObject {
    Q_OBJECT

private slots:
    void line_rules_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("rewritten");
        // A heading becomes a bold line and a blank one. From the second on, a blank line, a
        // non-breaking space and another blank line come before it as a visible gap. The marks
        // need no space after them, and blanks around the heading are dropped.
        QTest::newRow("headings of any level")
            << QStringList{"# Privacy", "###Data", "  ## Notes  ", "text"}
            << QStringList{"**Privacy**", "", "",          kNbsp, "",    "**Data**", "", "",
                           kNbsp,         "", "**Notes**", "",    "text"};
        // Every row turns into a list item: the first cell in bold without its header, the others
        // as "header: cell". That is why "Item" is gone while "Where" stays. The colons in the
        // separator have no effect.
        QTest::newRow("a table with alignment colons")
            << QStringList{"| Item | Where |", "|:---|---:|", "| Logs | %LOCALAPPDATA% |", "after"}
            << QStringList{"- **Logs** — Where: %LOCALAPPDATA%", "", "after"};
        // A cell has no label when its header is empty, as for 2, or when there is no header for
        // it, as for 4. An empty first cell still gets its bold marks, which leaves four
        // asterisks.
        QTest::newRow("extra cells and an empty header cell")
            << QStringList{"| A |  | C |", "|---|---|---|", "| 1 | 2 | 3 | 4 |", "|  | x |"}
            << QStringList{"- **1** — 2 — C: 3 — 4", "- **** — x", ""};
        // Header and separator are consumed even without rows; only the blank line that closes a
        // table is left.
        QTest::newRow("a header without rows")
            << QStringList{"| A | B |", "| --- | --- |"} << QStringList{""};
        QTest::newRow("a table at the end")
            << QStringList{"| A | B |", "|-|-|", "|1|2|"} << QStringList{"- **1** — B: 2", ""};
        // Of the two blank lines in the result, one closes the table and the other is the input's
        // own. The row below them has no separator under it, so it stays plain text.
        QTest::newRow("rows end at a blank line") << QStringList{"|A|B|", "|-|-|", "|1|2|", "", "|3|4|"}
                                                  << QStringList{"- **1** — B: 2", "", "", "|3|4|"};
        QTest::newRow("cells below a pipe line are no separator")
            << QStringList{"| a | b |", "| x | y |"} << QStringList{"| a | b |", "| x | y |"};
        QTest::newRow("a tab in the separator")
            << QStringList{"| a |", "|\t---|"} << QStringList{"| a |", "|\t---|"};
        // The marks may be mixed and have blanks around them, but a blank between them or fewer
        // than three leaves the line alone.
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
        // All pipes at the ends are stripped, not just one on each side, so no empty outer cells
        // appear.
        QTest::newRow("doubled outer pipes") << "||x||" << QStringList{"x"};
        QTest::newRow("no outer pipes") << "a|b" << QStringList{"a", "b"};
        // Unlike at the ends, two pipes in a row inside the line do make an empty cell.
        QTest::newRow("an empty cell inside") << "| a || b |" << QStringList{"a", "", "b"};
        QTest::newRow("a backslash does not escape") << "| a \\| b |" << QStringList{"a \\", "b"};
    }

    void table_cells() {
        QFETCH(QString, line);
        QFETCH(QStringList, cells);
        QCOMPARE(qt_lines(notice::split_table_row(line.toStdString())), cells);
    }

    void the_file_text_and_its_lines() {
        // Both leading byte order marks are removed, while the one inside the text in the next
        // check stays. The literals are split because a hex escape takes in every hex digit that
        // follows, and the A of "Aviso" is one.
        QCOMPARE(notice::notice_text("\xEF\xBB\xBF\xEF\xBB\xBF"
                                     "Aviso"),
                 std::string("Aviso"));
        QCOMPARE(notice::notice_text("A\xEF\xBB\xBF"
                                     "B"),
                 std::string("A\xEF\xBB\xBF"
                             "B"));
        // Each invalid byte gets its own replacement character. ED A0 80 encodes a surrogate,
        // which UTF-8 does not allow, so it yields three.
        QCOMPARE(notice::notice_text("a\xFF"
                                     "b\xED\xA0\x80"),
                 std::string("a\xEF\xBF\xBD"
                             "b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"));
        // A newline ends a line rather than separating two, so a final one adds no empty line. The
        // carriage return goes only when a newline follows it directly.
        QCOMPARE(qt_lines(notice::split_lines("a\r\nb\n")), (QStringList{"a", "b"}));
        QCOMPARE(qt_lines(notice::split_lines("a\n\nb")), (QStringList{"a", "", "b"}));
        QCOMPARE(qt_lines(notice::split_lines("a\rb\n\r")), (QStringList{"a\rb", "\r"}));
        // One newline is one empty line, while an empty text has no lines at all.
        QCOMPARE(qt_lines(notice::split_lines("\n")), QStringList{""});
        QCOMPARE(qt_lines(notice::split_lines("")), QStringList());
    }

    void what_the_dialog_cannot_show_gives_plain_text_data() {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("error");
        // The heading and the table could be shown by themselves. One block quote is enough to
        // make the whole notice plain, with the original marks and not the rewritten lines.
        QTest::newRow("a block quote") << "# Dados\n\n> citado\n\n| A | B |\n|---|---|\n| 1 | 2 |\n"
                                       << "a block quote";
        QTest::newRow("an indented code block") << "texto\n\n    codigo"
                                                << "a code block";
        QTest::newRow("a fenced code block") << "```\ncodigo\n```"
                                             << "a code block";
        QTest::newRow("an image") << "![logo](https://example.org/logo.png)"
                                  << "an image";
        // The line rules turn only # headings into bold text, so an underlined one is still a
        // heading when the text is converted.
        QTest::newRow("an underlined heading") << "Título\n====="
                                               << "a heading";
    }

    void what_the_dialog_cannot_show_gives_plain_text() {
        QFETCH(QString, markdown);
        QFETCH(QString, error);
        LogCapture::instance().take();
        const QByteArray bytes = markdown.toUtf8();
        // The view does not own its text, so the bytes need a local that outlives the call.
        const QString shown = notice::styled_notice(std::string_view(bytes.constData(), bytes.size()));
        QCOMPARE(shown, notice::plain_to_styled(markdown));
        // Nothing may be lost in the fallback: the reader sees the Markdown exactly as written,
        // marks and line breaks included.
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
        // One item comes from the list and one from the single table row, which was rewritten into
        // a list line.
        QCOMPARE(html.count("<li"), 2);
        // Links take the dialog's accent; nothing else carries a colour of its own.
        QCOMPARE(html.count("color:"), html.count("color:#6bd3ff"));
        QCOMPARE(html.count("color:#6bd3ff"), 1);
        const QString plain = plain_of(html);
        QVERIFY(plain.startsWith("Aviso\n"));
        QVERIFY(!plain.contains(QChar(0xFEFF)));
        QVERIFY(plain.contains("1 — B: 2"));
        // HTML in the notice is text: nothing is fetched and no tag applies.
        QVERIFY(!html.contains("<img") && !html.contains("<b>"));
        // The tags reach the reader as typed, which shows they were escaped and not silently
        // removed.
        QVERIFY(plain.endsWith("<img src=\"https://example.org/x.png\"> <b>tag</b>"));
        QCOMPARE(notice::styled_notice(""), QString());
        QCOMPARE(notice_warnings(), QStringList());
    }

    void the_shipped_notice_is_styled() {
        LogCapture::instance().take();
        // Reads the real notice from the source tree. An edit to that file must keep its title and
        // at least five list items, and must avoid the elements that force plain text, or this
        // test fails.
        const auto bytes = kes::ui::platform::read_program_file(KES_SOURCE_DIR, kNotice);
        QVERIFY(bytes);
        QCOMPARE(QByteArray::fromStdString(*bytes), shipped_notice());
        const QString html = notice::styled_notice(*bytes);
        // No warning means the notice was styled and did not fall back to plain text.
        QCOMPARE(notice_warnings(), QStringList());
        QVERIFY(plain_of(html).startsWith("Aviso de privacidade do Kestrune\n"));
        QVERIFY(html.count("<li") >= 5);
    }

    void the_dialog_opens_once_over_the_window() {
        ShellWorld world;
        world.write(ShellWorld::kProgramDir, kNotice, "Primeira versão.");
        QQuickWindow* main = world.window();
        main->show();
        main->requestActivate();
        // Key presses and focus checks depend on the window being active, so the test stops here
        // if activation does not happen.
        QVERIFY(QTest::qWaitForWindowActive(main));
        kes::ui::shell::privacy_notice::show_privacy_notice(*world.shell);
        // Changed while the dialog is open. The second call must neither open another dialog nor
        // read the file again, so the first text is still there below.
        world.write(ShellWorld::kProgramDir, kNotice, "Segunda versão.");
        kes::ui::shell::privacy_notice::show_privacy_notice(*world.shell);
        const QList<QQuickItem*> shown = privacy_dialogs(world);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(QSizeF(shown[0]->width(), shown[0]->height()), QSizeF(main->size()));
        QVERIFY(world.globals.windowBridge.modalOpen());
        QVERIFY(world.shell->overlay_open);
        QCOMPARE(plain_of(world.globals.dialogBridge.privacyNotice()), QString("Primeira versão."));
        QCOMPARE(world.globals.dialogBridge.privacyTitle(), QString("Kestrune — Privacy & license"));
        QCOMPARE(world.globals.dialogBridge.toolkitVersion(), QString::fromLatin1(qVersion()));
        QVERIFY(world.globals.dialogBridge.showLanguageNote());
        // The focus may sit on an item inside the Close button, so the check asks for an ancestor
        // and not for the button itself.
        QVERIFY(item_named(shown[0], "privacyClose")->isAncestorOf(main->activeFocusItem()));
        // The dialog follows the window.
        main->resize(1100, 700);
        // A card 760 wide in a window of 1100 leaves 340, so it starts at x = 170. The check is
        // retried because the layout follows the resize.
        QTRY_COMPARE(LoadedWindow::find_item(shown[0], "privacyCard")->x(), (1100.0 - 760) / 2);

        // A message that arrives while the notice is open has to wait. It appears once Return,
        // pressed with the focus on Close, has closed the notice, and the window stays modal from
        // one to the other.
        kes::ui::shell::show_message(*world.shell, kes::i18n::Msg::raw("later"));
        QCOMPARE(shown_dialogs(main).size(), 0);
        QTest::keyClick(main, Qt::Key_Return);
        QCOMPARE(privacy_dialogs(world).size(), 0);
        QVERIFY(!world.shell->overlay_open);
        QCOMPARE(world.globals.dialogBridge.dialog().title, QString("later"));
        QCOMPARE(shown_dialogs(main).size(), 1);
        QVERIFY(world.globals.windowBridge.modalOpen());

        kes::ui::shell::on_dialog_answered(*world.shell, "ok");
        // With the message answered the notice can open again, and this time it shows the file's
        // second version.
        QVERIFY(QMetaObject::invokeMethod(main, "showPrivacyNotice"));
        QCOMPARE(privacy_dialogs(world).size(), 1);
        QCOMPARE(plain_of(world.globals.dialogBridge.privacyNotice()), QString("Segunda versão."));
    }

    // Opened from its sidebar entry, the dialog closes by "Close" or by Escape, asking once, and hands
    // the keys back to the entry with the ring it had: none after a click, shown after the keyboard.
    void closing_gives_the_keys_back_to_the_entry_data() {
        QTest::addColumn<bool>("by_keyboard");
        QTest::addColumn<bool>("escape");
        QTest::newRow("clicked, Close") << false << false;
        QTest::newRow("clicked, Escape") << false << true;
        QTest::newRow("keyboard, Close") << true << false;
        QTest::newRow("keyboard, Escape") << true << true;
    }

    void closing_gives_the_keys_back_to_the_entry() {
        QFETCH(bool, by_keyboard);
        QFETCH(bool, escape);
        ShellWorld world;
        QQuickWindow* main = world.window();
        main->show();
        main->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(main));
        QQuickItem* entry = LoadedWindow::find_item(main->contentItem(), "privacyEntry");
        QQuickItem* entry_focus = LoadedWindow::find_item(entry, "entryFocus");
        if (by_keyboard) {
            // The Tab reason marks the focus as coming from the keyboard, which is what the ring
            // check at the end relies on.
            entry_focus->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(main, Qt::Key_Space);
        } else {
            QTest::mouseClick(main, Qt::LeftButton, {}, entry->mapToScene(QPointF(20, 20)).toPoint());
        }
        QCOMPARE(privacy_dialogs(world).size(), 1);
        QVERIFY(!entry_focus->hasActiveFocus());
        int closes = 0;
        // Takes the place of the installed handler, so it has to pass the call on to the shell;
        // otherwise the overlay would not be closed there and the checks below would fail.
        world.globals.dialogBridge.installOverlayClosed([&] {
            ++closes;
            kes::ui::shell::on_overlay_closed(*world.shell);
        });
        if (escape) {
            QTest::keyClick(main, Qt::Key_Escape);
        } else {
            QQuickItem* close = item_named(privacy_dialogs(world).value(0), "privacyClose");
            QTest::mouseClick(main, Qt::LeftButton, {}, close->mapToScene(QPointF(30, 20)).toPoint());
        }
        QCOMPARE(closes, 1);
        QCOMPARE(privacy_dialogs(world).size(), 0);
        QVERIFY(!world.globals.windowBridge.modalOpen());
        QVERIFY(entry_focus->hasActiveFocus());
        // The ring item can be found only while it is shown, so finding it or not is the whole
        // check.
        QCOMPARE(bool(LoadedWindow::find_item(entry, "entryFocusRing")), by_keyboard);
    }

    // The reverse of a message arriving over the notice: here the notice is not opened, and the
    // message on screen stays as it is.
    void nothing_opens_over_a_message() {
        ShellWorld world;
        kes::ui::shell::show_message(*world.shell, kes::i18n::Msg::raw("first"));
        kes::ui::shell::privacy_notice::show_privacy_notice(*world.shell);
        QVERIFY(!world.shell->overlay_open);
        QCOMPARE(privacy_dialogs(world).size(), 0);
        QCOMPARE(world.globals.dialogBridge.dialog().title, QString("first"));
    }

    void a_missing_notice_says_so_in_the_language() {
        ShellWorld world;
        LogCapture::instance().take();
        // No notice file is written in this test. The language is set before opening, so the
        // replacement text is Portuguese from the start.
        kes::ui::shell::language::apply_language(*world.shell, kes::i18n::Lang::PtBr);
        kes::ui::shell::privacy_notice::show_privacy_notice(*world.shell);
        QCOMPARE(
            plain_of(world.globals.dialogBridge.privacyNotice()),
            QString("O arquivo do aviso de privacidade está faltando. Peça uma nova cópia a quem enviou este "
                    "aplicativo para você."));
        // The remark about Portuguese documents is meant for the other language only, so it is off
        // here.
        QVERIFY(!world.globals.dialogBridge.showLanguageNote());
        // A missing file is explained to the reader in the dialog and leaves no warning in the
        // log.
        QCOMPARE(notice_warnings(), QStringList());
        QCOMPARE(privacy_dialogs(world).size(), 1);
    }

    // Only web links are opened; a file or script link is refused with a warning.
    void the_notice_links_go_through_the_opener() {
        ShellWorld world;
        world.write(
            ShellWorld::kProgramDir, kNotice,
            "[site](https://example.org/p), [arquivo](file:///etc/passwd) e [script](javascript:alert(1)).");
        kes::ui::shell::privacy_notice::show_privacy_notice(*world.shell);
        QQuickItem* text = item_named(privacy_dialogs(world).value(0), "privacyNotice");
        QVERIFY(text);
        QStringList links;
        const QRegularExpression href("href=\"([^\"]*)\"");
        // Styling keeps all three links in the text, even the two that will be refused. The
        // decision is made when a link is activated.
        for (auto it = href.globalMatch(text->property("text").toString()); it.hasNext();)
            links << it.next().captured(1);
        QCOMPARE(links, (QStringList{"https://example.org/p", "file:///etc/passwd", "javascript:alert(1)"}));
        // Drops what was logged while the dialog opened, so the list below holds only the warnings
        // from the three links.
        LogCapture::instance().take();
        for (const QString& link : links)
            QVERIFY(QMetaObject::invokeMethod(text, "linkActivated", Q_ARG(QString, link)));
        QCOMPARE(world.started(), QStringList{"\"C:\\Windows\\explorer.exe\" https://example.org/p"});
        QStringList refused;
        for (const auto& record : LogCapture::instance().take())
            if (record.level == kes::base::logging::Level::Warn)
                refused << QString::fromStdString(record.message);
        QCOMPARE(refused,
                 (QStringList{"Refused to open file:///etc/passwd", "Refused to open javascript:alert(1)"}));

        QMetaObject::invokeMethod(item_named(privacy_dialogs(world).value(0), "privacyOpenFolder"),
                                  "activate");
        // The second command, after the web link. value(1) gives an empty string when there is
        // none, so the comparison fails instead of reading past the end.
        QCOMPARE(world.started().value(1),
                 QString("\"C:\\Windows\\explorer.exe\" \"C:\\Program Files\\Kestrune\""));
        QVERIFY(world.shell->overlay_open);
    }

    // The dialog with the shipped notice in both languages, wide and compact, at the notice's top and
    // at its end, written to the build's screenshot folder to be looked at (never compared).
    void writes_the_privacy_dialog_screenshots_data() {
        // The language travels as an int and is cast back in the test, which spares registering
        // the enum with Qt's meta types.
        QTest::addColumn<int>("lang");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("at_end");
        for (const auto& [lang, code] :
             {std::pair(kes::i18n::Lang::En, "en"), std::pair(kes::i18n::Lang::PtBr, "pt-BR")})
            for (const QSize size : {QSize(1220, 740), QSize(1000, 640)})
                for (const bool at_end : {false, true})
                    QTest::newRow(qPrintable(QString("%1-%2x%3-%4")
                                                 .arg(code)
                                                 .arg(size.width())
                                                 .arg(size.height())
                                                 .arg(at_end ? "end" : "top")))
                        << int(lang) << size << at_end;
    }

    void writes_the_privacy_dialog_screenshots() {
        QFETCH(int, lang);
        QFETCH(QSize, size);
        QFETCH(bool, at_end);
        ShellWorld world;
        kes::ui::shell::window::use_default_font(world.globals.typography);
        kes::ui::shell::window::use_icon_family_on_screen(world.globals.typography, "Segoe MDL2 Assets");
        world.write(ShellWorld::kProgramDir, kNotice, shipped_notice());
        // Fonts, notice file and language are all in place before the dialog opens, so the picture
        // shows the final state.
        kes::ui::shell::language::apply_language(*world.shell, kes::i18n::Lang(lang));
        QQuickWindow* main = world.window();
        lay_out_at(main, world.globals, size);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        kes::ui::shell::privacy_notice::show_privacy_notice(*world.shell);
        QQuickItem* dialog = privacy_dialogs(world).value(0);
        QVERIFY(dialog);
        if (at_end) {
            item_named(dialog, "privacyNoticeKeys")->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(main, Qt::Key_End);
            // The offset turns negative once the notice has scrolled. A notice short enough to fit
            // the card would fail here, and its "end" picture would equal the "top" one.
            QVERIFY(dialog->property("noticeScrollY").toReal() < 0);
        }
        QCOMPARE(markup_texts(main->contentItem()), QStringList());
        const QImage shot = main->grabWindow();
        // grabWindow returns device pixels, so the sizes agree only at a scale factor of 1.
        QCOMPARE(shot.size(), size);
        // mkpath creates missing parent folders as well and succeeds when the folder is already
        // there; save would not create it.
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

/*
 * Turns the notice's Markdown into styled HTML and shows it in a layer over the window. The bytes
 * become repaired text, then lines, which are rewritten so that headings, tables and rules need
 * only bold text, bullets and empty lines. Qt converts the result, and each block is checked for
 * formats the dialog can't show; one is enough for the whole notice to appear as plain text.
 * Opening marks the overlay as open in the shell, which blocks a second opening and tells a
 * language switch to refresh the dialog's header.
 */
#include "privacy_notice.h"

#include <QColor>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <algorithm>
#include <optional>

#include "base/logging.h"
#include "base/unicode.h"
#include "base/utf.h"
#include "language.h"
#include "platform/desktop.h"
#include "window.h"

namespace kes::ui::shell::privacy_notice {

namespace {

constexpr std::string_view kTarget = "Kestrune::dialogs";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kNoBreakSpace = "\xC2\xA0";
constexpr std::string_view kDash = " \xE2\x80\x94 ";
const char* const kPrivacyDialogUrl = "qrc:/Kestrune/dialogs/PrivacyDialog.qml";
const QColor kLinkColour(0x6b, 0xd3, 0xff);

bool only_of(std::string_view text, std::string_view allowed) {
    return text.find_first_not_of(allowed) == std::string_view::npos;
}

// A table needs a line that starts with a pipe and a separator under it: "| A | B |" over
// "|---|:-:|" starts one. The last line has no next and can't, and tables without leading pipes
// are kept as they are.
bool is_table_start(std::string_view trimmed, const std::string* next) {
    if (!trimmed.starts_with('|') || !next) return false;
    const std::string_view separator = base::unicode::trim(*next);
    return separator.starts_with('|') && only_of(separator, "|-: ");
}

bool is_data_row(std::string_view line) {
    return base::unicode::trim(line).starts_with('|');
}

// Header {"Item", "Use"} and cells {"Name", "Login"} give "- **Name** — Use: Login". The first
// column's title is dropped, and cells beyond the header go without a title. There must be at
// least one cell, which split_table_row ensures.
std::string table_row_line(const std::vector<std::string>& header, const std::vector<std::string>& cells) {
    std::string line = "- **" + cells.front() + "**";
    for (std::size_t i = 1; i < cells.size(); ++i) {
        line += kDash;
        if (i < header.size() && !header[i].empty()) line += header[i] + ": ";
        line += cells[i];
    }
    return line;
}

// Adds the table's rows from the line after its separator; returns the first line that is no row.
std::size_t add_table(const std::vector<std::string>& lines, std::size_t header_at,
                      std::vector<std::string>& out) {
    const std::vector<std::string> header = split_table_row(lines[header_at]);
    // Skips the header and the separator; is_table_start has seen both, so this is at most the
    // line count.
    std::size_t at = header_at + 2;
    for (; at < lines.size() && is_data_row(lines[at]); ++at)
        out.push_back(table_row_line(header, split_table_row(lines[at])));
    // The empty line ends the bullet list, or Markdown would join a following text line to the
    // last bullet.
    out.emplace_back();
    return at;
}

void add_heading(std::string_view trimmed, std::vector<std::string>& out) {
    // All leading hashes go, so the heading level is lost, and no space after them is required.
    const std::size_t hashes = trimmed.find_first_not_of('#');
    const std::string_view text =
        base::unicode::trim(hashes == std::string_view::npos ? "" : trimmed.substr(hashes));
    // Markdown folds any number of empty lines into one break, so a paragraph holding a no-break
    // space makes the visible gap. A heading at the very top gets none.
    if (!out.empty()) {
        out.emplace_back();
        out.emplace_back(kNoBreakSpace);
        out.emplace_back();
    }
    out.push_back("**" + std::string(text) + "**");
    out.emplace_back();
}

// At least three characters, so "---" counts and "--" doesn't. Dropping such a line also keeps
// dashes under a paragraph from turning that paragraph into a heading.
bool is_rule(std::string_view trimmed) {
    return trimmed.size() > 2 && only_of(trimmed, "*-_");
}

void add_error(QStringList& errors, const char* what) {
    const QString text = QString::fromLatin1(what);
    if (!errors.contains(text)) errors << text;
}

// What the dialog can't show: the formats Qt's Markdown reader gives these constructs.
void check_block(const QTextBlock& block, QStringList& errors) {
    const QTextBlockFormat format = block.blockFormat();
    // rewrite_lines handles hash headings but keeps a line underlined with "===", which Qt reads
    // as a heading and which is caught here.
    if (format.headingLevel() > 0) add_error(errors, "a heading");
    if (format.hasProperty(QTextFormat::BlockQuoteLevel)) add_error(errors, "a block quote");
    if (format.hasProperty(QTextFormat::BlockCodeLanguage) || format.hasProperty(QTextFormat::BlockCodeFence))
        add_error(errors, "a code block");
    if (format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
        add_error(errors, "a horizontal rule");
    for (auto it = block.begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isImageFormat()) add_error(errors, "an image");
}

// Links take the dialog's accent colour instead of the palette's: the dialog's styled-text view has
// no link colour of its own.
void colour_links(QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Starts from the fragment's own format, so the link target and any bold stay when the
            // whole format is set back.
            QTextCharFormat format = fragment.charFormat();
            if (!format.isAnchor()) continue;
            format.setForeground(kLinkColour);
            QTextCursor cursor(&document);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
}

QString html_of(const QTextDocument& document) {
    // Qt writes a page frame even for an empty document, so emptiness is tested first.
    return document.isEmpty() ? QString() : QTextDocumentFragment(&document).toHtml();
}

std::string read_notice(const shell::Shell& shell) {
    if (auto bytes =
            kes::ui::platform::read_program_file(shell.privacy_folder, shell::window::kPrivacyNotice))
        return std::move(*bytes);
    return i18n::render(i18n::Msg::text("The privacy notice file is missing. Ask the person who sent you "
                                        "this app for a new copy."),
                        shell.current_language);
}

void focus_close_button(QQuickItem* dialog) {
    QMetaObject::invokeMethod(dialog, "focusCloseButton");
}

// The main window's show-privacy-notice signal.
class PrivacyRelay final : public QObject {
    Q_OBJECT

public:
    PrivacyRelay(std::shared_ptr<shell::Shell> shell, QQuickWindow* window)
        : QObject(window), shell_(std::move(shell)) {
        connect(window, SIGNAL(showPrivacyNotice()), this, SLOT(showPrivacyNotice()));
    }

private slots:
    void showPrivacyNotice() { show_privacy_notice(*shell_); }

private:
    std::shared_ptr<shell::Shell> shell_;
};

} // namespace

std::string notice_text(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    // No step here: decode_utf8 itself moves pos past what it has read.
    for (std::size_t pos = 0; pos < bytes.size();)
        base::utf::append_utf8(text, base::utf::decode_utf8(bytes, pos));
    std::string_view rest = text;
    while (rest.starts_with(kByteOrderMark))
        rest.remove_prefix(kByteOrderMark.size());
    return std::string(rest);
}

std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        // Without a further LF, npos becomes the length of what is left. "a\r\nb\n" gives "a" and
        // "b"; a CR at the very end with no LF after it stays.
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        if (end < text.size() && line.ends_with('\r')) line.remove_suffix(1);
        lines.emplace_back(line);
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

std::vector<std::string> split_table_row(std::string_view line) {
    std::string_view rest = base::unicode::trim(line);
    // Every outer pipe goes, but inner empty cells stay: "| a | | b |" gives "a", "" and "b".
    while (rest.starts_with('|'))
        rest.remove_prefix(1);
    while (rest.ends_with('|'))
        rest.remove_suffix(1);
    std::vector<std::string> cells;
    for (;;) {
        const std::size_t bar = rest.find('|');
        cells.emplace_back(base::unicode::trim(rest.substr(0, bar)));
        if (bar == std::string_view::npos) return cells;
        rest.remove_prefix(bar + 1);
    }
}

std::vector<std::string> rewrite_lines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (std::size_t at = 0; at < lines.size();) {
        const std::string_view trimmed = base::unicode::trim(lines[at]);
        if (is_table_start(trimmed, at + 1 < lines.size() ? &lines[at + 1] : nullptr)) {
            // add_table returns the line after the table, so the step at the loop's end must be
            // skipped.
            at = add_table(lines, at, out);
            continue;
        }
        if (trimmed.starts_with('#')) {
            add_heading(trimmed, out);
        } else if (is_rule(trimmed)) {
            out.emplace_back();
        } else {
            out.push_back(lines[at]);
        }
        ++at;
    }
    return out;
}

Styled markdown_to_styled(const QString& markdown) {
    QTextDocument document;
    // Only the no-HTML flag is passed, without the GitHub dialect that would read tables; tags in
    // the notice stay plain characters.
    document.setMarkdown(markdown, QTextDocument::MarkdownNoHTML);
    Styled styled;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        check_block(block, styled.errors);
    colour_links(document);
    styled.html = html_of(document);
    return styled;
}

QString plain_to_styled(const QString& text) {
    QTextDocument document;
    document.setPlainText(text);
    return html_of(document);
}

QString styled_notice(std::string_view bytes) {
    const std::string raw = notice_text(bytes);
    const std::vector<std::string> lines = rewrite_lines(split_lines(raw));
    std::string rewritten;
    for (std::size_t i = 0; i < lines.size(); ++i)
        rewritten += (i == 0 ? "" : "\n") + lines[i];
    const Styled styled = markdown_to_styled(QString::fromStdString(rewritten));
    if (styled.errors.isEmpty()) return styled.html;
    base::logging::warn(kTarget, "Privacy notice shown as plain text ({})",
                        styled.errors.join('\n').toStdString());
    // The raw text is used, so the marks rewrite_lines adds never appear as characters.
    return plain_to_styled(QString::fromStdString(raw));
}

void show_privacy_notice(shell::Shell& shell) {
    if (shell.current_dialog || shell.overlay_open) return;
    shell.overlay_open = true;
    // The header and the notice are written to the bridge before the layer opens, so the dialog
    // finds them when it is created.
    shell::language::update_about_texts(shell);
    const QString notice = styled_notice(read_notice(shell));
    const shell::WindowRef& window = shell::guard(shell);
    window.globals->dialogBridge.writePrivacyNotice(notice);
    shell.privacy_popup = shell::open_layer(window.window, kPrivacyDialogUrl, "privacy dialog");
    // The keys go from the opener straight into the dialog, before the window behind it is disabled: a
    // screen reader hears the move into the dialog and names it. Keys dropped first by the disabled
    // opener would be heard on the window, and the dialog not at all.
    if (shell.privacy_popup) focus_close_button(shell.privacy_popup);
    window.globals->windowBridge.writeModalOpen(true);
    // Without its layer the overlay would leave the window disabled for good.
    if (!shell.privacy_popup) shell::on_overlay_closed(shell);
}

void install_privacy_handler(const std::shared_ptr<shell::Shell>& shell) {
    new PrivacyRelay(shell, shell::guard(*shell).window);
}

} // namespace kes::ui::shell::privacy_notice

#include "privacy_notice.moc"

#pragma once
// The privacy and licence dialog: the notice "AVISO-DE-PRIVACIDADE.md" read from beside the program
// each time the dialog opens, its headings, tables and rules rewritten into what the styled-text
// conversion renders, converted (Markdown without HTML) or, when it holds a construct the dialog
// cannot show, given as plain text; then shown in a layer over the main window.

#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell.h"

namespace kes::ui::shell::privacy_notice {

// The file's bytes as text: invalid UTF-8 replaced by U+FFFD, every byte-order mark at the start
// removed.
std::string notice_text(std::string_view bytes);
// The lines at each LF, a CR before it removed; a final LF adds no empty line.
std::vector<std::string> split_lines(std::string_view text);
// One Markdown table line's cells: outer pipes removed, split at every pipe, each cell trimmed.
std::vector<std::string> split_table_row(std::string_view line);
// Tables become one bullet line per data row, headings bold paragraphs, rules empty lines; any other
// line is kept as it is.
std::vector<std::string> rewrite_lines(const std::vector<std::string>& lines);

struct Styled {
    QString html;       // empty for a text without content
    QStringList errors; // the constructs the dialog can't show, one description each
};
// The Markdown converted without HTML, its links in the dialog's accent colour.
Styled markdown_to_styled(const QString& markdown);
QString plain_to_styled(const QString& text);

// The notice as the dialog shows it: the rewritten text converted, or the text itself unstyled (with
// a warning naming what the conversion could not render).
QString styled_notice(std::string_view bytes);

// Opens the dialog unless a message dialog is up or the dialog is already open.
void show_privacy_notice(shell::Shell& shell);

// Connects the main window's showPrivacyNotice signal.
void install_privacy_handler(const std::shared_ptr<shell::Shell>& shell);

} // namespace kes::ui::shell::privacy_notice

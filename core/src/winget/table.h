#pragma once
// Reading winget's console tables ("upgrade", "list") into rows, and the two text rules the whole
// package-manager driver shares: folding text before a phrase is searched, and a character's width
// in console columns. Columns are read by position, so English and Portuguese titles read alike.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kes::winget {

struct UpdateRow {
    std::string name; // as the table shows it, shortened ("…") or not
    std::string id;
    std::string version;
    std::string available; // empty when the table has no such column
    std::string source;    // empty when the table has no such column

    friend bool operator==(const UpdateRow&, const UpdateRow&) = default;
};

// Full case folding, then NFD, then every combining mark dropped: "NÃO RECONHECIDO" gives
// "nao reconhecido".
std::string fold_text(std::string_view text);
// Console columns of one character: 0 for a combining mark, 2 for East Asian Wide or Fullwidth,
// 1 otherwise.
int char_width(char32_t c);

// The text without terminal control sequences ("ESC [ … letter") and operating-system commands
// ("ESC ] … BEL").
std::string strip_escapes(std::string_view text);
// The rows of the first table in the output, read from its lines as a console shows them (split at
// LF, each line's carriage-return overwrites and backspaces applied, trailing white space removed) and
// cut at the column starts by display width; empty when there is none.
std::vector<UpdateRow> parse_upgrade_table(std::string_view output);

} // namespace kes::winget

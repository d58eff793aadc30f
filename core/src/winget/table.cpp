/*
 * Turns raw console output into table rows by first undoing what a terminal would have done to the
 * text. The output loses its escape sequences, is split at LF, and each line is reduced to what
 * stays visible; the first dashed line under a header with three or more titles then marks the
 * table. The positions of those titles give the column starts, and the lines below are cut there
 * until one no longer fits. Positions are counted in display columns on UTF-32 text, and the
 * results go back to UTF-8.
 */
#include "winget/table.h"

#include <algorithm>

#include "base/unicode.h"
#include "base/utf.h"

namespace kes::winget {

namespace {

constexpr char32_t kEsc = 0x1B;
constexpr char32_t kBell = 0x07;
constexpr std::size_t kMinSeparatorDashes = 10;

bool is_space(char32_t c) {
    return base::unicode::is_white_space(c);
}

std::u32string_view trim_end(std::u32string_view text) {
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    return text;
}

std::u32string_view trim(std::u32string_view text) {
    text = trim_end(text);
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    return text;
}

bool is_blank(std::u32string_view text) {
    return trim(text).empty();
}

std::size_t display_width(std::u32string_view text) {
    std::size_t width = 0;
    for (char32_t c : text)
        width += static_cast<std::size_t>(char_width(c));
    return width;
}

// Length of the control sequence "ESC [ [0-9;?]* letter" at the start of text; 0 when there is none.
std::size_t control_sequence(std::u32string_view text) {
    // Starts behind ESC and "[", which the caller has already checked. For "ESC [ 3 1 m" the loop
    // stops at index 4, the letter, and the length is 5.
    std::size_t i = 2;
    while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == ';' || text[i] == '?'))
        ++i;
    const bool letter =
        i < text.size() && ((text[i] >= 'A' && text[i] <= 'Z') || (text[i] >= 'a' && text[i] <= 'z'));
    return letter ? i + 1 : 0;
}

// The first BEL at or after a position that only grows; each search starts where the last one
// ended, so unterminated commands cost one pass in all.
class NextBell {
public:
    explicit NextBell(std::u32string_view text) : text_(text) {}
    std::size_t from(std::size_t at) {
        // A remembered position holds while it is not behind at, and a remembered npos is final,
        // since a later start can't find a BEL that an earlier one missed. Both rest on callers
        // never going backwards.
        if (!searched_ || (found_ != std::u32string_view::npos && found_ < at)) {
            found_ = text_.find(kBell, at);
            searched_ = true;
        }
        return found_;
    }

private:
    std::u32string_view text_;
    std::size_t found_ = std::u32string_view::npos;
    bool searched_ = false;
};

// Length of the escape sequence at position at: a control sequence, or an operating-system
// command "ESC ] … BEL"; 0 when there is none.
std::size_t escape_at(std::u32string_view text, std::size_t at, NextBell& next_bell) {
    // Needs at <= text.size(), since the subtraction is unsigned and would wrap.
    if (text.size() - at < 2 || text[at] != kEsc) return 0;
    if (text[at + 1] == '[') return control_sequence(text.substr(at));
    if (text[at + 1] != ']') return 0;
    const std::size_t bell = next_bell.from(at + 2);
    return bell == std::u32string_view::npos ? 0 : bell + 1 - at;
}

// The last piece between carriage returns that is not blank, with its backspaces applied.
std::u32string console_line(std::u32string_view line) {
    std::u32string_view shown;
    // The <= gives a line that is empty or ends in CR one last empty piece. The blank test keeps
    // that piece from replacing the text, which matters for every line that ended in CR LF.
    for (std::size_t start = 0; start <= line.size();) {
        const std::size_t cut = std::min(line.find(U'\r', start), line.size());
        const std::u32string_view piece = line.substr(start, cut - start);
        if (!is_blank(piece)) shown = piece;
        start = cut + 1;
    }
    std::u32string out;
    for (char32_t c : shown) {
        // A backspace deletes the character before it, so "ab\bc" becomes "ac"; with nothing
        // before it, it has no effect.
        if (c != U'\b') {
            out.push_back(c);
        } else if (!out.empty()) {
            out.pop_back();
        }
    }
    return std::u32string(trim_end(out));
}

// The dashes must be one unbroken run from the first character: "---------- -----" fails, because
// what follows the run is not blank.
bool is_separator(std::u32string_view line) {
    std::size_t dashes = 0;
    while (dashes < line.size() && line[dashes] == '-')
        ++dashes;
    return dashes >= kMinSeparatorDashes && is_blank(line.substr(dashes));
}

// Where each title of the header begins: a character other than U+0020 at the start or after one.
std::vector<std::size_t> column_starts(std::u32string_view header) {
    std::vector<std::size_t> starts;
    std::size_t width = 0;
    for (std::size_t i = 0; i < header.size(); ++i) {
        // Recorded before the character's own width is added, so "Name  Id" gives 0 and 6.
        if (header[i] != U' ' && (i == 0 || header[i - 1] == U' ')) starts.push_back(width);
        width += static_cast<std::size_t>(char_width(header[i]));
    }
    return starts;
}

struct CutCells {
    std::vector<std::u32string> cells;
    bool aligned = true;
};

// Gives each character to the last column that starts at or before its display position. There is
// a cell for each start, empty where the line is too short, so callers may index by column.
CutCells cut(std::u32string_view line, const std::vector<std::size_t>& starts) {
    CutCells out;
    out.cells.resize(starts.size());
    if (starts.empty()) return out;
    std::size_t column = 0;
    std::size_t width = 0;
    for (char32_t c : line) {
        while (column + 1 < starts.size() && starts[column + 1] <= width) {
            const std::u32string& cell = out.cells[column];
            // A line fits when each column start it reaches falls exactly on a character boundary
            // and follows a space. With starts 0 and 6, "Foo   Bar" fits, while "Foobarbaz" has
            // "Foobar" running into the second column. A two-column character lying across a start
            // fails too.
            if (starts[column + 1] < width || (!cell.empty() && cell.back() != U' ')) out.aligned = false;
            ++column;
        }
        out.cells[column].push_back(c);
        width += static_cast<std::size_t>(char_width(c));
    }
    // Trimmed only now, because the alignment test above reads the cells' trailing spaces.
    for (std::u32string& cell : out.cells)
        cell = std::u32string(trim(cell));
    return out;
}

struct Layout {
    std::vector<std::size_t> starts;
    int available = -1; // column index, or -1 when the table has none
    int source = -1;
};

bool names_source(const std::string& folded_title) {
    for (std::string_view word : {"source", "origem", "fonte"}) {
        if (folded_title.find(word) != std::string::npos) return true;
    }
    return false;
}

Layout layout_of(std::u32string_view header, std::vector<std::size_t> starts) {
    Layout layout{std::move(starts)};
    const std::vector<std::u32string> titles = cut(header, layout.starts).cells;
    // Five titles or more are taken by position alone. With four, the last title decides: "Origem"
    // folds to "origem" and makes column 3 the source, any other word makes it the available
    // version. With three, both stay -1.
    if (titles.size() >= 5) {
        layout.available = 3;
        layout.source = 4;
    } else if (titles.size() == 4) {
        (names_source(fold_text(base::utf::from_utf32(titles[3]))) ? layout.source : layout.available) = 3;
    }
    return layout;
}

std::string cell_text(const std::vector<std::u32string>& cells, int column) {
    return column < 0 ? std::string() : base::utf::from_utf32(cells[static_cast<std::size_t>(column)]);
}

std::vector<UpdateRow> read_rows(const std::vector<std::u32string>& lines, std::size_t first,
                                 const Layout& layout) {
    std::vector<UpdateRow> rows;
    for (std::size_t i = first; i < lines.size(); ++i) {
        const std::u32string& line = lines[i];
        // Ends the table at a line that doesn't reach into the third column, as a short closing
        // sentence does. The starts must number at least three, which parse_upgrade_table checks.
        if (is_blank(line) || display_width(line) <= layout.starts[2]) break;
        const CutCells cells = cut(line, layout.starts);
        // A longer sentence usually ends the table here, when a word runs across a column start.
        if (!cells.aligned || cells.cells[0].empty() || cells.cells[1].empty()) break;
        rows.push_back({base::utf::from_utf32(cells.cells[0]), base::utf::from_utf32(cells.cells[1]),
                        base::utf::from_utf32(cells.cells[2]), cell_text(cells.cells, layout.available),
                        cell_text(cells.cells, layout.source)});
    }
    return rows;
}

std::vector<std::u32string> console_lines(std::string_view text) {
    // Escapes go before the split, so an LF inside an operating-system command doesn't break a
    // line.
    const std::u32string plain = base::utf::to_utf32(strip_escapes(text));
    std::vector<std::u32string> lines;
    for (std::size_t start = 0; start <= plain.size();) {
        const std::size_t cut = std::min(plain.find(U'\n', start), plain.size());
        lines.push_back(console_line(std::u32string_view(plain).substr(start, cut - start)));
        start = cut + 1;
    }
    return lines;
}

} // namespace

std::string fold_text(std::string_view text) {
    std::u32string folded;
    folded.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();)
        base::unicode::append_case_fold(folded, base::utf::decode_utf8(text, pos));
    // Decomposition has to come before the removal: "ã" as one code point has combining class 0
    // and would stay, while its decomposed mark is dropped.
    std::u32string kept = base::unicode::nfd(folded);
    std::erase_if(kept, [](char32_t c) { return base::unicode::combining_class(c) != 0; });
    return base::utf::from_utf32(kept);
}

int char_width(char32_t c) {
    if (base::unicode::combining_class(c) != 0) return 0;
    return base::unicode::is_east_asian_wide(c) ? 2 : 1;
}

// A scan rather than std::regex: the library's matcher recurses once per character and overflows
// the stack on a long operating-system command. One pass, however many commands lack their BEL.
std::string strip_escapes(std::string_view text) {
    const std::u32string chars = base::utf::to_utf32(text);
    std::u32string out;
    out.reserve(chars.size());
    NextBell next_bell(chars);
    for (std::size_t i = 0; i < chars.size();) {
        // A length of 0 covers ordinary characters and an ESC that begins no complete sequence;
        // both are copied.
        if (const std::size_t length = escape_at(chars, i, next_bell)) {
            i += length;
            continue;
        }
        out.push_back(chars[i++]);
    }
    return base::utf::from_utf32(out);
}

std::vector<UpdateRow> parse_upgrade_table(std::string_view output) {
    const std::vector<std::u32string> lines = console_lines(output);
    // Starts at 1 because the header is the line above the separator.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (!is_separator(lines[i])) continue;
        std::vector<std::size_t> starts = column_starts(lines[i - 1]);
        // A dashed line under fewer than three titles is passed over and the search goes on.
        if (starts.size() < 3) continue;
        return read_rows(lines, i + 1, layout_of(lines[i - 1], std::move(starts)));
    }
    return {};
}

} // namespace kes::winget

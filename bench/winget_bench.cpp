// Reading winget's output: a "list" table of 1,000 installed packages (about 120 KB, names with
// accents and CJK characters, a spinner before it) beside its floor, the text cut into its lines; and
// folding that whole text for a phrase search beside ASCII lower-casing of it. Removing escape
// sequences from output full of commands that never end, beside the same of a sixteenth of the size:
// the time grows with the size, not with its square, so the ratio reads near 16.

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "paired.h"
#include "winget/table.h"

namespace {

constexpr int kRows = 1000;

std::string list_output() {
    std::string out = "   -\b\\\b|\b/\r          \r";
    out += fmt::format("{:<40}{:<42}{:<16}{:<16}{}\r\n", "Nome", "ID", "Versão", "Disponível", "Origem");
    out += std::string(120, '-') + "\r\n";
    for (int i = 0; i < kRows; ++i) {
        // "网易云音乐" is 10 columns wide in 5 characters: pad by hand to keep the columns aligned.
        const std::string name =
            i % 3 == 0 ? fmt::format("网易云音乐 {:<29}", i) : fmt::format("Aplicação {:<30}", i);
        out += fmt::format("{}Vendor.Package{:<28}{:<16}{:<16}winget\r\n", name, i, fmt::format("1.{}.0", i),
                           fmt::format("2.{}.0", i));
    }
    return out + fmt::format("{} atualizações disponíveis.\r\n", kRows);
}

std::string unfinished_commands(int count) {
    std::string output;
    for (int i = 0; i < count; ++i)
        output += "\x1b]x";
    return output;
}

} // namespace

int main() {
    const std::string output = list_output();
    bool whole = true;
    kes::bench::paired("a list table of 1,000 packages",
                       {"parse_upgrade_table",
                        [&] {
                            const auto rows = kes::winget::parse_upgrade_table(output);
                            whole = whole && rows.size() == kRows;
                            kes::bench::keep(rows);
                        }},
                       {"the lines cut", [&] {
                            std::vector<std::string_view> lines;
                            std::string_view rest = output;
                            for (std::size_t end; (end = rest.find('\n')) != rest.npos;
                                 rest.remove_prefix(end + 1))
                                lines.push_back(rest.substr(0, end));
                            kes::bench::keep(lines);
                        }});
    if (!whole) std::printf("the table did not read back whole\n");
    std::string lowered;
    kes::bench::paired("folding the table's text",
                       {"fold_text", [&] { kes::bench::keep(kes::winget::fold_text(output)); }},
                       {"ASCII lower-casing", [&] {
                            lowered = output;
                            for (char& c : lowered)
                                c = char(std::tolower(static_cast<unsigned char>(c)));
                            kes::bench::keep(lowered.data());
                        }});
    const std::string large = unfinished_commands(160'000), small = unfinished_commands(10'000);
    kes::bench::paired("escapes stripped from 160,000 unfinished commands beside 10,000 (linear reads 16)",
                       {"160,000", [&] { kes::bench::keep(kes::winget::strip_escapes(large)); }},
                       {"10,000", [&] { kes::bench::keep(kes::winget::strip_escapes(small)); }});
    return whole ? 0 : 1;
}

/*
 * Feeds captured-style winget output to the table parser, and separate texts to the helpers that
 * strip escape sequences and fold text for comparison. The parser first reduces the output to the
 * lines a console would show, then looks for a row of dashes under a header with enough titles.
 * The display columns where those titles start cut each following line into cells. Reading stops
 * at the first line that doesn't fit, and later tables are ignored.
 */
#include "winget/table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kes::winget {
namespace {

using Rows = std::vector<UpdateRow>;

// What winget draws while it works: a spinner of backspaced characters, then the line wiped by CR.
constexpr std::string_view kSpinner = "\r   - \b\b\\ \b\b| \b\b/ \b\b\r                    \r";

// Names are padded by display width: the five Chinese characters take ten columns. The shortened
// Visual C++ name fills 36 columns and leaves a single space before the Id at column 37, so cells
// can't be found by looking for runs of spaces. Progress and cursor sequences surround the table.
const std::string kEnglishUpgrade =
    std::string(kSpinner) +
    "\x1b[?25l\x1b]9;4;3;0\x07"
    "Name                                 Id                            Version      Available    Source\r\n"
    "---------------------------------------------------------------------------------------------------\r\n"
    "Mozilla Firefox (x64 en-US)          Mozilla.Firefox               120.0.1      121.0        winget\r\n"
    "网易云音乐                           NetEase.CloudMusic            2.10.6       3.0.1        winget\r\n"
    "Microsoft Visual C++ 2015-2022 Redi… Microsoft.VCRedist.2015+.x64  14.36.32532  14.38.33135  winget\r\n"
    "3 upgrades available.\r\n"
    "\r\n"
    "The following packages have an upgrade available, but require explicit targeting for upgrade:\r\n"
    "Name     Id               Version   Available Source\r\n"
    "----------------------------------------------------\r\n"
    "Discord  Discord.Discord  1.0.9013  1.0.9028  winget\r\n"
    "\x1b]9;4;0;0\x07\x1b[?25h";

// Discord is absent because it stands in the second table, after the summary line that ended the
// first. The shortened name keeps its ellipsis, as the full name isn't in the output.
const Rows kEnglishUpgradeRows{
    {"Mozilla Firefox (x64 en-US)", "Mozilla.Firefox", "120.0.1", "121.0", "winget"},
    {"网易云音乐", "NetEase.CloudMusic", "2.10.6", "3.0.1", "winget"},
    {"Microsoft Visual C++ 2015-2022 Redi…", "Microsoft.VCRedist.2015+.x64", "14.36.32532", "14.38.33135",
     "winget"},
};

// The accent in the first name is a separate combining mark without width: 12 code points take 11
// columns, and 20 spaces lead to the Id at column 31. Counting bytes or code points would cut that
// row in the wrong place.
const std::string kPortugueseUpgrade =
    std::string(kSpinner) +
    "Nome                           ID                                   Versão   Disponível  Origem\r\n"
    "------------------------------------------------------------------------------------------------\r\n"
    "Cafe\u0301 Reader                    Example.CafeReader                   1.0      1.2         "
    "winget\r\n"
    "Visual Studio Code – Insiders  Microsoft.VisualStudioCode.Insiders  1.85.0   1.86.0      winget\r\n"
    "2 atualizações disponíveis.\r\n";

const Rows kPortugueseUpgradeRows{
    {"Cafe\u0301 Reader", "Example.CafeReader", "1.0", "1.2", "winget"},
    {"Visual Studio Code – Insiders", "Microsoft.VisualStudioCode.Insiders", "1.85.0", "1.86.0", "winget"},
};

const std::string kEnglishList =
    std::string(kSpinner) +
    "Name                           Id                                                      Version   "
    "Source\r\n"
    "--------------------------------------------------------------------------------------------------------"
    "\r\n"
    "7-Zip 23.01 (x64)              7zip.7zip                                               23.01     "
    "winget\r\n"
    "NVIDIA Graphics Driver 546.33  {B2FE1952-0186-46C3-BAEC-A80AA35AC5B8}_Display.Driver   546.33\r\n"
    "微信                           Tencent.WeChat                                          3.9.8.25  "
    "winget\r\n";

// The list has no column for an available version, so that field stays empty. The driver's line
// ends after its version, and its missing source is an empty cell, not the end of the table.
const Rows kEnglishListRows{
    {"7-Zip 23.01 (x64)", "7zip.7zip", "23.01", "", "winget"},
    {"NVIDIA Graphics Driver 546.33", "{B2FE1952-0186-46C3-BAEC-A80AA35AC5B8}_Display.Driver", "546.33", "",
     ""},
    {"微信", "Tencent.WeChat", "3.9.8.25", "", "winget"},
};

// With four columns, the last title decides which field the fourth cell fills: Source, Origem or
// Fonte, in either letter case, mean the source, and Available means the newer version. With three
// columns both fields stay empty. Lines may end in CR LF or in LF alone.
TEST(WingetTable, ReadsTheFixturesOfBothLanguages) {
    const struct {
        std::string_view name;
        std::string output;
        Rows rows;
    } cases[] = {
        {"English upgrade, 5 columns, a second table", kEnglishUpgrade, kEnglishUpgradeRows},
        {"Portuguese upgrade, 5 columns", kPortugueseUpgrade, kPortugueseUpgradeRows},
        {"English list, 4 columns ending in Source", kEnglishList, kEnglishListRows},
        {"Portuguese list, 4 columns ending in Origem",
         "Nome               ID         Versão ORIGEM\r\n"
         "--------------------------------------------\r\n"
         "7-Zip 23.01 (x64)  7zip.7zip  23.01  winget\r\n",
         {{"7-Zip 23.01 (x64)", "7zip.7zip", "23.01", "", "winget"}}},
        {"4 columns ending in Fonte",
         "Nome  ID       Versão  Fonte\n"
         "----------------------------\n"
         "Git   Git.Git  2.42.0  winget\n",
         {{"Git", "Git.Git", "2.42.0", "", "winget"}}},
        {"4 columns ending in Available",
         "Name  Id        Version  Available\r\n"
         "------------------------------------\r\n"
         "Git   Git.Git   2.42.0   2.43.0\r\n",
         {{"Git", "Git.Git", "2.42.0", "2.43.0", ""}}},
        {"3 columns",
         "Name                    Id                  Version\r\n"
         "---------------------------------------------------\r\n"
         "Git                     Git.Git             2.42.0\r\n"
         "Python 3.12.1 (64-bit)  Python.Python.3.12  3.12.1\r\n",
         {{"Git", "Git.Git", "2.42.0", "", ""},
          {"Python 3.12.1 (64-bit)", "Python.Python.3.12", "3.12.1", "", ""}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_upgrade_table(c.output), c.rows) << c.name;
}

TEST(WingetTable, WhatEndsTheTableOrFindsNone) {
    // The titles start at columns 0, 6, 15, 24 and 35, and the good row below is padded to match.
    // The broken rows are measured against these starts.
    const std::string header = "Name  Id       Version  Available  Source\n";
    const std::string dashes = "------------------------------------------\n";
    const std::string git = "Git   Git.Git  2.42.0   2.43.0     winget\n";
    const UpdateRow git_row{"Git", "Git.Git", "2.42.0", "2.43.0", "winget"};
    // Many cases put a good row after the line that ends the table; its absence from the result
    // shows that reading stops there and doesn't skip ahead. In one case GitHub has its b in
    // column 5, where a blank must stand before the Id. In another, 网 covers columns 5 and 6 and
    // so lies across the start. A separator needs at least ten dashes, not the header's full
    // width.
    const struct {
        std::string_view name;
        std::string output;
        Rows rows;
    } cases[] = {
        {"a name running into the Id column ends the table there",
         header + dashes + git + "GitHub DesktopGitHub.GitHubDesktop 3.3.6 3.3.8 winget\n" + git,
         {git_row}},
        {"a row with a wide character across a column start",
         header + dashes + git + "Gitar网Git.Git  2.42.0   2.43.0     winget\n",
         {git_row}},
        {"a short summary line ends the table", header + dashes + git + "1 upgrade\n" + git, {git_row}},
        {"a blank line ends the table", header + dashes + git + "   \n" + git, {git_row}},
        {"an empty Id cell ends the table",
         header + dashes + git + "Git            2.42.0   2.43.0     winget\n",
         {git_row}},
        {"a separator of 9 dashes is not one", header + "---------\n" + git, {}},
        {"10 dashes and trailing spaces are a separator", header + "----------   \n" + git, {git_row}},
        {"a separator on the first line has no header", dashes + git, {}},
        {"fewer than 3 titles: the next separator counts",
         "Name  Id\n" + dashes + "x y\n" + header + dashes + git,
         {git_row}},
        {"a table without rows is still the first table", header + dashes + "\n" + header + dashes + git, {}},
        {"no table at all", "No installed package found matching input criteria.\r\n", {}},
        {"nothing", "", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_upgrade_table(c.output), c.rows) << c.name;
}

// The table is read from the lines as a console shows them, and its cells by display width.
TEST(WingetTable, ReadsTheLinesAsTheConsoleShowsThem) {
    // Same column starts as in the test above: 0, 6, 15, 24 and 35.
    const std::string header = "Name  Id       Version  Available  Source\n";
    const std::string dashes = "------------------------------------------\n";
    const std::string git = "Git   Git.Git  2.42.0   2.43.0     winget\n";
    const UpdateRow git_row{"Git", "Git.Git", "2.42.0", "2.43.0", "winget"};
    // Blanks written after a CR don't wipe the row, and a backspace takes away the x of Gix before
    // the t is added. 网易 fills four columns and needs two spaces to reach the Id at column 6, as
    // does Gite with its accent. 网易云 fills columns 0 to 5, so no blank is left before the Id and
    // the table ends.
    const struct {
        std::string_view name;
        std::string output;
        Rows rows;
    } cases[] = {
        {"spinner pieces before the header", "\r-\r\\\r|\r" + header + dashes + git, {git_row}},
        {"a row cleared by CR and spaces after it",
         header + dashes + "Git   Git.Git  2.42.0   2.43.0     winget\r   \r\n",
         {git_row}},
        {"backspaces remove what came before",
         header + dashes + "Gix\bt   Git.Git  2.42.0   2.43.0     winget\n",
         {git_row}},
        {"trailing white space of the header goes",
         "Name  Id       Version  Available  Source  \t\n" + dashes + git,
         {git_row}},
        {"a last row without a line feed",
         header + dashes + "Git   Git.Git  2.42.0   2.43.0     winget",
         {git_row}},
        {"control sequences and a command ended by BEL",
         "\x1b]9;4;1;50\x07" + header + dashes +
             "\x1b[0;32mGit\x1b[0m   Git.Git  2.42.0   2.43.0     \x1b[?25lwinget\n",
         {git_row}},
        {"wide characters take two columns",
         header + dashes + "网易  Git.Git  2.42.0   2.43.0     winget\n",
         {{"网易", "Git.Git", "2.42.0", "2.43.0", "winget"}}},
        {"a combining mark takes none",
         header + dashes + "Gite\u0301  Git.Git  2.42.0   2.43.0     winget\n",
         {{"Gite\u0301", "Git.Git", "2.42.0", "2.43.0", "winget"}}},
        {"a wide character across a column start ends the table",
         header + dashes + git + "网易云Git.Git  2.42.0   2.43.0     winget\n",
         {git_row}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_upgrade_table(c.output), c.rows) << c.name;
}

TEST(WingetTable, LongUnfinishedEscapeIsScannedWithoutRecursion) {
    // The first command ends at its BEL and disappears; the second has none and must stay whole.
    // With a million characters in each, a scanner that went one call deeper per character could
    // run out of stack. The BEL and the b are separate literals because b is a hex digit and would
    // join the escape.
    const std::string text =
        "a\x1b]" + std::string(1'000'000, 'x') + "\x07" + "b\x1b]" + std::string(1'000'000, 'y');
    EXPECT_EQ(strip_escapes(text), "ab\x1b]" + std::string(1'000'000, 'y'));
}

// Many commands without their BEL stay as they are; one BEL at the end ends the first of them.
TEST(WingetTable, UnfinishedCommandsOfEverySizeStay) {
    // The largest count makes 480,000 bytes. A scanner that searched to the end again from each
    // start would take about 38 billion steps (160,000 starts times 240,000 bytes on average), so
    // a failed search for BEL has to be remembered.
    for (const std::size_t count : {1u, 10u, 1'000u, 160'000u}) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i)
            text += "\x1b]x";
        EXPECT_EQ(strip_escapes(text), text) << count;
        // The first command runs on over the later command starts up to the BEL, so everything
        // between a and b goes. The BEL stands in its own literal, since the b after it would be
        // read as part of the hex escape.
        EXPECT_EQ(strip_escapes("a" + text +
                                "\x07"
                                "b"),
                  "ab")
            << count;
        // A complete color sequence is still removed after commands that never end; they don't
        // swallow what follows them.
        EXPECT_EQ(strip_escapes(text + "\x1b[0m"), text) << count;
    }
}

// Folding does more than lower-case: ß becomes two letters, the final sigma becomes the ordinary
// one, and the fi ligature splits. Small Cherokee letters fold to the capital form. The Hangul
// syllable comes out as its three parts, so the result is decomposed text, and a phrase compared
// with it must be folded in the same way.
TEST(WingetTable, FoldTextFoldsCaseAndDropsMarks) {
    const struct {
        std::string_view text;
        std::string_view folded;
    } cases[] = {
        {"NENHUMA ATUALIZAÇÃO APLICÁVEL", "nenhuma atualizacao aplicavel"},
        {"Argumento inválido", "argumento invalido"},
        {"Não reconhecido", "nao reconhecido"},
        {"Já está instalado", "ja esta instalado"},
        {"Stra\u00DFe \u017F \u03C2 \u00B5 \uFB01", "strasse s \u03C3 \u03BC fi"},
        {"\u13A0\uAB70", "\u13A0\u13A0"},
        {"\uAC01", "\u1100\u1161\u11A8"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fold_text(c.text), c.folded) << c.text;
}

} // namespace
} // namespace kes::winget

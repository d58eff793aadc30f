/*
 * Checks the English and Portuguese text tables as data: that no English text repeats, what a
 * translation must carry over from its English, which texts may stay the same, and the exact
 * wording and bytes of chosen pairs. Rules for the whole catalogue walk all_pairs(), a fresh copy
 * of both tables joined, while the checks of exact pairs look the English up in the tables
 * themselves through find_pair(). The tests share no changing state and can run in any order.
 */
#include "i18n/catalogue.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf.h"

namespace kes::i18n {
namespace {

// The caller owns this copy. In a range-based for loop the returned vector lives only until the
// loop ends, so no pointer to one of its pairs may be kept longer.
std::vector<TextPair> all_pairs() {
    std::vector<TextPair> pairs(first_table().begin(), first_table().end());
    pairs.insert(pairs.end(), second_table().begin(), second_table().end());
    return pairs;
}

// The names between braces. An unclosed "{" or a stray "}" is a malformed text and is reported through ok.
std::set<std::string> placeholder_names(std::string_view text, bool& ok) {
    // A set drops order and repeats, so a translation is free to move a placeholder. "{step}
    // {pct}%" has its braces at 0 and 5, then at 7 and 11, and gives the names "step" and "pct".
    std::set<std::string> names;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t open = text.find_first_of("{}", pos);
        if (open == std::string_view::npos) break;
        const std::size_t close = text.find('}', open + 1);
        // Doubled braces count as malformed here: in "{{x}}" the first round takes "{x" as a name,
        // and the next brace found is a stray "}".
        if (text[open] == '}' || close == std::string_view::npos) {
            // The flag is cleared here and never set, so the caller has to start it at true.
            ok = false;
            break;
        }
        names.emplace(text.substr(open + 1, close - open - 1));
        pos = close + 1;
    }
    return names;
}

// Matches don't overlap, because each search starts after the end of the last one: ".." is counted
// once in "...". The text to look for must not be empty, since it would be found at the same
// position again and the loop would not end.
std::size_t count_of(std::string_view text, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t pos = text.find(what); pos != std::string_view::npos;
         pos = text.find(what, pos + what.size()))
        ++n;
    return n;
}

// Searches the tables rather than all_pairs(), whose vector would be gone by the time the caller
// used the pointer. The match is exact, and null means that neither table has the text.
const TextPair* find_pair(std::string_view en) {
    for (const TextPair& pair : first_table())
        if (pair.en == en) return &pair;
    for (const TextPair& pair : second_table())
        if (pair.en == en) return &pair;
    return nullptr;
}

// The second member of insert()'s result is false when the text is already in the set, so a repeat
// inside one table fails just like one across the two.
TEST(Catalogue, EnglishTextsAreUniqueAcrossBothTables) {
    std::set<std::string_view> seen;
    for (const TextPair& pair : all_pairs())
        EXPECT_TRUE(seen.insert(pair.en).second) << "repeated: " << pair.en;
}

TEST(Catalogue, TranslationsKeepPlaceholdersAndLayoutOfTheEnglish) {
    for (const TextPair& pair : all_pairs()) {
        SCOPED_TRACE(std::string(pair.en));
        // This has to stop the test, because front() and back() further down are undefined on an
        // empty text. The checks below only record a failure and go on to the next pair.
        ASSERT_FALSE(pair.pt.empty());
        bool en_ok = true;
        bool pt_ok = true;
        const auto en_names = placeholder_names(pair.en, en_ok);
        const auto pt_names = placeholder_names(pair.pt, pt_ok);
        EXPECT_TRUE(en_ok);
        EXPECT_TRUE(pt_ok) << pair.pt;
        // Only the names are compared, so "{tool} progress" may become "Progresso: {tool}", but a
        // dropped, added or misspelled name fails.
        EXPECT_EQ(pt_names, en_names) << pair.pt;
        // Line breaks, typographic quotes and ellipses follow the English text.
        for (std::string_view mark : {"\n", "\xE2\x80\x9C", "\xE2\x80\x9D", "\xE2\x80\xA6"})
            EXPECT_EQ(count_of(pair.pt, mark), count_of(pair.en, mark)) << pair.pt;
        EXPECT_EQ(pair.pt.find('"'), std::string_view::npos) << pair.pt;
        // A line break written as a backslash and an "n" would show up as "\\n" on screen.
        EXPECT_EQ(pair.en.find('\\'), std::string_view::npos);
        EXPECT_EQ(pair.pt.find('\\'), std::string_view::npos) << pair.pt;
        // The count of ellipsis characters above can't catch three plain dots: with no ellipsis on
        // either side both counts are 0 and match.
        EXPECT_EQ(pair.pt.find("..."), std::string_view::npos) << pair.pt;
        EXPECT_NE(pair.pt.front(), ' ') << pair.pt;
        EXPECT_NE(pair.pt.back(), ' ') << pair.pt;
        EXPECT_TRUE(base::utf::is_valid_utf8(pair.en));
        EXPECT_TRUE(base::utf::is_valid_utf8(pair.pt)) << pair.pt;
    }
}

// The comparison works both ways. A text left untranslated by mistake turns up as an extra entry,
// and a listed text that is later translated or removed turns up as a missing one.
TEST(Catalogue, OnlyNamesAndPurePlaceholderTextsStayUntranslated) {
    const std::set<std::string_view> expected = {
        // Texts that read the same in both languages.
        "OK",
        "{action} {app}",
        "{action} \xE2\x80\x94 {tool}",
        "{name}: {amount}",
        "{n} bytes",
        "{step} {pct}%",
        "{status} {note}",
        "SSD: {state}",
        "RAM: {state}",
    };
    // These views are compared after the loop's temporary vector is gone, so they have to refer to
    // characters that the vector doesn't own.
    std::set<std::string_view> equal;
    for (const TextPair& pair : all_pairs())
        if (pair.en == pair.pt) equal.insert(pair.en);
    EXPECT_EQ(equal, expected);
}

TEST(Catalogue, PortugueseNamesTheOptimisationByItsPortugueseName) {
    for (const TextPair& pair : all_pairs()) {
        // The name may stand anywhere in a text, and the Portuguese must then hold its own form
        // and no trace of the English one.
        if (pair.en.find("Dureziva Ru VI") == std::string_view::npos) continue;
        EXPECT_EQ(pair.pt.find("Dureziva Ru VI"), std::string_view::npos) << pair.pt;
        EXPECT_NE(pair.pt.find("Duvezara ded UZ"), std::string_view::npos) << pair.pt;
    }
}

TEST(Catalogue, KeepsTheFixedTranslations) {
    const struct {
        std::string_view en;
        std::string_view pt;
    } fixed[] = {
        // clang-format off
        {"OK", "OK"},
        {"{first} and {last}", "{first} e {last}"},
        {"{action} {app}", "{action} {app}"},
        {"{tool} progress", "Progresso: {tool}"},
        {"{n} bytes", "{n} bytes"},
        {"of {size}", "de {size}"},
        {"Step {step} of {total} · {text}", "Etapa {step} de {total} · {text}"},
        {"{n} core", "{n} núcleo"},
        {"{n} cores", "{n} núcleos"},
        {"{n} setting couldn't be changed on this PC and was left as it was.", "{n} configuração não pôde ser alterada neste PC e ficou como estava."},
        {"{n} settings couldn't be changed on this PC and were left as they were.", "{n} configurações não puderam ser alteradas neste PC e ficaram como estavam."},
        {"Starts with: {command}", "Comando: {command}"},
        {"{n} of {total} programs starts with Windows", "{n} de {total} programas abre com o Windows"},
        {"{n} of {total} programs start with Windows", "{n} de {total} programas abrem com o Windows"},
        {"{step} {pct}%", "{step} {pct}%"},
        {"Partly done ({parts} didn't work). Restart your PC to apply the rest.", "Feito em parte (não funcionou: {parts}). Reinicie o PC para aplicar o resto."},
        {"{unit} free", "{unit} livres"},
        {"Last optimized {n} day ago", "Última otimização há {n} dia"},
        {"Last optimized {n} days ago", "Última otimização há {n} dias"},
        {"{n} was changed just now", "{n} mudou agora"},
        {"{n} changed just now", "{n} mudaram agora"},
        {"Free memory automatically above 85%", "Liberar memória sozinho quando passar de 85%"},
        {"While this is on, Kestrune keeps running next to the clock.", "Enquanto isto estiver ligado, o Kestrune continua rodando ao lado do relógio."},
        {"Last automatic release: {time}, freed {size}.", "Última liberação automática: {time}, {size} liberados."},
        {"{app} · memory in use: {pct}%", "{app} · memória em uso: {pct}%"},
        {"Drive {drives} needs attention", "Disco {drives} requer atenção"},
        {"Drives {drives} need attention", "Discos {drives} requerem atenção"},
        // clang-format on
    };
    for (const auto& f : fixed) {
        const TextPair* pair = find_pair(f.en);
        // Stops at a missing text, since the next line reads through the pointer.
        ASSERT_NE(pair, nullptr) << f.en;
        EXPECT_EQ(pair->pt, f.pt) << f.en;
    }
}

// The word with "\xC3\xBA" is split into two literals because a hexadecimal escape takes in every
// hexadecimal digit that follows, and the "c" of "cleos" would become part of it.
TEST(Catalogue, StoresNonAsciiTextsAsUtf8Bytes) {
    // Spelled out byte by byte so that a compiler reading or writing another character set fails here.
    const struct {
        std::string_view en;
        std::string_view pt;
    } cases[] = {
        {"Measuring\xE2\x80\xA6", "Medindo\xE2\x80\xA6"},
        {"{n} cores", "{n} n\xC3\xBA"
                      "cleos"},
        {"{app} \xC2\xB7 memory in use: {pct}%", "{app} \xC2\xB7 mem\xC3\xB3ria em uso: {pct}%"},
        {"No apps match \xE2\x80\x9C{text}\xE2\x80\x9D.",
         "Nenhum aplicativo corresponde a \xE2\x80\x9C{text}\xE2\x80\x9D."},
        {"Permanently delete everything in the Recycle Bin?\n\nThis can't be undone.",
         "Excluir permanentemente tudo o que est\xC3\xA1 na Lixeira?\n\nIsso n\xC3\xA3o pode ser desfeito."},
    };
    for (const auto& c : cases) {
        // The lookup tests the English bytes as well: a text stored in another character set isn't
        // found, and the check below fails.
        const TextPair* pair = find_pair(c.en);
        ASSERT_NE(pair, nullptr) << c.en;
        EXPECT_EQ(pair->pt, c.pt);
    }
}

} // namespace
} // namespace kes::i18n

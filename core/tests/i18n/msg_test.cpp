#include "i18n/msg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "i18n/catalogue.h"

namespace kes::i18n {
namespace {

// Texts that are not in the catalogue, so Portuguese renders keep their English wording.
constexpr std::string_view kUnlisted = "zz {v} zz";

std::string en(const Msg& msg) {
    return render(msg, Lang::En);
}
std::string pt(const Msg& msg) {
    return render(msg, Lang::PtBr);
}

// Escapes, malformed braces, missing and extra arguments: the placeholder pass on its own.
TEST(MsgFormatter, PlaceholderPass) {
    const struct {
        std::string text;
        bool with_args; // whether the message has the arguments n = 5 and "n:>3" = "w"
        std::string expected;
    } cases[] = {
        {"Use {{x}} and {n}", false, "Use {{x}} and {n}"},
        {"Use {{x}} and {n}", true, "Use {x} and 5"},
        {"{size} left", true, "{size} left"},
        {"Done {n", true, "Done {n"},
        {"abc{", true, "abc{"},
        {"{n} then {", true, "5 then {"},
        {"a}b", true, "a}b"},
        {"a}}b", true, "a}b"},
        {"}{n}", true, "}5"},
        {"{n}}", true, "5}"},
        {"{{n}}", true, "{n}"},
        {"{{{n}}}", true, "{5}"},
        {"{n:>3}", true, "w"},
        {"{N}", true, "{N}"},
        {"{}", true, "{}"},
        {"{n}{n} {n}", true, "55 5"},
        {"no placeholders", true, "no placeholders"},
        {"", true, ""},
        {"{a{n}", true, "{a{n}"},
    };
    for (const auto& c : cases) {
        Msg msg = Msg::text(c.text);
        if (c.with_args) msg = std::move(msg).set_u64("n", 5).set_str("n:>3", "w");
        EXPECT_EQ(en(msg), c.expected) << c.text;
    }
}

// The name runs to the first "}", so a "{" inside it is part of the name.
TEST(MsgFormatter, NameRunsToFirstClosingBrace) {
    EXPECT_EQ(en(Msg::text("[{a{b}]").set_str("a{b", "x")), "[x]");
    EXPECT_EQ(en(Msg::text("[{a{b}]").set_str("b", "x")), "[{a{b}]");
}

TEST(MsgFormatter, ArgumentKinds) {
    const struct {
        MsgArg value;
        std::string english;
        std::string portuguese;
    } cases[] = {
        {std::int64_t{1234}, "1,234", "1.234"},
        {std::int64_t{-1234567}, "-1,234,567", "-1.234.567"},
        {std::int64_t{999}, "999", "999"},
        {0.5, "0.5", "0.5"},
        {1e16, "1e+16", "1e+16"},
        {-0.0, "-0.0", "-0.0"},
        {true, "True", "True"},
        {false, "False", "False"},
        {std::string("{n} as {{text}}"), "{n} as {{text}}", "{n} as {{text}}"},
        {Msg::counted("{n} core", "{n} cores", 2), "2 cores", "2 núcleos"},
        {Msg::raw("{n} cores"), "{n} cores", "{n} cores"},
    };
    for (const auto& c : cases) {
        const Msg msg = Msg::text(std::string(kUnlisted)).set_arg("v", c.value);
        EXPECT_EQ(en(msg), "zz " + c.english + " zz") << c.english;
        EXPECT_EQ(pt(msg), "zz " + c.portuguese + " zz") << c.portuguese;
    }
}

// Names from outside reach a message as text arguments or raw messages: an override in one cannot turn
// the rest of the line around, and a right-to-left name stays in its own run.
TEST(MsgFormatter, NamesFromOutsideAreShownAsTheirCharacters) {
    const std::string rlo = "\u202E", fsi = "\u2068", pdi = "\u2069", hebrew = "\u05D0\u05D1";
    const Msg by_text = Msg::text("Start {app} with Windows").set_str("app", "Evil" + rlo + "gpj.exe");
    const Msg by_raw = Msg::text("Update {app}").set_msg("app", Msg::raw(hebrew + rlo));
    EXPECT_EQ(en(by_text), "Start Evilgpj.exe with Windows");
    EXPECT_EQ(en(by_raw), "Update " + fsi + hebrew + pdi);
    EXPECT_EQ(en(Msg::raw(rlo + "exe.tnemucod")), "exe.tnemucod");
}

// A name is marked once, as the message is rendered, however deep it stands: a typed "‹U+200B›" reads
// apart from a real U+200B in a list, in a list inside a message and in a text argument.
TEST(MsgFormatter, NamesAreMarkedOnceWhereverTheyStand) {
    const Msg names = Msg::list({Msg::raw("a\u200B"), Msg::raw("a‹U+200B›"), Msg::raw("b")});
    EXPECT_EQ(en(names), "a‹U+200B›, a‹U+2039›U+200B› and b");
    EXPECT_EQ(pt(Msg::text("Update {app}").set_msg("app", names)), "Update a‹U+200B›, a‹U+2039›U+200B› e b");
    EXPECT_EQ(
        en(Msg::text("{action} {app}").set_msg("action", Msg::text("Update")).set_str("app", "a‹U+200B›")),
        "Update a‹U+2039›U+200B›");
}

TEST(MsgFormatter, NestedMessagesRenderInTheCallersLanguageWithTheirOwnArguments) {
    const Msg inner = Msg::text("{first} and {last}").set_str("first", "a").set_u64("last", 1000);
    const Msg outer = Msg::text("<{v}> {n}").set_msg("v", inner).set_u64("n", 2000);
    EXPECT_EQ(en(outer), "<a and 1,000> 2,000");
    EXPECT_EQ(pt(outer), "<a e 1.000> 2.000");
}

TEST(MsgSetters, ReplaceInPlaceOrAppend) {
    const Msg msg = Msg::text("{a}|{b}|{c}")
                        .set_u64("a", 1)
                        .set_str("b", "x")
                        .set_u32("c", 7)
                        .set_string("a", std::string("y"))
                        .set_msg("b", Msg::raw("z"));
    EXPECT_EQ(en(msg), "y|z|7");
    const auto& args = std::get<Msg::Template>(msg.parts()).args;
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[0].name, "a");
    EXPECT_EQ(args[0].value.index(), 2u); // Text
    EXPECT_EQ(args[1].name, "b");
    EXPECT_EQ(args[1].value.index(), 4u); // Msg
    EXPECT_EQ(args[2].value.index(), 0u); // Int
}

TEST(MsgSetters, IntegerLimits) {
    EXPECT_EQ(en(Msg::text("{n}").set_u32("n", std::numeric_limits<std::uint32_t>::max())), "4,294,967,295");
    EXPECT_EQ(en(Msg::text("{n}").set_u64("n", std::numeric_limits<std::int64_t>::max())),
              "9,223,372,036,854,775,807");
    EXPECT_EQ(en(Msg::text("{n}").set_u64("n", std::numeric_limits<std::uint64_t>::max())),
              "9,223,372,036,854,775,807");
}

TEST(MsgSetters, LeaveListAndRawUnchanged) {
    EXPECT_EQ(en(Msg::raw("{v}").set_str("v", "x")), "{v}");
    EXPECT_EQ(en(Msg::list({Msg::raw("{v}")}).set_str("v", "x")), "{v}");
}

TEST(MsgValue, CopiesAreDeep) {
    Msg original = Msg::text("{m}").set_msg("m", Msg::text("{v}").set_str("v", "old"));
    const Msg copy = original;
    original = std::move(original).set_msg("m", Msg::raw("new"));
    EXPECT_EQ(en(copy), "old");
    EXPECT_EQ(en(original), "new");
    EXPECT_EQ(en(Msg()), "");
}

TEST(MsgPlural, CountChoosesTheText) {
    const struct {
        std::uint64_t n;
        std::string english;
        std::string portuguese;
    } cases[] = {
        {1, "1 core", "1 núcleo"},
        {0, "0 cores", "0 núcleos"},
        {2, "2 cores", "2 núcleos"},
        {1234, "1,234 cores", "1.234 núcleos"},
    };
    for (const auto& c : cases) {
        const Msg msg = Msg::counted("{n} core", "{n} cores", c.n);
        EXPECT_EQ(en(msg), c.english);
        EXPECT_EQ(pt(msg), c.portuguese);
    }
    // The count is an argument like any other: replacing "n" changes the number, not the choice.
    EXPECT_EQ(en(Msg::counted("{n} core", "{n} cores", 1).set_u64("n", 3)), "3 core");
}

TEST(MsgCatalogue, PortugueseLookup) {
    // Without arguments the text is translated but its braces are left as they are.
    EXPECT_EQ(pt(Msg::text("{n} core")), "{n} núcleo");
    EXPECT_EQ(en(Msg::text("{n} core")), "{n} core");
    // Only an exact, case-sensitive match of the whole text is translated.
    EXPECT_EQ(pt(Msg::text("{n} Core").set_u64("n", 1)), "1 Core");
    EXPECT_EQ(pt(Msg::text("{n} core ").set_u64("n", 1)), "1 core ");
    EXPECT_EQ(pt(Msg::text(std::string(kUnlisted)).set_u64("v", 5000)), "zz 5.000 zz");
    // Every language byte but English is Portuguese.
    EXPECT_EQ(render(Msg::counted("{n} core", "{n} cores", 3), static_cast<Lang>(7)), "3 núcleos");
    // A raw text is never looked up, even when it equals a key.
    EXPECT_EQ(pt(Msg::raw("{n} cores")), "{n} cores");
}

TEST(MsgCatalogue, MapHoldsBothTablesInFull) {
    const TranslationMap map = translation_map_init();
    EXPECT_EQ(map.size(), first_table().size() + second_table().size()) << "an English text occurs twice";
    for (const auto table : {first_table(), second_table()}) {
        for (const TextPair& pair : table) {
            const auto found = map.find(pair.en);
            ASSERT_NE(found, map.end()) << pair.en;
            EXPECT_EQ(found->second, pair.pt) << pair.en;
        }
    }
}

TEST(MsgList, JoinsInBothLanguages) {
    const struct {
        std::vector<std::string> items;
        std::string english;
        std::string portuguese;
    } cases[] = {
        {{}, "", ""},
        {{"a"}, "a", "a"},
        {{"a", "b"}, "a and b", "a e b"},
        {{"a", "b", "c"}, "a, b and c", "a, b e c"},
        {{"a", "b", "c", "d"}, "a, b, c and d", "a, b, c e d"},
        // Item texts are values, not templates: their braces are not read again.
        {{"{last}", "{first}"}, "{last} and {first}", "{last} e {first}"},
    };
    for (const auto& c : cases) {
        std::vector<Msg> items;
        for (const auto& item : c.items)
            items.push_back(Msg::raw(item));
        const Msg list = Msg::list(std::move(items));
        EXPECT_EQ(en(list), c.english);
        EXPECT_EQ(pt(list), c.portuguese);
    }
}

TEST(MsgList, ItemsRenderInTheListsLanguage) {
    const Msg list =
        Msg::list({Msg::counted("{n} core", "{n} cores", 1), Msg::counted("{n} core", "{n} cores", 4000),
                   Msg::list({Msg::raw("x"), Msg::raw("y")})});
    EXPECT_EQ(en(list), "1 core, 4,000 cores and x and y");
    EXPECT_EQ(pt(list), "1 núcleo, 4.000 núcleos e x e y");
}

} // namespace
} // namespace kes::i18n

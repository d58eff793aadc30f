/*
 * Builds Run keys, approval values and Startup folders, then checks the list that list_entries
 * makes from them. Each StartupSource names a registry key or folder, the approval key that goes
 * with it and a scope. For each item the command is kept as stored, the program is worked out
 * through the environment and the file system, and the approval value decides whether the entry is
 * on. Entries that are on come first, sorted by folded name. The helpers for expanding, matching
 * and sorting have tests of their own near the end.
 */
#include "startup/startup.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "base/unicode.h"
#include "platform/files.h"
#include "reg/codec.h"
#include "reg/memory_registry.h"
#include "support/json.h"
#include "support/program_folder.h"
#include "support/registry_values.h"
#include "support/shortcut_fixtures.h"
#include "support/temp_folder.h"

#ifdef _WIN32
#include "shortcut_maker.h"
#endif

namespace kes::startup {
namespace {

using reg::Hive;
using reg::RegValue;
using testing::parse;
using testing::text_value;

constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kRun32Key = "Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run";

// An entry is on unless there is clear proof that it is off: readable bytes whose first one is
// odd. 03, 01 and ff (255) switch it off, 02 does not. A missing value, an empty or half byte, bad
// digits or another JSON shape leave it on, so damaged data does not show a running program as
// disabled.
TEST(StartupApproved, OnlyRawBytesWithAnOddFirstByteSwitchAnEntryOff) {
    const struct {
        std::optional<std::string> json;
        bool enabled;
    } cases[] = {
        {std::nullopt, true},
        {R"({"hex": "030000000000000000000000"})", false},
        {R"({"hex": "020000000000000000000000"})", true},
        {R"({"hex": "01"})", false},
        {R"({"hex": "ff 00"})", false},
        {R"({"hex": ""})", true},
        {R"({"hex": "0"})", true},
        {R"({"hex": "zz"})", true},
        {R"({"hex": 3})", true},
        {R"({"other": "03"})", true},
        {"3", true},
        {R"("03")", true},
        {"null", true},
        {R"(["03"])", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json.value_or("no value"));
        const auto value = c.json ? std::optional<base::pyjson::JsonValue>(parse(*c.json)) : std::nullopt;
        EXPECT_EQ(approved_enabled(value), c.enabled);
    }
}

RegValue bytes_value(const std::string& hex) {
    return {*reg::codec::bytes_fromhex(hex), reg::kRegBinary};
}

// A temporary folder with program files, a registry built in code and an environment of its own.
class StartupList : public testing::ProgramFolderTest {
protected:
    void put(Hive hive, const std::string& key, const std::string& name, const RegValue& value) {
        ASSERT_TRUE(registry.set_value(hive, key, name, value));
    }
    std::vector<StartupEntry> list(const std::vector<StartupSource>& sources,
                                   const std::optional<std::string>& own_exe = std::nullopt) {
        return list_entries(registry, sources, lookup, own_exe);
    }

    reg::MemoryRegistry registry;
};

// Location, approval key name and scope. Scope 0 is the current user and 1 is all users, the same
// numbers as the Hive values.
const StartupSource kUserRun{kRunKey, "Run", 0};

TEST_F(StartupList, EachRunValueStartsTheProgramItNames) {
    make_file("Program Files\\App\\app.exe");
    make_file("System32\\rundll32.exe");
    make_file("Libs\\shell helper.dll");
    make_file("Bin\\helper.cmd");
    make_file("Later\\helper.com");
    env["APPROOT"] = temp.expand("{T}\\Program Files");
    // Later holds a helper.com and .COM is listed first, yet the bare "helper" must give Bin's
    // .CMD file, because folders are tried in order before extensions. The relative and empty
    // entries at the front must be passed over.
    env["PATH"] = temp.expand("bin;;{T}\\System32;\"{T}\\Bin\";{T}\\Later");
    env["PATHEXT"] = ".COM;.EXE;.CMD";
    // Unquoted paths may hold spaces, so "Program Files\App\app" has to be found across the gap
    // and completed with .exe. For rundll32 the library before the comma counts as the program,
    // but if that file is gone the entry falls back to rundll32 itself. A program that does not
    // exist is still listed, with found set to false.
    const struct {
        const char* name;
        const char* stored;
        const char* program;
        bool found;
    } cases[] = {
        {"Quoted", "\"{T}\\Program Files\\App\\app.exe\" --minimized", "{T}\\Program Files\\App\\app.exe",
         true},
        {"Unquoted", "{T}\\Program Files\\App\\app.exe --minimized", "{T}\\Program Files\\App\\app.exe",
         true},
        {"WithoutExe", "{T}\\Program Files\\App\\app --minimized", "{T}\\Program Files\\App\\app.exe", true},
        {"Variable", "  %APPROOT%\\App\\app.exe /background", "{T}\\Program Files\\App\\app.exe", true},
        {"Library", "rundll32.exe \"{T}\\Libs\\shell helper.dll\",Start", "{T}\\Libs\\shell helper.dll",
         true},
        {"GoneLibrary", "RUNDLL32 {T}\\Libs\\gone.dll,Start", "{T}\\System32\\RUNDLL32.EXE", true},
        {"Bare", "helper --quiet", "{T}\\Bin\\helper.CMD", true},
        {"Missing", "{T}\\Gone\\gone.exe -x", "{T}\\Gone\\gone.exe", false},
        {"Unclosed", "\"{T}\\Program Files\\App\\app.exe", "{T}\\Program Files\\App\\app.exe", true},
    };
    for (const auto& c : cases)
        put(Hive::CurrentUser, kRunKey, c.name, text_value(temp.expand(c.stored), reg::kRegExpandSz));
    const auto entries = list({kUserRun});
    ASSERT_EQ(entries.size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto e =
            std::find_if(entries.begin(), entries.end(), [&](auto& x) { return x.name == c.name; });
        ASSERT_NE(e, entries.end());
        EXPECT_EQ(e->command, temp.expand(c.stored)) << "kept as stored";
        EXPECT_EQ(e->program, temp.expand(c.program));
        EXPECT_EQ(e->program_found, c.found);
        EXPECT_EQ(e->display_name, c.name) << "no version resource: the value's name";
        EXPECT_EQ(e->approved_name, "Run");
        EXPECT_EQ(e->approved_key, kApprovedKey);
        EXPECT_TRUE(e->enabled);
    }
}

// Values of many words, each holding a backslash, as a planted value would have them: the program
// is still the longest run of words that names a file, and arguments of any length stay.
TEST_F(StartupList, RunValuesOfManyWordsFindTheirProgram) {
    make_file("Program Files\\App\\app.exe");
    for (const std::size_t words : {1u, 200u, 2'000u}) {
        SCOPED_TRACE(words);
        std::string arguments;
        for (std::size_t i = 0; i < words; ++i)
            arguments += (i > 0 ? " d" : "d") + std::to_string(i) + "\\x";
        // With two words the arguments are "d0\x d1\x". In the first row no longer run of words
        // names a file, so app.exe stays the answer. In the second nothing exists, and the program
        // is the text up to the first space, "{T}\Gone\d0\x".
        const struct {
            const char* name;
            std::string stored;
            std::string program;
            bool found;
        } cases[] = {
            {"Found", temp.expand("{T}\\Program Files\\App\\app ") + arguments,
             temp.expand("{T}\\Program Files\\App\\app.exe"), true},
            {"Missing", temp.expand("{T}\\Gone\\") + arguments, temp.expand("{T}\\Gone\\d0\\x"), false},
        };
        reg::MemoryRegistry fresh;
        for (const auto& c : cases)
            ASSERT_TRUE(fresh.set_value(Hive::CurrentUser, kRunKey, c.name, text_value(c.stored)));
        const auto entries = list_entries(fresh, {kUserRun}, lookup, std::nullopt);
        ASSERT_EQ(entries.size(), std::size(cases));
        for (const auto& c : cases) {
            const auto e =
                std::find_if(entries.begin(), entries.end(), [&](auto& x) { return x.name == c.name; });
            ASSERT_NE(e, entries.end());
            EXPECT_EQ(e->program, c.program) << c.name;
            EXPECT_EQ(e->program_found, c.found) << c.name;
            EXPECT_EQ(e->command, c.stored) << c.name;
        }
    }
}

TEST_F(StartupList, OnlyNamedTextValuesAreListed) {
    put(Hive::CurrentUser, kRunKey, "", text_value("C:\\default.exe"));
    put(Hive::CurrentUser, kRunKey, "Blank", text_value(" \t "));
    put(Hive::CurrentUser, kRunKey, "Multi", {{'C', 0, 0, 0, 0, 0}, reg::kRegMultiSz});
    put(Hive::CurrentUser, kRunKey, "Number", {{1, 0, 0, 0}, reg::kRegDword});
    // The first unit is 0xD800 stored low byte first, half of a surrogate pair with no partner. As
    // data it drops the entry, while a value's name may contain one and is kept.
    put(Hive::CurrentUser, kRunKey, "Unpaired", {{0x00, 0xD8, 0x41, 0, 0, 0}, reg::kRegSz});
    put(Hive::CurrentUser, kRunKey, "Kept", text_value("C:\\kept.exe"));
    const auto entries = list({kUserRun});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "Kept");
}

// A name Windows keeps but text cannot show: the entry keeps it exactly, as its switch writes by it, and
// for its display name too; shown, a NUL and an unpaired surrogate are the marks that name them.
TEST_F(StartupList, AValueNameIsKeptExactlyAndItsNulAndUnpairedSurrogateShowAsMarks) {
    using namespace std::string_literals;
    const struct {
        // The name "Sur" with a broken surrogate and the one with a real U+FFFD must stay two
        // entries. Turning bad units into U+FFFD while reading would merge them, and the count
        // checked below would fall short of four.
        std::string name, shown;
    } cases[] = {
        {"A\0y"s, "A‹U+0000›y"},
        {"Sur\xED\xA0\x80", "Sur‹U+D800›"},
        {"Sur\uFFFD", "Sur\uFFFD"},
        {"\xED\xB0\x80\0"s, "‹U+DC00›‹U+0000›"},
    };
    for (const auto& c : cases)
        put(Hive::CurrentUser, kRunKey, c.name, text_value("C:\\x.exe"));
    const auto entries = list({kUserRun});
    ASSERT_EQ(entries.size(), std::size(cases));
    for (const auto& c : cases) {
        const auto e =
            std::find_if(entries.begin(), entries.end(), [&](auto& x) { return x.name == c.name; });
        ASSERT_NE(e, entries.end()) << c.shown;
        EXPECT_EQ(e->display_name, c.name);
        EXPECT_EQ(base::unicode::isolate_bidi(e->display_name), c.shown);
    }
}

// Only this program's own Start-with-Windows value is left out: the per-user Run key's value of its
// name holding the command that starts this program in the background. A name or a path alone hides
// nothing, so no other program can vanish from the list by taking them.
TEST_F(StartupList, OnlyThisProgramsOwnStartWithWindowsValueIsLeftOut) {
    // No file is made at this path, so ours is recognised by comparing the text of name, path and
    // switch, in any letter case.
    const std::string own = temp.expand("{T}\\Kestrune\\kestrune.exe");
    const std::string ours = "\"" + own + "\" --background";
    const StartupSource all_users{kRunKey, "Run", 1};
    const StartupSource run32{kRun32Key, "Run32", 1};
    const struct {
        const char* what;
        const StartupSource& source;
        const char* name;
        std::string command;
        bool listed;
    } cases[] = {
        {"ours", kUserRun, "Kestrune", ours, false},
        {"ours in other letter cases", kUserRun, "KESTRUNE", "\"" + own + "\" --BACKGROUND", false},
        {"our name starting another program", kUserRun, "KESTRUNE", "C:\\Tools\\hidden-by-name.exe", true},
        {"our name and switch starting another program", kUserRun, "Kestrune",
         "\"C:\\Tools\\evil.exe\" --background", true},
        {"ours for all users", all_users, "Kestrune", ours, true},
        {"ours in the 32-bit key", run32, "KESTRUNE", ours, true},
        {"our command under another name", kUserRun, "Helper", ours, true},
        {"our path as an argument", kUserRun, "Updater", "\"C:\\Tools\\evil2.exe\" --decoy " + own, true},
        {"ours with more arguments", kUserRun, "Kestrune", ours + " --evil", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reg::MemoryRegistry fresh;
        // Works because a source's scope has the same number as its hive, so each value lands
        // where its source will be read.
        const reg::Hive hive = static_cast<Hive>(c.source.scope);
        ASSERT_TRUE(fresh.set_value(hive, c.source.location, c.name, text_value(c.command)));
        EXPECT_EQ(list_entries(fresh, {c.source}, lookup, own).size(), c.listed ? 1u : 0u);
        EXPECT_EQ(list_entries(fresh, {c.source}, lookup, std::nullopt).size(), 1u)
            << "without a known own path nothing is ours";
    }
}

TEST_F(StartupList, TheStartupApprovedValueDecidesTheStateAndTheListIsSorted) {
    // The approval value has the same name as the Run value and lies under the approval key in the
    // same hive. 06 is even and leaves the entry on, like 02. "zz" marks a row whose approval is
    // stored as text instead of bytes, which does not switch the entry off.
    const struct {
        const char* name;
        std::optional<const char*> approved;
        bool enabled;
    } cases[] = {
        {"Zeta", "020000000000000000000000", true},
        {"Alpha", "030000009c6b1b2f6a1dda01", false},
        {"Straße", "060000000000000000000000", true},
        {"Strast", std::nullopt, true},
        {"Strasse", "zz", true},
        {"Beta", "01", false},
    };
    const std::string approvals = std::string(kApprovedKey) + "\\Run";
    for (const auto& c : cases) {
        put(Hive::CurrentUser, kRunKey, c.name, text_value("C:\\x.exe"));
        // Leaves the approval missing instead of writing an empty one, which is the state of an
        // entry that was not switched before.
        if (!c.approved) continue;
        const std::string hex = *c.approved;
        put(Hive::CurrentUser, approvals, c.name,
            hex == "zz" ? RegValue{{'z', 'z'}, reg::kRegSz} : bytes_value(hex));
    }
    std::vector<std::string> order;
    for (const StartupEntry& e : list({kUserRun})) {
        const auto c =
            std::find_if(std::begin(cases), std::end(cases), [&](auto& x) { return e.name == x.name; });
        EXPECT_EQ(e.enabled, c->enabled) << e.name;
        order.push_back(e.name);
    }
    // "ß" sorts as "ss"; equal keys keep their reading order.
    EXPECT_EQ(order, (std::vector<std::string>{"Straße", "Strasse", "Strast", "Zeta", "Alpha", "Beta"}));
}

TEST_F(StartupList, TheSameProgramInEverySourceGivesOneEntryEach) {
    put(Hive::CurrentUser, kRunKey, "Tool", text_value("C:\\tool.exe"));
    put(Hive::LocalMachine, kRunKey, "Tool", text_value("C:\\tool.exe"));
    put(Hive::LocalMachine, kRun32Key, "Tool", text_value("C:\\tool.exe"));
    put(Hive::LocalMachine, std::string(kApprovedKey) + "\\Run32", "Tool", bytes_value("03"));
    // All three values share one name, but the approval was written under Run32 in the machine's
    // hive and must reach the third alone. Being off, that entry sorts last; the other two have
    // equal keys and keep the order of the sources. The fourth source does not exist and adds
    // nothing.
    const auto entries =
        list({kUserRun, {kRunKey, "Run", 1}, {kRun32Key, "Run32", 1}, {"HKLM\\Missing", "Run", 1}});
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(std::make_tuple(entries[0].scope, entries[0].approved_name), std::make_tuple(0, "Run"));
    EXPECT_EQ(std::make_tuple(entries[1].scope, entries[1].approved_name), std::make_tuple(1, "Run"));
    EXPECT_EQ(std::make_tuple(entries[2].scope, entries[2].approved_name, entries[2].enabled),
              std::make_tuple(1, "Run32", false));
}

TEST_F(StartupList, AStartupFolderListsItsFilesAndTheTargetsOfItsShortcuts) {
    make_file("Startup\\Gone.lnk", testing::shortcut_fixture("Gone.lnk"));
    make_file("Startup\\Kestrune.lnk", testing::shortcut_fixture("Gone.lnk"));
    make_file("Startup\\notes.txt");
    make_file("Startup\\.profile");
    make_file("Startup\\Desktop.INI");
    make_file("Startup\\Sub\\inner.txt");
    put(Hive::CurrentUser, std::string(kApprovedKey) + "\\StartupFolder", "Gone.lnk", bytes_value("03"));
    // The folder ends in two separators on purpose: the commands expected below have a single one
    // before the file name. The second folder is missing and must simply add no entries.
    const auto entries = list({{temp.expand("{T}\\Startup\\/"), "StartupFolder", 0},
                               {temp.expand("{T}\\None"), "StartupFolder", 1}});
    // A shortcut named like this program is another program's: only a Run value can be ours.
    ASSERT_EQ(entries.size(), 4u);
    // Desktop.INI is left out whatever its letter case, and so is the subfolder with its content.
    // The display name loses the extension, but ".profile" has no name before its dot and stays
    // whole. Gone.lnk is last because its approval is 03, and both shortcuts point to a program
    // that does not exist.
    const struct {
        std::string name, command, display_name;
        bool enabled, found;
    } expected[] = {
        {".profile", temp.expand("{T}\\Startup\\.profile"), ".profile", true, true},
        {"Kestrune.lnk", "C:\\Program Files (x86)\\Old Tools\\gone tool.exe", "Kestrune", true, false},
        {"notes.txt", temp.expand("{T}\\Startup\\notes.txt"), "notes", true, true},
        {"Gone.lnk", "C:\\Program Files (x86)\\Old Tools\\gone tool.exe", "Gone", false, false},
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(entries[i].name, expected[i].name);
        EXPECT_EQ(entries[i].command, expected[i].command);
        EXPECT_EQ(entries[i].program, expected[i].command);
        EXPECT_EQ(entries[i].display_name, expected[i].display_name);
        EXPECT_EQ(entries[i].enabled, expected[i].enabled);
        EXPECT_EQ(entries[i].approved_name, "StartupFolder");
        EXPECT_EQ(entries[i].program_found, expected[i].found);
    }
}

TEST(StartupSources, TheStartupFoldersFallBackToTheEnvironment) {
    testing::Env env{{"APPDATA", "D:\\Roaming"}, {"PROGRAMDATA", "D:\\Data"}};
    const EnvLookup lookup = testing::lookup_in(env);
    // Folders the system reports win over the environment, although APPDATA and PROGRAMDATA are
    // set. The order of the five is fixed; the Windows test below takes index 3 as the user's
    // folder.
    const auto known = sources_from("E:\\Mine", "E:\\All", lookup);
    ASSERT_EQ(known.size(), 5u);
    EXPECT_EQ(known[0], (StartupSource{kRunKey, "Run", 0}));
    EXPECT_EQ(known[1], (StartupSource{kRunKey, "Run", 1}));
    EXPECT_EQ(known[2], (StartupSource{kRun32Key, "Run32", 1}));
    EXPECT_EQ(known[3], (StartupSource{"E:\\Mine", "StartupFolder", 0}));
    EXPECT_EQ(known[4], (StartupSource{"E:\\All", "StartupFolder", 1}));
    // An empty path counts as unknown, just like std::nullopt, so both folders are built from the
    // variables here.
    const auto fallback = sources_from(std::string(), std::nullopt, lookup);
    EXPECT_EQ(fallback[3].location, "D:\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup");
    EXPECT_EQ(fallback[4].location, "D:\\Data\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp");
    // The lookup reads env at each call, so this change reaches it. A value that is not valid text
    // counts as unset, and then the user's path starts with nothing while the shared one starts
    // with C:\ProgramData.
    env = {{"APPDATA", "\xED\xA0\x80"}};
    const auto unset = sources_from(std::nullopt, std::nullopt, lookup);
    EXPECT_EQ(unset[3].location, "\\Microsoft\\Windows\\Start Menu\\Programs\\Startup");
    EXPECT_EQ(unset[4].location, "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp");
    EXPECT_TRUE(unset[3].is_folder());
    EXPECT_FALSE(unset[2].is_folder());
}

TEST(StartupExpandVars, VariablesInEveryFormAreExpandedAndTheRestKept) {
    const testing::Env env{{"A", "one"}, {"LONG_NAME-2", "two"}, {"E", ""}};
    const EnvLookup lookup = testing::lookup_in(env);
    // A doubled sign gives one literal sign, and an unknown name stays as written, while a
    // variable set to nothing vanishes. In "50% off %A%" the first two signs enclose " off ",
    // which is no variable, and the last sign is left alone, so nothing changes. Text in single
    // quotes is kept, and an unclosed quote protects the rest. A bare $ name may contain "-" but
    // ends at the dot.
    const struct {
        const char* text;
        const char* expanded;
    } cases[] = {
        {"plain text", "plain text"},
        {"%A%\\x", "one\\x"},
        {"$A/${A}/$LONG_NAME-2.exe", "one/one/two.exe"},
        {"%%A%% $$A", "%A% $A"},
        {"%UNSET% $UNSET ${UNSET}", "%UNSET% $UNSET ${UNSET}"},
        {"[%E%]", "[]"},
        {"cost $ 5", "cost $ 5"},
        {"${A", "${A"},
        {"50% off %A%", "50% off %A%"},
        {"%A% 50%", "one 50%"},
        {"'%A%' %A% 'open %A%", "'%A%' one 'open %A%"},
        {"%=C:% ${}", "%=C:% ${}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(expand_vars(c.text, lookup), c.expanded) << c.text;
}

TEST(StartupMatch, PathsMatchInAnyCaseAndSeparator) {
    // Lowering the case has to reach past ASCII, or "À" and "à" would count as different folders.
    EXPECT_EQ(normalize_for_match("C:/ÀB\\c"), "c:\\àb\\c");
}

TEST(StartupSort, TheSortKeyFoldsAsTheListCompares) {
    // Folding can lengthen the text: "ß" becomes "ss" and "İ" becomes "i" with a combining dot.
    // Both small sigmas and the capital meet in "σ", which plain lower case would not do.
    EXPECT_EQ(fold_for_sort("Straße ſ ΟΔΟΣ ς İ"), "strasse s οδοσ σ i\u0307");
}

#ifdef _WIN32
// Under Wine: the system's own shell-link object made the shortcut, and the system reads it back.
TEST(StartupWindows, AShortcutInTheUsersStartupFolderIsListedWithItsTarget) {
    const testing::TempFolder temp;
    const std::string target = temp.file("Shortcut Target.exe");
    // The target has to exist, as program_found is expected to be true further down.
    ASSERT_TRUE(platform::open_link_itself(target, platform::OpenFor::Write));
    const auto all = sources();
    const std::string link = all[3].location + "\\Kes Test Shortcut.lnk";
    ASSERT_TRUE(platform::create_dir_all(all[3].location));
    ASSERT_TRUE(testing::make_shortcut(link, target));
    // An empty registry keeps the machine's own Run values and approvals out, but the real Startup
    // folders are still read, so the entry is looked up by name and not by position.
    reg::MemoryRegistry registry;
    const auto entries = list_entries(registry, all);
    // Removed before the checks that can end the test, so that a failure does not leave the
    // shortcut in the user's real Startup folder.
    EXPECT_TRUE(platform::remove_file(link));
    const auto e = std::find_if(entries.begin(), entries.end(),
                                [](auto& x) { return x.name == "Kes Test Shortcut.lnk"; });
    ASSERT_NE(e, entries.end());
    // Compared in normalised form, since the system may hand the path back in other letter case.
    EXPECT_EQ(normalize_for_match(e->command), normalize_for_match(target));
    EXPECT_TRUE(e->program_found);
    EXPECT_EQ(e->display_name, "Kes Test Shortcut");
    EXPECT_EQ(e->scope, 0);
}
#endif

} // namespace
} // namespace kes::startup

/*
 * Checks how Windows path text is cut, normalized, compared and joined, and how folders are found
 * from the environment and the system. The plain tests work on fixed text or lambda lookups and
 * expect the same answers on any host, while those on the PathsSystem fixture use real folders and
 * process variables. The rules build on one another: containment compares normalized, lower-cased
 * component lists, and the data folder is joined onto a known folder or a variable. Variables and
 * the current folder belong to the whole process, so tests that change them put them back.
 */
#include "base/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "base/applog.h"
#include "base/utf.h"
#include "cleanup/temp_folder.h"
#include "platform/files.h"
#include "support/temp_folder.h"

#ifndef _WIN32
#include "platform/linux/sim_pc.h"
#endif

namespace kes::base::paths {
namespace {

namespace fs = std::filesystem;

using Env = std::optional<std::string_view>;

// The three parts are cut out of the input unchanged, so joined they give it back. A prefix does
// not imply a root: "C:x" has the prefix "C:" and an empty root, which makes it relative to that
// drive's current folder. A network prefix runs through the share name, so in "\\server\share\x"
// the root is the separator after "share". Either slash is accepted, and each part keeps the one
// it was written with.
TEST(PathsComponents, CutsPrefixRootAndRest) {
    const struct {
        std::string_view input;
        PathParts parts;
    } cases[] = {
        {"C:\\a\\b", {"C:", "\\", "a\\b"}},
        {"C:x", {"C:", "", "x"}},
        {"C:", {"C:", "", ""}},
        {"\\a", {"", "\\", "a"}},
        {"a\\b", {"", "", "a\\b"}},
        {"\\\\server\\share\\x", {"\\\\server\\share", "\\", "x"}},
        {"\\\\server", {"\\\\server", "", ""}},
        {"\\\\server\\share", {"\\\\server\\share", "", ""}},
        {"\\\\?\\C:\\x", {"\\\\?\\C:", "\\", "x"}},
        {"\\\\?\\UNC\\srv\\sh\\x", {"\\\\?\\UNC\\srv\\sh", "\\", "x"}},
        {"//?/unc/srv/sh/x", {"//?/unc/srv/sh", "/", "x"}},
        {"\\\\?\\UNC\\srv", {"\\\\?\\UNC\\srv", "", ""}},
        {"C:/a/b", {"C:", "/", "a/b"}},
        {"/\\server/share\\x/y", {"/\\server/share", "\\", "x/y"}},
        {"7:\\x", {"7:", "\\", "x"}},
        {"", {"", "", ""}},
        {"\\", {"", "\\", ""}},
        {"\\\\", {"\\\\", "", ""}},
        {"\\\\sérvér\\şhare\\ß", {"\\\\sérvér\\şhare", "\\", "ß"}},
        // The eighth byte ends inside "Ç": no verbatim UNC head, and the character stays whole.
        {"\\\\?\\UNÇ\\a\\b", {"\\\\?\\UNÇ", "\\", "a\\b"}},
        {"é:\\x", {"", "", "é:\\x"}},
        {"\xC3:\\x", {"", "", "\xC3:\\x"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(components(c.input), c.parts) << c.input;
}

TEST(PathsComponents, ListDropsEmptyAndDotPiecesButKeepsDotDot) {
    EXPECT_EQ(component_list("c:\\users\\.\\bob\\\\x\\"), (ComponentList{"c:", "\\", {"users", "bob", "x"}}));
    EXPECT_EQ(component_list("a\\..\\b"), (ComponentList{"", "", {"a", "..", "b"}}));
    EXPECT_EQ(component_list("\\\\srv\\sh"), (ComponentList{"\\\\srv\\sh", "", {}}));
    // Only '\' splits: callers pass comparison forms.
    EXPECT_EQ(component_list("a/b\\c"), (ComponentList{"", "", {"a/b", "c"}}));
}

// A ".." removes the piece before it, if there is one to remove. In "..\a\..\..\b" the first ".."
// has nothing before it and stays, the second removes "a", and the third finds only a ".." and
// stays too, giving "..\..\b". Below a root a surplus ".." is dropped, so "C:\..\x" is "C:\x", but
// "C:..\x" has no root and must keep it. A result with no parts at all becomes ".", so the answer
// is not empty.
TEST(PathsNormalize, ResolvesDotsWithoutTheDisk) {
    const struct {
        std::string_view input;
        std::string_view expected;
    } cases[] = {
        {"C:/a/./b/../c/", "C:\\a\\c"},
        {"C:\\..\\x", "C:\\x"},
        {"..\\a\\..\\..\\b", "..\\..\\b"},
        {"C:..\\x", "C:..\\x"},
        {"a\\..", "."},
        {"", "."},
        {"\\\\?\\C:\\x\\..\\y", "\\\\?\\C:\\y"},
        {"C:\\a\\", "C:\\a"},
        {"C:\\", "C:\\"},
        {"C:/", "C:\\"},
        {"C:", "C:"},
        {".", "."},
        {".\\.\\", "."},
        {"\\..\\..", "\\"},
        {"a\\b\\..\\..\\..", ".."},
        {"...\\x", "...\\x"},
        {"//server/share/../x", "\\\\server\\share\\x"},
        {"//server/share", "\\\\server\\share"},
        {"\\\\?\\UNC\\srv\\sh\\a\\..\\..\\b", "\\\\?\\UNC\\srv\\sh\\b"},
        {"C:\\Ünï\\中文\\..\\😀\\", "C:\\Ünï\\😀"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalize_lexically(c.input), c.expected) << c.input;
}

// The cut falls at the last separator, and the whole run of separators there is dropped:
// "C:\a\\\b" gives "C:\a" and "b". The root is the exception and stays with the parent, because
// "C:" without it names a different folder from "C:\". A trailing separator leaves an empty name,
// so "C:\a\b\" does not give "b".
TEST(PathsSplitParentName, KeepsTheInputsSeparators) {
    const struct {
        std::string_view input;
        ParentName expected;
    } cases[] = {
        {"C:\\a\\b", {"C:\\a", "b"}},
        {"C:\\a\\b\\", {"C:\\a\\b", ""}},
        {"C:\\b", {"C:\\", "b"}},
        {"C:\\a\\\\\\b", {"C:\\a", "b"}},
        {"b", {"", "b"}},
        {"a\\", {"a", ""}},
        {"C:\\", {"C:\\", ""}},
        {"C:\\\\\\b", {"C:\\", "b"}},
        {"C:x", {"C:", "x"}},
        {"C:/a/b", {"C:/a", "b"}},
        {"a/b\\/c", {"a/b", "c"}},
        {"\\\\server\\share\\x", {"\\\\server\\share\\", "x"}},
        {"\\\\server", {"\\\\server", ""}},
        {"C:\\Ünï\\中文", {"C:\\Ünï", "中文"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(split_parent_name(c.input), c.expected) << c.input;
}

// One leading separator is not enough, since "\x" still depends on the current drive, and "C:x"
// depends on that drive's current folder. The character before the colon may be any single
// character here, even one of several bytes: "é:\x" is absolute, although components finds no
// drive prefix in it.
TEST(PathsIsAbsolute, NeedsTwoSeparatorsOrADriveWithSeparator) {
    const struct {
        std::string_view input;
        bool absolute;
    } cases[] = {
        {"C:\\", true},  {"C:/x", true},   {"\\\\server\\share", true},
        {"//x", true},   {"\\/", true},    {"7:\\x", true},
        {"C:", false},   {"C:x", false},   {"\\x", false},
        {"/", false},    {"x", false},     {"", false},
        {"é:\\x", true}, {"😀:/x", true},   {"é:x", false},
        {"é:", false},   {"..\\x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_absolute(c.input), c.absolute) << c.input;
}

TEST(PathsCompareKey, LowerCasesAllOfUnicodeAndUnifiesSeparators) {
    // Lower-casing looks at the position of a letter in its word: the first sigma of "ΣΑΣ" becomes
    // "σ" and the last one "ς". A mapping of one character at a time would give another key.
    EXPECT_EQ(compare_key("C:/USERS/Ünïcode ΣΑΣ/ÅSA"), "c:\\users\\ünïcode σας\\åsa");
    EXPECT_EQ(compare_key("\xC4\xB0"), "i\xCC\x87"); // İ lowers to two code points
    // A byte that is not UTF-8 passes through unchanged while the letters around it are still
    // lowered, so a broken name keeps a key of its own.
    EXPECT_EQ(compare_key("C:\\\xFF/X"), "c:\\\xFF\\x");
}

TEST(PathsIsInside, ComparesWholeComponentsOfTheComparisonForms) {
    const struct {
        std::string_view path;
        std::string_view base;
        bool inside;
    } cases[] = {
        {"C:\\Users\\Bob\\Temp", "c:/users/bob/", true},
        {"C:\\USERS\\bob", "c:/Users/", true},
        {"C:\\Users\\Bob", "C:\\Users\\Bob", true},
        {"C:\\x\\y", "C:\\", true},
        {"C:\\Users\\Bob\\x\\..", "C:\\Users\\Bob", true},
        {"\\\\server\\share\\x", "\\\\SERVER\\Share\\", true},
        // Without its separator the share has no root, and roots must match.
        {"\\\\server\\share\\x", "\\\\server\\share", false},
        {"C:\\ÜBER\\ΣΑΣ\\x", "c:\\über\\σασ\\..\\σας", true}, // a word-final sigma lowers to "ς"
        {"C:\\Users\\Bobby", "C:\\Users\\Bob", false},
        {"C:\\Users", "C:\\Users\\Bob", false},
        {"C:\\Users\\Bob\\..\\Alice", "C:\\Users\\Bob", false},
        {"D:\\x", "C:\\", false},
        {"\\\\server\\other\\x", "\\\\server\\share", false},
        {"\\\\?\\C:\\x", "C:\\", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_inside(c.path, c.base), c.inside) << c.path << " in " << c.base;
}

// An empty variable counts as unset, so an empty first base falls through to the second, and with
// neither the folder is relative to the current one. The join adds a separator only where one is
// needed, and keeps the slashes of the base. After a bare "C:" it adds none, because "C:\" would
// turn a path relative to the drive's current folder into one at its root.
TEST(PathsDataDir, TakesTheFirstSetBaseAndJoinsTheName) {
    const struct {
        Env local_app_data;
        Env user_profile;
        std::string_view expected;
    } cases[] = {
        {"", "C:\\Users\\x", "C:\\Users\\x\\Kestrune"},
        {std::nullopt, std::nullopt, ".\\Kestrune"},
        {"", "", ".\\Kestrune"},
        {"C:\\Users\\x\\AppData\\Local\\", "C:\\Users\\x", "C:\\Users\\x\\AppData\\Local\\Kestrune"},
        {"C:\\L", "C:\\P", "C:\\L\\Kestrune"},
        {std::nullopt, "C:/Users/x/", "C:/Users/x/Kestrune"},
        {"C:", std::nullopt, "C:Kestrune"},
        {"\\\\srv\\share", std::nullopt, "\\\\srv\\share\\Kestrune"},
        {"C:\\Üsér\\中", std::nullopt, "C:\\Üsér\\中\\Kestrune"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(data_dir(c.local_app_data, c.user_profile), c.expected) << c.expected;
    }
}

// Elevated, an environment another program set up does not choose the folder; unelevated it does.
TEST(PathsDataDir, ElevatedTheProcessFolderIgnoresTheEnvironment) {
    const EnvVar env = [](std::string_view name) -> std::optional<std::string> {
        if (name == "LOCALAPPDATA") return std::string("C:\\planted");
        if (name == "USERPROFILE") return std::string("C:\\Users\\x");
        return std::nullopt;
    };
    // This lookup knows a single id and answers the rest with empty text, so the first case passes
    // only if process_data_dir asks for exactly that folder.
    const KnownFolderText known = [](std::string_view id) {
        return id == kLocalAppDataFolderId ? std::string("C:\\Users\\x\\AppData\\Local") : std::string();
    };
    const KnownFolderText none = [](std::string_view) { return std::string(); };
    // The case refers to its lookup instead of copying it, so the two lookups must be declared
    // before the table and outlive it.
    struct Case {
        bool elevated;
        const KnownFolderText& known;
        const char* folder;
    };
    // The same environment is used throughout, so only the elevation flag and the known folder
    // decide. Empty text from the lookup means no folder was found, and then even the elevated
    // case falls back to the variable.
    const Case cases[] = {
        {true, known, "C:\\Users\\x\\AppData\\Local\\Kestrune"},
        {false, known, "C:\\planted\\Kestrune"},
        {true, none, "C:\\planted\\Kestrune"}, // no known folder: the environment is all there is
    };
    for (const Case& c : cases)
        EXPECT_EQ(process_data_dir(c.elevated, env, c.known), c.folder) << c.elevated;
}

// Braces at the ends are optional, may be doubled and need not balance, and the digits may be in
// either case.
TEST(PathsKnownFolderId, ReadsTheFieldsInTextOrder) {
    // The first three groups are read as numbers and the last two as bytes in the order written:
    // "ADB4" gives 0xAD, 0xB4 and "6C85480369C7" gives the remaining six.
    const platform::Guid documents{
        0xFDD39AD0, 0x238F, 0x46AF, {0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7}};
    for (std::string_view text :
         {"{FDD39AD0-238F-46AF-ADB4-6C85480369C7}", "FDD39AD0-238F-46AF-ADB4-6C85480369C7",
          "{{fdd39ad0-238f-46af-adb4-6c85480369c7}}", "FDD39AD0-238F-46AF-ADB4-6C85480369C7}"}) {
        EXPECT_EQ(parse_known_folder_id(text), documents) << text;
    }
}

// The groups must be 8, 4, 4, 4 and 12 hex digits, with nothing skipped and nothing left over. A
// reader built on a lenient number parser would take the sign, the white space or the "0x" head,
// which is why those have cases here. Moving a hyphen fails too, even when the total number of
// digits is right.
TEST(PathsKnownFolderId, MalformedTextGivesNoneWithoutAskingWindows) {
    for (std::string_view text : {
             "{FDD39AD0-238F-46AF-ADB46C85480369C7}",   // four groups
             "{FDD39AD-238F-46AF-ADB4-6C85480369C7}",   // a first group of 7
             "{FDD39AD0-238F-46AF-ADB4-6C85480369G7}",  // a G among the digits
             "{FDD39AD0-238F-46AF-ADB4-6C85-480369C7}", // six groups
             "{FDD39AD0-238F-46AF-ADB4-6C85480369C7F}", // a last group of 13
             "{238F-FDD39AD0-46AF-ADB4-6C85480369C7}",  // groups out of order
             "{0xD39AD0-238F-46AF-ADB4-6C85480369C7}",  // a "0x" head
             "{ FD39AD0-238F-46AF-ADB4-6C85480369C7}",  // white space
             "{+FD39AD0-238F-46AF-ADB4-6C85480369C7}",  // a sign
             "{FDD39AD0-23é-46AF-ADB4-6C85480369C7}",   // a two-byte character in a group of 4 bytes
             " {FDD39AD0-238F-46AF-ADB4-6C85480369C7}", // a brace that does not lead
             "{FDD39AD0-238F-46AF-ADB4-6C85480369C7} ", // a brace that does not trail
             "",
             "{}",
         }) {
        EXPECT_EQ(parse_known_folder_id(text), std::nullopt) << text;
        // Both lookups are built on the same parsing rule but report failure differently:
        // known_folder gives none, known_folder_text gives empty text.
        EXPECT_EQ(known_folder(text), std::nullopt) << text;
        EXPECT_EQ(known_folder_text(text), "") << text;
    }
}

TEST(PathsEnvWithOverrides, AnswersTempProfileAndTmpItselfAndPassesTheRest) {
    // Records the names that reach the inner operation, which shows whether a name was answered by
    // the wrapper or passed on.
    std::vector<std::string> asked;
    // The inner operation has answers of its own for the overridden names, and they differ from
    // the overrides, so a name passed on by mistake would show in the result as well as in the
    // record.
    EnvVar inner = [&](std::string_view name) -> std::optional<std::string> {
        asked.emplace_back(name);
        if (name == "TMP" || name == "tmp") return "C:\\inner-tmp";
        if (name == "TEMP" || name == "USERPROFILE") return "C:\\inner";
        if (name == "PATH") return "C:\\bin";
        return std::nullopt;
    };
    // The lambda is called at once so that temp and profile are destroyed before env is first
    // used. Had the wrapper kept views of them, the lookups below would read freed memory.
    EnvVar env = [&] {
        // The operation keeps copies: the texts it was made from are gone when it is asked.
        const std::string temp = "C:\\Users\\Ünï\\Temp";
        const std::string profile = "C:\\Users\\Ünï";
        return env_with_overrides(temp, profile, inner);
    }();
    // The wrapper's own names match in any letter case. TMP is answered with none instead of the
    // inner value, so a caller that tries TMP first goes on to the overridden TEMP. The match is
    // on the whole name, which is why TEMP2 is passed on.
    const struct {
        std::string_view name;
        std::optional<std::string> expected;
    } cases[] = {
        {"TEMP", "C:\\Users\\Ünï\\Temp"},
        {"temp", "C:\\Users\\Ünï\\Temp"},
        {"Temp", "C:\\Users\\Ünï\\Temp"},
        {"USERPROFILE", "C:\\Users\\Ünï"},
        {"userProfile", "C:\\Users\\Ünï"},
        {"TMP", std::nullopt},
        {"tmp", std::nullopt},
        {"tMp", std::nullopt},
        {"PATH", "C:\\bin"},
        {"TEMP2", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(env(c.name), c.expected) << c.name;
    // Only the last two rows of the table got through, in that order; the eight lookups before
    // them left no trace.
    EXPECT_EQ(asked, (std::vector<std::string>{"PATH", "TEMP2"}));
    EXPECT_EQ(env("path"), std::nullopt); // passed unchanged: the inner operation sees "path"
    EXPECT_EQ(asked.back(), "path");
}

// Instead of fixed answers, this checks rules that hold for awkward text: cutting loses no byte,
// normalizing gives something and changes nothing the second time, and valid UTF-8 stays valid.
// The inputs include unpaired lead bytes, an encoded surrogate and a truncated character.
TEST(PathsText, NonAsciiAndBrokenInputKeepsEveryRule) {
    for (std::string_view text : {
             "C:\\Ünï\\中文\\😀",
             "\\\\sérvér\\şhare\\ß",
             "\\\\?\\UNC\\ǅ\\ß\\x",
             "\\\\?\\ÜNC\\x",
             "é:\\x",
             "😀\\..\\..\\x",
             "ΣΑΣ/σας//",
             "C:\\日本\\..\\..\\..",
             "\xC3:\\x",
             "C:\\\xFF\\\xED\xA0\x80",
             "\xE4\xB8",
         }) {
        const PathParts parts = components(text);
        EXPECT_EQ(parts.prefix + parts.root + parts.rest, text);
        const std::string normal = normalize_lexically(text);
        EXPECT_FALSE(normal.empty()) << text;
        EXPECT_EQ(normalize_lexically(normal), normal) << text;
        // Broken input can only give broken pieces, so the checks on valid output are left out for
        // it. The lossless cut and the stable normal form have been checked by this point.
        if (!base::utf::is_valid_utf8(text)) continue;
        const ParentName split = split_parent_name(text);
        for (const std::string& part :
             {parts.prefix, parts.root, parts.rest, normal, compare_key(text), split.parent, split.name}) {
            EXPECT_TRUE(base::utf::is_valid_utf8(part)) << text << " gave " << part;
        }
    }
}

// The system's own folders and environment: Win32 under Wine, the simulated PC (moved into a fresh
// temporary folder by TempFolder) on Linux.
class PathsSystem : public ::testing::Test {
protected:
    // The destructor body runs before the members are destroyed, so the process leaves the
    // temporary folder before folder_ goes away; Windows does not remove a folder that is some
    // process's current one. The error_code overload is used because an exception must not leave a
    // destructor.
    ~PathsSystem() override {
        std::error_code ec;
        fs::current_path(initial_folder_, ec);
    }

    // The host path of a Windows path, to move the current folder there.
    static fs::path host(const std::string& windows_path) {
#ifdef _WIN32
        // Going through u8string makes the path constructor read the bytes as UTF-8. From a plain
        // std::string Windows would use the active code page and garble names outside it.
        return fs::path(std::u8string(windows_path.begin(), windows_path.end()));
#else
        return platform::sim::to_host(windows_path).value();
#endif
    }

    // None removes the variable. On Win32 empty text removes it too, so a test there cannot set up
    // a variable that exists but is empty.
    static void set_env(const char* name, const std::optional<std::string>& value) {
#ifdef _WIN32
        // On Windows wchar_t is a 16-bit UTF-16 unit, the same size as char16_t, so the converted
        // text goes to the wide runtime call with only a pointer cast.
        const std::u16string wide_name = base::utf::to_utf16(name);
        const std::u16string wide_value =
            base::utf::to_utf16(value.value_or("")); // empty removes the variable
        _wputenv_s(reinterpret_cast<const wchar_t*>(wide_name.c_str()),
                   reinterpret_cast<const wchar_t*>(wide_value.c_str()));
#else
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
#endif
    }

    // Reads the variable directly rather than through env_var, so saving and restoring do not
    // depend on the code under test. The value is copied into a string because a later change to
    // the environment may invalidate the pointer the runtime returned.
    static std::optional<std::string> get_env(const char* name) {
#ifdef _WIN32
        const std::u16string wide_name = base::utf::to_utf16(name);
        const wchar_t* value = _wgetenv(reinterpret_cast<const wchar_t*>(wide_name.c_str()));
        if (!value) return std::nullopt;
        return base::utf::from_utf16(reinterpret_cast<const char16_t*>(value));
#else
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
#endif
    }

    kes::testing::TempFolder folder_;
    fs::path initial_folder_ = fs::current_path();
};

constexpr std::string_view kProfileId = "{5E6C858F-0E22-4760-9AFE-EA3317B67173}";
constexpr std::string_view kLocalAppDataId = "{F1B32785-6FBA-4FCF-9D55-7B8E7F157091}";
constexpr std::string_view kWindowsId = "{F38BF404-1D43-42F2-9305-67DE0B28FC23}";

// Elevated, the data folder does not follow an environment the unelevated user can point anywhere.
TEST_F(PathsSystem, ElevatedTheDataFolderComesFromTheKnownFolder) {
    // The three answers are collected while the variable is changed, and it is restored before the
    // first check. An ASSERT leaves the test at once, so a check placed earlier could leave the
    // altered value to later tests.
    const auto saved = get_env("LOCALAPPDATA");
    set_env("LOCALAPPDATA", std::string("C:\\elsewhere"));
    const std::string known = known_folder_text(kLocalAppDataId);
    const std::string elevated = process_data_dir(true);
    const std::string unelevated = process_data_dir(false);
    set_env("LOCALAPPDATA", saved);
    EXPECT_EQ(unelevated, "C:\\elsewhere\\Kestrune");
    ASSERT_FALSE(known.empty());
    EXPECT_EQ(elevated, join(known, "Kestrune"));
#ifdef _WIN32
    EXPECT_NE(elevated, unelevated); // the simulated PC derives its known folders from the environment
#endif
}

#ifdef _WIN32
// The log scrubs the profile known folder even when USERPROFILE names another folder or none. (The
// simulated PC derives its known folders from the environment.)
TEST_F(PathsSystem, TheLogScrubsTheProfileKnownFolderWhateverUserprofileSays) {
    // The variable is set only while the scrub list is built, then restored before the comparison.
    // Since the expected text holds "%USERPROFILE%" in both rounds, the list must have taken the
    // folder from the system and not from the variable.
    const auto saved = get_env("USERPROFILE");
    const std::string known = known_folder_text(kProfileId);
    ASSERT_FALSE(known.empty());
    const std::string line = "Saved " + known + "\\notes.txt";
    for (const std::optional<std::string>& profile :
         {std::optional<std::string>("C:\\odd\\place"), std::optional<std::string>()}) {
        set_env("USERPROFILE", profile);
        const base::applog::ScrubList list = base::applog::process_scrub_list();
        set_env("USERPROFILE", saved);
        EXPECT_EQ(base::applog::scrub(list, line), "Saved %USERPROFILE%\\notes.txt")
            << profile.value_or("<unset>");
    }
}
#endif

// The same folder is reached along two independent ways, the system's lookup by id and the process
// environment, and both must agree. The id is tried with braces, without them and in lower case.
TEST_F(PathsSystem, KnownFoldersAgreeWithTheEnvironment) {
    const auto profile = env_var("USERPROFILE");
    ASSERT_TRUE(profile);
    EXPECT_TRUE(is_absolute(*profile)) << *profile;
    EXPECT_EQ(known_folder(kProfileId), profile);
    EXPECT_EQ(known_folder("5E6C858F-0E22-4760-9AFE-EA3317B67173"), profile);
    EXPECT_EQ(known_folder("{5e6c858f-0e22-4760-9afe-ea3317b67173}"), profile);
    EXPECT_EQ(known_folder_text(kProfileId), *profile);
    EXPECT_EQ(known_folder(kLocalAppDataId), env_var("LOCALAPPDATA"));
    EXPECT_EQ(known_folder("F1B32785-6FBA-4FCF-9D55-7B8E7F157091"), env_var("LOCALAPPDATA"));
    // Compared by key because the two sources may spell the same folder in different letter case.
    EXPECT_EQ(compare_key(known_folder_text(kWindowsId)), compare_key(windows_dir()));
}

TEST_F(PathsSystem, UnknownKnownFolderGivesNone) {
    // Both ids are well formed, so unlike the malformed ones they get past the parser; here it is
    // the lookup itself that finds nothing, and the answers are the same none and empty text.
    for (std::string_view id :
         {"{00000000-0000-0000-0000-000000000000}", "{0D6B4E0C-9A1F-4C52-8E37-51B0A6C2F9D4}"}) {
        EXPECT_EQ(known_folder(id), std::nullopt) << id;
        EXPECT_EQ(known_folder_text(id), "") << id;
    }
}

TEST_F(PathsSystem, WindowsDirIsTheSystemRoot) {
    const std::string dir = windows_dir();
    EXPECT_TRUE(is_absolute(dir)) << dir;
    const auto root = env_var("SystemRoot");
    ASSERT_TRUE(root);
    EXPECT_EQ(compare_key(dir), compare_key(*root));
}

// The system's temporary folder as the junk clean-up falls back to it.
TEST_F(PathsSystem, TheSystemTempFolderNeverEndsInASeparator) {
    const std::string temp = cleanup::real_temp_lookups().fallback_temp();
    EXPECT_TRUE(is_absolute(temp)) << temp;
    EXPECT_NE(temp.back(), '\\') << temp;
    // The fixture's own folder must lie below the answer, which ties it to the place where
    // temporary folders really are made.
    EXPECT_TRUE(is_inside(folder_.path(), temp));

    const auto tmp = get_env("TMP");
    const auto temp_var = get_env("TEMP");
    // Both variables get the same value, so the result does not depend on which is consulted
    // first. Three trailing separators show that the whole run is removed, not just one.
    set_env("TMP", "C:\\Windows\\\\\\");
    set_env("TEMP", "C:\\Windows\\\\\\");
    const std::string answer = cleanup::real_temp_lookups().fallback_temp();
    set_env("TMP", tmp);
    set_env("TEMP", temp_var);
    EXPECT_EQ(answer, "C:\\Windows");
}

TEST_F(PathsSystem, EnvVarReadsTheProcessEnvironment) {
    set_env("KES_PATHS_TEST_VALUE", "Ünï 中 😀");
    EXPECT_EQ(env_var("KES_PATHS_TEST_VALUE"), "Ünï 中 😀");
    set_env("KES_PATHS_TEST_VALUE", std::nullopt);
    // After removal the answer must be none, which callers can tell apart from an empty value.
    EXPECT_EQ(env_var("KES_PATHS_TEST_VALUE"), std::nullopt);
}

TEST_F(PathsSystem, ListsAndRecognisesCreatedFolders) {
    const std::string unicode_name = "Ünï 中 😀";
    ASSERT_TRUE(platform::create_dir_all(folder_.file("a")).ok());
    ASSERT_TRUE(platform::create_dir_all(folder_.file(unicode_name)).ok());
    // Opening for writing is what creates the file here; it gives the listing an entry that is not
    // a folder.
    ASSERT_TRUE(platform::open_link_itself(folder_.file("b.txt"), platform::OpenFor::Write).ok());

    // The same folder is listed bare and with either trailing slash, which must not change the
    // result or double a separator.
    for (const std::string& listed : {folder_.path(), folder_.path() + "\\", folder_.path() + "/"}) {
        auto names = list_dir(listed);
        ASSERT_TRUE(names.ok()) << listed << ": " << names.error().text;
        // The order of a listing is not part of what is checked, so it is sorted first. Sorting
        // goes by bytes, which puts the name starting with "Ü" after the ASCII ones.
        std::sort(names->begin(), names->end());
        EXPECT_EQ(*names, (std::vector<std::string>{"a", "b.txt", unicode_name})) << listed;
    }
    const auto empty = list_dir(folder_.file("a"));
    ASSERT_TRUE(empty.ok()) << empty.error().text;
    // An empty folder is a success with no names, so the "." and ".." entries that Windows reports
    // must have been left out.
    EXPECT_TRUE(empty->empty());

    // is_dir has no error channel: a file, a missing path, a path below a missing one and empty
    // text all answer false.
    const struct {
        std::string path;
        bool dir;
    } cases[] = {
        {folder_.path(), true},
        {folder_.file("a"), true},
        {folder_.path() + "/a", true},
        {folder_.file(unicode_name), true},
        {folder_.file("b.txt"), false},
        {folder_.file("missing"), false},
        {folder_.file("missing\\deeper"), false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_dir(c.path), c.dir) << c.path;
}

TEST_F(PathsSystem, ListingAMissingFolderReturnsTheSystemError) {
    // The second path has a missing parent as well, and both must give the same kind and code, so
    // callers need not tell the two apart.
    for (const std::string& missing : {folder_.file("missing"), folder_.file("missing\\deeper")}) {
        const auto names = list_dir(missing);
        ASSERT_FALSE(names.ok()) << missing;
        const IoError& error = names.error();
        EXPECT_EQ(error.kind, IoErrorKind::NotFound) << error.text;
        EXPECT_EQ(error.code, 3u) << error.text;
        constexpr std::string_view tail = " (os error 3)";
        ASSERT_GT(error.text.size(), tail.size()) << error.text;
        EXPECT_TRUE(error.text.ends_with(tail)) << error.text;
        // This is the last character before the code suffix. Windows ends its system messages with
        // a line break, which has to be trimmed before the suffix is added or the text would run
        // over two lines.
        const char last_of_message = error.text[error.text.size() - tail.size() - 1];
        EXPECT_FALSE(last_of_message == ' ' || last_of_message == '\n' || last_of_message == '\r')
            << error.text;
#ifndef _WIN32
        EXPECT_EQ(error.text, "The system cannot find the path specified. (os error 3)");
#endif
    }
    ASSERT_TRUE(platform::open_link_itself(folder_.file("b.txt"), platform::OpenFor::Write).ok());
    // Listing a file must fail too, rather than return an empty list that looks like an empty
    // folder.
    EXPECT_FALSE(list_dir(folder_.file("b.txt")).ok());
}

TEST_F(PathsSystem, RelativePathsResolveAgainstTheCurrentFolder) {
    const std::string& here = folder_.path();
    fs::current_path(host(here));
    const std::string drive = here.substr(0, 2);
    // Picks a drive letter other than that of the temporary folder: Q, or R when the folder is
    // itself on Q. With no current folder known for that drive, "Qx" written with its colon
    // resolves at the drive's root.
    const std::string other_drive = std::string(1, drive[0] == 'Q' ? 'R' : 'Q') + ":";
    // A leading separator takes only the drive from the current folder, while a plain name takes
    // all of it. Dots are resolved after joining. Empty text is not joined at all and becomes ".",
    // unlike an explicit ".", which gives the current folder.
    const struct {
        std::string input;
        std::string expected;
    } cases[] = {
        {"sub\\..\\x", here + "\\x"},
        {"x/y/", here + "\\x\\y"},
        {".", here},
        {"\\x", drive + "\\x"},
        {other_drive + "x", other_drive + "\\x"},
        {"", "."},
        {"C:\\a\\..\\b", "C:\\b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolve_for_check(c.input), c.expected) << c.input;

    // Both arguments are resolved before they are compared, so relative and absolute forms can be
    // mixed on either side.
    EXPECT_TRUE(is_inside("x\\y", here));
    EXPECT_TRUE(is_inside("x", "."));
    EXPECT_TRUE(is_inside(here + "\\x", "."));
    EXPECT_FALSE(is_inside("..\\elsewhere", "."));
    EXPECT_FALSE(is_inside(".", "x"));
}

#ifndef _WIN32
TEST_F(PathsSystem, OutsideTheSimulatedPcTheCurrentFolderIsTheProfile) {
    // The host's temporary folder has no place in the simulated PC, so it cannot serve as the
    // current folder there, and relative paths start from the profile instead.
    fs::current_path(fs::temp_directory_path());
    const auto profile = env_var("USERPROFILE");
    ASSERT_TRUE(profile);
    EXPECT_EQ(resolve_for_check("x\\..\\y"), *profile + "\\y");
}

// The simulated PC has one fixed user, so exact paths can be expected here. The last two checks
// show that the temporary and data folders are derived from the same simulated locations.
TEST_F(PathsSystem, SimulatedKnownFoldersFollowTheSimulatedEnvironment) {
    const struct {
        std::string_view id;
        std::string_view expected;
    } cases[] = {
        {kProfileId, "C:\\Users\\User"},
        {kLocalAppDataId, "C:\\Users\\User\\AppData\\Local"},
        {"{3EB685DB-65F9-4CF6-A03A-E3EF65729F3D}", "C:\\Users\\User\\AppData\\Roaming"},
        {"{A520A1A4-1780-4FF6-BD18-167343C5AF16}", "C:\\Users\\User\\AppData\\LocalLow"},
        {"{B4BFCC3A-DB2C-424C-B029-7FE99A87C641}", "C:\\Users\\User\\Desktop"},
        {"{FDD39AD0-238F-46AF-ADB4-6C85480369C7}", "C:\\Users\\User\\Documents"},
        {"{374DE290-123F-4565-9164-39C4925E467B}", "C:\\Users\\User\\Downloads"},
        {"{62AB5D82-FDC1-4DC3-A9DD-070D1D495D97}", "C:\\ProgramData"},
        {kWindowsId, "C:\\Windows"},
        {"{1AC14E77-02E7-4E5D-B744-2EB1AE5198B7}", "C:\\Windows\\System32"},
        {"{905E63B6-C1BF-494E-B29C-65B732D3D21A}", "C:\\Program Files"},
        {"{7C5A40EF-A0FB-4BFC-874A-C0F2E0B9FA8E}", "C:\\Program Files (x86)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(known_folder_text(c.id), c.expected) << c.id;
    EXPECT_EQ(cleanup::real_temp_lookups().fallback_temp(), "C:\\Users\\User\\AppData\\Local\\Temp");
    EXPECT_EQ(data_dir(env_var("LOCALAPPDATA"), env_var("USERPROFILE")),
              "C:\\Users\\User\\AppData\\Local\\Kestrune");
}
#endif

} // namespace
} // namespace kes::base::paths

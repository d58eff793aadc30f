/*
 * Checks how name patterns are matched and expanded into paths on disk, how a path is opened
 * without following a link, and which temporary folder is accepted for cleaning. The matching and
 * path tests work on text, and the temporary folder table runs over made-up lookups, so neither
 * needs any files. The walk and open tests build small real trees in a temporary folder. Paths are
 * written with backslashes throughout, and host_of turns them into paths of the host wherever a
 * test touches the disk itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "cleanup/patterns.h"
#include "cleanup/temp_folder.h"
#include "support/cleanup_fixture.h"
#include "support/temp_folder.h"

namespace kes::cleanup {
namespace {

TEST(NameMatches, CaseRulesAndWildcards) {
    struct Case {
        std::string_view pattern, name;
        bool matches;
    };
    // A star takes any run of characters, even an empty one, and the pattern has to cover the
    // whole name. So a*b takes ab, but not "ab c", where text is left over after the b. In *a*a*a
    // against aaaa, one star takes the spare letter and the others nothing.
    const Case cases[] = {
        {"Microsoft.Xbox*", "microsoft.xboxapp_8wekyb3d8bbwe", true},
        {"Microsoft.Xbox*", "Microsoft.Xbo", false},
        {"*Teams*", "MicrosoftTEAMS_8wekyb3d8bbwe", true},
        {"*Teams*", "Steam", false},
        {"webcache*", "webcache", true},
        {"webcache*", "webcache_4147", true},
        {"a*b", "ab c", false},
        {"a*b", "axxb", true},
        {"a*b", "ab", true},
        {"*.dmp", "MINI0101-01.DMP", true},
        {"*.dmp", "dump.dmp.txt", false},
        {"MEMORY.DMP", "memory.dmp", true},
        {"", "", true},
        {"", "x", false},
        {"*", "", true},
        {"**", "anything", true},
        {"*a*a*a", "aaaa", true},
        {"ÇACHE*", "çache_1", true}, // lower-casing beyond ASCII
        {"?", "x", false},           // no other character is special
    };
    for (const Case& c : cases)
        EXPECT_EQ(name_matches(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
}

TEST(ExtendedPath, Forms) {
    // The three forms: a drive path gets the prefix in front, a share path has its two leading
    // backslashes replaced by the prefix with UNC, and a path that already has the prefix comes
    // back unchanged, so applying the function twice does no harm.
    EXPECT_EQ(extended_path("C:\\Temp"), "\\\\?\\C:\\Temp");
    EXPECT_EQ(extended_path("\\\\server\\share\\x"), "\\\\?\\UNC\\server\\share\\x");
    EXPECT_EQ(extended_path("\\\\?\\C:\\Temp"), "\\\\?\\C:\\Temp");
}

TEST(ProgramPathKey, DropsTheExtendedPrefixAndIgnoresCase) {
    // Two spellings of one program must give equal keys, so that paths from different sources can
    // be compared as plain strings.
    EXPECT_EQ(program_path_key("C:\\Users\\Bob\\AppData\\Local\\Discord\\Update.exe"),
              program_path_key("c:\\users\\BOB\\appdata\\local\\discord\\update.EXE"));
    EXPECT_EQ(program_path_key("C:\\Nowhere\\App.exe").find("\\\\?\\"), std::string::npos);
}

// The system's listing order is its own; the tests compare sets.
std::vector<std::string> sorted_walk(const std::string& pattern) {
    std::vector<std::string> paths = expand_pattern(pattern);
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(Walk, ExpandsStarsIntoExistingFolders) {
    testing::TempFolder temp;
    const std::string user_data = temp.file("User Data");
    const testing::AgedTree tree;
    for (const char* profile : {"Default", "Profile 1"})
        tree.file(testing::host_of(user_data + "\\" + profile + "\\Cache\\Cache_Data\\data_1"), 4, 30);
    // Fits the star but lacks the last folder of the pattern, so it must drop out of the first
    // expansion and still appear in the second.
    tree.folder(testing::host_of(user_data + "\\Profile 2\\Cache"), 30); // no Cache_Data in it
    // Has the complete chain below it, so nothing but the leading dot can keep it out.
    tree.file(testing::host_of(user_data + "\\.hidden\\Cache\\Cache_Data\\x"), 4, 30);
    // A star with more names after it needs a folder to go on into, which drops this file; as the
    // last name, the star may take it.
    tree.file(testing::host_of(user_data + "\\Local State"), 4, 30); // a file, not a folder

    EXPECT_EQ(sorted_walk(user_data + "\\*\\Cache\\Cache_Data"),
              (std::vector<std::string>{user_data + "\\Default\\Cache\\Cache_Data",
                                        user_data + "\\Profile 1\\Cache\\Cache_Data"}));
    // A star in the last component takes files too; dot names never match.
    EXPECT_EQ(sorted_walk(user_data + "\\*"),
              (std::vector<std::string>{user_data + "\\Default", user_data + "\\Local State",
                                        user_data + "\\Profile 1", user_data + "\\Profile 2"}));
    // Without a star the expansion is a check for existence: the path itself if it is there,
    // otherwise an empty list and no error.
    EXPECT_EQ(expand_pattern(user_data + "\\Default"), std::vector<std::string>{user_data + "\\Default"});
    EXPECT_TRUE(expand_pattern(user_data + "\\Missing").empty());
    EXPECT_TRUE(expand_pattern(user_data + "\\Missing\\*").empty());
}

#ifndef _WIN32
TEST(Walk, LinksExistAndLeadOnlyAsFolders) {
    testing::TempFolder temp;
    const testing::AgedTree tree;
    tree.file(testing::host_of(temp.file("real\\Cache\\x")), 1, 30);
    std::filesystem::create_directory_symlink(testing::host_of(temp.file("real")),
                                              testing::host_of(temp.file("link")));
    std::filesystem::create_symlink(testing::host_of(temp.file("nowhere")),
                                    testing::host_of(temp.file("dangling")));
    // The walk goes through link to the Cache folder behind it and keeps the path as spelled
    // through the link. The dangling link fits the star too, but has nothing below it.
    EXPECT_EQ(sorted_walk(temp.file("*\\Cache")),
              (std::vector<std::string>{temp.file("link\\Cache"), temp.file("real\\Cache")}));
    // Named in full, the link is found although its target is missing: what counts is that the
    // link itself exists.
    EXPECT_EQ(expand_pattern(temp.file("dangling")), std::vector<std::string>{temp.file("dangling")});
}

TEST(OpenNoFollow, ALinkIsOpenedItself) {
    testing::TempFolder temp;
    std::filesystem::create_directories(testing::host_of(temp.file("target")));
    std::filesystem::create_directory_symlink(testing::host_of(temp.file("target")),
                                              testing::host_of(temp.file("j")));
    const auto link = open_no_follow(extended_path(temp.file("j")), false);
    ASSERT_TRUE(link);
    // The attribute belongs to the link; had the call followed it, the facts would describe
    // target, an ordinary folder.
    EXPECT_NE(link->facts.attributes & platform::kAttributeReparsePoint, 0u);
    EXPECT_TRUE(same_path_text(link->facts.final_path, long_path(temp.file("j"))));
    // Refused because a link sits at that place, even though it leads to a real folder.
    EXPECT_FALSE(open_same_place_folder(temp.file("j")));
    // Each .. cancels the name before it, j and then target, which leaves j.
    EXPECT_FALSE(open_same_place_folder(temp.file("j\\..\\target\\..\\j"))); // still the link
    EXPECT_TRUE(open_same_place_folder(temp.file("target")));
}
#endif

TEST(OpenNoFollow, FactsOfAFile) {
    testing::TempFolder temp;
    const testing::AgedTree tree;
    tree.file(testing::host_of(temp.file("a.log")), 1234, 30);
    const auto item = open_no_follow(extended_path(temp.file("a.log")), true);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->facts.size, 1234u);
    EXPECT_EQ(item->facts.attributes & (platform::kAttributeDirectory | platform::kAttributeReparsePoint),
              0u);
    // The file was written as 30 hours old. The five seconds allow for rounding of file times.
    EXPECT_NEAR(item->facts.last_write, tree.now() - 30 * 3600.0, 5.0);
    // Compares the text of the paths without regard to case, so it also holds on a host where
    // A.LOG would be another file.
    EXPECT_TRUE(same_path_text(item->facts.final_path, extended_path(temp.file("A.LOG"))));
    EXPECT_FALSE(open_no_follow(extended_path(temp.file("missing")), false));
}

// The temporary folder check over lookups of a made-up machine.
struct TempCase {
    std::string name;
    std::optional<std::string> temp, tmp;
    std::string fallback;
    std::optional<std::string> accepted;
    std::string profile;
    std::string onedrive;
};

// Most rows share one profile and have no OneDrive, so those come last with defaults and a row
// names them only when it is about them.
TempCase tc(std::string name, std::optional<std::string> temp, std::optional<std::string> tmp,
            std::string fallback, std::optional<std::string> accepted, std::string profile = "C:\\Users\\Bob",
            std::string onedrive = "") {
    return {std::move(name),     std::move(temp),    std::move(tmp),     std::move(fallback),
            std::move(accepted), std::move(profile), std::move(onedrive)};
}

std::optional<std::string> check(const TempCase& c) {
    TempFolderLookups lookups;
    // The lookups refer to c and are used only during the call below, while c is still alive.
    lookups.env_var = [&](std::string_view name) -> std::optional<std::string> {
        if (name == "TEMP") return c.temp;
        if (name == "TMP") return c.tmp;
        if (name == "USERPROFILE") return c.profile;
        // An empty string in the row becomes a variable that is not set at all.
        if (name == "OneDrive" && !c.onedrive.empty()) return c.onedrive;
        return std::nullopt;
    };
    // Every folder exists on this machine unless its path contains the word Missing.
    lookups.is_real_folder = [](std::string_view path) {
        return path.find("Missing") == std::string_view::npos;
    };
    // Only one id has a folder, D:\Docs, which lies outside the profile. So D:\Docs\Temp can be
    // refused only through this lookup, not by a folder name inside the profile.
    lookups.known_folder = [](std::string_view id) {
        return id == "{FDD39AD0-238F-46AF-ADB4-6C85480369C7}" ? std::string("D:\\Docs") : std::string();
    };
    lookups.fallback_temp = [&] { return c.fallback; };
    return user_temp_folder(lookups);
}

TEST(UserTempFolder, Table) {
    const std::string local_temp = "C:\\Users\\Bob\\AppData\\Local\\Temp";
    // TEMP is looked at first, TMP when TEMP is empty, and the fallback when neither is set. The
    // last name has to be Temp or Tmp in any case, so Cache is refused. A folder is also refused
    // when it lies inside Documents, Desktop or OneDrive, or when it holds the profile or
    // OneDrive: C:\Temp fails when the profile is C:\Temp\Bob. An accepted path is returned as it
    // was spelled, with its capitals and its trailing backslash.
    const TempCase cases[] = {
        tc("usual folder inside the profile", local_temp, {}, "", local_temp),
        tc("empty TEMP, TMP examined", "", "C:\\Tmp", "", "C:\\Tmp"),
        tc("fallback examined", {}, {}, "C:\\Windows\\Temp", "C:\\Windows\\Temp"),
        tc("empty fallback", {}, {}, "", {}),
        tc("inside Documents by name", "C:\\Users\\Bob\\Documents\\Temp", {}, "", {}),
        tc("inside Desktop by name", "C:\\Users\\Bob\\Desktop\\tmp", {}, "", {}),
        tc("inside Documents by known folder", "D:\\Docs\\Temp", {}, "", {}),
        tc("drive root Temp", "E:\\Temp", {}, "", "E:\\Temp"),
        tc("drive root Temp holding OneDrive", "E:\\Temp", {}, "", {}, "C:\\Users\\Bob",
           "E:\\Temp\\OneDrive"),
        tc("inside OneDrive", "E:\\OneDrive\\Temp", {}, "", {}, "C:\\Users\\Bob", "E:\\OneDrive"),
        tc("the profile itself", "C:\\Users\\Bob", {}, "", {}),
        tc("named Cache", "C:\\Users\\Bob\\AppData\\Local\\Cache", {}, "", {}),
        tc("capitals", "C:\\Users\\Bob\\AppData\\Local\\TEMP", {}, "",
           "C:\\Users\\Bob\\AppData\\Local\\TEMP"),
        tc("trailing backslash", local_temp + "\\", {}, "", local_temp + "\\"),
        tc("relative", "Temp", {}, "", {}),
        tc("missing", "C:\\Missing\\Temp", {}, "", {}),
        tc("profile holding a temp called Temp", "C:\\Temp", {}, "", {}, "C:\\Temp\\Bob"),
    };
    for (const TempCase& c : cases)
        EXPECT_EQ(check(c), c.accepted) << c.name;
}

} // namespace
} // namespace kes::cleanup

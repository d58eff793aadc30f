/*
 * Checks which folders the cleanup offers, from the list of rows down to the paths their patterns
 * expand to. The catalogue is built from a registry and a set of known folders, so the tests vary
 * one or the other and compare labels, roots and owners. The Steam tests and the star test also
 * use folders on disk, because links, missing folders and expansion can't be judged from text
 * alone. The last test covers the names of running programs that a row's owners are compared with.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "base/paths.h"
#include "base/utf.h"
#include "cleanup/catalogue.h"
#include "cleanup/junk_walk.h"
#include "cleanup/patterns.h"
#include "cleanup/run.h"
#include "reg/memory_registry.h"
#include "support/cleanup_fixture.h"
#include "support/temp_folder.h"

namespace kes::cleanup {
namespace {

using testing::host_of;

std::string label(const CleanupLocation& location) {
    return i18n::render(location.label, i18n::Lang::En);
}

// The full set of folders, none of which is created on disk. Tests change single fields of it;
// is_admin and clean_dev_caches keep their defaults.
CleanupFolders usual_folders() {
    CleanupFolders f;
    f.windows = "C:\\Windows";
    f.program_data = "C:\\ProgramData";
    f.program_files = {"C:\\Program Files", "C:\\Program Files (x86)"};
    f.local_app_data = "C:\\Users\\Bob\\AppData\\Local";
    f.roaming_app_data = "C:\\Users\\Bob\\AppData\\Roaming";
    f.temp = "C:\\Users\\Bob\\AppData\\Local\\Temp";
    f.profile = "C:\\Users\\Bob";
    return f;
}

// A registry whose key questions fail.
class FailingRegistry final : public reg::MemoryRegistry {
public:
    Result<bool> key_exists(reg::Hive, std::string_view, reg::RegView) override {
        return fail(IoError::from_os(5, "Access is denied."));
    }
};

// Stores text as the registry does, in UTF-16 with a closing zero that counts in the size: "1"
// gives 4 bytes. A failed assertion here only leaves this helper, and the calling test goes on.
void set_text(reg::Registry& registry, reg::Hive hive, std::string_view key, std::string_view name,
              std::string_view text) {
    std::u16string units = base::utf::to_utf16(text);
    units.push_back(0);
    reg::Bytes data(reinterpret_cast<const std::uint8_t*>(units.data()),
                    reinterpret_cast<const std::uint8_t*>(units.data()) + units.size() * 2);
    ASSERT_TRUE(registry.set_value(hive, key, name, reg::RegValue{data, reg::kRegSz}));
}

TEST(Catalogue, GoldenListWithEveryFolderUsable) {
    reg::MemoryRegistry registry;
    // An empty registry means that no restart is pending and no Steam folder is known, so the
    // update row is present and Steam has only its 8 cache roots.
    const std::vector<CleanupLocation> rows = catalogue(registry, usual_folders());
    struct Row {
        std::string label;
        std::size_t roots;
        bool admin_only, is_browser;
    };
    const Row golden[] = {
        {"Temporary files", 1, false, false},
        {"Windows temporary files", 1, true, false},
        {"Windows Update downloads", 1, true, false},
        {"System error reports", 3, true, false},
        {"Memory dump files", 1, true, false},
        {"Memory dump files", 1, true, false},
        {"Error reports", 3, false, false},
        {"Chrome", 3, false, true},
        {"Edge", 3, false, true},
        {"Brave", 3, false, true},
        {"Firefox", 1, false, true},
        {"Windows internet cache", 3, false, false},
        {"Temporary files of Store apps", 3, false, false},
        {"Discord", 5, false, false},
        {"Discord PTB", 5, false, false},
        {"Discord Canary", 5, false, false},
        {"VS Code", 7, false, false},
        {"Slack", 3, false, false},
        {"Zoom", 2, false, false},
        {"Obsidian", 3, false, false},
        {"Steam", 8, false, false},
        {"Epic Games Launcher", 10, false, false},
        {"Ubisoft Connect", 1, false, false},
        {"EA app", 1, false, false},
        {"Riot Client", 1, false, false},
    };
    ASSERT_EQ(rows.size(), std::size(golden));
    // Rows are matched by position, so adding or moving one in the catalogue also shifts the
    // indices used in this loop and below it.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(label(rows[i]), golden[i].label) << i;
        EXPECT_EQ(rows[i].roots.size(), golden[i].roots) << golden[i].label;
        EXPECT_EQ(rows[i].admin_only, golden[i].admin_only) << golden[i].label;
        EXPECT_EQ(rows[i].is_browser, golden[i].is_browser) << golden[i].label;
        EXPECT_EQ(!rows[i].busy_processes.empty(), i == 2) << golden[i].label;
        EXPECT_EQ(!rows[i].excluded.empty(), i == 12) << golden[i].label;
        EXPECT_EQ(rows[i].name_pattern.has_value(), i == 4 || i == 5) << golden[i].label;
    }
    // Rows 4 and 5 share a label. This one's root is the whole Windows folder, so the name pattern
    // is what narrows it to a single file.
    EXPECT_EQ(rows[5].roots[0], "C:\\Windows");
    EXPECT_EQ(rows[5].name_pattern, "MEMORY.DMP");
    // The star stays in the catalogue's roots; expand_pattern turns it into real folders later.
    EXPECT_EQ(rows[7].roots,
              (std::vector<std::string>{
                  "C:\\Users\\Bob\\AppData\\Local\\Google\\Chrome\\User Data\\*\\Cache\\Cache_Data",
                  "C:\\Users\\Bob\\AppData\\Local\\Google\\Chrome\\User Data\\*\\Code Cache",
                  "C:\\Users\\Bob\\AppData\\Local\\Google\\Chrome\\User Data\\*\\GPUCache"}));
    EXPECT_EQ(rows[12].excluded.size(), 7u);
    EXPECT_EQ(rows[12].excluded[5], "C:\\Users\\Bob\\AppData\\Local\\Packages\\Microsoft.Xbox*");
    // The updater is stored as a key made from its full path, so another program's Update.exe
    // doesn't count as Discord running.
    EXPECT_EQ(rows[13].owners,
              (std::vector<std::string>{
                  "discord.exe", program_path_key("C:\\Users\\Bob\\AppData\\Local\\Discord\\Update.exe")}));
    EXPECT_EQ(rows[20].roots[3], "C:\\Users\\Bob\\AppData\\Local\\Steam\\htmlcache\\*\\Cache");
    // Two stars in one root: the first completes a folder name that starts with webcache, the
    // second stands for a whole folder below it.
    EXPECT_EQ(rows[21].roots[5],
              "C:\\Users\\Bob\\AppData\\Local\\EpicGamesLauncher\\Saved\\webcache*\\*\\Cache");
    EXPECT_EQ(rows[22].owners,
              (std::vector<std::string>{"ubisoftconnect.exe", "uplaywebcore.exe", "upc.exe"}));
}

TEST(Catalogue, MissingFoldersAndTheProgrammingCaches) {
    reg::MemoryRegistry registry;
    CleanupFolders f = usual_folders();
    // A relative path counts as no folder at all, so the rows that live under it disappear just as
    // if it were missing.
    f.local_app_data = "relative\\Local";
    f.roaming_app_data.reset();
    f.temp.reset();
    f.clean_dev_caches = true;
    std::vector<std::string> labels;
    for (const CleanupLocation& row : catalogue(registry, f))
        labels.push_back(label(row));
    EXPECT_EQ(labels, (std::vector<std::string>{"Windows temporary files", "Windows Update downloads",
                                                "System error reports", "Memory dump files",
                                                "Memory dump files", "Programming caches"}));
    // Of the row's three roots only the one under the profile is left, as the other folders were
    // taken away above.
    EXPECT_EQ(catalogue(registry, f).back().roots,
              std::vector<std::string>{"C:\\Users\\Bob\\.cargo\\registry\\cache"});
    f.profile.reset();
    EXPECT_EQ(catalogue(registry, f).size(), 5u); // no root left for the programming caches
    f = usual_folders();
    f.clean_dev_caches = true;
    const auto rows = catalogue(registry, f);
    // The 25 rows of the golden list plus the programming caches, now with all three roots.
    ASSERT_EQ(rows.size(), 26u);
    EXPECT_EQ(rows.back().roots.size(), 3u);
}

TEST(Catalogue, RestartPendingLeavesUpdateDownloadsOut) {
    const auto has_updates = [](reg::Registry& registry) {
        for (const CleanupLocation& row : catalogue(registry, usual_folders())) {
            if (label(row) == "Windows Update downloads") return true;
        }
        return false;
    };
    // Either key is enough by itself. Each gets a new registry, so the first can't hide a failure
    // of the second. What counts is that the key exists; the value "x" is only there to create it.
    for (std::string_view key :
         {"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\Auto Update\\RebootRequired",
          "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Component Based Servicing\\RebootPending"}) {
        reg::MemoryRegistry registry;
        EXPECT_TRUE(has_updates(registry));
        set_text(registry, reg::Hive::LocalMachine, key, "x", "1");
        EXPECT_FALSE(has_updates(registry)) << key;
    }
    FailingRegistry failing;
    // When the registry can't answer, the row is left out, just as if a restart were pending.
    EXPECT_FALSE(has_updates(failing));
}

TEST(Catalogue, OwnerNamesAreStoredLowerCased) {
    // Names passed to location are lower-cased to match those of running_set. Owners added to the
    // row afterwards don't go through this step.
    const CleanupLocation loc = location(i18n::Msg::raw("Discord"), {"C:\\x"}, {"Discord.exe", "CHROME.EXE"});
    EXPECT_EQ(loc.owners, (std::vector<std::string>{"discord.exe", "chrome.exe"}));
    EXPECT_FALSE(loc.admin_only || loc.is_browser || loc.name_pattern);
}

// Steam's folder: every reason, on folders of the simulated PC (or the Wine prefix).
TEST(SteamFolder, EveryReason) {
    testing::TempFolder temp;
    CleanupFolders f = usual_folders();
    // The real profile, since the temp folder is on a real path: if that lies under the user's
    // folder, Bob's profile would make it another user's. USERPROFILE must be set, as the lines
    // below read it unchecked.
    f.profile = base::paths::env_var("USERPROFILE");
    const testing::AgedTree tree;
    const std::string with_exe = temp.file("Steam");
    tree.file(host_of(with_exe + "\\steam.exe"), 1, 1);
    const std::string without_exe = temp.file("Empty");
    tree.folder(host_of(without_exe), 1);
    struct Case {
        std::string text;
        std::optional<std::string> reason;
    };
    // The folder that holds all profiles; with the profile C:\Users\Bob it is C:\Users, and
    // SomeoneElse becomes a neighbour of Bob.
    const std::string users_parent = base::paths::split_parent_name(*f.profile).parent;
    std::vector<Case> cases = {
        {"\\\\server\\steam", "a network or device path"},
        {"C:\\Games\\St*am", "a name Windows doesn't allow"},
        {"Steam", "not an absolute local path"},
        {"C:\\Steam\\..\\Windows", "a path with . or .."},
        {"C:\\", "a drive root"},
        {"C:\\Windows\\Steam", "the Windows folder"},
        {"C:\\ProgramData\\Steam", "inside ProgramData"},
        {users_parent + "\\SomeoneElse\\Steam", "inside another user's folder"},
        {"C:\\Program Files", "Program Files itself"},
        {*f.profile, "the profile folder"},
        {temp.file("Nowhere"), "missing or unreadable"},
        {without_exe, "no steam.exe in it"},
        {with_exe, std::nullopt},
    };
    // Where several reasons could fit, the expected one shows which check comes first.
    // C:\Steam\..\Windows is refused for its dots, not as the Windows folder, and C:\Games\St*am
    // for its name, not for being missing.
    for (const Case& c : cases) {
        std::string folder;
        EXPECT_EQ(steam_folder_refusal(c.text, f, folder), c.reason) << c.text;
    }
    CleanupFolders moved = f;
    // With Windows at E:\OS\Windows, the folder above it is refused too, not only Windows itself
    // and what lies inside.
    moved.windows = "E:\\OS\\Windows";
    std::string folder;
    EXPECT_EQ(steam_folder_refusal("E:\\OS", moved, folder),
              "a folder that holds system or personal folders");
    CleanupFolders unknown = f;
    unknown.profile.reset();
    // The same folder was accepted above; only the unknown profile makes the difference.
    EXPECT_EQ(steam_folder_refusal(with_exe, unknown, folder), "the profile folder is unknown");
#ifndef _WIN32
    // The link leads to the accepted folder, so the refusal is about the link and not about what
    // it points to.
    std::filesystem::create_directory_symlink(host_of(with_exe), host_of(temp.file("Junction")));
    EXPECT_EQ(steam_folder_refusal(temp.file("Junction"), f, folder),
              "not a real folder at that place (link, junction, or network drive)");
#endif

    // Through the registry: trimmed, slashes turned, and the two roots at the end of Steam's row.
    reg::MemoryRegistry registry;
    // The stored text has spaces around it and forward slashes, yet steam_folder must return
    // exactly with_exe.
    std::string slashed = "  " + with_exe + " ";
    for (char& ch : slashed) {
        if (ch == '\\') ch = '/';
    }
    set_text(registry, reg::Hive::CurrentUser, "Software\\Valve\\Steam", "SteamPath", slashed);
    EXPECT_EQ(steam_folder(registry, f), with_exe);
    const auto rows = catalogue(registry, f);
    const auto steam =
        std::find_if(rows.begin(), rows.end(), [](const auto& r) { return label(r) == "Steam"; });
    ASSERT_NE(steam, rows.end());
    // The 8 cache roots of the golden list plus the two that the Steam folder adds.
    EXPECT_EQ(steam->roots.size(), 10u);
    EXPECT_EQ(steam->roots.back(), with_exe + "\\logs");
    f.is_admin = true; // elevated: the registry is not read, the cache roots stay
    EXPECT_EQ(steam_folder(registry, f), std::nullopt);
    reg::MemoryRegistry dword;
    ASSERT_TRUE(dword.set_value(reg::Hive::CurrentUser, "Software\\Valve\\Steam", "SteamPath",
                                reg::RegValue{{1, 0, 0, 0}, reg::kRegDword}));
    // Has to be false again first, or the nullopt would come from the elevation and not from the
    // value's type: a DWORD is not taken as a path.
    f.is_admin = false;
    EXPECT_EQ(steam_folder(dword, f), std::nullopt);
}

#ifndef _WIN32
// Under every star of every row, a host folder whose name holds backslashes that climb out of the
// row's fixed part into a copy of the row's tail beside it: no expanded root leaves the fixed part.
TEST(Catalogue, NoStarRowLeavesItsFixedPart) {
    namespace paths = base::paths;
    testing::TempFolder temp;
    CleanupFolders f = usual_folders();
    f.local_app_data = temp.file("Local");
    f.roaming_app_data = temp.file("Roaming");
    f.temp = temp.file("Temp");
    f.profile = temp.file("Profile");
    f.clean_dev_caches = true;
    reg::MemoryRegistry registry;
    // The climb built below ends at the temp folder, so its depth is the point at which to stop.
    const std::size_t temp_depth = paths::component_list(temp.path()).components.size();
    std::vector<std::string> starred;
    for (const CleanupLocation& row : catalogue(registry, f)) {
        for (const std::string& root : row.roots) {
            const paths::ComponentList list = paths::component_list(root);
            const auto star = std::find_if(list.components.begin(), list.components.end(),
                                           [](const auto& c) { return c.find('*') != std::string::npos; });
            if (star == list.components.end()) continue;
            // The fixed part is the path before the first component with a star; a component such
            // as webcache* already lies beyond it.
            std::string fixed = list.prefix + list.root;
            for (auto it = list.components.begin(); it != star; ++it)
                fixed = paths::join(fixed, *it);
            // The x completes the starred name and the first .. cancels it; each further .. climbs
            // one folder. For temp\Local\Google\Chrome\User Data\* the star is 4 components below
            // temp, so 4 more are added and the path ends in temp, where Outside is waiting.
            std::string climb = "x\\..";
            for (auto up = static_cast<std::size_t>(star - list.components.begin()); up > temp_depth; --up)
                climb += "\\..";
            const std::size_t at = star->find('*');
            const std::string after = star->substr(at + 1);
            // On this host a backslash is an ordinary character in a file name, so the whole climb
            // fits into the name of one folder. On Windows it would separate folders.
            std::filesystem::create_directories(host_of(fixed) /
                                                (star->substr(0, at) + climb + "\\Outside" + after));
            // Builds the rest of the row under Outside, so that an expansion which did follow the
            // climb would find a real folder and be reported. Later stars become x, a name that
            // they match.
            std::string copy = temp.file("Outside" + after);
            for (auto it = star + 1; it != list.components.end(); ++it)
                copy = paths::join(copy, *it);
            std::replace(copy.begin(), copy.end(), '*', 'x');
            std::filesystem::create_directories(host_of(copy));
            for (const std::string& expanded : expand_pattern(root)) {
                EXPECT_TRUE(paths::is_inside(path_key(expanded), path_key(fixed)))
                    << root << " gave " << expanded;
            }
            starred.push_back(label(row));
        }
    }
    // Guards against an empty pass: if these rows lost their stars, the loop above would have
    // nothing to check for them.
    for (const char* row : {"Chrome", "Firefox", "Temporary files of Store apps", "Epic Games Launcher"})
        EXPECT_NE(std::find(starred.begin(), starred.end(), row), starred.end()) << row;
}
#endif

TEST(RunningSet, NamesLowerCasedAndUpdaterKeys) {
    class Snapshot final : public system::process_memory::ProcessMemory {
    public:
        std::vector<system::process_memory::ProcessEntry> snapshot() override {
            return {{"CHROME.EXE", 10}, {"Update.exe", 0}};
        }
        std::optional<std::uint64_t> available_physical() override { return std::nullopt; }
        std::optional<std::uint64_t> empty_working_set(std::uint32_t) override { return std::nullopt; }
        bool can_trim() override { return false; }
    } processes;
    CleanupLocation discord = location(i18n::Msg::raw("Discord"), {}, {"discord.exe"});
    discord.owners.push_back(program_path_key("C:\\Users\\Bob\\AppData\\Local\\Discord\\Update.exe"));
    // The set holds every running name, not just the owners of the given rows: chrome.exe is in it
    // although only Discord was passed.
    const auto running = running_set(processes, {discord});
    EXPECT_TRUE(running.count("chrome.exe"));
    EXPECT_TRUE(running.count("update.exe"));
    // Id 0 has no program path, so no updater key joins the set.
    EXPECT_EQ(running.size(), 2u);
}

} // namespace
} // namespace kes::cleanup

/*
 * Checks the lookups that startup entries rely on, using real files in a temporary folder and an
 * environment that each test sets itself. resolve_command turns a command name into a path through
 * PATH and PATHEXT, env_value filters variables, and version_strings and resolve_shortcut read
 * details from files and give empty results when there are none. "{T}" in a text becomes the
 * temporary folder. Outside Windows, version strings come from a simulated PC; on Windows, from a
 * system program.
 */
#include "startup/startup_files.h"

#include <algorithm>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "base/logging.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "reg/registry.h"
#include "support/program_folder.h"
#include "support/shortcut_fixtures.h"
#ifndef _WIN32
#include "platform/linux/sim_state.h"
#include "support/settings_fakes.h"
#endif

namespace kes::startup {
namespace {

using ProgramFiles = testing::ProgramFolderTest;

TEST_F(ProgramFiles, ABareNameIsSearchedFolderByFolderWithEachExtension) {
    make_file("A\\tool.BAT");
    make_file("B\\tool.COM");
    make_file("A\\Tool.Exe.COM");
    make_file("B\\Tool.Exe");
    make_file("A\\tool.txt");
    make_file("A\\tool.txt.cmd");
    make_file("semi;colon\\only.exe");
    make_file("A\\Sub.COM\\placeholder");
    // Mixes the forms PATH can hold: relative and empty entries, which must not stop the search, a
    // folder with a trailing backslash, and a quoted folder whose semicolon is part of its name
    // and not a separator.
    env["PATH"] = temp.expand(".;bin;;{T}\\A;{T}\\B\\;\"{T}\\semi;colon\"");
    // One folder is tried with the whole extension list before the next, so A's tool.BAT beats B's
    // tool.COM. "Tool.Exe" already ends in a listed extension and skips A's Tool.Exe.COM, while
    // "tool.txt" does not and needs one added. The added extension is spelled as in the list,
    // hence ".CMD" for a file made with ".cmd". An unset PATHEXT has a default list; an empty one
    // finds nothing.
    const struct {
        const char* program;
        std::optional<const char*> found;
        std::optional<const char*> pathext;
    } cases[] = {
        {"tool", "{T}\\A\\tool.BAT", std::nullopt},
        {"Tool.Exe", "{T}\\B\\Tool.Exe", std::nullopt},
        {"tool.txt", "{T}\\A\\tool.txt.CMD", std::nullopt},
        {"only", "{T}\\semi;colon\\only.EXE", std::nullopt},
        {"Sub", std::nullopt, std::nullopt},
        {"{T}\\A\\tool", "{T}\\A\\tool.BAT", std::nullopt},
        {"A\\tool", std::nullopt, std::nullopt},
        {"tool", "{T}\\B\\tool.com", ".com"},
        {"tool", std::nullopt, ""},
        {"missing", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " with PATHEXT " + c.pathext.value_or("unset"));
        if (c.pathext) {
            env["PATHEXT"] = *c.pathext;
        } else {
            env.erase("PATHEXT");
        }
        const auto found = resolve_command(temp.expand(c.program), lookup);
        EXPECT_EQ(found, c.found ? std::optional<std::string>(temp.expand(*c.found)) : std::nullopt);
    }
    env.erase("PATH");
    EXPECT_EQ(resolve_command("tool", lookup), std::nullopt) << "no PATH";
}

TEST_F(ProgramFiles, OnlyNamedVariablesWithValidTextHaveAValue) {
    env = {{"SET", "value"}, {"EMPTY", ""}, {"BROKEN", "\xED\xA0\x80"}, {"=C:", "C:\\"}};
    EXPECT_EQ(env_value("SET", lookup), "value");
    EXPECT_EQ(env_value("EMPTY", lookup), "");
    // A variable that is set but empty has a value, while these have none. The last name needs its
    // length of 4 given, or the view would end at the NUL and ask for "SE".
    const std::string_view nones[] = {"", "=C:", "BROKEN", "UNSET", std::string_view("SE\0T", 4)};
    for (std::string_view none : nones)
        EXPECT_EQ(env_value(none, lookup), std::nullopt) << none;
}

TEST_F(ProgramFiles, AFolderListsFilesAndFoldersAndAMissingOneNothing) {
    make_file("List\\b.txt");
    make_file("List\\Sub\\inner.txt");
    auto names = folder_file_names(temp.file("List"));
    ASSERT_TRUE(names);
    // A folder's listing has no promised order, so it is sorted first; by bytes, the capital in
    // "Sub" comes before "b.txt".
    std::sort(names->begin(), names->end());
    EXPECT_EQ(*names, (std::vector<std::string>{"Sub", "b.txt"}));
    EXPECT_EQ(folder_file_names(temp.file("Missing")), std::nullopt);
}

TEST_F(ProgramFiles, FilesWithoutVersionStringsGiveAnEmptyPair) {
    make_file("plain.exe", "MZ not really");
    make_file("Folder\\x");
    for (const std::string& path :
         {temp.file("plain.exe"), temp.file("Folder"), temp.file("none.exe"), std::string()})
        EXPECT_EQ(version_strings(path), VersionStrings{}) << path;
    EXPECT_EQ(resolve_shortcut(temp.file("none.lnk")), "");
    make_file("damaged.lnk", "not a shortcut at all");
    EXPECT_EQ(resolve_shortcut(temp.file("damaged.lnk")), "");
}

TEST_F(ProgramFiles, ShortcutsGiveTheTargetTheSystemSaved) {
    const struct {
        const char* fixture;
        const char* target;
    } cases[] = {
        {"Zoom.lnk", "C:\\Users\\User\\AppData\\Roaming\\Zoom\\bin\\Zoom.exe"},
        {"Greenshot.lnk", "C:\\Program Files\\Greenshot\\Greenshot.exe"},
        {"Gone.lnk", "C:\\Program Files (x86)\\Old Tools\\gone tool.exe"},
    };
    for (const auto& c : cases) {
        make_file(c.fixture, testing::shortcut_fixture(c.fixture));
        EXPECT_EQ(resolve_shortcut(temp.file(c.fixture)), c.target) << c.fixture;
    }
}

#ifndef _WIN32
TEST_F(ProgramFiles, TheSimulatedPcAnswersVersionStringsFromItsTable) {
    // Reading the registry loads the simulated PC, which places its programs.
    ASSERT_TRUE(
        reg::make_platform_registry()->key_exists(reg::Hive::CurrentUser, "Software", reg::RegView::Bits64));
    EXPECT_EQ(version_strings("c:\\program files (x86)\\steam\\STEAM.EXE"),
              (VersionStrings{"Steam", "Valve Corporation"}));
    EXPECT_EQ(own_exe_path(), std::nullopt) << "the test program lies outside the simulated PC";
}

// Each of 5,000 programs of the simulated PC answers its own strings, whatever the case of its path,
// from programs indexed once for the state, and indexed again once the state has changed.
TEST_F(ProgramFiles, TheSimulatedPcIndexesItsProgramsOncePerState) {
    testing::LogRecorder* recorder = testing::LogRecorder::instance();
    ASSERT_NE(recorder, nullptr);
    const auto relative = [](int i) { return fmt::format("Maker {:02}\\tool{:04}.exe", i % 37, i); };
    // Makes the files for from up to but not including to, then enters them all in one change of
    // the state. One change for 5,000 programs matters, because the index is built again after a
    // change.
    const auto add_programs = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            make_file(relative(i));
        return platform::sim::change_state([&](base::pyjson::JsonObject& state) {
            base::pyjson::JsonObject& programs = platform::sim::section(state, "programs");
            for (int i = from; i < to; ++i) {
                base::pyjson::JsonObject details;
                details.set_str("description", fmt::format("Tool {:04}", i));
                details.set_str("company", fmt::format("Maker {:02}", i % 37));
                programs.set(temp.file(relative(i)), base::pyjson::JsonValue(std::move(details)));
            }
            return true;
        });
    };
    const auto shouted = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
        return text;
    };
    // take() also empties the recorder, so each call counts the indexings since the last one.
    const auto indexings = [&] {
        int count = 0;
        for (const testing::LogRecorder::Line& line : recorder->take())
            count += line.message.starts_with("Indexed ") ? 1 : 0;
        return count;
    };
    ASSERT_TRUE(add_programs(0, 5000));
    // The indexing line is recorded at this level, and the take() after it throws away what adding
    // the programs logged.
    base::logging::set_max_level(base::logging::Level::Debug);
    recorder->take();
    for (int i = 0; i < 5000; ++i) {
        ASSERT_EQ(version_strings(shouted(temp.file(relative(i)))),
                  (VersionStrings{fmt::format("Tool {:04}", i), fmt::format("Maker {:02}", i % 37)}));
    }
    EXPECT_EQ(indexings(), 1);
    ASSERT_TRUE(add_programs(5000, 5001));
    // Program 5000 belongs to maker 5000 % 37 = 5, as 37 * 135 = 4995. An old program is asked for
    // as well, to show that the new index still holds the earlier ones; both lookups together must
    // cost one indexing.
    EXPECT_EQ(version_strings(temp.file(relative(5000))), (VersionStrings{"Tool 5000", "Maker 05"}));
    EXPECT_EQ(version_strings(temp.file(relative(4999))), (VersionStrings{"Tool 4999", "Maker 04"}));
    EXPECT_EQ(indexings(), 1);
    base::logging::set_max_level(base::logging::Level::Info);
}
#else
TEST_F(ProgramFiles, AWindowsProgramsVersionStringsAreRead) {
    const auto windows = platform::windows_dir();
    ASSERT_TRUE(windows);
    // Just asks for some text, as the wording is the system's own and can differ between
    // installations.
    const VersionStrings dism = version_strings(*windows + "\\system32\\dism.exe");
    EXPECT_NE(dism.description, "");
    EXPECT_NE(dism.company, "");
    const auto own = own_exe_path();
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->ends_with("kes_core_tests.exe")) << *own;
}
#endif

} // namespace
} // namespace kes::startup

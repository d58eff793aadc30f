/*
 * Runs the winget locator, the check of its app execution alias and the command runner against a
 * made-up machine, then tries the platform file calls on real temporary files and, off Windows, on
 * a simulated PC. FakeHost supplies folders, environment, files and reparse data, while
 * FakeProcesses records commands and returns a prepared answer. A runner gets its path from
 * find_winget or straight from the test, and hands a Cmd to the process service. Warnings come
 * back through one shared log recorder, so a test that compares them first empties what earlier
 * tests left.
 */
#include "winget/runner.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "base/utf.h"
#include "platform/app_alias.h"
#include "platform/files.h"
#include "support/settings_fakes.h"
#include "support/temp_folder.h"
#include "winget/commands.h"

#ifndef _WIN32
#include "base/pyjson.h"
#include "platform/linux/sim_state.h"
#endif

namespace kes::winget {
namespace {

using system::proc::CapturedOutput;
using system::proc::Cmd;
using system::proc::RunError;
using testing::LogRecorder;

constexpr std::string_view kLocal = "C:\\Users\\Bob\\AppData\\Local";
constexpr std::string_view kAlias = "C:\\Users\\Bob\\AppData\\Local\\Microsoft\\WindowsApps\\winget.exe";
constexpr std::string_view kProgramFiles = "C:\\Program Files";
// A family name is the package name, an underscore and a publisher suffix. The folder in kTarget
// has the same name in front and the same suffix at its end, with version and architecture between
// them.
constexpr std::string_view kFamily = "Microsoft.DesktopAppInstaller_8wekyb3d8bbwe";
constexpr std::string_view kTarget =
    "C:\\Program "
    "Files\\WindowsApps\\Microsoft.DesktopAppInstaller_1.21.3482.0_x64__8wekyb3d8bbwe\\winget.exe";
// Compared as a whole, so a change to the logged wording needs the same change here.
constexpr std::string_view kWarning = "Running as administrator: winget is used only through App Installer's "
                                      "own alias; not found or not trusted";

// Writes the lowest byte first: the tag 0x8000001B in four bytes becomes 1B 00 00 80. Bits above
// the requested bytes are dropped, so a value too large for its field wraps without notice.
void put_le(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The reparse data of an app execution alias holding the strings, each ended by NUL.
std::string alias_data(const std::vector<std::string_view>& strings, std::uint32_t tag = 0x8000001B,
                       std::uint32_t version = 3) {
    std::string text;
    for (std::string_view s : strings) {
        for (char16_t unit : base::utf::to_utf16(s))
            put_le(text, unit, 2);
        // The end mark is a whole UTF-16 unit, hence two zero bytes. An empty string still adds
        // its mark and so keeps its place in the order.
        put_le(text, 0, 2);
    }
    std::string data;
    put_le(data, tag, 4);
    // The length counts the four version bytes and the text, but not the eight bytes of tag,
    // length and padding. Ten bytes of text give 14. The fixed part before the strings is thus 12
    // bytes long.
    put_le(data, static_cast<std::uint32_t>(text.size() + 4), 2);
    put_le(data, 0, 2);
    put_le(data, version, 4);
    return data + text;
}

// The order of the strings matters: family first, application id second, target third. The cases
// that build their own data leave out the fourth string, and some of them still pass or fail on
// the first three alone.
std::string trusted_data() {
    return alias_data({kFamily, "Microsoft.DesktopAppInstaller_8wekyb3d8bbwe!winget", kTarget, "0"});
}

// Starts as a user who isn't an administrator, with both folders known and an alias that passes
// the check, but with no PATH and no files. Tests change the public members to describe their
// case; the runner shares the same object, so later changes reach it too.
class FakeHost : public WingetHost {
public:
    bool admin = false;
    std::map<std::string, std::string, std::less<>> env{{"LOCALAPPDATA", std::string(kLocal)}};
    // The keys are the known-folder ids of local application data and Program Files. Lookup
    // compares the exact text, so braces and upper case are part of the key.
    std::map<std::string, std::string, std::less<>> folders{
        {"{F1B32785-6FBA-4FCF-9D55-7B8E7F157091}", std::string(kLocal)},
        {"{905E63B6-C1BF-494E-B29C-65B732D3D21A}", std::string(kProgramFiles)}};
    // Found only under the exact spelling of kAlias. A locator that joined the path with other
    // separators or letter case would get no data here.
    std::map<std::string, std::string, std::less<>> reparse{{std::string(kAlias), trusted_data()}};
    std::set<std::string, std::less<>> files;   // regular files, links followed
    std::set<std::string, std::less<>> entries; // entries that exist only as themselves
    int reparse_reads = 0;

    bool is_admin() override { return admin; }
    std::optional<std::string> known_folder(std::string_view id) override { return find(folders, id); }
    std::optional<std::string> env_var(std::string_view name) override { return find(env, name); }
    std::optional<std::string> reparse_data(std::string_view path) override {
        // Counted before the lookup, so a read of a path without data counts as well. Tests use
        // the number to see whether and how often the alias was checked.
        ++reparse_reads;
        return find(reparse, path);
    }
    bool is_regular_file(std::string_view path) override { return files.contains(path); }
    // A regular file is an entry too. To describe an alias that can't be followed as a file, a
    // test puts its path in entries alone.
    bool entry_exists(std::string_view path) override {
        return files.contains(path) || entries.contains(path);
    }

private:
    // A missing key gives nullopt, while a key holding an empty string gives an engaged, empty
    // value. The NO_COLOR test depends on that difference. The maps' std::less<> allows the lookup
    // by string_view without building a string.
    static std::optional<std::string> find(const std::map<std::string, std::string, std::less<>>& map,
                                           std::string_view key) {
        const auto it = map.find(key);
        return it == map.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
};

// Takes the recorded lines and keeps the warnings of the winget target; the other lines are lost
// to later calls. Called for its effect alone, it clears the recorder. The instance is used
// without a null check, so callers assert it first.
std::vector<std::string> warnings() {
    std::vector<std::string> out;
    for (const auto& line : LogRecorder::instance()->take()) {
        if (line.target == "kes_core::winget" && line.level == base::logging::Level::Warn)
            out.push_back(line.message);
    }
    return out;
}

// Absolute means one character, a colon and a separator, or two leading separators of either kind.
// The é case takes two bytes in UTF-8, so the drive is measured in characters, not bytes. C:x
// depends on the drive's current folder and \x on the current drive, so both count as relative.
TEST(WingetLocate, AbsolutePathTest) {
    const struct {
        std::string_view text;
        bool absolute;
    } cases[] = {
        {"C:\\x", true}, {"c:/x", true}, {"é:\\x", true}, {"1:\\", true}, {"\\\\server", true},
        {"//x", true},   {"\\/", true},  {"C:", false},   {"C:x", false}, {"\\x", false},
        {"x", false},    {"", false},    {"/", false},    {".", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_absolute_path(c.text), c.absolute) << c.text;
}

// The first three cases pass and show what may vary: a trailing separator, letter case and forward
// slashes. The others each break a rule. The network case passes a matching network folder as
// Program Files, so it fails for being on a network and not for a differing prefix.
TEST(WingetLocate, AliasBytesGiveTrustOrNoTrust) {
    // The folder ends in the same publisher suffix as App Installer's, so only the package name in
    // front can tell the two apart.
    const std::string other_package =
        "C:\\Program Files\\WindowsApps\\Contoso.Tools_1.0_x64__8wekyb3d8bbwe\\winget.exe";
    // Also the source of the truncated cases. Taking 10 bytes off the end removes the last string
    // and its mark (4), the target's mark (2) and two letters (4), which leaves an unended target
    // in winget.e. Eleven bytes are one short of the fixed part.
    const std::string trusted = trusted_data();
    const struct {
        std::string_view name;
        std::string data;
        std::string_view program_files;
        bool trusted;
    } cases[] = {
        {"App Installer's alias", trusted, kProgramFiles, true},
        {"Program Files with a trailing separator", trusted, "C:\\Program Files\\", true},
        {"letter case of family and target ignored",
         alias_data(
             {"microsoft.desktopappinstaller_8WEKYB3D8BBWE", "id",
              "c:/PROGRAM FILES/windowsapps/MICROSOFT.DESKTOPAPPINSTALLER_1_X64__8WEKYB3D8BBWE/WINGET.EXE"}),
         kProgramFiles, true},
        {"another package's folder", alias_data({kFamily, "id", other_package}), kProgramFiles, false},
        {"a .. component",
         alias_data(
             {kFamily, "id",
              "C:\\Program Files\\WindowsApps\\Microsoft.DesktopAppInstaller_1_x64__8wekyb3d8bbwe\\..\\"
              "Microsoft.DesktopAppInstaller_1_x64__8wekyb3d8bbwe\\winget.exe"}),
         kProgramFiles, false},
        {"a . component",
         alias_data({kFamily, "id",
                     "C:\\Program Files\\WindowsApps\\.\\Microsoft.DesktopAppInstaller_1_x64__8wekyb3d8bbwe\\"
                     "winget.exe"}),
         kProgramFiles, false},
        {"another family name", alias_data({"Contoso.Tools_8wekyb3d8bbwe", "id", kTarget}), kProgramFiles,
         false},
        {"family name with a suffix", alias_data({std::string(kFamily) + "x", "id", kTarget}), kProgramFiles,
         false},
        {"a deeper file",
         alias_data({kFamily, "id",
                     "C:\\Program Files\\WindowsApps\\Microsoft.DesktopAppInstaller_1__8wekyb3d8bbwe\\"
                     "x\\winget.exe"}),
         kProgramFiles, false},
        {"another file name",
         alias_data(
             {kFamily, "id",
              "C:\\Program Files\\WindowsApps\\Microsoft.DesktopAppInstaller_1__8wekyb3d8bbwe\\cmd.exe"}),
         kProgramFiles, false},
        {"a network target",
         alias_data({kFamily, "id",
                     "\\\\evil\\Program Files\\WindowsApps\\Microsoft.DesktopAppInstaller_1__8wekyb3d8bbwe\\"
                     "winget.exe"}),
         "\\\\evil\\Program Files", false},
        {"a relative target", alias_data({kFamily, "id", "winget.exe"}), kProgramFiles, false},
        {"a relative Program Files", trusted, "Program Files", false},
        {"outside WindowsApps",
         alias_data({kFamily, "id",
                     "C:\\Program Files\\Microsoft.DesktopAppInstaller_1__8wekyb3d8bbwe\\winget.exe"}),
         kProgramFiles, false},
        {"two strings only", alias_data({kFamily, "id"}).substr(0, alias_data({kFamily, "id"}).size() - 2),
         kProgramFiles, false},
        {"a symbolic link's tag", alias_data({kFamily, "id", kTarget}, 0xA000000C), kProgramFiles, false},
        {"version 2", alias_data({kFamily, "id", kTarget}, 0x8000001B, 2), kProgramFiles, false},
        {"data cut short", trusted.substr(0, trusted.size() - 10), kProgramFiles, false},
        {"eleven bytes", trusted.substr(0, 11), kProgramFiles, false},
        {"nothing", "", kProgramFiles, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(alias_is_trusted(c.data, c.program_files), c.trusted) << c.name;
}

// Without elevation the alias needs only to exist, even as an entry that can't be followed. A PATH
// match must be a regular file. PATH is split at semicolons, pieces lose outer spaces and quotes,
// and relative or empty pieces are passed over even where a matching file exists.
TEST(WingetLocate, NotElevatedUsesTheLocalAliasThenThePath) {
    const std::string in_path = "C:\\Tools\\winget.exe";
    const struct {
        std::string_view name;
        std::optional<std::string> local;
        std::string path;
        std::set<std::string, std::less<>> files;
        std::set<std::string, std::less<>> entries;
        std::optional<std::string> found;
    } cases[] = {
        {"the alias as a file",
         std::string(kLocal),
         "C:\\Tools",
         {std::string(kAlias), in_path},
         {},
         std::string(kAlias)},
        {"the alias as an entry only",
         std::string(kLocal),
         "C:\\Tools",
         {in_path},
         {std::string(kAlias)},
         std::string(kAlias)},
        {"no alias: the PATH", std::string(kLocal), "C:\\Tools", {in_path}, {}, in_path},
        {"LOCALAPPDATA unset", std::nullopt, "C:\\Tools", {std::string(kAlias), in_path}, {}, in_path},
        {"LOCALAPPDATA relative",
         std::string("AppData\\Local"),
         "C:\\Tools",
         {"AppData\\Local\\Microsoft\\WindowsApps\\winget.exe", in_path},
         {},
         in_path},
        {"quoted piece", std::nullopt, " \"C:\\Tools\" ", {in_path}, {}, in_path},
        {"relative and empty pieces skipped",
         std::nullopt,
         ".;;Tools;C:\\Tools",
         {".\\winget.exe", "Tools\\winget.exe", in_path},
         {},
         in_path},
        {"a PATH entry that exists only as itself", std::nullopt, "C:\\Tools", {}, {in_path}, std::nullopt},
        {"first match wins",
         std::nullopt,
         "C:\\A;C:\\Tools",
         {"C:\\A\\winget.exe", in_path},
         {},
         std::string("C:\\A\\winget.exe")},
        {"nothing", std::nullopt, "", {}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        FakeHost host;
        // FakeHost sets this variable by default, so it has to go before the cases with no local
        // folder can mean unset.
        host.env.erase("LOCALAPPDATA");
        if (c.local) host.env["LOCALAPPDATA"] = *c.local;
        host.env["PATH"] = c.path;
        host.files = c.files;
        host.entries = c.entries;
        EXPECT_EQ(find_winget(host), c.found) << c.name;
        // The default host does hold reparse data for the alias, so a count of zero shows that the
        // check isn't made for a user without elevation.
        EXPECT_EQ(host.reparse_reads, 0) << c.name;
    }
    ASSERT_NE(LogRecorder::instance(), nullptr);
    EXPECT_TRUE(warnings().empty());
}

// Elevation changes the rule: the alias counts only if its reparse data passes, and PATH isn't a
// fallback. The first host lists no files or entries at all, so the answer rests on the reparse
// data.
TEST(WingetLocate, ElevatedAcceptsOnlyTheTrustedAlias) {
    ASSERT_NE(LogRecorder::instance(), nullptr);
    warnings();
    FakeHost trusted;
    trusted.admin = true;
    EXPECT_EQ(find_winget(trusted), std::string(kAlias));
    EXPECT_TRUE(warnings().empty());

    FakeHost path_only;
    path_only.admin = true;
    // The alias still exists as a file below, and PATH leads to another winget.exe. Without
    // reparse data neither is taken, and exactly one warning is logged.
    path_only.reparse.clear();
    path_only.env["PATH"] = "C:\\Tools";
    path_only.files = {"C:\\Tools\\winget.exe", std::string(kAlias)};
    EXPECT_EQ(find_winget(path_only), std::nullopt);
    EXPECT_EQ(warnings(), std::vector<std::string>{std::string(kWarning)});

    FakeHost no_program_files;
    no_program_files.admin = true;
    // The alias data is still good, but without the Program Files folder there is nothing to
    // compare its target with, so the result is the same refusal and warning.
    no_program_files.folders.erase("{905E63B6-C1BF-494E-B29C-65B732D3D21A}");
    EXPECT_EQ(find_winget(no_program_files), std::nullopt);
    EXPECT_EQ(warnings(), std::vector<std::string>{std::string(kWarning)});
}

// A process service that records the command and answers as told.
class FakeProcesses : public system::proc::ProcessRunner {
public:
    // The default is a successful run with no output, enough for tests that look only at the
    // recorded commands.
    Result<CapturedOutput, RunError> answer = CapturedOutput{};
    std::vector<Cmd> commands;

    Result<CapturedOutput, RunError> run_capture(const Cmd& cmd) override {
        // Recorded before the answer is given, so a run that is told to fail still counts as an
        // attempted start.
        commands.push_back(cmd);
        return answer;
    }
    // This call and run_simple fail on purpose: a runner that used either in place of run_capture
    // would no longer give the expected results.
    Result<CapturedOutput, RunError> run_with_timeout(const Cmd&, const system::proc::OutputSink&) override {
        return fail(RunError{IoError::make(IoErrorKind::Uncategorized, "not used")});
    }
    Result<void> run_simple(const Cmd&) override {
        return fail(IoError::make(IoErrorKind::Uncategorized, "x"));
    }
};

// Standard output comes first and the error text follows with nothing between them. The code
// 0x8A150014 arrives as the negative 32-bit number -1978335212 and must come back as 2316632084.
// OS error 2 gets its own short text, while error 5 keeps the system's message with the number
// added. A run stopped by the time limit loses its partial output.
TEST(WingetRun, CodesAndTextsOfARun) {
    const struct {
        std::string_view name;
        Result<CapturedOutput, RunError> answer;
        WingetOutput output;
    } cases[] = {
        {"output then error, no line break", CapturedOutput{"out", "err", 0, false}, {0, "outerr"}},
        {"winget's own code stays positive",
         CapturedOutput{"", "", static_cast<std::int32_t>(0x8A150014), false},
         {2316632084, ""}},
        {"UTF-8 as it is", CapturedOutput{"Versão", "", 0, false}, {0, "Versão"}},
        {"not UTF-8: the ANSI code page",
         CapturedOutput{"Vers\xE3o", "\xE9", 1, false},
         {1, "Versão"
             "é"}},
        {"missing program",
         fail(RunError{IoError::from_os(2, "The system cannot find the file specified.")}),
         {kNotStarted, "winget not found"}},
        {"other start failure",
         fail(RunError{IoError::from_os(5, "Access is denied.")}),
         {kNotStarted, "Access is denied. (os error 5)"}},
        {"time limit", fail(RunError{system::proc::TimedOut{"partial", ""}}), {kTimedOut, "timed out"}},
        {"output past the limit", CapturedOutput{"start", "", 0, false, true}, {0, "start", true}},
    };
    ASSERT_NE(LogRecorder::instance(), nullptr);
    // Clears the recorder once; after that, each pass of the loop empties it through its own
    // comparison.
    warnings();
    for (const auto& c : cases) {
        auto processes = std::make_shared<FakeProcesses>();
        processes->answer = c.answer;
        ProcessWingetRunner runner(std::string(kAlias), processes, std::make_shared<FakeHost>());
        EXPECT_EQ(runner.run_winget({"--version"}, 30), c.output) << c.name;
        const std::vector<std::string> timed_out{
            "winget --version didn't finish within its 30-second limit and was stopped"};
        // The number is 8 x 1024 x 1024. The warning follows the cut flag in the answer, not the
        // size of the text, which is five bytes in this case.
        const std::vector<std::string> cut{
            "winget --version wrote more than 8388608 bytes; the rest was dropped"};
        // A program that couldn't be started logs nothing here: the failure is told only by the
        // code and text of the result.
        EXPECT_EQ(warnings(), c.output.code == kTimedOut ? timed_out
                              : c.output.cut             ? cut
                                                         : std::vector<std::string>{})
            << c.name;
    }
}

// The logged command holds the full argument list joined by spaces, and the limit is the one given
// to this call, not a fixed number.
TEST(WingetRun, ATimedOutRunIsLoggedWithItsCommandAndLimit) {
    ASSERT_NE(LogRecorder::instance(), nullptr);
    warnings();
    auto processes = std::make_shared<FakeProcesses>();
    processes->answer = fail(RunError{system::proc::TimedOut{"", ""}});
    ProcessWingetRunner runner(std::string(kAlias), processes, std::make_shared<FakeHost>());
    runner.run_winget({"upgrade", "--accept-source-agreements", "--disable-interactivity"}, 240);
    EXPECT_EQ(warnings(),
              std::vector<std::string>{"winget upgrade --accept-source-agreements "
                                       "--disable-interactivity didn't finish within its 240-second "
                                       "limit and was stopped"});
}

TEST(WingetRun, CommandLineEnvironmentAndTimeLimit) {
    auto processes = std::make_shared<FakeProcesses>();
    auto host = std::make_shared<FakeHost>();
    ProcessWingetRunner runner(std::string(kAlias), processes, host);
    runner.run_winget({"upgrade", "--id", "a b"}, 240);
    // Set to an empty string, the variable still exists. The runner must look at its presence, not
    // its value, and must ask the host again for each run, since this change comes after the first
    // one.
    host->env["NO_COLOR"] = "";
    runner.run_winget({"list"}, 30);
    // An assertion that stops the test, because the lines below index both commands.
    ASSERT_EQ(processes->commands.size(), 2u);
    const Cmd& first = processes->commands[0];
    EXPECT_EQ(first.program, kAlias);
    // The argument with a space stays one element; the runner doesn't join or quote the list it
    // passes on.
    EXPECT_EQ(first.args, (std::vector<std::string>{"upgrade", "--id", "a b"}));
    EXPECT_EQ(first.env, (std::vector<system::proc::EnvPair>{{"NO_COLOR", "1"}}));
    ASSERT_TRUE(first.timeout);
    EXPECT_EQ(first.timeout->seconds, 240u);
    EXPECT_EQ(first.output_limit, kOutputLimit);
    EXPECT_TRUE(processes->commands[1].env.empty()) << "an existing NO_COLOR is inherited as it is";
}

// The alias is checked once when located and again before each elevated start, because it can
// change between the two. Both ways of refusing give the same result as a missing program.
TEST(WingetRun, NothingStartsWithoutAPathOrWhenTheAliasNoLongerPasses) {
    auto processes = std::make_shared<FakeProcesses>();
    auto host = std::make_shared<FakeHost>();
    EXPECT_EQ(ProcessWingetRunner(std::nullopt, processes, host).run_winget({"--version"}, 30),
              (WingetOutput{kNotStarted, "winget not found"}));

    host->admin = true;
    ProcessWingetRunner elevated(find_winget(*host), processes, host);
    EXPECT_EQ(elevated.run_winget({"--version"}, 30).code, 0);
    EXPECT_EQ(host->reparse_reads, 2) << "checked when located and again before the start";
    // The family name still fits, but the target now lies outside WindowsApps. The runner keeps
    // the path it located earlier, so only the second check can notice.
    host->reparse[std::string(kAlias)] = alias_data({kFamily, "id", "C:\\Users\\Bob\\evil\\winget.exe"});
    EXPECT_EQ(elevated.run_winget({"--version"}, 30), (WingetOutput{kNotStarted, "winget not found"}));
    // Just the run that returned code 0 got as far as the process service; the one without a path
    // and the one after the change did not.
    EXPECT_EQ(processes->commands.size(), 1u);
}

TEST(WingetPlatform, PlainFilesHaveNoReparseData) {
    testing::TempFolder folder;
    const std::string file = folder.file("winget.exe");
    // Opening for writing is what creates the file; the checks below need it to exist.
    ASSERT_TRUE(platform::open_link_itself(file, platform::OpenFor::Write).ok());
    EXPECT_TRUE(platform::is_regular_file(file));
    EXPECT_FALSE(platform::is_regular_file(folder.path()));
    EXPECT_FALSE(platform::is_regular_file(folder.file("missing.exe")));
    // A plain file and a missing one give the same nullopt, so a caller can't tell them apart by
    // this call.
    EXPECT_EQ(platform::read_reparse_data(file), std::nullopt);
    EXPECT_EQ(platform::read_reparse_data(folder.file("missing.exe")), std::nullopt);
}

#ifndef _WIN32
// The simulated PC's winget prints each name on its row's one line, as a console table must, so a
// name holding a line break or other control characters keeps its row and every row after it.
TEST(WingetSimulated, NamesWithControlCharactersKeepTheirRowsAndTheRowsAfterThem) {
    const testing::TempFolder folder;
    platform::sim::read_state([](const base::pyjson::JsonObject&) {});
    ASSERT_TRUE(platform::sim::change_state([](base::pyjson::JsonObject& state) {
        base::pyjson::JsonObject& apps = platform::sim::section(state, "apps");
        // Starts from the default section, so that fields other than the two lists set below keep
        // usable values.
        apps = platform::sim::default_section("apps");
        // In a raw string the escapes stay as written, and the JSON reader turns them into real
        // control characters. Each id has version 1.0 here and 2.0 in the catalog, so each one is
        // due for an update.
        apps.set("installed", *base::pyjson::loads(R"([
            {"name": "First\nSecond\r\nThird", "id": "A.Broken", "version": "1.0", "source": "winget"},
            {"name": "Tab\there\u001b[31m", "id": "B.Escape", "version": "1.0", "source": "winget"},
            {"name": "Later", "id": "C.Later", "version": "1.0", "source": "winget"}])"));
        apps.set("catalog", *base::pyjson::loads(R"([
            {"name": "A", "id": "A.Broken", "version": "2.0"},
            {"name": "B", "id": "B.Escape", "version": "2.0"},
            {"name": "C", "id": "C.Later", "version": "2.0"}])"));
        return true;
    }));
    const auto runner = make_runner(system::proc::make_platform_runner());
    const Listing updates = list_upgrades(*runner);
    ASSERT_TRUE(updates.ok()) << i18n::render(updates.error().text, i18n::Lang::En);
    // Each control character becomes one space: CR LF gives two, and the escape character gives
    // one and leaves [31m as plain text. The names come from the installed list, not from the
    // catalog's A, B and C.
    EXPECT_EQ(updates->rows,
              (std::vector<UpdateRow>{{"First Second  Third", "A.Broken", "1.0", "2.0", "winget"},
                                      {"Tab here [31m", "B.Escape", "1.0", "2.0", "winget"},
                                      {"Later", "C.Later", "1.0", "2.0", "winget"}}));
}
#endif

} // namespace
} // namespace kes::winget

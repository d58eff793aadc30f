/*
 * Checks how winget is asked to install, update and list apps, and how its exit codes and text
 * turn into results and user messages, without starting a real process. Tests that run a command
 * hand a fake runner a queue of outputs, call the command, then compare both the result and the
 * recorded calls, so argument order, time limit and number of runs are fixed too. The remaining
 * tests feed codes or text straight to the functions that interpret them. Messages are compared as
 * rendered English, and two tests also require a differing Portuguese rendering. Nothing is shared
 * between tests except constant tables and small helpers.
 */
#include "winget/commands.h"

#include <gtest/gtest.h>

#include <deque>

#include "i18n/msg.h"

namespace kes::winget {
namespace {

using i18n::Lang;

// One recorded request. Equality compares the arguments in order as well as the limit, so a
// reordered flag fails a test just as a missing one does.
struct Call {
    std::vector<std::string> args;
    std::uint32_t seconds;
    friend bool operator==(const Call&, const Call&) = default;
};

// Answers each run with the next scripted output and records what it was asked.
class ScriptedRunner : public WingetRunner {
public:
    // Takes the queue by value, so a case table can stay const and each loop pass starts with a
    // fresh copy of its answers.
    explicit ScriptedRunner(std::deque<WingetOutput> answers) : answers_(std::move(answers)) {}

    WingetOutput run_winget(const std::vector<std::string>& args, std::uint32_t seconds) override {
        // Recorded before the queue is checked, so a run beyond the script still counts and shows
        // up in the number of calls.
        calls.push_back({args, seconds});
        // An unplanned extra run gets an ordinary "not started" result; calling front() on an
        // empty deque would be undefined behaviour.
        if (answers_.empty()) return {kNotStarted, "no more answers"};
        WingetOutput next = answers_.front();
        answers_.pop_front();
        return next;
    }

    // Public so that tests can compare it directly. Its size is the number of runs, which is how
    // the tests tell a retry from a single attempt.
    std::vector<Call> calls;

private:
    std::deque<WingetOutput> answers_;
};

std::string english(const std::optional<i18n::Msg>& msg) {
    return msg ? i18n::render(*msg, Lang::En) : "<none>";
}

// Two rows, of which just Git has an available version. In the Zoom row that column is blank, yet
// "winget" still starts at offset 35 under Source, so the row can't be read by counting words. Its
// version also starts one place to the right of its heading, at 16 instead of 15. A full listing
// expects both rows, an update listing expects Git alone.
const std::string kTable = "Name  Id       Version  Available  Source\r\n"
                           "------------------------------------------\r\n"
                           "Git   Git.Git  2.42.0   2.43.0     winget\r\n"
                           "Zoom  Zoom.Zm   5.16.0             winget\r\n";

// The 39 codes with their messages, as the user reads them.
const struct {
    // 64 bits wide so that large codes stay positive beside the negative ones: 0x8A150014 is
    // 2316632084 here, while a signed 32-bit value would make it negative and it would no longer
    // compare equal.
    std::int64_t code;
    std::string_view message;
} kCodeTable[] = {
    {-2, "It took too long, so we stopped waiting."},
    {-1, "Windows' app installer isn't available."},
    {0x8A150014, "Couldn't find it in Windows' app catalog."},
    {0x8A15002B, "No newer version for this PC."},
    {0x8A15004F, "No newer version for this PC."},
    {0x8A150061, "It's already installed."},
    {0x8A150005, "It was cancelled."},
    {0x8A15006A, "It was cancelled."},
    {0x8A150008, "The download didn't work. Check your internet and try again."},
    {0x8A150086, "The download didn't work. Check your internet and try again."},
    {0x8A150010, "This app doesn't support this PC."},
    {0x8A150019, "Windows said no permission. Try reopening this app as administrator."},
    {0x8A15003A, "Blocked by your organization's settings."},
    {0x8A150056,
     "This app's installer won't run as administrator. Open this app normally (not as administrator) "
     "and try again."},
    {0x8A15007D,
     "This app's installer won't run as administrator. Open this app normally (not as administrator) "
     "and try again."},
    {0x8A15008E, "This app can't be updated this way. Update it from inside the app."},
    {0x8A150101, "The app is open. Close it and try again."},
    {0x8A150102, "Another installation is running. Try again when it's done."},
    {0x8A150103, "A file it needs is in use. Close the app and try again."},
    {0x8A150104, "Something the app needs is missing."},
    {0x8A150105, "Not enough free disk space."},
    {0x8A150106, "Not enough free memory."},
    {0x8A150107, "No internet connection."},
    {0x8A150108, "The app's maker says to contact their support."},
    {0x8A15010A, "Restart your PC first, then try again."},
    {0x8A15010B, "Your PC is restarting to finish."},
    {0x8A15010C, "It was cancelled."},
    {0x8A15010D, "It's already installed."},
    {0x8A15010E, "A newer version is already installed."},
    {0x8A15010F, "Blocked by your organization's settings."},
    {0x8A150110, "Something the app needs couldn't be installed."},
    {0x8A150111, "The app is open. Close it and try again."},
    {0x8A150113, "This app doesn't support this PC."},
    {0x8A150114, "This app can't be updated this way. Update it from inside the app."},
    {0x80072EE7, "No internet connection."},
    {0x80072EFD, "No internet connection."},
    {0x80072EE2, "The connection timed out. Check your internet."},
    {0x800704C7, "It was cancelled."},
    {0x80070005, "Windows said no permission. Try reopening this app as administrator."},
};

TEST(WingetCodes, EveryCodeHasItsMessageInBothLanguages) {
    for (const auto& entry : kCodeTable) {
        // An assertion, so the first wrong entry ends the test; the code is printed in hex to
        // match the table.
        ASSERT_EQ(code_message(entry.code), entry.message) << std::hex << entry.code;
        const i18n::Msg msg = i18n::Msg::text(std::string(entry.message));
        // A rendering equal to the English text counts as a missing translation, so a new message
        // needs a Portuguese text that really differs.
        EXPECT_NE(i18n::render(msg, Lang::PtBr), entry.message) << "no Portuguese text: " << entry.message;
    }
    // Codes that must have no message of their own. Two of them still matter elsewhere: 0x8A150109
    // is a success that needs a restart, and 0x8A150002 leads to a retry. Giving either a table
    // message would blur that split. -3 lies just past the two negative codes that do have one.
    for (std::int64_t code : {0LL, 1LL, 0x8A150109LL, 0x8A150002LL, 0x8A15FFFFLL, -3LL})
        EXPECT_EQ(code_message(code), std::nullopt) << std::hex << code;
}

// The order of the checks matters as much as the phrases. For an update, a known failure code wins
// over text: 0x8A150107 with "No applicable update found." still fails. With code 1, the same kind
// of phrase means success. For an install, "already installed" wins over "cancelled" when both
// appear. Matching ignores case and, in Portuguese, accents, and it must survive bytes that aren't
// UTF-8. Short words need whole-word matches: "rede" means a network failure, "redes" doesn't.
TEST(WingetOutcome, ExitCodeAndTextGiveTheOutcome) {
    const struct {
        std::string_view name;
        WingetOutput output;
        // Changes the meaning of one and the same code: 0x8A15002B gives "Already up to date." for
        // an update and "Already installed." for an install, both successes, although the code
        // table words it as "No newer version for this PC."
        bool is_update;
        bool succeeded;
        std::string_view message;
    } cases[] = {
        {"restart to finish, update", {0x8A150109, ""}, true, true, "Restart your PC to finish."},
        {"restart to finish, install", {0x8A150109, ""}, false, true, "Restart your PC to finish."},
        {"done", {0, "Successfully installed"}, true, true, "<none>"},
        {"update not applicable", {0x8A15002B, ""}, true, true, "Already up to date."},
        {"no applicable upgrade", {0x8A15004F, ""}, true, true, "Already up to date."},
        {"update with a known code fails even with a phrase",
         {0x8A150107, "No applicable update found."},
         true,
         false,
         "No internet connection."},
        {"accented capitalised Portuguese phrase",
         {1, "NENHUMA ATUALIZAÇÃO APLICÁVEL ENCONTRADA."},
         true,
         true,
         "Already up to date."},
        {"unaccented Portuguese phrase",
         {1, "nenhuma versao mais recente"},
         true,
         true,
         "Already up to date."},
        {"update, unknown code, no phrase",
         {1603, "Installer failed"},
         true,
         false,
         "The app's installer stopped with an error."},
        {"install already installed by code", {0x8A150061, ""}, false, true, "Already installed."},
        {"install already installed 0x8A15010D", {0x8A15010D, ""}, false, true, "Already installed."},
        {"install of an up-to-date package", {0x8A15002B, ""}, false, true, "Already installed."},
        {"install with a table code", {0x8A150107, ""}, false, false, "No internet connection."},
        {"install phrase in Portuguese", {1, "Já está instalado."}, false, true, "Already installed."},
        {"install phrase, cancelled install",
         {1, "Versão já instalada. Instalação cancelada."},
         false,
         true,
         "Already installed."},
        {"install access is denied, any case",
         {5, "ACCESS IS DENIED"},
         false,
         false,
         "Windows said no permission. Try reopening this app as administrator."},
        {"install, acesso negado",
         {5, "Acesso negado."},
         false,
         false,
         "Windows said no permission. Try reopening this app as administrator."},
        {"install, no phrase",
         {1603, "Installer failed with exit code: 1603"},
         false,
         false,
         "The app's installer stopped with an error."},
        {"network words", {1, "A rede não está disponível"}, false, false, "No internet connection."},
        {"rede only as a whole word",
         {1, "redes sociais"},
         false,
         false,
         "The app's installer stopped with an error."},
        {"conexao", {1, "Falha na CONEXÃO"}, false, false, "No internet connection."},
        {"network error code in the text", {1, "error 0x80072EE7"}, false, false, "No internet connection."},
        {"cancel", {1, "Operation cancelled by user"}, false, false, "It was cancelled."},
        {"no newer version as a failure text",
         {1, "No newer package versions are available"},
         false,
         false,
         "No newer version for this PC."},
        {"not started",
         {kNotStarted, "winget not found"},
         false,
         false,
         "Windows' app installer isn't available."},
        {"timed out", {kTimedOut, "timed out"}, true, false, "It took too long, so we stopped waiting."},
        {"bytes that are not UTF-8",
         {1, "falha \xE7\xE3o \xFF administrador"},
         false,
         false,
         "Windows said no permission. Try reopening this app as administrator."},
    };
    for (const auto& c : cases) {
        const InstallOutcome outcome = install_outcome(c.output, c.is_update);
        EXPECT_EQ(outcome.succeeded, c.succeeded) << c.name;
        // The exit code is passed on unchanged even when the outcome is a success, so a caller can
        // still see that 0x8A150109 was behind it.
        EXPECT_EQ(outcome.code, c.output.code) << c.name;
        EXPECT_EQ(english(outcome.message), c.message) << c.name;
    }
}

// These four texts come from outcomes and aren't in the code table, so the table's translation
// check doesn't cover them. A new note of this kind has to be added here by hand.
TEST(WingetOutcome, NotesHaveTheirPortugueseText) {
    for (std::string_view note : {"Restart your PC to finish.", "Already up to date.", "Already installed.",
                                  "The app's installer stopped with an error."}) {
        EXPECT_NE(i18n::render(i18n::Msg::text(std::string(note)), Lang::PtBr), note) << note;
    }
}

// Fixes the exact command lines. An empty source for an update becomes "winget", while a given one
// such as "msstore" is passed through. The source comes before the agreement flags for an install
// but last for an update, and the comparison is sensitive to that. The limit is 2700 seconds, or
// 45 minutes.
TEST(WingetCommands, InstallAndUpgradeArguments) {
    ScriptedRunner runner({{0, ""}, {0, ""}, {0, ""}});
    EXPECT_TRUE(install(runner, "Mozilla.Firefox").succeeded);
    EXPECT_TRUE(upgrade(runner, "Git.Git", "").succeeded);
    EXPECT_TRUE(upgrade(runner, "Spotify.Spotify", "msstore").succeeded);
    const std::vector<Call> expected{
        {{"install", "--id", "Mozilla.Firefox", "--exact", "--silent", "--source", "winget",
          "--accept-package-agreements", "--accept-source-agreements", "--disable-interactivity"},
         2700},
        {{"upgrade", "--id", "Git.Git", "--exact", "--silent", "--accept-package-agreements",
          "--accept-source-agreements", "--disable-interactivity", "--source", "winget"},
         2700},
        {{"upgrade", "--id", "Spotify.Spotify", "--exact", "--silent", "--accept-package-agreements",
          "--accept-source-agreements", "--disable-interactivity", "--source", "msstore"},
         2700},
    };
    EXPECT_EQ(runner.calls, expected);
}

// A winget older than 1.4 rejects "--disable-interactivity"; installs and updates then ask once more
// without it, and only then.
TEST(WingetCommands, InstallAndUpgradeRetryOnceWithoutARejectedArgument) {
    // Carries both signs of a rejection, the code and the wording. The Portuguese case below has
    // exit code 1, so there the wording alone must trigger the retry.
    const WingetOutput rejected{0x8A150002, "Argument name was not recognized for the current command: "
                                            "'--disable-interactivity'\r\n"};
    const struct {
        std::string_view name;
        bool update;
        std::deque<WingetOutput> answers;
        // Expected number of runs. Two rejections still give 2, which shows that the retry is not
        // itself retried; a failure such as "boom" gives 1, because repeating an install that
        // failed for another reason is not wanted.
        std::size_t runs;
        bool succeeded;
        std::string message;
    } cases[] = {
        {"install, rejected then done", false, {rejected, {0, ""}}, 2, true, "<none>"},
        {"update, rejected then done", true, {rejected, {0, ""}}, 2, true, "<none>"},
        {"rejected in Portuguese words",
         true,
         {{1, "Argumento n\u00e3o reconhecido"}, {0, ""}},
         2,
         true,
         "<none>"},
        {"rejected twice",
         false,
         {rejected, rejected},
         2,
         false,
         "The app's installer stopped with an error."},
        {"the retry fails its own way",
         true,
         {rejected, {0x8A150107, ""}},
         2,
         false,
         "No internet connection."},
        {"a failure without a rejection",
         false,
         {{1, "boom"}},
         1,
         false,
         "The app's installer stopped with an error."},
        {"success at once", true, {{0, ""}}, 1, true, "<none>"},
    };
    for (const auto& c : cases) {
        // Adds the case name to each failure in this pass, since the checks below don't print it
        // themselves.
        SCOPED_TRACE(c.name);
        ScriptedRunner runner(c.answers);
        const InstallOutcome outcome = c.update ? upgrade(runner, "Git.Git", "") : install(runner, "Git.Git");
        EXPECT_EQ(outcome.succeeded, c.succeeded);
        EXPECT_EQ(english(outcome.message), c.message);
        // Must be an assertion: the lines below index the first and second call, which would be
        // out of bounds if a run were missing.
        ASSERT_EQ(runner.calls.size(), c.runs);
        if (c.runs < 2) continue;
        // The expected retry is built from the first call, so it must be the same command minus
        // one flag, with the order and the 2700 second limit kept. Both commands have 10
        // arguments, which leaves 9.
        std::vector<std::string> without = runner.calls[0].args;
        std::erase(without, "--disable-interactivity");
        EXPECT_EQ(runner.calls[1], (Call{without, 2700}));
        EXPECT_EQ(without.size(), 9u);
    }
}

// An identifier or source is refused if it is empty, starts with "-" or "/", or contains a double
// quote or a control character, including U+0085, which takes two bytes in UTF-8. The accepted
// list marks the other side of the rule: "a-b /c" passes because a dash or slash matters just at
// the start, and spaces, braces, backslashes, plus signs and Chinese text are allowed.
TEST(WingetCommands, TextsThatCouldActAsOptionsAreRefusedBeforeStarting) {
    for (std::string_view bad : {"", "-h", "--source", "/x", "a\"b", "a\tb", "a\nb", "a\x7f", "a\u0085b"}) {
        EXPECT_FALSE(is_safe_argument(bad)) << bad;
        // Has no answers, so any run would also end in failure. The failed results alone therefore
        // prove little; the empty call list at the end of the loop shows that the refusal came
        // before a run.
        ScriptedRunner runner({});
        const InstallOutcome update = upgrade(runner, bad, "winget");
        EXPECT_FALSE(update.succeeded);
        EXPECT_EQ(english(update.message),
                  "This app can't be updated this way. Update it from inside the app.");
        // An empty source is valid and means "winget", so for the empty entry "-x" is used to keep
        // this a refusal of the source.
        EXPECT_FALSE(upgrade(runner, "Git.Git", bad.empty() ? "-x" : bad).succeeded);
        EXPECT_FALSE(install(runner, bad).succeeded);
        EXPECT_TRUE(runner.calls.empty()) << bad;
    }
    for (std::string_view good : {"Git.Git", "Microsoft.VCRedist.2015+.x64", "{B2FE1952}_Display.Driver",
                                  "ARP\\Machine\\X64\\Steam", "网易.云音乐", "a-b /c"})
        EXPECT_TRUE(is_safe_argument(good)) << good;
}

// A table of that many rows.
std::string table_of(std::size_t rows) {
    // The rows are all identical, so the expected counts also require that a listing keeps
    // duplicates instead of merging them.
    std::string table = "Name  Id       Version  Available  Source\r\n"
                        "------------------------------------------\r\n";
    for (std::size_t i = 0; i < rows; ++i)
        table += "Git   Git.Git  2.42.0   2.43.0     winget\r\n";
    return table;
}

// A listing is retried once, without the interactivity flag, when the code is 0x8A150002, even
// with empty text, or when the words say so. "argument" alone isn't enough, nor is "argumento não
// foi reconhecido", where the phrase is split. Exit code 0 without a table, or a text saying there
// is nothing to list, is an empty success and not an error. A failure on the retry is worded like
// a command failure, so a timeout reads differently in the first and second run.
TEST(WingetListing, RetriesOnlyWhenAnArgumentWasRejected) {
    constexpr std::string_view kTooLong =
        "Windows' app installer's list was too long to read, so it wasn't used.";
    const std::vector<std::string> first{"list", "--accept-source-agreements", "--disable-interactivity"};
    const std::vector<std::string> retry{"list", "--accept-source-agreements"};
    const struct {
        std::string_view name;
        std::deque<WingetOutput> answers;
        std::size_t runs;
        // Checked just for cases whose expected error is empty.
        std::size_t rows;
        // Has three meanings: an empty string expects a table with rows, "<empty>" expects success
        // with no rows, and anything else is the exact English error text.
        std::string_view error;
        bool timed_out = false; // the error says the package manager ran past its limit
        // Set when there are more rows than kMostListedRows: one extra row keeps the first
        // kMostListedRows and sets the flag, while exactly that many leaves it false. Output cut
        // at its limit is treated more strictly, as an error with no rows, even if the table in it
        // looks complete.
        bool rest_unread = false;
    } cases[] = {
        {"rows at once", {{0, kTable}}, 1, 2, ""},
        {"rejected by code", {{0x8A150002, "Argument name was not recognized"}, {0, kTable}}, 2, 2, ""},
        {"rejected in words, any case",
         {{1, "ARGUMENT name was NOT RECOGNIZED: '--disable-interactivity'"}, {0, kTable}},
         2,
         2,
         ""},
        {"rejected in Portuguese",
         {{1, "Argumento NÃO RECONHECIDO: '--disable-interactivity'"}, {0, kTable}},
         2,
         2,
         ""},
        {"both words needed together",
         {{1, "O argumento não foi reconhecido"}},
         1,
         0,
         "Windows' app installer didn't answer as expected."},
        {"argumento inválido", {{1, "Argumento inválido"}, {0, kTable}}, 2, 2, ""},
        {"argument alone is no rejection",
         {{1, "argument"}},
         1,
         0,
         "Windows' app installer didn't answer as expected."},
        {"nothing installed",
         {{0x8A150014, "No installed package found matching input criteria."}},
         1,
         0,
         "<empty>"},
        {"no table and exit code 0", {{0, "Nothing here"}}, 1, 0, "<empty>"},
        {"nothing to upgrade in Portuguese", {{7, "Nenhuma atualização disponível."}}, 1, 0, "<empty>"},
        {"first run not started",
         {{kNotStarted, "winget not found"}},
         1,
         0,
         "Windows' app installer isn't available on this PC."},
        {"first run timed out",
         {{kTimedOut, "timed out"}},
         1,
         0,
         "Windows' app installer took too long to answer. Please try again.",
         true},
        {"retry timed out",
         {{0x8A150002, ""}, {kTimedOut, "timed out"}},
         2,
         0,
         "It took too long, so we stopped waiting.",
         true},
        {"retry gives a network failure",
         {{0x8A150002, ""}, {1, "Network down"}},
         2,
         0,
         "No internet connection."},
        {"unexpected answer", {{0x1234, "???"}}, 1, 0, "Windows' app installer didn't answer as expected."},
        {"cut at the output limit", {{0, kTable, true}}, 1, 0, kTooLong},
        {"retry cut at the output limit", {{0x8A150002, ""}, {0, kTable, true}}, 2, 0, kTooLong},
        {"as many rows as a listing gives", {{0, table_of(kMostListedRows)}}, 1, kMostListedRows, ""},
        {"one row more than a listing gives",
         {{0, table_of(kMostListedRows + 1)}},
         1,
         kMostListedRows,
         "",
         false,
         true},
        {"retry with more rows than a listing gives",
         {{0x8A150002, ""}, {0, table_of(kMostListedRows + 5)}},
         2,
         kMostListedRows,
         "",
         false,
         true},
    };
    for (const auto& c : cases) {
        ScriptedRunner runner(c.answers);
        const Listing listing = list_upgrades_run(runner, "list");
        // Stops here on a wrong count, because the calls are indexed next.
        ASSERT_EQ(runner.calls.size(), c.runs) << c.name;
        // Even when a retry follows, the first run has to include the flag. Each run gets its own
        // full limit of 240 seconds.
        EXPECT_EQ(runner.calls[0], (Call{first, 240})) << c.name;
        if (c.runs == 2) {
            EXPECT_EQ(runner.calls[1], (Call{retry, 240})) << c.name;
        }
        if (c.error.empty()) {
            ASSERT_TRUE(listing.ok()) << c.name;
            EXPECT_EQ(listing->rows.size(), c.rows) << c.name;
            EXPECT_EQ(listing->rest_unread, c.rest_unread) << c.name;
        } else if (c.error == "<empty>") {
            ASSERT_TRUE(listing.ok()) << c.name;
            EXPECT_TRUE(listing->rows.empty()) << c.name;
            EXPECT_FALSE(listing->rest_unread) << c.name;
        } else {
            // Asserted before the error is read, since a successful listing has none to look at.
            ASSERT_FALSE(listing.ok()) << c.name;
            EXPECT_EQ(i18n::render(listing.error().text, Lang::En), c.error) << c.name;
            EXPECT_EQ(listing.error().timed_out, c.timed_out) << c.name;
        }
    }
}

// Uses the same table that gives two rows in the plain listing. Here Zoom is dropped for its blank
// available version, and the command sent is "upgrade" instead of "list".
TEST(WingetListing, UpdatesKeepOnlyRowsWithAnAvailableVersion) {
    ScriptedRunner runner({{0, kTable}});
    const Listing updates = list_upgrades(runner);
    ASSERT_TRUE(updates.ok());
    EXPECT_EQ(updates->rows, (std::vector<UpdateRow>{{"Git", "Git.Git", "2.42.0", "2.43.0", "winget"}}));
    EXPECT_EQ(runner.calls[0].args[0], "upgrade");

    // Without an Available column no row can be an update, so the result is a successful empty
    // list and not a parse error. This table also ends its lines with a bare line feed, unlike the
    // others.
    ScriptedRunner four_columns({{0, "Name  Id       Version  Source\n"
                                     "------------------------------\n"
                                     "Git   Git.Git  2.42.0   winget\n"}});
    const Listing none = list_upgrades(four_columns);
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->rows.empty());
}

// Both conditions are needed: a good version text with exit code 1 is refused, and so is "v1" with
// exit code 0, because a version needs at least one dot followed by a number.
TEST(WingetVersion, NeedsExitCodeZeroAndAVersionNumber) {
    EXPECT_TRUE(reports_version({0, "v1.7.10861\r\n"}));
    EXPECT_TRUE(reports_version({0, "1.2"}));
    EXPECT_FALSE(reports_version({0, "v1"}));
    EXPECT_FALSE(reports_version({1, "v1.7.10861"}));
    EXPECT_FALSE(reports_version({kNotStarted, "winget not found"}));
}

// The first number with a dotted part wins, and a "v" is kept when it directly touches the digits.
// In "12 34.x 5.6", 12 has no dot and 34 has no digit after its dot, so the answer is "5.6". A
// trailing dot is left out, so "v 1.2." gives "1.2".
TEST(WingetVersion, TheFirstDottedNumberOfAnyLength) {
    // The very long inputs guard against slow or deeply recursive matching. Restarting the search
    // at each digit of a million sevens would take about 500 billion steps, and recursion per
    // character could exhaust the stack. The 400,002 character version must come back whole, not
    // shortened.
    const std::string dots = "1" + std::string(1'000'000, '.');
    std::string parts = "v1";
    for (int i = 0; i < 200'000; ++i)
        parts += ".1";
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"Windows Package Manager v1.7.10861\r\n", "v1.7.10861"},
        {"vv1.2", "v1.2"},
        {"v 1.2.", "1.2"},
        {"12 34.x 5.6", "5.6"},
        {"v1", std::nullopt},
        {std::string(1'000'000, '7'), std::nullopt},
        {dots, std::nullopt},
        {parts, parts},
    };
    // The label is cut to 40 characters so that the long inputs aren't repeated in full there.
    for (const auto& [text, version] : cases)
        EXPECT_EQ(find_version(text), version) << text.substr(0, 40);
}

} // namespace
} // namespace kes::winget

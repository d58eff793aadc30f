/*
 * Runs the Windows repair tools against scripted programs and compares the words, flags and
 * progress they give. sfc_verdict turns the checker's output into an SfcVerdict, and sfc_outcome
 * joins that verdict with DISM's exit code into a message, a tone, a restart flag and details. The
 * later tests drive whole repairs through FakeRepairActions: a test fills scripted.scripts, runs
 * the repair, then reads scripted.ran and the events its ProgressLog gathered. Progress in these
 * runs goes from 1 to 101, and the closing event has an empty text.
 */
#include "repair/repair.h"
#include "repair/system_repair.h"

#include <gtest/gtest.h>

#include "i18n/msg.h"
#include "support/repair_fakes.h"

namespace kes::repair {
namespace {

using testing::FakeRepairActions;
using testing::ProgressLog;
using testing::ScriptedRun;

// The text as a program writes it in UTF-16LE (ASCII and Latin-1 letters only).
std::string utf16(std::string_view latin1_or_utf8) {
    std::string out;
    for (std::size_t i = 0; i < latin1_or_utf8.size(); ++i) {
        unsigned c = static_cast<unsigned char>(latin1_or_utf8[i]);
        // A byte from 0xC0 up opens a two-byte UTF-8 sequence, the form a Latin-1 letter outside
        // ASCII takes. The ++i below consumes the second byte, so the loop does not write it again
        // as a letter of its own.
        if (c >= 0xC0 && i + 1 < latin1_or_utf8.size()) {
            // Five bits of the lead and six of the next byte make the code: "ç" is C3 A7, so (0x03
            // << 6) | 0x27 = 0xE7, written below as E7 00.
            c = ((c & 0x1F) << 6) | (static_cast<unsigned char>(latin1_or_utf8[++i]) & 0x3F);
        }
        out += static_cast<char>(c & 0xFF);
        out += '\0';
    }
    return out;
}

// Some rows give a full sentence and others just a piece of one, because the verdict rests on
// phrases found inside the output. Letter case and accents must not matter: the row in capitals
// with "Ã" and the row spelled "nao encontrou" both read as Clean. Text without a known phrase, or
// no text, is Unclear and not a success.
TEST(SfcVerdict, ReadsEachPhraseInEnglishAndPortugueseWithOrWithoutAccents) {
    const struct {
        const char* text;
        SfcVerdict verdict;
    } cases[] = {
        {"Windows Resource Protection did not find any integrity violations.", SfcVerdict::Clean},
        {"Windows Resource Protection found corrupt files and successfully repaired them.",
         SfcVerdict::Repaired},
        {"Windows Resource Protection found corrupt files but was unable to fix some of them.",
         SfcVerdict::PartlyRepaired},
        {"There is a system repair pending which requires reboot to complete.", SfcVerdict::RepairPending},
        {"Windows Resource Protection could not perform the requested operation.", SfcVerdict::CouldNotRun},
        {"A Prote\u00e7\u00e3o de Recursos do Windows n\u00e3o encontrou nenhuma viola\u00e7\u00e3o de "
         "integridade.",
         SfcVerdict::Clean},
        {"A Protecao de Recursos do Windows nao encontrou nenhuma violacao de integridade.",
         SfcVerdict::Clean},
        {"N\u00c3O ENCONTROU VIOLA\u00c7\u00c3O DE INTEGRIDADE", SfcVerdict::Clean},
        {"encontrou arquivos corrompidos e os reparou com \u00eaxito.", SfcVerdict::Repaired},
        {"encontrou arquivos corrompidos e corrigiu-os com exito.", SfcVerdict::Repaired},
        {"encontrou arquivos corrompidos, mas n\u00e3o conseguiu corrigir alguns deles.",
         SfcVerdict::PartlyRepaired},
        {"encontrou arquivos corrompidos, mas nao pode reparar alguns deles.", SfcVerdict::PartlyRepaired},
        {"H\u00e1 um reparo do sistema pendente que requer reinicializa\u00e7\u00e3o.",
         SfcVerdict::RepairPending},
        {"A Prote\u00e7\u00e3o de Recursos do Windows n\u00e3o p\u00f4de executar a opera\u00e7\u00e3o "
         "solicitada.",
         SfcVerdict::CouldNotRun},
        {"nao pode executar a operacao solicitada", SfcVerdict::CouldNotRun},
        {"Verification 100% complete.", SfcVerdict::Unclear},
        {"", SfcVerdict::Unclear},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(sfc_verdict(c.text), c.verdict);
    }
}

TEST(SfcVerdict, StrayNulsLineBreaksAndSpaceRunsDoNotHideAPhrase) {
    const std::string nul_laced = std::string("did not\0 find any\0 integrity\0 violations", 42);
    EXPECT_EQ(sfc_verdict(nul_laced), SfcVerdict::Clean);
    // A line break, three spaces and a tab stand where the phrase has single spaces. Each run must
    // count as one space, or the phrase is missed.
    EXPECT_EQ(sfc_verdict("Windows Resource Protection did not find\r\nany   integrity\tviolations."),
              SfcVerdict::Clean);
    EXPECT_EQ(sfc_verdict("n\u00e3o encontrou\r\n nenhuma\u00a0viola\u00e7\u00e3o de\n\nintegridade"),
              SfcVerdict::Clean);
    // Undecoded UTF-16 still reads once its zeros are gone.
    EXPECT_EQ(sfc_verdict(utf16("found corrupt files and successfully repaired them.")),
              SfcVerdict::Repaired);
}

// Output can hold two known phrases, and then the order of the phrase table decides, not the order
// in the text. The first text names the repair before the pending restart, yet RepairPending is
// expected. Moving rows in that table can therefore change verdicts.
TEST(SfcVerdict, TheEarlierRowWins) {
    EXPECT_EQ(
        sfc_verdict("successfully repaired them. There is a system repair pending which requires reboot."),
        SfcVerdict::RepairPending);
    EXPECT_EQ(sfc_verdict("did not find any integrity violations; could not perform the requested operation"),
              SfcVerdict::Clean);
}

// Codes 0 and 3010 count as success for DISM; another code adds a detail that explains it. Apart
// from Clean, the verdict alone picks message and tone, while Clean after a failed DISM drops from
// Good to Warn with a message of its own. A restart is asked for when the code is 3010 or the
// verdict is Repaired or RepairPending.
TEST(SfcOutcome, EveryRowOfBothTables) {
    using namespace std::string_view_literals;
    // The exit code is signed and this value has its top bit set, so the cast keeps the same 32
    // bits as a negative number. The bare literal is unsigned and would not compile inside a row's
    // braces.
    constexpr std::int32_t kNoSource = static_cast<std::int32_t>(0x800F081F);
    const char* const kClean = "No problems found.";
    const char* const kFixed = "Problems found and fixed. Restart your PC to finish.";
    const char* const kPartly = "Found problems but couldn't fix everything.";
    const char* const kPending = "Windows has a repair waiting. Restart your PC, then run this again.";
    const char* const kCouldNotRun = "The file check couldn't run. Restart your PC and try again.";
    // The sv suffix takes the length from the literal, so the view goes on past the \0 inside it;
    // built from a plain pointer it would end at "start the". The detail made from it, kSaid, has
    // lost the scan line, the NUL and the doubled space.
    constexpr std::string_view kNoService =
        "\r\nBeginning system scan.\r\n\r\nWindows Resource Protection could "
        "not start the\0 repair  service.\r\n\r\n"sv;
    const char* const kSaid = "Windows Resource Protection could not start the repair service.";
    const char* const kUnfinished = "The repair couldn't finish. Restart your PC and try again.";
    // Four codes share this detail in the rows below: 0x800F081F, 0x800F0906, 0x800F0954 and
    // 0x800F0950. The other failures show their number, except -1, which means that DISM did not
    // start.
    const char* const kDownload =
        "Couldn't download fresh copies of Windows files. Check your internet connection and try again.";
    const struct {
        std::int32_t dism;
        SfcVerdict verdict;
        std::string_view output;
        const char* message;
        RepairTone tone;
        bool restart;
        // DISM's failure comes before the checker's own words. Code 87 with the output "program
        // not found" gives two lines: one ending in 0x00000057, which is 87 in eight hex digits,
        // then the output itself. Output of blanks alone adds no line.
        std::vector<std::string> details;
    } cases[] = {
        {0, SfcVerdict::Clean, "", kClean, RepairTone::Good, false, {}},
        {3010, SfcVerdict::Clean, "", kClean, RepairTone::Good, true, {}},
        {0, SfcVerdict::Repaired, "", kFixed, RepairTone::Good, true, {}},
        {0, SfcVerdict::PartlyRepaired, "", kPartly, RepairTone::Bad, false, {}},
        {3010, SfcVerdict::PartlyRepaired, "", kPartly, RepairTone::Bad, true, {}},
        {0, SfcVerdict::RepairPending, "", kPending, RepairTone::Warn, true, {}},
        {0, SfcVerdict::CouldNotRun, "", kCouldNotRun, RepairTone::Bad, false, {}},
        {3010, SfcVerdict::CouldNotRun, "", kCouldNotRun, RepairTone::Bad, true, {}},
        // Without a verdict the check failed, even when the checker exits 0, in its own words.
        {0, SfcVerdict::Unclear, kNoService, kUnfinished, RepairTone::Bad, false, {kSaid}},
        {3010, SfcVerdict::Unclear, kNoService, kUnfinished, RepairTone::Bad, true, {kSaid}},
        {0, SfcVerdict::Unclear, "", kUnfinished, RepairTone::Bad, false, {}},
        {3010, SfcVerdict::Unclear, " \r\n", kUnfinished, RepairTone::Bad, true, {}},
        {-1,
         SfcVerdict::Clean,
         "",
         "System files look fine, but one check didn't finish.",
         RepairTone::Warn,
         false,
         {"The Windows check couldn't start."}},
        {kNoSource, SfcVerdict::Repaired, "", kFixed, RepairTone::Good, true, {kDownload}},
        {static_cast<std::int32_t>(0x800F0906),
         SfcVerdict::PartlyRepaired,
         "",
         kPartly,
         RepairTone::Bad,
         false,
         {kDownload}},
        {static_cast<std::int32_t>(0x800F0954),
         SfcVerdict::RepairPending,
         "",
         kPending,
         RepairTone::Warn,
         true,
         {kDownload}},
        {87,
         SfcVerdict::CouldNotRun,
         "",
         kCouldNotRun,
         RepairTone::Bad,
         false,
         {"The Windows check stopped with an error (code 0x00000057)."}},
        {87,
         SfcVerdict::Unclear,
         "program not found",
         kUnfinished,
         RepairTone::Bad,
         false,
         {"The Windows check stopped with an error (code 0x00000057).", "program not found"}},
        {static_cast<std::int32_t>(0x800F0950),
         SfcVerdict::Unclear,
         "",
         kUnfinished,
         RepairTone::Bad,
         false,
         {kDownload}},
        {static_cast<std::int32_t>(0x80070005),
         SfcVerdict::Clean,
         "",
         "System files look fine, but one check didn't finish.",
         RepairTone::Warn,
         false,
         {"The Windows check stopped with an error (code 0x80070005)."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.dism) + " " + c.message);
        const RepairOutcome outcome = sfc_outcome(c.dism, c.verdict, c.output);
        EXPECT_EQ(render(outcome.message, i18n::Lang::En), c.message);
        EXPECT_EQ(outcome.tone, c.tone);
        EXPECT_EQ(outcome.restart, c.restart);
        std::vector<std::string> details;
        for (const RepairLine& detail : outcome.details)
            details.push_back(render(detail, i18n::Lang::En));
        EXPECT_EQ(details, c.details);
    }
}

const char* const kHeader = "Step 1 of 2: Checking Windows for damage (needs internet)\u2026";
const char* const kStep1 = "Step 1 of 2: Checking Windows for damage\u2026";
const char* const kStep2 = "Step 2 of 2: Checking system files\u2026";

std::string with_pct(const char* step, int pct) {
    return std::string(step) + " " + std::to_string(pct) + "%";
}

TEST(RepairSystemFiles, StreamsBothProgramsFromStepOneToStepHundredAndOne) {
    FakeRepairActions actions;
    // DISM redraws its bar after a carriage return without a line feed, so percentages have to be
    // picked up from such pieces too. 62.3 and 62.9 are both cut to 62 and give a single event
    // between them.
    actions.scripted.scripts["Dism.exe"] = ScriptedRun{
        {"\r\nDeployment Image Servicing and Management tool\r\n",
         "\r[==                  0.0%                 ]", "\r[==========          62.3%                ]",
         "\r[==========          62.9%                ]", "\r[====================100.0%==============]",
         " The restore operation completed successfully.\r\n"},
        3010};
    // The checker's output is UTF-16LE, unlike DISM's, and its decimals come with a comma or a
    // point: 25,0 and 25.4 both give 25 and one event. 150 must not push the bar past 101. The
    // last sentence breaks over two lines in the middle of the phrase that gives the verdict.
    actions.scripted.scripts["sfc.exe"] =
        ScriptedRun{{utf16("Beginning verification phase of system scan.\r\n"),
                     utf16("Verification 25,0 % complete.\r"), utf16("Verification 25.4 % complete.\r"),
                     utf16("Verification 150 % complete.\r"), utf16("Verification 100 % complete.\r\n"),
                     utf16("\r\nWindows Resource Protection did not find any\r\nintegrity violations.\r\n")},
                    0};
    ProgressLog log;
    const RepairOutcome outcome = repair_system_files(actions, log.sink());
    // Each program owns 50 points of the bar, and a step starting at s shows s + percent * 50 /
    // 100 in whole numbers. DISM's 62 gives 1 + 31 = 32, and the checker's 25 gives 51 + 12 = 63
    // with the half cut off. The second step starts at 51, where the first one ended, so the bar
    // does not jump back.
    const std::vector<RepairProgress> expected = {
        {1, kHeader}, {1, with_pct(kStep1, 0)},   {32, with_pct(kStep1, 62)},   {51, with_pct(kStep1, 100)},
        {51, kStep2}, {63, with_pct(kStep2, 25)}, {101, with_pct(kStep2, 100)}, {101, ""},
    };
    EXPECT_EQ(log.events, expected);
    EXPECT_EQ(render(outcome.message, i18n::Lang::En), "No problems found.");
    EXPECT_EQ(outcome.tone, RepairTone::Good);
    // The checker found nothing to fix, so this restart comes from DISM's 3010 alone.
    EXPECT_TRUE(outcome.restart);

    // Ends the test if a program is missing, since the next lines index into ran. DISM has to be
    // first: it mends the component store that sfc takes its good copies from.
    ASSERT_EQ(actions.scripted.ran.size(), 2u);
    const auto& dism = actions.scripted.ran[0];
    EXPECT_TRUE(dism.program.ends_with("\\System32\\Dism.exe")) << dism.program;
    EXPECT_EQ(dism.args, (std::vector<std::string>{"/Online", "/Cleanup-Image", "/RestoreHealth"}));
    ASSERT_TRUE(dism.timeout);
    EXPECT_EQ(dism.timeout->seconds, 7200u);
    const auto& sfc = actions.scripted.ran[1];
    EXPECT_TRUE(sfc.program.ends_with("\\System32\\sfc.exe")) << sfc.program;
    EXPECT_EQ(sfc.args, (std::vector<std::string>{"/scannow"}));
    EXPECT_EQ(sfc.timeout->seconds, 7200u);
}

// A failed or unstarted DISM must not keep the checker from running, so each row expects two runs.
// std::nullopt leaves a program without a script, and the fake then behaves as if it could not be
// started, while still noting the attempt in ran.
TEST(RepairSystemFiles, TheCheckerRunsWhateverDismGaveAndBothFailuresAreJudged) {
    const struct {
        const char* name;
        std::optional<ScriptedRun> dism, sfc;
        const char* message;
        // nullptr means that the row's details are not looked at, not that there must be none.
        const char* detail;
    } cases[] = {
        {"DISM does not start", std::nullopt, ScriptedRun{{utf16("successfully repaired them.")}, 0},
         "Problems found and fixed. Restart your PC to finish.", "The Windows check couldn't start."},
        {"DISM fails to download",
         ScriptedRun{{"Error: 0x800f081f\r\n"}, static_cast<std::int32_t>(0x800F081F)},
         ScriptedRun{
             {utf16("Windows Resource Protection found corrupt files and successfully repaired them.")}, 0},
         "Problems found and fixed. Restart your PC to finish.",
         "Couldn't download fresh copies of Windows files. Check your internet connection and try again."},
        {"the checker does not start", ScriptedRun{{}, 0}, std::nullopt,
         "The repair couldn't finish. Restart your PC and try again.", nullptr},
        {"Portuguese checker", ScriptedRun{{}, 0},
         ScriptedRun{{utf16("A Prote\u00e7\u00e3o de Recursos do Windows n\u00e3o encontrou nenhuma "
                            "viola\u00e7\u00e3o de integridade.\r\n")},
                     0},
         "No problems found.", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRepairActions actions;
        if (c.dism) actions.scripted.scripts["Dism.exe"] = *c.dism;
        if (c.sfc) actions.scripted.scripts["sfc.exe"] = *c.sfc;
        ProgressLog log;
        const RepairOutcome outcome = repair_system_files(actions, log.sink());
        EXPECT_EQ(actions.scripted.ran.size(), 2u);
        EXPECT_EQ(render(outcome.message, i18n::Lang::En), c.message);
        if (c.detail) {
            ASSERT_EQ(outcome.details.size(), 1u);
            EXPECT_EQ(render(outcome.details[0], i18n::Lang::En), c.detail);
        }
        ASSERT_FALSE(log.events.empty());
        EXPECT_EQ(log.events.back(), (RepairProgress{101, ""}));
    }
}

TEST(NetworkSteps, ThreeCommandsFromSystem32WithTwoMinuteLimits) {
    const auto steps = network_steps("C:\\Windows\\System32");
    const std::vector<std::vector<std::string>> args = {
        {"/flushdns"}, {"winsock", "reset"}, {"int", "ip", "reset"}};
    const char* const programs[] = {"C:\\Windows\\System32\\ipconfig.exe", "C:\\Windows\\System32\\netsh.exe",
                                    "C:\\Windows\\System32\\netsh.exe"};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].command.program, programs[i]);
        EXPECT_EQ(steps[i].command.args, args[i]);
        ASSERT_TRUE(steps[i].command.timeout);
        EXPECT_EQ(steps[i].command.timeout->seconds, 120u);
    }
}

// A failed step does not stop the ones after it. No failure gives Good, three give Bad without a
// restart, and a mix gives Warn, names the failed steps in running order and asks for a restart,
// because the other steps did change something.
TEST(ResetNetwork, EveryStepRunsAndTheFailuresAreNamed) {
    const struct {
        const char* name;
        bool fail[3];
        const char* message;
        const char* portuguese;
        RepairTone tone;
        bool restart;
    } cases[] = {
        {"all done",
         {false, false, false},
         "Network settings reset. Restart your PC to finish.",
         "Configura\u00e7\u00f5es de rede redefinidas. Reinicie o PC para concluir.",
         RepairTone::Good,
         true},
        {"all failed",
         {true, true, true},
         "Couldn't reset network settings. Nothing was changed.",
         nullptr,
         RepairTone::Bad,
         false},
        {"the second failed",
         {false, true, false},
         "Partly done (resetting connections didn't work). Restart your PC to apply the rest.",
         "Feito em parte (n\u00e3o funcionou: redefini\u00e7\u00e3o das conex\u00f5es). Reinicie o PC para "
         "aplicar o "
         "resto.",
         RepairTone::Warn,
         true},
        {"the first and third failed",
         {true, false, true},
         "Partly done (clearing website addresses and resetting internet settings didn't work). Restart your "
         "PC to "
         "apply the rest.",
         "Feito em parte (n\u00e3o funcionou: limpeza de endere\u00e7os de sites e redefini\u00e7\u00e3o das "
         "configura\u00e7\u00f5es de internet). Reinicie o PC para aplicar o resto.",
         RepairTone::Warn,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRepairActions actions;
        // A failed start (-1) counts as a failure like any exit code but 0.
        actions.scripted.scripts["ipconfig.exe"] = c.fail[0]
                                                       ? ScriptedRun{{}, 0, IoError::from_os(2, "not found")}
                                                       : ScriptedRun{{"flushed\r\n"}, 0};
        // Two commands share netsh.exe, so their scripts are keyed by the first argument as well.
        // Exit codes 1 and 5 just have to differ from 0.
        actions.scripted.scripts["netsh.exe winsock"] = ScriptedRun{{"winsock\r\n"}, c.fail[1] ? 1 : 0};
        actions.scripted.scripts["netsh.exe int"] = ScriptedRun{{"int ip\r\n"}, c.fail[2] ? 5 : 0};
        ProgressLog log;
        const RepairOutcome outcome = reset_network(actions, log.sink());
        EXPECT_EQ(actions.scripted.ran.size(), 3u);
        EXPECT_EQ(render(outcome.message, i18n::Lang::En), c.message);
        if (c.portuguese) {
            EXPECT_EQ(render(outcome.message, i18n::Lang::PtBr), c.portuguese);
        }
        EXPECT_EQ(outcome.tone, c.tone);
        EXPECT_EQ(outcome.restart, c.restart);
        // The bar moves by thirds cut to whole numbers: 1, 1 + 33 = 34, 1 + 66 = 67 and 1 + 100 =
        // 101. Rows with failures expect the same events, since progress counts the steps gone
        // through and not the ones that worked.
        EXPECT_EQ(log.events, (std::vector<RepairProgress>{{1, "Clearing saved website addresses\u2026"},
                                                           {34, "Resetting network connections\u2026"},
                                                           {67, "Resetting internet settings\u2026"},
                                                           {101, ""}}));
    }
}

TEST(RunToolDispatch, SfcAndInternetGoToTheirRepairs) {
    FakeRepairActions actions;
    ProgressLog log;
    const auto result = run_tool("internet", actions, log.sink());
    // ok() holds although no command could start: a failed repair is told by the outcome's message
    // and tone, not by an error result.
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(render(result.value().message, i18n::Lang::En),
              "Couldn't reset network settings. Nothing was changed.");
    // A log of its own, so that front() is this run's first event and not one left by the network
    // reset.
    ProgressLog sfc_log;
    ASSERT_TRUE(run_tool("sfc", actions, sfc_log.sink()).ok());
    EXPECT_EQ(sfc_log.events.front(), (RepairProgress{1, kHeader}));
    EXPECT_EQ(sfc_log.events.back(), (RepairProgress{101, ""}));
}

TEST(Progress, WithoutAHandlerNothingIsPosted) {
    // Counts what is handed over and drops it without running it, so the test sees the posting
    // alone and the handler is not called.
    struct CountingPoster : UiPoster {
        int posted = 0;
        void post(std::function<void()>) override { ++posted; }
    };
    auto poster = std::make_shared<CountingPoster>();
    Progress(poster, nullptr).report(5, "text");
    EXPECT_EQ(poster->posted, 0);
    auto handler = std::make_shared<const Progress::Handler>([](std::uint32_t, const std::string&) {});
    Progress(poster, handler).report(5, "text");
    EXPECT_EQ(poster->posted, 1);
}

} // namespace
} // namespace kes::repair

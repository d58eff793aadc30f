#include "system/proc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fmt/format.h>

#include "base/paths.h"
#include "base/utf.h"
#include "helpers/output_fault.h"
#include "helpers/test_child.h"
#include "support/temp_folder.h"

#ifndef _WIN32
#include <sys/syscall.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/sim_pc.h"
#endif

namespace kes::system::proc {

// A failed comparison shows the exit code and the text, not the bytes of the struct.
void PrintTo(const RunOutput& output, std::ostream* out) {
    *out << "{" << output.exit_code << ", \"" << output.text << "\"}";
}

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using std::chrono::steady_clock;

constexpr std::string_view kRefused = "refused to run a program without a full path: ";

std::string hex(std::string_view bytes) {
    std::string out;
    for (char c : bytes)
        out += fmt::format("{:02x}", static_cast<unsigned char>(c));
    return out;
}

std::string out_step(std::string_view bytes) {
    return "out:" + hex(bytes);
}

std::string err_step(std::string_view bytes) {
    return "err:" + hex(bytes);
}

void set_process_env(const std::string& name, const std::string& value) {
#ifdef _WIN32
    _putenv((name + "=" + value).c_str());
#else
    ::setenv(name.c_str(), value.c_str(), 1);
#endif
}

fs::path as_fs_path(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

TEST(ProcFullPath, AcceptsDrivesSharesAndDevicePathsOnly) {
    const struct {
        std::string_view path;
        bool full;
    } cases[] = {
        {"C:\\Windows\\System32\\cmd.exe", true},
        {"c:/tools/x.exe", true},
        {"\\\\server\\share\\x.exe", true},
        {"\\\\server\\share", true},
        {"\\\\?\\C:\\x.exe", true},
        {"\\\\.\\pipe\\x", true},
        {"//?/C:/x.exe", true},
        {"powershell.exe", false},
        {"C:powershell.exe", false},
        {"C:", false},
        {"\\Windows\\x.exe", false},
        {"/Windows/x.exe", false},
        {"..\\x.exe", false},
        {"\\\\server", false},
        {"\\\\server\\", false},
        {"\\\\\\share\\x", false},
        {"1:\\x.exe", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_full_path(c.path), c.full) << c.path;
}

TEST(ProcCheck, RefusesTextsWindowsCannotCarry) {
    const auto kind_of = [](const Cmd& cmd) -> std::optional<IoErrorKind> {
        const auto refused = check_cmd(cmd);
        if (!refused) return std::nullopt;
        const auto* io = std::get_if<IoError>(&refused->value);
        return io ? std::optional(io->kind) : std::nullopt;
    };
    Cmd ok("C:\\x.exe");
    ok.arg("a b").env.emplace_back("=C:", "C:\\work");
    EXPECT_EQ(check_cmd(ok), std::nullopt);

    Cmd nul_arg = ok;
    nul_arg.arg(std::string("a\0b", 3));
    EXPECT_EQ(kind_of(nul_arg), IoErrorKind::InvalidInput);
    Cmd nul_cwd = ok;
    nul_cwd.cwd = std::string("C:\\\0", 4);
    EXPECT_EQ(kind_of(nul_cwd), IoErrorKind::InvalidInput);
    for (const char* name : {"", "A=B"}) {
        Cmd bad_name = ok;
        bad_name.env.emplace_back(name, "v");
        EXPECT_EQ(kind_of(bad_name), IoErrorKind::InvalidInput) << name;
    }
}

// cmd.exe reads a batch file's command line by its own rules: `a" & echo INJECTED & rem ` would run the
// echo however the argument is quoted.
TEST(ProcCheck, RefusesBatchFiles) {
    const struct {
        std::string_view program;
        bool batch;
    } cases[] = {
        {"C:\\x\\run.bat", true},    {"C:\\x\\RUN.CMD", true},  {"C:\\x\\run.Bat. ", true},
        {"C:\\x\\run.cmd...", true}, {"C:\\x\\run.exe", false}, {"C:\\x\\bat", false},
        {"C:\\x\\run.bats", false},  {"C:\\x\\cmd.exe", false},
    };
    for (const auto& c : cases) {
        Cmd cmd{std::string(c.program)};
        cmd.arg("a\" & echo INJECTED & rem ");
        const auto refused = check_cmd(cmd);
        EXPECT_EQ(refused.has_value(), c.batch) << c.program;
        if (!refused) continue;
        const auto* io = std::get_if<IoError>(&refused->value);
        ASSERT_NE(io, nullptr);
        EXPECT_EQ(io->kind, IoErrorKind::InvalidInput);
        EXPECT_EQ(io->text, "refused to run a batch file: " + std::string(c.program));
    }
}

TEST(ProcCommandLine, QuotesTheWayTheRuntimeSplits) {
    const struct {
        std::vector<std::string> args;
        std::string_view line;
    } cases[] = {
        {{}, R"("C:\p q\x.exe")"},
        {{"a", "b"}, R"("C:\p q\x.exe" a b)"},
        {{""}, R"("C:\p q\x.exe" "")"},
        {{"a b", "\t"}, "\"C:\\p q\\x.exe\" \"a b\" \"\t\""},
        {{R"(a"b)"}, R"("C:\p q\x.exe" a\"b)"},
        {{R"(a\b\)"}, R"("C:\p q\x.exe" a\b\)"},
        {{R"(a\"b)"}, R"("C:\p q\x.exe" a\\\"b)"},
        {{R"(a b\)"}, R"("C:\p q\x.exe" "a b\\")"},
        {{R"(a b\\)"}, R"("C:\p q\x.exe" "a b\\\\")"},
    };
    for (const auto& c : cases) {
        Cmd cmd("C:\\p q\\x.exe");
        cmd.args = c.args;
        EXPECT_EQ(command_line(cmd), c.line);
    }
}

TEST(ProcEnvironment, SetsPairsOverTheInheritedOnesWithoutRegardToCase) {
    const std::vector<EnvPair> inherited{{"Path", "C:\\a"}, {"TEMP", "C:\\t"}, {"=C:", "C:\\w"}};
    const std::vector<EnvPair> pairs{{"PATH", "C:\\b"}, {"new", "1"}, {"NEW", "2"}};
    const std::vector<EnvPair> expected{{"=C:", "C:\\w"}, {"new", "2"}, {"Path", "C:\\b"}, {"TEMP", "C:\\t"}};
    EXPECT_EQ(merge_environment(inherited, pairs), expected);
}

TEST(ProcTimeLimit, MillisecondsSaturateOneBelowInfinite) {
    const struct {
        TimeLimit limit;
        std::uint32_t millis;
    } cases[] = {
        {{0, 0}, 0},
        {{0, 999'999}, 0},
        {{1, 999'999}, 1000},
        {{10, 500'000'000}, 10'500},
        {{4'294'967, 294'000'000}, 4'294'967'294},
        {{4'294'967, 295'000'000}, 4'294'967'294},
        {{4'294'968, 0}, 4'294'967'294},
        {{UINT64_MAX, 999'999'999}, 4'294'967'294},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.limit.wait_milliseconds(), c.millis) << c.limit.seconds << "s " << c.limit.nanoseconds;
}

TEST(ProcTimeLimit, DeadlineIsAbsentWhenTheSumOverflows) {
    const auto start = steady_clock::now();
    EXPECT_EQ(TimeLimit({1, 500'000'000}).deadline_after(start), start + 1500ms);
    EXPECT_EQ(TimeLimit({UINT64_MAX, 0}).deadline_after(start), std::nullopt);
    EXPECT_EQ(TimeLimit({10'000'000'000, 0}).deadline_after(start), std::nullopt);
}

TEST(ProcDecode, ZeroByteRuleChoosesUtf16OrTheOemCodePage) {
    using namespace std::string_literals;
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"", ""},
        {"caf\x82", "café"},          // é in the OEM code pages 437 and 850
        {"h\0\xE9\0"s, "hé"},         // half zeros: UTF-16LE
        {"\x82\0"s, "\u0082"},        // one zero in two bytes is more than a quarter
        {"h\0i"s, "h\uFFFD"},         // odd length in UTF-16LE
        {"abcdefg\0"s, "abcdefg\0"s}, // one zero in eight bytes is not
        {"abc\0"s, "abc\0"s},         // exactly a quarter is not more
        {"ab\0\0c\0"s, "\u6261\0c"s}, // three zeros in six bytes
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode_output(c.bytes), c.text) << hex(c.bytes);
}

TEST(ProcDecode, Utf16leReplacesWhatIsNotText) {
    using namespace std::string_literals;
    EXPECT_EQ(decode_utf16le("A\0\x3D\xD8\x00\xDE"s), "A😀");
    EXPECT_EQ(decode_utf16le("\x00\xD8"
                             "A\0"s),
              "\uFFFDA");
    EXPECT_EQ(decode_utf16le("\x00\xDC"s), "\uFFFD");
    EXPECT_EQ(decode_utf16le("A\0B"s), "A\uFFFD");
    EXPECT_EQ(decode_utf16le(""), "");
}

// The same expectations hold for the simulated console's tables and for Windows' own conversion.
TEST(ProcDecode, CodePages) {
    const struct {
        std::uint32_t code_page;
        std::string_view bytes;
        std::string_view text;
    } cases[] = {
        {850, "\x80\x9B\x9F\xA9\xB0\xC6\xD5\xE1\xEE\xF2\xFE\xFF", "Çøƒ®░ãıß¯‗■\u00A0"},
        {850, "\x01\x1F\x7F", "\x01\x1F\x7F"},
        {1252, "\x80\x81\x8D\x8F\x90\x9D\x9F", "€\u0081\u008D\u008F\u0090\u009DŸ"},
        {1252, "\x85\x99\xA0\xC7\xE9\xFF", "…™\u00A0Çéÿ"},
        {kAnsiCodePage, "caf\xE9", "café"},         // 1252 on both test systems
        {kOemCodePage, "\x82\x87\xA0\xA4", "éçáñ"}, // shared by 437 and 850
        {12345, "a\xFF", "a\uFFFD"},                // no such code page: read as UTF-8
        {12345, "\xE2\x82\xAC", "€"},
        {12345, "\xE2\x82", "\uFFFD"},
        {12345, "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
        {1252, "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode_code_page(c.code_page, c.bytes), c.text) << c.code_page << " " << hex(c.bytes);
}

TEST(ProcStreamLines, CutsAtCarriageReturnAndLineFeedAndSkipsBlankLines) {
    using namespace std::string_literals;
    const struct {
        std::vector<std::string> chunks;
        std::vector<std::string> lines;
    } cases[] = {
        {{"a\r\nb", "c\n"}, {"a", "bc"}},
        {{" \t ", "\t\n  \r\n"}, {}},
        {{"one\ntwo\rthree"}, {"one", "two", "three"}},
        {{"x\0y\n"s}, {"xy"}},
        {{"h\0i\0\r\0\n\0"s}, {"hi"}},
        {{"caf\x82\r", "\n\r\n\n"}, {"café"}},
        {{"50%\r51%\r", "52%"}, {"50%", "51%", "52%"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines;
        StreamLines sink([&](const std::string& line) { lines.push_back(line); });
        for (const std::string& chunk : c.chunks)
            sink.feed(chunk);
        sink.finish();
        EXPECT_EQ(lines, c.lines) << hex(c.chunks.front());
    }
}

TEST(ProcLaunchDetached, RetriesInsideTheJobOnlyWhenBreakingAwayIsDenied) {
    const IoError denied = IoError::from_os(5, "Access is denied.");
    const IoError missing = IoError::from_os(2, "The system cannot find the file specified.");
    const struct {
        std::vector<std::optional<IoError>> answers; // per call; none is success
        std::vector<bool> breakaways;
        std::optional<std::uint32_t> code;
    } cases[] = {
        {{std::nullopt}, {true}, std::nullopt},
        {{denied, std::nullopt}, {true, false}, std::nullopt},
        {{denied, missing}, {true, false}, 2},
        {{missing}, {true}, 2},
        {{IoError::make(IoErrorKind::InvalidInput, "bad")}, {true}, std::nullopt},
    };
    for (const auto& c : cases) {
        std::vector<bool> breakaways;
        const StartFn start = [&](const Cmd& cmd) -> Result<void> {
            const auto& answer = c.answers.at(breakaways.size());
            breakaways.push_back(cmd.breakaway);
            if (answer) return fail(*answer);
            return {};
        };
        const auto result = launch_detached(start, Cmd("C:\\x.exe"));
        EXPECT_EQ(breakaways, c.breakaways);
        EXPECT_EQ(result.ok(), !c.answers.at(breakaways.size() - 1).has_value());
        if (!result.ok()) {
            EXPECT_EQ(result.error().code, c.code);
        }
    }
}

TEST(ProcPowershell, RunsOneScriptFromTheSystemFolder) {
    const Cmd cmd = powershell_cmd("Get-Date");
    const std::string folder = system32_dir() + "\\WindowsPowerShell\\v1.0";
    EXPECT_EQ(cmd.program, folder + "\\powershell.exe");
    EXPECT_EQ(cmd.args, (std::vector<std::string>{"-NoProfile", "-NonInteractive", "-Command", "Get-Date"}));
    EXPECT_EQ(cmd.env, (std::vector<EnvPair>{{"PSModulePath", folder + "\\Modules"}}));
    EXPECT_FALSE(cmd.timeout.has_value());
    EXPECT_FALSE(cmd.breakaway);
}

TEST(ProcSystemFolders, KeepsTheWindowsFolderSpellingWhenTheSystemAgrees) {
    const struct {
        std::string_view windows;
        std::optional<std::string> reported;
        std::string_view system32;
    } cases[] = {
        {"C:\\Windows", "C:\\WINDOWS\\system32", "C:\\Windows\\System32"},
        {"C:\\Windows\\", "c:/windows/system32", "C:\\Windows\\System32"},
        {"C:\\Windows", "D:\\Sys\\System32", "D:\\Sys\\System32"},
        {"C:\\Windows", std::nullopt, "C:\\Windows\\System32"},
        {"C:\\Windows", "", "C:\\Windows\\System32"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(system32_from(c.windows, c.reported), c.system32) << c.reported.value_or("(none)");
}

// Both test systems report System32 in lower case, so the folder built from the Windows one is used.
TEST(ProcSystemFolders, LookUpsAgreeWithTheWindowsFolder) {
    const std::string built = base::paths::windows_dir() + "\\System32";
    EXPECT_EQ(system32_dir(), built);
    EXPECT_EQ(windows_dir_cached(), base::utf::to_lossy(base::paths::windows_dir()));
    EXPECT_EQ(system32_dir_cached(), built);
    EXPECT_EQ(&system32_dir_cached(), &system32_dir_cached());
}

// Runs the test child program; on Linux it is copied into the simulated PC first, at a Windows path.
class ProcRun : public ::testing::Test {
protected:
    Cmd child(const std::vector<std::string>& steps) const {
        Cmd cmd(program_);
        cmd.args = steps;
        return cmd;
    }

    // A file of the temporary folder as the child program names it.
    std::string child_path(const std::string& name) const {
#ifdef _WIN32
        return temp_.file(name);
#else
        return platform::sim::to_host(temp_.file(name))->string();
#endif
    }

    bool exists(const std::string& name) const {
        return fs::exists(as_fs_path(child_path(name)));
    }

    // Waits for a child to make the file; only a child that never does reaches the bound.
    bool appears(const std::string& name) const {
        for (int i = 0; i < 1200; ++i) {
            if (exists(name)) return true;
            std::this_thread::sleep_for(50ms);
        }
        return exists(name);
    }

    void make(const std::string& name) const {
        std::ofstream(as_fs_path(child_path(name))).put('x');
    }

    static std::string place_program() {
#ifdef _WIN32
        return testing::test_child_program();
#else
        const std::string program = "C:\\Tools\\kes_test_child.exe";
        const fs::path host = *platform::sim::to_host(program);
        fs::create_directories(host.parent_path());
        fs::copy_file(testing::test_child_program(), host, fs::copy_options::overwrite_existing);
        return program;
#endif
    }

    testing::TempFolder temp_; // first: on Linux it moves the simulated PC to a fresh root
    std::string program_ = place_program();
    std::shared_ptr<ProcessRunner> runner_ = make_platform_runner();
};

TEST_F(ProcRun, RefusesAProgramWithoutFullPathBeforeStarting) {
    for (const std::string program : {"powershell.exe", "C:x.exe", "\\Windows\\x.exe"}) {
        const std::string text = std::string(kRefused) + program;
        const Cmd cmd(program);
        const auto captured = runner_->run_capture(cmd);
        ASSERT_FALSE(captured.ok());
        EXPECT_TRUE(std::holds_alternative<NotFullPath>(captured.error().value));
        EXPECT_EQ(captured.error().to_text(), text);

        bool sink_called = false;
        const auto streamed = runner_->run_with_timeout(cmd, [&](std::string_view) { sink_called = true; });
        ASSERT_FALSE(streamed.ok());
        EXPECT_EQ(streamed.error().to_text(), text);
        EXPECT_FALSE(sink_called);

        const auto simple = runner_->run_simple(cmd);
        ASSERT_FALSE(simple.ok());
        EXPECT_EQ(simple.error().kind, IoErrorKind::InvalidInput);
        EXPECT_EQ(simple.error().text, text);

        EXPECT_EQ(run_capture(*runner_, cmd).text, text);
        EXPECT_FALSE(run_capture(*runner_, cmd).success);
        EXPECT_EQ(run_capture_mixed(*runner_, cmd), (RunOutput{-1, text}));
        EXPECT_EQ(run_streaming(*runner_, cmd, [](const std::string&) {}), (RunOutput{-1, text}));
    }
}

TEST_F(ProcRun, MissingProgramOrFolderIsAnIoError) {
    Cmd no_program(temp_.file("none.exe"));
    Cmd no_folder = child({"cwd"});
    no_folder.cwd = temp_.file("missing");
    const struct {
        const Cmd& cmd;
        std::uint32_t code;
    } cases[] = {{no_program, 2}, {no_folder, 267}};
    for (const auto& c : cases) {
        const auto captured = runner_->run_capture(c.cmd);
        ASSERT_FALSE(captured.ok());
        const auto* io = std::get_if<IoError>(&captured.error().value);
        ASSERT_NE(io, nullptr);
        EXPECT_EQ(io->code, c.code) << io->text;
        EXPECT_EQ(run_capture_mixed(*runner_, c.cmd), (RunOutput{-1, io->text}));
        const auto streamed = runner_->run_with_timeout(c.cmd, [](std::string_view) {});
        ASSERT_FALSE(streamed.ok());
        EXPECT_EQ(streamed.error().to_text(), io->text);
        const auto simple = runner_->run_simple(c.cmd);
        ASSERT_FALSE(simple.ok());
        EXPECT_EQ(simple.error().code, c.code);
    }
}

TEST_F(ProcRun, CapturesTheStreamsApartAndMergedInWriteOrder) {
    const Cmd cmd = child({err_step("E1 "), out_step("O1 "), err_step("E2"), "exit:3"});
    const auto captured = runner_->run_capture(cmd);
    ASSERT_TRUE(captured.ok()) << captured.error().to_text();
    EXPECT_EQ(captured->stdout_bytes, "O1 ");
    EXPECT_EQ(captured->stderr_bytes, "E1 E2");
    EXPECT_EQ(captured->exit_code, 3);
    EXPECT_FALSE(captured->timed_out);

    EXPECT_EQ(run_capture_mixed(*runner_, cmd), (RunOutput{3, "O1 E1 E2"}));

    std::string chunks;
    const auto merged = runner_->run_with_timeout(cmd, [&](std::string_view chunk) { chunks += chunk; });
    ASSERT_TRUE(merged.ok()) << merged.error().to_text();
    EXPECT_EQ(merged->stdout_bytes, "E1 O1 E2");
    EXPECT_EQ(chunks, "E1 O1 E2");
    EXPECT_EQ(merged->stderr_bytes, "");
    EXPECT_EQ(merged->exit_code, 3);
    EXPECT_FALSE(merged->timed_out);
}

#ifdef _WIN32
TEST_F(ProcRun, ExitCodesWithTheTopBitSetAreNegative) {
    const auto captured = runner_->run_capture(child({"exit:-1073741819"}));
    ASSERT_TRUE(captured.ok()) << captured.error().to_text();
    EXPECT_EQ(captured->exit_code, -1073741819);
}
#endif

TEST_F(ProcRun, DecodesOutputByTheZeroByteRule) {
    using namespace std::string_literals;
    const struct {
        std::string out;
        std::string err;
        std::string text;
    } cases[] = {
        {"h\0\xE9\0\r\0\n\0"s, "", "hé\r\n"},
        {"caf\x82\r\n", "", "café\r\n"},
        {"O\0"s, "K\0"s, "OK"},
    };
    for (const auto& c : cases) {
        const Cmd cmd = child({out_step(c.out), err_step(c.err)});
        EXPECT_EQ(run_capture_mixed(*runner_, cmd), (RunOutput{0, c.text})) << hex(c.out);
        EXPECT_EQ(run_streaming(*runner_, cmd, [](const std::string&) {}), (RunOutput{0, c.text}))
            << hex(c.out);
    }
}

TEST_F(ProcRun, RunCaptureReadsStdoutInTheAnsiCodePage) {
    const auto ok = run_capture(*runner_, child({out_step("caf\xE9"), err_step("noise")}));
    EXPECT_TRUE(ok.success);
    EXPECT_EQ(ok.text, "café");
    const auto failed = run_capture(*runner_, child({out_step("x"), "exit:2"}));
    EXPECT_FALSE(failed.success);
    EXPECT_EQ(failed.text, "x");
}

TEST_F(ProcRun, StreamingHandsOnLinesAsTheyArrive) {
    std::vector<std::string> lines;
    const Cmd cmd = child({out_step("a\r\nb\n"), "sleep:50", err_step("\r\n  \n"), out_step("c")});
    const auto result = run_streaming(*runner_, cmd, [&](const std::string& line) { lines.push_back(line); });
    EXPECT_EQ(result, (RunOutput{0, "a\r\nb\n\r\n  \nc"}));
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(ProcRun, ArgumentsArriveUnchanged) {
    const std::vector<std::string> args{"plain",           "",
                                        "two words",       "tab\there",
                                        R"(quote"inside)", R"(back\slash)",
                                        R"(trailing\)",    R"(spaced trailing\)",
                                        R"(\"both\")",     "çé ü"};
    std::vector<std::string> steps{"args"};
    steps.insert(steps.end(), args.begin(), args.end());
    const auto captured = runner_->run_capture(child(steps));
    ASSERT_TRUE(captured.ok()) << captured.error().to_text();
    std::string expected;
    for (const std::string& arg : args)
        expected += "[" + arg + "]\n";
    EXPECT_EQ(captured->stdout_bytes, expected);
}

TEST_F(ProcRun, EnvironmentPairsAreSetOverTheInheritedEnvironment) {
    set_process_env("KES_PROC_TEST_KEPT", "kept");
    set_process_env("KES_PROC_TEST_OVER", "old");
    Cmd cmd = child({"env:KES_PROC_TEST_KEPT", "env:KES_PROC_TEST_OVER", "env:KES_PROC_TEST_ADDED"});
    cmd.env = {{"kes_proc_test_over", "new"}, {"KES_PROC_TEST_ADDED", "1"}, {"kes_proc_test_added", "2"}};
    const auto captured = runner_->run_capture(cmd);
    ASSERT_TRUE(captured.ok()) << captured.error().to_text();
    EXPECT_EQ(captured->stdout_bytes, "kept\nnew\n2\n");
}

TEST_F(ProcRun, WorkingFolderIsApplied) {
    Cmd cmd = child({"cwd"});
    cmd.cwd = temp_.path();
    const auto captured = runner_->run_capture(cmd);
    ASSERT_TRUE(captured.ok()) << captured.error().to_text();
    const std::string folder = captured->stdout_bytes.substr(0, captured->stdout_bytes.find('\n'));
#ifdef _WIN32
    EXPECT_EQ(base::paths::compare_key(folder), base::paths::compare_key(temp_.path()));
#else
    EXPECT_EQ(fs::path(folder), platform::sim::to_host(temp_.path()));
#endif
}

// A handle of the program that is open for inheritance, as another run's pipe end is for a moment,
// does not reach the child.
TEST_F(ProcRun, ChildInheritsOnlyItsOwnHandles) {
    const testing::InheritableHandle handle;
    const Cmd cmd = child({fmt::format("has:{}", handle.value())});
    const auto captured = runner_->run_capture(cmd);
    ASSERT_TRUE(captured.ok()) << captured.error().to_text();
    EXPECT_EQ(captured->stdout_bytes, "no\n");
    const auto merged = runner_->run_with_timeout(cmd, [](std::string_view) {});
    ASSERT_TRUE(merged.ok()) << merged.error().to_text();
    EXPECT_EQ(merged->stdout_bytes, "no\n");
#ifndef _WIN32
    EXPECT_EQ(runner_->run_capture(child({"has:1"}))->stdout_bytes, "yes\n");
#endif
}

#ifdef _WIN32
// A read of the child's output that fails, here because its pipe is disconnected once the child has
// written, cuts the output short: the run fails with the error, whether it reads the streams apart or
// merged.
TEST_F(ProcRun, AFailedReadOfTheOutputFailsTheRun) {
    for (const bool merged : {false, true}) {
        SCOPED_TRACE(merged ? "merged" : "apart");
        const std::string ready = merged ? "merged-ready" : "apart-ready";
        const std::string go = merged ? "merged-go" : "apart-go";
        const Cmd cmd = child(
            {out_step("before"), "touch:" + child_path(ready), "await:" + child_path(go), out_step("after")});
        bool disconnected = false;
        std::thread fault([&] {
            if (appears(ready)) disconnected = testing::disconnect_pipes();
            make(go);
        });
        const auto run =
            merged ? runner_->run_with_timeout(cmd, [](std::string_view) {}) : runner_->run_capture(cmd);
        fault.join();
        ASSERT_TRUE(disconnected);
        ASSERT_FALSE(run.ok());
        const auto* io = std::get_if<IoError>(&run.error().value);
        ASSERT_NE(io, nullptr) << run.error().to_text();
        EXPECT_EQ(io->code, testing::disconnected_pipe_error()) << io->text;
    }
}
#else
// A poll or read of the child's output that fails cuts the output short: the run fails with the
// error, in every mode, rather than passing for a child that printed less or nothing.
TEST_F(ProcRun, AFailedReadOfTheOutputFailsTheRun) {
    const Cmd cmd = child({out_step("printed"), err_step("warned")});
    const struct {
        const char* call_name;
        long call;
        std::uint32_t min_count;
        int error;
    } cases[] = {{"read", SYS_read, 1024, EIO}, {"poll", SYS_poll, 0, ENOMEM}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call_name);
        std::optional<Result<CapturedOutput, RunError>> captured;
        std::optional<Result<CapturedOutput, RunError>> merged;
        RunOutput mixed;
        RunOutput streamed;
        TextResult text;
        std::vector<std::string> lines;
        ASSERT_TRUE(testing::with_failing_call(c.call, c.min_count, c.error, [&] {
            captured = runner_->run_capture(cmd);
            merged = runner_->run_with_timeout(cmd, [](std::string_view) {});
            mixed = run_capture_mixed(*runner_, cmd);
            streamed = run_streaming(*runner_, cmd, [&](const std::string& line) { lines.push_back(line); });
            text = run_capture(*runner_, cmd);
        })) << std::strerror(errno);
        const std::string expected = std::strerror(c.error);
        ASSERT_FALSE(captured->ok());
        EXPECT_EQ(captured->error().to_text(), expected);
        ASSERT_FALSE(merged->ok());
        EXPECT_EQ(merged->error().to_text(), expected);
        EXPECT_EQ(mixed, (RunOutput{-1, expected}));
        EXPECT_EQ(streamed, (RunOutput{-1, expected}));
        EXPECT_TRUE(lines.empty());
        EXPECT_FALSE(text.success);
        EXPECT_EQ(text.text, expected);
    }
}
#endif

// The child's last step, after its output, is done by the time the run returns.
TEST_F(ProcRun, WithoutATimeLimitTheRunWaitsForTheChild) {
    const auto merged = runner_->run_with_timeout(
        child({"sleep:1200", out_step("done"), "sleep:300", "touch:" + child_path("ended")}),
        [](std::string_view) {});
    ASSERT_TRUE(merged.ok()) << merged.error().to_text();
    EXPECT_TRUE(exists("ended"));
    EXPECT_EQ(merged->stdout_bytes, "done");
    EXPECT_FALSE(merged->timed_out);
    EXPECT_EQ(merged->exit_code, 0);
}

// The limit holds however a child still running keeps the output open: itself, through a grandchild in
// its tree, or through one that left the tree. A holder writes its file only long
// after any limit here, so a run that waited for one shows.
// The child marks when it has written its output and started its holders; a busy machine or Wine may
// start it too slowly to get there within the limit, and the case then runs again with a longer one.
TEST_F(ProcRun, TimeLimitEndsTheRunAtTheLimitNotWithTheOutput) {
    enum class Holder { None, InTree, LeftTree };
    const struct {
        std::string_view name;
        Holder holder;
    } cases[] = {
        {"child hangs", Holder::None},
        {"grandchild holds the output", Holder::InTree},
        {"grandchild left the tree", Holder::LeftTree},
    };
    struct Attempt {
        Cmd cmd;
        std::string ready;
        std::vector<std::string> released; // by holders that let go of the output
    };
    int serial = 0;
    const auto attempt = [&](const auto& c, std::chrono::seconds limit) {
        const std::string name = std::to_string(++serial);
        Attempt a{child({out_step("before")}), "ready-" + name, {}};
        const auto held = [&](const std::string& what) {
            a.released.push_back(what + "-" + name);
            return "sleep:30000,touch:" + child_path(a.released.back());
        };
        if (c.holder == Holder::InTree) a.cmd.args.push_back("spawn:" + held("grandchild"));
        if (c.holder == Holder::LeftTree) a.cmd.args.push_back("escape:" + held("escaped"));
        a.cmd.args.push_back("touch:" + child_path(a.ready));
        a.cmd.args.push_back(held("child"));
        a.cmd.timeout = TimeLimit{static_cast<std::uint64_t>(limit.count()), 0};
        return a;
    };
    const auto let_go = [&](const Attempt& a) {
        for (const auto& released : a.released)
            EXPECT_FALSE(exists(released)) << released;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool captured_checked = false;
        bool merged_checked = false;
        for (auto limit = 1s; limit <= 16s && !(captured_checked && merged_checked); limit *= 2) {
            if (!captured_checked) {
                const Attempt a = attempt(c, limit);
                const auto captured = runner_->run_capture(a.cmd);
                let_go(a);
                if (exists(a.ready)) {
                    captured_checked = true;
                    ASSERT_FALSE(captured.ok());
                    const auto* timed_out = std::get_if<TimedOut>(&captured.error().value);
                    ASSERT_NE(timed_out, nullptr) << captured.error().to_text();
                    EXPECT_EQ(timed_out->stdout_bytes, "before");
                    EXPECT_EQ(captured.error().to_text(), "timed out");
                }
            }
            if (!merged_checked) {
                const Attempt a = attempt(c, limit);
                std::string chunks;
                const auto merged =
                    runner_->run_with_timeout(a.cmd, [&](std::string_view chunk) { chunks += chunk; });
                let_go(a);
                if (exists(a.ready)) {
                    merged_checked = true;
                    ASSERT_TRUE(merged.ok()) << merged.error().to_text();
                    EXPECT_TRUE(merged->timed_out);
                    EXPECT_EQ(merged->exit_code, 1);
                    EXPECT_EQ(merged->stdout_bytes, "before");
                    EXPECT_EQ(chunks, "before");
                }
            }
        }
        EXPECT_TRUE(captured_checked && merged_checked) << "the child never got ready within the limit";
    }
    EXPECT_EQ(run_capture_mixed(*runner_,
                                [&] {
                                    Cmd cmd = child({"sleep:5000"});
                                    cmd.timeout = TimeLimit{0, 300'000'000};
                                    return cmd;
                                }()),
              (RunOutput{-1, "timed out"}));
}

// A grandchild in the child's tree is ended at the deadline; one that left the tree lives on.
TEST_F(ProcRun, TimeLimitEndsTheChildsWholeTree) {
    // The limit leaves a loaded machine (or Wine) time to start both grandchildren before it ends the tree.
    Cmd cmd = child({"spawn:sleep:6000,touch:" + child_path("tracked"),
                     "escape:sleep:8000,touch:" + child_path("escaped"), "sleep:60000"});
    cmd.timeout = TimeLimit{5, 0};
    const auto merged = runner_->run_with_timeout(cmd, [](std::string_view) {});
    ASSERT_TRUE(merged.ok()) << merged.error().to_text();
    EXPECT_TRUE(merged->timed_out);
    // Started first and sleeping less, the tracked grandchild would have written its file before this.
    EXPECT_TRUE(appears("escaped"));
    EXPECT_FALSE(exists("tracked"));
}

// Stopping the read at the deadline leaves alone what the caller's thread is writing in the sink. The
// sink is still blocked well past the deadline and its grace. A child started too slowly to write before
// the deadline runs again with a longer one.
TEST_F(ProcRun, TheDeadlineCancelsOnlyThePipeRead) {
    bool checked = false;
    for (std::chrono::milliseconds limit = 500ms; limit <= 8s && !checked; limit *= 2) {
        const std::string ready = fmt::format("ready-{}", limit.count());
        const std::string hold = fmt::format("sleep:{}", (8 * limit).count());
        Cmd cmd = child({out_step("before"), "touch:" + child_path(ready), "escape:" + hold, hold});
        cmd.timeout = TimeLimit{static_cast<std::uint64_t>(limit.count() / 1000),
                                static_cast<std::uint32_t>(limit.count() % 1000 * 1'000'000)};
        testing::SlowPipe log(5 * limit);
        std::vector<bool> writes;
        const auto merged = runner_->run_with_timeout(
            cmd, [&](std::string_view) { writes.push_back(log.write(std::string(1 << 20, 'x'))); });
        if (!exists(ready)) continue;
        checked = true;
        ASSERT_TRUE(merged.ok()) << merged.error().to_text();
        EXPECT_TRUE(merged->timed_out);
        EXPECT_EQ(merged->stdout_bytes, "before");
        EXPECT_EQ(writes, std::vector<bool>{true});
    }
    EXPECT_TRUE(checked) << "the child never wrote before the deadline";
}

// A sink that throws ends the run and the child's tree with it, as a failure.
TEST_F(ProcRun, ASinkThatThrowsEndsTheChildsTree) {
    for (const bool limited : {false, true}) {
        SCOPED_TRACE(limited ? "with a limit" : "without a limit");
        const std::string marker = limited ? "limited" : "unlimited";
        // The output that makes the sink throw comes once the grandchild that leaves the tree is out of it.
        // That one writes its file last; by then the others would have written theirs.
        const std::string left = child_path(marker + "-left");
        Cmd cmd = child({"spawn:sleep:700,touch:" + child_path(marker + "-grandchild"),
                         "escape:touch:" + left + ",sleep:2000,touch:" + child_path(marker + "-escaped"),
                         "await:" + left, out_step("x"), "sleep:700", "touch:" + child_path(marker)});
        if (limited) cmd.timeout = TimeLimit{30, 0};
        const auto merged =
            runner_->run_with_timeout(cmd, [](std::string_view) { throw std::runtime_error("sink broke"); });
        ASSERT_FALSE(merged.ok());
        EXPECT_EQ(merged.error().to_text(), "sink broke");
        EXPECT_TRUE(appears(marker + "-escaped"));
        EXPECT_FALSE(exists(marker));
        EXPECT_FALSE(exists(marker + "-grandchild"));
    }
}

// The run ends a grace after the child with the child's own result, even when a grandchild holds the
// output open, with or without a limit: the limit is the child's. The grandchild lets go far later than
// the limit and than a loaded machine takes to run the child, so a run that waited for it, or for the
// limit, shows.
TEST_F(ProcRun, TheRunEndsWithTheChildEvenWhenAGrandchildHoldsTheOutput) {
    for (const bool limited : {false, true}) {
        SCOPED_TRACE(limited ? "with a limit" : "without a limit");
        const auto cmd = [&](const std::string& released) {
            Cmd cmd =
                child({out_step("before"), "spawn:sleep:60000,touch:" + child_path(released), "exit:4"});
            if (limited) cmd.timeout = TimeLimit{30, 0};
            return cmd;
        };
        const std::string marker = limited ? "limited" : "unlimited";
        const auto merged = runner_->run_with_timeout(cmd(marker + "-merged"), [](std::string_view) {});
        EXPECT_FALSE(exists(marker + "-merged"));
        ASSERT_TRUE(merged.ok()) << merged.error().to_text();
        EXPECT_FALSE(merged->timed_out);
        EXPECT_EQ(merged->exit_code, 4);
        EXPECT_EQ(merged->stdout_bytes, "before");

        const auto captured = runner_->run_capture(cmd(marker + "-captured"));
        EXPECT_FALSE(exists(marker + "-captured"));
        ASSERT_TRUE(captured.ok()) << captured.error().to_text();
        EXPECT_EQ(captured->exit_code, 4);
        EXPECT_EQ(captured->stdout_bytes, "before");
    }
}

// A run keeps at most the limit of each stream and says that it dropped some; the child still runs to
// its end, and a streaming run's sink still gets everything.
TEST_F(ProcRun, TheOutputLimitKeepsTheStartOfEachStreamAndSaysSo) {
    Cmd cmd = child({out_step("0123456789"), err_step("abc"), out_step("tail"), "exit:3"});
    const struct {
        std::size_t limit;
        std::string captured_out, captured_err, merged;
        bool captured_cut, merged_cut;
    } cases[] = {
        {3, "012", "abc", "012", true, true},
        {14, "0123456789tail", "abc", "0123456789abct", false, true},
        {17, "0123456789tail", "abc", "0123456789abctail", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        cmd.output_limit = c.limit;
        const auto captured = runner_->run_capture(cmd);
        ASSERT_TRUE(captured.ok()) << captured.error().to_text();
        EXPECT_EQ(captured->stdout_bytes, c.captured_out);
        EXPECT_EQ(captured->stderr_bytes, c.captured_err);
        EXPECT_EQ(captured->cut, c.captured_cut);
        EXPECT_EQ(captured->exit_code, 3);
        std::string chunks;
        const auto merged = runner_->run_with_timeout(cmd, [&](std::string_view chunk) { chunks += chunk; });
        ASSERT_TRUE(merged.ok()) << merged.error().to_text();
        EXPECT_EQ(merged->stdout_bytes, c.merged);
        EXPECT_EQ(merged->cut, c.merged_cut);
        EXPECT_EQ(merged->exit_code, 3);
        EXPECT_EQ(chunks, "0123456789abctail");
    }
}

TEST_F(ProcRun, RunSimpleStartsTheChildWithoutWaitingForIt) {
    const StartFn run_simple = [&](const Cmd& cmd) { return runner_->run_simple(cmd); };
    for (const bool detached : {false, true}) {
        const std::string marker = detached ? "detached" : "simple";
        // The child waits for a file only the test makes, after the start has returned.
        const Cmd cmd = child({"await:" + child_path(marker + "-go"), "touch:" + child_path(marker)});
        const auto started = detached ? launch_detached(run_simple, cmd) : run_simple(cmd);
        make(marker + "-go");
        ASSERT_TRUE(started.ok()) << started.error().text;
        EXPECT_TRUE(appears(marker)) << marker;
    }
}

} // namespace
} // namespace kes::system::proc

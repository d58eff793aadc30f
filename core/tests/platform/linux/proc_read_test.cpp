// Whole-file reads into the reused buffer, files kept open between reads, and the number scanner the
// /proc readers parse with (Linux only).
#ifndef _WIN32

#include "platform/linux/proc_read.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace kes::platform::sim {
namespace {

namespace fs = std::filesystem;

class ProcRead : public ::testing::Test {
protected:
    ProcRead() : folder_(fs::temp_directory_path() / ("kes_proc_read_" + std::to_string(::getpid()))) {
        fs::create_directories(folder_);
    }
    ~ProcRead() override { fs::remove_all(folder_); }

    std::string write(const std::string& name, const std::string& text) {
        const fs::path file = folder_ / name;
        std::ofstream(file, std::ios::binary) << text;
        return file.string();
    }

    fs::path folder_;
};

TEST_F(ProcRead, ReadsWholeFilesOfAnySizeAndReportsMissingOnes) {
    FileReader reader;
    const std::string big(10'000, 'x'); // past the first buffer, which then grows
    const struct {
        std::string name;
        std::string text;
    } cases[] = {{"empty", ""}, {"short", "1 2 3\n"}, {"big", big + "end"}, {"after-big", "small"}};
    for (const auto& c : cases) {
        const auto text = reader.read(write(c.name, c.text).c_str());
        ASSERT_TRUE(text) << c.name;
        EXPECT_EQ(*text, c.text) << c.name;
    }
    EXPECT_FALSE(reader.read((folder_ / "missing").c_str()));
    EXPECT_FALSE(reader.read(folder_.c_str())); // a folder opens but can't be read
}

TEST_F(ProcRead, ReadsThisProcessStatFromProc) {
    FileReader reader;
    const auto stat = reader.read("/proc/self/stat");
    ASSERT_TRUE(stat);
    std::string_view rest = *stat;
    EXPECT_EQ(take_number(rest), static_cast<std::uint64_t>(::getpid()));
    EXPECT_TRUE(rest.starts_with(" ("));
}

// A kept file is read again from its start, one that fails is opened again by its path (its key may
// name another file now), and a sweep closes the files not read since the previous one.
TEST_F(ProcRead, KeptFilesReadAgainReopenAndSweep) {
    KeptFiles files;
    const std::string path = write("counter", "1");
    ASSERT_EQ(files.read(1, path.c_str()), "1");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(10'000, '2'); // the same file
    const auto rewritten = files.read(1, path.c_str());
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(*rewritten, std::string(10'000, '2'));

    const pid_t child = ::fork();
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    const std::string child_stat = "/proc/" + std::to_string(child) + "/stat";
    ASSERT_TRUE(files.read(2, child_stat.c_str()));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_FALSE(files.read(2, child_stat.c_str()));
    EXPECT_EQ(files.size(), 1u);
    const auto own = files.read(2, "/proc/self/stat");
    ASSERT_TRUE(own);
    std::string_view rest = *own;
    EXPECT_EQ(take_number(rest), static_cast<std::uint64_t>(::getpid()));

    files.sweep();
    EXPECT_EQ(files.size(), 2u);
    ASSERT_TRUE(files.read(1, path.c_str()));
    files.sweep();
    EXPECT_EQ(files.size(), 1u);
    files.sweep();
    EXPECT_EQ(files.size(), 0u);
}

TEST(TakeNumber, ScansLeadingDecimalsAfterSpaces) {
    const struct {
        std::string_view text;
        std::optional<std::uint64_t> number;
        std::string_view rest;
    } cases[] = {
        {"42", 42, ""},
        {"   7 kB", 7, " kB"},
        {"18446744073709551615 x", 18446744073709551615ull, " x"},
        {"18446744073709551616", std::nullopt, "18446744073709551616"}, // too large
        {"", std::nullopt, ""},
        {"    ", std::nullopt, "    "},
        {"-3", std::nullopt, "-3"},
        {"kB 5", std::nullopt, "kB 5"},
        {"12ab", 12, "ab"},
    };
    for (const auto& c : cases) {
        std::string_view text = c.text;
        EXPECT_EQ(take_number(text), c.number) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
}

} // namespace
} // namespace kes::platform::sim

#endif

// How the simulated PC maps Windows paths to host paths, and how items are opened through it (Linux
// only).
#ifndef _WIN32

#include "platform/linux/sim_pc.h"

#include <cerrno>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/linux/errno_error.h"
#include "platform/no_follow.h"
#include "support/temp_folder.h"

namespace kes::platform::sim {
namespace {

namespace fs = std::filesystem;

// C:\Sim holds Mixed\Inner.txt, exact\f, link (to Mixed) and Gone (a link to nothing).
class SimPaths : public ::testing::Test {
protected:
    // The member temp_ is built before this body runs, so base() already points into the fresh
    // root here. The names mix upper and lower case on purpose: the tests ask for "link" as "LINK"
    // and for "Gone" as "gone".
    SimPaths() {
        fs::create_directories(base() / "Mixed");
        fs::create_directories(base() / "exact");
        std::ofstream(base() / "Mixed" / "Inner.txt") << "inner";
        std::ofstream(base() / "exact" / "f") << "f";
        fs::create_directory_symlink(base() / "Mixed", base() / "link");
        // The target does not exist, so a check that followed the link would find nothing.
        // Matching and opening have to look at the entry itself.
        fs::create_symlink("/nonexistent/kes-sim-pc-test", base() / "Gone");
    }

    // Asks root() afresh on each call, so it must not be used before temp_ has moved the root.
    static fs::path base() { return root() / "C" / "Sim"; }

    testing::TempFolder temp_; // moves the simulated PC's root into a fresh folder
};

// A component with no matching entry stays as written: in C:/Sim//MIXED/new.txt the folder becomes
// Mixed, the doubled separator goes and new.txt is kept. A ".." at the top of a drive stays there,
// and the drive letter comes out in upper case even where no such folder exists, as d:\Sim gives
// D/Sim.
TEST_F(SimPaths, EachComponentTakesTheExistingEntryWhateverItsCase) {
    const struct {
        std::string windows;
        std::string host; // under the root
    } cases[] = {
        {"C:\\Sim\\Mixed\\Inner.txt", "C/Sim/Mixed/Inner.txt"},
        {"c:\\sim\\mixed\\INNER.TXT", "C/Sim/Mixed/Inner.txt"},
        {"\\\\?\\C:\\SIM\\Mixed\\inner.txt", "C/Sim/Mixed/Inner.txt"},
        {"C:/Sim//MIXED/new.txt", "C/Sim/Mixed/new.txt"},
        {"C:\\Sim\\missing\\Deeper", "C/Sim/missing/Deeper"},
        {"C:\\Sim\\mixed\\..\\EXACT\\.\\F", "C/Sim/exact/f"},
        {"C:\\..\\..\\sim\\exact", "C/Sim/exact"},
        {"C:\\Sim\\LINK\\inner.txt", "C/Sim/link/Inner.txt"},
        {"C:\\Sim\\gone", "C/Sim/Gone"},
        {"C:\\Sim\\Gone", "C/Sim/Gone"},
        {"C:\\Sim\\mixed\\Inner.txt\\x", "C/Sim/Mixed/Inner.txt/x"},
        {"d:\\Sim", "D/Sim"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(to_host(c.windows), root() / c.host) << c.windows;
    // The variant without matching keeps "sim" and "Exact" although Sim and exact exist. It still
    // raises the drive letter and lets ".." cancel "mixed".
    EXPECT_EQ(to_host_as_written("c:\\sim\\mixed\\..\\Exact"), root() / "C/sim/Exact");
    // No drive, a network share, a drive that is no letter, and an empty text: none has a place
    // under the root.
    for (const std::string text : {"Sim\\x", "\\\\server\\share\\x", "1:\\x", ""}) {
        EXPECT_EQ(to_host(text), std::nullopt) << text;
        EXPECT_EQ(to_host_as_written(text), std::nullopt) << text;
    }
}

// The first folder under the root must be a single letter, which becomes the drive with its case
// kept, so "d" stays "d". Dots are resolved before that check: C/../../x climbs out of the root
// and has no Windows name. The paths need not exist.
TEST_F(SimPaths, ToWindowsNamesWhatLiesUnderTheRoot) {
    const struct {
        fs::path host;
        std::optional<std::string> windows;
    } cases[] = {
        {root() / "C/Sim/Mixed/Inner.txt", "C:\\Sim\\Mixed\\Inner.txt"},
        {root() / "C", "C:\\"},
        {root() / "d/x y", "d:\\x y"},
        {root() / "C/Sim/../x", "C:\\x"},
        {root() / "C/Sim/./x/", "C:\\Sim\\x"},
        {root() / "C//Sim", "C:\\Sim"},
        {root(), std::nullopt},
        {root() / "CC/x", std::nullopt},
        {root() / "C/../../x", std::nullopt},
        {root().parent_path() / "other/C/x", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(to_windows(c.host), c.windows) << c.host;
}

// A root named with a trailing separator or through "..", as a user may set it, maps alike.
TEST_F(SimPaths, AnUntidyRootMapsAlike) {
    // Kept before the variable changes, as the last line needs it to put the root back.
    const std::string plain = root().string();
    // For a root of /tmp/r the two spellings are /tmp/r/ and /tmp/r/../r, both the same folder.
    const std::string untidy[] = {plain + "/", plain + "/../" + root().filename().string()};
    for (const std::string& named : untidy) {
        ::setenv("KESTRUNE_SIM_ROOT", named.c_str(), 1);
        const auto host = to_host("c:\\sim\\MIXED\\inner.txt");
        ASSERT_TRUE(host) << named;
        // Checked by what the path leads to, since its spelling may differ from one under the
        // plain root.
        EXPECT_TRUE(fs::is_regular_file(*host)) << named;
        EXPECT_EQ(to_windows(*host), "C:\\Sim\\Mixed\\Inner.txt") << named;
        const auto item = open_no_follow("C:\\Sim\\Mixed\\Inner.txt", false);
        ASSERT_TRUE(item) << named;
        EXPECT_EQ(item->facts.final_path, "\\\\?\\C:\\Sim\\Mixed\\Inner.txt") << named;
    }
    ::setenv("KESTRUNE_SIM_ROOT", plain.c_str(), 1);
}

// An item opened through a path in another case is the existing one, and a link is opened itself.
TEST_F(SimPaths, OpenNoFollowMatchesCaseAndNeverFollowsTheLastLink) {
    const struct {
        std::string path;
        std::string final_path;
        bool link;
    } cases[] = {
        {"C:\\Sim\\Mixed\\Inner.txt", "\\\\?\\C:\\Sim\\Mixed\\Inner.txt", false},
        {"\\\\?\\c:\\sim\\MIXED\\inner.TXT", "\\\\?\\C:\\Sim\\Mixed\\Inner.txt", false},
        {"C:\\Sim\\Link", "\\\\?\\C:\\Sim\\link", true},
        {"C:\\Sim\\gone", "\\\\?\\C:\\Sim\\Gone", true},
        {"C:\\Sim\\link\\INNER.txt", "\\\\?\\C:\\Sim\\Mixed\\Inner.txt", false}, // a link on the way
    };
    for (const auto& c : cases) {
        const auto item = open_no_follow(c.path, false);
        ASSERT_TRUE(item) << c.path << ": " << item.error().text;
        // Only the last component is left unfollowed: C:\Sim\Link ends at the link itself, while
        // C:\Sim\link\INNER.txt passes through it and ends in Mixed.
        EXPECT_EQ(item->facts.final_path, c.final_path) << c.path;
        EXPECT_EQ((item->facts.attributes & kAttributeReparsePoint) != 0, c.link) << c.path;
    }
    const auto missing = open_no_follow("C:\\Sim\\Mixed\\absent", false);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, 2u);
    // A missing last name gives code 2, but a name below a regular file gives 3, the same split as
    // ENOENT and ENOTDIR in the table of SimErrors.
    const auto under_file = open_no_follow("C:\\Sim\\Mixed\\Inner.txt\\x", false);
    ASSERT_FALSE(under_file);
    EXPECT_EQ(under_file.error().code, 3u);
}

// The mapping is not one to one: EACCES and EISDIR share code 5, and codes 2 and 3 share the kind
// NotFound. The text repeats the code at its end, so the two must agree.
TEST(SimErrors, EachErrnoHasTheWindowsCodeAndMessage) {
    const struct {
        int error;
        std::uint32_t code;
        IoErrorKind kind;
        std::string text;
    } cases[] = {
        {ENOENT, 2, IoErrorKind::NotFound, "The system cannot find the file specified. (os error 2)"},
        {ENOTDIR, 3, IoErrorKind::NotFound, "The system cannot find the path specified. (os error 3)"},
        {EACCES, 5, IoErrorKind::PermissionDenied, "Access is denied. (os error 5)"},
        {EISDIR, 5, IoErrorKind::PermissionDenied, "Access is denied. (os error 5)"},
        {EEXIST, 80, IoErrorKind::AlreadyExists, "The file exists. (os error 80)"},
        {ENOSPC, 112, IoErrorKind::Uncategorized, "There is not enough space on the disk. (os error 112)"},
        {ELOOP, 1920, IoErrorKind::Uncategorized,
         "The file cannot be accessed by the system. (os error 1920)"},
        {EIO, 31, IoErrorKind::Uncategorized,
         "A device attached to the system is not functioning. (os error 31)"},
    };
    for (const auto& c : cases) {
        const IoError error = errno_error(c.error);
        EXPECT_EQ(error.code, c.code) << c.error;
        EXPECT_EQ(error.kind, c.kind) << c.error;
        EXPECT_EQ(error.text, c.text) << c.error;
    }
}

TEST(SamePathText, IgnoresCaseOnlyWhereLettersHaveCase) {
    const struct {
        std::string a, b;
        bool same;
    } cases[] = {
        {"C:\\Users\\X.TXT", "c:\\users\\x.txt", true},
        {"C:\\Ünï\\Straße", "c:\\üNÏ\\STRASSE", false},
        {"C:\\Ünï", "c:\\üNÏ", true},
        {"C:\\[x]", "C:\\{x}", false},
        {"C:\\@", "C:\\`", false},
        {"C:\\a", "C:\\ab", false},
        {"\\\\?\\C:\\a", "C:\\a", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(same_path_text(c.a, c.b), c.same) << c.a << " | " << c.b;
}

} // namespace
} // namespace kes::platform::sim

#endif

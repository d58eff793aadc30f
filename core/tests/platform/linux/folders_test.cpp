// How the simulated PC makes a path whole (Linux only).
#ifndef _WIN32

#include "platform/folders.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/linux/sim_pc.h"
#include "support/temp_folder.h"

namespace kes::platform {
namespace {

namespace fs = std::filesystem;

// A rooted path with its drive is taken as written, whatever the current folder; a path without a
// drive, or with the current folder's drive and no root, starts from the current folder.
TEST(FullPath, TakesTheCurrentFolderOnlyWhereThePathNeedsIt) {
    testing::TempFolder temp; // moves the simulated PC's root into a fresh folder
    const fs::path work = sim::root() / "C" / "Work" / "Here";
    fs::create_directories(work);
    const fs::path before = fs::current_path();
    fs::current_path(work);
    const struct {
        std::string path;
        std::string full;
    } cases[] = {
        {"C:\\a\\..\\b", "C:\\b"},
        {"c:/x/./y/", "c:\\x\\y\\"},
        {"D:\\..\\..\\z", "D:\\z"},
        {"C:\\", "C:\\"},
        {"name.exe", "C:\\Work\\Here\\name.exe"},
        {"..\\up", "C:\\Work\\up"},
        {"\\rooted\\x", "C:\\rooted\\x"},
        {"C:rel", "C:\\Work\\Here\\rel"},
        {"D:rel", "D:\\rel"},
        {"\\\\server\\share/x", "\\\\server\\share\\x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(full_path(c.path), c.full) << c.path;
    EXPECT_EQ(full_path(""), std::nullopt);
    fs::current_path(before);
}

} // namespace
} // namespace kes::platform

#endif

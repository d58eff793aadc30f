/*
 * Reads real shortcut files as byte strings and checks that target_path finds the program they
 * point to. A shortcut can name its target in an item list and in link information, so the helpers
 * switch off one part to test the other. The damage tests then alter or cut the bytes and expect
 * an empty string rather than a wrong path.
 */
#include "startup/shell_link.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "support/shortcut_fixtures.h"

namespace kes::startup::shell_link {
namespace {

using testing::shortcut_fixture;

constexpr std::size_t kFlagsAt = 0x14;
constexpr std::size_t kHeader = 0x4C;

std::uint32_t u32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

void set_u32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::size_t id_list_size(const std::string& bytes) {
    // The list opens with its length in two bytes, low byte first, and that length leaves out
    // those two bytes. Stored bytes 14 01 mean 0x0114 = 276, so the whole list takes 278 bytes.
    return 2 +
           (static_cast<unsigned char>(bytes[kHeader]) | static_cast<unsigned char>(bytes[kHeader + 1]) << 8);
}

// The same shortcut with only its item list, or only its link information.
std::string without_link_info(std::string bytes) {
    set_u32(bytes, kFlagsAt, u32(bytes, kFlagsAt) & ~0x2u);
    return bytes;
}
std::string without_id_list(std::string bytes) {
    // The size must be read before the erase removes the bytes that hold it. The flags lie ahead
    // of the list and do not move, and bit 0x1 is cleared so that what follows is not read as a
    // list.
    const std::size_t size = id_list_size(bytes);
    bytes.erase(kHeader, size);
    set_u32(bytes, kFlagsAt, u32(bytes, kFlagsAt) & ~0x1u);
    return bytes;
}

const struct {
    const char* fixture;
    const char* target;
} kTargets[] = {
    {"Zoom.lnk", "C:\\Users\\User\\AppData\\Roaming\\Zoom\\bin\\Zoom.exe"},
    {"Greenshot.lnk", "C:\\Program Files\\Greenshot\\Greenshot.exe"},
    {"Gone.lnk", "C:\\Program Files (x86)\\Old Tools\\gone tool.exe"},
};

TEST(ShellLink, ShortcutsMadeByTheSystemGiveTheirTargetFromEitherPart) {
    for (const auto& c : kTargets) {
        SCOPED_TRACE(c.fixture);
        const std::string bytes = shortcut_fixture(c.fixture);
        EXPECT_EQ(target_path(bytes), c.target);
        EXPECT_EQ(target_path(without_link_info(bytes)), c.target) << "item list only";
        EXPECT_EQ(target_path(without_id_list(bytes)), c.target) << "link information only";
    }
}

TEST(ShellLink, AnItemListOutsideThisPcHasNoFileSystemTarget) {
    // Link information is switched off first, as it would still give the real path and hide what
    // the item list does.
    std::string bytes = without_link_info(shortcut_fixture("Zoom.lnk"));
    // The root item's class becomes the Control Panel's {26EE0668-A00A-44D7-9371-BEB064C98683}.
    const unsigned char control_panel[16] = {0x68, 0x06, 0xEE, 0x26, 0x0A, 0xA0, 0xD7, 0x44,
                                             0x93, 0x71, 0xBE, 0xB0, 0x64, 0xC9, 0x86, 0x83};
    // Skips the list's two length bytes and the first item's four leading bytes, so the class is
    // written at 76 + 6 = 82.
    for (std::size_t i = 0; i < 16; ++i)
        bytes[kHeader + 2 + 4 + i] = static_cast<char>(control_panel[i]);
    EXPECT_EQ(target_path(bytes), "");
}

TEST(ShellLink, DamagedFilesGiveNothingAndNeverReadPastTheirBytes) {
    const std::string bytes = shortcut_fixture("Zoom.lnk");
    std::string wrong_class = bytes;
    wrong_class[4] = 0x02;
    std::string wrong_header = bytes;
    wrong_header[0] = 0x4D;
    // Without link information to fall back on, the false length of 0xFFFF is what decides the
    // result.
    std::string huge_list = without_link_info(bytes);
    huge_list[kHeader] = static_cast<char>(0xFF);
    huge_list[kHeader + 1] = static_cast<char>(0xFF);
    const std::pair<const char*, std::string> damages[] = {{"empty", ""},
                                                           {"wrong class", wrong_class},
                                                           {"wrong header size", wrong_header},
                                                           {"item list longer than the file", huge_list},
                                                           {"header only", bytes.substr(0, kHeader)}};
    for (const auto& [what, damaged] : damages) {
        EXPECT_EQ(target_path(damaged), "") << what;
    }
    // Every cut of the file either still reaches a part that is whole, or gives nothing.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        // The target is compared with the first row of kTargets, so that row has to stay the one
        // for the fixture loaded above.
        const std::string target = target_path(bytes.substr(0, size));
        EXPECT_TRUE(target.empty() || target == kTargets[0].target) << size << ": " << target;
    }
}

} // namespace
} // namespace kes::startup::shell_link

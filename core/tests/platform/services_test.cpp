// The system-parameter and machine services of this platform: the simulated PC on Linux, the real
// calls under Wine.

#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "platform/folders.h"
#include "platform/services.h"
#include "platform/volume.h"
#include "support/temp_folder.h"

namespace kes {
namespace {

// The member order matters: folder is built before services and destroyed after it, so the
// simulated PC is in place for as long as the services use it. GoogleTest builds a new fixture for
// each test, so on Linux no setting carries over from one test to the next.
class PlatformServices : public ::testing::Test {
protected:
    testing::TempFolder folder; // a fresh simulated PC on Linux
    platform::Services services = platform::make_services();
};

TEST_F(PlatformServices, PowerRunsPowercfgThroughTheBundlesRunner) {
    // One runner, held by the bundle and by the power service, not a second one of the power's own.
    EXPECT_EQ(services.runner.use_count(), 2);
}

TEST_F(PlatformServices, StickyKeysSwitchOnlyTheHotkeyFlag) {
    Spi& spi = *services.spi;
    const auto before = spi.get_sticky_keys();
    ASSERT_TRUE(before.ok()) << before.error().text;
    const auto switched = spi.set_sticky_keys(false);
#ifdef _WIN32
    if (!switched.ok()) {
        // Wine refuses SPI_SETSTICKYKEYS; the refusal must come back as the system's error.
        EXPECT_TRUE(switched.error().code.has_value());
        // The fallback ~0u makes a failed read show up as a mismatch instead of passing unnoticed.
        EXPECT_EQ(spi.get_sticky_keys().value_or(~0u), *before);
        return;
    }
#endif
    ASSERT_TRUE(switched.ok());
    const auto off = spi.get_sticky_keys();
    ASSERT_TRUE(off.ok());
    // Only bit 0x4 may change. If the flags start as 0x1FE, switching off must give 0x1FA and
    // switching on must give 0x1FE again, with the other bits kept.
    EXPECT_EQ(*off, *before & ~0x4u);
    ASSERT_TRUE(spi.set_sticky_keys(true).ok());
    EXPECT_EQ(spi.get_sticky_keys().value_or(0), *before | 0x4u);
    // Puts the hotkey bit back as it was found, since outside the simulated PC this is a setting
    // of the real session.
    ASSERT_TRUE(spi.set_sticky_keys((*before & 0x4u) != 0).ok());
}

TEST_F(PlatformServices, ReadsAndWritesFlagsAnimationAndMouse) {
    Spi& spi = *services.spi;
    const auto menu_fade = spi.get_flag(0x1012);
    ASSERT_TRUE(menu_fade.ok()) << menu_fade.error().text;
    // Reading and writing use two different action numbers, 0x1012 and 0x1013, for the same
    // setting. The fallback in the next check is the old value, so a failed read cannot look like
    // a successful switch.
    ASSERT_TRUE(spi.set_flag(0x1013, !*menu_fade).ok());
    EXPECT_EQ(spi.get_flag(0x1012).value_or(*menu_fade), !*menu_fade);
    ASSERT_TRUE(spi.set_flag(0x1013, *menu_fade).ok());

    const auto mouse = spi.get_mouse();
    ASSERT_TRUE(mouse.ok());
    ASSERT_TRUE(spi.set_mouse({0, 0, 0}).ok());
    EXPECT_EQ(spi.get_mouse().value_or(*mouse), (MouseParams{0, 0, 0}));
    ASSERT_TRUE(spi.set_mouse(*mouse).ok());

    const auto animation = spi.get_animation();
    ASSERT_TRUE(animation.ok());
    ASSERT_TRUE(spi.set_animation(!*animation).ok());
#ifndef _WIN32 // Wine accepts SPI_SETANIMATION without keeping the value
    EXPECT_EQ(spi.get_animation().value_or(*animation), !*animation);
#endif
    ASSERT_TRUE(spi.set_animation(*animation).ok());
    // This call gives no result to check; the test only shows that it returns.
    spi.broadcast_change();
}

TEST_F(PlatformServices, ReportsMemory) {
    const auto reading = services.memory->status();
    ASSERT_TRUE(reading);
    EXPECT_GT(reading->total_physical, 0u);
    EXPECT_GT(reading->available_physical, 0u);
    EXPECT_LE(reading->available_physical, reading->total_physical);
    EXPECT_LE(reading->load_percent, 100u);
}

TEST_F(PlatformServices, ReportsTheSpaceOfTheWindowsDrive) {
    const auto windows = platform::windows_dir();
    ASSERT_TRUE(windows);
    // Takes the drive root from the folder path: "C:\Windows" becomes "C:\", with the trailing
    // backslash kept.
    const auto space = platform::volume_space(windows->substr(0, 3));
    ASSERT_TRUE(space.ok()) << space.error().text;
    EXPECT_GT(space->total, 0u);
    EXPECT_LE(space->free, space->total);
    // A drive that does not exist is an error, not an empty drive.
    EXPECT_FALSE(platform::volume_space("Q:\\").ok());
}

TEST(VolumeBlocks, SizesThatOverflowAreNoReading) {
    // With 4096-byte blocks, kMax / 4096 is 2^52 - 1 blocks, or 2^64 - 4096 bytes, which still
    // fits. One block more makes 2^64, which would wrap to 0. In the 2^40 by 2^30 row the total is
    // 2^70, although the free figure, 2^60, would fit.
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    const struct {
        const char* what;
        std::uint64_t blocks, free_blocks, block_size;
        // Empty when either product overflows: in the last row the total is just 2 bytes, yet the
        // whole reading is refused because of the free figure.
        std::optional<platform::VolumeSpace> space;
    } cases[] = {
        {"an ordinary drive", 1'000'000, 250'000, 4096, platform::VolumeSpace{4'096'000'000, 1'024'000'000}},
        {"empty figures", 0, 0, 0, platform::VolumeSpace{0, 0}},
        {"the largest size that fits", kMax / 4096, 1, 4096, platform::VolumeSpace{kMax / 4096 * 4096, 4096}},
        {"the size overflows", kMax / 4096 + 1, 1, 4096, std::nullopt},
        {"blocks times size past 64 bits", std::uint64_t(1) << 40, std::uint64_t(1) << 30,
         std::uint64_t(1) << 30, std::nullopt},
        {"only the free figure overflows", 1, kMax, 2, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::space_from_blocks(c.blocks, c.free_blocks, c.block_size), c.space) << c.what;
}

#ifndef _WIN32
TEST_F(PlatformServices, SimulatedPcAnswersItsOwnFacts) {
    EXPECT_FALSE(services.machine->is_admin());
    EXPECT_FALSE(services.machine->has_battery());
    const auto unknown = services.spi->get_flag(0x9998);
    // An unknown action must be an error with a system code, not a flag that reads as false.
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error().code, 1439u);
}
#endif

} // namespace
} // namespace kes

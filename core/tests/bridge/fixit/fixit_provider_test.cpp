/*
 * Checks that a provider makes new repair actions for each request while they share the context's
 * command runner, and that a simulated recycle bin emptied through such actions reads as known
 * zeros.
 */
#include "bridge/fixit/fixit_provider.h"

#include <gtest/gtest.h>

#include "ctx.h"
#include "platform/services.h"
#include "support/temp_folder.h"

#ifndef _WIN32
#include "platform/linux/sim_pc.h"
#include "platform/linux/sim_state.h"
#endif

namespace kes::bridge::fixit {
namespace {

TEST(FixitProvider, EachToolRunGetsItsOwnActionsOverTheSameServices) {
    testing::TempFolder temp;
    const Ctx ctx = Ctx::make(temp.path(), platform::make_services(), nullptr);
    const auto provider = make_fixit_provider(ctx);
    const auto first = provider->repair_actions();
    const auto second = provider->repair_actions();
    ASSERT_TRUE(first && second);
    // Both results are still held here, so the second can't have reused the first one's address.
    EXPECT_NE(first, second);
    EXPECT_EQ(&first->runner(), ctx.runner.get());
    EXPECT_EQ(&second->runner(), ctx.runner.get());
}

#ifndef _WIN32
TEST(FixitProvider, AnEmptiedRecycleBinReadsAsNothingRatherThanUnknown) {
    testing::TempFolder temp;
    platform::sim::read_state([](const base::pyjson::JsonObject&) {}); // seeds the simulated PC's files
    const auto provider = make_fixit_provider(Ctx::make(temp.path(), platform::make_services(), nullptr));
    const auto before = provider->recycle_bin_info();
    ASSERT_TRUE(before);
    // Without items at the start, the zeros at the end would prove nothing about the emptying.
    EXPECT_GT(before->items, 0);
    EXPECT_EQ(provider->repair_actions()->empty_recycle_bin(), 0);
    // A reading that failed would be empty and so differ from a pair of zeros.
    EXPECT_EQ(provider->recycle_bin_info(), (RecycleBinInfo{0, 0}));
}
#endif

} // namespace
} // namespace kes::bridge::fixit

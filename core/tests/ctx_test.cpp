/*
 * Checks that folder locks are shared by folder name, that copies of a context share their
 * services, and that posted closures wait for the thread that drains them.
 */
#include "ctx.h"

#include <gtest/gtest.h>

#include "base/file_system.h"
#include "base/ui_queue.h"

namespace kes {
namespace {

TEST(Ctx, FoldersDifferingOnlyInCaseShareOneLock) {
    // Case is ignored, beyond ASCII too, but slashes are not converted, so C:/Users gives another
    // lock than C:\Users.
    const struct {
        const char* a;
        const char* b;
        bool shared;
    } cases[] = {
        {"C:\\Users\\Bob\\AppData\\Local\\Kestrune", "c:\\users\\BOB\\appdata\\local\\KESTRUNE", true},
        {"C:\\Users\\Élodie\\Kestrune", "c:\\users\\élodie\\kestrune", true},
        {"C:\\Users\\Bob\\Kestrune", "C:/Users/Bob/Kestrune", false},
        {"C:\\Users\\Bob\\Kestrune", "C:\\Users\\Bobby\\Kestrune", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(folder_lock_for(c.a) == folder_lock_for(c.b), c.shared) << c.a << " / " << c.b;
    }
}

TEST(Ctx, CopiesShareServicesAndHistory) {
    auto ids = std::make_shared<RealIds>();
    auto fs = std::make_shared<RealFs>(ids);
    const Ctx ctx =
        Ctx::make("C:\\Data\\Kestrune",
                  {nullptr, nullptr, nullptr, nullptr, nullptr, std::make_shared<RealClock>(), ids, fs},
                  std::make_shared<QueuedPoster>());
    const Ctx copy = ctx;
    EXPECT_EQ(copy.history, ctx.history);
    EXPECT_EQ(copy.fs, ctx.fs);
    EXPECT_EQ(&ctx.history->fs(), fs.get());
    EXPECT_EQ(ctx.history->data_dir(), "C:\\Data\\Kestrune");
    const Ctx other =
        Ctx::make("c:\\data\\KESTRUNE", {nullptr, nullptr, nullptr, nullptr, nullptr, ctx.clock, ids, fs},
                  ctx.ui_poster);
    // A context made anew gets its own history, yet its folder differs only in case, so both
    // histories still exclude each other through one lock.
    EXPECT_NE(other.history, ctx.history);
    EXPECT_EQ(&other.history->folder_lock(), &ctx.history->folder_lock());
}

TEST(QueuedPoster, RunsClosuresInOrderOnTheDrainingThreadAndDropsAfterClose) {
    QueuedPoster poster;
    std::string ran;
    // Joined before the checks, so both closures are already queued, and the empty string proves
    // that posting ran neither.
    std::thread([&] {
        poster.post([&] { ran += "a"; });
        poster.post([&] { ran += "b"; });
    }).join();
    EXPECT_EQ(ran, "");
    EXPECT_EQ(poster.drain(), 2u);
    EXPECT_EQ(ran, "ab");
    poster.close("the window is gone");
    // Dropped, not kept for later: the next drain finds nothing to run.
    poster.post([&] { ran += "c"; });
    EXPECT_EQ(poster.drain(), 0u);
    EXPECT_EQ(ran, "ab");
}

} // namespace
} // namespace kes

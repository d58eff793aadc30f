/*
 * Checks how a list of ids becomes a map of icons. icon_batch starts up to four workers on one
 * shared queue; each takes ids until the queue is empty and sends back an icon or none, and the
 * batch gathers what arrives. The tests supply their own workers and thread starters to count
 * threads, refuse them or control the icons, and the last one runs a batch as a job.
 */
#include "jobs/icon_batch.h"

#include <set>
#include <stdexcept>

#include <gtest/gtest.h>

#include "base/ui_queue.h"
#include "platform/thread.h"
#include "support/jobs.h"

namespace kes::jobs {
namespace {

// One pixel of four equal bytes, so icons of different shades compare as different.
appicons::RgbaIcon icon(char shade) {
    return {std::string(4, shade), 1, 1};
}

TEST(IconBatch, AllowsTwoSecondsPlusEightPerStartedGroupOfFour) {
    // Five ids make two groups, so 2 + 2 * 8 = 18 seconds; thirteen make four, so 34.
    const std::pair<std::size_t, int> cases[] = {{1, 10}, {4, 10}, {5, 18}, {8, 18}, {13, 34}, {16, 34}};
    for (const auto& [ids, seconds] : cases)
        EXPECT_EQ(icon_batch_limit(ids).count(), seconds) << ids;
}

TEST(IconBatch, CollectsTheIconsOfAtMostFourWorkers) {
    // No ids start no worker, and fewer than four ids start one each.
    const struct {
        std::vector<std::string> ids;
        std::size_t workers;
        std::map<std::string, appicons::RgbaIcon> icons;
    } cases[] = {
        {{}, 0, {}},
        // "none" has no icon; "a" listed twice keeps the icon received later.
        {{"a", "b", "none", "a", "c"}, 4, {{"a", icon('a' + 1)}, {"b", icon('b')}, {"c", icon('c')}}},
        {{"b", "c"}, 2, {{"b", icon('b')}, {"c", icon('c')}}},
    };
    for (const auto& c : cases) {
        std::atomic<std::size_t> started{0};
        // Workers may still be ending after the batch returned, so what they touch is shared.
        struct Sent {
            std::mutex mutex;
            std::set<std::string> ids;
        };
        auto sent = std::make_shared<Sent>();
        const jobs::ThreadStarter counting = [&](std::size_t stack, std::function<void()> body) {
            ++started;
            return platform::start_detached_thread(stack, std::move(body));
        };
        const IconWorker worker = [sent](std::shared_ptr<IdQueue> queue,
                                         std::shared_ptr<const std::atomic<bool>> stop, IconSender sender) {
            while (!*stop) {
                const auto id = queue->next();
                if (!id) return;
                // Sending under the lock keeps the order of sends that of the takes.
                const std::lock_guard lock(sent->mutex);
                // A repeated id gets the next shade, 'b' for the second "a", so the map shows
                // which of the two results was kept.
                const bool again = !sent->ids.insert(*id).second;
                const auto result =
                    *id == "none" ? std::nullopt : std::optional(icon((*id)[0] + (again ? 1 : 0)));
                if (!sender.send({*id, result})) return;
            }
        };
        const auto icons = icon_batch(c.ids, worker, counting);
        EXPECT_EQ(icons, c.icons);
        EXPECT_EQ(started, c.workers);
    }
}

TEST(IconBatch, AWorkerThatCannotStartFailsTheBatch) {
    const jobs::ThreadStarter refusing = [](std::size_t, std::function<void()>) -> Result<void, std::string> {
        return fail(std::string("no threads"));
    };
    // One refused thread is enough for an exception; the caller gets no partial map.
    EXPECT_THROW(icon_batch(
                     {"a"}, [](auto, auto, IconSender) {}, refusing),
                 std::runtime_error);
}

TEST(IconBatch, RunsAsTheMakerIconsJob) {
    auto poster = std::make_shared<QueuedPoster>();
    const jobs::Tasks tasks(poster);
    std::optional<std::size_t> received;
    start_maker_icons(
        tasks, {"x"},
        [](std::shared_ptr<IdQueue> queue, auto, IconSender sender) {
            while (const auto id = queue->next())
                sender.send({*id, icon('x')});
        },
        [&](jobs::JobOutcome<std::map<std::string, appicons::RgbaIcon>> outcome) {
            received = outcome.value().size();
            // Checked inside the callback because the job still counts as running there; after the
            // drain the registry is empty.
            EXPECT_TRUE(tasks.registry()->non_check_running()) << "a plain job is no read-only check";
        });
    ASSERT_TRUE(testing::drain_until(*poster, [&] { return !tasks.registry()->jobs_running(); }));
    EXPECT_EQ(received, 1u);
}

} // namespace
} // namespace kes::jobs

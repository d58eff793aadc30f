/*
 * Checks how JobSlot sets up a job object, changes its kill-on-close flag and reports failures,
 * without touching the operating system. Each slot shares its FakeJobs with the test, which makes
 * chosen steps fail and reads back the recorded calls. Log lines go through one shared recorder
 * that is emptied by reading it, so a check sees just what was logged since the previous read.
 */
#include "system/job.h"

#include <gtest/gtest.h>

#include "support/json.h"
#include "support/settings_fakes.h"

namespace kes::system::job {
namespace {

using testing::LogRecorder;

class FakeJobs : public JobObjects {
public:
    std::optional<IoError> fail_create, fail_limits, fail_assign;
    std::vector<std::uint32_t> limits;
    int creates = 0, assigns = 0, closes = 0;

    Result<JobHandle> create() override {
        ++creates;
        if (fail_create) return fail(*fail_create);
        return JobHandle{77};
    }
    Result<void> set_limit_flags(JobHandle job, std::uint32_t flags) override {
        EXPECT_EQ(job, 77u);
        // Recorded before the failure check, so a refused value is in the list too.
        limits.push_back(flags);
        if (fail_limits) return fail(*fail_limits);
        return {};
    }
    Result<void> assign_current_process(JobHandle) override {
        ++assigns;
        if (fail_assign) return fail(*fail_assign);
        return {};
    }
    void close(JobHandle) override { ++closes; }
};

std::vector<std::string> warnings() {
    std::vector<std::string> out;
    for (const auto& line : LogRecorder::instance()->take()) {
        EXPECT_EQ(line.target, "kes_core::system::job");
        out.push_back(line.message);
    }
    return out;
}

class JobTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(LogRecorder::instance(), nullptr);
        LogRecorder::instance()->take(); // what earlier tests logged
    }
    std::shared_ptr<FakeJobs> jobs = std::make_shared<FakeJobs>();
    JobSlot slot{jobs};
};

TEST_F(JobTest, SetupJoinsAJobThatEndsChildrenAndAllowsBreakingAway) {
    slot.setup();
    // A repeated setup is ignored: both counts below stay at 1.
    slot.setup();
    EXPECT_EQ(jobs->creates, 1);
    EXPECT_EQ(jobs->assigns, 1);
    EXPECT_EQ(jobs->limits, std::vector<std::uint32_t>{0x2800});
    EXPECT_EQ(slot.state(), JobState::Active);

    // Turning the flag off clears just 0x2000: 0x2800 becomes 0x800, and the bit that allows
    // breaking away stays set.
    slot.set_kill_on_close(false);
    slot.set_kill_on_close(true);
    EXPECT_EQ(jobs->limits, (std::vector<std::uint32_t>{0x2800, 0x800, 0x2800}));
    EXPECT_TRUE(warnings().empty());

    // From here a change is refused, but the job is already joined, so the slot stays Active and
    // only warns.
    jobs->fail_limits = testing::denied();
    slot.set_kill_on_close(false);
    EXPECT_EQ(warnings(),
              std::vector<std::string>{
                  "Couldn't change the job's kill-on-close flag (Access is denied. (os error 5))"});
    EXPECT_EQ(slot.state(), JobState::Active);
}

TEST_F(JobTest, AFailedStepLeavesNoJobAndIsLoggedOnce) {
    const struct {
        const char* name;
        bool create, limits, assign;
        // There is a handle to close only once create has succeeded; a later failure must close it
        // exactly once.
        int closes;
    } cases[] = {
        {"create", true, false, false, 0},
        {"limits", false, true, false, 1},
        {"assign", false, false, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto failing = std::make_shared<FakeJobs>();
        if (c.create) failing->fail_create = testing::denied();
        if (c.limits) failing->fail_limits = testing::denied();
        if (c.assign) failing->fail_assign = testing::denied();
        JobSlot failed(failing);
        failed.setup();
        // The slot is still alive here, so a count of 1 comes from setup and not from a
        // destructor.
        EXPECT_EQ(failing->closes, c.closes);
        EXPECT_EQ(failed.state(), JobState::Missing);
        EXPECT_EQ(warnings(),
                  std::vector<std::string>{"Child processes won't end with the app: job setup failed "
                                           "(Access is denied. (os error 5))"});
        // When the limits step fails, its value is already in the list, so the check compares with
        // this copy rather than with an empty list.
        const auto limits_before = failing->limits;
        failed.set_kill_on_close(false);
        EXPECT_EQ(failing->limits, limits_before);
        EXPECT_TRUE(warnings().empty());
    }
}

TEST_F(JobTest, KillOnCloseBeforeSetupDoesNothing) {
    slot.set_kill_on_close(true);
    EXPECT_TRUE(jobs->limits.empty());
    EXPECT_TRUE(warnings().empty());
    EXPECT_EQ(slot.state(), JobState::Missing);
}

TEST_F(JobTest, WithoutJobObjectsTheSlotSaysSo) {
    JobSlot none(nullptr);
    none.setup();
    // Adds no message of its own: the single line expected below covers both calls.
    none.set_kill_on_close(false);
    EXPECT_EQ(none.state(), JobState::NotOnThisPlatform);
    EXPECT_EQ(warnings(),
              std::vector<std::string>{
                  "No job object on this platform; a program started without waiting outlives the app"});
}

} // namespace
} // namespace kes::system::job

/*
 * Tests two pieces of repair logic that depend on what came before: percent_progress, which turns
 * the output lines of a command into progress reports, and wait_until, which waits for Explorer
 * and starts it when it stays away. The first remembers the last percentage in a variable of the
 * caller, which starts at -1. The second runs against ScriptedExplorer, whose clock moves only
 * when the code sleeps, so waits of up to nine seconds are checked exactly and take no real time.
 */
#include "repair/repair.h"

#include <chrono>
#include <optional>

#include <gtest/gtest.h>

#include "support/repair_fakes.h"

namespace kes::repair {
namespace {

// One report with its text already rendered, so that whole lists can be compared with ==.
struct Report {
    std::uint32_t value;
    std::string text;
    friend bool operator==(const Report&, const Report&) = default;
};

const char* const kStep1 = "Step 1 of 2: Checking Windows for damage\u2026";
const char* const kStep2 = "Step 2 of 2: Checking system files\u2026";

// The value is the base plus half of the whole percentage, rounded down: 45 with base 50 gives 50
// + 22 = 72, and 33 with base 0 gives 16. The text keeps the command's own percentage.
TEST(PercentProgress, ReportsEachNewWholePercentAsHalfOfTheRepair) {
    const struct {
        const char* name;
        std::uint32_t base;
        const char* step;
        std::vector<std::string> lines;
        std::vector<Report> reports;
        // The whole percentage reported last, or -1 if there was none. After 20.0%, a line with
        // 20.4% is still 20 and isn't reported again.
        std::int64_t last;
    } cases[] = {
        {"a redrawn bar reports once per whole percent",
         0,
         kStep1,
         {"[==========                 20.0%                          ]",
          "[==========                 20.4%                          ]"},
         {{10, std::string(kStep1) + " 20%"}},
         20},
        {"the second command fills the second half",
         50,
         kStep2,
         {"Verification 45% complete."},
         {{72, std::string(kStep2) + " 45%"}},
         45},
        {"a comma and white space before the sign",
         0,
         kStep1,
         {"12,5 %"},
         {{6, std::string(kStep1) + " 12%"}},
         12},
        {"Unicode white space before the sign",
         0,
         kStep1,
         {"33\u00a0%"},
         {{16, std::string(kStep1) + " 33%"}},
         33},
        {"100 counts, above it nothing",
         50,
         kStep2,
         {"100.5%", "150%", "100%"},
         {{100, std::string(kStep2) + " 100%"}},
         100},
        {"only the first percentage of a line",
         0,
         kStep1,
         {"5% of 80%"},
         {{2, std::string(kStep1) + " 5%"}},
         5},
        {"a falling percentage is reported",
         0,
         kStep1,
         {"20%", "0%"},
         {{10, std::string(kStep1) + " 20%"}, {0, std::string(kStep1) + " 0%"}},
         0},
        {"lines without a percentage pass",
         0,
         kStep1,
         {"Deployment Image Servicing", "% done", "1.%", "abc"},
         {},
         -1},
        {"of a longer number only its last three digits",
         0,
         kStep1,
         {"1050%"},
         {{25, std::string(kStep1) + " 50%"}},
         50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::int64_t last = -1;
        std::vector<Report> reports;
        // The state writes each new percentage back to last, which carries it from one line to the
        // next and so has to outlive the state.
        PercentProgress state{last,
                              [&](std::uint32_t value, i18n::Msg msg) {
                                  reports.push_back({value, i18n::render(msg, i18n::Lang::En)});
                              },
                              c.base, i18n::Msg::text(c.step)};
        for (const std::string& line : c.lines)
            percent_progress(state, line);
        EXPECT_EQ(reports, c.reports);
        EXPECT_EQ(last, c.last);
    }
}

TEST(PercentProgress, TheTextShowsTheStepInTheUiLanguage) {
    std::int64_t last = -1;
    std::string text;
    PercentProgress state{last,
                          [&](std::uint32_t, i18n::Msg msg) { text = i18n::render(msg, i18n::Lang::PtBr); },
                          0, i18n::Msg::text(kStep1)};
    percent_progress(state, "37%");
    // Only the ending is fixed, so the translation itself can be reworded without breaking this
    // test.
    EXPECT_TRUE(text.ends_with(" 37%")) << text;
    EXPECT_NE(text, std::string(kStep1) + " 37%") << "the step is translated";
}

class ScriptedExplorer : public testing::FakeRepairActions {
public:
    std::optional<std::chrono::milliseconds> back_at; // Explorer runs again from then on
    // Hides the base class's member of the same name; start_explorer below reads this one.
    bool start_ok = true;
    bool seen_after_start = false; // starting it makes it run at the next check
    std::chrono::milliseconds now{0};
    unsigned checks = 0;
    bool started = false;

    bool explorer_running() override {
        ++checks;
        // Explorer counts as running once the clock has reached back_at, or after a successful
        // start if seen_after_start is set.
        return (back_at && now >= *back_at) || (started && seen_after_start);
    }
    void sleep(std::chrono::nanoseconds duration) override {
        now += std::chrono::duration_cast<std::chrono::milliseconds>(duration);
    }
    // The assignment is also the answer, so a refused start leaves started at false.
    bool start_explorer() override { return started = start_ok; }
};

// Checks come at 0, 500 and so on up to 3500 ms. At 4000 ms Explorer is started without another
// look, so one that came back at just that moment is started anyway and found at 4500 ms. The
// tenth check after the start, at 9000 ms, is the last. A start that fails ends the wait at 4000
// ms.
TEST(WaitUntil, PollsForFourSecondsThenStartsExplorerAndPollsFiveMore) {
    using std::chrono::milliseconds;
    const struct {
        std::optional<milliseconds> back_at;
        bool start_ok, seen_after_start;
        bool result;
        milliseconds slept;
        bool started;
    } cases[] = {
        {milliseconds(0), true, false, true, milliseconds(0), false},       // found at once
        {milliseconds(3500), true, false, true, milliseconds(3500), false}, // the last check before starting
        {milliseconds(4000), true, false, true, milliseconds(4500), true},  // no check at 4 s itself
        {std::nullopt, true, true, true, milliseconds(4500), true},         // found after starting it
        {milliseconds(9000), true, false, true, milliseconds(9000), true},  // the tenth check after starting
        {std::nullopt, false, false, false, milliseconds(4000), false},     // the start fails
        {std::nullopt, true, false, false, milliseconds(9000), true},       // the fallback gives up at 9 s
    };
    for (const auto& c : cases) {
        ScriptedExplorer actions;
        actions.back_at = c.back_at;
        actions.start_ok = c.start_ok;
        actions.seen_after_start = c.seen_after_start;
        EXPECT_EQ(wait_until(actions), c.result);
        // The clock moves only in sleep, so the total shows exactly which check ended the wait.
        EXPECT_EQ(actions.now, c.slept);
        EXPECT_EQ(actions.started, c.started);
    }
}

} // namespace
} // namespace kes::repair

#include "repair/repair.h"

#include <gtest/gtest.h>

namespace kes::repair {
namespace {

struct Report {
    std::uint32_t value;
    std::string text;
    friend bool operator==(const Report&, const Report&) = default;
};

const char* const kStep1 = "Step 1 of 2: Checking Windows for damage\u2026";
const char* const kStep2 = "Step 2 of 2: Checking system files\u2026";

TEST(PercentProgress, ReportsEachNewWholePercentAsHalfOfTheRepair) {
    const struct {
        const char* name;
        std::uint32_t base;
        const char* step;
        std::vector<std::string> lines;
        std::vector<Report> reports;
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
    EXPECT_TRUE(text.ends_with(" 37%")) << text;
    EXPECT_NE(text, std::string(kStep1) + " 37%") << "the step is translated";
}

} // namespace
} // namespace kes::repair

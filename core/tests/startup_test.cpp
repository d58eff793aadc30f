/*
 * Runs approved_enabled() over a table of JSON values and compares the on or off answer. The
 * default is on: a missing value, another shape or hex that doesn't decode leaves the entry
 * enabled, and just an odd first byte, such as 03, 01 or ff, disables it.
 */
#include "startup.h"

#include <gtest/gtest.h>

#include "support/json.h"

namespace kes::startup {
namespace {

using testing::parse;

TEST(StartupApproved, OnlyRawBytesWithAnOddFirstByteSwitchAnEntryOff) {
    const struct {
        std::optional<std::string> json;
        bool enabled;
    } cases[] = {
        {std::nullopt, true},
        {R"({"hex": "030000000000000000000000"})", false},
        {R"({"hex": "020000000000000000000000"})", true},
        {R"({"hex": "01"})", false},
        {R"({"hex": "ff 00"})", false},
        {R"({"hex": ""})", true},
        {R"({"hex": "0"})", true},
        {R"({"hex": "zz"})", true},
        {R"({"hex": 3})", true},
        {R"({"other": "03"})", true},
        {"3", true},
        {R"("03")", true},
        {"null", true},
        {R"(["03"])", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json.value_or("no value"));
        // Keeps an absent value apart from a JSON null, which is parsed and passed on.
        const auto value = c.json ? std::optional<pyjson::JsonValue>(parse(*c.json)) : std::nullopt;
        EXPECT_EQ(approved_enabled(value), c.enabled);
    }
}

} // namespace
} // namespace kes::startup

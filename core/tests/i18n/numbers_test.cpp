/*
 * Checks how numbers, sizes and dates are written in English and Portuguese, mostly through tables
 * that pair one value with the text expected in each language. The cases sit at the edges where a
 * result changes: a new digit group, an exact half, the next unit, the first and last date. Dates
 * also depend on the local time zone. Outside Windows a fixture switches the TZ variable of the
 * whole process and puts it back after each test, while on Windows the zone is passed by name to
 * the platform function.
 */
#include "i18n/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "platform/timezone.h"

namespace kes::i18n {
namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Groups are counted from the right, and a separator goes only between digits: "123456" becomes
// "123,456" with nothing in front, and an empty text stays empty.
TEST(NumbersText, GroupDigits) {
    const struct {
        std::string digits;
        std::string grouped;
    } cases[] = {
        {"", ""},
        {"1", "1"},
        {"123", "123"},
        {"1234", "1,234"},
        {"12345", "12,345"},
        {"123456", "123,456"},
        {"1234567", "1,234,567"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(group_digits(c.digits, ','), c.grouped) << c.digits;
    EXPECT_EQ(group_digits("1234567", '.'), "1.234.567");
}

// The case of -100 guards the sign: if it were counted as a digit, the text would come out as
// "-,100".
TEST(NumbersText, FormatInt) {
    // __extension__ keeps the compiler from warning about the non-standard 128-bit type in
    // pedantic builds. The type is unsigned so that 1 << 127 is an ordinary value. Converted to
    // Int128 the same bits mean -2^127, whose positive counterpart doesn't fit in Int128, so a
    // formatter can't simply negate the value first.
    __extension__ typedef unsigned __int128 UInt128;
    const struct {
        Int128 value;
        std::string english;
        std::string portuguese;
    } cases[] = {
        {0, "0", "0"},
        {999, "999", "999"},
        {1234, "1,234", "1.234"},
        {-1234567, "-1,234,567", "-1.234.567"},
        {-100, "-100", "-100"},
        {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808",
         "-9.223.372.036.854.775.808"},
        {std::numeric_limits<std::uint64_t>::max(), "18,446,744,073,709,551,615",
         "18.446.744.073.709.551.615"},
        {static_cast<Int128>(UInt128{1} << 127), // the most negative 128-bit value
         "-170,141,183,460,469,231,731,687,303,715,884,105,728",
         "-170.141.183.460.469.231.731.687.303.715.884.105.728"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_int(c.value, Lang::En), c.english);
        EXPECT_EQ(format_int(c.value, Lang::PtBr), c.portuguese);
    }
}

// Halves round away from zero on the exact binary value, never on a shorter decimal form of it.
TEST(NumbersText, FormatFixed) {
    // Rounding halves to the even digit, as printf commonly does, would give 0.2 for 0.25 and 2
    // for 2.5, so those cases tell the two rules apart. A value below zero keeps its minus even
    // when its digits round to zero, as -0.04 does, but negative zero itself is written without
    // one. 4503599627370495.5 is the largest double with a fraction of one half, and it rounds up
    // to 2^52.
    const struct {
        double value;
        unsigned decimals;
        std::string english;
        std::string portuguese;
    } cases[] = {
        {1234.56, 1, "1,234.6", "1.234,6"},
        {9.96, 1, "10.0", "10,0"},
        {999.5, 0, "1,000", "1.000"},
        {-0.04, 1, "-0.0", "-0,0"},
        {12, 1, "12.0", "12,0"},
        {0.25, 1, "0.3", "0,3"},           // an exact half
        {2.5, 0, "3", "3"},                // an exact half
        {-2.5, 0, "-3", "-3"},             // away from zero
        {0.5, 0, "1", "1"},                // a carry into a new digit
        {0.15, 1, "0.1", "0,1"},           // 0.1499…
        {0.35, 1, "0.3", "0,3"},           // 0.3499…
        {0.05, 1, "0.1", "0,1"},           // 0.0500…03
        {0.95, 1, "0.9", "0,9"},           // 0.9499…
        {999.95, 1, "1,000.0", "1.000,0"}, // 999.9500…05, carried through every digit
        {4503599627370495.5, 0, "4,503,599,627,370,496", "4.503.599.627.370.496"},
        {1e22, 1, "10,000,000,000,000,000,000,000.0", "10.000.000.000.000.000.000.000,0"},
        {5e-324, 1, "0.0", "0,0"},
        {-5e-324, 1, "-0.0", "-0,0"},
        {-0.0, 1, "0.0", "0,0"},
        {kNan, 1, "nan", "nan"},
        {kInf, 0, "inf", "inf"},
        {-kInf, 1, "-inf", "-inf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_fixed(c.value, c.decimals, Lang::En), c.english) << c.value;
        EXPECT_EQ(format_fixed(c.value, c.decimals, Lang::PtBr), c.portuguese) << c.value;
    }
}

// Every digit has to be the exact one. A formatter that wrote the shortest decimal form and filled
// up with zeros would go wrong after 17 digits, and a buffer must hold 309 digits before the
// point, plus separators.
TEST(NumbersText, FormatFixedLargestDouble) {
    const std::string text = format_fixed(std::numeric_limits<double>::max(), 1, Lang::En);
    EXPECT_EQ(
        text,
        "179,769,313,486,231,570,814,527,423,731,704,356,798,070,567,525,844,996,598,917,476,803,157,260,"
        "780,028,538,760,589,558,632,766,878,171,540,458,953,514,382,464,234,321,326,889,464,182,768,467,"
        "546,703,537,516,986,049,910,576,551,282,076,245,490,090,389,328,944,075,868,508,455,133,942,304,"
        "583,236,903,222,948,165,808,559,332,123,348,274,797,826,204,144,723,168,738,177,180,919,299,881,"
        "250,404,026,184,124,858,368.0");
}

// The unit is chosen from the unrounded value, so 1,048,575 stays in KB and reads "1,024 KB"
// instead of "1.0 MB". Bytes are cut toward zero (1023.9 gives 1,023 and -0.5 gives 0), whereas KB
// are rounded: 1535 / 1024 is just under 1.5 and gives 1, while 1536 / 1024 is exactly 1.5 and
// gives 2. Negative sizes stay in bytes and stop at the lowest 64-bit integer. GB is the largest
// unit, and it also takes NaN and infinity.
TEST(NumbersSize, FormatSize) {
    const struct {
        double bytes;
        std::string english;
        std::string portuguese;
    } cases[] = {
        {0, "0 bytes", "0 bytes"},
        {1000, "1,000 bytes", "1.000 bytes"},
        {1023.9, "1,023 bytes", "1.023 bytes"},
        {-5.7, "-5 bytes", "-5 bytes"},
        {-0.5, "0 bytes", "0 bytes"},
        {-1e30, "-9,223,372,036,854,775,808 bytes", "-9.223.372.036.854.775.808 bytes"},
        {1024, "1 KB", "1 KB"},
        {1535, "1 KB", "1 KB"},
        {1536, "2 KB", "2 KB"},
        {1'048'575, "1,024 KB", "1.024 KB"},
        {1'048'576, "1.0 MB", "1,0 MB"},
        {1'572'864, "1.5 MB", "1,5 MB"},
        {1'073'741'823, "1,024.0 MB", "1.024,0 MB"},
        {1'073'741'824, "1.0 GB", "1,0 GB"},
        {123'456'789'012, "115.0 GB", "115,0 GB"},
        {5.0 * 1'099'511'627'776, "5,120.0 GB", "5.120,0 GB"},
        {kNan, "nan GB", "nan GB"},
        {kInf, "inf GB", "inf GB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_size(c.bytes, Lang::En), c.english) << c.bytes;
        EXPECT_EQ(format_size(c.bytes, Lang::PtBr), c.portuguese) << c.bytes;
    }
}

// These sizes don't follow format_size(): below 1 GB they are whole MB, however small, so 307,200
// bytes read "0 MB" instead of "300 KB". 500,000,000 / 1,048,576 is about 476.8 and reads "477
// MB".
TEST(NumbersSize, RenderSized) {
    const struct {
        std::uint64_t bytes;
        std::string english;
        std::string portuguese;
    } cases[] = {
        {307'200, "0 MB", "0 MB"},
        {500'000'000, "477 MB", "477 MB"},
        {1'073'741'823, "1,024 MB", "1.024 MB"},
        {1'073'741'824, "1.0 GB", "1,0 GB"},
        {3'758'096'384, "3.5 GB", "3,5 GB"},
        {std::numeric_limits<std::uint64_t>::max(), "17,179,869,184.0 GB", "17.179.869.184,0 GB"},
    };
    for (const auto& c : cases) {
        // An existing "size" argument is replaced where it stands.
        const SizedMsg line{Msg::text("zz {size} {n} zz").set_str("size", "old").set_u64("n", 1000), c.bytes};
        EXPECT_EQ(render_sized(line, Lang::En), "zz " + c.english + " 1,000 zz");
        EXPECT_EQ(render_sized(line, Lang::PtBr), "zz " + c.portuguese + " 1.000 zz");
    }
    // Without a byte count nothing is filled in for "size". The extra argument "s" has no
    // placeholder in the text, so its value doesn't show either.
    const SizedMsg plain{Msg::counted("{n} core", "{n} cores", 2).set_str("s", "{size}"), std::nullopt};
    EXPECT_EQ(render_sized(plain, Lang::PtBr), "2 núcleos");
    // With neither a byte count nor a "size" argument, the placeholder stays as it was written.
    const SizedMsg unfilled{Msg::text("zz {size} {n} zz").set_u64("n", 1), std::nullopt};
    EXPECT_EQ(render_sized(unfilled, Lang::En), "zz {size} 1 zz");
}

// Dates whose UTC day lies outside the years -262,144..262,143 give nothing, in any zone.
TEST(NumbersDate, OutsideTheRangeIsEmpty) {
    // The last two values are the first second after the range and the last second before it. NaN
    // is not among them because it counts as 0 and gives a date.
    const double cases[] = {
        kInf,
        -kInf,
        1e300,
        -1e300,
        8'210'298'412'800,  // 262144-01-01 00:00 UTC
        -8'334'632'851'201, // -262145-12-31 23:59:59 UTC
    };
    for (const double seconds : cases) {
        EXPECT_EQ(format_date(seconds, Lang::En), "") << seconds;
        EXPECT_EQ(format_date(seconds, Lang::PtBr), "") << seconds;
    }
}

#ifndef _WIN32
// Sets TZ for the C library's zone rules and puts the previous value back afterwards.
class NumbersDateInZone : public ::testing::Test {
protected:
    void TearDown() override {
        // A TZ that was unset has to be unset again: an empty value is a setting of its own, which
        // C libraries commonly read as UTC. tzset() then makes the library take up the restored
        // value.
        if (saved_) {
            ::setenv("TZ", saved_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

    // The zone file is checked first because the C library reports no error for an unknown zone
    // and quietly uses UTC, which would look like wrong dates. A failed ASSERT leaves only this
    // function, so tests call it inside ASSERT_NO_FATAL_FAILURE to stop as well.
    static void use_zone(const char* zone) {
        ASSERT_TRUE(std::filesystem::exists(std::filesystem::path("/usr/share/zoneinfo") / zone))
            << "no zone data for " << zone;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }

private:
    // Read while the fixture is constructed, before the test body can call use_zone(). The value
    // is copied into a string because setenv() may invalidate the pointer that getenv() returned.
    std::optional<std::string> saved_ =
        std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
};

// An instant in seconds since 1970 in UTC, negative before it, and its date in each language. Both
// texts are empty where the local day is out of range.
struct DateCase {
    double seconds;
    std::string english;
    std::string portuguese;
};

// The zone here only labels failures; the caller must have switched to it with use_zone() before.
// The seconds go through fmt because a stream would shorten them to six significant digits, and
// 1736089200 and 1736110800 would look nearly alike.
void expect_dates(const char* zone, std::initializer_list<DateCase> cases) {
    for (const auto& c : cases) {
        EXPECT_EQ(format_date(c.seconds, Lang::En), c.english) << zone << " " << fmt::format("{}", c.seconds);
        EXPECT_EQ(format_date(c.seconds, Lang::PtBr), c.portuguese)
            << zone << " " << fmt::format("{}", c.seconds);
    }
}

// This zone is behind UTC, so the local day can be the day before the UTC one. At 1'514'773'800
// the summer offset of two hours gives 00:30 on January 1, while the usual three hours would give
// 23:30 on December 31. The range is applied to the local day too, which is why 01:00 UTC on the
// first day gives nothing. Portuguese pads the year to four digits without counting the sign, so
// -44 becomes "-0044".
TEST_F(NumbersDateInZone, SaoPaulo) {
    ASSERT_NO_FATAL_FAILURE(use_zone("America/Sao_Paulo"));
    expect_dates(
        "America/Sao_Paulo",
        {
            {1'736'089'200, "Jan 5, 2025", "05/01/2025"}, // local noon
            {1'736'110'800, "Jan 5, 2025", "05/01/2025"}, // 21:00 UTC, 18:00 local
            {1'514'773'800, "Jan 1, 2018", "01/01/2018"}, // 02:30 UTC: the summer time of that year
            {-3600, "Dec 31, 1969", "31/12/1969"},        // before 1970
            {-0.5, "Dec 31, 1969", "31/12/1969"},         // rounded down to -1
            {kNan, "Dec 31, 1969", "31/12/1969"},         // counts as 0
            {-14'817'506'400, "Jun 14, 1500",
             "14/06/1500"}, // 02:00 UTC, before 1601: the offset zone rules give 1601
            {1'200'116'048'400, "Feb 29, 40000", "29/02/40000"},     // 01:00 UTC, after 30827
            {8'210'298'409'200, "Dec 31, 262143", "31/12/262143"},   // the last day, 23:00 UTC
            {-8'334'632'808'000, "Jan 1, -262144", "01/01/-262144"}, // the first day, 12:00 UTC
            {-8'334'632'847'600, "", ""}, // 01:00 UTC on the first day is still the day before locally
            {-63'549'316'800, "Mar 15, -44", "15/03/-0044"},
            {-62'161'992'000, "Mar 1, 0", "01/03/0000"},
        });
}

// Being nine hours ahead of UTC, this zone turns the edge cases around: 23:00 UTC on the last day
// is already out of range, while 01:00 UTC on the first day, empty in the zone behind UTC, has a
// date here.
TEST_F(NumbersDateInZone, Tokyo) {
    ASSERT_NO_FATAL_FAILURE(use_zone("Asia/Tokyo"));
    expect_dates("Asia/Tokyo",
                 {
                     {1'736'046'000, "Jan 5, 2025", "05/01/2025"}, // local noon
                     {1'736'110'800, "Jan 6, 2025", "06/01/2025"}, // 21:00 UTC, 06:00 local the next day
                     {-3600, "Jan 1, 1970", "01/01/1970"},
                     {-14'817'506'400, "Jun 15, 1500", "15/06/1500"},
                     {1'200'116'048'400, "Mar 1, 40000", "01/03/40000"},
                     {8'210'298'409'200, "", ""}, // 23:00 UTC on the last day is already past it locally
                     {-8'334'632'847'600, "Jan 1, -262144", "01/01/-262144"},
                 });
}
#else
// Writes the local time in a fixed form, so that one comparison covers every field from the year
// to the minute, or "none" when the platform function gives no result.
std::string local_text(std::int64_t seconds, std::string_view zone) {
    const auto local = platform::local_time_of(seconds, zone);
    if (!local) return "none";
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}", local->year, local->month, local->day, local->hour,
                       local->minute);
}

// The Windows zone functions with zones other than the machine's: offsets, daylight saving by the rules of
// the instant's own year, and the edges of the span format_date asks them about.
TEST(NumbersDateZones, WindowsZoneRules) {
    // The two Pacific cases of 2025 are both 21:00 UTC, and read 13:00 in January and 14:00 in
    // July, when daylight saving adds an hour. The results at the two limits show that they are
    // midnight UTC on 1601-01-02 and 30827-12-30. The first leaves a day of room, so a zone behind
    // UTC still lands in 1601.
    const struct {
        std::int64_t seconds;
        std::string_view zone;
        std::string local;
    } cases[] = {
        {1'736'110'800, "Tokyo Standard Time", "2025-01-06 06:00"},
        {1'736'110'800, "Pacific Standard Time", "2025-01-05 13:00"},
        {1'751'749'200, "Pacific Standard Time", "2025-07-05 14:00"},
        {1'736'110'800, "E. South America Standard Time", "2025-01-05 18:00"},
        {1'514'773'800, "E. South America Standard Time", "2018-01-01 00:30"},
        {-3600, "Tokyo Standard Time", "1970-01-01 08:00"},
        {platform::kZoneFirstSecond, "Tokyo Standard Time", "1601-01-02 09:00"},
        {platform::kZoneFirstSecond, "Pacific Standard Time", "1601-01-01 16:00"},
        {platform::kZoneLastSecond, "Tokyo Standard Time", "30827-12-30 09:00"},
        {platform::kZoneLastSecond, "Pacific Standard Time", "30827-12-29 16:00"},
        {1'736'110'800, "No Such Standard Time", "none"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(local_text(c.seconds, c.zone), c.local) << c.zone << " " << c.seconds;
}
#endif

} // namespace
} // namespace kes::i18n

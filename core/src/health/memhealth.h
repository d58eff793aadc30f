#pragma once
// Memory health: the modules the firmware lists in its SMBIOS table, the newest result of Windows'
// memory test and the memory errors Windows' hardware-error logger recorded in the last 30 days, read
// from the System event log through wevtutil, and the verdict drawn from them. Read-only, logs
// nothing, never fails as a whole; slow (two runs of the event-log tool), so callers use a job.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "i18n/msg.h"
#include "system/proc.h"

namespace kes::health::memhealth {

__extension__ typedef __int128 i128;

inline constexpr std::uint8_t kTestErrorsFound = 0;
inline constexpr std::uint8_t kTestNoErrors = 1;
inline constexpr std::uint8_t kTestNone = 2;

inline constexpr std::uint8_t kVerdictNoErrors = 0;
inline constexpr std::uint8_t kVerdictCorrected = 1;
inline constexpr std::uint8_t kVerdictErrors = 2;
inline constexpr std::uint8_t kVerdictLogUnreadable = 3;

// The days the hardware-error query looks back, as the texts say it.
inline constexpr std::uint32_t kErrorWindowDays = 30;

inline constexpr std::string_view kDiagnosticsQuery =
    "*[System[Provider[@Name='Microsoft-Windows-MemoryDiagnostics-Results']]]";
inline constexpr std::string_view kWheaQuery = "*[System[Provider[@Name='Microsoft-Windows-WHEA-Logger'] and "
                                               "TimeCreated[timediff(@SystemTime) <= 2592000000]]]";
inline constexpr std::uint32_t kDiagnosticsCount = 10;
inline constexpr std::uint32_t kWheaCount = 500;

// The namespace wevtutil declares on every Event element.
inline constexpr std::string_view kEventNamespace = "http://schemas.microsoft.com/win/2004/08/events/event";

// One populated memory socket.
struct MemoryModule {
    std::string memory_type{};  // empty when the code is not known or the structure is too short
    std::string manufacturer{}; // empty when missing or a placeholder
    std::optional<std::uint32_t> speed{};
    std::optional<std::uint32_t> configured_speed{};
    std::uint64_t size_mb = 0; // 0 when the firmware gives no size

    friend bool operator==(const MemoryModule&, const MemoryModule&) = default;
};

struct MemoryHealth {
    std::vector<MemoryModule> modules{}; // in table order
    double last_test_time = 0;           // Unix seconds; 0 when last_test is kTestNone
    std::uint8_t last_test = kTestNone;
    std::uint32_t corrected = 0;
    std::uint32_t uncorrected = 0;
    std::uint8_t verdict = kVerdictNoErrors;

    friend bool operator==(const MemoryHealth&, const MemoryHealth&) = default;
};

struct LoggedEvent {
    i128 event_id = 0;
    double time = 0;
    std::map<std::string, std::string> data{}; // Data Name -> text, a later one replacing an earlier

    friend bool operator==(const LoggedEvent&, const LoggedEvent&) = default;
};

using Events = std::vector<LoggedEvent>;

// The report over the platform's SMBIOS table and the runner's event-log queries.
MemoryHealth report(system::proc::ProcessRunner& runner);
// The same over a table already read (or the reason it could not be).
MemoryHealth report(system::proc::ProcessRunner& runner, const Result<std::string, std::string>& smbios);

// The raw SMBIOS table from the firmware: "no SMBIOS table", "SMBIOS table changed size" or "short
// SMBIOS header" when it cannot be had.
Result<std::string, std::string> read_smbios();
// The table inside the firmware's raw buffer: its 8-byte header, then at most the length it gives.
Result<std::string, std::string> smbios_table(std::string_view raw);
// The populated memory devices of a table, in table order; a malformed structure ends the walk.
std::vector<MemoryModule> memory_modules(std::string_view table);
// The name of an SMBIOS memory-type code; empty for any other code.
std::string_view memory_type_name(std::uint8_t code);

// The events of one query, newest first; none when wevtutil could not run, did not succeed or
// answered with output that does not parse.
std::optional<Events> query_events(system::proc::ProcessRunner& runner, std::string_view xpath,
                                   std::uint32_t count);
std::optional<Events> diagnostics_results(system::proc::ProcessRunner& runner);
std::optional<Events> whea_errors(system::proc::ProcessRunner& runner);
// The events of wevtutil's XML output, in document order; none for output that does not parse.
std::optional<Events> parse_events(std::string_view output);
// A decimal integer with an optional sign and single underscores between digits.
std::optional<i128> parse_event_id(std::string_view text);
// "YYYY-MM-DDTHH:MM:SS…" read as UTC; whatever follows the seconds is ignored.
std::optional<double> parse_event_time(std::string_view text);

struct LastTest {
    std::uint8_t result = kTestNone;
    double time = 0;

    friend bool operator==(const LastTest&, const LastTest&) = default;
};

// The newest memory-test result; among equal times the first listed.
LastTest last_test(const Events& diagnostics);

// Hexadecimal pairs, white space allowed before each pair; none for anything else.
std::optional<std::string> decode_hex(std::string_view text);
// The severity of every memory section of a Common Platform Error Record; empty for other bytes.
std::vector<std::uint32_t> memory_section_severities(std::string_view record);

enum class ErrorKind { NotCounted, Corrected, Uncorrected };
// What one hardware-error event counts as, from its RawData.
ErrorKind classify(const LoggedEvent& event);

std::uint8_t verdict(std::uint8_t last_test, bool diagnostics_read, bool errors_read, std::uint32_t corrected,
                     std::uint32_t uncorrected);
// The sentence under the verdict; empty raw text when the log could not be read.
i18n::Msg verdict_text(std::uint8_t last_test, std::uint8_t verdict);
// A size in units of 1,048,576 bytes as "8 GB" or "1.5 GB".
std::string format_gb(std::uint64_t size_mb, i18n::Lang lang);

} // namespace kes::health::memhealth

#pragma once
// Every command line the program gives winget, and the rules that turn its answer into a short user
// message: the listings with their one retry, install and update of one package, and the meaning of
// result codes and output phrases. Phrases are searched in folded text, so English and Portuguese
// output read alike.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "i18n/msg.h"
#include "winget/runner.h"
#include "winget/table.h"

namespace kes::winget {

inline constexpr std::uint32_t kVersionTimeLimit = 30;
inline constexpr std::uint32_t kListTimeLimit = 240;
inline constexpr std::uint32_t kInstallTimeLimit = 2700;
// The most rows a listing gives; a longer one gives its first rows and says the rest were not read.
inline constexpr std::size_t kMostListedRows = 10000;

// A listing's rows, and whether rows past kMostListedRows were left unread.
template <class Row> struct ListedRows {
    ListedRows(std::vector<Row> rows = {}, bool rest_unread = false)
        : rows(std::move(rows)), rest_unread(rest_unread) {}
    std::vector<Row> rows;
    bool rest_unread;
};

struct InstallOutcome {
    bool succeeded = false;
    std::int64_t code = 0;
    std::optional<i18n::Msg> message; // a note on success, the reason on failure
};

// Why a listing has no rows: what the user is told, and whether the package manager ran past its
// limit, which a later listing would only do again.
struct ListingError {
    ListingError(i18n::Msg text, bool timed_out = false) : text(std::move(text)), timed_out(timed_out) {}
    i18n::Msg text;
    bool timed_out;
};
// A run of the package manager that ran past its limit.
ListingError took_too_long();
// What is said of a listing whose rows past kMostListedRows were left unread.
i18n::Msg rest_unread_note();

using Listing = Result<ListedRows<UpdateRow>, ListingError>;

// Whether "--version" answered with exit code 0 and a version number.
bool reports_version(const WingetOutput& output);
// The first version number of a text ("v1.7.10861", "1.2"): an optional "v", then two or more
// dotted runs of digits.
std::optional<std::string> find_version(std::string_view text);
// The rows of "upgrade" or "list" (the first argument), retried once without
// "--disable-interactivity" when winget rejected an argument; or why there is no list, a listing cut
// at the output limit included.
Listing list_upgrades_run(WingetRunner& runner, std::string_view command);
// The update list: the "upgrade" rows that name an available version.
Listing list_upgrades(WingetRunner& runner);
InstallOutcome install(WingetRunner& runner, std::string_view id);
// An empty source means "winget".
InstallOutcome upgrade(WingetRunner& runner, std::string_view id, std::string_view source);

// Whether a text from a table may go back onto winget's command line: not empty, not beginning
// with "-" or "/", no quote and no control character.
bool is_safe_argument(std::string_view text);

InstallOutcome install_outcome(const WingetOutput& output, bool is_update);
std::optional<i18n::Msg> error_text(std::int64_t code, std::string_view text);
// The message of a winget result code or of a run failure (negative codes).
std::optional<std::string_view> code_message(std::int64_t code);
// Whether the output says that there is nothing to list.
bool reports_no_packages(std::string_view text);

} // namespace kes::winget

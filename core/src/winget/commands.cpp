/*
 * Builds the argument lists for winget, hands them to a WingetRunner, and turns the exit code and
 * text that come back into table rows or a message for the user. A listing goes through
 * list_upgrades_run, which parses the output and may ask a second time; install and upgrade check
 * their values, then share run_install and install_outcome. Known result codes are looked up
 * before output phrases, so wording matters only where the code says nothing. The functions share
 * constant tables and keep nothing between calls.
 */
#include "winget/commands.h"

#include <algorithm>
#include <array>
#include <regex>

#include "base/utf.h"

namespace kes::winget {

namespace {

// These need 64 bits: 0x8A150109 lies above the int32 maximum, and WingetOutput holds exit codes
// as positive values. The negative range stays free for kNotStarted and kTimedOut.
constexpr std::int64_t kRestartToFinish = 0x8A150109;
constexpr std::int64_t kInvalidArguments = 0x8A150002;
constexpr std::int64_t kNoPackageFound = 0x8A150014;
constexpr std::int64_t kUpdateNotApplicable = 0x8A15002B;
constexpr std::int64_t kNoApplicableUpgrade = 0x8A15004F;
constexpr std::int64_t kAlreadyInstalled = 0x8A150061;
constexpr std::int64_t kPackageAlreadyInstalled = 0x8A15010D;

// Each text is also the key msg() passes to i18n::Msg::text, so rewording one changes the key that
// is looked up.
constexpr std::string_view kNoPermission =
    "Windows said no permission. Try reopening this app as administrator.";
constexpr std::string_view kNoNewerVersion = "No newer version for this PC.";
constexpr std::string_view kCancelled = "It was cancelled.";
constexpr std::string_view kNoInternet = "No internet connection.";
constexpr std::string_view kDownloadFailed = "The download didn't work. Check your internet and try again.";
constexpr std::string_view kUnsupported = "This app doesn't support this PC.";
constexpr std::string_view kBlocked = "Blocked by your organization's settings.";
constexpr std::string_view kNotElevated = "This app's installer won't run as administrator. Open this app "
                                          "normally (not as administrator) and try again.";
constexpr std::string_view kNotThisWay = "This app can't be updated this way. Update it from inside the app.";
constexpr std::string_view kAppOpen = "The app is open. Close it and try again.";
constexpr std::string_view kInstalled = "It's already installed.";
constexpr std::string_view kTooLong =
    "Windows' app installer's list was too long to read, so it wasn't used.";

struct CodeMessage {
    std::int64_t code;
    std::string_view message;
};

// code_message returns the first row that matches. The size is written out: an extra row without a
// larger size does not compile, while a larger size without a row leaves an entry for code 0 with
// an empty message. 0x8A150109 has no row because install_outcome treats it as success.
constexpr std::array<CodeMessage, 39> kCodeMessages{{
    {-2, "It took too long, so we stopped waiting."},
    {-1, "Windows' app installer isn't available."},
    {0x8A150014, "Couldn't find it in Windows' app catalog."},
    {0x8A15002B, kNoNewerVersion},
    {0x8A15004F, kNoNewerVersion},
    {0x8A150061, kInstalled},
    {0x8A150005, kCancelled},
    {0x8A15006A, kCancelled},
    {0x8A150008, kDownloadFailed},
    {0x8A150086, kDownloadFailed},
    {0x8A150010, kUnsupported},
    {0x8A150019, kNoPermission},
    {0x8A15003A, kBlocked},
    {0x8A150056, kNotElevated},
    {0x8A15007D, kNotElevated},
    {0x8A15008E, kNotThisWay},
    {0x8A150101, kAppOpen},
    {0x8A150102, "Another installation is running. Try again when it's done."},
    {0x8A150103, "A file it needs is in use. Close the app and try again."},
    {0x8A150104, "Something the app needs is missing."},
    {0x8A150105, "Not enough free disk space."},
    {0x8A150106, "Not enough free memory."},
    {0x8A150107, kNoInternet},
    {0x8A150108, "The app's maker says to contact their support."},
    {0x8A15010A, "Restart your PC first, then try again."},
    {0x8A15010B, "Your PC is restarting to finish."},
    {0x8A15010C, kCancelled},
    {0x8A15010D, kInstalled},
    {0x8A15010E, "A newer version is already installed."},
    {0x8A15010F, kBlocked},
    {0x8A150110, "Something the app needs couldn't be installed."},
    {0x8A150111, kAppOpen},
    {0x8A150113, kUnsupported},
    {0x8A150114, kNotThisWay},
    {0x80072EE7, kNoInternet},
    {0x80072EFD, kNoInternet},
    {0x80072EE2, "The connection timed out. Check your internet."},
    {0x800704C7, kCancelled},
    {0x80070005, kNoPermission},
}};

// Entries are in folded form ("atualizacao", not "atualização") because they are compared byte by
// byte with what fold_text returns.
constexpr std::string_view kNoNewerPhrases[] = {
    "no applicable update",
    "no applicable upgrade",
    "no available upgrade",
    "no newer package",
    "nenhuma atualizacao aplicavel",
    "nenhuma atualizacao disponivel",
    "nenhuma versao de pacote mais recente",
    "nenhuma versao mais recente",
};
// "ja esta instalad" stops before its last letter so that it matches both "instalado" and
// "instalada".
constexpr std::string_view kInstalledPhrases[] = {
    "is already installed",
    "package version is already installed",
    "ja esta instalad",
    "ja instalada. instalacao cancelada",
    "ja instalado. instalacao cancelada",
};
// A match here makes an empty listing rather than an error, which is why "no installed package"
// belongs in this list and not in kNoNewerPhrases.
constexpr std::string_view kNothingToListPhrases[] = {
    "no installed package",    "no available upgrade",           "no newer package",
    "nenhum pacote instalado", "nenhuma atualizacao disponivel", "nenhuma versao de pacote mais recente",
};
constexpr std::string_view kPermissionPhrases[] = {"administrator", "administrador", "access is denied",
                                                   "acesso negado"};

// The word and at least one entry of "with" must both occur in the text, in any order and at any
// distance.
struct ArgumentWords {
    std::string_view word;
    std::vector<std::string_view> with;
};

// "argumento invalido" already matches the first row, since it contains both "argument" and
// "invalid"; the second row is what catches "nao reconhecido". The vector member is why this table
// is const and not constexpr.
const ArgumentWords kRejectedArgument[] = {
    {"argument", {"unrecognized", "invalid", "not recognized"}},
    {"argumento", {"invalido", "nao reconhecido"}},
};

// Plain substring search without word boundaries. The caller folds the text first; phrases may be
// an array or a vector.
template <class Phrases> bool contains_any(std::string_view folded, const Phrases& phrases) {
    return std::any_of(std::begin(phrases), std::end(phrases), [&](std::string_view phrase) {
        return folded.find(phrase) != std::string_view::npos;
    });
}

// The code alone is enough; the text is searched for runs that report the rejection under another
// code.
bool rejected_argument(const WingetOutput& output) {
    if (output.code == kInvalidArguments) return true;
    const std::string folded = fold_text(output.text);
    return std::any_of(std::begin(kRejectedArgument), std::end(kRejectedArgument),
                       [&](const ArgumentWords& w) {
                           return folded.find(w.word) != std::string::npos && contains_any(folded, w.with);
                       });
}

// Compiled once, on the first call. The word boundaries keep "rede" from matching inside words
// such as "credenciais", and "0x80072ee" covers printed codes with any last digit, such as
// 0x80072ee7 and 0x80072ee2. The pattern is lower case because it runs on folded text.
const std::regex& network_pattern() {
    static const std::regex pattern(R"(internet|network|\brede\b|conexao|0x80072ee)");
    return pattern;
}

i18n::Msg msg(std::string_view key) {
    return i18n::Msg::text(std::string(key));
}

// The code is kept as winget gave it, so a success can carry a non-zero one such as 0x8A15002B.
// Callers must read the succeeded flag, not compare the code with 0.
InstallOutcome succeeded(std::int64_t code, std::optional<std::string_view> note) {
    return {true, code, note ? std::optional<i18n::Msg>(msg(*note)) : std::nullopt};
}

// A failure always carries a message: the general sentence stands in when error_text recognizes
// neither code nor text.
InstallOutcome failed(const WingetOutput& output) {
    auto reason = error_text(output.code, output.text);
    return {false, output.code,
            reason ? std::move(reason) : msg("The app's installer stopped with an error.")};
}

// Passing true adds "--disable-interactivity"; the second attempt of a listing passes false and is
// otherwise the same command.
std::vector<std::string> listing_args(std::string_view command, bool interactive_flag) {
    std::vector<std::string> args{std::string(command), "--accept-source-agreements"};
    if (interactive_flag) args.emplace_back("--disable-interactivity");
    return args;
}

// Refused before anything starts: the text would not reach winget as the one value it stands for.
InstallOutcome refused(bool is_update) {
    // The code is the one for a winget that could not be started, so only the message tells the
    // two cases apart.
    return {false, kNotStarted,
            msg(is_update ? kNotThisWay : std::string_view("Couldn't find it in Windows' app catalog."))};
}

// An install or update; a winget older than 1.4 rejects "--disable-interactivity", so it is asked
// once more without it.
InstallOutcome run_install(WingetRunner& runner, std::vector<std::string> args, bool is_update) {
    const WingetOutput output = runner.run_winget(args, kInstallTimeLimit);
    InstallOutcome outcome = install_outcome(output, is_update);
    // Success is tested first because rejected_argument also searches the text, and a finished
    // install whose output happens to hold those words must not run again.
    if (outcome.succeeded || !rejected_argument(output)) return outcome;
    // args is this function's own copy, so the caller's list stays whole. The second answer is
    // final, and it gets a full time limit of its own: two runs may take up to 2 x 2700 seconds.
    std::erase(args, "--disable-interactivity");
    return install_outcome(runner.run_winget(args, kInstallTimeLimit), is_update);
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

// For "v1.7.10861", first is 1 and end is 2, then last moves to 4 and to 10, and the whole text is
// returned. In "x64 1.2" the run "64" has no dotted part, so the scan goes on from the space and
// returns "1.2".
std::optional<std::string> find_version(std::string_view text) {
    // A scan rather than std::regex, whose matcher recurses once per repeated part.
    for (std::size_t at = 0; at < text.size();) {
        // A "v" counts only directly before a digit, and only in lower case: "V1.2" gives "1.2".
        const std::size_t first = text[at] == 'v' ? at + 1 : at;
        std::size_t end = first;
        while (end < text.size() && is_digit(text[end]))
            ++end;
        if (end == first) {
            ++at;
            continue;
        }
        std::size_t last = end;
        // A dot is taken only when a digit follows, so "1.2." gives "1.2". The length test comes
        // first and keeps both reads inside the text.
        while (last + 1 < text.size() && text[last] == '.' && is_digit(text[last + 1])) {
            ++last;
            while (last < text.size() && is_digit(text[last]))
                ++last;
        }
        // last passes end only when at least one dotted part was read, so a lone number is not a
        // version.
        if (last > end) return std::string(text.substr(at, last - at));
        at = end; // a later start in the same digits ends the same way
    }
    return std::nullopt;
}

ListingError took_too_long() {
    return {msg("Windows' app installer took too long to answer. Please try again."), true};
}

i18n::Msg rest_unread_note() {
    return msg("Only the first {n} apps of Windows' app installer's list were read; the rest weren't.")
        .set_u64("n", kMostListedRows);
}

bool reports_version(const WingetOutput& output) {
    return output.code == 0 && find_version(output.text).has_value();
}

namespace {

// Exactly 10000 rows count as a full listing; with 10001 the last is dropped and rest_unread is
// set.
ListedRows<UpdateRow> bounded(std::vector<UpdateRow> rows) {
    if (rows.size() <= kMostListedRows) return rows;
    rows.resize(kMostListedRows);
    return {std::move(rows), true};
}

} // namespace

Listing list_upgrades_run(WingetRunner& runner, std::string_view command) {
    WingetOutput output = runner.run_winget(listing_args(command, true), kListTimeLimit);
    // These two codes mean there is no output to parse, so they are answered before the text is
    // looked at.
    if (output.code == kNotStarted) return fail(msg("Windows' app installer isn't available on this PC."));
    if (output.code == kTimedOut) return fail(took_too_long());
    // A part of a list would read as all there is: fewer updates, apps not installed.
    if (output.cut) return fail(msg(kTooLong));
    // Rows outrank the exit code: a table that parses is used even if winget ended with an error.
    // It also means a package name containing "argument" cannot set off the second run.
    auto rows = parse_upgrade_table(output.text);
    if (!rows.empty()) return bounded(std::move(rows));
    if (rejected_argument(output)) {
        // From here on output is the second run's, so the checks below judge the newer answer. Its
        // time-out or failed start is not tested here but reaches error_text, which has messages
        // for -2 and -1.
        output = runner.run_winget(listing_args(command, false), kListTimeLimit);
        if (output.cut) return fail(msg(kTooLong));
        rows = parse_upgrade_table(output.text);
        if (!rows.empty()) return bounded(std::move(rows));
    }
    // No rows together with one of these codes is a valid empty listing, not an error.
    const bool nothing =
        output.code == 0 || output.code == kNoPackageFound || output.code == kUpdateNotApplicable;
    if (nothing || reports_no_packages(output.text)) return ListedRows<UpdateRow>{};
    // A time-out seen here can only come from the second run, because the first returned early.
    // The flag is passed on so that the caller learns of it as with took_too_long.
    auto reason = error_text(output.code, output.text);
    return fail(
        ListingError(reason ? std::move(*reason) : msg("Windows' app installer didn't answer as expected."),
                     output.code == kTimedOut));
}

Listing list_upgrades(WingetRunner& runner) {
    auto listing = list_upgrades_run(runner, "upgrade");
    if (!listing) return listing;
    // The filter runs after the row limit, so the result can hold far fewer than 10000 rows and
    // still have rest_unread set.
    std::erase_if(listing->rows, [](const UpdateRow& row) { return row.available.empty(); });
    return listing;
}

InstallOutcome install(WingetRunner& runner, std::string_view id) {
    // An id beginning with "-" could be read as an option of its own instead of the value of
    // "--id".
    if (!is_safe_argument(id)) return refused(false);
    const std::vector<std::string> args{"install",
                                        "--id",
                                        std::string(id),
                                        "--exact",
                                        "--silent",
                                        "--source",
                                        "winget",
                                        "--accept-package-agreements",
                                        "--accept-source-agreements",
                                        "--disable-interactivity"};
    return run_install(runner, args, false);
}

InstallOutcome upgrade(WingetRunner& runner, std::string_view id, std::string_view source) {
    // The default is filled in before the check, so an empty source passes as "winget" while an
    // empty id is refused.
    const std::string from = source.empty() ? std::string("winget") : std::string(source);
    if (!is_safe_argument(id) || !is_safe_argument(from)) return refused(true);
    const std::vector<std::string> args{"upgrade",
                                        "--id",
                                        std::string(id),
                                        "--exact",
                                        "--silent",
                                        "--accept-package-agreements",
                                        "--accept-source-agreements",
                                        "--disable-interactivity",
                                        "--source",
                                        from};
    return run_install(runner, args, true);
}

bool is_safe_argument(std::string_view text) {
    // The empty test must come first, since front() on an empty view is undefined.
    if (text.empty() || text.front() == '-' || text.front() == '/') return false;
    for (std::size_t pos = 0; pos < text.size();) {
        // Tested by code point, not by byte: "É" is stored as C3 89, and its second byte alone
        // would look like a control character between 0x7F and 0x9F. decode_utf8 moves pos
        // forward.
        const char32_t c = base::utf::decode_utf8(text, pos);
        if (c == U'"' || c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    }
    return true;
}

// The same code can mean different things: 0x8A15002B is "Already up to date." for an update and
// "Already installed." for an install. Restart-to-finish and 0 are successes for both.
InstallOutcome install_outcome(const WingetOutput& output, bool is_update) {
    const std::int64_t code = output.code;
    if (code == kRestartToFinish) return succeeded(code, "Restart your PC to finish.");
    if (code == 0) return succeeded(code, std::nullopt);
    if (is_update) {
        if (code == kNoApplicableUpgrade || code == kUpdateNotApplicable)
            return succeeded(code, "Already up to date.");
        // A code from the table settles the matter as a failure, time-outs and failed starts
        // included, so a phrase in the text cannot turn it into a success. The two codes above
        // have table rows too and must be tested before this.
        if (code_message(code)) return failed(output);
        if (contains_any(fold_text(output.text), kNoNewerPhrases))
            return succeeded(code, "Already up to date.");
        return failed(output);
    }
    constexpr std::int64_t kInstalledCodes[] = {kUpdateNotApplicable, kNoApplicableUpgrade, kAlreadyInstalled,
                                                kPackageAlreadyInstalled};
    // All four codes also have rows in kCodeMessages, so testing code_message first would report
    // an installed app as a failure.
    if (std::find(std::begin(kInstalledCodes), std::end(kInstalledCodes), code) != std::end(kInstalledCodes))
        return succeeded(code, "Already installed.");
    if (code_message(code)) return failed(output);
    // Must come before failed(): "ja instalada. instalacao cancelada" contains "cancel", which
    // error_text would report as a cancelled install.
    if (contains_any(fold_text(output.text), kInstalledPhrases)) return succeeded(code, "Already installed.");
    return failed(output);
}

// The first match wins, in the order written: a text that mentions both "network" and "access is
// denied" is reported as no internet. Nothing is returned when no rule fits, and each caller adds
// its own general sentence.
std::optional<i18n::Msg> error_text(std::int64_t code, std::string_view text) {
    if (const auto known = code_message(code)) return msg(*known);
    const std::string folded = fold_text(text);
    if (std::regex_search(folded, network_pattern())) return msg(kNoInternet);
    if (folded.find("cancel") != std::string::npos) return msg(kCancelled);
    if (contains_any(folded, kPermissionPhrases)) return msg(kNoPermission);
    if (contains_any(folded, kNoNewerPhrases)) return msg(kNoNewerVersion);
    return std::nullopt;
}

// The view points at a string constant, so it stays valid after the call. Callers also use the
// result simply to ask whether a code is known.
std::optional<std::string_view> code_message(std::int64_t code) {
    const auto it = std::find_if(kCodeMessages.begin(), kCodeMessages.end(),
                                 [&](const CodeMessage& entry) { return entry.code == code; });
    if (it == kCodeMessages.end()) return std::nullopt;
    return it->message;
}

bool reports_no_packages(std::string_view text) {
    return contains_any(fold_text(text), kNothingToListPhrases);
}

} // namespace kes::winget

/*
 * Locates winget.exe and runs it, giving back its exit code and decoded text as one WingetOutput.
 * make_runner fixes the path through find_winget, which takes the checked alias when elevated and
 * a wider search otherwise; run_winget then starts that path, after repeating the alias check when
 * elevated. Questions about the machine go through WingetHost and the process itself through
 * ProcessRunner. Failures to start or finish come back as negative codes, not as a separate error
 * type.
 */
#include "winget/runner.h"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/logging.h"
#include "base/paths.h"
#include "base/unicode.h"
#include "base/utf.h"
#include "platform/app_alias.h"
#include "platform/files.h"
#include "platform/process.h"

namespace kes::winget {

namespace {

using system::proc::Cmd;

constexpr std::string_view kLog = "kes_core::winget";
constexpr std::string_view kNotFound = "winget not found";
constexpr std::string_view kFamilyName = "Microsoft.DesktopAppInstaller_8wekyb3d8bbwe";
constexpr std::string_view kAliasTail = "Microsoft\\WindowsApps\\winget.exe";
constexpr std::uint32_t kAppExecLinkTag = 0x8000001B;
constexpr std::uint32_t kAppExecLinkVersion = 3;

class PlatformHost final : public WingetHost {
public:
    bool is_admin() override { return platform::is_user_an_admin_cached(); }
    std::optional<std::string> known_folder(std::string_view id) override {
        return base::paths::known_folder(id);
    }
    std::optional<std::string> env_var(std::string_view name) override { return base::paths::env_var(name); }
    std::optional<std::string> reparse_data(std::string_view path) override {
        return platform::read_reparse_data(path);
    }
    bool is_regular_file(std::string_view path) override { return platform::is_regular_file(path); }
    bool entry_exists(std::string_view path) override {
        return platform::attributes_no_follow(path).has_value();
    }
};

// The caller makes sure that at + size is within bytes and that size is at most 4. Bytes 1B 00 00
// 80 give 0x8000001B; without the cast to unsigned char, a byte such as 0x80 could be
// sign-extended and spoil the upper bits.
std::uint32_t little_endian(std::string_view bytes, std::size_t at, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

// The NUL-separated UTF-16 strings that follow the version.
std::vector<std::string> alias_strings(std::string_view data) {
    // The tag is read at offset 0, a 16-bit length at 4, the version at 8 and the strings from 12.
    // The size test comes first because the reads below rely on it.
    if (data.size() < 12 || little_endian(data, 0, 4) != kAppExecLinkTag) return {};
    const std::size_t length = little_endian(data, 4, 2);
    // The length counts from offset 8 and so includes the 4 version bytes: a length of 24 needs 32
    // bytes of data and leaves 20 for the strings, or 10 UTF-16 units.
    if (length <= 3 || data.size() < length + 8 || little_endian(data, 8, 4) != kAppExecLinkVersion)
        return {};
    std::u16string units;
    for (std::size_t at = 12; at + 1 < 8 + length; at += 2)
        units.push_back(static_cast<char16_t>(little_endian(data, at, 2)));
    std::vector<std::string> strings;
    // Running while start equals the size keeps a last empty string: "a", NUL, "b", NUL gives "a",
    // "b" and "". Empty strings in between are kept too, so positions stay fixed for
    // alias_is_trusted.
    for (std::size_t start = 0; start <= units.size();) {
        const std::size_t cut = std::min(units.find(u'\0', start), units.size());
        strings.push_back(base::utf::from_utf16_lossy(std::u16string_view(units).substr(start, cut - start)));
        start = cut + 1;
    }
    return strings;
}

// Only A to Z are folded; other bytes must be equal. Texts of different length never match.
bool ascii_iequals(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// Empty pieces are kept, so "a;;b" gives three and an empty text gives one. The pieces are views
// into text and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t cut = std::min(text.find(separator, start), text.size());
        pieces.push_back(text.substr(start, cut - start));
        start = cut + 1;
    }
    return pieces;
}

bool target_is_app_installer(std::string target, std::string_view program_files) {
    std::replace(target.begin(), target.end(), '/', '\\');
    if (target.starts_with("\\\\")) return false;
    for (std::string_view component : split(target, '\\')) {
        // The prefix below is compared as text, so a ".." after it could lead out of the folder
        // while still matching.
        if (component == "." || component == "..") return false;
    }
    std::string_view base = program_files;
    // Trailing separators go so that the prefix has exactly one before "WindowsApps".
    while (!base.empty() && (base.back() == '\\' || base.back() == '/'))
        base.remove_suffix(1);
    const std::string prefix = base::unicode::to_lower(std::string(base) + "\\WindowsApps\\");
    const std::string lower = base::unicode::to_lower(target);
    if (!lower.starts_with(prefix)) return false;
    // Exactly two parts may follow the prefix, the package folder and winget.exe; a file in a
    // deeper folder is refused. The parts are views into lower, which has to stay alive beside
    // them.
    const auto rest = split(std::string_view(lower).substr(prefix.size()), '\\');
    return rest.size() == 2 && rest[0].starts_with("microsoft.desktopappinstaller_") &&
           rest[0].ends_with("__8wekyb3d8bbwe") && rest[1] == "winget.exe";
}

// The alias, when it passes every trust check; otherwise the warning and nothing.
std::optional<std::string> trusted_alias(WingetHost& host) {
    // Both folders are asked of the system by identifier, not read from environment variables as
    // search_user does. The path returned is the alias itself, not its target, which lets
    // run_winget compare it with path_.
    const auto local = host.known_folder(base::paths::kLocalAppDataFolderId);
    const auto program_files = host.known_folder(base::paths::kProgramFilesFolderId);
    if (local && program_files && is_absolute_path(*local)) {
        std::string alias = base::paths::join(*local, kAliasTail);
        const auto data = host.reparse_data(alias);
        if (data && alias_is_trusted(*data, *program_files)) return alias;
    }
    base::logging::warn(
        kLog, "Running as administrator: winget is used only through App Installer's own alias; not "
              "found or not trusted");
    return std::nullopt;
}

// White space goes before the quotes, so blanks inside quotes stay. A piece of only blanks or only
// quotes becomes empty, and search_user skips it.
std::string_view trim_quotes(std::string_view piece) {
    constexpr std::string_view kWhite = " \t\r\n\v\f";
    const std::size_t first = piece.find_first_not_of(kWhite);
    if (first == std::string_view::npos) return {};
    piece = piece.substr(first, piece.find_last_not_of(kWhite) - first + 1);
    while (!piece.empty() && piece.front() == '"')
        piece.remove_prefix(1);
    while (!piece.empty() && piece.back() == '"')
        piece.remove_suffix(1);
    return piece;
}

std::optional<std::string> search_user(WingetHost& host) {
    if (const auto local = host.env_var("LOCALAPPDATA"); local && is_absolute_path(*local)) {
        std::string alias = base::paths::join(*local, kAliasTail);
        // An execution alias is a reparse point that may not open as an ordinary file, so the
        // entry itself being there is enough. Candidates from the PATH must be regular files.
        if (host.is_regular_file(alias) || host.entry_exists(alias)) return alias;
    }
    const std::string path = host.env_var("PATH").value_or("");
    for (std::string_view piece : split(path, ';')) {
        piece = trim_quotes(piece);
        // A relative entry would depend on the current folder, so it is passed over.
        if (piece.empty() || !is_absolute_path(piece)) continue;
        std::string candidate = base::paths::join(piece, "winget.exe");
        if (host.is_regular_file(candidate)) return candidate;
    }
    return std::nullopt;
}

// Output as UTF-8 when it is valid UTF-8, else in the ANSI code page.
std::string decode_stream(std::string_view bytes) {
    if (base::utf::is_valid_utf8(bytes)) return std::string(bytes);
    return system::proc::decode_code_page(system::proc::kAnsiCodePage, bytes);
}

// A file that was not found gets the same text as a runner without a path; other start failures
// keep their own text under the same code.
WingetOutput run_error(const system::proc::RunError& error) {
    if (std::holds_alternative<system::proc::TimedOut>(error.value)) return {kTimedOut, "timed out"};
    const auto* io = std::get_if<IoError>(&error.value);
    if (io && io->kind == IoErrorKind::NotFound) return {kNotStarted, std::string(kNotFound)};
    return {kNotStarted, error.to_text()};
}

} // namespace

std::shared_ptr<WingetHost> platform_host() {
    return std::make_shared<PlatformHost>();
}

// Looks only at the form of the first three characters and asks nothing of the disk. "C:/x" and
// "//server" pass; "C:x" and "\x" do not, since they depend on the current drive or folder.
bool is_absolute_path(std::string_view text) {
    std::u32string start;
    for (std::size_t pos = 0; pos < text.size() && start.size() < 3;) {
        const char32_t c = base::utf::decode_utf8(text, pos, true);
        start.push_back(c == U'/' ? U'\\' : c);
    }
    if (start.size() >= 3 && start[1] == U':' && start[2] == U'\\') return true;
    return start.size() >= 2 && start[0] == U'\\' && start[1] == U'\\';
}

bool alias_is_trusted(std::string_view reparse_data, std::string_view program_files) {
    const std::vector<std::string> strings = alias_strings(reparse_data);
    // The first string is the package family and the third the target; the second is not looked
    // at.
    if (strings.size() < 3) return false;
    const std::string& family = strings[0];
    const std::string& target = strings[2];
    if (base::utf::to_utf16(family).size() != kFamilyName.size() || !ascii_iequals(family, kFamilyName))
        return false;
    // An empty program_files is refused here, as it would leave only "\WindowsApps\" as the
    // prefix. A target beginning with "\\" passes this test but is refused by
    // target_is_app_installer.
    if (!is_absolute_path(target) || !is_absolute_path(program_files)) return false;
    return target_is_app_installer(target, program_files);
}

std::optional<std::string> find_winget(WingetHost& host) {
    return host.is_admin() ? trusted_alias(host) : search_user(host);
}

WingetOutput ProcessWingetRunner::run_winget(const std::vector<std::string>& args,
                                             std::uint32_t time_limit_seconds) {
    if (!path_) return {kNotStarted, std::string(kNotFound)};
    // Elevated, the alias is checked again right before each start: it could have been repointed
    // since the job located it.
    if (host_->is_admin() && trusted_alias(*host_) != path_) return {kNotStarted, std::string(kNotFound)};
    Cmd cmd(*path_);
    cmd.args = args;
    // Asks for output without colour codes; a value already in the environment is left alone.
    if (!host_->env_var("NO_COLOR")) cmd.env.emplace_back("NO_COLOR", "1");
    cmd.timeout = system::proc::TimeLimit{time_limit_seconds, 0};
    cmd.output_limit = kOutputLimit;
    const auto run = processes_->run_capture(cmd);
    if (!run) {
        if (std::holds_alternative<system::proc::TimedOut>(run.error().value))
            base::logging::warn(kLog, "winget {} didn't finish within its {}-second limit and was stopped",
                                fmt::join(args, " "), time_limit_seconds);
        return run_error(run.error());
    }
    // Going through uint32_t turns an exit code of -1978335212 into 0x8A150014, and one of -1 into
    // 4294967295, which cannot be mistaken for kNotStarted.
    const auto code = static_cast<std::int64_t>(static_cast<std::uint32_t>(run->exit_code));
    if (run->cut)
        base::logging::warn(kLog, "winget {} wrote more than {} bytes; the rest was dropped",
                            fmt::join(args, " "), kOutputLimit);
    // Each stream is decoded on its own, so bytes in standard error that are not UTF-8 do not
    // change how standard output is read.
    return {code, decode_stream(run->stdout_bytes) + decode_stream(run->stderr_bytes), run->cut};
}

std::shared_ptr<WingetRunner> make_runner(std::shared_ptr<system::proc::ProcessRunner> processes,
                                          std::shared_ptr<WingetHost> host) {
    // The path is looked up before host is moved away, and host must not be null. When nothing is
    // found there is still a runner, and each of its runs answers kNotStarted.
    auto path = find_winget(*host);
    return std::make_shared<ProcessWingetRunner>(std::move(path), std::move(processes), std::move(host));
}

} // namespace kes::winget

#include "system/proc.h"

#include <algorithm>
#include <iterator>
#include <type_traits>

#include <fmt/format.h>

#include "base/paths.h"
#include "base/unicode.h"
#include "base/utf.h"
#include "platform/codepage.h"
#include "platform/folders.h"

namespace kes::system::proc {

namespace {

using std::chrono::steady_clock;

constexpr std::uint32_t kInfinite = 0xFFFFFFFF;
constexpr std::uint32_t kAccessDenied = 5;

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string join(std::string_view folder, std::string_view name) {
    std::string out(folder);
    if (!out.empty() && !is_separator(out.back())) out += '\\';
    return out + std::string(name);
}

// Appends one argument as the C runtime reads it back: quoted when empty or holding white space,
// a quote escaped by a backslash, and the backslashes before a quote (or the closing quote) doubled.
void append_quoted(std::string& line, std::string_view arg) {
    const bool quote = arg.empty() || arg.find_first_of(" \t") != std::string_view::npos;
    if (quote) line += '"';
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') backslashes = backslashes * 2 + 1;
        line.append(backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    if (quote) backslashes *= 2;
    line.append(backslashes, '\\');
    if (quote) line += '"';
}

// The Windows spelling of a name for ordering: ASCII letters in upper case.
std::string sort_key(std::string_view name) {
    std::string key(name);
    std::transform(key.begin(), key.end(), key.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return key;
}

// The bytes as UTF-8, each maximal invalid subsequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[pos]);
        std::size_t need = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++pos;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            need = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            need = 2;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            need = 3;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        }
        std::size_t end = pos + 1;
        std::size_t got = 0;
        while (got < need && end < bytes.size()) {
            const auto c = static_cast<unsigned char>(bytes[end]);
            if (c < low || c > high) break;
            low = 0x80;
            high = 0xBF;
            ++end;
            ++got;
        }
        if (need > 0 && got == need) {
            out.append(bytes.substr(pos, end - pos));
        } else {
            base::utf::append_utf8(out, base::utf::kReplacement);
        }
        pos = end;
    }
    return out;
}

bool is_blank(std::string_view line) {
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || (c >= 9 && c <= 13); });
}

bool holds_nul(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

RunError invalid_input(std::string text) {
    return RunError{IoError::make(IoErrorKind::InvalidInput, std::move(text))};
}

} // namespace

std::uint32_t TimeLimit::wait_milliseconds() const {
    constexpr std::uint64_t most = kInfinite - 1;
    if (seconds > most / 1000) return static_cast<std::uint32_t>(most);
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(seconds * 1000 + nanoseconds / 1'000'000, most));
}

std::optional<steady_clock::time_point> TimeLimit::deadline_after(steady_clock::time_point start) const {
    static_assert(std::is_same_v<steady_clock::duration, std::chrono::nanoseconds>);
    const auto room = static_cast<std::uint64_t>((steady_clock::time_point::max() - start).count());
    if (seconds > room / 1'000'000'000) return std::nullopt;
    const std::uint64_t total = seconds * 1'000'000'000 + nanoseconds;
    if (total > room) return std::nullopt;
    return start + std::chrono::nanoseconds(static_cast<std::int64_t>(total));
}

Cmd& Cmd::arg(std::string value) {
    args.push_back(std::move(value));
    return *this;
}

Cmd& Cmd::args3(std::string a, std::string b, std::string c) {
    args.push_back(std::move(a));
    args.push_back(std::move(b));
    args.push_back(std::move(c));
    return *this;
}

Cmd& Cmd::ps_module_path(std::string value) {
    env.emplace_back("PSModulePath", std::move(value));
    return *this;
}

std::string RunError::to_text() const {
    if (const auto* refused = std::get_if<NotFullPath>(&value))
        return fmt::format("refused to run a program without a full path: {}", refused->path);
    if (const auto* io = std::get_if<IoError>(&value)) return io->text;
    return "timed out";
}

IoError RunError::to_io_error() const {
    if (const auto* io = std::get_if<IoError>(&value)) return *io;
    const bool refused = std::holds_alternative<NotFullPath>(value);
    return IoError::make(refused ? IoErrorKind::InvalidInput : IoErrorKind::Uncategorized, to_text());
}

bool is_full_path(std::string_view p) {
    if (p.size() >= 3 && is_ascii_letter(p[0]) && p[1] == ':' && is_separator(p[2])) return true;
    if (p.size() < 2 || !is_separator(p[0]) || !is_separator(p[1])) return false;
    if (p.size() >= 4 && (p[2] == '?' || p[2] == '.') && is_separator(p[3])) return true;
    const auto server_end = std::find_if(p.begin() + 2, p.end(), is_separator);
    if (server_end == p.begin() + 2 || server_end == p.end()) return false;
    const auto share = server_end + 1;
    return share != p.end() && !is_separator(*share);
}

bool is_batch_file(std::string_view program) {
    // Windows drops trailing dots and spaces from a file name, so "x.bat. " still names a batch file.
    while (!program.empty() && (program.back() == '.' || program.back() == ' '))
        program.remove_suffix(1);
    if (program.size() < 4 || program[program.size() - 4] != '.') return false;
    std::string extension;
    for (char c : program.substr(program.size() - 3))
        extension += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return extension == "bat" || extension == "cmd";
}

std::optional<RunError> check_cmd(const Cmd& cmd) {
    if (!is_full_path(cmd.program)) return RunError{NotFullPath{cmd.program}};
    // Windows hands a batch file's command line to cmd.exe, whose rules no argument quoting survives.
    if (is_batch_file(cmd.program))
        return invalid_input(fmt::format("refused to run a batch file: {}", cmd.program));
    const bool nul = holds_nul(cmd.program) || (cmd.cwd && holds_nul(*cmd.cwd)) ||
                     std::any_of(cmd.args.begin(), cmd.args.end(), holds_nul) ||
                     std::any_of(cmd.env.begin(), cmd.env.end(),
                                 [](const EnvPair& p) { return holds_nul(p.first) || holds_nul(p.second); });
    if (nul) return invalid_input("a command text holds a NUL character");
    for (const auto& [name, value] : cmd.env) {
        // A leading '=' is how Windows names its hidden per-drive folders; elsewhere it ends the name.
        if (name.empty() || name.find('=', 1) != std::string::npos)
            return invalid_input(fmt::format("invalid environment variable name: {}", name));
    }
    return std::nullopt;
}

RunError sink_failure(std::exception_ptr thrown) {
    try {
        std::rethrow_exception(std::move(thrown));
    } catch (const std::exception& e) {
        return RunError{IoError::make(IoErrorKind::Uncategorized, e.what())};
    } catch (...) {
        return RunError{IoError::make(IoErrorKind::Uncategorized, "the output sink failed")};
    }
}

void keep_output(std::string& kept, std::string_view chunk, std::optional<std::size_t> limit, bool& cut) {
    const std::size_t room = limit ? *limit - std::min(*limit, kept.size()) : chunk.size();
    if (chunk.size() > room) cut = true;
    kept.append(chunk.substr(0, room));
}

std::string command_line(const Cmd& cmd) {
    // The program is always quoted; a path cannot hold a quote, so nothing inside needs escaping.
    std::string line = "\"" + cmd.program + "\"";
    for (const std::string& arg : cmd.args) {
        line += ' ';
        append_quoted(line, arg);
    }
    return line;
}

std::vector<EnvPair> merge_environment(std::vector<EnvPair> inherited, const std::vector<EnvPair>& pairs) {
    for (const auto& [name, value] : pairs) {
        const std::string key = base::unicode::to_lower(name);
        const auto same = std::find_if(inherited.begin(), inherited.end(), [&](const EnvPair& p) {
            return base::unicode::to_lower(p.first) == key;
        });
        if (same != inherited.end()) {
            same->second = value;
        } else {
            inherited.emplace_back(name, value);
        }
    }
    std::stable_sort(inherited.begin(), inherited.end(), [](const EnvPair& a, const EnvPair& b) {
        return sort_key(a.first) < sort_key(b.first);
    });
    return inherited;
}

std::string decode_code_page(std::uint32_t code_page, std::string_view bytes) {
    if (bytes.empty()) return {};
    if (const auto units = platform::multi_byte_to_utf16(code_page, bytes); units && !units->empty())
        return base::utf::from_utf16_lossy(*units);
    return utf8_lossy(bytes);
}

std::string decode_utf16le(std::string_view bytes) {
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                         static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    }
    std::string text = base::utf::from_utf16_lossy(units);
    if (bytes.size() % 2 != 0) base::utf::append_utf8(text, base::utf::kReplacement);
    return text;
}

std::string decode_output(std::string_view bytes) {
    const auto zeros = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\0'));
    if (zeros > bytes.size() / 4) return decode_utf16le(bytes);
    return decode_code_page(kOemCodePage, bytes);
}

void StreamLines::feed(std::string_view chunk) {
    std::copy_if(chunk.begin(), chunk.end(), std::back_inserter(buffer_), [](char c) { return c != '\0'; });
    std::size_t start = 0;
    for (std::size_t cut; (cut = buffer_.find_first_of("\r\n", start)) != std::string::npos; start = cut + 1)
        hand_on(std::string_view(buffer_).substr(start, cut - start));
    buffer_.erase(0, start);
}

void StreamLines::finish() {
    hand_on(buffer_);
    buffer_.clear();
}

void StreamLines::hand_on(std::string_view line) const {
    if (!is_blank(line)) on_line_(decode_output(line));
}

TextResult run_capture(ProcessRunner& runner, const Cmd& cmd) {
    const auto run = runner.run_capture(cmd);
    if (!run) return {false, run.error().to_text()};
    return {run->exit_code == 0, decode_code_page(kAnsiCodePage, run->stdout_bytes)};
}

RunOutput run_capture_mixed(ProcessRunner& runner, const Cmd& cmd) {
    const auto run = runner.run_capture(cmd);
    if (!run) return {-1, run.error().to_text()};
    return {run->exit_code, decode_output(run->stdout_bytes + run->stderr_bytes)};
}

RunOutput run_streaming(ProcessRunner& runner, const Cmd& cmd, const LineCallback& on_line) {
    StreamLines lines(on_line);
    const auto run = runner.run_with_timeout(cmd, [&](std::string_view chunk) { lines.feed(chunk); });
    if (!run) return {-1, run.error().to_text()};
    lines.finish();
    return {run->exit_code, decode_output(run->stdout_bytes)};
}

Result<void> launch_detached(const StartFn& start, const Cmd& cmd) {
    Cmd outside = cmd;
    outside.breakaway = true;
    auto started = start(outside);
    if (started || started.error().code != kAccessDenied) return started;
    Cmd inside = cmd;
    inside.breakaway = false;
    return start(inside);
}

Cmd powershell_cmd(std::string script) {
    const std::string folder = join(system32_dir(), "WindowsPowerShell\\v1.0");
    Cmd cmd(join(folder, "powershell.exe"));
    cmd.args3("-NoProfile", "-NonInteractive", "-Command").arg(std::move(script));
    cmd.ps_module_path(join(folder, "Modules"));
    return cmd;
}

std::string system32_from(std::string_view windows_dir, const std::optional<std::string>& reported) {
    std::string built = join(windows_dir, "System32");
    if (!reported || reported->empty()) return built;
    if (base::paths::compare_key(*reported) == base::paths::compare_key(built)) return built;
    return *reported;
}

std::string system32_dir() {
    return system32_from(base::paths::windows_dir(), platform::system_directory());
}

const std::string& windows_dir_cached() {
    static const std::string folder = base::utf::to_lossy(base::paths::windows_dir());
    return folder;
}

const std::string& system32_dir_cached() {
    static const std::string folder = [] {
        auto reported = platform::system_directory();
        if (reported) reported = base::utf::to_lossy(*reported);
        return system32_from(windows_dir_cached(), reported);
    }();
    return folder;
}

} // namespace kes::system::proc

#include "applog.h"

#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "base/paths.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "thread_name.h"
#include "unicode.h"
#include "utf.h"

namespace kes::base::applog {

namespace {

using base::paths::join;

constexpr std::string_view kScrubbed = "%USERPROFILE%";

bool ends_match(char32_t next) {
    return !base::unicode::is_alphanumeric(next) && next != U'_' && next != U'.' && next != U'-';
}

bool matches_at(std::u32string_view text, std::size_t at, std::u32string_view entry) {
    if (text.size() - at < entry.size()) return false;
    for (std::size_t i = 0; i < entry.size(); ++i) {
        if (base::unicode::simple_lower(text[at + i]) != base::unicode::simple_lower(entry[i])) return false;
    }
    const std::size_t end = at + entry.size();
    return end == text.size() || ends_match(text[end]);
}

std::string level_word(base::logging::Level level) {
    switch (level) {
    case base::logging::Level::Error:
        return "ERROR";
    case base::logging::Level::Warn:
        return "WARNING";
    default:
        return "INFO";
    }
}

std::string time_text(const platform::LocalTime& t, bool with_millis) {
    std::string text = fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", t.year, t.month, t.day, t.hour,
                                   t.minute, t.second);
    if (with_millis) text += fmt::format(",{:03}", t.nanosecond / 1'000'000);
    return text;
}

struct Installed {
    OpenedLog opened;
    std::shared_ptr<Logger> logger;
};

std::mutex init_mutex;
std::unique_ptr<Installed> installed; // set once, under init_mutex

std::shared_ptr<Logger> installed_logger() {
    std::lock_guard lock(init_mutex);
    return installed ? installed->logger : nullptr;
}

std::string start_line(std::string_view windows_version, bool admin, const std::vector<std::string>& args) {
    std::string flags;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i].size() < 2 || !args[i].starts_with("--")) continue;
        flags += flags.empty() ? " | flags: " : " ";
        flags += args[i];
    }
    return fmt::format("Started Kestrune 2.0.0 | Windows {} | admin: {} | installed app | C++ | pid {}{}",
                       windows_version, admin ? "yes" : "no", platform::process_id(), flags);
}

} // namespace

Logger::Logger(std::string data_dir, ScrubList scrub_list)
    : data_dir_(std::move(data_dir)), scrub_list_(std::move(scrub_list)) {}

bool Logger::enabled(base::logging::Level level) const {
    return level <= base::logging::Level::Info;
}

void Logger::log(base::logging::Level level, std::string_view target, std::string_view message) {
    if (!enabled(level)) return;
    write_record(level_word(level), thread_label(), logger_name(target), message);
    if (level == base::logging::Level::Error) flush();
}

void Logger::flush() {
    std::lock_guard lock(writer_);
}

void Logger::write_record(std::string_view level_word, std::string_view thread, std::string_view logger_name,
                          std::string_view message) {
    const std::string line = crlf_lines(
        scrub(scrub_list_, fmt::format("{} {} [{}] {}: {}", time_text(platform::local_now(), true),
                                       level_word, thread, logger_name, mark_bidi_controls(message))));
    std::lock_guard lock(writer_);
    if (!file_.is_open()) open_append();
    if (size_ != 0 && size_ + line.size() >= kSizeLimit) rotate();
    if (file_.is_open() && file_.write_all(line)) size_ += line.size();
}

void Logger::open_append() {
    file_.close();
    size_ = 0;
    auto opened = open_no_link(join(data_dir_, "app.log"), platform::OpenFor::Append);
    if (!opened) return;
    file_ = std::move(*opened);
    size_ = file_.size().value_or(0);
}

void Logger::rotate() {
    file_.close();
    if (auto pin = hold_folder_not_link(data_dir_)) {
        (void)platform::remove_file(join(data_dir_, "app.log.1"));
        (void)platform::rename_file(join(data_dir_, "app.log"), join(data_dir_, "app.log.1"));
    }
    open_append();
}

void init(std::string_view data_dir, std::string_view windows_version, bool admin,
          const std::vector<std::string>& args) {
    std::lock_guard lock(init_mutex);
    if (installed) return;
    if (!platform::create_dir_all(data_dir).ok()) return;
    auto logger = std::make_shared<Logger>(std::string(data_dir), process_scrub_list());
    if (!base::logging::install(logger)) return;
    base::logging::set_max_level(base::logging::Level::Info);

    const std::string crash_log = join(data_dir, "crash.log");
    if (platform::file_size(crash_log).value_or(0) > kSizeLimit) (void)rewrite_file(crash_log, "");

    base::panic::set_hook(
        [logger, previous = base::panic::take_hook()](const base::panic::FailureInfo& info) {
            crash_hook(*logger, info);
            if (previous) previous(info);
        });
    logger->log(base::logging::Level::Info, "kes_core::applog", start_line(windows_version, admin, args));
    installed = std::make_unique<Installed>(Installed{
        OpenedLog{std::string(data_dir), std::string(windows_version), admin, logger->scrub_list()}, logger});
}

void flush() {
    if (auto logger = installed_logger()) logger->flush();
}

std::optional<OpenedLog> opened_log() {
    std::lock_guard lock(init_mutex);
    if (!installed) return std::nullopt;
    return installed->opened;
}

std::string thread_label() {
    return base::thread_name::label();
}

std::string logger_name(std::string_view target) {
    std::string name;
    if (target == "kes_core") return "kestrune";
    if (target.starts_with("kes_core::")) {
        name = "kestrune.";
        target.remove_prefix(10);
    }
    for (std::size_t i = 0; i < target.size(); ++i) {
        if (target.substr(i, 2) == "::") {
            name += '.';
            ++i;
        } else {
            name += target[i];
        }
    }
    return name;
}

std::string normalize_profile(std::string_view profile) {
    std::string text(profile);
    std::replace(text.begin(), text.end(), '/', '\\');
    std::string_view rest = text;
    const std::string_view prefix =
        rest.size() >= 2 && rest[1] == ':' ? rest.substr(0, 2) : std::string_view();
    rest.remove_prefix(prefix.size());
    const bool rooted = rest.starts_with('\\');
    std::vector<std::string_view> kept;
    for (std::size_t start = 0; start <= rest.size();) {
        const std::size_t cut = std::min(rest.find('\\', start), rest.size());
        const std::string_view piece = rest.substr(start, cut - start);
        start = cut + 1;
        if (piece.empty() || piece == ".") continue;
        if (piece != "..") {
            kept.push_back(piece);
        } else if (!kept.empty() && kept.back() != "..") {
            kept.pop_back();
        } else if (!rooted) {
            kept.push_back(piece);
        }
    }
    std::string result = std::string(prefix) + (rooted ? "\\" : "");
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) result += '\\';
        result += kept[i];
    }
    return result.empty() ? "." : result;
}

ScrubList build_scrub_list(const std::optional<std::string>& profile) {
    ScrubList list;
    if (!profile || base::utf::to_utf32(*profile, true).size() < 4) return list;
    const std::string normal = normalize_profile(*profile);
    std::string slashed = normal;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    std::string doubled;
    for (char c : normal)
        doubled += c == '\\' ? std::string("\\\\") : std::string(1, c);
    std::vector<std::string> candidates{normal, slashed, doubled};
    if (auto short_form = platform::short_path(normal); short_form && *short_form != normal) {
        candidates.push_back(*short_form);
    }
    for (const std::string& candidate : candidates) {
        std::u32string entry = base::utf::to_utf32(candidate, true);
        if (!entry.empty() && std::find(list.begin(), list.end(), entry) == list.end()) list.push_back(entry);
    }
    sort_scrub_list(list);
    return list;
}

ScrubList process_scrub_list() {
    // The known folder too: an unset or odd USERPROFILE must not leave the real profile in the log.
    const std::string known = base::paths::known_folder_text(base::paths::kProfileFolderId);
    return build_scrub_list(std::vector<std::optional<std::string>>{
        platform::env_var("USERPROFILE"), known.empty() ? std::nullopt : std::optional<std::string>(known)});
}

ScrubList build_scrub_list(const std::vector<std::optional<std::string>>& profiles) {
    ScrubList list;
    for (const auto& profile : profiles) {
        for (std::u32string& entry : build_scrub_list(profile)) {
            if (std::find(list.begin(), list.end(), entry) == list.end()) list.push_back(std::move(entry));
        }
    }
    sort_scrub_list(list);
    return list;
}

void sort_scrub_list(ScrubList& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a.size() > b.size(); });
}

std::string scrub(const ScrubList& list, std::string_view text) {
    if (list.empty()) return std::string(text);
    const std::u32string chars = base::utf::to_utf32(text, true);
    std::u32string out;
    out.reserve(chars.size());
    for (std::size_t at = 0; at < chars.size();) {
        const auto entry = std::find_if(list.begin(), list.end(),
                                        [&](const std::u32string& e) { return matches_at(chars, at, e); });
        if (entry == list.end()) {
            out.push_back(chars[at++]);
            continue;
        }
        out.append(kScrubbed.begin(), kScrubbed.end());
        at += entry->size();
    }
    return base::utf::from_utf32(out);
}

std::string crlf_lines(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (text[i] == '\n') out += '\r';
        out += text[i];
    }
    return out + "\r\n";
}

std::string mark_bidi_controls(std::string_view text) {
    // Every control is three bytes from E2 80 AA to E2 81 A9: a text without E2 holds none.
    if (text.find('\xE2') == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t c = base::utf::decode_utf8(text, pos, true);
        if (base::unicode::is_explicit_bidi_formatting(c))
            out += fmt::format("<U+{:04X}>", static_cast<std::uint32_t>(c));
        else
            out.append(text.substr(start, pos - start));
    }
    return out;
}

Result<platform::FolderPin> hold_folder_not_link(std::string_view folder) {
    if (!platform::is_user_an_admin_cached()) return platform::FolderPin();
    return platform::pin_folder_not_link(folder);
}

Result<platform::FolderPin> hold_parent_not_link(std::string_view path) {
    const std::string parent = base::paths::split_parent_name(path).parent;
    if (parent.empty()) return platform::FolderPin();
    return hold_folder_not_link(parent);
}

Result<platform::File> open_no_link(std::string_view path, platform::OpenFor mode) {
    auto pin = hold_parent_not_link(path);
    if (!pin) return fail(pin.error());
    return platform::open_link_itself(path, mode);
}

Result<void> rewrite_file(std::string_view path, std::string_view bytes) {
    auto file = open_no_link(path, platform::OpenFor::Write);
    if (!file) return fail(file.error());
    if (auto truncated = file->truncate(); !truncated) return truncated;
    return file->write_all(bytes);
}

std::string read_log_text(std::string_view data_dir, std::string_view file_name) {
    const auto bytes = platform::read_file(join(data_dir, file_name));
    if (!bytes) return {};
    std::string text;
    text.reserve(bytes->size());
    for (std::size_t pos = 0; pos < bytes->size();)
        base::utf::append_utf8(text, base::utf::decode_utf8(*bytes, pos));
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string_view tail_chars(std::string_view text, std::size_t n) {
    std::size_t start = text.size();
    for (std::size_t count = 0; start > 0 && count < n; ++count) {
        do {
            --start;
        } while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80);
    }
    return text.substr(start);
}

void crash_hook(Logger& logger, const base::panic::FailureInfo& info) {
    const std::string label = thread_label();
    const std::string message = fmt::format("Unhandled error in thread {}\n{}\n{}", label,
                                            base::panic::information_text(info), platform::stack_trace());
    logger.write_record("CRITICAL", label, "kestrune", message);
    logger.flush();
    auto file = open_no_link(join(logger.data_dir(), "crash.log"), platform::OpenFor::Append);
    if (!file) return;
    const std::string text = fmt::format("{} {}", time_text(platform::local_now(), false), message);
    // Every line ends with CR LF, and one empty line follows the record.
    (void)file->write_all(crlf_lines(scrub(logger.scrub_list(), text)) + "\r\n");
}

} // namespace kes::base::applog

#pragma once
// The application log "app.log" (rotated to "app.log.1") and the crash log "crash.log" in the data
// folder. Every line is scrubbed so the user's profile folder reads "%USERPROFILE%".

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logging.h"
#include "panic.h"
#include "platform/files.h"
#include "result.h"

namespace kes::base::applog {

inline constexpr std::uint64_t kSizeLimit = 262'144;

using ScrubList = std::vector<std::u32string>;

class Logger : public base::logging::Sink {
public:
    Logger(std::string data_dir, ScrubList scrub_list);

    bool enabled(base::logging::Level level) const override;
    void log(base::logging::Level level, std::string_view target, std::string_view message) override;
    void flush() override;

    // Writes one line "{time} {level} [{thread}] {logger}: {message}", rotating first when needed.
    void write_record(std::string_view level_word, std::string_view thread, std::string_view logger_name,
                      std::string_view message);

    const std::string& data_dir() const { return data_dir_; }
    const ScrubList& scrub_list() const { return scrub_list_; }

private:
    void open_append();
    void rotate();

    std::string data_dir_;
    ScrubList scrub_list_;
    std::mutex writer_;
    platform::File file_;    // guarded by writer_
    std::uint64_t size_ = 0; // guarded by writer_
};

// Installs the process's logger once: creates the data folder, empties an oversized crash log,
// installs the crash hook and writes the start line.
void init(std::string_view data_dir, std::string_view windows_version, bool admin,
          const std::vector<std::string>& args);
// Waits for a line being written to finish; nothing without a logger.
void flush();

// What the process's logger was opened with.
struct OpenedLog {
    std::string data_dir;
    std::string windows_version;
    bool admin = false;
    ScrubList scrub_list;
};
// None until init has installed the logger.
std::optional<OpenedLog> opened_log();

std::string thread_label();
// "kes_core::system::paths" gives "kestrune.system.paths".
std::string logger_name(std::string_view target);

// The written forms of a profile folder, longest first; empty for a missing or short profile.
ScrubList build_scrub_list(const std::optional<std::string>& profile);
// The written forms of every one of the profile folders (the variable and the known folder, which
// may differ or be missing), longest first.
ScrubList build_scrub_list(const std::vector<std::optional<std::string>>& profiles);
// The list the log uses: of USERPROFILE and of the profile known folder.
ScrubList process_scrub_list();
// The profile folder's lexical form: '\' separators, no empty, "." or resolvable ".." pieces.
std::string normalize_profile(std::string_view profile);
void sort_scrub_list(ScrubList& list);
std::string scrub(const ScrubList& list, std::string_view text);
// Every line of the text ended by CR LF, the last one included.
std::string crlf_lines(std::string_view text);
// The text with each bidirectional embedding, override and isolate written as "<U+202E>" and so on, so
// that a name in a record cannot turn the rest of the line around in a viewer.
std::string mark_bidi_controls(std::string_view text);

// Elevated, a folder that is a link (a reparse point) is refused, checked through a handle on the
// folder that the returned pin keeps open for the change that follows, so that a link swapped in
// after the check cannot redirect it; a folder that cannot be opened passes. Unelevated nothing is
// checked or held.
Result<platform::FolderPin> hold_folder_not_link(std::string_view folder);
// The same for the folder that holds path; a drive root has none.
Result<platform::FolderPin> hold_parent_not_link(std::string_view path);

// Opens a file without writing through a link: refused when the file is a link, and, when the
// process runs elevated, when its folder is one.
Result<platform::File> open_no_link(std::string_view path, platform::OpenFor mode);
// Replaces the file's content with bytes, through open_no_link.
Result<void> rewrite_file(std::string_view path, std::string_view bytes);
// A log file's text with "\n" line ends; empty when it can't be read.
std::string read_log_text(std::string_view data_dir, std::string_view file_name);
// The last n characters of the text.
std::string_view tail_chars(std::string_view text, std::size_t n);

// Writes a panic's CRITICAL record and appends it to "crash.log".
void crash_hook(Logger& logger, const base::panic::FailureInfo& info);

} // namespace kes::base::applog

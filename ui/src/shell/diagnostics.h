#pragma once
// Handing the details of a failure to someone else: the diagnostics report (program, Windows version,
// administrator flag and the tail of the logs with the profile folder scrubbed) put on the clipboard,
// the note shown after copying, the error dialog's answers, and opening the data folder, the licence
// folder and the privacy notice's links through the core's opener.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "base/applog.h"
#include "dialogs.h"
#include "i18n/msg.h"
#include "shell.h"

namespace kes::ui::shell::diagnostics {

inline constexpr std::size_t kCrashTailChars = 5000;
inline constexpr std::size_t kLogTailChars = 20000;
// A line cut by the tail is dropped when it is this short; a longer piece stays as cut.
inline constexpr std::size_t kDroppedFirstLineChars = 399;

// The report for the log the process opened: "Kestrune 2.0.0 | Windows {version} | admin: yes|no",
// then "app.log.1", "app.log" and the end of "crash.log", scrubbed and cut to their last 20000
// characters. Without a log, only the program and its version.
std::string diagnostics_report(const std::optional<base::applog::OpenedLog>& log);

// Puts the text on the clipboard and reads it back; false when the clipboard does not hold it then.
bool put_on_clipboard(const std::string& text);

// Puts the report on the clipboard once the logger has finished the line it was writing; a failure
// is logged. Returns whether the clipboard took it.
bool copy_details_to_clipboard(shell::Shell& shell);

enum class Copy : std::uint8_t { NotYet, Done, Failed };
// "Copy details: {note}." before copying, "Details copied. {note}." after, or the failure; with a
// lead, "{lead}\n\n{note}".
i18n::Msg copy_details_notice(const std::optional<i18n::Msg>& lead, Copy copy);

// The error dialog's answers: "folder" opens the data folder and keeps the dialog, "copy" copies the
// details and replaces the body with the outcome, anything else closes it.
shell::dialogs::DialogAnswerHandler error_dialog_answer(const std::shared_ptr<shell::Shell>& shell,
                                                        std::optional<i18n::Msg> lead);

// Each hands its target to the core's opener, which opens only web, Settings, Store and mail links and
// existing local folders, and logs what it refuses.
void open_data_folder(shell::Shell& shell);
void on_open_other_folder(shell::Shell& shell);
void on_open_link(shell::Shell& shell, const std::string& target);

// DialogBridge's open-link and open-other-folder.
void install_dialog_callbacks(const std::shared_ptr<shell::Shell>& shell);

} // namespace kes::ui::shell::diagnostics

/*
 * Builds a text report from the program's logs, puts it on the clipboard, and opens folders and
 * links for the user. In the error dialog, "copy" flushes the logger, reads and scrubs the files,
 * writes the clipboard and swaps the dialog's body for a note on the outcome. Opening the data
 * folder, the other folder or a link ends in the same helper, which runs commands through the
 * shell's runner.
 */
#include "diagnostics.h"

#include <QClipboard>
#include <QGuiApplication>

#include <fmt/format.h>

#include "base/logging.h"
#include "base/unicode.h"
#include "system/open.h"
#include "window.h"

namespace kes::ui::shell::diagnostics {

namespace {

using i18n::Msg;

constexpr std::string_view kTarget = "Kestrune::window";

// Code points of valid UTF-8: every byte that does not continue a sequence starts one.
std::size_t char_count(std::string_view text) {
    // "é" is the bytes 0xC3 0xA9: the second masks to 0x80 and is skipped, so the count is 1.
    std::size_t count = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

// The last 20000 characters; a short line cut at the front is dropped so the text starts whole.
std::string log_tail(std::string logs) {
    if (char_count(logs) <= kLogTailChars) return logs;
    std::string kept(base::applog::tail_chars(logs, kLogTailChars));
    const std::size_t line_end = kept.find('\n');
    // A first piece of 120 characters goes together with its newline, while one of 400 stays. Text
    // without a newline is kept as cut, or nothing would be left.
    if (line_end != std::string::npos &&
        char_count(std::string_view(kept).substr(0, line_end)) <= kDroppedFirstLineChars)
        kept.erase(0, line_end + 1);
    return kept;
}

void open_target(shell::Shell& shell, std::string_view target) {
    const auto runner = shell.ctx.runner;
    system::open::open_target([&runner](const system::proc::Cmd& cmd) { return runner->run_simple(cmd); },
                              target);
}

} // namespace

std::string diagnostics_report(const std::optional<base::applog::OpenedLog>& log) {
    if (!log) return fmt::format("{} {}\n", shell::window::kProductName, shell::window::kProductVersion);
    // "app.log.1" is read before "app.log" and the crash text is added last, so the cut from the
    // front takes the "app.log.1" text first and spares the crash section.
    std::string logs = base::applog::read_log_text(log->data_dir, "app.log.1") +
                       base::applog::read_log_text(log->data_dir, "app.log");
    const std::string crash_text = base::applog::read_log_text(log->data_dir, "crash.log");
    // Trimmed first, so a crash file with nothing but white space adds no section.
    const std::string_view crash = base::unicode::trim(crash_text);
    if (!crash.empty())
        logs += fmt::format("\n--- crash.log ---\n{}\n", base::applog::tail_chars(crash, kCrashTailChars));
    // The logs are scrubbed before the cut to 20000 characters, so a profile path lying across
    // that cut is still seen whole. The heading line is added after the cut and therefore always
    // survives it.
    return fmt::format("{} {} | Windows {} | admin: {}\n{}", shell::window::kProductName,
                       shell::window::kProductVersion, log->windows_version, log->admin ? "yes" : "no",
                       log_tail(base::applog::scrub(log->scrub_list, logs)));
}

bool put_on_clipboard(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Without a clipboard object the copy counts as failed.
    if (!clipboard) return false;
    const QString wanted = QString::fromStdString(text);
    clipboard->setText(wanted);
    // setText returns nothing, so reading the text back is the only sign of success. If another
    // program replaces the contents in between, that counts as a failure too.
    return clipboard->text() == wanted;
}

bool copy_details_to_clipboard(shell::Shell& shell) {
    // The logger may be writing from another thread: its line ends before the files are read.
    base::applog::flush();
    const bool copied = shell.clipboard_write(diagnostics_report(base::applog::opened_log()));
    if (!copied) base::logging::warn(kTarget, "Couldn't put the details on the clipboard");
    return copied;
}

Msg copy_details_notice(const std::optional<Msg>& lead, Copy copy) {
    const Msg stays = Msg::text("Stays on this PC until you paste it somewhere");
    Msg note;
    switch (copy) {
    case Copy::NotYet:
        note = Msg::text("Copy details: {note}.").set_msg("note", stays);
        break;
    case Copy::Done:
        note = Msg::text("Details copied. {note}.").set_msg("note", stays);
        break;
    case Copy::Failed:
        // The catalogue's own words for a failed step the user may repeat.
        note = Msg::text("Something went wrong. Please try again.");
        break;
    }
    // With the lead "Disk full" and Copy::Done the body is "Disk full", a blank line, then
    // "Details copied. Stays on this PC until you paste it somewhere."
    if (!lead) return note;
    return Msg::text("{lead}\n\n{note}").set_msg("lead", *lead).set_msg("note", note);
}

shell::dialogs::DialogAnswerHandler error_dialog_answer(const std::shared_ptr<shell::Shell>& shell,
                                                        std::optional<Msg> lead) {
    // The handler lives in the shell's dialog queue, so it holds the shell weakly.
    return [weak = std::weak_ptr<shell::Shell>(shell), lead = std::move(lead)](const std::string& id) {
        const auto held = weak.lock();
        // Once the shell is gone every answer just closes the dialog, "folder" and "copy"
        // included, since both need it.
        if (!held || (id != "folder" && id != "copy"))
            return shell::dialogs::DialogAnswerOutcome(shell::dialogs::Close{});
        if (id == "folder") {
            open_data_folder(*held);
            return shell::dialogs::DialogAnswerOutcome(shell::dialogs::KeepOpen{});
        }
        // The body is rebuilt from the captured lead each time, so copying again replaces the
        // earlier note instead of adding another below it.
        const Copy copy = copy_details_to_clipboard(*held) ? Copy::Done : Copy::Failed;
        return shell::dialogs::DialogAnswerOutcome(
            shell::dialogs::ReplaceBody{copy_details_notice(lead, copy)});
    };
}

void open_data_folder(shell::Shell& shell) {
    open_target(shell, shell.ctx.data_dir);
}

void on_open_other_folder(shell::Shell& shell) {
    open_target(shell, shell.privacy_folder);
}

void on_open_link(shell::Shell& shell, const std::string& target) {
    open_target(shell, target);
}

void install_dialog_callbacks(const std::shared_ptr<shell::Shell>& shell) {
    auto& bridge = shell::guard(*shell).globals->dialogBridge;
    bridge.installOpenLink([shell](const QString& target) { on_open_link(*shell, target.toStdString()); });
    bridge.installOpenOtherFolder([shell] { on_open_other_folder(*shell); });
}

} // namespace kes::ui::shell::diagnostics

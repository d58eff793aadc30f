#pragma once
// The shell record: the main window's state on the UI thread (its context, task registry, settings,
// window size, hooks and flags), the window-level rules it applies (page switches, the compact layout,
// the sidebar's automatic collapse and its animation), and the host services it hands to the bridges.

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/pyjson.h"
#include "base/result.h"
#include "ctx.h"
#include "dialogs.h"
#include "globals/shared_globals.h"
#include "i18n/msg.h"
#include "jobs/tasks.h"
#include "shell/settings_writer.h"

namespace kes::ui::shell {

enum class Page : std::uint8_t { Home = 0, Startup = 1, Monitor = 2, Apps = 3, Fixit = 4, Advanced = 5 };

// The main window as the shell reaches it: both parts end with the window.
struct WindowRef {
    QPointer<QQuickWindow> window;
    QPointer<globals::SharedGlobals> globals;
};

struct WindowSize {
    float last_width = 1220.0F;
    bool sidebar_wide = true;
    bool sidebar_auto_collapsed = false;
};

struct QueuedDialog {
    shell::dialogs::DialogRequest request;
    shell::dialogs::DialogAnswerHandler handler;
};

using PageHook = std::shared_ptr<std::function<void()>>;
using LanguageHook = std::shared_ptr<std::function<void(i18n::Lang)>>;

struct Shell : std::enable_shared_from_this<Shell> {
    Shell(Ctx ctx, std::string privacy_folder, WindowRef window, std::shared_ptr<kes::jobs::Tasks> tasks,
          base::pyjson::JsonObject settings, bool elevated, bool elevated_as_other_user);

    Ctx ctx;
    std::string privacy_folder;
    QThread* ui_thread;
    WindowRef window;
    std::shared_ptr<kes::jobs::Tasks> tasks; // the job starter and its registry
    base::pyjson::JsonObject settings;
    // Writes each change of settings to the file, off the UI thread; refreshes settings from the file.
    std::unique_ptr<SettingsWriter> settings_writer;
    WindowSize window_size;
    QTimer sidebar_timer;
    // Counts a dialog for its buttons a moment after its layer opens.
    QTimer request_counter;
    std::deque<QueuedDialog> dialog_queue;
    std::optional<QueuedDialog> current_dialog;
    bool overlay_open = false;          // the privacy dialog is open
    bool answering = false;             // an answer handler runs
    QPointer<QQuickItem> message_popup; // layers of the main window
    QPointer<QQuickItem> privacy_popup;
    std::unique_ptr<QTimer> exit_timer; // set once an exit after checks is under way
    // Where an exit stands with the settings not yet written: not asked yet, the note that they couldn't
    // be written is up, or the user answered it.
    enum class ExitNote : std::uint8_t { None, Shown, Answered };
    ExitNote exit_note = ExitNote::None;
    // How an exit ends: the event loop's quit, and the end of the process with code 0 that does not
    // wait for the job threads.
    std::function<void()> quit_loop;
    std::function<void()> end_process;
    std::vector<LanguageHook> language_hooks;
    std::vector<std::pair<Page, PageHook>> page_hooks;
    std::function<bool()> relaunch_action;
    const bool elevated;
    const bool elevated_as_other_user;
    i18n::Lang current_language = i18n::Lang::En;
    std::optional<i18n::Lang> pending_language;
    std::unique_ptr<QTimer> language_poll_timer; // made by the first deferred switch
    // Puts the text on the clipboard; false when the clipboard did not take it.
    std::function<bool(const std::string& text)> clipboard_write;
    // Told of a memory release made by hand (Fix-it's memory tool); set by automatic release.
    std::function<void()> released_by_hand;
};

// The window of the shell on the UI thread; a call from another thread, or after the window is gone,
// is a program error.
WindowRef& guard(Shell& shell);
// Sets the key in the settings at once and has it written to the file; written, when given, runs once
// it is there.
void save_setting(Shell& shell, std::string_view key, base::pyjson::JsonValue value,
                  std::function<void()> written = {});

void add_page_hook(Shell& shell, Page page, std::function<void()> hook);
void add_language_hook(Shell& shell, std::function<void(i18n::Lang)> hook);

// A layer over the whole main window, made in its engine, above the pages; none, with a log record
// naming it, when it can't be made.
QQuickItem* open_layer(QQuickWindow* main, const char* url, std::string_view name);

// Shows a page and runs its hooks in registration order; the page already shown runs none.
void show_page(Shell& shell, Page page);
// Compact layout below 1080 × 700 logical pixels, with its content inset (16, else 20).
void apply_window_size(QThread* ui_thread, const WindowRef& window, float width, float height);
// Brings the sidebar in line with the window-size record, animated only when asked and Windows
// animates.
void apply_sidebar_mode(Shell& shell, bool animate);
void set_results_shown(Shell& shell, bool shown);

// The main window's callbacks.
void on_page_changed(Shell& shell, Page page);
void on_window_resized(Shell& shell, float width, float height);
void on_toggle_sidebar(Shell& shell);

// Shows the request now, or queues it while a dialog is up, the privacy dialog is open or an answer
// handler runs; queued requests are shown one at a time in arrival order.
void show_dialog(Shell& shell, shell::dialogs::DialogRequest request,
                 shell::dialogs::DialogAnswerHandler handler);
// A one-button information dialog whose answer does nothing.
void show_message(Shell& shell, i18n::Msg title);
// DialogBridge's dialog-answered and overlay-closed: the chosen id goes to the handler on screen.
void on_dialog_answered(Shell& shell, const std::string& id);
void on_overlay_closed(Shell& shell);
void install_dialog_handlers(const std::shared_ptr<Shell>& shell);

// "Reopen as administrator": refused while a change or a job other than a read-only check runs;
// otherwise the elevated copy is launched and this one ends (after its checks).
void reopen_as_admin(Shell& shell);
// Hides the window and ends once no job runs; read-only checks get half a second, a change job is
// always waited for.
void exit_after_checks(Shell& shell);
// Every exit's first step: runs end once the settings not yet written are in the file, waiting for the
// writer no longer than its bounded wait. With hide, the window goes first, so that a close is seen at
// once. When they can't be written, the window shows a note saying so, and end runs once it is
// answered. True when end ran at once.
enum class WhileSaving { Hide, KeepShown };
bool end_after_settings(Shell& shell, WhileSaving window, std::function<void()> end);

// The main window's signals, handed to the shell's rules; lives as long as the window.
class WindowEvents final : public QObject {
    Q_OBJECT

public:
    WindowEvents(std::shared_ptr<Shell> shell, QQuickWindow* window);

private slots:
    void pageChanged(int page);
    void resized(double width, double height);
    void toggleSidebar();

private:
    std::shared_ptr<Shell> shell_;
};

// Sets the sidebar's start state and the compact layout of the start size, then connects the main
// window's page-changed, toggle-sidebar and resized signals.
void install_window_handlers(const std::shared_ptr<Shell>& shell);

// What the optimisation start flow asks of the shell.
class ShellHost {
public:
    explicit ShellHost(std::shared_ptr<Shell> shell) : shell_(std::move(shell)) {}

    bool is_elevated() const { return shell_->elevated; }
    bool admin_offer_answered() const;
    // Set in memory first, so a failed save still counts the offer as answered until the program ends.
    void mark_admin_offer_answered();
    // False when there is no relaunch action or the elevated copy was not launched.
    bool relaunch_as_admin();
    void show_dialog(shell::dialogs::DialogRequest request, shell::dialogs::DialogAnswerHandler handler) {
        shell::show_dialog(*shell_, std::move(request), std::move(handler));
    }
    void show_message(i18n::Msg title) { shell::show_message(*shell_, std::move(title)); }
    // Hides the main window when it still exists and ends the event loop.
    void quit();
    void reopen_as_admin() { shell::reopen_as_admin(*shell_); }

private:
    std::shared_ptr<Shell> shell_;
};

} // namespace kes::ui::shell

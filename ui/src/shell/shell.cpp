/*
 * Applies the main window's rules on the UI thread, with the Shell record as the shared state of
 * all functions here. Signals from the window and the dialog bridge come in through the installed
 * handlers, change the record first and are then written to the QML properties and bridges.
 * Dialogs go through one slot and one queue: show_dialog fills either, and on_dialog_answered or
 * on_overlay_closed frees the window and brings up the next. Exits pass through
 * end_after_settings, which flushes the settings writer before the loop or the process ends. Calls
 * that need the window use guard, which panics without it, while timer and writer callbacks test
 * for it and return.
 */
#include "shell.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>

#include <chrono>

#include "base/applog.h"
#include "base/logging.h"
#include "busy_texts.h"
#include "diagnostics.h"

#include "base/panic.h"
#include "base/paths.h"
#include "base/settings.h"
#include "window.h"

namespace kes::ui::shell {

namespace {

constexpr std::uint32_t kSpiGetClientAreaAnimation = 0x1042;
constexpr float kNarrowWidth = 1080.0F;
// The gap up from kNarrowWidth keeps the sidebar from flipping while the window is dragged around
// one width: it collapses below 1080 and comes back only from 1120 on.
constexpr float kWideAgainWidth = 1120.0F;
constexpr float kCompactHeight = 700.0F;
constexpr double kContentInset = 20.0;
constexpr double kCompactContentInset = 16.0;
constexpr int kSidebarAnimationMs = 200;
constexpr int kRequestCounterDelayMs = 30;
constexpr int kExitPollMs = 100;
constexpr auto kExitDeadline = std::chrono::milliseconds(500);
// Above every part of the main window, whatever order they stack in.
constexpr qreal kLayerZ = 1000;
const char* const kMessageDialogUrl = "qrc:/Kestrune/dialogs/MessageDialog.qml";

// Both weak pointers are tested because either turns null by itself when its object is destroyed.
// The thread comes first, so another thread never reads the pointers.
bool on_ui_thread_with_window(QThread* ui_thread, const WindowRef& window) {
    return QThread::currentThread() == ui_thread && window.window && window.globals;
}

void require(QThread* ui_thread, const WindowRef& window) {
    if (!on_ui_thread_with_window(ui_thread, window))
        base::panic::raise("the window is alive while the shell runs");
}

bool sidebar_collapsed(const WindowSize& size) {
    return !size.sidebar_wide || size.sidebar_auto_collapsed;
}

// Holds only the thread and the window's weak handle: after the window is gone it does nothing.
void clear_sidebar_animating(QThread* ui_thread, const WindowRef& window) {
    // Reached from a timer, so a missing window is a normal case here and not a panic as in
    // require.
    if (!on_ui_thread_with_window(ui_thread, window)) return;
    window.globals->windowBridge.writeSidebarAnimating(false);
    window.window->setProperty("sidebarAnimated", false);
}

// The dialog's buttons follow the counter, so each new dialog gives them one change of it.
void bump_request_counter(QThread* ui_thread, const WindowRef& window) {
    if (!on_ui_thread_with_window(ui_thread, window)) return;
    auto& bridge = window.globals->dialogBridge;
    bridge.writeRequestCount(bridge.requestCount() + 1);
}

// Hidden at once, so it takes no further input while it waits to be deleted.
void close_layer(QPointer<QQuickItem>& layer) {
    if (!layer) return;
    layer->setVisible(false);
    layer->deleteLater();
    layer.clear();
}

// The sidebar entry that opens the privacy dialog has the keys again once it closes, its focus ring
// shown as it was when the dialog opened.
void focus_privacy_entry(QQuickWindow* window) {
    auto* entry = window->findChild<QQuickItem*>("privacyEntry");
    auto* scope = entry ? entry->findChild<QQuickItem*>("entryFocus") : nullptr;
    if (scope) scope->forceActiveFocus(Qt::PopupFocusReason);
}

// Puts a dialog on screen in the one slot, replacing any layer still there. The caller has made
// sure that the slot is free.
void present_dialog(Shell& shell, QueuedDialog dialog) {
    const WindowRef& window = guard(shell);
    window.globals->dialogBridge.writeDialog(
        shell::dialogs::to_dialog_texts(dialog.request, shell.current_language));
    close_layer(shell.message_popup);
    // A dialog that closed before it was counted is counted now, so each dialog counts once.
    if (shell.request_counter.isActive()) {
        shell.request_counter.stop();
        // Example: the count is 4 and a dialog is answered 10 ms after it opened. Its timer is
        // still running when the next dialog comes, so the count goes to 5 here and to 6 when the
        // restarted timer fires.
        bump_request_counter(shell.ui_thread, shell.window);
    }
    shell.current_dialog = std::move(dialog);
    // The layer comes up while its opener still holds the keys, so they go back there when it closes.
    shell.message_popup = open_layer(window.window, kMessageDialogUrl, "message dialog");
    window.globals->windowBridge.writeModalOpen(true);
    // A dialog nobody can see is dismissed, so the window is not left disabled.
    if (!shell.message_popup) {
        const std::string cancel_id = shell.current_dialog->request.cancel_id; // a copy: answering moves it
        // Answering with the cancel id takes the same path as a click, so the handler runs, the
        // modal state is lifted and the queue moves on.
        on_dialog_answered(shell, cancel_id);
        return;
    }
    shell.request_counter.start();
}

void present_next(Shell& shell) {
    // Does nothing while a dialog or the privacy layer is up; whichever of them closes calls this
    // again, so a queued request isn't stranded.
    if (shell.current_dialog || shell.overlay_open || shell.dialog_queue.empty()) return;
    QueuedDialog next = std::move(shell.dialog_queue.front());
    // The entry leaves the queue before it is presented, because a layer that can't be made is
    // answered at once and comes back into present_next.
    shell.dialog_queue.pop_front();
    present_dialog(shell, std::move(next));
}

std::string settings_file(const Shell& shell) {
    return base::paths::join(shell.ctx.data_dir, "ui.json");
}

void note_settings_failing(Shell& shell) {
    if (!on_ui_thread_with_window(shell.ui_thread, shell.window)) return;
    show_message(shell,
                 i18n::Msg::text("Your settings couldn't be saved to {path}. The app goes on using them "
                                 "and keeps trying to save them.")
                     .set_str("path", settings_file(shell)));
}

// One tick of the exit timer. With no job left the event loop ends normally. Otherwise a running
// change holds the process open without limit, while read-only checks hold it only up to the
// deadline: with ticks each 100 ms, a check still running after 500 ms is cut off at about the
// fifth tick.
void exit_poll_tick(Shell& shell, std::chrono::steady_clock::time_point deadline) {
    const auto& registry = *shell.tasks->registry();
    if (!registry.jobs_running()) {
        shell.quit_loop();
        return;
    }
    if (registry.another_change_running() || std::chrono::steady_clock::now() < deadline) return;
    // Ending the process doesn't wait for the job threads, so the log is written out first.
    base::applog::flush();
    shell.end_process();
}

} // namespace

Shell::Shell(Ctx ctx, std::string privacy_folder, WindowRef window, std::shared_ptr<kes::jobs::Tasks> tasks,
             base::pyjson::JsonObject settings, bool elevated, bool elevated_as_other_user)
    : ctx(std::move(ctx)), privacy_folder(std::move(privacy_folder)), ui_thread(QThread::currentThread()),
      window(std::move(window)), tasks(std::move(tasks)), settings(std::move(settings)), elevated(elevated),
      elevated_as_other_user(elevated_as_other_user) {
    // The parameters share the members' names and have been moved from by now, so this-> is needed
    // here and below to reach the live values.
    window_size.sidebar_wide = base::settings::sidebar_expanded(this->settings);
    // The callbacks hold a bare this. That holds because the shell owns the writer, and the
    // writer's posted calls don't run once it is gone.
    settings_writer = std::make_unique<SettingsWriter>(
        this->ctx.fs, this->ctx.data_dir, this->settings, this->tasks->poster(),
        [this](base::pyjson::JsonObject entries) { this->settings = std::move(entries); },
        [this] { note_settings_failing(*this); });
    // From here on, jobs that read settings through the context see the writer's copy, which has a
    // change before the file does.
    this->ctx.settings = settings_writer->source();
    quit_loop = [] { QCoreApplication::quit(); };
    end_process = [] { shell::window::exit_now(0); };
    clipboard_write = shell::diagnostics::put_on_clipboard;
    sidebar_timer.setSingleShot(true);
    sidebar_timer.setInterval(kSidebarAnimationMs);
    // The timers capture copies of the thread and the weak window reference, not the shell, so a
    // timeout depends on nothing but whether the window is still there.
    QObject::connect(&sidebar_timer, &QTimer::timeout,
                     [thread = ui_thread, ref = this->window] { clear_sidebar_animating(thread, ref); });
    request_counter.setSingleShot(true);
    request_counter.setInterval(kRequestCounterDelayMs);
    QObject::connect(&request_counter, &QTimer::timeout,
                     [thread = ui_thread, ref = this->window] { bump_request_counter(thread, ref); });
}

WindowRef& guard(Shell& shell) {
    require(shell.ui_thread, shell.window);
    return shell.window;
}

void save_setting(Shell& shell, std::string_view key, base::pyjson::JsonValue value,
                  std::function<void()> written) {
    // The UI thread's own copy changes first, so a read right after this call sees the new value.
    // The value may be moved only in the second call, since this one still needs it.
    shell.settings.set(key, value);
    shell.settings_writer->set(std::string(key), std::move(value), std::move(written));
}

void add_page_hook(Shell& shell, Page page, std::function<void()> hook) {
    // Hooks are kept behind shared pointers so that show_page can copy its list cheaply, and a
    // running hook stays alive even if page_hooks grows and reallocates.
    shell.page_hooks.emplace_back(page, std::make_shared<std::function<void()>>(std::move(hook)));
}

void add_language_hook(Shell& shell, std::function<void(i18n::Lang)> hook) {
    shell.language_hooks.push_back(std::make_shared<std::function<void(i18n::Lang)>>(std::move(hook)));
}

QQuickItem* open_layer(QQuickWindow* main, const char* url, std::string_view name) {
    QQmlEngine* engine = qmlEngine(main);
    if (!engine) return nullptr;
    QQmlComponent component(engine, QUrl(QString::fromLatin1(url)));
    // In the window from the start, so the layer can take the keyboard focus while it is made.
    QQuickItem* content = main->contentItem();
    auto* layer = qobject_cast<QQuickItem*>(
        component.createWithInitialProperties({{"parent", QVariant::fromValue(content)}}));
    if (!layer) {
        base::logging::error("Kestrune::window", "The {} couldn't be created: {}", name,
                             component.errorString().toStdString());
        return nullptr;
    }
    // The parent property given above is only the visual parent. This sets the owner, so a layer
    // that is still open is destroyed together with the window's content.
    layer->setParent(content);
    layer->setZ(kLayerZ);
    return layer;
}

void show_page(Shell& shell, Page page) {
    auto& bridge = guard(shell).globals->windowBridge;
    if (bridge.currentPage() == static_cast<quint8>(page)) return;
    // Written before the hooks run, so a hook that asks for this same page again returns at the
    // test above instead of recursing.
    bridge.writeCurrentPage(static_cast<quint8>(page));
    // A copy: a hook may add hooks (they run from the next switch on) or switch pages itself.
    std::vector<PageHook> hooks;
    for (const auto& [hook_page, hook] : shell.page_hooks)
        if (hook_page == page) hooks.push_back(hook);
    // When a hook switches to another page, that page's hooks run to the end inside this loop, and
    // then the remaining hooks of the first page still run.
    for (const PageHook& hook : hooks)
        (*hook)();
}

void apply_window_size(QThread* ui_thread, const WindowRef& window, float width, float height) {
    require(ui_thread, window);
    // Either side is enough: 1300 × 650 is compact through its height, 1000 × 900 through its
    // width, and exactly 1080 × 700 is not compact.
    const bool compact = height < kCompactHeight || width < kNarrowWidth;
    auto& bridge = window.globals->windowBridge;
    if (compact == bridge.compactLayout()) return;
    bridge.writeCompactLayout(compact);
    bridge.writeContentInset(compact ? kCompactContentInset : kContentInset);
}

void apply_sidebar_mode(Shell& shell, bool animate) {
    const WindowRef& window = guard(shell);
    const bool collapsed = sidebar_collapsed(shell.window_size);
    // The window's property is the record of what is shown, so a call that changes nothing neither
    // restarts the animation nor its timer.
    if (collapsed == window.window->property("sidebarCollapsed").toBool()) return;
    bool animate_now = false;
    if (animate) {
        const auto setting = shell.ctx.spi->get_flag(kSpiGetClientAreaAnimation);
        // When Windows gives no answer, the sidebar animates; only a clear "off" stops it.
        animate_now = !setting || *setting;
    }
    // The animation flag goes first, so it already holds when the change of sidebarCollapsed takes
    // effect.
    window.window->setProperty("sidebarAnimated", animate_now);
    window.window->setProperty("sidebarCollapsed", collapsed);
    if (!animate_now) return;
    window.globals->windowBridge.writeSidebarAnimating(true);
    // Starting a running timer restarts it, so a second toggle within the 200 ms gets its full
    // time before the flags are cleared.
    shell.sidebar_timer.start();
}

void set_results_shown(Shell& shell, bool shown) {
    guard(shell).globals->windowBridge.writeResultsShown(shown);
}

void on_page_changed(Shell& shell, Page page) {
    show_page(shell, page);
}

void on_window_resized(Shell& shell, float width, float height) {
    // A size without area is ignored, also for last_width, so it can't pass for a crossing of the
    // narrow limit.
    if (width <= 0 || height <= 0) return;
    WindowSize& size = shell.window_size;
    const float previous = size.last_width;
    size.last_width = width;
    // Only the step across 1080 collapses the sidebar. From 1220 to 1079 it collapses, at 1100 it
    // stays so, and at 1120 it returns. If the user opens it by hand at 1000, a resize to 990
    // leaves it open, because the previous width was already narrow.
    if (width < kNarrowWidth && previous >= kNarrowWidth) {
        if (size.sidebar_wide && !size.sidebar_auto_collapsed) {
            size.sidebar_auto_collapsed = true;
            apply_sidebar_mode(shell, false);
        }
    } else if (width >= kWideAgainWidth && size.sidebar_auto_collapsed) {
        size.sidebar_auto_collapsed = false;
        apply_sidebar_mode(shell, false);
    }
    apply_window_size(shell.ui_thread, shell.window, width, height);
}

void on_toggle_sidebar(Shell& shell) {
    WindowSize& size = shell.window_size;
    // The new state is the opposite of what is seen, not of the saved choice. A sidebar that is
    // set wide but was collapsed automatically becomes wide again, and clearing the automatic flag
    // makes it stay open. Only this choice by hand is saved; automatic collapses are not.
    const bool wide = sidebar_collapsed(size);
    size.sidebar_auto_collapsed = false;
    size.sidebar_wide = wide;
    save_setting(shell, "sidebar", base::pyjson::JsonValue(base::pyjson::JsonStr(wide ? "wide" : "compact")));
    apply_sidebar_mode(shell, true);
}

void show_dialog(Shell& shell, shell::dialogs::DialogRequest request,
                 shell::dialogs::DialogAnswerHandler handler) {
    QueuedDialog dialog{std::move(request), std::move(handler)};
    // During an answer handler current_dialog is empty, so answering is what keeps a dialog shown
    // by that handler from taking the slot before the outcome is known.
    if (shell.current_dialog || shell.overlay_open || shell.answering) {
        shell.dialog_queue.push_back(std::move(dialog));
        return;
    }
    present_dialog(shell, std::move(dialog));
}

void show_message(Shell& shell, i18n::Msg title) {
    show_dialog(shell, shell::dialogs::message_request(std::move(title)), [](const std::string&) {
        return shell::dialogs::DialogAnswerOutcome(shell::dialogs::Close{});
    });
}

void on_dialog_answered(Shell& shell, const std::string& id) {
    if (!shell.current_dialog) return; // a late or repeated click
    // Taken out of the slot before the handler runs, so another answer arriving meanwhile finds no
    // dialog. The local also keeps the handler alive while it executes.
    QueuedDialog dialog = std::move(*shell.current_dialog);
    shell.current_dialog.reset();
    shell.answering = true;
    const shell::dialogs::DialogAnswerOutcome outcome = dialog.handler(id);
    shell.answering = false;
    if (const auto* replaced = std::get_if<shell::dialogs::ReplaceBody>(&outcome)) {
        // The text is replaced in the open dialog, which keeps its layer and handler and then goes
        // back into the slot below.
        dialog.request.body = replaced->body;
        guard(shell).globals->dialogBridge.writeDialog(
            shell::dialogs::to_dialog_texts(dialog.request, shell.current_language));
    }
    // Any outcome but Close keeps the dialog up. Requests queued by the handler wait until a later
    // answer closes it.
    if (!std::holds_alternative<shell::dialogs::Close>(outcome)) {
        shell.current_dialog = std::move(dialog);
        return;
    }
    // The pages take input again before the layer hands the keys back to the control that opened it.
    guard(shell).globals->windowBridge.writeModalOpen(false);
    close_layer(shell.message_popup);
    present_next(shell);
}

void on_overlay_closed(Shell& shell) {
    if (!shell.overlay_open) return;
    shell.overlay_open = false;
    const WindowRef& window = guard(shell);
    window.globals->windowBridge.writeModalOpen(false);
    close_layer(shell.privacy_popup);
    // The entry gets the focus before present_next, so a dialog that follows opens with the keys
    // there and can hand them back to it.
    focus_privacy_entry(window.window);
    present_next(shell);
}

void reopen_as_admin(Shell& shell) {
    const auto& registry = *shell.tasks->registry();
    if (registry.non_check_running()) {
        show_message(shell, i18n::Msg::text(busy_texts::kAlmostDone));
        return;
    }
    // The copy as administrator starts from the file; the window stays while it is asked for.
    end_after_settings(shell, WhileSaving::KeepShown, [&shell] {
        ShellHost host(shell.shared_from_this());
        if (!host.relaunch_as_admin()) {
            // No copy was started, so this window lives on. Clearing the note lets a later exit
            // flush the settings and, if needed, ask again.
            shell.exit_note = Shell::ExitNote::None;
            return;
        }
        if (shell.tasks->registry()->jobs_running()) {
            exit_after_checks(shell);
            return;
        }
        host.quit();
    });
}

void exit_after_checks(Shell& shell) {
    if (shell.exit_timer) return;
    end_after_settings(shell, WhileSaving::Hide, [&shell] {
        // Tested again because this part may run much later, once the note about unsaved settings
        // is answered.
        if (shell.exit_timer) return;
        if (shell.window.window) shell.window.window->hide();
        base::logging::info("Kestrune::window", "Window closed while a read-only check was running; exiting");
        // The half second starts here, so time spent on the settings is not taken from the checks.
        const auto deadline = std::chrono::steady_clock::now() + kExitDeadline;
        shell.exit_timer = std::make_unique<QTimer>();
        QObject::connect(shell.exit_timer.get(), &QTimer::timeout,
                         [&shell, deadline] { exit_poll_tick(shell, deadline); });
        shell.exit_timer->start(kExitPollMs);
    });
}

bool end_after_settings(Shell& shell, WhileSaving window, std::function<void()> end) {
    // The exit that put up the note already holds its own end step, so a further request is
    // dropped and its end doesn't run.
    if (shell.exit_note == Shell::ExitNote::Shown) return false;
    if (window == WhileSaving::Hide && shell.exit_note != Shell::ExitNote::Answered && shell.window.window)
        shell.window.window->hide();
    // Once the note is answered the flush is skipped, so the user doesn't sit through its wait, up
    // to 3 seconds, a second time.
    if (shell.exit_note == Shell::ExitNote::Answered || shell.settings_writer->flush()) {
        end();
        return true;
    }
    base::logging::warn("Kestrune::window", "The settings couldn't be saved before the window closes");
    // Without a window nobody could answer the note, and the exit would never finish.
    if (!on_ui_thread_with_window(shell.ui_thread, shell.window)) {
        end();
        return true;
    }
    shell.exit_note = Shell::ExitNote::Shown;
    // Said on the window, also when it was hidden to the notification area.
    shell.window.window->show();
    shell.window.window->raise();
    shell.window.window->requestActivate();
    show_dialog(shell,
                shell::dialogs::message_request(
                    i18n::Msg::text("Your latest settings couldn't be saved to {path}, so they'll be lost "
                                    "when the app closes.")
                        .set_str("path", settings_file(shell))),
                [&shell, end = std::move(end)](const std::string&) {
                    // Set before end runs, because end can come back into this function: reopening
                    // as administrator goes on to exit_after_checks while checks run. With Shown
                    // still set, that call would return without exiting.
                    shell.exit_note = Shell::ExitNote::Answered;
                    end();
                    return shell::dialogs::DialogAnswerOutcome(shell::dialogs::Close{});
                });
    return false;
}

void install_dialog_handlers(const std::shared_ptr<Shell>& shell) {
    auto& bridge = guard(*shell).globals->dialogBridge;
    // These handlers keep the shell alive for as long as the bridge holds them. The shell refers
    // to the window's objects only weakly, so the two don't own each other.
    bridge.installDialogAnswered(
        [shell](const QString& id) { on_dialog_answered(*shell, id.toStdString()); });
    bridge.installOverlayClosed([shell] { on_overlay_closed(*shell); });
}

WindowEvents::WindowEvents(std::shared_ptr<Shell> shell, QQuickWindow* window)
    : QObject(window), shell_(std::move(shell)) {
    // Connected by name through the string form, so each signature must match the window's signal
    // exactly; a mismatch shows up only as a warning at run time, with the slot never called.
    connect(window, SIGNAL(pageChanged(int)), this, SLOT(pageChanged(int)));
    connect(window, SIGNAL(resized(double, double)), this, SLOT(resized(double, double)));
    connect(window, SIGNAL(toggleSidebar()), this, SLOT(toggleSidebar()));
}

void WindowEvents::pageChanged(int page) {
    // Checked before the cast, so only 0 to 5 become a Page. A page added after Advanced needs
    // this bound moved along.
    if (page < 0 || page > static_cast<int>(Page::Advanced)) return;
    on_page_changed(*shell_, static_cast<Page>(page));
}

void WindowEvents::resized(double width, double height) {
    on_window_resized(*shell_, static_cast<float>(width), static_cast<float>(height));
}

void WindowEvents::toggleSidebar() {
    on_toggle_sidebar(*shell_);
}

void install_window_handlers(const std::shared_ptr<Shell>& shell) {
    const WindowRef& window = guard(*shell);
    // The first resize is compared with this width, so it must be set before the resized signal is
    // connected.
    shell->window_size.last_width = static_cast<float>(shell::window::kStartWidth);
    window.window->setProperty("sidebarCollapsed", sidebar_collapsed(shell->window_size));
    apply_window_size(shell->ui_thread, shell->window, static_cast<float>(shell::window::kStartWidth),
                      static_cast<float>(shell::window::kStartHeight));
    // The window is the QObject parent and deletes this object with itself.
    new WindowEvents(shell, window.window);
}

bool ShellHost::admin_offer_answered() const {
    return base::settings::truthy(shell_->settings, "admin_offer_answered");
}

void ShellHost::mark_admin_offer_answered() {
    save_setting(*shell_, "admin_offer_answered", base::pyjson::JsonValue(true));
}

bool ShellHost::relaunch_as_admin() {
    // An action that was never set counts as a failed launch instead of throwing on an empty
    // function.
    return shell_->relaunch_action && shell_->relaunch_action();
}

void ShellHost::quit() {
    if (shell_->window.window) shell_->window.window->hide();
    shell_->quit_loop();
}

} // namespace kes::ui::shell

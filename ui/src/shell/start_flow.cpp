/*
 * Takes a press of the optimisation button through up to two questions before the continuation
 * runs. The busy check comes first, then the administrator offer unless the process is elevated or
 * the offer was answered earlier, then the restore-point question. The offer's handler closes its
 * dialog and schedules what follows for a later turn, while the restore-point handler calls the
 * continuation itself before it closes.
 */
#include "start_flow.h"

#include <QTimer>

namespace kes::ui::shell::start_flow {

namespace {

using i18n::Msg;
using shell::dialogs::DialogButtonStyle;
using shell::dialogs::DialogKind;
using shell::dialogs::DialogRequest;

// On a later turn of the event loop, after the answer handler has returned.
void schedule(std::function<void()> step) {
    QTimer::singleShot(0, std::move(step));
}

shell::dialogs::DialogAnswerOutcome closed() {
    return shell::dialogs::Close{};
}

// What Escape, or closing a question any other way, answers: no button's, so only the buttons go on.
constexpr const char* kDismissed = "dismiss";

DialogRequest question(const char* title, const char* body, DialogRequest::Buttons buttons,
                       const char* default_id, const char* cancel_id) {
    DialogRequest request;
    request.title = Msg::text(title);
    request.body = Msg::text(body);
    request.buttons = std::move(buttons);
    request.default_id = default_id;
    request.cancel_id = cancel_id;
    request.kind = DialogKind::Question;
    return request;
}

void ask_restore_point(shell::ShellHost host, OptimizeContinuation start) {
    // Also reached without elevation, after "Continue without" or an offer answered earlier: the
    // job then starts at once with false and no second question appears.
    if (!host.is_elevated()) {
        start(false);
        return;
    }
    host.show_dialog(question("Create a restore point first? (recommended)",
                              "It's a safety copy of your Windows settings. Takes about a minute.",
                              {{Msg::text("Skip"), "skip", DialogButtonStyle::Outlined},
                               {Msg::text("Create restore point"), "create", DialogButtonStyle::Filled}},
                              "create", kDismissed),
                     [start = std::move(start)](const std::string& id) {
                         if (id == "create" || id == "skip") start(id == "create");
                         return closed();
                     });
}

} // namespace

void on_run_optimization(const std::shared_ptr<shell::Shell>& shell, const BusyRefusal& refused_busy,
                         OptimizeContinuation start) {
    if (refused_busy()) return;
    shell::ShellHost host(shell);
    // An answered offer isn't repeated, so a later press without elevation goes straight on to a
    // start without a restore point.
    if (host.is_elevated() || host.admin_offer_answered()) {
        ask_restore_point(host, std::move(start));
        return;
    }
    host.show_dialog(
        question("Run the full optimization?",
                 "Some steps — like a safety restore point — need administrator permission. Windows will ask "
                 "you to confirm.",
                 {{Msg::text("Continue without"), "continue", DialogButtonStyle::Outlined},
                  {Msg::text("Reopen as administrator"), "reopen", DialogButtonStyle::Filled}},
                 "reopen", kDismissed),
        [host, start = std::move(start)](const std::string& id) mutable {
            // Dismissed, the offer was not answered: it comes again with the next press.
            if (id != "reopen" && id != "continue") return closed();
            host.mark_admin_offer_answered();
            if (id == "reopen") {
                // This branch doesn't call start: a press that ends in reopening begins no job
                // here.
                schedule([host]() mutable { host.reopen_as_admin(); });
            } else {
                // The exchange empties the handler's own copy, so the continuation is handed on
                // once. The scheduled lambda isn't mutable, so ask_restore_point receives a copy
                // of what it holds.
                schedule([host, start = std::exchange(start, nullptr)] { ask_restore_point(host, start); });
            }
            return closed();
        });
}

void on_open_startup_page(shell::Shell& shell) {
    shell::show_page(shell, shell::Page::Startup);
}

} // namespace kes::ui::shell::start_flow

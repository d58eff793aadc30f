/*
 * Changes the program's language while it runs, at once or after a wait. A request either cancels
 * a pending switch, is refused, is parked in the shell's pending_language with a poll timer, or
 * goes through: the choice is saved, applied to messages and window texts, and passed to the
 * hooks. The timer's tick sends the parked language through the same request, so the checks run
 * again. The language entry's texts derive from current_language and pending_language, so they
 * need rewriting after either changes.
 */
#include "language.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QTranslator>

#include <optional>
#include <utility>
#include <vector>

#include "base/logging.h"
#include "base/settings.h"
#include "dialogs.h"
#include "window.h"

namespace kes::ui::shell::language {

namespace {

using i18n::Lang;
using i18n::Msg;

constexpr std::string_view kTarget = "Kestrune::window";
const char* const kPortugueseTranslation = ":/i18n/kestrune_pt_BR.qm";

Lang other(Lang lang) {
    return i18n::is_portuguese(lang) ? Lang::En : Lang::PtBr;
}

const char* code_of(Lang lang) {
    return i18n::is_portuguese(lang) ? "pt-BR" : "en";
}

QString rendered(const Msg& msg, Lang lang) {
    return QString::fromStdString(i18n::render(msg, lang));
}

// One translator for the process, as the language is one for the process.
QTranslator& translator() {
    // The application owns the translator and deletes it; the guarded pointer then reads null
    // instead of dangling, and a later call makes a new one.
    static QPointer<QTranslator> made;
    if (!made) made = new QTranslator(QCoreApplication::instance());
    return *made;
}

// The window's own texts for the language: Portuguese from the translation file, English as written.
// The reason when the translation can't be used.
std::optional<std::string> select_translation(Lang lang) {
    QTranslator& current = translator();
    // Removed before anything else: English needs no translator, and after a failed load or
    // install the window's texts stay as written in the source.
    QCoreApplication::removeTranslator(&current);
    if (!i18n::is_portuguese(lang)) return std::nullopt;
    if (!current.load(QString::fromLatin1(kPortugueseTranslation)))
        return std::string("the translation file couldn't be loaded");
    if (!QCoreApplication::installTranslator(&current))
        return std::string("the translation couldn't be installed");
    return std::nullopt;
}

void stop_poll_timer(shell::Shell& shell) {
    // Stopped but not destroyed, because language_switch_poll calls this from the timer's own
    // timeout signal.
    if (shell.language_poll_timer) shell.language_poll_timer->stop();
}

void start_poll_timer(shell::Shell& shell) {
    if (!shell.language_poll_timer) {
        shell.language_poll_timer = std::make_unique<QTimer>();
        shell.language_poll_timer->setInterval(kPollMs);
        // The timer is the shell's own, so it ends before the shell does.
        QObject::connect(shell.language_poll_timer.get(), &QTimer::timeout,
                         [&shell] { language_switch_poll(shell); });
    }
    // A running timer isn't started again, which would restart its interval.
    if (!shell.language_poll_timer->isActive()) shell.language_poll_timer->start();
}

void switch_now(shell::Shell& shell, Lang lang) {
    // Cleared before apply_language, whose call of update_language_texts would otherwise still
    // show the waiting text.
    shell.pending_language.reset();
    stop_poll_timer(shell);
    shell::save_setting(shell, "language",
                        base::pyjson::JsonValue(base::pyjson::JsonStr(std::string(code_of(lang)))));
    apply_language(shell, lang);
    // A copy: a hook may register another, which hears the next switch.
    const std::vector<shell::LanguageHook> hooks = shell.language_hooks;
    for (const shell::LanguageHook& hook : hooks)
        (*hook)(lang);
}

// The main window's switch-language signal.
class SwitchRelay final : public QObject {
    Q_OBJECT

public:
    SwitchRelay(std::shared_ptr<shell::Shell> shell, QQuickWindow* window)
        : QObject(window), shell_(std::move(shell)) {
        // The signal is looked up by name at run time, since the window is handled here as a plain
        // QQuickWindow, which declares no such signal.
        connect(window, SIGNAL(switchLanguage()), this, SLOT(switchLanguage()));
    }

private slots:
    void switchLanguage() { on_switch_language(*shell_); }

private:
    std::shared_ptr<shell::Shell> shell_;
};

} // namespace

std::string language_name(Lang lang) {
    return i18n::is_portuguese(lang) ? "Português (Brasil)" : "English";
}

void on_switch_language(shell::Shell& shell) {
    // With English current and Portuguese pending, another click asks for English, the current
    // language, and so cancels the switch.
    const Lang from = shell.pending_language.value_or(shell.current_language);
    request_language(shell, other(from));
}

void request_language(shell::Shell& shell, Lang lang) {
    if (lang == shell.current_language) {
        if (!std::exchange(shell.pending_language, std::nullopt)) return;
        stop_poll_timer(shell);
        update_language_texts(shell);
        return;
    }
    const auto& registry = *shell.tasks->registry();
    // Asked before non_check_running, so that when both hold the request is refused and not
    // deferred.
    if (registry.another_change_running()) {
        shell::show_message(shell, Msg::text("Please wait until the current task finishes."));
        return;
    }
    if (registry.non_check_running()) {
        shell.pending_language = lang;
        update_language_texts(shell);
        start_poll_timer(shell);
        return;
    }
    switch_now(shell, lang);
}

void language_switch_poll(shell::Shell& shell) {
    if (shell.tasks->registry()->non_check_running()) return;
    stop_poll_timer(shell);
    // Taken out before asking again: request_language parks it anew, and restarts the timer, if it
    // finds a job running.
    const std::optional<Lang> pending = std::exchange(shell.pending_language, std::nullopt);
    if (!pending) {
        update_language_texts(shell);
        return;
    }
    request_language(shell, *pending);
}

void apply_language(shell::Shell& shell, Lang lang) {
    const shell::WindowRef& window = shell::guard(shell);
    // Set first, as the texts written below are rendered from current_language.
    shell.current_language = lang;
    i18n::set_current_lang(lang);
    // A translation that can't be used is only logged; the core's messages and the language entry
    // still change.
    if (const auto problem = select_translation(lang))
        base::logging::warn(kTarget, "Couldn't switch the window's texts to {} ({})", code_of(lang),
                            *problem);
    // Retranslation evaluates the QML texts again with whatever translator is installed, so it has
    // to follow select_translation.
    if (QQmlEngine* engine = qmlEngine(window.window)) engine->retranslate();
    update_language_texts(shell);
    if (shell.current_dialog)
        window.globals->dialogBridge.writeDialog(
            shell::dialogs::to_dialog_texts(shell.current_dialog->request, lang));
    if (shell.overlay_open) update_about_texts(shell);
}

void update_language_texts(shell::Shell& shell) {
    const shell::WindowRef& window = shell::guard(shell);
    const Lang lang = shell.current_language;
    const std::string name = language_name(lang);
    // With English current and nothing pending this gives "Switch to Português (Brasil)".
    const Msg action =
        shell.pending_language
            ? Msg::text("Switching language as soon as the current check finishes…")
            : Msg::text("Switch to {language}").set_string("language", language_name(other(lang)));
    window.window->setProperty("languageName", QString::fromStdString(name));
    window.window->setProperty("languageLabel",
                               rendered(Msg::text("Language: {name}").set_str("name", name), lang));
    window.window->setProperty("languageDescription", rendered(action, lang));
    window.globals->windowBridge.writeLanguageCode(code_of(lang));
}

void update_about_texts(shell::Shell& shell) {
    auto& bridge = shell::guard(shell).globals->dialogBridge;
    const Lang lang = shell.current_language;
    bridge.writePrivacyTitle(
        rendered(Msg::text("{app} — Privacy & license").set_str("app", shell::window::kProductName), lang));
    bridge.writeVersionLine(rendered(Msg::text("{app} · Version {version}")
                                         .set_str("app", shell::window::kProductName)
                                         .set_str("version", shell::window::kProductVersion),
                                     lang));
    bridge.writeShowLanguageNote(!i18n::is_portuguese(lang));
    bridge.writeToolkitVersion(QString::fromLatin1(qVersion()));
}

void install_language_handler(const std::shared_ptr<shell::Shell>& shell) {
    // The window, as QObject parent, deletes the relay; until then the relay's shared pointer
    // keeps the shell alive.
    new SwitchRelay(shell, shell::guard(*shell).window);
}

} // namespace kes::ui::shell::language

#include "language.moc"

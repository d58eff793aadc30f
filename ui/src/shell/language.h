#pragma once
// The window's language: switching between English and Brazilian Portuguese while the program runs
// (refused while a change is being made, deferred while another job that is not a read-only check
// runs), applying a language to the process and the window, and the texts of the language entry and
// the privacy dialog's header.

#include <memory>
#include <string>

#include "i18n/msg.h"
#include "shell.h"

namespace kes::ui::shell::language {

inline constexpr int kPollMs = 250;

// "English" or "Português (Brasil)", the same in both languages.
std::string language_name(i18n::Lang lang);

// The main window's switch-language: the language other than the pending one, else other than the
// current one.
void on_switch_language(shell::Shell& shell);
// Nothing for the current language (which also cancels a pending switch), a refusal while a change
// runs, a deferral while another job that is not a read-only check runs, otherwise the switch: saved
// to the settings, applied, and announced to the language hooks in registration order.
void request_language(shell::Shell& shell, i18n::Lang lang);
// The 250 ms tick of a deferred switch: waits while a job other than a read-only check runs, then
// asks again for the pending language.
void language_switch_poll(shell::Shell& shell);
// The language of the core's messages, the window's own texts (the translation and the engine's
// retranslation), the language entry, an open message dialog and the privacy dialog's header.
void apply_language(shell::Shell& shell, i18n::Lang lang);
// The main window's language entry texts and WindowBridge's language code.
void update_language_texts(shell::Shell& shell);
// The privacy dialog's title, version line, the note that its documents are in Portuguese and the
// toolkit's version.
void update_about_texts(shell::Shell& shell);

// Connects the main window's switchLanguage signal.
void install_language_handler(const std::shared_ptr<shell::Shell>& shell);

} // namespace kes::ui::shell::language

#pragma once
// Message-dialog requests as the program builds them, their answers, and their rendering into the
// record the message dialog reads.

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "globals/dialog_view.h"
#include "i18n/msg.h"

namespace kes::ui::shell::dialogs {

enum class DialogKind : std::uint8_t { Plain = 0, Question = 1, Warning = 2, Info = 3 };
enum class DialogButtonStyle : std::uint8_t { Filled = 0, Outlined = 1, Text = 2, Link = 3 };

struct DialogButtonSpec {
    i18n::Msg label;
    std::string id;
    DialogButtonStyle style = DialogButtonStyle::Filled;
};

struct DialogRequest {
    i18n::Msg title;
    using Buttons = std::vector<DialogButtonSpec>;
    Buttons buttons;
    std::optional<i18n::Msg> body;
    std::string default_id;
    std::string cancel_id;
    DialogKind kind = DialogKind::Plain;
};

struct Close {};
struct KeepOpen {};
struct ReplaceBody {
    i18n::Msg body;
};
using DialogAnswerOutcome = std::variant<Close, KeepOpen, ReplaceBody>;

// Receives the chosen button's id; may be called again while it keeps the dialog open.
using DialogAnswerHandler = std::function<DialogAnswerOutcome(const std::string& id)>;

// The request rendered in the language.
globals::DialogView to_dialog_texts(const DialogRequest& request, i18n::Lang lang);

// A one-button information dialog: the title, "OK" as the default and the cancel answer.
DialogRequest message_request(i18n::Msg title);

} // namespace kes::ui::shell::dialogs

/*
 * Renders a dialog request, whose texts are still unrendered messages, into a record of strings
 * for one language; the request isn't altered, so the same one can be rendered again after a
 * language switch.
 */
#include "dialogs.h"

#include <QString>

namespace kes::ui::shell::dialogs {

namespace {

QString text(const i18n::Msg& msg, i18n::Lang lang) {
    return QString::fromStdString(i18n::render(msg, lang));
}

// Plain leaves the switch by its break and gives the empty string; without a default label a
// compiler can point out an enumerator that is added later and not handled.
const char* kind_text(DialogKind kind) {
    switch (kind) {
    case DialogKind::Question:
        return "question";
    case DialogKind::Warning:
        return "warning";
    case DialogKind::Info:
        return "info";
    case DialogKind::Plain:
        break;
    }
    return "";
}

const char* style_text(DialogButtonStyle style) {
    switch (style) {
    case DialogButtonStyle::Outlined:
        return "outlined";
    case DialogButtonStyle::Text:
        return "text";
    case DialogButtonStyle::Link:
        return "link";
    case DialogButtonStyle::Filled:
        break;
    }
    return "filled";
}

} // namespace

globals::DialogView to_dialog_texts(const DialogRequest& request, i18n::Lang lang) {
    globals::DialogView view;
    for (const DialogButtonSpec& button : request.buttons)
        view.buttons << globals::DialogButtonRow{QString::fromStdString(button.id), style_text(button.style),
                                                 text(button.label, lang)};
    view.title = text(request.title, lang);
    // A request without a body gives an empty message.
    view.message = request.body ? text(*request.body, lang) : QString();
    view.kind = kind_text(request.kind);
    view.defaultId = QString::fromStdString(request.default_id);
    view.cancelId = QString::fromStdString(request.cancel_id);
    return view;
}

DialogRequest message_request(i18n::Msg title) {
    DialogRequest request;
    request.title = std::move(title);
    request.buttons.push_back({i18n::Msg::text("OK"), "ok", DialogButtonStyle::Filled});
    // Both ids name the single button, so accepting and cancelling carry the same answer, "ok".
    request.default_id = "ok";
    request.cancel_id = "ok";
    request.kind = DialogKind::Info;
    return request;
}

} // namespace kes::ui::shell::dialogs

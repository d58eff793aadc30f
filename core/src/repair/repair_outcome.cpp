/*
 * Turns repair results into text and carries progress to the UI thread. Outcome lines are put into
 * words when rendered, while progress text is fixed at the moment it is reported.
 */
#include "repair_outcome.h"

#include "i18n/numbers.h"

namespace kes::repair {

std::string render(const RepairLine& line, i18n::Lang lang) {
    i18n::Msg msg = line.msg;
    for (const auto& [name, arg] : line.late_args) {
        if (const auto* size = std::get_if<LateArg::Size>(&arg.value)) {
            msg = std::move(msg).set_string(name, i18n::format_size(size->bytes, lang));
        } else {
            const auto& list = std::get<LateArg::List>(arg.value);
            msg = std::move(msg).set_msg(name, i18n::Msg::list(list.items));
        }
    }
    return i18n::render(msg, lang);
}

std::string_view tone_name(RepairTone tone) {
    switch (tone) {
    case RepairTone::Good:
        return "good";
    case RepairTone::Warn:
        return "warn";
    case RepairTone::Bad:
        return "bad";
    }
    // Only a value outside the enum gets here, and it is shown as the worst tone.
    return "bad";
}

void Progress::report(std::uint32_t step, std::string text) const {
    if (!handler_ || !poster_) return;
    // The posted task owns the text and a share of the handler, so it can run after this object is
    // gone.
    poster_->post([handler = handler_, step, text = std::move(text)] { (*handler)(step, text); });
}

void Progress::report_msg(std::uint32_t step, const i18n::Msg& msg) const {
    report(step, i18n::render(msg, i18n::current_lang()));
}

} // namespace kes::repair

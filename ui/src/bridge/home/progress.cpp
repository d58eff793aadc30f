/*
 * Turns the last reported step of a run into the counter, step lines and bar share that are shown.
 * new_progress fixes how many steps a run counts, and step_text then works from that RunProgress
 * on each call, changing only its reached mark. The texts are rendered in the language passed in,
 * so the same progress can be shown again in another one.
 */
#include "bridge/home/progress.h"

#include <algorithm>
#include <array>

#include "i18n/numbers.h"

namespace kes::ui::bridge::home {

namespace {

using i18n::Msg;

// These strings are the message keys handed to i18n::render. Keep one per step: with fewer than
// kOptimizeSteps the rest would be null pointers that step_names passes on.
constexpr std::array<const char*, kOptimizeSteps> kStepNames = {
    "Freeing up memory…",        "Cleaning up junk files…",
    "Tuning Windows for speed…", "Turning off ads and suggestions…",
    "Setting up for gaming…",    "Wrapping up…"};

std::string without_trailing_dots(std::string text) {
    static constexpr std::string_view kEllipsis = "…";
    // The ellipsis is several bytes in UTF-8, so it is cut as a whole string; plain dots follow,
    // one char at a time.
    while (text.size() >= kEllipsis.size() && text.ends_with(kEllipsis))
        text.resize(text.size() - kEllipsis.size());
    while (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

} // namespace

RunProgress new_progress(std::uint32_t mode, std::uint64_t count) {
    RunProgress progress;
    // The lower bound of 1 also keeps step_text from dividing by zero. Other modes keep the
    // default of kOptimizeSteps.
    if (mode == kUndoing)
        progress.total = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(count, 1, UINT32_MAX));
    return progress;
}

// Before the first step the counter reads "1" of the total, with an empty bar and step_index -1.
// With step 2 of 6, shown is 2, the label says step 3 of 6 and the fraction is 200/600. At step 6
// the counter stays at 6, the fraction is 1 and the label is left empty.
StepTexts step_text(RunProgress& progress, i18n::Lang lang) {
    StepTexts texts;
    texts.step_number = "1";
    texts.of_total = "/" + std::to_string(progress.total);
    if (!progress.text) return texts;

    const std::uint32_t shown = std::min(progress.step, progress.total);
    progress.reached = std::max(progress.reached, shown * 100U);
    const std::string& text = *progress.text;
    if (progress.step < progress.total) {
        const std::uint32_t number = progress.step + 1;
        texts.step_label = i18n::render(
            Msg::text("Step {step} of {total}").set_u32("step", number).set_u32("total", progress.total),
            lang);
        const std::string full = i18n::render(Msg::text("Step {step} of {total} · {text}")
                                                  .set_u32("step", number)
                                                  .set_u32("total", progress.total)
                                                  .set_str("text", text),
                                              lang);
        // The detail is what follows the label in the full line. A translation whose full line
        // doesn't begin with the label gets the separator and text instead.
        texts.step_detail =
            full.starts_with(texts.step_label) ? full.substr(texts.step_label.size()) : " · " + text;
        texts.step_line = full;
    } else {
        texts.step_detail = text;
        texts.step_line = text;
    }
    texts.step_text = text;
    texts.step_number = i18n::format_int(std::min(shown + 1, progress.total), lang);
    texts.fraction = static_cast<float>(static_cast<double>(progress.reached) /
                                        (static_cast<double>(progress.total) * 100.0));
    texts.step_index = static_cast<int>(shown);
    return texts;
}

std::vector<std::string> step_names(i18n::Lang lang) {
    std::vector<std::string> names;
    for (const char* name : kStepNames)
        names.push_back(without_trailing_dots(i18n::render(Msg::text(name), lang)));
    return names;
}

std::string run_heading(bool is_optimization, i18n::Lang lang) {
    return i18n::render(Msg::text(is_optimization ? "Optimizing your PC…" : "Undoing…"), lang);
}

} // namespace kes::ui::bridge::home

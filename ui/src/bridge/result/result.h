#pragma once
// The results view's bridge: the summary cards, step rows and notes of the last optimisation in the
// current language and its status note while an undo started from the view runs; the Home bridge, whose
// run it shows, gives it each result and the speed reading.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "i18n/msg.h"
#include "jobs/home_tasks.h"
#include "optimize/optimizer.h"
#include "shell/shell.h"

namespace kes::ui::bridge::result {

struct CardTexts {
    std::string label; // the card's spoken form: "{title}: {value}{unit}. {caption}"
    std::string value;
    std::string caption;
    std::string unit; // shown right after the value, with its leading space
};

struct StepRow {
    std::string text;
    bool needs_admin = false;
};

// Everything the view shows of one result, rendered in one language.
struct ResultTexts {
    bool some_skipped = false;
    std::vector<StepRow> steps;
    bool restart_tip = false;
    std::string already_set;
    std::string notes;
    CardTexts memory;
    CardTexts junk;
    CardTexts speed;
};

// A card's value and unit for a byte count: GB with one decimal from 1 GiB on, else whole MB.
std::pair<std::string, std::string> size_text(std::uint64_t bytes, i18n::Lang lang);
CardTexts format3(const i18n::Msg& title, std::string value, std::string unit, std::string caption,
                  i18n::Lang lang);
// The "Speed settings on" card from the Home page's speed reading and the run's changed count.
CardTexts change_count_text(const jobs::HomeState::Speed& speed, std::uint32_t changed, i18n::Lang lang);
ResultTexts result_view(const optimize::OptimizeResult& result, const jobs::HomeState::Speed& speed,
                        i18n::Lang lang);

// Makes the result the current one (the view shows the last optimisation's until the next replaces
// it) and shows it as a fresh result, which the view starts again for.
void show_new_result(shell::Shell& shell, optimize::OptimizeResult result,
                     const jobs::HomeState::Speed& speed);
// Fills the view from the current result and the Home page's speed reading; replay marks a fresh result.
void show_result(shell::Shell& shell, const jobs::HomeState::Speed& speed, bool replay);
// Sets, or with none clears, the status note.
void result_texts(shell::Shell& shell, const std::optional<i18n::Msg>& note);
// A fresh speed reading rewrites the speed card of the current result.
void refresh_speed_card(shell::Shell& shell, const jobs::HomeState::Speed& speed);

} // namespace kes::ui::bridge::result

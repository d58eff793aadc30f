#pragma once
// The Advanced settings page behind AdvancedBridge: one row per tweak in two sections, what each row
// shows from the tweak's last reading and last result, reading every tweak's state in a background
// job whenever the page is shown, and switching one tweak on or back in a change job.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QList>

#include "bridge/advanced/advanced_provider.h"
#include "i18n/msg.h"
#include "jobs/tasks.h"
#include "shell/shell.h"
#include "tweaks/apply.h"
#include "tweaks/catalogue.h"

namespace kes::ui::globals {
struct TweakRowData;
}

namespace kes::ui::bridge::advanced {

using kes::bridge::advanced::AdvancedProvider;
using kes::bridge::advanced::StatesRead;
using kes::bridge::advanced::ToggleResult;

// The sections' bytes: what the optimisation includes, and the settings only this page switches.
inline constexpr std::uint8_t kIncluded = 1;
inline constexpr std::uint8_t kExtra = 0;

inline constexpr std::string_view kRowNote = "rowNote";
inline constexpr std::string_view kWarn = "warn";
inline constexpr std::string_view kBad = "bad";

// A row's message: its text, its tone word, whether it reports a failed switch job and whether the
// result it reports changed nothing.
struct TweakRowNote {
    i18n::Msg text;
    std::string tone = std::string(kRowNote);
    bool job_failed = false;
    bool nothing_changed = false;
};

// applies, on, changed by this program (a pending undo entry carries the id), unreadable.
using TweakReading = tweaks::TweakStatus;

struct TweakRowState {
    tweaks::TweakState tweak;
    std::optional<i18n::Msg> status = std::nullopt; // shown while the row is locked
    std::optional<TweakRowNote> message = std::nullopt;
    TweakReading reading{.applies = true};
    std::uint8_t section = kExtra;
    bool on = false;
    bool enabled = false;
    bool locked = false;
    bool admin_marker = false; // locked only for lack of administrator rights
    bool job_failed = false;
    bool checked = false; // a reading of its state has come
};

struct AdvancedPageState {
    std::shared_ptr<shell::Shell> shell;
    std::shared_ptr<AdvancedProvider> provider;
    std::vector<TweakRowState> rows; // the included section first; a row's place is its index
    std::optional<i18n::Msg> page_note = i18n::Msg::text("Checking your settings…");
    std::optional<std::size_t> pending_row;       // the row whose switch job runs
    std::map<std::string, TweakRowNote> outcomes; // the last result of each tweak, by id
    bool elevated = false;
    bool reading = false;
    bool reread_requested = false;
    bool toggle_in_flight = false;
    // The row whose switch job ended: until a read settles it, it keeps the requested position and,
    // still off for its own change, says it works, so it keeps the keys.
    std::optional<std::size_t> settling;
    bool admin_notice = false;
    bool copied = false;
};

// The English keys of a tweak's texts; an id without texts has its id as title and nothing else.
struct TweakTexts {
    std::string_view title;
    std::string_view description;
    std::string_view note; // empty: no note
};
std::optional<TweakTexts> texts_of(std::string_view id);

// The included tweaks of the catalogue (with the power item of this computer), then its available
// advanced-only tweaks; every row applies, is off and cannot be switched until the first reading.
std::vector<TweakRowState> build_rows(const tweaks::TweakCatalogue& catalogue, bool has_battery);

// Applies the row rule to one row with the caller's message, if any.
void row_status_note(std::vector<TweakRowState>& rows, std::size_t index, bool elevated,
                     std::optional<TweakRowNote> message);
// The model rows of one section, rendered in the language; the row at `working` waits for its switch.
QList<globals::TweakRowData> tweak_texts(const std::vector<TweakRowState>& rows, std::uint8_t section,
                                         i18n::Lang lang, std::optional<std::size_t> working = std::nullopt);
// Writes the whole page into AdvancedBridge.
void refresh_page(AdvancedPageState& state);

void on_page_shown(const std::shared_ptr<AdvancedPageState>& state);
void spawn_read_states(const std::shared_ptr<AdvancedPageState>& state);
// A reading that is the undo log's message shows it as the page's note and leaves every row as it was.
void on_states_read(const std::shared_ptr<AdvancedPageState>& state, jobs::JobOutcome<StatesRead> outcome);

void on_toggle_tweak(const std::shared_ptr<AdvancedPageState>& state, int row, bool on);
// The message a switch job's end leaves on its row; none for a plain success.
std::optional<TweakRowNote> toggle_message(const jobs::JobOutcome<ToggleResult>& outcome, bool turning_on);
// The switch job's end; the animation switch is re-read first after a visual_effects job.
void on_toggle_result(const std::shared_ptr<AdvancedPageState>& state, jobs::JobOutcome<ToggleResult> outcome,
                      bool visual_effects, bool turning_on);
// Ends the pending row's switch; whether a read must start now.
bool update_row(AdvancedPageState& state, std::optional<TweakRowNote> message);

void on_copy_details(AdvancedPageState& state);

// The page state of this UI thread; none before install or after the window has gone.
std::shared_ptr<AdvancedPageState> current();
// Builds the page state over the rows, stores it, installs AdvancedBridge's handlers and the page's
// hooks, and refreshes the page once.
std::shared_ptr<AdvancedPageState> install(const std::shared_ptr<shell::Shell>& shell,
                                           std::shared_ptr<AdvancedProvider> provider,
                                           std::vector<TweakRowState> rows);

} // namespace kes::ui::bridge::advanced

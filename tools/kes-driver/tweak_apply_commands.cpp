#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "base/json_file.h"
#include "base/ui_queue.h"
#include "commands.h"
#include "ctx.h"
#include "platform/services.h"
#include "tweaks/allowlist.h"
#include "tweaks/apply.h"
#include "tweaks/catalogue.h"
#include "undo/history.h"
#include "undo/undo.h"

namespace kes::driver {

namespace {

std::string_view outcome_text(tweaks::TweakOutcome outcome) {
    switch (outcome) {
    case tweaks::TweakOutcome::Changed:
        return "changed";
    case tweaks::TweakOutcome::AlreadySet:
        return "already as wanted";
    case tweaks::TweakOutcome::NeedsAdmin:
        return "needs administrator rights";
    case tweaks::TweakOutcome::Refused:
        return "refused";
    case tweaks::TweakOutcome::NotApplicable:
        return "does not apply to this PC";
    case tweaks::TweakOutcome::PartlyChanged:
        break;
    }
    return "partly changed";
}

const tweaks::TweakEntry* find_tweak(std::string_view id) {
    for (const tweaks::TweakEntry* entry : tweaks::all_entries(tweaks::machine_catalogue())) {
        if (entry->id == id) return entry;
    }
    return nullptr;
}

void print_notice(History& history) {
    const auto notice = undo::history::take_notice(history);
    if (notice.kind == kes::UndoLogNotice::Kind::None) return;
    fmt::print(stderr, "{}\n", i18n::render(undo::history::notice_message(notice), i18n::Lang::En));
}

int apply_command(Ctx& ctx, std::string_view id) {
    const tweaks::TweakEntry* entry = find_tweak(id);
    if (!entry) {
        fmt::print(stderr, "unknown tweak {}\n", id);
        return usage();
    }
    const auto applied = tweaks::apply::apply_tweak(ctx, *entry, "advanced");
    if (!applied) {
        fmt::print(stderr, "{}\n", i18n::render(applied.error(), i18n::Lang::En));
        return kFailed;
    }
    if (applied->note) fmt::print(stderr, "{}\n", i18n::render(*applied->note, i18n::Lang::En));
    fmt::print("{}\n", outcome_text(applied->outcome));
    const bool done = applied->outcome == tweaks::TweakOutcome::Changed ||
                      applied->outcome == tweaks::TweakOutcome::AlreadySet;
    return done ? kOk : kFailed;
}

// A tweak of the catalogue, one of the two power items (which have no entry of their own), or the key of
// an entry in the log, whichever feature recorded it.
bool known_key(const std::vector<base::pyjson::JsonObject>& log, std::string_view id) {
    if (find_tweak(id) || id == tweaks::kPowerPlan || id == tweaks::kPowerAc) return true;
    return std::any_of(log.begin(), log.end(), [id](const base::pyjson::JsonObject& entry) {
        const std::string* key = base::json_file::plain_str(entry, "key");
        return key && *key == id;
    });
}

// Puts back every pending entry of the tweak, whichever feature recorded it.
int off_command(Ctx& ctx, std::string_view id) {
    const auto log = undo::history::entries(*ctx.history);
    if (!log) {
        fmt::print(stderr, "{}\n", i18n::render(log.error(), i18n::Lang::En));
        return kFailed;
    }
    if (!known_key(*log, id)) {
        fmt::print(stderr, "unknown tweak {}\n", id);
        return usage();
    }
    auto entries = undo::history::pending_entries(*ctx.history, id, std::nullopt);
    if (!entries) {
        fmt::print(stderr, "{}\n", i18n::render(entries.error(), i18n::Lang::En));
        return kFailed;
    }
    print_notice(*ctx.history);
    const undo::UndoSummary summary =
        undo::undo_entries(ctx, std::move(*entries), tweaks::allowlist::check_op, nullptr);
    fmt::print("undone {} failed {} needs_admin {}\n", summary.undone, summary.failed, summary.needs_admin);
    if (summary.unmarked > 0)
        fmt::print(stderr,
                   "put back {}, but the undo list couldn't record it: it still lists the change as "
                   "not undone\n",
                   summary.unmarked);
    return summary.failed == 0 && summary.needs_admin == 0 ? kOk : kFailed;
}

// The tweaks in the order the Advanced settings page lists them.
int states_command(Ctx& ctx) {
    const tweaks::TweakCatalogue& catalogue = tweaks::machine_catalogue();
    std::vector<tweaks::TweakState> items = tweaks::included_tweaks(catalogue, ctx.machine->has_battery());
    for (const tweaks::TweakEntry& entry : catalogue.advanced)
        items.push_back(tweaks::clone_tweak(entry));
    const auto states = tweaks::tweak_states_with_undo(ctx, catalogue.gpu_probe, items);
    if (!states) {
        fmt::print(stderr, "{}\n", i18n::render(states.error(), i18n::Lang::En));
        return kFailed;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        const tweaks::TweakStatus& s = (*states)[i];
        fmt::print("{}\tapplies={:d}\ton={:d}\tundoable={:d}\tunreadable={:d}\n", items[i].id, s.applies,
                   s.on, s.undoable, s.unreadable);
    }
    print_notice(*ctx.history);
    return kOk;
}

} // namespace

// tweak apply ID | tweak off ID | tweak states
int tweak_command(const Args& args) {
    const bool with_id = args.size() == 4 && (args[2] == "apply" || args[2] == "off");
    const bool states = args.size() == 3 && args[2] == "states";
    if (!with_id && !states) return usage();
    start_log(args);
    Ctx ctx = Ctx::make(data_dir(), platform::make_services(), std::make_shared<QueuedPoster>());
    if (states) return states_command(ctx);
    if (args[2] == "apply") return apply_command(ctx, args[3]);
    return off_command(ctx, args[3]);
}

} // namespace kes::driver

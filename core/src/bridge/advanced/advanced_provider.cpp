/*
 * Carries out the Advanced page's jobs by passing them to the tweak, power and undo engines.
 * apply_tweak branches to turn_on, which applies a tweak under kSource, or to turn_off, which
 * looks up the pending undo entries of the tweak's id and undoes them. Engine and undo log errors
 * come back as a message inside the successful result, so the string error of Result is not used
 * here.
 */
#include "bridge/advanced/advanced_provider.h"

#include <optional>
#include <utility>

#include "optimize/power_settings.h"
#include "tweaks/allowlist.h"
#include "undo/history.h"

namespace kes::bridge::advanced {

namespace {

constexpr std::string_view kSource = "advanced";

ToggleResult turn_on(Ctx& ctx, const tweaks::TweakState& tweak) {
    // The two power items have no entry of their own.
    if (!tweak.entry) {
        // Without an entry the id alone decides: kPowerAc takes the AC path, any other id the
        // power plan.
        const auto applied = tweak.id == tweaks::kPowerAc ? optimize::apply_power_ac(ctx, kSource)
                                                          : optimize::apply_power_plan(ctx, kSource);
        if (!applied) return applied.error();
        return *applied;
    }
    const auto applied = tweaks::apply::apply_tweak(ctx, *tweak.entry, kSource);
    if (!applied) return applied.error();
    return applied->outcome;
}

ToggleResult turn_off(Ctx& ctx, const tweaks::TweakState& tweak) {
    // ctx.history must be set, as it is dereferenced unchecked.
    auto entries = undo::history::pending_entries(*ctx.history, tweak.id, std::nullopt);
    if (!entries) return entries.error();
    return undo::undo_entries(ctx, std::move(*entries), tweaks::allowlist::check_op, nullptr);
}

class CoreAdvancedProvider final : public AdvancedProvider {
public:
    CoreAdvancedProvider(Ctx ctx, tweaks::TweakCatalogue catalogue)
        : ctx_(std::move(ctx)), catalogue_(std::move(catalogue)) {}

    Result<StatesRead, std::string> read_states(const std::vector<tweaks::TweakState>& tweaks) override {
        // The engine gets a copy for this call, since ctx_ is const and stays unchanged between
        // jobs.
        Ctx ctx = ctx_;
        auto states = tweaks::tweak_states_with_undo(ctx, catalogue_.gpu_probe, tweaks);
        if (!states) return StatesRead(std::move(states.error()));
        return StatesRead(std::move(*states));
    }

    Result<ToggleResult, std::string> apply_tweak(const tweaks::TweakState& tweak, bool on) override {
        Ctx ctx = ctx_;
        return on ? turn_on(ctx, tweak) : turn_off(ctx, tweak);
    }

private:
    const Ctx ctx_;
    const tweaks::TweakCatalogue catalogue_;
};

} // namespace

std::shared_ptr<AdvancedProvider> make_advanced_provider(Ctx ctx, tweaks::TweakCatalogue catalogue) {
    return std::make_shared<CoreAdvancedProvider>(std::move(ctx), std::move(catalogue));
}

} // namespace kes::bridge::advanced

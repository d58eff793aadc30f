/*
 * Makes a factory whose closure keeps its own copies of the runner and clock members, not a
 * reference to the context, so it can be called after the context is gone.
 */
#include "bridge/common/sampler_maker.h"

#include <utility>

namespace kes::ui::bridge::common {

SamplerMaker platform_sampler(const Ctx& ctx) {
    return [runner = ctx.runner, clock = ctx.clock](kes::monitor::sampler::SamplerConfig config,
                                                    kes::monitor::sampler::Waker waker) {
        return std::make_unique<kes::monitor::sampler::Sampler>(std::move(config), runner, clock,
                                                                std::move(waker));
    };
}

} // namespace kes::ui::bridge::common

#pragma once
// How the pages with live readings (Home and the Live monitor) get their sampler.

#include <functional>
#include <memory>

#include "ctx.h"
#include "monitor/sampler.h"

namespace kes::ui::bridge::common {

// Builds the sampler a start of the live readings runs; tests give one whose thread they play.
using SamplerMaker = std::function<std::unique_ptr<kes::monitor::sampler::Sampler>(
    kes::monitor::sampler::SamplerConfig config, kes::monitor::sampler::Waker waker)>;

// The real sampler over the context's process runner and clock.
SamplerMaker platform_sampler(const Ctx& ctx);

} // namespace kes::ui::bridge::common

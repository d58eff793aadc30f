/*
 * Builds the providers the pages work through from the shell's context and passes them to each
 * page's install function. One Home data coordinator is made here and shared by Home, the Live
 * monitor and the junk option, so it has to exist before the first of those is installed.
 */
#include "wiring.h"

#include <utility>

#include "bridge/advanced/advanced.h"
#include "bridge/advanced/junk_options.h"
#include "bridge/apps/apps.h"
#include "bridge/apps/service.h"
#include "bridge/fixit/fixit.h"
#include "bridge/home/home.h"
#include "bridge/home/provider.h"
#include "bridge/monitor/monitor.h"
#include "bridge/startup/service.h"
#include "bridge/startup/startup.h"
#include "globals/shared_globals.h"
#include "health/diskhealth.h"
#include "platform/process.h"
#include "shell/start_flow.h"

namespace kes::ui::wiring {

namespace {

// The Advanced settings page over the tweak catalogue of this Windows build, and the junk option, whose
// change has the Home data coordinator measure the junk again.
void install_advanced_bridges(const std::shared_ptr<shell::Shell>& shell,
                              const std::shared_ptr<jobs::HomeTasks>& home_data) {
    tweaks::TweakCatalogue catalogue = tweaks::catalogue(kes::platform::windows_build());
    // Built while the catalogue is still whole, as the next statement moves it into the provider.
    auto rows = bridge::advanced::build_rows(catalogue, shell->ctx.machine->has_battery());
    bridge::advanced::install(shell,
                              kes::bridge::advanced::make_advanced_provider(shell->ctx, std::move(catalogue)),
                              std::move(rows));
    bridge::advanced::junk_options::install(shell, home_data);
}

} // namespace

void install_bridges(const std::shared_ptr<shell::Shell>& shell, const kes::platform::Services& services) {
    // The start flow is given Home's two functions as arguments, which keeps the shell's code free
    // of a page's names.
    shell->window.globals->homeBridge.installRunOptimization([shell] {
        shell::start_flow::on_run_optimization(shell, bridge::home::start_refused_busy,
                                               bridge::home::start_optimization_flow);
    });
    // A reference into the shell, valid here because the caller's shared pointer keeps the shell
    // alive.
    const Ctx& ctx = shell->ctx;
    const auto home_data =
        kes::jobs::HomeTasks::make(std::make_shared<bridge::home::MachineHomeData>(
                                       ctx, kes::health::diskhealth::make_platform_devices()),
                                   ctx.clock, *shell->tasks);
    // Home and the Live monitor get their samplers from separate calls, while the coordinator is
    // one object for both.
    bridge::home::install(shell, std::make_shared<bridge::home::MachineOptimizeProvider>(ctx), home_data,
                          {services.memory, bridge::common::platform_sampler(ctx)});
    bridge::startup::install(shell, bridge::startup::make_startup_provider(ctx));
    bridge::monitor::install(shell, home_data, bridge::common::platform_sampler(ctx));
    bridge::apps::install(shell, bridge::apps::make_winget_runner(ctx.runner));
    bridge::fixit::install(shell, kes::bridge::fixit::make_fixit_provider(ctx));
    install_advanced_bridges(shell, home_data);
}

} // namespace kes::ui::wiring

#pragma once
// The startup provider the Startup apps page's jobs call: the startup list with each program's icon,
// the program's own Start-with-Windows entry left out, and the switch of one entry.

#include <memory>

#include "bridge/startup/startup_provider.h"
#include "ctx.h"

namespace kes::ui::bridge::startup {

// A provider over its own copy of the context; icons come from the program files.
std::shared_ptr<kes::bridge::startup::StartupProvider> make_startup_provider(Ctx ctx);

} // namespace kes::ui::bridge::startup

#pragma once
// The package manager as the Apps and updates jobs reach it: a factory that locates winget.exe anew
// for every job and wraps it with the commands the page runs.

#include <memory>

#include "bridge/apps/apps_runner.h"
#include "system/proc.h"

namespace kes::ui::bridge::apps {

// Every call locates winget.exe again, so an App Installer added or removed since counts at once.
kes::bridge::apps::RunnerFactory make_winget_runner(std::shared_ptr<system::proc::ProcessRunner> processes);

} // namespace kes::ui::bridge::apps

#pragma once
// The life of the user interface: the Qt application and its main window, the core context, the
// settings and start flags, the notification area, and the event loop until the program quits. It
// stands above the shell and the tray, which it joins.

#include <functional>
#include <memory>
#include <string>

#include "platform/services.h"
#include "shell/shell.h"
#include "shell/window.h"

namespace kes::ui::window_run {

struct LaunchOptions {
    bool background = false;
};

// Sets every page's bridge over the shell; given by the program's entry, as the shell knows no page.
using InstallBridges =
    std::function<void(const std::shared_ptr<shell::Shell>& shell, const kes::platform::Services& services)>;

// Runs the window over the process's services until the program quits, its pages set up by
// install_bridges. Returns only when the window could not be made, with the toolkit's description of
// what failed; once it was made, the process ends here with the program's exit code.
std::string run(const LaunchOptions& options, const kes::platform::Services& services,
                const std::string& data_dir, shell::window::Instant started,
                const InstallBridges& install_bridges);

} // namespace kes::ui::window_run

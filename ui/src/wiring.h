#pragma once
// The pages' bridges set over the shell: the one module that knows both, so the shell knows no page.

#include <memory>

#include "platform/services.h"
#include "shell/shell.h"

namespace kes::ui::wiring {

// Every page's bridge, once, in the order the pages stand in the sidebar with the results view after Home
// and the Live monitor before Apps: each registers its language and page-shown hooks in turn, and the
// shell runs those in registration order. The Home page's run button starts the optimisation flow.
void install_bridges(const std::shared_ptr<shell::Shell>& shell, const kes::platform::Services& services);

} // namespace kes::ui::wiring

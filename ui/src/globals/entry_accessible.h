#pragma once
// The accessible answers of the sidebar's entries. Qt Quick's own answers for an item never say that
// it is disabled, and an entry must say so while a dialog is open; this interface reads the entry's
// own properties instead: page (a tab when 0 or more, else a button), selected, accessibleName,
// accessibleDescription, enabled, and runs its activate() as the default action.

namespace kes::ui::globals {

// Installs the factory once per process; later calls do nothing.
void install_entry_accessibility();

} // namespace kes::ui::globals

#pragma once
// The accessible answers of the program's controls. Qt Quick's own answers for an item never say that it
// is disabled, and these must say so while a dialog is open: a disabled control (everything outside a
// shown dialog is) says so and refuses its actions, its text writes and its focus requests. An item that
// declares accessibleName and activate() gets this interface, which reads the item's own properties:
// page (a tab when 0 or more; a button when -1 or not declared), selected, accessibleName,
// accessibleDescription (if declared) and enabled, and runs activate() as the default action. An entry
// that declares checked is a switch: a check box, checkable, with that state, toggled by activate(). A
// reading (an item that declares accessibleName, accessibleValue and accessibleLevel and no activate())
// is a progress indicator from 0 to 100 whose value is its
// accessibleValue text, also its description (the only way that text reaches AT-SPI), and whose level,
// told to assistive technology whenever a new one is shown, is accessibleLevel (none while no number shows).
// A text input offers its text for reading and for writing. A list that declares rowWindow (a RowWindow,
// whose rows exist as items only near the view) answers every row of its model as a child, made or not.

namespace kes::ui::globals::accessible {

// Installs the factory once per process; later calls do nothing.
void install_factory();

} // namespace kes::ui::globals::accessible

#pragma once
// The graphics adapter the Home page names and the processor the Live monitor names, read once from
// the registry while the pages are set up and kept for the life of the window.

#include <optional>
#include <string>

#include "i18n/msg.h"
#include "reg/registry.h"

namespace kes::ui::window {

// Each a real name shown as it is, or its fallback text rendered in the language of the moment.
struct HardwareNames {
    i18n::Msg graphics;
    i18n::Msg processor;
};

// processor_identifier: the PROCESSOR_IDENTIFIER value, used when the registry names no processor.
HardwareNames read_hardware_names(reg::Registry& registry,
                                  const std::optional<std::string>& processor_identifier);
// The same with the process environment's value.
HardwareNames read_hardware_names(reg::Registry& registry);

} // namespace kes::ui::window

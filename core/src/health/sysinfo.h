#pragma once
// One-off descriptions of the machine from the registry: the Windows version text of the log's start
// line, and the short processor and graphics names the pages show. None of them fails; each falls
// back to a fixed text.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/pyjson.h"
#include "i18n/msg.h"
#include "reg/registry.h"

namespace kes::health::sysinfo {

// A value of "SOFTWARE\Microsoft\Windows NT\CurrentVersion", decoded.
std::optional<base::pyjson::JsonValue> current_version_value(reg::Registry& registry, std::string_view name);
// "major.minor.build.UBR" (UBR when present), or "unknown".
std::string windows_version(reg::Registry& registry);
// A string value under HKLM that is valid Unicode text.
std::optional<std::string> read_reg_text(reg::Registry& registry, std::string_view path,
                                         std::string_view name);
// Without the marks (R), (TM), (r) and (tm), white space collapsed.
std::string strip_trademarks(std::string_view text);
i18n::Msg clean_cpu_name(std::string_view raw);
i18n::Msg cpu_name(reg::Registry& registry);
// The registry's processor name, else the PROCESSOR_IDENTIFIER value given.
i18n::Msg cpu_name(reg::Registry& registry, const std::optional<std::string>& identifier);
// The first usable adapter text from position on, cleaned; position moves past it.
std::optional<std::string> usable_gpu_name(const std::vector<std::string>& texts, std::size_t& position);
i18n::Msg gpu_name(reg::Registry& registry);

} // namespace kes::health::sysinfo

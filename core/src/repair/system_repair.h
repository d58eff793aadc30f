#pragma once
// The two deeper Fix-it repairs that run Windows' own repair programs: the component-store repair
// followed by the system-file check, with a percentage while they work and one verdict at the end;
// and the network reset's three commands, telling which of them failed.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "i18n/msg.h"
#include "repair_actions.h"
#include "repair_outcome.h"
#include "system/proc.h"

namespace kes::repair {

enum class SfcVerdict : std::uint8_t {
    Clean = 0,
    Repaired = 1,
    PartlyRepaired = 2,
    RepairPending = 3,
    CouldNotRun = 4,
    Unclear = 5,
};

// The checker's output without NULs, each white-space run one space, lower-cased.
std::string normalize_checker_output(std::string_view output);
// The first verdict whose English or Portuguese phrase the normalised output holds.
SfcVerdict sfc_verdict(std::string_view output);
// The outcome of the repair from DISM's exit code, the verdict and the checker's output. Without a
// verdict the repair failed, whatever the checker's exit code, and its last line is a detail.
RepairOutcome sfc_outcome(std::int32_t dism_code, SfcVerdict verdict, std::string_view sfc_output);

// DISM, then the checker, each with its streamed percentage; the steps run 1, …, 51, …, 101.
RepairOutcome repair_system_files(RepairActions& actions, const Progress& progress);

struct NetworkStep {
    i18n::Msg progress;
    system::proc::Cmd command;
    i18n::Msg failure_name;
};

// The three reset commands, run from the System32 folder.
std::array<NetworkStep, 3> network_steps(std::string_view system32);
// Runs every step whatever the earlier ones gave, reporting 1, 34, 67 and then 101.
RepairOutcome reset_network(RepairActions& actions, const Progress& progress);

} // namespace kes::repair

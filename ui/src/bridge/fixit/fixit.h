#pragma once
// The Fix-it tools page's bridge: its state on the UI thread, the answers to the page's callbacks
// (run a tool, after a question for most; copy the details), the Recycle Bin and memory-health
// readings when the page is shown, and the continuations of the three jobs.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/fixit/fixit_provider.h"
#include "bridge/fixit/rows.h"
#include "health/memhealth.h"
#include "jobs/tasks.h"
#include "repair/repair_outcome.h"
#include "shell/shell.h"

namespace kes::ui::bridge::fixit {

// The memory-health reading is not repeated within this many seconds of the last one that arrived.
inline constexpr double kMemoryCheckSeconds = 1800.0;

struct FixitPageState {
    std::chrono::nanoseconds created{}; // the clock's monotonic time when the state was made
    std::shared_ptr<shell::Shell> shell;
    std::shared_ptr<kes::bridge::fixit::FixitProvider> provider;
    FixitCell cell;
};

// Makes the page's state, answers FixitBridge's callbacks, registers the language and page-shown
// hooks and fills the page once. The state lives as long as the program.
void install(const std::shared_ptr<shell::Shell>& shell,
             std::shared_ptr<kes::bridge::fixit::FixitProvider> provider);
// The state install made; none before.
std::shared_ptr<FixitPageState> current();

void refresh_page(FixitPageState& state);

void on_run_tool(std::string_view id);
void on_confirm_answer(const std::string& answer, std::size_t row);
void start_tool(const std::shared_ptr<FixitPageState>& state, std::size_t row);
void on_copy_details();
void on_language_changed();
// The page-shown hook: reads the Recycle Bin every time, the memory health at most every 1800 s.
void start_memory_health_check();
void spawn_recycle_bin_info(FixitPageState& state);

void on_tool_progress(std::size_t row, std::uint32_t n, const std::string& text);
void on_tool_finished(jobs::JobOutcome<repair::RepairOutcome> outcome, std::size_t row);
void finish_tool(FixitPageState& state, std::size_t row, const RestartPrompt& prompt);
void on_recycle_bin_info(jobs::JobOutcome<std::optional<repair::RecycleBinInfo>> outcome);
void on_memory_health(jobs::JobOutcome<health::memhealth::MemoryHealth> outcome);

} // namespace kes::ui::bridge::fixit

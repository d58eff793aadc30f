#pragma once
// The Fix-it tools and their rows: the eight tools' texts and flags, what the page's bridge knows of
// each tool and of the Recycle Bin, and the rows of the two lists built from that, in the user's
// language. Also the Recycle Bin question and the restart advice after a finished repair.

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QList>

#include "fixit_bridge_global.h"
#include "health/memhealth.h"
#include "i18n/msg.h"
#include "repair/repair_actions.h"
#include "repair/repair_outcome.h"

namespace kes::ui::bridge::fixit {

enum class ConfirmKind { None, Text, RecycleBin };

struct FixToolDef {
    std::string_view id;
    std::string_view title;
    std::string_view description;
    std::string_view action;
    ConfirmKind confirm = ConfirmKind::None;
    std::string_view question; // the fixed question of ConfirmKind::Text
    bool needs_admin = false;
    bool shows_percent = false;
    bool cant_undo = false;
    bool quick = false;
};

// The tools in the order of their cards.
extern const std::array<FixToolDef, 8> kTools;

struct FixToolEntry {
    const FixToolDef* tool = nullptr;
    std::optional<i18n::Msg> status; // the running tool's line: "Starting…", then each step's text
    std::optional<repair::RepairOutcome> result;
    // The bar's fraction, 0 to 1, held as the row holds it (FixToolRowData's float is a double), so a
    // percentage reaches the page as p / 100 and not as a widened 32-bit value.
    double progress = 0.0;
    bool running = false;
    bool indeterminate = false; // running without a percentage above 0 yet
    bool failed = false;        // the last run ended with a job error
};

enum class BinState { NotLoaded, Unavailable, Known };

// The page's state that its handlers change, on the UI thread only.
struct FixitCell {
    std::optional<std::size_t> running_tool;
    std::optional<double> last_memory_check; // seconds after the page state was made
    BinState bin_state = BinState::NotLoaded;
    repair::RecycleBinInfo bin;
    std::vector<FixToolEntry> rows;
    std::optional<health::memhealth::MemoryHealth> memory_health;
    bool elevated = false;
    bool bin_job_running = false;
    bool memory_job_running = false;
    bool copied = false;
};

// A cell with one idle row per tool.
FixitCell new_cell(bool elevated);
// The row of the tool with exactly this id.
std::optional<std::size_t> find_tool(const FixitCell& cell, std::string_view id);

// The rows of one list (quick fixes or deeper repairs), in tool order.
QList<globals::FixToolRowData> tool_rows(const FixitCell& cell, bool quick, i18n::Lang lang);

// The question before emptying the Recycle Bin: with its count and size when known to hold items,
// else about "everything".
i18n::Msg recycle_bin_confirm_text(const FixitCell& cell, i18n::Lang lang);

struct RestartPrompt {
    std::optional<std::string> text;
    bool is_bin = false;
};

// Stores a finished run's result on its row and ends the run; the restart advice only after the
// system-file repair and the internet reset when their result asks for a restart.
RestartPrompt restart_prompt_text(FixitCell& cell, std::size_t row, repair::RepairOutcome result,
                                  i18n::Lang lang);

// What a run whose job failed shows: the failure message, with the error as its one detail line.
repair::RepairOutcome failure_result(std::string error);

// Replaces the rows that differ while the count stays; otherwise the whole list, with a reset.
void sync_rows(globals::RowModel<globals::FixToolRowData>& model, const QList<globals::FixToolRowData>& rows);

} // namespace kes::ui::bridge::fixit

/*
 * Builds the core context for a data folder and keeps one process-wide mutex per folder, so
 * contexts made separately for the same folder serialize their undo-log work. Settings come from
 * the context's own source when it has one, and are otherwise loaded from the folder again on each
 * call.
 */
#include "ctx.h"

#include <map>

#include "base/settings.h"
#include "base/unicode.h"
#include "base/utf.h"

namespace kes {

History::History(std::string data_dir, std::shared_ptr<FileSystem> fs, std::shared_ptr<Clock> clock,
                 std::shared_ptr<Ids> ids, std::shared_ptr<std::mutex> folder_lock)
    : data_dir_(std::move(data_dir)), fs_(std::move(fs)), clock_(std::move(clock)), ids_(std::move(ids)),
      folder_lock_(std::move(folder_lock)) {}

std::shared_ptr<std::mutex> folder_lock_for(std::string_view data_dir) {
    static std::mutex map_mutex;
    static std::map<std::string, std::shared_ptr<std::mutex>> locks; // entries live as long as the process
    // Lower-casing makes "C:\Data" and "c:\data" one key, hence one mutex.
    const std::string key = base::unicode::to_lower(base::utf::to_lossy(data_dir));
    std::lock_guard lock(map_mutex);
    auto& entry = locks[key];
    if (!entry) entry = std::make_shared<std::mutex>();
    return entry;
}

Ctx Ctx::make(std::string data_dir, MachineServices services, std::shared_ptr<UiPoster> ui_poster) {
    // Copies the folder and the service pointers, because the return below moves from both.
    auto history = std::make_shared<History>(data_dir, services.fs, services.clock, services.ids,
                                             folder_lock_for(data_dir));
    return Ctx{std::move(services), std::move(data_dir), std::move(ui_poster), std::move(history), nullptr};
}

base::pyjson::JsonObject current_settings(const Ctx& ctx) {
    if (ctx.settings) return ctx.settings->entries();
    return base::settings::load(*ctx.fs, ctx.data_dir);
}

} // namespace kes

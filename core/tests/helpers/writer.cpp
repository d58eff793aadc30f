// A child program for the tests of files that several processes change at once. It repeats one read,
// change and write-back COUNT times through the program's own code and exits 0 when every one
// succeeded, else 1 with the failure on standard error.
//   history FOLDER COUNT TITLE    records COUNT undo entries titled TITLE in FOLDER's undo log
//   settings FOLDER COUNT PREFIX  sets the keys PREFIX0, PREFIX1, … in FOLDER's settings file
//   sim COUNT PREFIX              (Linux) sets the same keys in the simulated PC's "test" section

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "base/settings.h"
#include "ctx.h"
#include "i18n/msg.h"
#include "platform/process.h"
#include "undo/history.h"

#ifndef _WIN32
#include "platform/linux/sim_state.h"
#endif

namespace {

using namespace kes;

int failed(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return 1;
}

int record_entries(const std::string& folder, int count, const std::string& title) {
    auto ids = std::make_shared<RealIds>();
    History history(folder, std::make_shared<RealFs>(ids), std::make_shared<RealClock>(), ids,
                    folder_lock_for(folder));
    for (int i = 0; i < count; ++i) {
        undo::history::UndoEntrySpec entry{{}, title, "tweaks", "optimize", std::nullopt};
        if (auto id = undo::history::record(history, entry); !id)
            return failed(i18n::render(id.error(), i18n::Lang::En));
    }
    return 0;
}

int set_settings(const std::string& folder, int count, const std::string& prefix) {
    RealFs fs(std::make_shared<RealIds>());
    for (int i = 0; i < count; ++i) {
        const auto saved = base::settings::update(fs, folder, [&](base::pyjson::JsonObject& entries) {
            entries.set_bool(prefix + std::to_string(i), true);
        });
        if (!saved) return failed(saved.error().text);
    }
    return 0;
}

#ifndef _WIN32
int set_sim_keys(int count, const std::string& prefix) {
    for (int i = 0; i < count; ++i) {
        const bool saved = platform::sim::change_state([&](base::pyjson::JsonObject& state) {
            platform::sim::section(state, "test").set_bool(prefix + std::to_string(i), true);
            return true;
        });
        if (!saved) return failed("the simulated PC's state was not saved");
    }
    return 0;
}
#endif

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args = kes::platform::command_line(argc, argv);
    if (args.size() == 5 && args[1] == "history") return record_entries(args[2], std::stoi(args[3]), args[4]);
    if (args.size() == 5 && args[1] == "settings") return set_settings(args[2], std::stoi(args[3]), args[4]);
#ifndef _WIN32
    if (args.size() == 4 && args[1] == "sim") return set_sim_keys(std::stoi(args[2]), args[3]);
#endif
    return failed("usage: history FOLDER COUNT TITLE | settings FOLDER COUNT PREFIX | sim COUNT PREFIX");
}

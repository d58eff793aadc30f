#pragma once
// The window's writer of the settings file. A change is made at once in the window's copy of the
// settings; the file is changed one key at a time by a read, change and write-back under the file's
// lock, on a thread of its own, so that the UI thread never waits for another process's lock and no key
// another writer saved meanwhile is lost. A write that fails is logged and tried again, never dropped.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/pyjson.h"
#include "services.h"

namespace kes::ui::shell {

class SettingsWriter {
public:
    // Called on the UI thread after a write with what the file then holds, and this writer's changes
    // not yet written laid over it.
    using Refresh = std::function<void(pyjson::JsonObject entries)>;

    SettingsWriter(std::shared_ptr<FileSystem> fs, std::string data_dir, std::shared_ptr<UiPoster> poster,
                   Refresh refresh);
    // Tries once more to write what is still unwritten, then ends the thread.
    ~SettingsWriter();
    SettingsWriter(const SettingsWriter&) = delete;
    SettingsWriter& operator=(const SettingsWriter&) = delete;

    // Writes key = value to the file, after every change asked for before it; written, when given,
    // runs on the UI thread once it is in the file.
    void set(std::string key, pyjson::JsonValue value, std::function<void()> written = {});

private:
    struct Alive {}; // the posted refreshes hold a weak handle: none runs after the writer is gone
    struct Change {
        std::string key;
        pyjson::JsonValue value;
        std::function<void()> written;
    };

    void run(std::stop_token stop);
    // One write of every change not yet written; true when it was written.
    bool write_once();

    const std::shared_ptr<FileSystem> fs_;
    const std::string data_dir_;
    const std::shared_ptr<UiPoster> poster_;
    const Refresh refresh_;
    const std::shared_ptr<Alive> alive_ = std::make_shared<Alive>();
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::vector<Change> unwritten_; // guarded by mutex_, oldest first
    bool failing_ = false;          // guarded by mutex_
    std::jthread thread_;           // last: starts once all is set
};

} // namespace kes::ui::shell

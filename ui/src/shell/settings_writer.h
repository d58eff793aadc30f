#pragma once
// The window's writer of the settings file. A change is made at once in the window's copy of the
// settings, which every job of the window obeys; the file is changed one key at a time by a read, change
// and write-back under the file's lock, on a thread of its own, so that the UI thread never waits for
// another process's lock and no key another writer saved meanwhile is lost. A write that fails is tried
// again, never dropped, and the window is told once while the writes keep failing.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/pyjson.h"
#include "base/services.h"
#include "base/settings.h"
#include "i18n/msg.h"

namespace kes::ui::shell {

// The settings a window starts with: the file's entries, or none when the file is there but can't be
// read, and then what to tell the user once the window is up (the log has it at once). Such a file is
// left as it is: every write reads it first, so none goes through while it can't be read.
struct StartSettings {
    base::pyjson::JsonObject entries;
    std::optional<i18n::Msg> unread;
};
StartSettings read_start_settings(FileSystem& fs, std::string_view data_dir);

class SettingsWriter {
public:
    // Called on the UI thread after a write with what the file then holds, and this writer's changes
    // not yet written laid over it.
    using Refresh = std::function<void(base::pyjson::JsonObject entries)>;
    // Called on the UI thread when the writes start failing (the log has the error); not again before a
    // write succeeded.
    using Failing = std::function<void()>;

    // The longest an exit waits for the last write: one wait for another process's lock and the write.
    static constexpr std::chrono::seconds kFlushWait{3};

    SettingsWriter(std::shared_ptr<FileSystem> fs, std::string data_dir, base::pyjson::JsonObject entries,
                   std::shared_ptr<UiPoster> poster, Refresh refresh, Failing failing);
    // Tries once more to write what is still unwritten, then ends the thread.
    ~SettingsWriter();
    SettingsWriter(const SettingsWriter&) = delete;
    SettingsWriter& operator=(const SettingsWriter&) = delete;

    // Writes key = value to the file, after every change asked for before it; written, when given,
    // runs on the UI thread once it is in the file.
    void set(std::string key, base::pyjson::JsonValue value, std::function<void()> written = {});
    // The window's copy of the settings, for its jobs on any thread.
    std::shared_ptr<base::settings::Source> source() const { return copy_; }
    // Has what is still unwritten tried at once and waits for that try, kFlushWait at most; true once
    // nothing is left unwritten.
    bool flush();

private:
    struct Alive {}; // the posted calls hold a weak handle: none runs after the writer is gone
    struct Change {
        std::string key;
        base::pyjson::JsonValue value;
        std::function<void()> written;
    };
    class Copy final : public base::settings::Source {
    public:
        explicit Copy(base::pyjson::JsonObject entries) : entries_(std::move(entries)) {}
        base::pyjson::JsonObject entries() override;
        void set(std::string_view key, const base::pyjson::JsonValue& value);
        void replace(base::pyjson::JsonObject entries);

    private:
        std::mutex mutex_;
        base::pyjson::JsonObject entries_; // guarded by mutex_
    };

    void run(std::stop_token stop);
    // One write of every change not yet written; true when it was written.
    bool write_once();

    const std::shared_ptr<FileSystem> fs_;
    const std::string data_dir_;
    const std::shared_ptr<Copy> copy_;
    const std::shared_ptr<UiPoster> poster_;
    const Refresh refresh_;
    const Failing failing_call_;
    const std::shared_ptr<Alive> alive_ = std::make_shared<Alive>();
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::condition_variable tried_;
    std::vector<Change> unwritten_;   // guarded by mutex_, oldest first
    bool failing_ = false;            // guarded by mutex_
    std::uint64_t flushes_asked_ = 0; // guarded by mutex_
    std::uint64_t flushes_tried_ = 0; // guarded by mutex_: the asks a finished try started after
    std::jthread thread_;             // last: starts once all is set
};

} // namespace kes::ui::shell

#pragma once
// The core context: the data folder and the services every core operation reaches the machine
// through, plus the undo-log store of that folder.

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "base/pyjson.h"
#include "base/services.h"

namespace kes {

namespace base::settings {
class Source;
}

// What the Home page tells once about the undo log.
struct UndoLogNotice {
    // ReadFailed: busy or unreadable; NoSpace: the data folder's drive is full; InTheWay: something that
    // is no file of ours stands in the log's or its lock file's way (at its place, or a link on the way
    // to it); ReadDenied, WriteDenied: this program may not read the file, or not write it or its folder.
    enum class Kind { None, ReadFailed, NoSpace, InTheWay, SetAside, ReadDenied, WriteDenied };
    Kind kind = Kind::None;
    // SetAside: the damaged log's new name; InTheWay: the path of what is in the way; ReadDenied,
    // WriteDenied: the file refused
    std::string file;
    std::string folder; // SetAside, NoSpace: the data folder
};

// The undo-log store of one data folder. Its operations belong to the undo log; here it only holds
// what they share.
class History {
public:
    struct State {
        UndoLogNotice notice;
        std::set<std::string> recorded; // canonical texts of the operations this process recorded
        bool temps_swept = false;       // stale temporary files of the log removed
    };

    History(std::string data_dir, std::shared_ptr<FileSystem> fs, std::shared_ptr<Clock> clock,
            std::shared_ptr<Ids> ids, std::shared_ptr<std::mutex> folder_lock);

    const std::string& data_dir() const { return data_dir_; }
    FileSystem& fs() const { return *fs_; }
    Clock& clock() const { return *clock_; }
    Ids& ids() const { return *ids_; }
    // Guards nothing itself: held around each read, change and write-back of the folder's undo log.
    std::mutex& folder_lock() const { return *folder_lock_; }
    // Taken after the folder lock, never before it.
    std::mutex& state_mutex() { return state_mutex_; }
    State& state() { return state_; }

private:
    std::string data_dir_;
    std::shared_ptr<FileSystem> fs_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<Ids> ids_;
    std::shared_ptr<std::mutex> folder_lock_;
    std::mutex state_mutex_;
    State state_; // guarded by state_mutex_
};

struct Ctx : MachineServices {
    std::string data_dir;
    std::shared_ptr<UiPoster> ui_poster;
    std::shared_ptr<History> history;
    // The settings a window's jobs obey, its own copy; none outside a window, where the file is read.
    std::shared_ptr<base::settings::Source> settings;

    // Shares the process-wide lock of the data folder with every other context of the same folder
    // (compared after full lower-casing) and creates the folder's History.
    static Ctx make(std::string data_dir, MachineServices services, std::shared_ptr<UiPoster> ui_poster);
};

// The settings the context's jobs obey: the window's own copy, else what the file holds now (none for a
// file that can't be read).
base::pyjson::JsonObject current_settings(const Ctx& ctx);

// The process-wide lock of a data folder.
std::shared_ptr<std::mutex> folder_lock_for(std::string_view data_dir);

} // namespace kes

#pragma once
// One running copy per signed-in user: the single-instance mutex, and the hand-over to the copy that
// already runs. The program's start-up calls claim_or_activate once; a shell finds the other copy's
// window with search_windows (or its own EnumWindows over find_window_cb) and brings it to the front.
//
//   system::instance::StartupHost host;            // the shell's window search and activation
//   if (system::instance::claim_or_activate(args, host) == system::instance::Start::AnotherCopy) return 0;

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/services.h"

namespace kes::system::instance {

inline constexpr std::string_view kMutexName = "Local\\Kestrune.SingleInstance";
inline constexpr std::string_view kRelaunchedArg = "--relaunched";
inline constexpr std::string_view kWindowTitle = "Kestrune";
inline constexpr std::string_view kWindowClass = "Kestrune.Window";
inline constexpr auto kRelaunchWait = std::chrono::seconds(10);

// What acquire answers, as the small integers the log and the driver show.
enum class Claim : std::uint8_t {
    Owned = 0,        // this copy now owns the mutex
    Held = 1,         // another copy holds it
    AccessDenied = 2, // access was denied until the deadline
    Failed = 3,       // any other failure
};

// A handle of the platform's named mutex (a HANDLE, or a lock file's descriptor on Linux).
using MutexHandle = std::uintptr_t;

// The named mutex of the platform, as acquire needs it.
class NamedMutexes {
public:
    virtual ~NamedMutexes() = default;
    struct Created {
        MutexHandle handle = 0;
        bool existed = false; // another copy created it and may own it
    };
    // Creates or opens the mutex, asking to own it. The error keeps the Windows code (5: access denied).
    virtual Result<Created> create_owned(std::string_view name) = 0;
    // Waits up to the milliseconds for ownership; true when this copy now owns it (abandoned included).
    virtual bool wait(MutexHandle handle, std::uint32_t milliseconds) = 0;
    virtual void close(MutexHandle handle) = 0;
};

// CreateMutexW on Windows; on Linux a lock file in the user's runtime folder ($XDG_RUNTIME_DIR),
// held until the process ends.
std::shared_ptr<NamedMutexes> make_platform_mutexes();

// Tries to own the named mutex, waiting up to wait for a copy that holds it; access denied is tried
// again every 200 ms until the deadline. An owned mutex is kept for the rest of the process.
Claim acquire(std::string_view name, std::chrono::milliseconds wait);
Claim acquire(NamedMutexes& mutexes, Clock& clock, std::string_view name, std::chrono::milliseconds wait);

// A top-level window (an HWND on Windows).
using WindowHandle = std::uintptr_t;

struct Candidate {
    WindowHandle window = 0;
    bool visible = false;
    friend bool operator==(const Candidate&, const Candidate&) = default;
};

// Filled by the shell's window search, read and extended by find_window_cb.
struct WindowSearch {
    std::string title = std::string(kWindowTitle);
    std::string program_name; // this program's file name in lower case; empty: no name test
    std::uint32_t pid = 0;    // this process, whose own windows never count
    std::vector<Candidate> candidates;
};

// What find_window_cb reads of a window and its process.
class WindowProbe {
public:
    virtual ~WindowProbe() = default;
    virtual std::string title(WindowHandle window) = 0;      // up to 512 units
    virtual std::string class_name(WindowHandle window) = 0; // up to 512 units
    virtual std::uint32_t owner_pid(WindowHandle window) = 0;
    // The image path of the process; none when it can't be opened or read.
    virtual std::optional<std::string> image_path(std::uint32_t pid) = 0;
    virtual bool visible(WindowHandle window) = 0;
};

std::shared_ptr<WindowProbe> make_platform_window_probe();

// The EnumWindows callback: adds the window when it may be the other copy's main window; false stops
// the enumeration (at the first visible candidate). Never throws.
bool find_window_cb(WindowHandle window, WindowSearch& search);
bool find_window_cb(WindowProbe& probe, WindowHandle window, WindowSearch& search);

// A search record for this process: its id and its program's file name in lower case.
WindowSearch search_for_this_process();
// Runs find_window_cb over every top-level window (EnumWindows); nothing on Linux.
void search_windows(WindowSearch& search);
// The first visible candidate, else the first one.
std::optional<WindowHandle> best_candidate(const WindowSearch& search);

// The start-up's view of the shell: the mutex claim, the window search and the activation.
class StartupHost {
public:
    virtual ~StartupHost() = default;
    virtual Claim claim(std::string_view name, std::chrono::milliseconds wait) { return acquire(name, wait); }
    virtual std::optional<WindowHandle> find_window() = 0;
    // Brings the window to the front; false when that failed.
    virtual bool activate(WindowHandle window) = 0;
};

enum class Start { Continue, AnotherCopy };

// Claims the mutex, waiting 10 seconds when args (after the program name) hold "--relaunched". When
// another copy runs it is brought to the front and the caller exits with code 0; every other failure
// lets the start go on.
Start claim_or_activate(const std::vector<std::string>& args, StartupHost& host);

} // namespace kes::system::instance

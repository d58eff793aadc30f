#include "instance.h"

#include <algorithm>
#include <mutex>

#include "base/file_system.h"
#include "base/logging.h"
#include "base/paths.h"
#include "base/unicode.h"
#include "platform/process.h"

namespace kes::system::instance {

namespace {

constexpr std::string_view kTarget = "kes_core::instance";
constexpr std::uint32_t kAccessDenied = 5;
constexpr auto kDeniedRetry = std::chrono::milliseconds(200);
// One less than INFINITE, so that a long wait never means "for ever".
constexpr std::int64_t kLongestWait = 4'294'967'294;

// The owned mutex; never released or closed, so the mutex is freed when the process ends.
std::mutex slot_mutex;
std::optional<MutexHandle> slot;

void keep(MutexHandle handle) {
    std::lock_guard lock(slot_mutex);
    slot = handle;
}

Claim attempt(NamedMutexes& mutexes, std::string_view name, std::chrono::nanoseconds remaining) {
    const auto created = mutexes.create_owned(name);
    if (!created) return created.error().code == kAccessDenied ? Claim::AccessDenied : Claim::Failed;
    bool owned = !created->existed;
    if (!owned) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(remaining).count();
        owned =
            ms > 0 && mutexes.wait(created->handle, static_cast<std::uint32_t>(std::min(ms, kLongestWait)));
    }
    if (!owned) {
        mutexes.close(created->handle);
        return Claim::Held;
    }
    keep(created->handle);
    return Claim::Owned;
}

bool wanted_class(std::string_view class_name) {
    return class_name == kWindowClass || class_name.starts_with("Qt");
}

// False when the window's process runs another program than this one.
bool same_program(WindowProbe& probe, std::uint32_t pid, const WindowSearch& search) {
    const auto path = probe.image_path(pid);
    if (!path) return true;
    const std::string name = base::paths::split_parent_name(*path).name;
    if (name.empty()) return true;
    return base::unicode::to_lower(name) == search.program_name;
}

bool consider(WindowProbe& probe, WindowHandle window, WindowSearch& search) {
    if (probe.title(window) != search.title) return true;
    if (!wanted_class(probe.class_name(window))) return true;
    const std::uint32_t pid = probe.owner_pid(window);
    if (pid == 0 || pid == search.pid) return true;
    if (!same_program(probe, pid, search)) return true;
    const bool visible = probe.visible(window);
    search.candidates.push_back({window, visible});
    return !visible;
}

bool is_relaunched(const std::vector<std::string>& args) {
    return args.size() > 1 && std::find(args.begin() + 1, args.end(), kRelaunchedArg) != args.end();
}

void hand_over(StartupHost& host, bool relaunched) {
    const auto window = host.find_window();
    base::logging::info(kTarget, "Another copy is already open{}; {}.",
                        relaunched ? " (still open after the relaunch wait)" : "",
                        window ? "bringing it to the front" : "its window wasn't found");
    if (window) host.activate(*window);
}

} // namespace

Claim acquire(NamedMutexes& mutexes, Clock& clock, std::string_view name, std::chrono::milliseconds wait) {
    const auto deadline = clock.monotonic_now() + wait;
    for (;;) {
        const auto remaining = std::max(deadline - clock.monotonic_now(), std::chrono::nanoseconds(0));
        const Claim claim = attempt(mutexes, name, remaining);
        if (claim != Claim::AccessDenied) return claim;
        if (clock.monotonic_now() >= deadline) return claim;
        clock.sleep(kDeniedRetry);
    }
}

Claim acquire(std::string_view name, std::chrono::milliseconds wait) {
    RealClock clock;
    return acquire(*make_platform_mutexes(), clock, name, wait);
}

bool find_window_cb(WindowProbe& probe, WindowHandle window, WindowSearch& search) {
    try {
        return consider(probe, window, search);
    } catch (...) {
        return true;
    }
}

bool find_window_cb(WindowHandle window, WindowSearch& search) {
    try {
        static const std::shared_ptr<WindowProbe> probe = make_platform_window_probe();
        return find_window_cb(*probe, window, search);
    } catch (...) {
        return true;
    }
}

WindowSearch search_for_this_process() {
    WindowSearch search;
    search.pid = platform::process_id();
    if (const auto own = platform::own_program_path())
        search.program_name = base::unicode::to_lower(base::paths::split_parent_name(*own).name);
    return search;
}

std::optional<WindowHandle> best_candidate(const WindowSearch& search) {
    if (search.candidates.empty()) return std::nullopt;
    const auto visible = std::find_if(search.candidates.begin(), search.candidates.end(),
                                      [](const Candidate& c) { return c.visible; });
    return visible != search.candidates.end() ? visible->window : search.candidates.front().window;
}

Start claim_or_activate(const std::vector<std::string>& args, StartupHost& host) {
    try {
        const bool relaunched = is_relaunched(args);
        const auto wait =
            relaunched ? std::chrono::milliseconds(kRelaunchWait) : std::chrono::milliseconds(0);
        switch (host.claim(kMutexName, wait)) {
        case Claim::Owned:
            return Start::Continue;
        case Claim::Held:
        case Claim::AccessDenied:
            hand_over(host, relaunched);
            return Start::AnotherCopy;
        case Claim::Failed:
            break;
        }
        base::logging::warn(kTarget, "Single-instance mutex unavailable; starting anyway");
    } catch (...) {
        base::logging::error(kTarget, "Single-instance check failed; starting anyway");
    }
    return Start::Continue;
}

} // namespace kes::system::instance

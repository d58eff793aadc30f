// The junk clean-up's walk in measure mode over a generated tree of 200,000 files in 5,000 folders on
// the simulated PC, against `du -sb` over the same tree in the same run, the two taking turns. Prints
// both medians and the pairs' ratio; the tree is made once and removed at the end.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>
#include <unistd.h>

#include "base/ui_queue.h"
#include "cleanup/junk_walk.h"
#include "paired.h"

namespace {

namespace fs = std::filesystem;
using namespace kes;

constexpr int kTop = 50;
constexpr int kSub = 100;  // 5,000 folders
constexpr int kFiles = 40; // 200,000 files

// The one service measure_once hands to its context, the others being null: a machine without
// administrator rights or a battery.
class NotAdmin final : public Machine {
public:
    bool is_admin() override { return false; }
    bool has_battery() override { return false; }
};

// The same folder under two names: the walk is given windows_root and du is given host_root. Both
// must lead to one place, or the two sides would measure different trees.
struct Tree {
    fs::path sim_root;
    std::string windows_root;
    fs::path host_root;
};

// Built on the first call and shared afterwards. That call also sets KESTRUNE_SIM_ROOT, so it has
// to come before measure_once makes its context; main sees to that.
Tree& tree() {
    static Tree t = [] {
        Tree made;
        // The process id keeps two benchmarks running at once in separate trees.
        made.sim_root = fs::temp_directory_path() / fmt::format("kes-junk-bench-{}", ::getpid());
        ::setenv("KESTRUNE_SIM_ROOT", made.sim_root.c_str(), 1);
        made.windows_root = "C:\\Users\\User\\AppData\\Local\\Temp\\bench";
        made.host_root = made.sim_root / "C/Users/User/AppData/Local/Temp/bench";
        const auto old = fs::file_time_type::clock::now() - std::chrono::hours(48);
        const std::string payload(100, 'j');
        for (int top = 0; top < kTop; ++top) {
            for (int sub = 0; sub < kSub; ++sub) {
                const fs::path folder =
                    made.host_root / fmt::format("t{:02}", top) / fmt::format("s{:03}", sub);
                fs::create_directories(folder);
                for (int file = 0; file < kFiles; ++file) {
                    const fs::path name = folder / fmt::format("f{:02}.tmp", file);
                    std::ofstream out(name, std::ios::binary);
                    // Files 0, 10, 20 and 30 of each folder get the 100 bytes, so 20,000 files
                    // hold 2,000,000 bytes in all.
                    if (file % 10 == 0) out << payload; // most cache files here are empty
                    // Closed before the time is set, since a later flush of the payload would move
                    // the time back to the present.
                    out.close();
                    fs::last_write_time(name, old);
                }
                // Set only after the folder's files exist, because creating an entry updates the
                // folder's own time. The top folders below wait for their subfolders for the same
                // reason.
                fs::last_write_time(folder, old);
            }
            fs::last_write_time(made.host_root / fmt::format("t{:02}", top), old);
        }
        return made;
    }();
    return t;
}

cleanup::CleanupResult measure_once() {
    // Static, so the context is made once and later runs time the walk alone.
    static Ctx ctx = Ctx::make(
        "C:\\Users\\User\\AppData\\Local\\Kestrune",
        {nullptr, nullptr, nullptr, std::make_shared<NotAdmin>(), nullptr, nullptr, nullptr, nullptr},
        std::make_shared<QueuedPoster>());
    cleanup::CleanupLocation location;
    location.label = i18n::Msg::raw("bench");
    location.roots = {tree().windows_root};
    cleanup::CleanupRules rules;
    // Whole seconds since the epoch, read afresh on each call; the tree's files lie about 172,800
    // seconds behind it.
    rules.now = static_cast<double>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    return cleanup::clean_locations(ctx, {location}, {}, rules, cleanup::CleanupMode::measure(), "");
}

void du_once() {
    // Goes through the shell, so du's time includes starting a shell and a process. The output is
    // discarded.
    const std::string command = fmt::format("du -sb '{}' > /dev/null", tree().host_root.string());
    if (std::system(command.c_str()) != 0) std::fputs("du failed\n", stderr);
}

} // namespace

int main() {
    tree();
    std::uint64_t files = 0;
    kes::bench::paired("junk walk over 200,000 files",
                       {"measure mode",
                        [&] {
                            const auto result = measure_once();
                            // Keeps the count of the latest run only; a failed walk leaves 0,
                            // which the line printed at the end then shows.
                            files = result ? result->files : 0;
                        }},
                       {"du -sb", du_once}, 5);
    std::printf("files measured: %llu\n", static_cast<unsigned long long>(files));
    std::error_code ec;
    // Removes the whole simulated root, not just the bench folder. With the error code passed, a
    // failed removal doesn't throw and the exit code stays 0.
    fs::remove_all(tree().sim_root, ec);
    return 0;
}

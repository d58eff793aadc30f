// kes-sim-tool: the Windows tools of the simulated PC. The simulated system folder holds a script
// for each tool that starts this program with the tool's name and its arguments.
//   kes-sim-tool powercfg ARGS…
//   kes-sim-tool powershell -NoProfile -NonInteractive -Command SCRIPT
//   kes-sim-tool wevtutil ARGS…
//   kes-sim-tool winget ARGS…
//   kes-sim-tool dism|sfc|netsh|ipconfig|taskkill|mdsched ARGS…
//   kes-sim-tool explorer

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/sim_pc.h"
#include "platform/linux/sim_registry.h"
#include "platform/linux/sim_state.h"
#include "powercfg.h"
#include "reg/codec.h"
#include "reg/registry.h"
#include "repair_tools.h"
#include "wevtutil.h"
#include "winget.h"

namespace {

// Only the simulation can fail this way; the real tool has no words for it.
constexpr std::string_view kNotSaved = "The simulated PC's state could not be saved.\r\n";

// The pause a section's "pace_ms" asks for after a tool's output, which slows a run down to where a
// watcher can follow its progress as a user would; a second at most.
std::optional<std::chrono::milliseconds> asked_pace(const kes::base::pyjson::JsonObject& section) {
    const auto pace = kes::base::pyjson::int_as<std::int64_t>(section.find("pace_ms"));
    if (!pace || *pace <= 0) return std::nullopt;
    return std::chrono::milliseconds(std::min<std::int64_t>(*pace, 1000));
}

int run_powercfg(const std::vector<std::string>& args) {
    using namespace kes;
    sim_tool::ToolAnswer answer;
    std::optional<std::chrono::milliseconds> pace;
    const bool saved = platform::sim::change_state([&](base::pyjson::JsonObject& state) {
        base::pyjson::JsonObject& power = platform::sim::section(state, "power");
        answer = sim_tool::powercfg(power, args);
        pace = asked_pace(power);
        return answer.changed;
    });
    if (answer.changed && !saved) answer = {1, std::string(kNotSaved), false};
    std::fwrite(answer.out.data(), 1, answer.out.size(), stdout);
    std::fflush(stdout);
    if (pace) std::this_thread::sleep_for(*pace);
    return answer.exit_code;
}

bool simulated_admin() {
    bool admin = false;
    kes::platform::sim::read_state([&](const kes::base::pyjson::JsonObject& state) {
        const kes::base::pyjson::JsonObject* machine = kes::platform::sim::find_section(state, "machine");
        const kes::base::pyjson::JsonValue* is_admin = machine ? machine->find("is_admin") : nullptr;
        admin = is_admin && is_admin->as_bool() && *is_admin->as_bool();
    });
    return admin;
}

// Empties the Delivery Optimization cache, which only an administrator may do.
int delete_delivery_cache() {
    using namespace kes;
    if (!simulated_admin()) {
        std::fputs("Delete-DeliveryOptimizationCache : Access is denied.\r\n", stderr);
        return 1;
    }
    const auto windows = platform::sim::env("SystemRoot");
    const auto cache =
        windows ? platform::sim::to_host(*windows +
                                         "\\ServiceProfiles\\NetworkService\\AppData\\Local\\Microsoft\\"
                                         "Windows\\DeliveryOptimization\\Cache")
                : std::nullopt;
    std::error_code ec;
    if (cache) {
        for (std::filesystem::directory_iterator it(*cache, ec), end; !ec && it != end; it.increment(ec))
            std::filesystem::remove_all(it->path(), ec);
    }
    return 0;
}

// Get-PhysicalDisk for one disk, as the drive-health check asks it: "HealthStatus|MediaType" of the
// simulated PC's disk with that DeviceId, nothing for no such disk. Each disk is healthy unless the
// state's "disks" section names its health ({"health": {"0": "Warning"}}).
std::optional<int> answer_disk_health(const std::string& script) {
    using namespace kes;
    constexpr std::string_view kAsk = "$d = Get-PhysicalDisk | Where-Object DeviceId -eq '";
    if (!script.starts_with(kAsk)) return std::nullopt;
    const std::string digits = script.substr(kAsk.size(), script.find('\'', kAsk.size()) - kAsk.size());
    if (digits.empty() || digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const std::vector<std::string> disks = platform::sim::disk_names();
    const auto number = static_cast<std::size_t>(std::stoul(digits));
    if (number >= disks.size()) return 0;
    std::string health = "Healthy";
    platform::sim::read_state([&](const base::pyjson::JsonObject& state) {
        const base::pyjson::JsonObject* section = platform::sim::find_section(state, "disks");
        const base::pyjson::JsonValue* set = section ? section->find("health") : nullptr;
        const base::pyjson::JsonValue* value =
            set && set->as_object() ? set->as_object()->find(digits) : nullptr;
        if (value && value->as_str()) health = value->as_str()->text();
    });
    std::ifstream rotational("/sys/block/" + disks[number] + "/queue/rotational");
    std::string spinning;
    std::getline(rotational, spinning);
    const std::string line = health + "|" + (spinning == "1" ? "HDD" : "SSD") + "\r\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    return 0;
}

// Answers the scripts the core sends: the health of a physical disk, making a restore point, which
// Windows allows only to an administrator (the restore points made are kept in the state's
// "restore_points" list), and emptying the Delivery Optimization cache.
int run_powershell(const std::vector<std::string>& args) {
    using namespace kes;
    const std::string script = args.empty() ? std::string() : args.back();
    if (script == "Delete-DeliveryOptimizationCache -Force -ErrorAction Stop") return delete_delivery_cache();
    if (const auto answered = answer_disk_health(script)) return *answered;
    if (!script.starts_with("Checkpoint-Computer ")) {
        std::fprintf(stderr, "The term '%s' is not recognized as the name of a cmdlet.\r\n",
                     script.substr(0, script.find(' ')).c_str());
        return 1;
    }
    bool admin = false;
    const bool saved = platform::sim::change_state([&](base::pyjson::JsonObject& state) {
        const base::pyjson::JsonValue* is_admin = platform::sim::section(state, "machine").find("is_admin");
        admin = is_admin && is_admin->as_bool() && *is_admin->as_bool();
        if (!admin) return false;
        base::pyjson::JsonValue* points = state.find("restore_points");
        if (!points || !points->as_array())
            state.set("restore_points", base::pyjson::JsonValue(base::pyjson::JsonArray{}));
        state.find("restore_points")
            ->as_array()
            ->push_back(base::pyjson::JsonValue(base::pyjson::JsonStr(script)));
        return true;
    });
    if (!admin) {
        std::fputs("Checkpoint-Computer : This command can only be run by an administrator.\r\n", stderr);
        return 1;
    }
    if (!saved) {
        std::fwrite(kNotSaved.data(), 1, kNotSaved.size(), stderr);
        return 1;
    }
    return 0;
}

// The display language the user chose (HKCU\Control Panel\Desktop, PreferredUILanguages); without
// one, the simulated PC's own language, English.
bool portuguese_display() {
    using namespace kes;
    platform::sim::SimRegistry registry;
    const auto value = registry.read_value(reg::Hive::CurrentUser, "Control Panel\\Desktop",
                                           "PreferredUILanguages", reg::RegView::Bits64);
    if (!value || !*value) return false;
    const base::pyjson::JsonValue languages = reg::codec::decode(**value);
    const base::pyjson::JsonArray* list = languages.as_array();
    const base::pyjson::JsonStr* first = list && !list->empty() ? (*list)[0].as_str() : nullptr;
    return first && first->text().starts_with("pt");
}

// Reads the "event_log" section; a simulated PC seeded before it existed has an empty System log.
int run_wevtutil(const std::vector<std::string>& args) {
    using namespace kes;
    base::pyjson::JsonObject event_log;
    platform::sim::read_state([&](const base::pyjson::JsonObject& state) {
        const base::pyjson::JsonObject* found = platform::sim::find_section(state, "event_log");
        event_log = found ? *found : platform::sim::default_section("event_log");
    });
    const auto now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    const sim_tool::ToolAnswer answer = sim_tool::wevtutil(event_log, args, now);
    std::fwrite(answer.out.data(), 1, answer.out.size(), answer.exit_code == 0 ? stdout : stderr);
    std::fflush(stdout);
    platform::sim::note_exit_code(static_cast<std::uint32_t>(answer.exit_code));
    return answer.exit_code & 0xFF;
}

// An install or update takes a moment before it changes anything, as the real one downloads first.
int run_winget(const std::vector<std::string>& args) {
    using namespace kes;
    const bool portuguese = portuguese_display();
    bool hangs = false;
    platform::sim::read_state([&](const base::pyjson::JsonObject& state) {
        const base::pyjson::JsonObject* apps = platform::sim::find_section(state, "apps");
        hangs = apps && sim_tool::winget_hangs(*apps, args);
    });
    // Outside the state's lock: only the caller's time limit ends it.
    while (hangs)
        std::this_thread::sleep_for(std::chrono::hours(1));
    if (sim_tool::winget_changes(args)) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sim_tool::WingetAnswer answer;
    const bool saved = platform::sim::change_state([&](base::pyjson::JsonObject& state) {
        if (!platform::sim::find_section(state, "apps")) {
            state.set("apps", base::pyjson::JsonValue(platform::sim::default_section("apps")));
        }
        answer = sim_tool::winget(platform::sim::section(state, "apps"), portuguese, args);
        return answer.changed;
    });
    if (answer.changed && !saved) answer = {1, std::string(kNotSaved), false};
    std::fwrite(answer.out.data(), 1, answer.out.size(), stdout);
    std::fflush(stdout);
    platform::sim::note_exit_code(answer.exit_code);
    return static_cast<int>(answer.exit_code & 0xFF);
}

std::filesystem::path explorer_pid_file() {
    return kes::platform::sim::root() / "explorer.pid";
}

int running_explorer() {
    std::ifstream in(explorer_pid_file());
    int pid = 0;
    if (!(in >> pid) || pid <= 0 || ::kill(pid, 0) != 0) return 0;
    return pid;
}

// The pause after each piece of a repair program's output: half a millisecond, or the pace asked.
std::chrono::microseconds repair_pace(const kes::base::pyjson::JsonObject& section) {
    const auto pace = asked_pace(section);
    return pace ? std::chrono::microseconds(*pace) : std::chrono::microseconds(500);
}

// The repair programs; taskkill ends the simulated File Explorer. Output is drawn a piece at a time,
// as the real tools redraw their progress.
int run_repair_tool(const std::string& tool, const std::vector<std::string>& args) {
    using namespace kes;
    base::pyjson::JsonObject section;
    platform::sim::read_state([&](const base::pyjson::JsonObject& state) {
        if (const auto* found = platform::sim::find_section(state, "repair_tools")) section = *found;
    });
    const int explorer = tool == "taskkill" ? running_explorer() : 0;
    const sim_tool::RepairAnswer answer =
        sim_tool::repair_tool(section, portuguese_display(), tool, args, explorer);
    for (const std::string& chunk : answer.chunks) {
        std::fwrite(chunk.data(), 1, chunk.size(), stdout);
        std::fflush(stdout);
        std::this_thread::sleep_for(repair_pace(section));
    }
    if (tool == "taskkill" && answer.exit_code == 0 && explorer > 0) {
        ::kill(explorer, SIGTERM);
        std::error_code ec;
        std::filesystem::remove(explorer_pid_file(), ec);
    }
    platform::sim::note_exit_code(answer.exit_code);
    return static_cast<int>(answer.exit_code & 0xFF);
}

// The simulated File Explorer: notes its process id and runs until it is ended, another copy takes
// its place or the simulated PC goes away (tests throw theirs away), at most an hour.
int run_explorer() {
    const std::filesystem::path file = explorer_pid_file();
    if (running_explorer() != 0) return 0; // one File Explorer, as the real one hands over to the first
    {
        std::ofstream out(file, std::ios::trunc);
        out << ::getpid() << '\n';
        if (!out.flush()) return 1;
    }
    for (int i = 0; i < 18000; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::ifstream in(file);
        int pid = 0;
        if (!(in >> pid) || pid != ::getpid()) return 0;
    }
    std::error_code ec;
    std::filesystem::remove(file, ec);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "powercfg") return run_powercfg({args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "powershell") return run_powershell({args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "wevtutil") return run_wevtutil({args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "winget") return run_winget({args.begin() + 1, args.end()});
    if (!args.empty() && kes::sim_tool::is_repair_tool(args[0])) {
        return run_repair_tool(args[0], {args.begin() + 1, args.end()});
    }
    if (!args.empty() && args[0] == "explorer") return run_explorer();
    std::fputs("usage: kes-sim-tool "
               "powercfg|powershell|wevtutil|winget|dism|sfc|netsh|ipconfig|taskkill|mdsched|explorer "
               "ARGS…\n",
               stderr);
    return 2;
}

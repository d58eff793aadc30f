// kes-sim-tool: the Windows tools of the simulated PC. The simulated system folder holds a script
// for each tool that starts this program with the tool's name and its arguments.
//   kes-sim-tool powercfg ARGS…

#include <cstdio>
#include <string>
#include <vector>

#include "platform/linux/sim_state.h"
#include "powercfg.h"

namespace {

// Only the simulation can fail this way; the real tool has no words for it.
constexpr std::string_view kNotSaved = "The simulated PC's state could not be saved.\r\n";

int run_powercfg(const std::vector<std::string>& args) {
    using namespace kes;
    sim_tool::ToolAnswer answer;
    const bool saved = platform::sim::change_state([&](pyjson::JsonObject& state) {
        answer = sim_tool::powercfg(platform::sim::section(state, "power"), args);
        return answer.changed;
    });
    if (answer.changed && !saved) answer = {1, std::string(kNotSaved), false};
    std::fwrite(answer.out.data(), 1, answer.out.size(), stdout);
    return answer.exit_code;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "powercfg") return run_powercfg({args.begin() + 1, args.end()});
    std::fputs("usage: kes-sim-tool powercfg ARGS…\n", stderr);
    return 2;
}

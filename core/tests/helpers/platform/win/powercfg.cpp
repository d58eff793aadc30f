// A stand-in powercfg.exe for the power tests under Wine, which has no such tool: the simulated PC's
// powercfg over the file "powercfg.json" beside this program (the "power" section of a simulated PC).

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/pyjson.h"
#include "powercfg.h"

namespace {

std::filesystem::path state_file() {
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    return std::filesystem::path(std::wstring(self, length)).replace_extension(".json");
}

kes::base::pyjson::JsonObject read_section(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    auto value = kes::base::pyjson::loads(bytes.str());
    if (!value || !value->as_object()) return {};
    return *value->as_object();
}

bool write_section(const std::filesystem::path& file, const kes::base::pyjson::JsonObject& section) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << kes::base::pyjson::dumps(kes::base::pyjson::JsonValue(section),
                                    kes::base::pyjson::SETTINGS_OPTIONS);
    return static_cast<bool>(out.flush());
}

} // namespace

int main(int argc, char** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    const std::filesystem::path file = state_file();
    kes::base::pyjson::JsonObject section = read_section(file);
    const kes::sim_tool::ToolAnswer answer =
        kes::sim_tool::powercfg(section, std::vector<std::string>(argv + 1, argv + argc));
    if (answer.changed && !write_section(file, section)) return 90;
    std::fwrite(answer.out.data(), 1, answer.out.size(), stdout);
    return answer.exit_code;
}

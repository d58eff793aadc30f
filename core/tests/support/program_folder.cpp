/*
 * Supplies the environment lookup and the file writer that ProgramFolderTest offers its tests.
 */
#include "support/program_folder.h"

#include "platform/files.h"

namespace kes::testing {

startup::EnvLookup lookup_in(const Env& env) {
    // Holds env by reference: later changes show up, and env must outlive the lookup.
    return [&env](std::string_view name) -> std::optional<std::string> {
        const auto found = env.find(std::string(name));
        if (found == env.end()) return std::nullopt;
        return found->second;
    };
}

void ProgramFolderTest::make_file(const std::string& relative, std::string_view bytes) {
    const std::string path = temp.file(relative);
    // Everything before the last backslash is the folder to make.
    ASSERT_TRUE(platform::create_dir_all(path.substr(0, path.rfind('\\'))));
    auto file = platform::open_link_itself(path, platform::OpenFor::Write);
    ASSERT_TRUE(file) << path;
    ASSERT_TRUE(file->write_all(bytes));
}

} // namespace kes::testing

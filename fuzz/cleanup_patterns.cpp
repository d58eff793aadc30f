// Name patterns and the SteamPath checks on any text: the registry value is outside input.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cleanup/catalogue.h"
#include "cleanup/patterns.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Any folder the checks open lies in a simulated PC of its own.
    ::setenv("KESTRUNE_SIM_ROOT", "/tmp/kes-fuzz-cleanup", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kes;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = text.find('\0');
    const std::string pattern = text.substr(0, cut);
    const std::string name = cut == std::string::npos ? std::string() : text.substr(cut + 1);
    (void)cleanup::name_matches(pattern, name);
    if (pattern.find('*') == std::string::npos && !cleanup::name_matches(pattern, pattern)) std::abort();
    if (!cleanup::name_matches("*", name)) std::abort();
    cleanup::CleanupFolders folders;
    folders.windows = "C:\\Windows";
    folders.program_data = "C:\\ProgramData";
    folders.program_files = {"C:\\Program Files"};
    folders.profile = "C:\\Users\\User";
    std::string folder;
    (void)cleanup::steam_folder_refusal(pattern, folders, folder);
    return 0;
}

// The undo-log reader on any bytes of "changes.json": the entries it reads, pending or not.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "ctx.h"
#include "memory_fs.h"
#include "support/fakes.h"
#include "undo/history.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kes;
    const std::string folder = "C:\\Users\\Fuzz\\AppData\\Local\\Kestrune";
    auto fs = std::make_shared<fuzz::MemoryFs>();
    // The key must be built from the same folder that History gets, since MemoryFs matches paths
    // exactly; with another spelling the input would not be found.
    fs->files[folder + "\\changes.json"] = std::string(reinterpret_cast<const char*>(data), size);
    History history(folder, fs, std::make_shared<testing::FakeClock>(),
                    std::make_shared<testing::CountingIds>(), std::make_shared<std::mutex>());
    const auto pending = undo::history::pending_entries(history, std::nullopt, std::nullopt);
    // A log that cannot be read is an expected result for arbitrary bytes, so the run ends
    // normally instead of aborting.
    if (!pending) return 0;
    for (const auto& entry : *pending)
        (void)undo::history::entry_source(entry);
    return 0;
}

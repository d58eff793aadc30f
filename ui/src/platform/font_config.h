#pragma once
// The desktop's font configuration, read on a thread of its own while the window is being made. The
// toolkit reads it at its first use of a font, at a cost the first frame waits for; read ahead, it is
// there when the toolkit asks. The same thread answers whether some families are installed, from the
// configuration alone: the toolkit's own answer first fills its whole font database. The configuration
// it reads lists the stand-in icon font without its compressed forms. Once the application object is
// made, the thread can also fill the toolkit's font database, which lists every installed font.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace kes::ui::platform {

class FontConfigReader {
public:
    // Starts reading, and looking up each of the families.
    explicit FontConfigReader(std::vector<std::string> families);
    FontConfigReader(const FontConfigReader&) = delete;
    FontConfigReader& operator=(const FontConfigReader&) = delete;
    ~FontConfigReader();

    // Hands the thread work that needs the configuration read and the application object made: it runs
    // there once the configuration is read, or here at once where there is no thread. finish() waits for
    // it. At most once.
    void then(std::function<void()> work);

    // Waits until the configuration is read and the work handed over is done. Called before the first
    // font is used, so that the toolkit never reads it a second time alongside.
    void finish();

    // Whether the family, one of those looked up, is installed; none when it was not looked up or the
    // configuration couldn't be read. Waits until the configuration is read.
    std::optional<bool> installed(std::string_view family);

    // Whether the configuration lists the stand-in icon font in its TrueType form alone, so that the
    // toolkit loads that form without the program registering it. Waits until the configuration is read.
    bool stand_in_listed();

private:
    void read();
    void run();
    // The work handed over, or none once finish() gave up waiting for it.
    std::function<void()> next_work();

    std::vector<std::string> families_;
    std::vector<std::pair<std::string, bool>> found_; // written by the thread, read after it ends
    bool stand_in_listed_ = false;                    // likewise
    std::mutex mutex_;
    std::condition_variable handed_;
    std::function<void()> work_; // guarded by mutex_, with the two flags
    bool work_handed_ = false;
    bool finishing_ = false;
    std::thread thread_;
};

} // namespace kes::ui::platform

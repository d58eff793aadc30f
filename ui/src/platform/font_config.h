#pragma once
// The desktop's font configuration, read on a thread of its own while the window is being made. The
// toolkit reads it at its first use of a font, at a cost the first frame waits for; read ahead, it is
// there when the toolkit asks.

#include <thread>

namespace kes::ui::platform {

class FontConfigReader {
public:
    // Starts reading.
    FontConfigReader();
    FontConfigReader(const FontConfigReader&) = delete;
    FontConfigReader& operator=(const FontConfigReader&) = delete;
    ~FontConfigReader();

    // Waits until the configuration is read. Called before the first font is used, so that the toolkit
    // never reads it a second time alongside.
    void finish();

private:
    std::thread thread_;
};

} // namespace kes::ui::platform

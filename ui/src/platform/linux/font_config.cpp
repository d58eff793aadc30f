#include "platform/font_config.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

#include "base/logging.h"
#include "base/thread_name.h"

namespace kes::ui::platform {

namespace {

constexpr std::string_view kTarget = "Kestrune::window";

void read_config() {
    try {
        thread_name::set("font-config");
        // A failure here is the toolkit's to meet again at its own first read.
        if (FcInit() != FcTrue) logging::warn(kTarget, "The font configuration couldn't be read ahead");
    } catch (...) {
        logging::warn(kTarget, "Reading the font configuration ahead failed");
    }
}

} // namespace

FontConfigReader::FontConfigReader() {
    try {
        thread_ = std::thread(read_config);
    } catch (const std::system_error&) {
        // No thread: the toolkit reads the configuration itself, as it would anyway.
    }
}

FontConfigReader::~FontConfigReader() {
    finish();
}

void FontConfigReader::finish() {
    if (thread_.joinable()) thread_.join();
}

} // namespace kes::ui::platform

#include "platform/font_config.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

#include "base/logging.h"
#include "base/thread_name.h"

namespace kes::ui::platform {

namespace {

constexpr std::string_view kTarget = "Kestrune::window";

// Whether any font of the family is in the configuration; fontconfig matches the name ignoring case
// and blanks, as the toolkit does.
bool family_installed(const std::string& family) {
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    bool found = false;
    if (pattern && objects &&
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()))) {
        FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
        found = fonts && fonts->nfont > 0;
        if (fonts) FcFontSetDestroy(fonts);
    }
    if (objects) FcObjectSetDestroy(objects);
    if (pattern) FcPatternDestroy(pattern);
    return found;
}

} // namespace

void FontConfigReader::read() {
    try {
        base::thread_name::set("font-config");
        // A failure here is the toolkit's to meet again at its own first read.
        if (FcInit() != FcTrue) {
            base::logging::warn(kTarget, "The font configuration couldn't be read ahead");
            return;
        }
        for (const std::string& family : families_)
            found_.emplace_back(family, family_installed(family));
    } catch (...) {
        base::logging::warn(kTarget, "Reading the font configuration ahead failed");
    }
}

FontConfigReader::FontConfigReader(std::vector<std::string> families) : families_(std::move(families)) {
    try {
        thread_ = std::thread(&FontConfigReader::read, this);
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

std::optional<bool> FontConfigReader::installed(std::string_view family) {
    finish();
    for (const auto& [name, found] : found_)
        if (name == family) return found;
    return std::nullopt;
}

} // namespace kes::ui::platform

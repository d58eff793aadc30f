#include "platform/font_config.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

#include "base/logging.h"
#include "base/thread_name.h"
#include "platform/desktop.h"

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

// The stand-in icon font's compressed forms, kept out of the configuration so that the font library
// loads the family from its TrueType file, mapped where it lies, and registering it costs nothing.
constexpr const char* kOnlyTrueTypeStandIn =
    "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\"><fontconfig>"
    "<selectfont><rejectfont><glob>*/MaterialIcons-Regular.woff*</glob></rejectfont></selectfont>"
    "</fontconfig>";

// The desktop's configuration with its fonts, made the current one; with the stand-in's TrueType file
// there, without its compressed forms. Whether they were kept out.
std::optional<bool> load_configuration() {
    FcConfig* config = FcInitLoadConfig();
    if (!config) return std::nullopt;
    const bool keep_out =
        stand_in_icon_font_file().has_value() &&
        FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kOnlyTrueTypeStandIn),
                                       FcFalse) == FcTrue;
    // Made current, the library holds a reference of its own.
    const bool made = FcConfigBuildFonts(config) == FcTrue && FcConfigSetCurrent(config) == FcTrue;
    FcConfigDestroy(config);
    if (!made) return std::nullopt;
    return keep_out;
}

} // namespace

void FontConfigReader::read() {
    try {
        base::thread_name::set("font-config");
        // A failure here is the toolkit's to meet again at its own first read.
        const auto kept_out = load_configuration();
        if (!kept_out) {
            base::logging::warn(kTarget, "The font configuration couldn't be read ahead");
            return;
        }
        stand_in_listed_ = *kept_out;
        for (const std::string& family : families_)
            found_.emplace_back(family, family_installed(family));
    } catch (...) {
        base::logging::warn(kTarget, "Reading the font configuration ahead failed");
    }
}

void FontConfigReader::run() {
    read();
    const std::function<void()> work = next_work();
    if (!work) return;
    try {
        work();
    } catch (...) {
        base::logging::warn(kTarget, "Setting up the fonts on the font thread failed");
    }
}

std::function<void()> FontConfigReader::next_work() {
    std::unique_lock lock(mutex_);
    handed_.wait(lock, [this] { return work_handed_ || finishing_; });
    return std::move(work_);
}

void FontConfigReader::then(std::function<void()> work) {
    if (!thread_.joinable()) {
        work();
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        work_ = std::move(work);
        work_handed_ = true;
    }
    handed_.notify_one();
}

FontConfigReader::FontConfigReader(std::vector<std::string> families) : families_(std::move(families)) {
    try {
        thread_ = std::thread(&FontConfigReader::run, this);
    } catch (const std::system_error&) {
        // No thread: the toolkit reads the configuration itself, as it would anyway.
    }
}

FontConfigReader::~FontConfigReader() {
    finish();
}

void FontConfigReader::finish() {
    if (!thread_.joinable()) return;
    {
        const std::lock_guard lock(mutex_);
        finishing_ = true;
    }
    handed_.notify_one();
    thread_.join();
}

bool FontConfigReader::stand_in_listed() {
    finish();
    return stand_in_listed_;
}

std::optional<bool> FontConfigReader::installed(std::string_view family) {
    finish();
    for (const auto& [name, found] : found_)
        if (name == family) return found;
    return std::nullopt;
}

} // namespace kes::ui::platform

/*
 * Provides the startup list and the switch of one entry to the page's jobs by passing both on to
 * the startup library with a stored context. Listing also adds a 32-pixel icon to each entry whose
 * program file was found.
 */
#include "bridge/startup/service.h"

#include "appicons/extract.h"
#include "startup/startup.h"
#include "startup/switch.h"

namespace kes::ui::bridge::startup {

namespace {

using kes::bridge::startup::StartupListItem;

constexpr std::uint32_t kIconPixels = 32;

class CoreStartupProvider final : public kes::bridge::startup::StartupProvider {
public:
    explicit CoreStartupProvider(Ctx ctx) : ctx_(std::move(ctx)) {}

    Result<std::vector<StartupListItem>, std::string> list_entries() override {
        std::vector<StartupListItem> items;
        for (kes::startup::StartupEntry& entry :
             kes::startup::list_entries(*ctx_.registry, kes::startup::sources())) {
            std::optional<appicons::RgbaIcon> icon;
            // An entry without a found program stays in the list, just with no icon.
            if (entry.program_found && !entry.program.empty())
                icon = appicons::extract_icon_rgba(entry.program, 0, kIconPixels);
            // The move comes last because the icon step above still reads the entry's program
            // path.
            items.push_back({std::move(entry), std::move(icon)});
        }
        return items;
    }

    // The entry is passed on by reference, so changes the switch makes to it reach the caller's
    // own object.
    kes::startup::StartupSwitchOutcome set_entry_enabled(kes::startup::StartupEntry& entry,
                                                         bool enabled) override {
        return kes::startup::set_entry_enabled(ctx_, entry, enabled);
    }

private:
    Ctx ctx_;
};

} // namespace

std::shared_ptr<kes::bridge::startup::StartupProvider> make_startup_provider(Ctx ctx) {
    return std::make_shared<CoreStartupProvider>(std::move(ctx));
}

} // namespace kes::ui::bridge::startup

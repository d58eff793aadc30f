/*
 * Serves the Fix-it page from a stored context, building a new repair actions object for each
 * request and keeping no results between calls.
 */
#include "bridge/fixit/fixit_provider.h"

namespace kes::bridge::fixit {

namespace {

class CtxFixitProvider final : public FixitProvider {
public:
    explicit CtxFixitProvider(Ctx ctx) : ctx_(std::move(ctx)) {}

    std::shared_ptr<repair::RepairActions> repair_actions() override {
        return repair::make_platform_repair_actions(ctx_.runner, ctx_.machine, ctx_.clock);
    }
    // The same query the Recycle Bin tool makes.
    std::optional<RecycleBinInfo> recycle_bin_info() override { return repair_actions()->recycle_bin_info(); }
    Result<health::memhealth::MemoryHealth, std::string> memory_health() override {
        // Only the context's runner is used, and it must not be null; a failed report reaches the
        // caller as the error string.
        return health::memhealth::report(*ctx_.runner);
    }

private:
    Ctx ctx_;
};

} // namespace

std::shared_ptr<FixitProvider> make_fixit_provider(Ctx ctx) {
    return std::make_shared<CtxFixitProvider>(std::move(ctx));
}

} // namespace kes::bridge::fixit

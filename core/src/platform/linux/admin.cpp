#include "system/admin.h"

#include "base/logging.h"
#include "platform/process.h"

namespace kes::system::admin {

namespace {

constexpr std::intptr_t kNoAssociation = 31; // SE_ERR_NOASSOC

class SimAccountProbe final : public AccountProbe {
public:
    bool token_elevated() override { return platform::is_user_an_admin_cached(); }
    std::optional<std::string> token_user_sid() override { return std::nullopt; }
    std::optional<std::string> shell_user_sid() override { return std::nullopt; }
    std::optional<std::string> session_account() override { return std::nullopt; }
    std::optional<std::string> account_of(const std::string&) override { return std::nullopt; }
};

} // namespace

std::intptr_t shell_execute(std::string_view verb, std::string_view file, std::optional<std::string_view>,
                            std::optional<std::string_view>) {
    base::logging::warn("kes_core::system::admin",
                        "Starting \"{}\" with the verb \"{}\" is not supported here", file, verb);
    return kNoAssociation;
}

std::shared_ptr<AccountProbe> make_platform_account_probe() {
    return std::make_shared<SimAccountProbe>();
}

} // namespace kes::system::admin

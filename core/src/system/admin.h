#pragma once
// Restarting the program as administrator, and whether it runs elevated under an account other than
// the signed-in user's.
//
//   if (system::admin::relaunch_elevated()) quit();   // the elevated copy was started
//   const bool other_user = system::admin::is_elevated_as_other_user();

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kes::system::admin {

// ShellExecuteW with no owner window and SW_SHOWNORMAL; the value it returns, success above 32. On
// Linux nothing is started: it logs that this is not supported here and answers SE_ERR_NOASSOC (31).
std::intptr_t shell_execute(std::string_view verb, std::string_view file,
                            std::optional<std::string_view> params, std::optional<std::string_view> cwd);

inline constexpr std::intptr_t kShellExecuteSuccessAbove = 32;

// What relaunch_elevated uses; process_relaunch_ops gives this process's own.
struct RelaunchOps {
    std::function<Result<std::string>()> own_program;
    std::function<std::string()> system32;
    std::function<void(bool on)> set_kill_on_close;
    std::function<std::intptr_t(std::string_view verb, std::string_view file,
                                std::optional<std::string_view> params, std::optional<std::string_view> cwd)>
        shell_execute;
};

RelaunchOps process_relaunch_ops();

// Starts this program again through "runas" with "--relaunched", kill-on-close switched off so the
// new copy survives this one's end; true when it was started (ending this copy is the caller's
// business). A declined prompt switches kill-on-close on again and gives false.
bool relaunch_elevated();
bool relaunch_elevated(const RelaunchOps& ops);

// What the elevation test reads of this process and the signed-in session. SIDs as text.
class AccountProbe {
public:
    virtual ~AccountProbe() = default;
    virtual bool token_elevated() = 0;
    virtual std::optional<std::string> token_user_sid() = 0;
    // The token user of the desktop shell's process; none without a shell window or when unreadable.
    virtual std::optional<std::string> shell_user_sid() = 0;
    // The signed-in account as "domain\user" or "user"; none when the user name is empty.
    virtual std::optional<std::string> session_account() = 0;
    // The account of the SID, written the same way.
    virtual std::optional<std::string> account_of(const std::string& sid) = 0;
};

// The process token and the session on Windows. On Linux the simulated PC's administrator flag
// stands for elevation; it has no accounts, so the program always runs as the signed-in user.
std::shared_ptr<AccountProbe> make_platform_account_probe();

// False whenever a piece of information is missing.
bool is_elevated_as_other_user();
bool is_elevated_as_other_user(AccountProbe& probe);

} // namespace kes::system::admin

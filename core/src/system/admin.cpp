#include "system/admin.h"

#include "base/logging.h"
#include "base/paths.h"
#include "base/unicode.h"
#include "instance.h"
#include "platform/process.h"
#include "system/job.h"
#include "system/proc.h"

namespace kes::system::admin {

namespace {

constexpr std::string_view kTarget = "kes_core::system::admin";

std::string ascii_upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

bool decide(AccountProbe& probe) {
    if (!probe.token_elevated()) return false;
    const auto own_sid = probe.token_user_sid();
    if (!own_sid) return false;
    if (const auto shell_sid = probe.shell_user_sid())
        return ascii_upper(*own_sid) != ascii_upper(*shell_sid);
    const auto signed_in = probe.session_account();
    const auto running_as = probe.account_of(*own_sid);
    if (!signed_in || !running_as) return false;
    return base::unicode::to_lower(*signed_in) != base::unicode::to_lower(*running_as);
}

} // namespace

RelaunchOps process_relaunch_ops() {
    return {platform::own_program_path, [] { return proc::system32_dir_cached(); }, job::set_kill_on_close,
            shell_execute};
}

bool relaunch_elevated(const RelaunchOps& ops) {
    const auto program = ops.own_program();
    if (!program) {
        base::logging::warn(kTarget, "Couldn't find the app's own file to relaunch it ({})",
                            program.error().text);
        return false;
    }
    std::string folder = base::paths::split_parent_name(*program).parent;
    if (folder.empty()) folder = ops.system32();
    ops.set_kill_on_close(false);
    if (ops.shell_execute("runas", *program, system::instance::kRelaunchedArg, folder) >
        kShellExecuteSuccessAbove)
        return true;
    ops.set_kill_on_close(true);
    return false;
}

bool relaunch_elevated() {
    return relaunch_elevated(process_relaunch_ops());
}

bool is_elevated_as_other_user(AccountProbe& probe) {
    try {
        return decide(probe);
    } catch (...) {
        return false;
    }
}

bool is_elevated_as_other_user() {
    try {
        return is_elevated_as_other_user(*make_platform_account_probe());
    } catch (...) {
        return false;
    }
}

} // namespace kes::system::admin

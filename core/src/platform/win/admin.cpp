#include "system/admin.h"

#include <windows.h>

#include <sddl.h>
#include <shellapi.h>
#include <wtsapi32.h>

#include <vector>

#include "platform/win/owned_handle.h"
#include "platform/win/win_text.h"

namespace kes::system::admin {

namespace {

namespace win = platform::win;

constexpr DWORD kNameUnits = 256;

std::optional<std::vector<std::byte>> token_info(HANDLE token, TOKEN_INFORMATION_CLASS kind) {
    DWORD size = 0;
    GetTokenInformation(token, kind, nullptr, 0, &size);
    if (size == 0) return std::nullopt;
    std::vector<std::byte> buffer(size);
    if (!GetTokenInformation(token, kind, buffer.data(), size, &size)) return std::nullopt;
    return buffer;
}

std::optional<std::string> sid_text(PSID sid) {
    LPWSTR text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text)) return std::nullopt;
    std::string out = win::narrow(text);
    LocalFree(text);
    return out;
}

std::optional<std::string> user_sid_of(HANDLE process) {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &raw)) return std::nullopt;
    const win::OwnedHandle token(raw);
    const auto user = token_info(token.get(), TokenUser);
    if (!user) return std::nullopt;
    return sid_text(reinterpret_cast<const TOKEN_USER*>(user->data())->User.Sid);
}

// "domain\user", or the user alone; none for an empty user.
std::optional<std::string> account_text(std::wstring_view user, std::wstring_view domain) {
    if (user.empty()) return std::nullopt;
    if (domain.empty()) return win::narrow(user);
    return win::narrow(domain) + "\\" + win::narrow(user);
}

std::wstring session_text(WTS_INFO_CLASS kind) {
    LPWSTR text = nullptr;
    DWORD bytes = 0;
    if (!WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, kind, &text, &bytes))
        return {};
    std::wstring out = text ? text : L"";
    WTSFreeMemory(text);
    return out;
}

class RealAccountProbe final : public AccountProbe {
public:
    bool token_elevated() override {
        HANDLE raw = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
        const win::OwnedHandle token(raw);
        TOKEN_ELEVATION elevation{};
        DWORD size = 0;
        if (!GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size))
            return false;
        return elevation.TokenIsElevated != 0;
    }

    std::optional<std::string> token_user_sid() override { return user_sid_of(GetCurrentProcess()); }

    std::optional<std::string> shell_user_sid() override {
        const HWND shell = GetShellWindow();
        if (!shell) return std::nullopt;
        DWORD pid = 0;
        GetWindowThreadProcessId(shell, &pid);
        if (pid == 0) return std::nullopt;
        const win::OwnedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
        if (!process) return std::nullopt;
        return user_sid_of(process.get());
    }

    std::optional<std::string> session_account() override {
        const std::wstring user = session_text(WTSUserName);
        if (user.empty()) return std::nullopt;
        return account_text(user, session_text(WTSDomainName));
    }

    std::optional<std::string> account_of(const std::string& sid) override {
        PSID binary = nullptr;
        if (!ConvertStringSidToSidW(win::wide(sid).c_str(), &binary)) return std::nullopt;
        wchar_t name[kNameUnits];
        wchar_t domain[kNameUnits];
        DWORD name_units = kNameUnits;
        DWORD domain_units = kNameUnits;
        SID_NAME_USE use{};
        const BOOL found = LookupAccountSidW(nullptr, binary, name, &name_units, domain, &domain_units, &use);
        LocalFree(binary);
        if (!found) return std::nullopt;
        return account_text(std::wstring_view(name, name_units), std::wstring_view(domain, domain_units));
    }
};

} // namespace

std::intptr_t shell_execute(std::string_view verb, std::string_view file,
                            std::optional<std::string_view> params, std::optional<std::string_view> cwd) {
    const std::wstring wide_verb = win::wide(verb);
    const std::wstring wide_file = win::wide(file);
    const std::wstring wide_params = params ? win::wide(*params) : std::wstring();
    const std::wstring wide_cwd = cwd ? win::wide(*cwd) : std::wstring();
    const HINSTANCE result =
        ShellExecuteW(nullptr, wide_verb.c_str(), wide_file.c_str(), params ? wide_params.c_str() : nullptr,
                      cwd ? wide_cwd.c_str() : nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<std::intptr_t>(result);
}

std::shared_ptr<AccountProbe> make_platform_account_probe() {
    return std::make_shared<RealAccountProbe>();
}

} // namespace kes::system::admin

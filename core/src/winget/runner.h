#pragma once
// Which winget.exe may be started, and running it. Elevated, only App Installer's own execution
// alias in the user's local application data folder is accepted, after checking where the alias
// really points, and the PATH is never searched. Each job makes a fresh runner, so an App Installer
// installed or removed while the program runs counts from the next job.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "system/proc.h"

namespace kes::winget {

inline constexpr std::int64_t kNotStarted = -1;
inline constexpr std::int64_t kTimedOut = -2;
// What a run keeps of each output stream: far more than any real listing, far less than a runaway one.
inline constexpr std::size_t kOutputLimit = 8 << 20;

struct WingetOutput {
    // The exit code read as unsigned 32 bits (winget's own codes such as 0x8A150014 are positive),
    // or kNotStarted / kTimedOut, which no exit code can be.
    std::int64_t code = 0;
    // Decoded standard output immediately followed by decoded standard error.
    std::string text;
    // More output came than a run keeps (kOutputLimit bytes of each stream); text holds the start.
    bool cut = false;

    friend bool operator==(const WingetOutput&, const WingetOutput&) = default;
};

// What the package-manager commands run winget through; a fake may stand in.
class WingetRunner {
public:
    virtual ~WingetRunner() = default;
    virtual WingetOutput run_winget(const std::vector<std::string>& args,
                                    std::uint32_t time_limit_seconds) = 0;
};

// What locating winget.exe reads of the machine.
class WingetHost {
public:
    virtual ~WingetHost() = default;
    virtual bool is_admin() = 0;
    // A known folder by its identifier ("{F1B32785-…}").
    virtual std::optional<std::string> known_folder(std::string_view id) = 0;
    virtual std::optional<std::string> env_var(std::string_view name) = 0;
    virtual std::optional<std::string> reparse_data(std::string_view path) = 0;
    // Links followed: an existing file, not a folder.
    virtual bool is_regular_file(std::string_view path) = 0;
    // The entry itself, links not followed, can be queried.
    virtual bool entry_exists(std::string_view path) = 0;
};

std::shared_ptr<WingetHost> platform_host();

// "/" counts as "\": ":\" as the second and third characters, or "\\" as the first two.
bool is_absolute_path(std::string_view text);
// Whether the reparse data of an alias names App Installer's winget.exe below
// program_files\WindowsApps.
bool alias_is_trusted(std::string_view reparse_data, std::string_view program_files);
// The full path of the winget.exe to start; none when nothing may be started.
std::optional<std::string> find_winget(WingetHost& host);

// winget.exe at the located path, through the process service.
class ProcessWingetRunner final : public WingetRunner {
public:
    ProcessWingetRunner(std::optional<std::string> path,
                        std::shared_ptr<system::proc::ProcessRunner> processes,
                        std::shared_ptr<WingetHost> host)
        : path_(std::move(path)), processes_(std::move(processes)), host_(std::move(host)) {}

    const std::optional<std::string>& path() const { return path_; }
    WingetOutput run_winget(const std::vector<std::string>& args, std::uint32_t time_limit_seconds) override;

private:
    std::optional<std::string> path_;
    std::shared_ptr<system::proc::ProcessRunner> processes_;
    std::shared_ptr<WingetHost> host_;
};

// A runner bound to the winget.exe located now.
std::shared_ptr<WingetRunner> make_runner(std::shared_ptr<system::proc::ProcessRunner> processes,
                                          std::shared_ptr<WingetHost> host = platform_host());

} // namespace kes::winget

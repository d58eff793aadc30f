#include "child_platform.h"

#include <fcntl.h>
#include <unistd.h>

namespace kes::test_child {

std::vector<std::string> arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

void use_binary_output() {}

bool start_copy(const std::vector<std::string>& args, bool escape) {
    std::vector<char*> argv{const_cast<char*>("kes_test_child")};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid > 0) return true;
    if (escape) ::setsid();
    ::execv("/proc/self/exe", argv.data());
    ::_exit(92);
}

bool is_open_handle(std::uint64_t value) {
    return ::fcntl(static_cast<int>(value), F_GETFD) != -1;
}

} // namespace kes::test_child

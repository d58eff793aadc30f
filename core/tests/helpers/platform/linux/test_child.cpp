#include "helpers/test_child.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/linux/sim_pc.h"

namespace kes::testing {

std::string test_child_program() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "kes_test_child").string();
}

std::string test_writer_program() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "kes_test_writer").string();
}

InheritableHandle::InheritableHandle() : value_(static_cast<std::uint64_t>(::open("/dev/null", O_RDONLY))) {}

InheritableHandle::~InheritableHandle() {
    ::close(static_cast<int>(value_));
}

SlowPipe::SlowPipe(std::chrono::milliseconds delay) {
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    read_ = ends[0];
    write_ = ends[1];
    drain_ = std::thread([fd = ends[0], delay] {
        std::this_thread::sleep_for(delay);
        char buffer[65536];
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
    });
}

SlowPipe::~SlowPipe() {
    ::close(static_cast<int>(write_));
    if (drain_.joinable()) drain_.join();
    ::close(static_cast<int>(read_));
}

bool SlowPipe::write(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(static_cast<int>(write_), bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

HeldWithoutDeleteSharing::HeldWithoutDeleteSharing(const std::string&) {}

HeldWithoutDeleteSharing::~HeldWithoutDeleteSharing() = default;

PipeAtPath::PipeAtPath(const std::string& windows_path) : path_(windows_path) {
    const auto host = platform::sim::to_host(windows_path);
    made_ = host && ::mkfifo(host->c_str(), 0600) == 0;
}

PipeAtPath::~PipeAtPath() = default; // the FIFO goes with its folder

} // namespace kes::testing

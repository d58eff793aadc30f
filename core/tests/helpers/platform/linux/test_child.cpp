#include "helpers/test_child.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

namespace kes::testing {

std::string test_child_program() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "kes_test_child").string();
}

InheritableHandle::InheritableHandle() : value_(static_cast<std::uint64_t>(::open("/dev/null", O_RDONLY))) {}

InheritableHandle::~InheritableHandle() {
    ::close(static_cast<int>(value_));
}

HeldWithoutDeleteSharing::HeldWithoutDeleteSharing(const std::string&) {}

HeldWithoutDeleteSharing::~HeldWithoutDeleteSharing() = default;

} // namespace kes::testing

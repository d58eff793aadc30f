#pragma once
// What the process runner's tests need of their platform: the test child program and a handle that
// a careless runner would let a child inherit.

#include <cstdint>
#include <string>

namespace kes::testing {

// The test child program built beside the test program, as a path of this platform.
std::string test_child_program();

// An inheritable handle (on Linux a file descriptor without close-on-exec), closed when destroyed.
class InheritableHandle {
public:
    InheritableHandle();
    ~InheritableHandle();
    InheritableHandle(const InheritableHandle&) = delete;
    InheritableHandle& operator=(const InheritableHandle&) = delete;

    std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_ = 0;
};

// A file opened by this process without letting others delete it, as another program may hold it; on
// Linux, where no program can refuse that, nothing is held.
class HeldWithoutDeleteSharing {
public:
    explicit HeldWithoutDeleteSharing(const std::string& windows_path);
    ~HeldWithoutDeleteSharing();
    HeldWithoutDeleteSharing(const HeldWithoutDeleteSharing&) = delete;
    HeldWithoutDeleteSharing& operator=(const HeldWithoutDeleteSharing&) = delete;

    bool held() const { return held_; }

private:
    std::uint64_t value_ = 0;
    bool held_ = false;
};

} // namespace kes::testing

#pragma once
// What the process runner's tests need of their platform: the test child program and a handle that
// a careless runner would let a child inherit.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

namespace kes::testing {

// The test child program built beside the test program, as a path of this platform.
std::string test_child_program();
// The writer program (helpers/writer.cpp) built beside the test program, as a path of this platform.
std::string test_writer_program();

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

// A pipe whose reading end starts draining only after a delay, so that one write of more than the pipe
// holds keeps the writer blocked in the system until then.
class SlowPipe {
public:
    explicit SlowPipe(std::chrono::milliseconds delay);
    ~SlowPipe();
    SlowPipe(const SlowPipe&) = delete;
    SlowPipe& operator=(const SlowPipe&) = delete;

    // One blocking write of all the bytes; false when the system failed it or wrote less.
    bool write(std::string_view bytes);

private:
    std::intptr_t read_ = -1;
    std::intptr_t write_ = -1;
    std::thread drain_;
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

// A pipe that a file path leads to, with nobody writing to it: on Linux a FIFO made at the host place of
// a Windows path of the simulated PC; on Windows, which puts no pipe in a folder, a named pipe waiting for
// a client, named by its own path. Reading it would wait for ever.
class PipeAtPath {
public:
    // windows_path: where the FIFO is made on Linux; Windows names the pipe after it.
    explicit PipeAtPath(const std::string& windows_path);
    ~PipeAtPath();
    PipeAtPath(const PipeAtPath&) = delete;
    PipeAtPath& operator=(const PipeAtPath&) = delete;

    bool made() const { return made_; }
    // The path that opens the pipe.
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::uint64_t value_ = 0;
    bool made_ = false;
};

} // namespace kes::testing

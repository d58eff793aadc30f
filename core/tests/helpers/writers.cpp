#include "helpers/writers.h"

#include <filesystem>
#include <thread>

#include "helpers/test_child.h"
#include "system/proc.h"

#ifndef _WIN32
#include "platform/linux/sim_pc.h"
#endif

namespace kes::testing {

namespace {

std::string place_writer() {
#ifdef _WIN32
    return test_writer_program();
#else
    const std::string program = "C:\\Tools\\kes_test_writer.exe";
    const std::filesystem::path host = *platform::sim::to_host(program);
    std::filesystem::create_directories(host.parent_path());
    std::filesystem::copy_file(test_writer_program(), host,
                               std::filesystem::copy_options::overwrite_existing);
    return program;
#endif
}

} // namespace

std::array<WriterRun, 2> run_writers_at_once(const std::array<std::vector<std::string>, 2>& args) {
    const std::string program = place_writer();
    const auto runner = system::proc::make_platform_runner();
    std::array<WriterRun, 2> runs;
    std::array<std::thread, 2> threads;
    for (std::size_t i = 0; i < 2; ++i) {
        threads[i] = std::thread([&, i] {
            system::proc::Cmd cmd(program);
            cmd.args = args[i];
            const auto captured = runner->run_capture(cmd);
            if (!captured) {
                runs[i].errors = captured.error().to_text();
                return;
            }
            runs[i] = {captured->exit_code, captured->stderr_bytes};
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    return runs;
}

std::set<std::string> keys_written(const std::array<std::string, 2>& prefixes, int count) {
    std::set<std::string> keys;
    for (const std::string& prefix : prefixes)
        for (int i = 0; i < count; ++i)
            keys.insert(prefix + std::to_string(i));
    return keys;
}

} // namespace kes::testing

// A child program for the process runner's tests. Each argument is one step, done in order:
//   out:HEX / err:HEX   write the bytes to standard output / error
//   sleep:MS            wait
//   exit:N              end with exit code N
//   env:NAME            print the variable's value, or "<unset>"
//   cwd                 print the current folder
//   args                print every following argument as "[arg]" and end
//   spawn:A,B,…         start a copy of this program with the steps A, B, … and go on at once
//   escape:A,B,…        the same, the copy leaving the tree its runner tracks
//   touch:PATH          create an empty file
//   await:PATH          wait until the file exists (ends with 92 after two minutes)
//   has:N               print "yes" when handle N is open in this process, else "no"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "child_platform.h"

namespace {

void write(std::FILE* stream, std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
}

std::string from_hex(std::string_view hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return bytes;
}

std::vector<std::string> split_steps(std::string_view list) {
    std::vector<std::string> steps;
    std::size_t start = 0;
    for (std::size_t cut; (cut = list.find(',', start)) != std::string_view::npos; start = cut + 1)
        steps.emplace_back(list.substr(start, cut - start));
    steps.emplace_back(list.substr(start));
    return steps;
}

std::string current_folder() {
    const std::u8string folder = std::filesystem::current_path().u8string();
    return std::string(folder.begin(), folder.end());
}

// A test that never makes the file leaves no child behind for long.
bool await_file(const std::string& value) {
    const std::u8string path(value.begin(), value.end());
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!std::filesystem::exists(std::filesystem::path(path))) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    using namespace kes::test_child;
    use_binary_output();
    const std::vector<std::string> args = arguments(argc, argv);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& step = args[i];
        const auto colon = step.find(':');
        const std::string name = step.substr(0, colon);
        const std::string value = colon == std::string::npos ? std::string() : step.substr(colon + 1);
        if (name == "out") {
            write(stdout, from_hex(value));
        } else if (name == "err") {
            write(stderr, from_hex(value));
        } else if (name == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoll(value)));
        } else if (name == "exit") {
            return static_cast<int>(std::stoll(value));
        } else if (name == "env") {
            const char* found = std::getenv(value.c_str());
            write(stdout, std::string(found ? found : "<unset>") + "\n");
        } else if (name == "cwd") {
            write(stdout, current_folder() + "\n");
        } else if (name == "args") {
            for (std::size_t j = i + 1; j < args.size(); ++j)
                write(stdout, "[" + args[j] + "]\n");
            return 0;
        } else if (name == "spawn" || name == "escape") {
            if (!start_copy(split_steps(value), name == "escape")) return 90;
        } else if (name == "touch") {
            const std::u8string path(value.begin(), value.end());
            std::ofstream(std::filesystem::path(path)).put('x');
        } else if (name == "await") {
            if (!await_file(value)) return 92;
        } else if (name == "has") {
            write(stdout, is_open_handle(std::stoull(value)) ? "yes\n" : "no\n");
        } else {
            write(stderr, "unknown step " + step + "\n");
            return 91;
        }
    }
    return 0;
}

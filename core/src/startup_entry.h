#pragma once
// A program that starts with Windows, as far as the core's own code reads it; the startup-program
// engine fills in the rest.

#include <cstdint>
#include <string>

namespace kes::startup {

struct StartupEntry {
    std::string name;
    std::string approval; // "Run", "Run32" or "StartupFolder"
    std::string command;
    std::uint8_t scope = 0; // 0 the current user, 1 all users
    friend bool operator==(const StartupEntry&, const StartupEntry&) = default;
};

} // namespace kes::startup

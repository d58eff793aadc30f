#pragma once
// A program that starts with Windows, as the startup list reads it and the switch changes it.

#include <cstdint>
#include <string>

namespace kes::startup {

struct StartupEntry {
    std::string name; // the Run value's name or the file's name; also its StartupApproved value's name
    std::string approved_name; // "Run", "Run32" or "StartupFolder"
    std::string command;       // the Run value's text as stored, or the shortcut's target or file's path
    std::string program;       // full path of the program it starts; empty when none was found
    std::string display_name;  // the program's description, else the entry's name
    std::string publisher;     // the program's company name; may be empty
    std::string approved_key;  // the parent of the StartupApproved subkeys
    std::uint8_t scope = 0;    // 0 the current user, 1 all users
    bool enabled = true;
    bool program_found = false;
    friend bool operator==(const StartupEntry&, const StartupEntry&) = default;
};

} // namespace kes::startup

#pragma once
// Windows only: registry values made through the native call that takes a name with its length, as any
// program may, so a name can hold a NUL; each is removed when the maker goes.

#include <string>
#include <vector>

#include "reg/registry.h"

namespace kes::testing {

class NativeValues {
public:
    NativeValues() = default;
    NativeValues(const NativeValues&) = delete;
    NativeValues& operator=(const NativeValues&) = delete;
    ~NativeValues();

    // A REG_SZ value of that exact name (UTF-8, ASCII here) in the 64-bit view; false when the system
    // refused.
    bool set(reg::Hive hive, const std::string& path, const std::string& name, const std::string& text);
    // Removes the value, as it is made then, at the end of the test.
    void forget(reg::Hive hive, const std::string& path, const std::string& name);

private:
    struct Made {
        reg::Hive hive;
        std::string path, name;
    };
    std::vector<Made> made_;
};

} // namespace kes::testing

#pragma once
// For the tests of the lookups that search folders and expand variables: an environment held in a
// map, and a test with a fresh folder to put program files in and an environment of its own.

#include <map>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "startup/startup_files.h"
#include "support/temp_folder.h"

namespace kes::testing {

using Env = std::map<std::string, std::string>;

// A lookup that answers from env, as env holds it at the call.
startup::EnvLookup lookup_in(const Env& env);

class ProgramFolderTest : public ::testing::Test {
protected:
    // Writes the file at relative, a path inside the folder, making its folders first.
    void make_file(const std::string& relative, std::string_view bytes = "program");

    TempFolder temp;
    Env env;
    startup::EnvLookup lookup = lookup_in(env);
};

} // namespace kes::testing

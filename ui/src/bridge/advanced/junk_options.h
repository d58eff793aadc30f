#pragma once
// The junk clean-up's programming-caches option behind JunkOptionsBridge: kept in step with the
// settings file's "clean_dev_caches", stored on every change, and followed by a new junk measurement.

#include <memory>
#include <string_view>

#include "jobs/home_tasks.h"
#include "shell/shell.h"

namespace kes::ui::bridge::advanced::junk_options {

inline constexpr std::string_view kTarget = "Kestrune::bridge::junk_options";
inline constexpr std::string_view kKey = "clean_dev_caches";

// Stores the option and has the Home data measure the junk again at once (without a coordinator,
// nothing is measured). A write that fails is tried again until it is made.
void on_set_clean_dev_caches(shell::Shell& shell, std::shared_ptr<jobs::HomeTasks> home, bool on);

// The switch from the loaded settings, and its handler.
void install(const std::shared_ptr<shell::Shell>& shell, std::shared_ptr<jobs::HomeTasks> home);

} // namespace kes::ui::bridge::advanced::junk_options

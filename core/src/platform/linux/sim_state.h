#pragma once
// The simulated PC's state: one JSON object kept in "<root>/state.json", with one section per
// simulated service ("registry", "spi", "machine", …). It is loaded on first use (and again when the
// root moves), and written back through a temporary file and a rename after every change. A fresh
// root is seeded from the default profile built into the program; a damaged file is set aside as
// "state.json.bad-<time>" and reseeded, with a log record.

#include <cstdint>
#include <filesystem>
#include <functional>

#include "base/pyjson.h"

namespace kes::platform::sim {

// Runs read on the current state, under the state's lock.
void read_state(const std::function<void(const base::pyjson::JsonObject& state)>& read);
// The same, with the state's version: a number that changes whenever the state may have (a change made
// here, a write by another process, another root), so that what a reader derives from the state can be
// kept until then.
void read_state(
    const std::function<void(const base::pyjson::JsonObject& state, std::uint64_t version)>& read);
// Runs change on the current state, under the state's lock, then saves it. A change that returns
// false leaves the state as it was before (nothing is saved).
bool change_state(const std::function<bool(base::pyjson::JsonObject& state)>& change);

// The section of the state with that key, created empty when missing.
base::pyjson::JsonObject& section(base::pyjson::JsonObject& state, std::string_view key);
const base::pyjson::JsonObject* find_section(const base::pyjson::JsonObject& state, std::string_view key);

// A section of the default profile; empty when the profile has none. For a simulated PC seeded
// before the section existed.
base::pyjson::JsonObject default_section(std::string_view key);

// Puts the files the state lists under the root ("programs": program path → what its version
// resource says; "files": path → text or {"hex": bytes}), each unless something is
// there already.
void place_files(const base::pyjson::JsonObject& state);

// The state file of the current root.
std::filesystem::path state_file();

} // namespace kes::platform::sim

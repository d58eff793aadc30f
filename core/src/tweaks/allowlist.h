#pragma once
// Which stored undo operations may be replayed when this process did not record them itself: only
// those the program could have recorded. Registry values and list entries come from the tweak
// catalogue, so a new tweak needs no change here; everything else is a fixed shape.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "base/pyjson.h"
#include "base/result.h"
#include "reg/registry.h"
#include "tweaks/catalogue.h"

namespace kes::tweaks::allowlist {

// Key path and value name are lower-cased in ASCII; every other byte stays as it is.
struct RegValueRef {
    reg::Hive hive = reg::Hive::CurrentUser;
    std::string path;
    std::string name;
    friend bool operator==(const RegValueRef&, const RegValueRef&) = default;
};

// As RegValueRef, plus the entry name exactly as the catalogue writes it.
struct ListEntryRef {
    reg::Hive hive = reg::Hive::CurrentUser;
    std::string path;
    std::string name;
    std::string entry;
    friend bool operator==(const ListEntryRef&, const ListEntryRef&) = default;
};

struct RefHash {
    std::size_t operator()(const RegValueRef& ref) const;
    std::size_t operator()(const ListEntryRef& ref) const;
};

// One bit, 1 << type, for each registry type written at a value.
using TypeBits = std::uint32_t;

struct Allowlist {
    // Every RegistryValue step, plus the mouse values, with the types the catalogue writes there: an
    // undo that restores another type there is refused, so a tampered log cannot put, say, a program
    // path where a switch belongs.
    std::unordered_map<RegValueRef, TypeBits, RefHash> registry_values;
    std::unordered_set<ListEntryRef, RefHash> list_entries; // every ListEntry step
    std::unordered_set<std::uint32_t> spi_set_codes;
    std::unordered_set<RegValueRef, RefHash> mouse_values; // the three values the Mouse step writes
};

Allowlist build(const TweakCatalogue& catalogue);
// Built on first use from the catalogue of every build, so build-gated tweaks count too; shared for
// the life of the process.
const Allowlist& instance();

// The bit of a registry type the catalogue may write; 0 for a number no type has.
TypeBits type_bit(std::int64_t type);

// Success when the stored operation may be replayed, else why not. The source is the undo entry's;
// only "startup" changes the outcome.
Result<void, std::string> verdict(const base::pyjson::JsonValue& op, std::optional<std::string_view> source);
// Never fails and never changes anything; every shape it does not recognise is refused.
bool check_op(const base::pyjson::JsonValue& op, std::optional<std::string_view> source);

} // namespace kes::tweaks::allowlist

#pragma once
// A registry kept in one JSON object, in both builds: the simulated PC's registry and the fake that
// tests build in code. The object holds hives, keys and values:
//
//   {"HKCU": KEY, "HKLM": KEY}
//   KEY = {"keys": {NAME: KEY, ...}, "values": {NAME: {"type": N, "data": DATA}, ...}, "denied": true}
//
// "keys", "values" and "denied" may be left out. DATA is the value in the registry codec's JSON
// form, or {"hex": "..."} for data that form cannot give back exactly (a DWORD of two bytes, a string
// without its terminator). A key marked "denied" refuses every access to it and below it, as keys
// only the system may read do. Keys and value names compare without regard to ASCII case and keep
// the spelling they were created with; subkeys enumerate in case-blind order, values in the order
// they were created. The 32-bit view sees HKLM\SOFTWARE\WOW6432Node in place of HKLM\SOFTWARE; the
// rest of the registry is shared by both views. Errors carry the Windows codes Windows gives.

#include <cstdint>
#include <functional>
#include <memory>

#include "base/pyjson.h"
#include "reg/registry.h"

namespace kes::reg {

// Where a MemoryRegistry keeps its object, and the lock that guards it.
class TreeStore {
public:
    virtual ~TreeStore() = default;
    // Runs read on the object and its version: a number that changes whenever the object may have.
    virtual void
    read(const std::function<void(const base::pyjson::JsonObject& tree, std::uint64_t version)>& read) = 0;
    // Runs change on the object; its result is kept only when change returns true. False when a kept
    // result could not be stored, or when the object could not be had and change never ran.
    virtual bool change(const std::function<bool(base::pyjson::JsonObject& tree, bool admin)>& change) = 0;
};

class NameIndex;

class MemoryRegistry : public Registry {
public:
    // Over an object held in memory only; admin decides whether HKLM may be written.
    explicit MemoryRegistry(base::pyjson::JsonObject tree = {}, bool admin = true);
    explicit MemoryRegistry(std::shared_ptr<TreeStore> store);
    ~MemoryRegistry() override;

    Result<bool> key_exists(Hive hive, std::string_view path, RegView view) override;
    Result<std::optional<RegValue>> read_value(Hive hive, std::string_view path, std::string_view name,
                                               RegView view) override;
    Result<void> set_value(Hive hive, std::string_view path, std::string_view name,
                           const RegValue& value) override;
    Result<void> delete_value(Hive hive, std::string_view path, std::string_view name) override;
    Result<KeyInfo> query_info(Hive hive, std::string_view path) override;
    Result<void> delete_key(Hive hive, std::string_view path) override;
    Result<std::vector<NamedValue>> list_values(Hive hive, std::string_view path, RegView view) override;
    Result<std::vector<std::string>> list_subkeys(Hive hive, std::string_view path, RegView view) override;

    // The whole registry in the layout above.
    base::pyjson::JsonObject snapshot();

private:
    template <class T, class Read> Result<T> read(Read fn);
    template <class T, class Change> Result<T> change(Change fn);

    std::shared_ptr<TreeStore> store_;
    std::unique_ptr<NameIndex> index_; // the long lists' names, found without a scan
};

} // namespace kes::reg

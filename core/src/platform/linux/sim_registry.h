#pragma once
// The simulated PC's registry. It keeps hives, keys and values in one JSON object:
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

#include <memory>
#include <mutex>

#include "pyjson.h"
#include "reg/registry.h"

namespace kes::platform::sim {

class SimRegistry final : public reg::Registry {
public:
    // Over the "registry" section of the simulated PC's state, saved after every change; HKLM may
    // be written when the simulated user is an administrator.
    SimRegistry();
    // Over a registry held in memory only, as tests build it; admin decides whether HKLM may be
    // written.
    explicit SimRegistry(pyjson::JsonObject registry, bool admin = true);

    Result<bool> key_exists(reg::Hive hive, std::string_view path, reg::RegView view) override;
    Result<std::optional<reg::RegValue>> read_value(reg::Hive hive, std::string_view path,
                                                    std::string_view name, reg::RegView view) override;
    Result<void> set_value(reg::Hive hive, std::string_view path, std::string_view name,
                           const reg::RegValue& value) override;
    Result<void> delete_value(reg::Hive hive, std::string_view path, std::string_view name) override;
    Result<reg::KeyInfo> query_info(reg::Hive hive, std::string_view path) override;
    Result<void> delete_key(reg::Hive hive, std::string_view path) override;
    Result<std::vector<reg::NamedValue>> list_values(reg::Hive hive, std::string_view path,
                                                     reg::RegView view) override;
    Result<std::vector<std::string>> list_subkeys(reg::Hive hive, std::string_view path,
                                                  reg::RegView view) override;

    // The whole registry in the layout above.
    pyjson::JsonObject snapshot();

private:
    struct Memory {
        std::mutex mutex;
        pyjson::JsonObject registry;
        bool admin = true;
    };

    template <class T, class Read> Result<T> read(Read fn);
    template <class T, class Change> Result<T> change(Change fn);

    std::unique_ptr<Memory> memory_; // none: the simulated PC's state
};

} // namespace kes::platform::sim

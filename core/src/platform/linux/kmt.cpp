// The simulated PC's graphics adapters, listed in its state as "machine"."gpu_adapters", answered in
// the display kernel's own reply layouts so that everything above the device runs as on Windows.

#include "monitor/kmt.h"

#include <cstring>

#include "base/utf.h"
#include "platform/linux/sim_state.h"

namespace kes::monitor::kmt {

namespace {

// One adapter as read from the state. A missing temperature stays empty and is not the same as 0,
// because it makes the temperature query fail.
struct SimAdapter {
    std::string name;
    std::uint64_t dedicated = 0;
    std::uint64_t shared = 0;
    std::optional<std::uint32_t> temperature_tenths;
    bool hw_scheduling = false;
};

// A missing key, or a value that int_as cannot convert, counts as 0, so one bad field does not
// drop the adapter.
std::uint64_t number_field(const base::pyjson::JsonObject& object, std::string_view key) {
    const base::pyjson::JsonValue* value = object.find(key);
    return value ? base::pyjson::int_as<std::uint64_t>(*value).value_or(0) : 0;
}

// The list stays empty when the section or the array is missing. Entries that are not objects are
// skipped and take no place: an object, a number and an object give two adapters.
std::vector<SimAdapter> sim_adapters() {
    std::vector<SimAdapter> adapters;
    platform::sim::read_state([&](const base::pyjson::JsonObject& state) {
        const base::pyjson::JsonObject* machine = platform::sim::find_section(state, "machine");
        const base::pyjson::JsonValue* list = machine ? machine->find("gpu_adapters") : nullptr;
        const base::pyjson::JsonArray* items = list ? list->as_array() : nullptr;
        if (!items) return;
        for (const base::pyjson::JsonValue& item : *items) {
            const base::pyjson::JsonObject* object = item.as_object();
            if (!object) continue;
            SimAdapter adapter;
            const base::pyjson::JsonValue* name = object->find("name");
            if (name && name->as_str()) adapter.name = name->as_str()->text();
            adapter.dedicated = number_field(*object, "dedicated");
            adapter.shared = number_field(*object, "shared");
            if (const base::pyjson::JsonValue* t = object->find("temperature_tenths")) {
                adapter.temperature_tenths = base::pyjson::int_as<std::uint32_t>(*t);
            }
            const base::pyjson::JsonValue* hw = object->find("hw_scheduling");
            adapter.hw_scheduling = hw && hw->as_bool() && *hw->as_bool();
            adapters.push_back(std::move(adapter));
        }
    });
    return adapters;
}

// A value that would not fit whole is left out without a sign to the caller, and bytes around it
// keep what they held.
template <class T> void write_at(std::span<std::byte> reply, std::size_t offset, T value) {
    if (offset + sizeof value <= reply.size()) std::memcpy(reply.data() + offset, &value, sizeof value);
}

bool answer(const SimAdapter& adapter, std::int32_t type, std::span<std::byte> reply) {
    switch (type) {
    case kQueryRegistryInfo: {
        const std::u16string units = base::utf::to_utf16(adapter.name);
        // At most 259 UTF-16 units are copied, and fewer if the reply is shorter; the bytes after
        // them are left as the caller set them.
        const std::size_t count = std::min<std::size_t>(units.size(), 259);
        std::memcpy(reply.data(), units.data(), std::min(count * 2, reply.size()));
        return true;
    }
    case kQuerySegmentSize:
        write_at(reply, 0, adapter.dedicated);
        write_at(reply, 16, adapter.shared);
        return true;
    case kQueryPerfData:
        // False here tells the caller that this adapter has no reading, before anything is written
        // to the reply.
        if (!adapter.temperature_tenths) return false;
        write_at(reply, kPerfTemperatureOffset, *adapter.temperature_tenths);
        return true;
    case kQueryWddm27Caps:
        write_at(reply, 0, std::uint32_t{adapter.hw_scheduling ? 1u : 0u});
        return true;
    default:
        return false;
    }
}

// Handles are the adapter's place in the list plus one, as the list stood when it was enumerated.
class SimKmt final : public KmtDevice {
public:
    // Takes a fresh copy of the state, replacing the last one, so earlier handles now refer to the
    // new list. Two adapters get handles 1 and 2, with 0x1000 and 0x1001 as their second values.
    std::vector<EnumRecord> enumerate() override {
        adapters_ = sim_adapters();
        std::vector<EnumRecord> records;
        for (std::uint32_t i = 0; i < adapters_.size(); ++i)
            records.push_back({i + 1, 0x1000 + i, 0});
        return records;
    }

    // Answers come from the copy that enumerate made: before the first enumerate every handle
    // fails, and a changed temperature shows only after the next one. Handle 0 is never given out,
    // and the test for it also keeps handle - 1 from wrapping.
    bool query(std::uint32_t handle, std::int32_t type, std::span<std::byte> reply) override {
        if (handle == 0 || handle > adapters_.size()) return false;
        return answer(adapters_[handle - 1], type, reply);
    }

    // A handle is only a number and holds nothing that needs releasing.
    void close(std::uint32_t) override {}

private:
    std::vector<SimAdapter> adapters_;
};

} // namespace

std::shared_ptr<KmtDevice> make_platform_device() {
    return std::make_shared<SimKmt>();
}

} // namespace kes::monitor::kmt

// Graphics adapters: which are kept, how they are named and ordered, who closes their handles, and the
// temperature and scheduling answers.

#include "monitor/kmt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "i18n/msg.h"
#include "support/jobs.h"
#include "support/temp_folder.h"

#ifndef _WIN32
#include "platform/linux/sim_state.h"
#endif

namespace kes::monitor::kmt {
namespace {

// Checks the adapter list, name cleaning, temperature and scheduling answers mostly against an
// in-memory device. A FakeAdapter describes one card; FakeKmt hands out handles for a vector of
// them, writes query replies as raw bytes at fixed offsets, and records open handles and query
// counts. The tests give the fake to GpuAdapters or hw_scheduling_supported and then inspect the
// results and those records, so a leaked handle or a repeated query fails a test just as a wrong
// value does. The closing platform tests use the real device factory instead.
struct FakeAdapter {
    std::optional<std::string> name{}; // none: the name query fails
    std::uint64_t dedicated = 0;
    std::uint64_t shared = 0;
    std::optional<std::uint32_t> temperature_tenths{}; // none: the query fails
    std::optional<std::uint32_t> caps{};               // none: the query fails
};

class FakeKmt final : public KmtDevice {
public:
    explicit FakeKmt(std::vector<FakeAdapter> adapters) : adapters_(std::move(adapters)) {}

    std::vector<EnumRecord> enumerate() override {
        std::vector<EnumRecord> records;
        for (std::uint32_t i = 0; i < adapters_.size(); ++i) {
            // Numbers keep rising across enumerations and are not reused, so a handle kept from an
            // earlier enumeration can't pass for a new one.
            const std::uint32_t handle = next_handle_++;
            handles_[handle] = i;
            open_.insert(handle);
            // The LUID's low part is 100 plus the adapter's position and its high part is 7, which
            // lets a test trace a sorted entry back to its place in the input.
            records.push_back({handle, 100 + i, 7});
        }
        return records;
    }

    bool query(std::uint32_t handle, std::int32_t type, std::span<std::byte> reply) override {
        // Counted before any check, so failed queries count too; the failure-memory test depends
        // on that.
        ++queries_[type];
        // handles_ still knows closed handles, so open_ decides whether a query may succeed.
        if (!open_.count(handle)) return false;
        const FakeAdapter& a = adapters_[handles_.at(handle)];
        switch (type) {
        case kQueryRegistryInfo: {
            if (!a.name) return false;
            // Only the low byte of each two-byte unit is written. Names here must therefore be
            // ASCII, and the high bytes and the end of the text rely on the reply arriving zeroed.
            for (std::size_t i = 0; i < a.name->size(); ++i)
                reply[i * 2] = std::byte((*a.name)[i]);
            return true;
        }
        case kQuerySegmentSize:
            // Dedicated memory goes in bytes 0 to 7 and shared memory in bytes 16 to 23; the eight
            // bytes between are left untouched.
            std::memcpy(reply.data(), &a.dedicated, 8);
            std::memcpy(reply.data() + 16, &a.shared, 8);
            return true;
        case kQueryPerfData:
            EXPECT_EQ(reply.size(), 64u);
            if (!a.temperature_tenths) return false;
            // The temperature fills bytes 56 to 59. With byte 60 set below, a reader that took
            // eight little-endian bytes would see 4,294,967,747 instead of 451.
            std::memcpy(reply.data() + 56, &*a.temperature_tenths, 4);
            reply[60] = std::byte{0x01}; // the next field, never part of the temperature
            return true;
        case kQueryWddm27Caps:
            if (!a.caps) return false;
            std::memcpy(reply.data(), &*a.caps, 4);
            return true;
        }
        return false;
    }

    // erase gives 0 for a handle that was never issued as well as for one already closed, so both
    // fail here.
    void close(std::uint32_t handle) override { EXPECT_EQ(open_.erase(handle), 1u) << "closed twice"; }

    std::set<std::uint32_t> open_;
    std::map<std::int32_t, int> queries_;

private:
    std::vector<FakeAdapter> adapters_;
    std::map<std::uint32_t, std::size_t> handles_;
    std::uint32_t next_handle_ = 1;
};

// Rendering lets cleaned names and the catalogue's fallback text be compared in the same way.
std::string name_of(const GpuAdapter& adapter) {
    return i18n::render(adapter.name, i18n::Lang::En);
}

TEST(KmtNames, CleaningAndFallbackNames) {
    const struct {
        std::string raw;
        std::string shown;
    } cases[] = {
        {"Vendor GeForce RTX 3060 (8 GB)", "Vendor RTX 3060"},
        {"Vendor(R) UHD Graphics 630", "Vendor UHD Graphics 630"},
        {"Vendor Radeon(TM) Graphics", "Vendor Radeon"},
        {"Vendor  Pro   GPU", "Vendor Pro"},
        {"Vendor Card ( 12gb )", "Vendor Card"},
        {"Graphics", "Graphics"},                 // no white space before the trailing word
        {"Vendor(Tm) X", "Vendor(Tm) X"},         // only the four listed marks go
        {"(R)  (r) ", "Graphics"},                // nothing left: the catalogue text
        {"", "Graphics card"},                    // no name at all
        {"Vendor geforce X", "Vendor geforce X"}, // GeForce matches its own letter case only
        {"\u00a0Vendor\u2003GeForce\u00a0RTX\u3000 3060 (8\u00a0GB)\u2028GPU\u00a0", "Vendor RTX 3060"},
        {"Vendor\u00a0\u00a0Pro\u202fCard", "Vendor Pro Card"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(i18n::render(display_name(c.raw), i18n::Lang::En), c.shown) << c.raw;
    }
    // The fallback is a catalogue message, so the same empty name follows the language.
    EXPECT_EQ(i18n::render(display_name(""), i18n::Lang::PtBr), "Placa de vídeo");
}

// The longest name a reply holds, made of what the patterns repeat over, on a job's stack.
TEST(KmtNames, TheLongestNamesCleanOnAJobsStack) {
    // A matcher that goes one level deeper for each repeated character could run out of stack on
    // these runs. The digits without a unit keep their brackets, while those followed by GB are
    // removed and leave nothing.
    const std::pair<std::string, std::string> cases[] = {
        {std::string(260, ' '), ""},
        {"(" + std::string(258, '7') + ")", "(" + std::string(258, '7') + ")"},
        {"( " + std::string(256, '1') + "GB)", ""},
        {"GeForce" + std::string(253, ' '), ""},
        {"A" + std::string(256, ' ') + "GPU", "A"},
    };
    // clean_name is called directly, so a name with nothing left shows as an empty string and not
    // as the fallback text.
    testing::on_job_stack([&] {
        for (const auto& [raw, cleaned] : cases)
            EXPECT_EQ(clean_name(raw), cleaned) << raw.substr(0, 12);
    });
}

TEST(KmtNames, FilterWordsInAnyLetterCase) {
    for (const char* name :
         {"Microsoft Basic Render Driver", "Basic Display Adapter", "Remote Display Adapter", "VIRTUAL gpu",
          "Parsec Virtual Display", "Dummy Output"}) {
        EXPECT_TRUE(is_filtered_name(name)) << name;
    }
    // Without a name that must pass, a filter that rejected everything would satisfy the loop
    // above.
    EXPECT_FALSE(is_filtered_name("Vendor RTX 3060"));
}

TEST(KmtAdapters, KeepsRealAdaptersLargestFirstAndClosesTheRest) {
    // The test shares ownership of the device, so it can still look at open_ after GpuAdapters is
    // gone.
    auto device = std::make_shared<FakeKmt>(std::vector<FakeAdapter>{
        {.name = "Small A", .dedicated = 2ull << 30},
        {.name = "Microsoft Basic Render Driver", .dedicated = 0},
        {.name = "", .dedicated = 0},                    // no name, no memory: skipped
        {.name = std::nullopt, .dedicated = 1ull << 30}, // name query fails, has memory: kept
        {.name = "Big GPU", .dedicated = 8ull << 30, .shared = 4ull << 30},
        {.name = "Small B", .dedicated = 2ull << 30},
    });
    {
        // The inner block ends this object's life before the last check, which therefore tests its
        // destructor.
        GpuAdapters adapters(device);
        adapters.refresh();
        std::vector<std::string> names;
        for (const GpuAdapter& a : adapters.adapters())
            names.push_back(name_of(a));
        // Dedicated memory orders them 8, 2, 2 and 1 GiB. The two equal cards stay in enumeration
        // order, and "Big GPU" loses its trailing word.
        EXPECT_EQ(names, (std::vector<std::string>{"Big", "Small A", "Small B", "Graphics card"}));
        EXPECT_EQ(adapters.adapters()[0].shared_bytes, double(4ull << 30));
        // Big GPU is at position 4 of the input, hence 100 + 4, although it is now first in the
        // list.
        EXPECT_EQ(adapters.adapters()[0].luid_low, 104u);
        EXPECT_EQ(adapters.adapters()[0].luid_high, 7u);
        EXPECT_EQ(device->open_.size(), 4u); // the two skipped adapters were closed at once

        adapters.refresh(); // the old handles are closed before enumerating again
        // The second enumeration issues handles 7 to 12 and two are closed again; had the first
        // four been kept, eight would be open.
        EXPECT_EQ(device->open_.size(), 4u);
    }
    EXPECT_TRUE(device->open_.empty());
}

// The falling memory sizes 5, 4, 3, 2 only fix the order, so that indexes 0 to 3 mean A to D.
TEST(KmtAdapters, TemperatureRangeAndFailureMemory) {
    auto device = std::make_shared<FakeKmt>(std::vector<FakeAdapter>{
        {.name = "A", .dedicated = 5, .temperature_tenths = 451},
        {.name = "B", .dedicated = 4, .temperature_tenths = 0},
        {.name = "C", .dedicated = 3, .temperature_tenths = 1400},
        {.name = "D", .dedicated = 2, .temperature_tenths = std::nullopt},
    });
    GpuAdapters adapters(device);
    adapters.refresh();
    // The device answers in tenths of a degree: 451 becomes 45.1. The comparison is exact, so the
    // conversion must round as 451 / 10.0 does.
    EXPECT_EQ(adapters.temperature(0), 45.1);
    EXPECT_EQ(adapters.temperature(1), std::nullopt);
    EXPECT_TRUE(adapters.adapters()[1].temperature_supported); // out of range is not a failure
    EXPECT_EQ(adapters.temperature(2), std::nullopt);
    EXPECT_EQ(adapters.temperature(3), std::nullopt);
    EXPECT_FALSE(adapters.adapters()[3].temperature_supported);
    // An index past the end gives no value, so a caller holding an old index needs no check of its
    // own.
    EXPECT_EQ(adapters.temperature(9), std::nullopt);

    const int asked = device->queries_[kQueryPerfData];
    EXPECT_EQ(adapters.temperature(3), std::nullopt);
    EXPECT_EQ(device->queries_[kQueryPerfData], asked); // not asked again after a failure
    adapters.refresh();
    // A refresh forgets the failure, so an adapter gets another chance once the list is read
    // again.
    EXPECT_TRUE(adapters.adapters()[3].temperature_supported);
}

// Bit 0 of the caps carries the answer: 1 counts and 2 does not. One adapter with it is enough,
// even after another that answered 0.
TEST(KmtScheduling, AnyCapableAdapterAndEveryHandleClosed) {
    const struct {
        std::vector<FakeAdapter> adapters;
        bool supported;
    } cases[] = {
        {{}, false},
        {{{.caps = 0}, {.caps = 1}}, true},
        {{{.caps = 2}}, false},
        {{{.caps = std::nullopt}}, false}, // the only capable adapter fails the query
    };
    for (const auto& c : cases) {
        FakeKmt device(c.adapters);
        EXPECT_EQ(hw_scheduling_supported(device), c.supported);
        // Nothing owns the handles once the call returns, so they must be closed on every outcome,
        // including an early yes and a failed query.
        EXPECT_TRUE(device.open_.empty());
    }
}

#ifndef _WIN32
TEST(KmtPlatform, SimulatedAdaptersAnswerThroughTheDevice) {
    testing::TempFolder folder;
    GpuAdapters adapters(make_platform_device());
    adapters.refresh();
    ASSERT_EQ(adapters.adapters().size(), 2u); // the basic render driver is left out
    EXPECT_EQ(name_of(adapters.adapters()[0]), "NVIDIA RTX 3060");
    EXPECT_EQ(name_of(adapters.adapters()[1]), "Intel UHD Graphics 770");
    EXPECT_EQ(adapters.temperature(0), 45.2);
    EXPECT_TRUE(hw_scheduling_supported());

    // Emptying the simulated list turns the expected answer from true to false, which an answer
    // remembered from the call above would miss.
    ASSERT_TRUE(platform::sim::change_state([](base::pyjson::JsonObject& state) {
        platform::sim::section(state, "machine")
            .set("gpu_adapters", base::pyjson::JsonValue(base::pyjson::JsonArray{}));
        return true;
    }));
    EXPECT_FALSE(hw_scheduling_supported()); // asked again, not cached
}
#else
TEST(KmtPlatform, MissingKernelCallsGiveNoAdapters) {
    // Wine's gdi32 lacks the enumeration call: nothing is listed and nothing fails to load.
    GpuAdapters adapters(make_platform_device());
    adapters.refresh();
    // A missing call reads as an empty list and not as an error, so scheduling answers false just
    // as it does for no adapters.
    EXPECT_TRUE(adapters.adapters().empty());
    EXPECT_FALSE(hw_scheduling_supported());
}
#endif

} // namespace
} // namespace kes::monitor::kmt

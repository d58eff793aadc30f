// Machine names from the registry: the Windows version text and the processor and graphics names.

#include "health/sysinfo.h"

#include <gtest/gtest.h>

#include "base/utf.h"
#include "reg/memory_registry.h"
#include "support/jobs.h"

namespace kes::health::sysinfo {
namespace {

using reg::Hive;
using reg::RegValue;

constexpr const char* kVersion = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr const char* kCpu = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
constexpr const char* kDisplay =
    "SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e968-e325-11ce-bfc1-08002be10318}";

RegValue dword(std::uint32_t n) {
    return {{static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
             static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)},
            reg::kRegDword};
}

RegValue text(std::u16string_view units, std::uint32_t type = reg::kRegSz) {
    RegValue value{{}, type};
    for (char16_t u : units) {
        value.data.push_back(static_cast<std::uint8_t>(u & 0xFF));
        value.data.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    value.data.insert(value.data.end(), {0, 0});
    return value;
}

std::string shown(const i18n::Msg& msg) {
    return i18n::render(msg, i18n::Lang::En);
}

TEST(SysinfoVersion, BuildsTheDottedText) {
    reg::MemoryRegistry registry;
    EXPECT_EQ(windows_version(registry), "unknown");
    ASSERT_TRUE(
        registry.set_value(Hive::LocalMachine, kVersion, "CurrentMajorVersionNumber", dword(10)).ok());
    ASSERT_TRUE(registry.set_value(Hive::LocalMachine, kVersion, "CurrentMinorVersionNumber", dword(0)).ok());
    ASSERT_TRUE(registry.set_value(Hive::LocalMachine, kVersion, "CurrentBuildNumber", dword(22631)).ok());
    EXPECT_EQ(windows_version(registry), "unknown"); // the build must be a string
    ASSERT_TRUE(registry.set_value(Hive::LocalMachine, kVersion, "CurrentBuildNumber", text(u"22631")).ok());
    EXPECT_EQ(windows_version(registry), "10.0.22631");
    ASSERT_TRUE(registry.set_value(Hive::LocalMachine, kVersion, "UBR", dword(4317)).ok());
    EXPECT_EQ(windows_version(registry), "10.0.22631.4317");
}

TEST(SysinfoText, OnlyValidStrings) {
    reg::MemoryRegistry registry;
    ASSERT_TRUE(registry.set_value(Hive::LocalMachine, "K", "sz", text(u"a\u00e9")).ok());
    ASSERT_TRUE(registry.set_value(Hive::LocalMachine, "K", "expand", text(u"%X%", reg::kRegExpandSz)).ok());
    ASSERT_TRUE(registry.set_value(Hive::LocalMachine, "K", "lone", text(u"a\xD800")).ok());
    ASSERT_TRUE(registry.set_value(Hive::LocalMachine, "K", "number", dword(1)).ok());
    EXPECT_EQ(read_reg_text(registry, "K", "sz"), "a\xC3\xA9");
    EXPECT_EQ(read_reg_text(registry, "K", "expand"), "%X%"); // not expanded
    EXPECT_EQ(read_reg_text(registry, "K", "lone"), std::nullopt);
    EXPECT_EQ(read_reg_text(registry, "K", "number"), std::nullopt);
    EXPECT_EQ(read_reg_text(registry, "K", "missing"), std::nullopt);
}

TEST(SysinfoCpu, CleaningTable) {
    const struct {
        const char* raw;
        const char* name;
    } cases[] = {
        {"Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz", "Intel Core i7-8700"},
        {"12th Gen Intel(R) Core(TM) i7-12700H", "Intel Core i7-12700H"},
        {"AMD Ryzen 7 5800H with Radeon Graphics", "AMD Ryzen 7 5800H"},
        {"AMD Ryzen 9 5900X 12-Core Processor", "AMD Ryzen 9 5900X"},
        {"Intel(R) Pentium(R) Silver N5030 CPU @ 1.10GHz", "Intel Pentium Silver N5030"},
        {"Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz", "Intel Core i5-8250U"},
        {"AMD Ryzen 5 3600 6-Core Processor", "AMD Ryzen 5 3600"},
        {"AMD Athlon Silver 3050U with Radeon Graphics", "AMD Athlon Silver 3050U"},
        {"  Vendor\u00a0 Chip  processor ", "Vendor Chip"},
        {"Vendor (Tm) Chip", "Vendor (Tm) Chip"},
        {"   ", "Unknown processor"},
        {"@ 3.2GHz", "Unknown processor"},
        {" (R) @ 2GHz", "Unknown processor"},
        // Where each rule stops.
        {"Vendor((R)R) Chip", "Vendor(R) Chip"},
        {"Vendor\tChip\nCPU\r@ 2GHz", "Vendor Chip"},
        {"Vendor CPU-Z Chip", "Vendor-Z Chip"},
        {"Vendor CPUs Chip", "Vendor CPUs Chip"},
        {"CPU Vendor Chip", "CPU Vendor Chip"},
        {"Vendor CPU CPU", "Vendor"},
        {"12th Gen", "12th Gen"},
        {"3rd gen Vendor Chip", "3rd gen Vendor Chip"},
        {"Vendor 12th Gen Chip", "Vendor 12th Gen Chip"},
        {"1st Gen 2nd Gen Chip", "2nd Gen Chip"},
        {"Vendor Chip@3GHz @ 4GHz", "Vendor Chip"},
        {"Vendor Chip WITH RADEON Vega", "Vendor Chip"},
        {"Vendor withRadeon Chip", "Vendor withRadeon Chip"},
        {"Vendor Chip x12-Core Processor", "Vendor Chip x12-Core"},
        {"Vendor Chip -core processor", "Vendor Chip -core"},
        {"Vendor Processor 8-CORE PROCESSOR", "Vendor"},
        {"8-Core Processor", "8-Core"},
        {"Processor", "Processor"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shown(clean_cpu_name(c.raw)), c.name) << c.raw;
    EXPECT_EQ(i18n::render(clean_cpu_name(""), i18n::Lang::PtBr), "Processador desconhecido");
}

// A planted name of any length is cut before the patterns run on it, on a job's stack.
TEST(SysinfoCpu, LongPlantedNamesAreCut) {
    const std::string spaces(2'000'000, ' ');
    const std::pair<std::string, std::string> cases[] = {
        {"Vendor Chip" + spaces + "CPU", "Vendor Chip"},
        {"Vendor Chip @" + std::string(2'000'000, 'x'), "Vendor Chip"},
        {"Vendor Chip with Radeon" + std::string(2'000'000, 'r'), "Vendor Chip"},
        {std::string(255, 'a') + "\u00e9" + "b", std::string(255, 'a')}, // never half a character
    };
    testing::on_job_stack([&] {
        for (const auto& [raw, name] : cases)
            EXPECT_EQ(shown(clean_cpu_name(raw)), name) << raw.substr(0, 24);
    });
}

TEST(SysinfoCpu, RegistryBeforeEnvironment) {
    reg::MemoryRegistry registry;
    ASSERT_TRUE(registry.set_value(Hive::LocalMachine, kCpu, "ProcessorNameString", text(u"   ")).ok());
    EXPECT_EQ(shown(cpu_name(registry)), "Unknown processor"); // present but empty: not the environment's
    ASSERT_TRUE(registry
                    .set_value(Hive::LocalMachine, kCpu, "ProcessorNameString",
                               text(u"Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz"))
                    .ok());
    EXPECT_EQ(shown(cpu_name(registry)), "Intel Core i7-8700");
}

TEST(SysinfoCpu, IdentifierOnlyWhenTheRegistryNamesNone) {
    reg::MemoryRegistry registry;
    const std::string identifier = "Intel64  Family 6 Model 158 Stepping 10, GenuineIntel";
    EXPECT_EQ(shown(cpu_name(registry, identifier)), "Intel64 Family 6 Model 158 Stepping 10, GenuineIntel");
    EXPECT_EQ(shown(cpu_name(registry, std::nullopt)), "Unknown processor");
    ASSERT_TRUE(registry
                    .set_value(Hive::LocalMachine, kCpu, "ProcessorNameString",
                               text(u"AMD Ryzen 5 3600 6-Core Processor"))
                    .ok());
    EXPECT_EQ(shown(cpu_name(registry, identifier)), "AMD Ryzen 5 3600");
}

TEST(SysinfoGpu, PicksTheFirstDiscreteUsableAdapter) {
    const struct {
        std::vector<std::pair<const char*, std::u16string>> adapters;
        const char* name;
    } cases[] = {
        {{{"0000", u"Microsoft Basic Display Adapter"}, {"0001", u"Intel(R) UHD Graphics 630"}},
         "Intel UHD Graphics 630"},
        {{{"0000", u"Intel(R) UHD Graphics 630"}, {"0001", u"NVIDIA GeForce RTX 3060"}},
         "NVIDIA GeForce RTX 3060"},
        {{{"0000", u"Intel(R) UHD Graphics 630"}, {"0001", u"Intel(R) Arc(TM) A770 Graphics"}},
         "Intel Arc A770 Graphics"},
        {{{"0000", u"AMD Radeon RX 6600"}, {"0001", u"NVIDIA GeForce GTX 1650"}}, "AMD Radeon RX 6600"},
        {{{"Configuration", u"NVIDIA GeForce RTX 4090"},
          {"Properties", u"Vendor X"},
          {"0000", u"Intel(R) Iris(R) Xe Graphics"}},
         "Intel Iris Xe Graphics"},
        {{{"0000", u"Parsec Virtual Display"}, {"0001", u"Remote Display Adapter"}}, "Built-in graphics"},
        {{{"Properties", u"NVIDIA GeForce RTX 4090"}, {"Configuration", u"Vendor X"}}, "Built-in graphics"},
        {{}, "Built-in graphics"},
    };
    for (const auto& c : cases) {
        reg::MemoryRegistry registry;
        for (const auto& [subkey, desc] : c.adapters) {
            ASSERT_TRUE(registry
                            .set_value(Hive::LocalMachine, std::string(kDisplay) + "\\" + subkey,
                                       "DriverDesc", text(desc))
                            .ok());
        }
        EXPECT_EQ(shown(gpu_name(registry)), c.name);
    }
    reg::MemoryRegistry none;
    EXPECT_EQ(i18n::render(gpu_name(none), i18n::Lang::PtBr), "Vídeo integrado");
}

TEST(SysinfoGpu, UsableNameAdvancesPastWhatItRead) {
    const std::vector<std::string> texts = {"Dummy", "Vendor(R) A", "virtual b", "Vendor C"};
    std::size_t position = 0;
    EXPECT_EQ(usable_gpu_name(texts, position), "Vendor A");
    EXPECT_EQ(position, 2u);
    EXPECT_EQ(usable_gpu_name(texts, position), "Vendor C");
    EXPECT_EQ(usable_gpu_name(texts, position), std::nullopt);
}

} // namespace
} // namespace kes::health::sysinfo

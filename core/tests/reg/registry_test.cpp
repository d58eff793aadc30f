// One table of registry behaviours, run through the Registry interface against every registry of
// the build: the simulated PC's (in memory and state-backed) on Linux, the real one under Wine.

#include "reg/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include <fmt/format.h>

#include "base/unicode.h"
#include "platform/process.h"
#include "reg/codec.h"
#include "support/temp_folder.h"

#ifndef _WIN32
#include <fstream>
#include <sstream>

#include "base/pyjson.h"
#include "platform/linux/sim_registry.h"
#include "platform/linux/sim_state.h"
#endif

namespace kes::reg {
namespace {

constexpr Hive kHkcu = Hive::CurrentUser;
constexpr Hive kHklm = Hive::LocalMachine;
constexpr RegView k64 = RegView::Bits64;
constexpr RegView k32 = RegView::Bits32;

// "x" and an unpaired high surrogate, in WTF-8.
const std::string kLoneSurrogateName = "x\xED\xA0\x80";

RegValue dword(std::uint32_t n) {
    return RegValue{Bytes{static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                          static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)},
                    kRegDword};
}

Bytes pattern(std::size_t size) {
    Bytes out(size);
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return out;
}

void delete_tree(Registry& registry, Hive hive, const std::string& path) {
    const auto subkeys = registry.list_subkeys(hive, path, k64);
    if (!subkeys) return;
    for (const std::string& name : *subkeys)
        delete_tree(registry, hive, path + "\\" + name);
    (void)registry.delete_key(hive, path);
}

template <class T> void expect_error(const Result<T>& result, std::uint32_t code, IoErrorKind kind) {
    ASSERT_FALSE(result.ok()) << "expected error " << code;
    EXPECT_EQ(result.error().code, code) << result.error().text;
    EXPECT_EQ(result.error().kind, kind) << result.error().text;
}

std::vector<std::string> names_of(const std::vector<NamedValue>& values) {
    std::vector<std::string> out;
    for (const NamedValue& v : values)
        out.push_back(v.name);
    return out;
}

enum class Backend { Memory, SimulatedPc, Real };

std::string backend_name(const ::testing::TestParamInfo<Backend>& info) {
    switch (info.param) {
    case Backend::Memory:
        return "Memory";
    case Backend::SimulatedPc:
        return "SimulatedPc";
    case Backend::Real:
        break;
    }
    return "Real";
}

class RegistryTable : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        registry_ = make_registry();
        ASSERT_TRUE(registry_);
        const auto exists = registry_->key_exists(kHkcu, root_, k64);
        ASSERT_TRUE(exists.ok() && !*exists) << "test key already there: " << root_;
    }

    void TearDown() override {
        if (!registry_) return;
        delete_tree(*registry_, kHkcu, root_);
        delete_tree(*registry_, kHklm, wow_root_);
        EXPECT_FALSE(registry_->key_exists(kHkcu, root_, k64).value_or(true));
    }

    std::string key(std::string_view sub) const { return root_ + "\\" + std::string(sub); }

    Registry& registry() { return *registry_; }

    const std::string root_ = fmt::format("Software\\KestruneTest-{}", platform::process_id());
    const std::string wow_root_ =
        fmt::format("SOFTWARE\\WOW6432Node\\KestruneTest-{}", platform::process_id());

private:
    std::shared_ptr<Registry> make_registry() {
#ifndef _WIN32
        if (GetParam() == Backend::Memory)
            return std::make_shared<platform::sim::SimRegistry>(base::pyjson::JsonObject{});
        temp_.emplace();
        // HKLM is written by the views case; the simulated user is an administrator here.
        platform::sim::change_state([](base::pyjson::JsonObject& state) {
            platform::sim::section(state, "machine").set_bool("is_admin", true);
            return true;
        });
#endif
        return make_platform_registry();
    }

    std::optional<testing::TempFolder> temp_;
    std::shared_ptr<Registry> registry_;
};

TEST_P(RegistryTable, ValuesOfEverySizeReadBackExactly) {
    // The reader starts with 256 bytes and grows; 256 fits the first read, 257 does not.
    for (const std::size_t size : {0u, 1u, 255u, 256u, 257u, 4096u, 100000u}) {
        const std::string name = fmt::format("v{}", size);
        const RegValue value{pattern(size), kRegBinary};
        ASSERT_TRUE(registry().set_value(kHkcu, root_, name, value).ok()) << size;
        const auto read = registry().read_value(kHkcu, root_, name, k64);
        ASSERT_TRUE(read.ok()) << read.error().text;
        ASSERT_TRUE(read->has_value()) << size;
        EXPECT_EQ(**read, value) << size;
    }
    const auto listed = registry().list_values(kHkcu, root_, k64);
    ASSERT_TRUE(listed.ok()) << listed.error().text;
    ASSERT_EQ(listed->size(), 7u);
    for (const NamedValue& v : *listed)
        EXPECT_EQ(v.value.data, pattern(v.value.data.size())) << v.name;
}

// Strings stored without their terminator are left out: Wine adds one when they are read.
TEST_P(RegistryTable, RawDataAndTypesPassThroughUnchanged) {
    const struct {
        const char* name;
        RegValue value;
    } cases[] = {
        {"short_dword", {Bytes{1, 2}, kRegDword}},
        {"empty_sz", {Bytes{}, kRegSz}},
        {"odd_sz", {Bytes{'a', 0, 'b'}, kRegExpandSz}},
        {"qword", {Bytes{1, 2, 3, 4, 5, 6, 7, 8}, kRegQword}},
        {"none", {Bytes{}, kRegNone}},
        {"big_endian", {Bytes{0, 0, 0, 1}, 5}},
        {"own_type", {Bytes{0xAB}, 12345}},
    };
    for (const auto& c : cases)
        ASSERT_TRUE(registry().set_value(kHkcu, root_, c.name, c.value).ok()) << c.name;
    for (const auto& c : cases) {
        const auto read = registry().read_value(kHkcu, root_, c.name, k64);
        ASSERT_TRUE(read.ok() && read->has_value()) << c.name;
        EXPECT_EQ(**read, c.value) << c.name;
    }
}

TEST_P(RegistryTable, SetValueCreatesEveryMissingKeyOnThePath) {
    ASSERT_TRUE(registry().set_value(kHkcu, key("A\\B\\C"), "V", dword(7)).ok());
    for (const char* sub : {"A", "A\\B", "A\\B\\C"}) {
        EXPECT_TRUE(registry().key_exists(kHkcu, key(sub), k64).value_or(false)) << sub;
    }
    EXPECT_EQ(registry().query_info(kHkcu, key("A\\B")).value(), (KeyInfo{1, 0}));
    EXPECT_EQ(registry().query_info(kHkcu, key("A\\B\\C")).value(), (KeyInfo{0, 1}));
    EXPECT_EQ(registry().list_subkeys(kHkcu, root_, k64).value(), std::vector<std::string>{"A"});
    // Windows skips empty pieces of a path, but refuses a leading backslash.
    EXPECT_TRUE(registry().key_exists(kHkcu, key("A\\\\B\\"), k64).value_or(false));
    expect_error(registry().key_exists(kHkcu, "\\" + root_, k64), 161, IoErrorKind::Uncategorized);
}

TEST_P(RegistryTable, DefaultValueHasTheEmptyName) {
    ASSERT_TRUE(registry().set_value(kHkcu, root_, "other", dword(1)).ok());
    const auto none = registry().read_value(kHkcu, root_, "", k64);
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none->has_value());

    const RegValue text{Bytes{'d', 0, 0, 0}, kRegSz};
    ASSERT_TRUE(registry().set_value(kHkcu, root_, "", text).ok());
    EXPECT_EQ(registry().read_value(kHkcu, root_, "", k64).value(), std::optional<RegValue>(text));
    const auto names = names_of(registry().list_values(kHkcu, root_, k64).value());
    EXPECT_NE(std::find(names.begin(), names.end(), ""), names.end());
}

// Windows would stop reading a key path at the NUL, so the write would land in another key. A value
// name holding one (any program can make such a value) reaches that value alone, never the value
// named by the part before the NUL.
TEST_P(RegistryTable, KeyPathsHoldingANulAreRefusedAndValueNamesReachTheirOwnValue) {
    using namespace std::string_literals;
    const std::string cut_key = root_ + "\\X"s;
    const std::string nul_key = cut_key + "\0\\Other"s;
    const std::string nul_name = "Debugger\0tail"s;
    const auto refused = [](const auto& result) {
        return !result.ok() && result.error().kind == IoErrorKind::InvalidInput;
    };
    EXPECT_TRUE(refused(registry().set_value(kHkcu, nul_key, "v", dword(1))));
    EXPECT_FALSE(registry().key_exists(kHkcu, cut_key, k64).value_or(true));

    ASSERT_TRUE(registry().set_value(kHkcu, cut_key, "v", dword(2)).ok());
    ASSERT_TRUE(registry().set_value(kHkcu, root_, "Debugger", dword(3)).ok());
    EXPECT_TRUE(refused(registry().read_value(kHkcu, nul_key, "v", k64)));
    EXPECT_TRUE(refused(registry().key_exists(kHkcu, nul_key, k64)));
    EXPECT_TRUE(refused(registry().list_values(kHkcu, nul_key, k64)));
    EXPECT_TRUE(refused(registry().list_subkeys(kHkcu, nul_key, k64)));
    EXPECT_TRUE(refused(registry().query_info(kHkcu, nul_key)));
    EXPECT_TRUE(refused(registry().delete_value(kHkcu, nul_key, "v")));
    EXPECT_TRUE(refused(registry().delete_key(kHkcu, nul_key)));
    EXPECT_EQ(registry().read_value(kHkcu, cut_key, "v", k64).value(), std::optional<RegValue>(dword(2)));

    const auto absent = registry().read_value(kHkcu, root_, nul_name, k64);
    ASSERT_TRUE(absent.ok()) << absent.error().text;
    EXPECT_FALSE(absent->has_value());
    const RegValue large{pattern(1000), kRegBinary};
    ASSERT_TRUE(registry().set_value(kHkcu, root_, nul_name, large).ok());
    EXPECT_EQ(registry().read_value(kHkcu, root_, nul_name, k64).value(), std::optional<RegValue>(large));
    EXPECT_EQ(registry().read_value(kHkcu, root_, "Debugger", k64).value(),
              std::optional<RegValue>(dword(3)));
    auto listed = registry().list_values(kHkcu, root_, k64);
    ASSERT_TRUE(listed.ok()) << listed.error().text;
    std::sort(listed->begin(), listed->end(),
              [](const NamedValue& a, const NamedValue& b) { return a.name < b.name; });
    EXPECT_EQ(*listed, (std::vector<NamedValue>{{"Debugger", dword(3)}, {nul_name, large}}));

    ASSERT_TRUE(registry().delete_value(kHkcu, root_, nul_name).ok());
    EXPECT_FALSE(registry().read_value(kHkcu, root_, nul_name, k64).value().has_value());
    EXPECT_EQ(registry().read_value(kHkcu, root_, "Debugger", k64).value(),
              std::optional<RegValue>(dword(3)));
    expect_error(registry().delete_value(kHkcu, root_, nul_name), 2, IoErrorKind::NotFound);
}

TEST_P(RegistryTable, MissingKeysAndValues) {
    ASSERT_TRUE(registry().set_value(kHkcu, root_, "present", dword(1)).ok());
    const std::string missing = key("missing");

    EXPECT_FALSE(registry().key_exists(kHkcu, missing, k64).value_or(true));
    const auto no_key = registry().read_value(kHkcu, missing, "x", k64);
    ASSERT_TRUE(no_key.ok());
    EXPECT_FALSE(no_key->has_value());
    const auto no_value = registry().read_value(kHkcu, root_, "absent", k64);
    ASSERT_TRUE(no_value.ok());
    EXPECT_FALSE(no_value->has_value());

    expect_error(registry().delete_value(kHkcu, root_, "absent"), 2, IoErrorKind::NotFound);
    expect_error(registry().delete_value(kHkcu, missing, "x"), 2, IoErrorKind::NotFound);
    expect_error(registry().delete_key(kHkcu, missing), 2, IoErrorKind::NotFound);
    expect_error(registry().query_info(kHkcu, missing), 2, IoErrorKind::NotFound);
    expect_error(registry().list_values(kHkcu, missing, k64), 2, IoErrorKind::NotFound);
    expect_error(registry().list_subkeys(kHkcu, missing, k64), 2, IoErrorKind::NotFound);
    // None of it created anything.
    EXPECT_EQ(registry().query_info(kHkcu, root_).value(), (KeyInfo{0, 1}));
}

TEST_P(RegistryTable, EmptyKeyListsNothing) {
    ASSERT_TRUE(registry().set_value(kHkcu, root_, "gone", dword(1)).ok());
    ASSERT_TRUE(registry().delete_value(kHkcu, root_, "gone").ok());
    EXPECT_TRUE(registry().list_values(kHkcu, root_, k64).value().empty());
    EXPECT_TRUE(registry().list_subkeys(kHkcu, root_, k64).value().empty());
    EXPECT_EQ(registry().query_info(kHkcu, root_).value(), (KeyInfo{0, 0}));
}

TEST_P(RegistryTable, NamesIgnoreAsciiCaseAndKeepTheirFirstSpelling) {
    ASSERT_TRUE(registry().set_value(kHkcu, key("Mixed"), "Value", dword(1)).ok());
    ASSERT_TRUE(registry().set_value(kHkcu, key("MIXED"), "VALUE", dword(2)).ok());
    EXPECT_EQ(registry().read_value(kHkcu, key("mixed"), "value", k64).value(),
              std::optional<RegValue>(dword(2)));
    EXPECT_EQ(registry().list_subkeys(kHkcu, root_, k64).value(), std::vector<std::string>{"Mixed"});
    EXPECT_EQ(names_of(registry().list_values(kHkcu, key("mixed"), k64).value()),
              std::vector<std::string>{"Value"});
}

#ifndef _WIN32
// In a short list, which is scanned, a name beyond ASCII is found with its ASCII letters in any case and
// its other characters, surrogate pairs among them, exactly as written. (Windows folds other letters
// too, so the real registry is left out.)
TEST_P(RegistryTable, NamesBeyondAsciiMatchOnlyTheirAsciiLettersWithoutCase) {
    ASSERT_TRUE(registry().set_value(kHkcu, key("Caf\u00e9"), "\U0001F600 Sm\u00efle", dword(1)).ok());
    const struct {
        std::string key;
        std::string name;
        bool found;
    } cases[] = {
        {"CAF\u00e9", "\U0001F600 SM\u00efLE", true},   {"caf\u00e9", "\U0001F600 sm\u00efle", true},
        {"CAF\u00c9", "\U0001F600 Sm\u00efle", false},  {"Caf\u00e9", "\U0001F600 Sm\u00cfle", false},
        {"Caf\u00e9", "\U0001F601 Sm\u00efle", false},  {"Caf\u00e9", "\U0001F600 Sm\u00efl", false},
        {"Caf\u00e9", "\U0001F600 Sm\u00eflee", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(registry().read_value(kHkcu, key(c.key), c.name, k64).value().has_value(), c.found)
            << c.key << "\\" << c.name;
    }
}
#endif

// Lists long enough to be looked up through an index, read in another case before and after changes.
TEST_P(RegistryTable, LongListsAreFoundByNameInAnyCaseAcrossChanges) {
    constexpr int kCount = 40;
    for (int i = 0; i < kCount; ++i) {
        ASSERT_TRUE(registry().set_value(kHkcu, key("Long"), fmt::format("Value{}", i), dword(i)).ok());
        ASSERT_TRUE(registry().set_value(kHkcu, key(fmt::format("Sub{}", i)), "v", dword(100 + i)).ok());
    }
    const auto read = [&](std::string_view path, const std::string& name) {
        return registry().read_value(kHkcu, key(path), name, k64).value();
    };
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(read("LONG", fmt::format("vALUE{}", i)), std::optional<RegValue>(dword(i))) << i;
        EXPECT_EQ(read(fmt::format("sub{}", i), "V"), std::optional<RegValue>(dword(100 + i))) << i;
    }
    ASSERT_TRUE(registry().set_value(kHkcu, key("Long"), "VALUE20", dword(7)).ok());
    ASSERT_TRUE(registry().delete_value(kHkcu, key("Long"), "value30").ok());
    ASSERT_TRUE(registry().set_value(kHkcu, key("Long"), "Late", dword(9)).ok());
    ASSERT_TRUE(registry().delete_key(kHkcu, key("Sub5")).ok());
    EXPECT_EQ(read("long", "value20"), std::optional<RegValue>(dword(7)));
    EXPECT_EQ(read("long", "Value30"), std::nullopt);
    EXPECT_EQ(read("long", "LATE"), std::optional<RegValue>(dword(9)));
    EXPECT_EQ(read("long", "Value31"), std::optional<RegValue>(dword(31)));
    EXPECT_EQ(read("sub5", "v"), std::nullopt);
    EXPECT_EQ(read("sub6", "v"), std::optional<RegValue>(dword(106)));
    EXPECT_EQ(registry().list_values(kHkcu, key("Long"), k64).value().size(), std::size_t(kCount));
}

TEST_P(RegistryTable, SubkeysEnumerateInCaseBlindOrder) {
    for (const char* name : {"b", "C", "a"})
        ASSERT_TRUE(registry().set_value(kHkcu, key(name), "v", dword(1)).ok());
    EXPECT_EQ(registry().list_subkeys(kHkcu, root_, k64).value(), (std::vector<std::string>{"a", "b", "C"}));
}

TEST_P(RegistryTable, ValueNameWithUnpairedSurrogateIsListedAsItsOwnUnits) {
    const std::string replaced = "x\xEF\xBF\xBD";
    ASSERT_TRUE(registry().set_value(kHkcu, root_, "a", dword(1)).ok());
    ASSERT_TRUE(registry().set_value(kHkcu, root_, kLoneSurrogateName, dword(2)).ok());
    ASSERT_TRUE(registry().set_value(kHkcu, root_, replaced, dword(4)).ok());
    ASSERT_TRUE(registry().set_value(kHkcu, key(kLoneSurrogateName), "v", dword(3)).ok());

    // Two values whose names differ only where one has U+FFFD and the other a lone surrogate stay two,
    // and each listed name reads its own value.
    const auto listed = registry().list_values(kHkcu, root_, k64);
    ASSERT_TRUE(listed.ok()) << listed.error().text;
    EXPECT_EQ(*listed, (std::vector<NamedValue>{
                           {"a", dword(1)}, {kLoneSurrogateName, dword(2)}, {replaced, dword(4)}}));
    for (const NamedValue& value : *listed)
        EXPECT_EQ(registry().read_value(kHkcu, root_, value.name, k64).value(),
                  std::optional<RegValue>(value.value));
    EXPECT_EQ(registry().list_subkeys(kHkcu, root_, k64).value(),
              std::vector<std::string>{kLoneSurrogateName});

    EXPECT_TRUE(registry().delete_value(kHkcu, root_, kLoneSurrogateName).ok());
    EXPECT_TRUE(registry().delete_key(kHkcu, key(kLoneSurrogateName)).ok());
    EXPECT_EQ(names_of(registry().list_values(kHkcu, root_, k64).value()),
              (std::vector<std::string>{"a", replaced}));
}

// Two subkeys whose names differ only where one has an unpaired surrogate and the other U+FFFD, as two
// programs' uninstall keys may, are two entries shown under two names, and each listed name opens its own
// key.
TEST_P(RegistryTable, SubkeyNameWithUnpairedSurrogateIsListedAsItsOwnUnits) {
    const std::string lone = "Sur\xED\xA0\x80", replaced = "Sur\uFFFD";
    ASSERT_TRUE(registry().set_value(kHkcu, key(lone), "v", dword(1)).ok());
    ASSERT_TRUE(registry().set_value(kHkcu, key(replaced), "v", dword(2)).ok());
    const auto listed = registry().list_subkeys(kHkcu, root_, k64);
    ASSERT_TRUE(listed.ok()) << listed.error().text;
    ASSERT_EQ(*listed, (std::vector<std::string>{lone, replaced}));
    EXPECT_EQ(base::unicode::isolate_bidi((*listed)[0]), "Sur‹U+D800›");
    EXPECT_EQ(base::unicode::isolate_bidi((*listed)[1]), "Sur\uFFFD");
    for (std::uint32_t i = 0; i < 2; ++i) {
        const std::string& name = (*listed)[i];
        EXPECT_EQ(registry().read_value(kHkcu, key(name), "v", k64).value(),
                  std::optional<RegValue>(dword(i + 1)));
        EXPECT_EQ(names_of(registry().list_values(kHkcu, key(name), k64).value()),
                  std::vector<std::string>{"v"});
    }
    ASSERT_TRUE(registry().delete_key(kHkcu, key(lone)).ok());
    EXPECT_EQ(registry().list_subkeys(kHkcu, root_, k64).value(), std::vector<std::string>{replaced});
}

TEST_P(RegistryTable, DeleteKeyNeedsAKeyWithoutSubkeys) {
    ASSERT_TRUE(registry().set_value(kHkcu, key("Parent\\Child"), "v", dword(1)).ok());
    ASSERT_TRUE(registry().set_value(kHkcu, key("Parent"), "v", dword(1)).ok());
    expect_error(registry().delete_key(kHkcu, key("Parent")), 5, IoErrorKind::PermissionDenied);
    ASSERT_TRUE(registry().delete_key(kHkcu, key("Parent\\Child")).ok());
    // Its values go with the key.
    ASSERT_TRUE(registry().delete_key(kHkcu, key("Parent")).ok());
    EXPECT_FALSE(registry().key_exists(kHkcu, key("Parent"), k64).value_or(true));
}

TEST_P(RegistryTable, ThirtyTwoBitViewSeesWow6432NodeUnderHklmSoftware) {
    const std::string name = fmt::format("KestruneTest-{}", platform::process_id());
    const std::string software_path = "SOFTWARE\\" + name;
    ASSERT_TRUE(registry().set_value(kHklm, wow_root_, "w", dword(32)).ok());

    EXPECT_TRUE(registry().key_exists(kHklm, software_path, k32).value_or(false));
    EXPECT_FALSE(registry().key_exists(kHklm, software_path, k64).value_or(true));
    EXPECT_EQ(registry().read_value(kHklm, software_path, "w", k32).value(),
              std::optional<RegValue>(dword(32)));
    EXPECT_FALSE(registry().read_value(kHklm, software_path, "w", k64).value().has_value());
    EXPECT_EQ(registry().list_values(kHklm, "software\\" + name, k32).value(),
              (std::vector<NamedValue>{{"w", dword(32)}}));
    // A path that names WOW6432Node itself is not moved again.
    EXPECT_TRUE(registry().key_exists(kHklm, wow_root_, k32).value_or(false));

    const auto in32 = registry().list_subkeys(kHklm, "SOFTWARE", k32).value();
    const auto in64 = registry().list_subkeys(kHklm, "SOFTWARE", k64).value();
    EXPECT_NE(std::find(in32.begin(), in32.end(), name), in32.end());
    EXPECT_EQ(std::find(in64.begin(), in64.end(), name), in64.end());

    // HKCU is the same in both views.
    ASSERT_TRUE(registry().set_value(kHkcu, root_, "shared", dword(64)).ok());
    EXPECT_EQ(registry().read_value(kHkcu, root_, "shared", k32).value(), std::optional<RegValue>(dword(64)));
}

TEST_P(RegistryTable, DeleteKeyIfEmptyAndIgnoringNotFound) {
    EXPECT_TRUE(delete_key_if_empty(registry(), kHkcu, key("never")).ok());

    ASSERT_TRUE(registry().set_value(kHkcu, key("full"), "v", dword(1)).ok());
    EXPECT_TRUE(delete_key_if_empty(registry(), kHkcu, key("full")).ok());
    EXPECT_TRUE(registry().key_exists(kHkcu, key("full"), k64).value_or(false));

    ASSERT_TRUE(registry().set_value(kHkcu, key("parent\\child"), "v", dword(1)).ok());
    EXPECT_TRUE(delete_key_if_empty(registry(), kHkcu, key("parent")).ok());
    EXPECT_TRUE(registry().key_exists(kHkcu, key("parent"), k64).value_or(false));

    ASSERT_TRUE(registry().delete_value(kHkcu, key("full"), "v").ok());
    EXPECT_TRUE(delete_key_if_empty(registry(), kHkcu, key("full")).ok());
    EXPECT_FALSE(registry().key_exists(kHkcu, key("full"), k64).value_or(true));

    EXPECT_TRUE(
        call_ignoring_not_found(registry(), &Registry::delete_value, kHkcu, key("parent\\child"), "v").ok());
    EXPECT_EQ(registry().query_info(kHkcu, key("parent\\child")).value(), (KeyInfo{0, 0}));
    EXPECT_TRUE(
        call_ignoring_not_found(registry(), &Registry::delete_value, kHkcu, key("parent\\child"), "v").ok());
    EXPECT_TRUE(
        call_ignoring_not_found(registry(), &Registry::delete_value, kHkcu, key("nowhere"), "v").ok());
}

TEST_P(RegistryTable, CodecRoundTripThroughTheRegistry) {
    const auto value = base::pyjson::loads(R"(["one", "", "\ud800"])");
    ASSERT_TRUE(value.ok());
    const auto written = codec::encode(registry(), kHkcu, key("codec"), "multi", *value, kRegMultiSz);
    ASSERT_TRUE(written.ok()) << codec::error_text(written.error());
    const auto read = registry().read_value(kHkcu, key("codec"), "multi", k64);
    ASSERT_TRUE(read.ok() && read->has_value());
    EXPECT_EQ((*read)->type, kRegMultiSz);
    EXPECT_EQ(codec::decode(**read), *value);
}

#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(Registry, RegistryTable, ::testing::Values(Backend::Real), backend_name);
#else
INSTANTIATE_TEST_SUITE_P(Registry, RegistryTable, ::testing::Values(Backend::Memory, Backend::SimulatedPc),
                         backend_name);
#endif

#ifndef _WIN32

using platform::sim::SimRegistry;

base::pyjson::JsonObject object_of(std::string_view text) {
    auto value = base::pyjson::loads(text);
    EXPECT_TRUE(value.ok() && value->as_object()) << text;
    return value.ok() && value->as_object() ? *value->as_object() : base::pyjson::JsonObject{};
}

std::string canonical(const base::pyjson::JsonObject& object) {
    return base::pyjson::dumps(base::pyjson::JsonValue(object), base::pyjson::CANONICAL_OPTIONS);
}

std::string text_of(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

RegValue sz(std::u16string_view text) {
    Bytes data;
    for (const char16_t u : text) {
        data.push_back(static_cast<std::uint8_t>(u));
        data.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    data.insert(data.end(), 2, 0);
    return RegValue{data, kRegSz};
}

TEST(RegistrySim, StoresValuesInTheCodecFormAndOtherDataAsHex) {
    SimRegistry registry{base::pyjson::JsonObject{}};
    ASSERT_TRUE(registry.set_value(kHkcu, "Software\\App", "n", dword(7)).ok());
    ASSERT_TRUE(registry.set_value(kHkcu, "Software\\App", "s", sz(u"hi")).ok());
    ASSERT_TRUE(registry.set_value(kHkcu, "Software\\App", "short", RegValue{Bytes{1, 2}, kRegDword}).ok());
    ASSERT_TRUE(registry.set_value(kHkcu, "Software\\App", "", RegValue{Bytes{}, kRegBinary}).ok());
    ASSERT_TRUE(
        registry.set_value(kHkcu, "Software\\App", "m", RegValue{Bytes{'a', 0, 0, 0, 0, 0}, kRegMultiSz})
            .ok());
    ASSERT_TRUE(
        registry.set_value(kHkcu, "Software\\App", "open", RegValue{Bytes{'a', 0, 'b', 0}, kRegSz}).ok());
    EXPECT_EQ(
        canonical(registry.snapshot()),
        R"({"HKCU":{"keys":{"Software":{"keys":{"App":{"values":{"":{"data":null,"type":3},)"
        R"("m":{"data":["a"],"type":7},"n":{"data":7,"type":4},"open":{"data":{"hex":"61006200"},"type":1},)"
        R"("s":{"data":"hi","type":1},"short":{"data":{"hex":"0102"},"type":4}}}}}}}})");
    EXPECT_EQ(registry.read_value(kHkcu, "Software\\App", "open", k64).value(),
              std::optional<RegValue>(RegValue{Bytes{'a', 0, 'b', 0}, kRegSz}));
}

TEST(RegistrySim, ValuesEnumerateInTheOrderTheyWereCreated) {
    SimRegistry registry{base::pyjson::JsonObject{}};
    for (const char* name : {"b", "a", "c"})
        ASSERT_TRUE(registry.set_value(kHkcu, "K", name, dword(1)).ok());
    ASSERT_TRUE(registry.set_value(kHkcu, "K", "A", dword(2)).ok());
    EXPECT_EQ(names_of(registry.list_values(kHkcu, "K", k64).value()),
              (std::vector<std::string>{"b", "a", "c"}));
}

TEST(RegistrySim, HklmRefusesWritesOfAUserWhoIsNoAdministrator) {
    SimRegistry registry{
        object_of(R"({"HKLM":{"keys":{"SOFTWARE":{"keys":{"App":{"values":{"v":{"type":4,"data":1}}}}}}}})"),
        false};
    const std::string before = canonical(registry.snapshot());
    expect_error(registry.set_value(kHklm, "SOFTWARE\\App", "v", dword(2)), 5, IoErrorKind::PermissionDenied);
    expect_error(registry.set_value(kHklm, "SOFTWARE\\New", "v", dword(2)), 5, IoErrorKind::PermissionDenied);
    expect_error(registry.delete_value(kHklm, "SOFTWARE\\App", "v"), 5, IoErrorKind::PermissionDenied);
    expect_error(registry.delete_key(kHklm, "SOFTWARE\\App"), 5, IoErrorKind::PermissionDenied);
    // A missing key is reported as missing first, as Windows opens the key before writing.
    expect_error(registry.delete_value(kHklm, "SOFTWARE\\Gone", "v"), 2, IoErrorKind::NotFound);
    EXPECT_EQ(registry.read_value(kHklm, "SOFTWARE\\App", "v", k64).value(),
              std::optional<RegValue>(dword(1)));
    EXPECT_TRUE(registry.set_value(kHkcu, "Software\\App", "v", dword(3)).ok());
    EXPECT_NE(canonical(registry.snapshot()), before);
    EXPECT_TRUE(registry.delete_key(kHkcu, "Software\\App").ok());
}

TEST(RegistrySim, DeniedKeyIsAnErrorNotAbsent) {
    SimRegistry registry{object_of(R"({"HKLM":{"keys":{"SECURITY":{"denied":true,"keys":{"Policy":{}}}}}})")};
    const std::string before = canonical(registry.snapshot());
    expect_error(registry.key_exists(kHklm, "SECURITY", k64), 5, IoErrorKind::PermissionDenied);
    expect_error(registry.key_exists(kHklm, "security\\policy", k32), 5, IoErrorKind::PermissionDenied);
    expect_error(registry.read_value(kHklm, "SECURITY\\Policy", "x", k64), 5, IoErrorKind::PermissionDenied);
    expect_error(registry.list_values(kHklm, "SECURITY", k64), 5, IoErrorKind::PermissionDenied);
    expect_error(registry.set_value(kHklm, "SECURITY\\Policy\\New", "x", dword(1)), 5,
                 IoErrorKind::PermissionDenied);
    // The parent still lists it; nothing was created by the refused write.
    EXPECT_EQ(registry.list_subkeys(kHklm, "", k64).value(), std::vector<std::string>{"SECURITY"});
    EXPECT_EQ(canonical(registry.snapshot()), before);
}

TEST(RegistrySim, EntryOfTheWrongShapeIsReportedNotGuessed) {
    SimRegistry registry{object_of(R"({"HKCU":{"keys":{"K":{"values":{)"
                                   R"("ok":{"type":4,"data":1},"bad_type":{"type":"4","data":1},)"
                                   R"("bad_data":{"type":1,"data":5},"no_data":{"type":3}},)"
                                   R"("keys":{"NotAKey":7}},"W":{"values":3}}}})")};
    const std::string before = canonical(registry.snapshot());
    EXPECT_EQ(registry.read_value(kHkcu, "K", "ok", k64).value(), std::optional<RegValue>(dword(1)));
    for (const char* name : {"bad_type", "bad_data", "no_data"}) {
        expect_error(registry.read_value(kHkcu, "K", name, k64), 1009, IoErrorKind::Uncategorized);
    }
    expect_error(registry.list_values(kHkcu, "K", k64), 1009, IoErrorKind::Uncategorized);
    expect_error(registry.key_exists(kHkcu, "K\\NotAKey", k64), 1009, IoErrorKind::Uncategorized);
    // A write never replaces what it does not understand.
    expect_error(registry.set_value(kHkcu, "K\\NotAKey\\Deeper", "x", dword(1)), 1009,
                 IoErrorKind::Uncategorized);
    expect_error(registry.set_value(kHkcu, "W", "x", dword(1)), 1009, IoErrorKind::Uncategorized);
    EXPECT_EQ(canonical(registry.snapshot()), before);
}

TEST(RegistrySim, FreshSimulatedPcLooksLikeWindows11) {
    testing::TempFolder temp;
    const auto registry = make_platform_registry();
    const auto text = [&](Hive hive, const std::string& path, const std::string& name, RegView view) {
        const auto value = registry->read_value(hive, path, name, view);
        if (!value.ok() || !value->has_value()) return std::string("<none>");
        const auto decoded = codec::decode(**value);
        return decoded.as_str() ? decoded.as_str()->text()
                                : base::pyjson::dumps(decoded, base::pyjson::CANONICAL_OPTIONS);
    };
    const std::string nt = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    EXPECT_EQ(text(kHklm, nt, "CurrentBuild", k64), "22631");
    EXPECT_EQ(text(kHklm, nt, "DisplayVersion", k32), "23H2");
    EXPECT_EQ(text(kHklm, nt, "CurrentMajorVersionNumber", k64), "10");
    const std::string cv = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
    EXPECT_EQ(text(kHklm, cv, "ProgramFilesDir", k64), "C:\\Program Files");
    EXPECT_EQ(text(kHklm, cv, "ProgramFilesDir", k32), "C:\\Program Files (x86)");
    EXPECT_EQ(text(kHkcu, "Control Panel\\Mouse", "MouseSpeed", k64), "1");
    EXPECT_EQ(text(kHkcu, "Control Panel\\Mouse", "MouseThreshold1", k64), "6");
    EXPECT_EQ(text(kHkcu, "Control Panel\\Mouse", "MouseThreshold2", k64), "10");
    EXPECT_EQ(text(kHkcu, "Software\\Valve\\Steam", "SteamPath", k64), "c:/program files (x86)/steam");
    const auto run = registry->list_values(kHkcu, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", k64);
    ASSERT_TRUE(run.ok()) << run.error().text;
    EXPECT_EQ(names_of(*run),
              (std::vector<std::string>{"OneDrive", "com.squirrel.Teams.Teams", "Steam", "Spotify"}));
    expect_error(registry->key_exists(kHklm, "SECURITY", k64), 5, IoErrorKind::PermissionDenied);
    // The default user is no administrator.
    expect_error(registry->set_value(kHklm, nt, "CurrentBuild", sz(u"1")), 5, IoErrorKind::PermissionDenied);
}

TEST(RegistrySim, ChangesAreSavedToTheStateFileAndFailuresLeaveItAlone) {
    testing::TempFolder temp;
    const auto registry = make_platform_registry();
    ASSERT_TRUE(registry->set_value(kHkcu, "Software\\Kestrune Test", "V", dword(7)).ok());
    const auto saved = base::pyjson::loads(text_of(platform::sim::state_file()));
    ASSERT_TRUE(saved.ok() && saved->as_object());
    const base::pyjson::JsonValue* node = saved->as_object()->find("registry");
    for (const char* step : {"HKCU", "keys", "Software", "keys", "Kestrune Test", "values", "V"}) {
        ASSERT_TRUE(node && node->as_object()) << step;
        node = node->as_object()->find(step);
    }
    ASSERT_TRUE(node && node->as_object());
    EXPECT_EQ(canonical(*node->as_object()), R"({"data":7,"type":4})");

    const std::string before = text_of(platform::sim::state_file());
    EXPECT_FALSE(registry->set_value(kHklm, "SOFTWARE\\X", "V", dword(1)).ok());
    EXPECT_FALSE(registry->delete_value(kHkcu, "Software\\Kestrune Test", "missing").ok());
    EXPECT_EQ(text_of(platform::sim::state_file()), before);
}

#endif

} // namespace
} // namespace kes::reg

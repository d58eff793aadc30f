// The allowlist of replayable undo operations: the sets derived from the catalogue, every operation
// kind with accepted and refused shapes, and the equality of stored JSON values.

#include "tweaks/allowlist.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "base/pyjson.h"
#include "tweaks/catalogue.h"

namespace kes::tweaks::allowlist {
namespace {

using base::pyjson::JsonValue;

// The paths here are raw strings with single backslashes, the form the catalogue's own paths take
// once lower() has folded their case. They need escaped() before they can stand inside JSON text.
constexpr std::string_view kExplorerAdvanced =
    R"(Software\Microsoft\Windows\CurrentVersion\Explorer\Advanced)";
constexpr std::string_view kGraphicsDrivers = R"(SYSTEM\CurrentControlSet\Control\GraphicsDrivers)";
// HideFileExt and HwSchMode serve as ordinary catalogue values in these tests; TaskbarEndTask
// under this key is the one that depends on the Windows build.
constexpr std::string_view kEndTaskKey =
    R"(Software\Microsoft\Windows\CurrentVersion\Explorer\Advanced\TaskbarDeveloperSettings)";
constexpr std::string_view kGpuPreferences = R"(Software\Microsoft\DirectX\UserGpuPreferences)";
// The startup test derives the sibling and parent keys from this string by cutting a fixed number
// of characters off its end, so it has to keep ending in "\Run".
constexpr std::string_view kStartupRun =
    R"(Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run)";
constexpr std::string_view kMouse = R"(Control Panel\Mouse)";

// 24 hex digits, two for each byte. Appending one more "00" gives the 13-byte case.
constexpr std::string_view kTwelveBytes = "020000000000000000000000";
// The subgroup and the two settings are spelled in small letters on purpose: a power_ac_index
// operation that names either of them in capitals is refused.
constexpr std::string_view kSubgroup = "54533251-82be-4824-96c1-47b60b740d00";
constexpr std::string_view kMinState = "893dee8e-2bef-41e0-89c6-b55d0929964c";
constexpr std::string_view kMaxState = "bc5038f7-23e0-4960-96da-33abaf5935ec";
// Serves as a well-formed GUID that is valid as a plan. The tests also put it where only
// particular GUIDs are accepted, as "created", as a power mode and as a setting, to show that
// being well formed is not enough there.
constexpr std::string_view kScheme = "381b4222-f694-41f0-9685-ff5bb260df2e";

// Changes ASCII letters only and ignores the locale. Digits, dashes and backslashes pass through,
// so it works for GUIDs as well as for key paths and value names.
std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// Gives the form under which the allowlist stores key paths and value names, so every lookup made
// directly in its sets has to fold both first. Entry names inside a list value are stored as
// written and must not be folded.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// A key path as JSON string content.
std::string escaped(std::string_view path) {
    // Only backslashes are doubled, so Control Panel\Mouse becomes Control Panel\\Mouse. A quote
    // or a control character would go through as it is and break the JSON.
    std::string out;
    for (char c : path) {
        if (c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// A "reg" operation; rest holds the fields after "key_existed" as JSON text.
std::string reg(std::string_view hive, std::string_view path, std::string_view name,
                std::string_view rest = R"("existed": false)") {
    return fmt::format(
        R"({{"op": "reg", "hive": "{}", "path": "{}", "name": "{}", "key_existed": true, {}}})", hive,
        escaped(path), name, rest);
}

// The old parameter is a whole field, not just its value, so a case can pass an unrelated field to
// leave "old" out. The three booleans are fixed at true here; cases where one is missing or of the
// wrong type spell out their JSON in full.
std::string reg_flag(std::string_view hive, std::string_view path, std::string_view name,
                     std::string_view key, std::string_view old = R"("old": "0")") {
    return fmt::format(R"({{"op": "reg_flag", "hive": "{}", "path": "{}", "name": "{}", "key": "{}", )"
                       R"("had_key": true, {}, "value_existed": true, "key_existed": true}})",
                       hive, escaped(path), name, key, old);
}

// The live argument is pasted in as JSON text, so a case can supply a list of the wrong length, a
// float or even an object. Each element of regs must already be a complete operation, and an empty
// vector gives "reg": [].
std::string mouse(std::string_view live, const std::vector<std::string>& regs) {
    std::string list;
    for (const std::string& op : regs)
        list += (list.empty() ? "" : ", ") + op;
    return fmt::format(R"({{"op": "mouse", "live": {}, "reg": [{}]}})", live, list);
}

// Returns a new vector on each call, so a test can change one element without affecting the other
// variants. The tests replace elements by index: 0 and 1 are the thresholds and 2 is the speed.
// The numbers are stored as strings (type 1), while the live list holds integers.
std::vector<std::string> mouse_regs() {
    return {reg("HKCU", kMouse, "MouseThreshold1", R"("existed": true, "type": 1, "value": "6")"),
            reg("HKCU", kMouse, "MouseThreshold2", R"("existed": true, "type": 1, "value": "10")"),
            reg("HKCU", kMouse, "MouseSpeed", R"("existed": true, "type": 1, "value": "1")")};
}

// The value is JSON text, not an int, so that cases can pass "100.0" or "-1" unchanged.
std::string triple(std::string_view subgroup, std::string_view setting, std::string_view value) {
    return fmt::format(R"(["{}", "{}", {}])", subgroup, setting, value);
}

// The values argument must bring its own outer brackets. Passing a bare triple gives a flat array
// of two strings and a number instead of an array of triples, which is one of the refused cases.
std::string ac_index(std::string_view values, std::string_view scheme = kScheme) {
    return fmt::format(R"({{"op": "power_ac_index", "scheme": "{}", "values": {}}})", scheme, values);
}

// The label and the JSON own their text because many are built from temporaries. The source is
// only a view, which is fine for the string literals used here but would dangle if given a
// temporary string. Leaving it out means that no source is passed to the check.
struct OpCase {
    std::string what;
    std::string json;
    bool allowed;
    std::optional<std::string_view> source = std::nullopt;
};

void expect_cases(const std::vector<OpCase>& cases) {
    for (const OpCase& c : cases) {
        SCOPED_TRACE(c.what + ": " + c.json);
        const auto op = base::pyjson::loads(c.json);
        // Every case has to be valid JSON, so a refusal comes from the allowlist and not from the
        // parser. That includes lone surrogates and integers beyond 64 bits, which loads() must
        // let through. A parse failure leaves this function and skips the remaining cases of the
        // table, but the calling test carries on.
        ASSERT_TRUE(op.ok()) << op.error().message;
        const auto why = verdict(*op, c.source);
        // The error text is read only when there is one. A case refused by mistake therefore
        // prints the reason, and a case let through by mistake prints "accepted".
        EXPECT_EQ(why.ok(), c.allowed) << (why.ok() ? std::string("accepted") : why.error());
        // The yes-or-no form has to agree with verdict() on every case, so the two cannot drift
        // apart.
        EXPECT_EQ(check_op(*op, c.source), c.allowed);
    }
}

TEST(AllowlistBuild, SetsComeFromTheCatalogue) {
    const Allowlist list = build(catalogue(kEveryBuild));
    // The key path and the value name are looked up in small letters, but the entry name
    // SwapEffectUpgradeEnable keeps its case.
    EXPECT_EQ(list.list_entries.size(), 1u);
    EXPECT_TRUE(list.list_entries.contains({reg::Hive::CurrentUser, lower(kGpuPreferences),
                                            "directxuserglobalsettings", "SwapEffectUpgradeEnable"}));
    EXPECT_EQ(list.spi_set_codes, spi_codes());
    // The mouse values are in a set of their own and among the registry values as well. The first
    // is what a mouse operation is held to; the second lets the same value pass as a single reg
    // operation.
    EXPECT_EQ(list.mouse_values.size(), 3u);
    for (std::string_view name : {"mousethreshold1", "mousethreshold2", "mousespeed"}) {
        const RegValueRef ref{reg::Hive::CurrentUser, "control panel\\mouse", std::string(name)};
        EXPECT_TRUE(list.mouse_values.contains(ref)) << name;
        EXPECT_TRUE(list.registry_values.contains(ref)) << name;
    }
    // Every registry value of every tweak, build-gated and advanced ones too, and nothing else.
    std::size_t steps = 0;
    // Kept in a named variable because all_entries() hands out pointers to entries; the catalogue
    // has to outlive the loop that follows them.
    const TweakCatalogue every_build = catalogue(kEveryBuild);
    for (const TweakEntry* entry : all_entries(every_build)) {
        for (const TweakStep& step : entry->steps) {
            const auto* value = std::get_if<RegistryValue>(&step);
            // Steps of other kinds, such as list entries, are not counted, since they must add
            // nothing to registry_values.
            if (!value) continue;
            ++steps;
            EXPECT_TRUE(list.registry_values.contains({value->hive, lower(value->path), lower(value->name)}))
                << value->path << " " << value->name;
        }
    }
    // The 3 are the mouse values, which no RegistryValue step supplies. The sum also relies on no
    // two steps writing the same value: a shared one would count as two steps but be stored once,
    // and this line would have to count distinct values instead.
    EXPECT_EQ(list.registry_values.size(), steps + 3);
}

TEST(AllowlistBuild, NewTweakNeedsNoChangeHere) {
    // The checks look up only the names added below, so it does not matter what the catalogue
    // itself contains for this argument.
    TweakCatalogue extended = catalogue(0);
    // The two steps share a key path but differ in hive, so a lookup that ignored the hive would
    // show up in the checks that follow.
    extended.advanced.push_back(
        {.id = "extra",
         .done_text = "Did something",
         .group = "advanced",
         .steps = {
             RegistryValue{"Software\\Kestrune\\Extra", "Level", std::uint32_t{1}, reg::Hive::LocalMachine},
             ListEntry{"Software\\Kestrune\\Extra", "Flags", "Mode", "2", reg::Hive::CurrentUser}}});
    const Allowlist list = build(extended);
    EXPECT_TRUE(
        list.registry_values.contains({reg::Hive::LocalMachine, "software\\kestrune\\extra", "level"}));
    // The hive is part of a value's identity: the same path and name under the other hive are not
    // allowed, even though the list entry does use this path there.
    EXPECT_FALSE(
        list.registry_values.contains({reg::Hive::CurrentUser, "software\\kestrune\\extra", "level"}));
    EXPECT_TRUE(
        list.list_entries.contains({reg::Hive::CurrentUser, "software\\kestrune\\extra", "flags", "Mode"}));
    // The entry name is compared exactly, so "mode" does not match the stored "Mode", although the
    // path and the value name were folded.
    EXPECT_FALSE(
        list.list_entries.contains({reg::Hive::CurrentUser, "software\\kestrune\\extra", "flags", "mode"}));
}

TEST(AllowlistCheck, EveryCatalogueValueIsAcceptedInAnyLetterCase) {
    const TweakCatalogue every_build = catalogue(kEveryBuild);
    for (const TweakEntry* entry : all_entries(every_build)) {
        for (const TweakStep& step : entry->steps) {
            const auto* value = std::get_if<RegistryValue>(&step);
            if (!value) continue;
            const std::string_view hive = value->hive == reg::Hive::CurrentUser ? "HKCU" : "HKLM";
            // The "other hive" case expects a refusal for every catalogue value. It holds as long
            // as no tweak writes the same path and name under both hives; one that did would make
            // this case fail.
            const std::string_view other = value->hive == reg::Hive::CurrentUser ? "HKLM" : "HKCU";
            // reg() is used with its default "existed": false, so no type or data is involved and
            // only the hive, path and name decide. Letter case is ignored for the path and the
            // name, but the hive has to be spelled HKCU or HKLM exactly.
            expect_cases({
                {"as written", reg(hive, value->path, value->name), true},
                {"upper case", reg(hive, upper(value->path), upper(value->name)), true},
                {"lower case", reg(hive, lower(value->path), lower(value->name)), true},
                {"other hive", reg(other, value->path, value->name), false},
                {"lower-case hive", reg(lower(hive), value->path, value->name), false},
            });
        }
    }
}

TEST(AllowlistCheck, RegistryOperations) {
    // Takes the value as JSON text, so that 1, 1.0, "1" and true can all be tried under type 4.
    // Only a JSON integer from 0 to 4294967295 passes; 4294967296 is one too many, and 1.0 is
    // refused although it equals 1.
    const auto dword = [](std::string_view value) {
        return fmt::format(R"("existed": true, "type": 4, "value": {})", value);
    };
    // Pairs any type number with any value text, to try data that is well formed for its own type
    // but not for the value it is aimed at.
    const auto typed = [](int type, std::string_view value) {
        return fmt::format(R"("existed": true, "type": {}, "value": {})", type, value);
    };
    // The type has to be the one the catalogue writes for that value. HideFileExt is a DWORD, so
    // even a proper string or binary is refused, while MouseSpeed takes a string and refuses a
    // DWORD. With "existed" false there is nothing to write back, so junk in "type" and "value" is
    // ignored. The type 18446744073709551620 is 2^64 + 4: cut down to 64 bits it would become 4
    // and look like a DWORD, so it must be refused before any narrowing.
    expect_cases({
        {"key path in capitals, name in small letters",
         reg("HKCU", upper(kExplorerAdvanced), "hidefileext", dword("1")), true},
        {"hive in small letters", reg("hkcu", upper(kExplorerAdvanced), "hidefileext", dword("1")), false},
        {"hive in mixed case", reg("Hkcu", kExplorerAdvanced, "HideFileExt", dword("1")), false},
        {"unknown hive", reg("HKCR", kExplorerAdvanced, "HideFileExt", dword("1")), false},
        {"machine value", reg("HKLM", kGraphicsDrivers, "HwSchMode", dword("2")), true},
        {"machine value under the user hive", reg("HKCU", kGraphicsDrivers, "HwSchMode", dword("2")), false},
        {"build-gated value", reg("HKCU", kEndTaskKey, "TaskbarEndTask", dword("0")), true},
        {"value no tweak writes", reg("HKCU", kExplorerAdvanced, "Hidden", dword("1")), false},
        {"key no tweak writes", reg("HKCU", "Software\\Other", "HideFileExt", dword("1")), false},
        {"a longer key path", reg("HKCU", std::string(kExplorerAdvanced) + "\\x", "HideFileExt", dword("1")),
         false},
        {"name with an unpaired surrogate", reg("HKCU", kExplorerAdvanced, "HideFileExt\\ud800", dword("1")),
         false},
        {"value that did not exist: type and value not looked at",
         reg("HKCU", kExplorerAdvanced, "HideFileExt", R"("existed": false, "type": "junk", "value": [1])"),
         true},
        {"existed missing", reg("HKCU", kExplorerAdvanced, "HideFileExt", R"("type": 4, "value": 1)"), false},
        {"existed not a boolean",
         reg("HKCU", kExplorerAdvanced, "HideFileExt", R"("existed": 1, "type": 4, "value": 1)"), false},
        {"DWORD at its largest", reg("HKCU", kExplorerAdvanced, "HideFileExt", dword("4294967295")), true},
        {"DWORD too large", reg("HKCU", kExplorerAdvanced, "HideFileExt", dword("4294967296")), false},
        {"DWORD negative", reg("HKCU", kExplorerAdvanced, "HideFileExt", dword("-1")), false},
        {"DWORD as a float", reg("HKCU", kExplorerAdvanced, "HideFileExt", dword("1.0")), false},
        {"DWORD as a string", reg("HKCU", kExplorerAdvanced, "HideFileExt", dword(R"("1")")), false},
        {"DWORD as a boolean", reg("HKCU", kExplorerAdvanced, "HideFileExt", dword("true")), false},
        {"QWORD at its largest, where a DWORD is written",
         reg("HKCU", kExplorerAdvanced, "HideFileExt", typed(11, "18446744073709551615")), false},
        {"QWORD too large", reg("HKCU", kExplorerAdvanced, "HideFileExt", typed(11, "18446744073709551616")),
         false},
        {"QWORD negative", reg("HKCU", kExplorerAdvanced, "HideFileExt", typed(11, "-1")), false},
        {"string where a DWORD is written", reg("HKCU", kExplorerAdvanced, "HideFileExt", typed(1, R"("x")")),
         false},
        {"expandable string where a DWORD is written",
         reg("HKCU", kExplorerAdvanced, "HideFileExt", typed(2, R"("\ud800")")), false},
        {"string type with a number", reg("HKCU", kExplorerAdvanced, "HideFileExt", typed(1, "1")), false},
        {"multi-string where a DWORD is written",
         reg("HKCU", kExplorerAdvanced, "HideFileExt", typed(7, R"(["a", "b"])")), false},
        {"multi-string with a number", reg("HKCU", kExplorerAdvanced, "HideFileExt", typed(7, R"(["a", 1])")),
         false},
        {"binary where a DWORD is written",
         reg("HKCU", kExplorerAdvanced, "HideFileExt", typed(3, R"({"hex": "00fF"})")), false},
        {"none type where a DWORD is written",
         reg("HKCU", kExplorerAdvanced, "HideFileExt", R"("existed": true, "type": 0)"), false},
        {"machine DWORD value restored as a string",
         reg("HKLM", kGraphicsDrivers, "HwSchMode", typed(1, R"("C:\\evil.exe")")), false},
        {"machine DWORD value restored as binary",
         reg("HKLM", kGraphicsDrivers, "HwSchMode", typed(3, R"({"hex": "0200000000"})")), false},
        {"string value restored as a string", reg("HKCU", kMouse, "MouseSpeed", typed(1, R"("1")")), true},
        {"string value restored as a DWORD", reg("HKCU", kMouse, "MouseSpeed", typed(4, "1")), false},
        {"string value with a lone surrogate", reg("HKCU", kMouse, "MouseSpeed", typed(1, R"("\ud800")")),
         true},
        {"string value restored as a number", reg("HKCU", kMouse, "MouseSpeed", typed(1, "1")), false},
        {"binary hex of odd length",
         reg("HKCU", kExplorerAdvanced, "HideFileExt", typed(3, R"({"hex": "0"})")), false},
        {"binary hex not hexadecimal",
         reg("HKCU", kExplorerAdvanced, "HideFileExt", typed(3, R"({"hex": "zz"})")), false},
        {"binary hex with a space",
         reg("HKCU", kExplorerAdvanced, "HideFileExt", typed(3, R"({"hex": "00 11"})")), false},
        {"binary with a second entry",
         reg("HKCU", kExplorerAdvanced, "HideFileExt", typed(3, R"({"hex": "00", "x": 1})")), false},
        {"binary hex key in capitals",
         reg("HKCU", kExplorerAdvanced, "HideFileExt", typed(3, R"({"HEX": "00"})")), false},
        {"type 5", reg("HKCU", kExplorerAdvanced, "HideFileExt", typed(5, "1")), false},
        {"type 10", reg("HKCU", kExplorerAdvanced, "HideFileExt", typed(10, "null")), false},
        {"type 12", reg("HKCU", kExplorerAdvanced, "HideFileExt", typed(12, "null")), false},
        {"type negative", reg("HKCU", kExplorerAdvanced, "HideFileExt", typed(-4, "1")), false},
        {"type beyond 64 bits",
         reg("HKCU", kExplorerAdvanced, "HideFileExt",
             R"("existed": true, "type": 18446744073709551620, "value": 1)"),
         false},
        {"type as a string",
         reg("HKCU", kExplorerAdvanced, "HideFileExt", R"("existed": true, "type": "4", "value": 1)"), false},
        {"key_existed missing",
         R"({"op": "reg", "hive": "HKCU", "path": "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced", "name": "HideFileExt", "existed": false})",
         false},
        {"path missing",
         R"({"op": "reg", "hive": "HKCU", "name": "HideFileExt", "key_existed": true, "existed": false})",
         false},
        {"path not a string",
         R"({"op": "reg", "hive": "HKCU", "path": 5, "name": "HideFileExt", "key_existed": true, "existed": false})",
         false},
    });
}

TEST(AllowlistCheck, FirstEntryOfARepeatedKeyCounts) {
    const auto op = [](std::string_view first_hive, std::string_view second_hive) {
        auto value = base::pyjson::loads(reg("HKCU", kExplorerAdvanced, "HideFileExt"));
        // A copy, so the changes below are made to an object of its own and not to the parsed
        // value. The object keeps its entries as an ordered list, which is what makes a repeated
        // key possible.
        base::pyjson::JsonObject object = *value->as_object();
        // Entry 0 is "op" and entry 1 is "hive", in the order reg() writes them. The second "hive"
        // is then added at the end.
        object.entries[1].value = JsonValue(base::pyjson::JsonStr(std::string(first_hive)));
        object.entries.push_back(
            {base::pyjson::JsonStr("hive"), JsonValue(base::pyjson::JsonStr(std::string(second_hive)))});
        return JsonValue(std::move(object));
    };
    // Both orders are needed. Accepting this one rules out a check that takes the last entry or
    // wants all of them valid; refusing the next rules out one that is content with any valid
    // entry.
    EXPECT_TRUE(check_op(op("HKCU", "hkcu"), std::nullopt));
    EXPECT_FALSE(check_op(op("hkcu", "HKCU"), std::nullopt));
}

TEST(AllowlistCheck, StartupApprovalValuesOnlyForTheStartupSource) {
    // The doubled braces around "hex" are literal. The data of a binary value is stored as an
    // object with that single entry.
    const std::string binary12 =
        fmt::format(R"("existed": true, "type": 3, "value": {{"hex": "{}"}})", kTwelveBytes);
    const std::string binary13 =
        fmt::format(R"("existed": true, "type": 3, "value": {{"hex": "{}00"}})", kTwelveBytes);
    const std::string run32 = std::string(kStartupRun) + "32";
    // Dropping 3 characters removes "Run" but keeps the backslash before it, so the result ends in
    // \StartupApproved\StartupFolder. Dropping 4, as one case below does, removes the backslash
    // too and leaves the parent key.
    const std::string folder = std::string(kStartupRun, 0, kStartupRun.size() - 3) + "StartupFolder";
    // The source "startup", spelled exactly so, opens the Run, Run32 and StartupFolder keys in
    // either hive. "App" and "App.lnk" are in no catalogue, so the value name is free there and
    // the rule rests on the key and the data: binary of 12 bytes, or a value that did not exist.
    // Any other source, or none, leaves these keys closed. The startup source adds to the
    // catalogue's values and does not replace them, as the last case shows.
    expect_cases({
        {"12 bytes, source startup", reg("HKCU", kStartupRun, "App", binary12), true, "startup"},
        {"12 bytes, machine hive", reg("HKLM", kStartupRun, "App", binary12), true, "startup"},
        {"12 bytes, no source", reg("HKCU", kStartupRun, "App", binary12), false},
        {"12 bytes, source optimize", reg("HKCU", kStartupRun, "App", binary12), false, "optimize"},
        {"12 bytes, source in capitals", reg("HKCU", kStartupRun, "App", binary12), false, "Startup"},
        {"13 bytes", reg("HKCU", kStartupRun, "App", binary13), false, "startup"},
        {"Run32", reg("HKCU", run32, "App", binary12), true, "startup"},
        {"StartupFolder", reg("HKCU", folder, "App.lnk", binary12), true, "startup"},
        {"key path in capitals", reg("HKCU", upper(kStartupRun), "App", binary12), true, "startup"},
        {"another sub-key", reg("HKCU", std::string(kStartupRun) + "64", "App", binary12), false, "startup"},
        {"the approval key itself",
         reg("HKCU", std::string(kStartupRun, 0, kStartupRun.size() - 4), "App", binary12), false, "startup"},
        {"a value that did not exist", reg("HKCU", kStartupRun, "App"), true, "startup"},
        {"a DWORD", reg("HKCU", kStartupRun, "App", R"("existed": true, "type": 4, "value": 2)"), false,
         "startup"},
        {"binary as null", reg("HKCU", kStartupRun, "App", R"("existed": true, "type": 3, "value": null)"),
         false, "startup"},
        {"a catalogue value with the startup source", reg("HKCU", kExplorerAdvanced, "HideFileExt"), true,
         "startup"},
    });
}

TEST(AllowlistCheck, ListEntryOperations) {
    // Hive and entry name must match exactly, while path and value name may differ in case. "old"
    // may be a string, null or absent, but not a number; the flags beside it must be present and
    // boolean. The last case aims at a value that is allowed for a reg operation, showing that the
    // two sets are not interchangeable.
    expect_cases({
        {"the windowed-games entry",
         reg_flag("HKCU", kGpuPreferences, "DirectXUserGlobalSettings", "SwapEffectUpgradeEnable"), true},
        {"key path and name in capitals",
         reg_flag("HKCU", upper(kGpuPreferences), "DIRECTXUSERGLOBALSETTINGS", "SwapEffectUpgradeEnable"),
         true},
        {"entry name in small letters",
         reg_flag("HKCU", kGpuPreferences, "DirectXUserGlobalSettings", "swapeffectupgradeenable"), false},
        {"another entry", reg_flag("HKCU", kGpuPreferences, "DirectXUserGlobalSettings", "VRROptimizeEnable"),
         false},
        {"machine hive",
         reg_flag("HKLM", kGpuPreferences, "DirectXUserGlobalSettings", "SwapEffectUpgradeEnable"), false},
        {"hive in small letters",
         reg_flag("hkcu", kGpuPreferences, "DirectXUserGlobalSettings", "SwapEffectUpgradeEnable"), false},
        {"old null",
         reg_flag("HKCU", kGpuPreferences, "DirectXUserGlobalSettings", "SwapEffectUpgradeEnable",
                  R"("old": null)"),
         true},
        {"old absent",
         reg_flag("HKCU", kGpuPreferences, "DirectXUserGlobalSettings", "SwapEffectUpgradeEnable",
                  R"("other": 1)"),
         true},
        {"old a number",
         reg_flag("HKCU", kGpuPreferences, "DirectXUserGlobalSettings", "SwapEffectUpgradeEnable",
                  R"("old": 0)"),
         false},
        {"had_key missing",
         R"({"op": "reg_flag", "hive": "HKCU", "path": "Software\\Microsoft\\DirectX\\UserGpuPreferences", "name": "DirectXUserGlobalSettings", "key": "SwapEffectUpgradeEnable", "value_existed": true, "key_existed": true})",
         false},
        {"value_existed a string",
         R"({"op": "reg_flag", "hive": "HKCU", "path": "Software\\Microsoft\\DirectX\\UserGpuPreferences", "name": "DirectXUserGlobalSettings", "key": "SwapEffectUpgradeEnable", "had_key": false, "value_existed": "yes", "key_existed": true})",
         false},
        {"a registry value of the catalogue is not a list entry",
         reg_flag("HKCU", kExplorerAdvanced, "HideFileExt", "x"), false},
    });
}

TEST(AllowlistCheck, SystemParameterOperations) {
    // 4099 is an accepted code, and several cases are near misses of it. 4294971395 is 2^32 +
    // 4099, so it would turn into 4099 if it were cut to 32 bits before the lookup. 4099.0 and
    // "4099" are refused because the code has to be a JSON integer.
    std::vector<OpCase> cases = {
        {"get code", R"({"op": "spi", "set": 4098, "value": false})", false},
        {"code as a string", R"({"op": "spi", "set": "4099", "value": false})", false},
        {"code as a float", R"({"op": "spi", "set": 4099.0, "value": false})", false},
        {"code beyond 32 bits", R"({"op": "spi", "set": 4294971395, "value": false})", false},
        {"negative code", R"({"op": "spi", "set": -4099, "value": false})", false},
        {"value as a number", R"({"op": "spi", "set": 4099, "value": 0})", false},
        {"value missing", R"({"op": "spi", "set": 4099})", false},
        {"animation", R"({"op": "spi_anim", "value": true})", true},
        {"animation off", R"({"op": "spi_anim", "value": false})", true},
        {"animation value as text", R"({"op": "spi_anim", "value": "true"})", false},
        {"animation without value", R"({"op": "spi_anim"})", false},
        {"sticky hotkey", R"({"op": "sticky_hotkey", "was_on": true})", true},
        {"sticky hotkey null", R"({"op": "sticky_hotkey", "was_on": null})", false},
        {"sticky hotkey without was_on", R"({"op": "sticky_hotkey", "value": true})", false},
    };
    // Takes the codes from spi_codes(), so a new one is covered without a change here.
    for (std::uint32_t code : spi_codes()) {
        cases.push_back({fmt::format("set code {}", code),
                         fmt::format(R"({{"op": "spi", "set": {}, "value": true}})", code), true});
        // A code that reads a setting sits one below the code that writes it, for example 4098 and
        // 4099, and must not be replayable. This expects that no two accepted codes are
        // consecutive; if they were, the lower one would be wanted both accepted and refused.
        cases.push_back({fmt::format("get code {}", code - 1),
                         fmt::format(R"({{"op": "spi", "set": {}, "value": true}})", code - 1), false});
    }
    // The loop only tries true, so this shows that false is accepted as well.
    cases.push_back({"0x1003 with false", R"({"op": "spi", "set": 4099, "value": false})", true});
    expect_cases(cases);
}

TEST(AllowlistCheck, MouseOperations) {
    // Each variant starts from a fresh set of three operations and changes one thing, so that a
    // refusal can be traced to it.
    std::vector<std::string> swapped = mouse_regs();
    // This operation would be accepted on its own, since the catalogue writes HideFileExt. Inside
    // a mouse operation it must fail, because only the mouse values count there.
    swapped[1] = reg("HKCU", kExplorerAdvanced, "HideFileExt");
    std::vector<std::string> upper_case = mouse_regs();
    upper_case[2] = reg("HKCU", upper(kMouse), "MOUSESPEED", R"("existed": true, "type": 1, "value": "1")");
    std::vector<std::string> lower_hive = mouse_regs();
    lower_hive[0] = reg("hkcu", kMouse, "MouseThreshold1");
    std::vector<std::string> bad_type = mouse_regs();
    // The name is right but the data is not: the value is stored as a string, and -1 would be out
    // of range even for a DWORD. The inner operations get the full reg check, not just a look at
    // their names.
    bad_type[0] = reg("HKCU", kMouse, "MouseThreshold1", R"("existed": true, "type": 4, "value": -1)");
    std::vector<std::string> not_reg = mouse_regs();
    not_reg[0] =
        R"({"op": "REG", "hive": "HKCU", "path": "Control Panel\\Mouse", "name": "MouseSpeed", "key_existed": true, "existed": false})";
    std::vector<std::string> two = mouse_regs();
    two.pop_back();
    std::vector<std::string> four = mouse_regs();
    // Repeats a valid operation, so each of the four would pass by itself and the number of them
    // is what is wrong.
    four.push_back(mouse_regs()[0]);
    // "live" must be a list of exactly three integers that fit in a signed 32-bit int: 2147483647
    // passes and 2147483648 does not, and 1.0 is refused as a float. "reg" must hold exactly three
    // operations.
    expect_cases({
        {"mouse values", mouse("[6, 10, 1]", mouse_regs()), true},
        {"live at the 32-bit limits", mouse("[-2147483648, 2147483647, 0]", mouse_regs()), true},
        {"live beyond 32 bits", mouse("[2147483648, 0, 0]", mouse_regs()), false},
        {"live below 32 bits", mouse("[-2147483649, 0, 0]", mouse_regs()), false},
        {"live of two", mouse("[6, 10]", mouse_regs()), false},
        {"live of four", mouse("[6, 10, 1, 0]", mouse_regs()), false},
        {"live with a float", mouse("[6, 10, 1.0]", mouse_regs()), false},
        {"live not a list", mouse(R"({"a": 1})", mouse_regs()), false},
        {"mouse values in capitals", mouse("[0, 0, 0]", upper_case), true},
        {"a catalogue value that is not a mouse value", mouse("[0, 0, 0]", swapped), false},
        {"hive in small letters", mouse("[0, 0, 0]", lower_hive), false},
        {"a malformed value", mouse("[0, 0, 0]", bad_type), false},
        {"an entry that is not a reg operation", mouse("[0, 0, 0]", not_reg), false},
        {"two registry operations", mouse("[0, 0, 0]", two), false},
        {"four registry operations", mouse("[0, 0, 0]", four), false},
        {"live missing", R"({"op": "mouse", "reg": []})", false},
    });
}

TEST(AllowlistCheck, PowerPlanOperations) {
    // Three rules of different strictness. "previous" of a power operation may be any GUID in
    // 8-4-4-4-12 form, in either case and without braces. "created" may be absent, null or one
    // fixed GUID. "previous" of power_ac_mode must be one of a fixed set. The misplaced-dash,
    // non-hexadecimal and braces cases are all 36 characters long, so a length check alone would
    // let them through; the positions of the dashes and the digits have to be checked too.
    expect_cases({
        {"previous only", fmt::format(R"({{"op": "power", "previous": "{}"}})", kScheme), true},
        {"previous in capitals", fmt::format(R"({{"op": "power", "previous": "{}"}})", upper(kScheme)), true},
        {"created null", fmt::format(R"({{"op": "power", "previous": "{}", "created": null}})", kScheme),
         true},
        {"created the duplicate",
         fmt::format(
             R"({{"op": "power", "previous": "{}", "created": "6f3d8a52-1c7e-4b9a-9d2f-5e0c4b7a1e93"}})",
             kScheme),
         true},
        {"created the duplicate in capitals",
         fmt::format(
             R"({{"op": "power", "previous": "{}", "created": "6F3D8A52-1C7E-4B9A-9D2F-5E0C4B7A1E93"}})",
             kScheme),
         true},
        {"created another scheme",
         fmt::format(R"({{"op": "power", "previous": "{}", "created": "{}"}})", kScheme, kScheme), false},
        {"created true", fmt::format(R"({{"op": "power", "previous": "{}", "created": true}})", kScheme),
         false},
        {"previous missing", R"({"op": "power"})", false},
        {"previous of 35 characters", R"({"op": "power", "previous": "381b4222-f694-41f0-9685-ff5bb260df2"})",
         false},
        {"previous of 37 characters",
         R"({"op": "power", "previous": "381b4222-f694-41f0-9685-ff5bb260df2ee"})", false},
        {"previous with a misplaced dash",
         R"({"op": "power", "previous": "381b422-2f694-41f0-9685-ff5bb260df2e"})", false},
        {"previous not hexadecimal", R"({"op": "power", "previous": "381b4222-f694-41f0-9685-ff5bb260df2g"})",
         false},
        {"previous in braces", R"({"op": "power", "previous": "{381b4222-f694-41f0-9685-ff5bb260df}"})",
         false},
        {"power mode best performance",
         R"({"op": "power_ac_mode", "previous": "ded574b5-45a0-4f42-8737-46345c09c238"})", true},
        {"power mode balanced",
         R"({"op": "power_ac_mode", "previous": "00000000-0000-0000-0000-000000000000"})", true},
        {"power mode better battery",
         R"({"op": "power_ac_mode", "previous": "961cc777-2547-4f9d-8174-7d86181b8a7a"})", true},
        {"power mode better performance in capitals",
         R"({"op": "power_ac_mode", "previous": "3AF9B8D9-7C97-431D-AD78-34A8BFEA439F"})", true},
        {"another power mode", fmt::format(R"({{"op": "power_ac_mode", "previous": "{}"}})", kScheme), false},
        {"power mode not a string", R"({"op": "power_ac_mode", "previous": 0})", false},
    });
}

TEST(AllowlistCheck, PluggedInPowerValues) {
    const std::string min = triple(kSubgroup, kMinState, "5");
    const std::string max = triple(kSubgroup, kMaxState, "100");
    // One or two triples are allowed, each with an integer from 0 to 100. A subgroup and setting
    // may appear only once, even with a different value, so 100 followed by 50 for kMaxState is
    // refused. Unlike the subgroup and the setting, the scheme may be in capitals; any well-formed
    // GUID will do for it, but a name such as "balanced" will not.
    expect_cases({
        {"one triple", ac_index(fmt::format("[{}]", max)), true},
        {"two triples", ac_index(fmt::format("[{}, {}]", min, max)), true},
        {"value 0", ac_index(fmt::format("[{}]", triple(kSubgroup, kMinState, "0"))), true},
        {"three triples", ac_index(fmt::format("[{}, {}, {}]", min, max, triple(kSubgroup, kMinState, "6"))),
         false},
        {"no triples", ac_index("[]"), false},
        {"value 101", ac_index(fmt::format("[{}]", triple(kSubgroup, kMaxState, "101"))), false},
        {"value -1", ac_index(fmt::format("[{}]", triple(kSubgroup, kMaxState, "-1"))), false},
        {"value as a float", ac_index(fmt::format("[{}]", triple(kSubgroup, kMaxState, "100.0"))), false},
        {"repeated pair", ac_index(fmt::format("[{}, {}]", max, triple(kSubgroup, kMaxState, "50"))), false},
        {"subgroup in capitals", ac_index(fmt::format("[{}]", triple(upper(kSubgroup), kMaxState, "100"))),
         false},
        {"setting in capitals", ac_index(fmt::format("[{}]", triple(kSubgroup, upper(kMaxState), "100"))),
         false},
        {"another setting", ac_index(fmt::format("[{}]", triple(kSubgroup, kScheme, "100"))), false},
        {"triple of two", ac_index(fmt::format(R"([["{}", "{}"]])", kSubgroup, kMaxState)), false},
        {"triple of four", ac_index(fmt::format(R"([["{}", "{}", 1, 2]])", kSubgroup, kMaxState)), false},
        {"values not a list", ac_index(max), false},
        {"scheme in capitals", ac_index(fmt::format("[{}]", max), upper(kScheme)), true},
        {"scheme not a GUID", ac_index(fmt::format("[{}]", max), "balanced"), false},
    });
}

TEST(AllowlistCheck, ShapesThatAreNoOperation) {
    // The check has to cope with any JSON value, not just objects, and refuse it without failing.
    // The operation name is compared whole and by exact case: the "REG" case carries the fields of
    // an acceptable operation, so only its spelling is wrong, and a surrogate after "spi_anim"
    // must not be dropped and the rest matched.
    expect_cases({
        {"an array", R"([{"op": "spi_anim", "value": true}])", false},
        {"an empty object", "{}", false},
        {"a string", R"("spi_anim")", false},
        {"op missing", R"({"value": true})", false},
        {"op in capitals",
         R"({"op": "REG", "hive": "HKCU", "path": "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced", "name": "HideFileExt", "key_existed": true, "existed": false})",
         false},
        {"op not a string", R"({"op": 1, "value": true})", false},
        {"op with a lone surrogate", R"({"op": "spi_anim\ud800", "value": true})", false},
        {"unknown op", R"({"op": "file", "path": "C:\\x"})", false},
    });
}

TEST(AllowlistCheck, InstanceIsBuiltOnceForEveryBuild) {
    const Allowlist& list = instance();
    // Compares addresses, not contents: two equal lists built separately would fail here.
    EXPECT_EQ(&list, &instance());
    // The build-gated TaskbarEndTask has to be present whatever Windows the test runs on, so that
    // a change made on one build can still be undone on another.
    EXPECT_TRUE(
        list.registry_values.contains({reg::Hive::CurrentUser, lower(kEndTaskKey), "taskbarendtask"}));
    EXPECT_TRUE(
        list.registry_values.contains({reg::Hive::LocalMachine, lower(kGraphicsDrivers), "hwschmode"}));
}

} // namespace
} // namespace kes::tweaks::allowlist

/*
 * Checks how the settings in ui.json are loaded, updated and looked up, using real files in a
 * temporary folder. The file tests plant bytes with put, go through update or load, and then
 * compare the exact text on disk, so key order, indent and line ends are part of what is held
 * fixed. Failures come from a FaultyFs handed to the call under test, while the fixture's own
 * RealFs looks at what was left behind. The lookup tests at the end need no disk: they parse a
 * short text and pass the object straight to a lookup.
 */
#include "base/settings.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "base/file_system.h"
#include "base/json_file.h"
#include "base/paths.h"
#include "helpers/test_child.h"
#include "helpers/writers.h"
#include "support/fakes.h"
#include "support/temp_folder.h"

namespace kes::base::settings {
namespace {

using base::pyjson::JsonObject;

// Text that doesn't parse and text whose top value is not an object both give an empty object, the
// same as "{}".
JsonObject parse(std::string_view text) {
    auto value = base::pyjson::loads(text);
    return value && value->as_object() ? *value->as_object() : JsonObject{};
}

// GoogleTest builds a new fixture for each test, so no ui.json carries over between tests. Cases
// looped over inside one test do share the folder and have to reset it themselves.
class SettingsFile : public ::testing::Test {
protected:
    testing::TempFolder folder;
    RealFs fs{std::make_shared<RealIds>()};

    // A file that can't be read gives "<missing>", which no test expects, so it can't be mistaken
    // for a file of zero bytes.
    std::string file_text() { return fs.read(folder.file("ui.json"), SIZE_MAX).value_or("<missing>"); }
    // Writes past update, so a test can plant bytes that update itself would not produce. The
    // ASSERT returns from put alone: a failed write fails the test but doesn't stop it there.
    void put(std::string_view bytes) { ASSERT_TRUE(fs.write(folder.file("ui.json"), bytes).ok()); }
    Result<void> set_str(std::string_view key, std::string_view value) {
        return update(fs, folder.path(), [&](JsonObject& entries) { entries.set_str(key, value); });
    }
};

TEST_F(SettingsFile, SavesWithOneSpaceIndentAndCrLf) {
    EXPECT_TRUE(load(fs, folder.path()).entries.empty());
    ASSERT_TRUE(set_str("language", "pt-BR").ok());
    ASSERT_TRUE(set_str("sidebar", "compact").ok());
    // The text ends at the closing brace, with no line break after it.
    EXPECT_EQ(file_text(), "{\r\n \"language\": \"pt-BR\",\r\n \"sidebar\": \"compact\"\r\n}");
    EXPECT_FALSE(fs.exists(folder.file("ui.json.tmp")));
    // Removing the last key keeps the file: an empty object is written as two bytes with nothing
    // between the braces.
    ASSERT_TRUE(update(fs, folder.path(), [](JsonObject& entries) { entries.entries.clear(); }).ok());
    EXPECT_EQ(file_text(), "{}");
}

// Each save writes a temporary file of a name of its own: nothing put at a temporary name, nor a
// killed save's file, stands in its way, and a second name of another file is never written through.
TEST_F(SettingsFile, NothingAtATemporaryNameBlocksASave) {
    struct Case {
        const char* name;
        std::function<void()> plant;
        std::string left; // what is still there after the save, "" for nothing
    };
    const Case cases[] = {
        {"a folder at the old fixed name",
         [&] {
             // The file inside makes this a folder with contents, and its survival shows that the
             // save neither emptied nor replaced the folder.
             ASSERT_TRUE(fs.create_dir_all(folder.file("ui.json.tmp")).ok());
             ASSERT_TRUE(fs.write(folder.file("ui.json.tmp\\keep"), "x").ok());
         },
         "ui.json.tmp\\keep"},
        {"a killed save's file",
         [&] { ASSERT_TRUE(fs.write(folder.file("ui-0123abcd.tmp"), "{\"half\"").ok()); }, ""},
        {"another file's second name",
         [&] {
             ASSERT_TRUE(fs.write(folder.file("other"), "untouched").ok());
             // Both names now lead to the same bytes, so a save that opened the temporary name for
             // writing would change "other" as well.
             ASSERT_TRUE(folder.hard_link("other", "ui-0123abcd.tmp"));
         },
         "other"},
    };
    // The cases share one folder, so the folder planted by the first is still there during the
    // other two.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put("{}");
        c.plant();
        ASSERT_TRUE(set_str("language", "en").ok());
        // put left no language in the file, so English can only have come from this save.
        EXPECT_EQ(language(load(fs, folder.path())), Language::English);
        // A save also clears away such a leftover. For the hard link only this name goes: the
        // bytes stay reachable through "other", as checked below.
        EXPECT_FALSE(fs.exists(folder.file("ui-0123abcd.tmp")));
        if (!c.left.empty()) {
            EXPECT_TRUE(fs.exists(folder.file(c.left)));
        }
        if (c.left == "other") {
            EXPECT_EQ(fs.read(folder.file("other"), SIZE_MAX).value_or(""), "untouched");
        }
    }
}

// A save that fails leaves the file as it was and no temporary file, and its error says which file
// and why.
TEST_F(SettingsFile, AFailedSaveNamesTheFileAndWhy) {
    const std::string file = folder.file("ui.json");
    struct Case {
        const char* name;
        std::function<void(testing::FaultyFs&)> fault;
        // Only the start is compared, so a case may leave out the system's own wording, as the
        // refused move does.
        std::string error_start;
    };
    const Case cases[] = {
        {"a full drive",
         [](testing::FaultyFs& faulty) {
             // This fails before a temporary file exists, so there is nothing to clean up.
             faulty.fail_create_temp = [](std::string_view) {
                 return std::optional<IoError>(
                     IoError::from_os(112, "There is not enough space on the disk."));
             };
         },
         file + " can't be written: There is not enough space on the disk. (os error 112)"},
        {"a move refused",
         [](testing::FaultyFs& faulty) {
             // The move comes after the temporary file is written, so this is the case that shows
             // a failed save removing it.
             faulty.fail_replace = [](std::string_view, std::string_view) {
                 return std::optional<IoError>(testing::sharing_violation());
             };
         },
         file + " can't be written: "},
        {"a device at the lock",
         [](testing::FaultyFs& faulty) {
             // The lock is a file of its own beside ui.json, and the error names that file instead
             // of ui.json.
             faulty.fail_lock = [](std::string_view) {
                 return std::optional<IoError>(
                     IoError::from_os(31, "A device attached to the system is not functioning."));
             };
         },
         file + ".lock can't be used, so nothing was changed: A device attached to the system is not "
                "functioning. (os error 31)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put("{}");
        testing::FaultyFs faulty(std::make_shared<RealIds>());
        c.fault(faulty);
        const auto saved = update(faulty, folder.path(),
                                  [](JsonObject& entries) { entries.set_bool("clean_dev_caches", true); });
        ASSERT_FALSE(saved.ok());
        EXPECT_TRUE(saved.error().text.starts_with(c.error_start)) << saved.error().text;
        EXPECT_EQ(file_text(), "{}");
        // The whole folder is searched because a save picks its own temporary name, which the test
        // can't know beforehand.
        const auto names = base::paths::list_dir(folder.path());
        ASSERT_TRUE(names.ok());
        for (const std::string& name : *names)
            EXPECT_FALSE(name.ends_with(".tmp")) << name;
    }
}

// A file longer than any real settings file is damaged: read as no settings, set aside before an
// update, never parsed.
TEST_F(SettingsFile, AFileOverTheBoundIsTreatedAsDamaged) {
    // The text is well-formed JSON, 30 bytes before the padding and 2 after it, so 32 over
    // kReadBound. Only its length can make it count as damaged.
    std::string huge = "{\"language\": \"pt-BR\", \"pad\": \"";
    huge.append(base::json_file::kReadBound, 'x');
    huge += "\"}";
    put(huge);
    EXPECT_TRUE(load(fs, folder.path()).entries.empty());
    ASSERT_TRUE(set_str("sidebar", "compact").ok());
    // The language from the long file is not carried over, which shows that the update started
    // from nothing.
    EXPECT_EQ(file_text(), "{\r\n \"sidebar\": \"compact\"\r\n}");
    const auto names = base::paths::list_dir(folder.path());
    ASSERT_TRUE(names.ok());
    EXPECT_EQ(std::count_if(names->begin(), names->end(),
                            [](const std::string& name) { return name.starts_with("ui.json.bad-"); }),
              1);
}

// Another process holding the file's lock keeps an update from reading, changing or writing anything.
TEST_F(SettingsFile, AnUpdateWithoutTheLockWritesNothing) {
    auto faulty = std::make_shared<testing::FaultyFs>(std::make_shared<RealIds>());
    faulty->fail_lock = [](std::string_view) {
        return std::optional<IoError>(IoError::from_os(33, "locked"));
    };
    put(R"({"language": "en"})");
    // The file's bytes alone could not show this: a change made in memory and then dropped would
    // leave them the same.
    bool changed = false;
    const auto saved = update(*faulty, folder.path(), [&](JsonObject& entries) {
        changed = true;
        entries.set_str("language", "pt-BR");
    });
    ASSERT_FALSE(saved.ok());
    // The system's code passes through unaltered, so a caller can tell this failure from others.
    EXPECT_EQ(saved.error().code, 33u);
    EXPECT_FALSE(changed);
    EXPECT_EQ(file_text(), R"({"language": "en"})");
}

// A new key goes last; a key the file holds keeps its place.
TEST_F(SettingsFile, AnUpdateChangesWhatTheFileHoldsNow) {
    put("{\r\n \"language\": \"en\",\r\n \"last_optimized\": 2,\r\n \"x\": 1\r\n}");
    ASSERT_TRUE(update(fs, folder.path(), [](JsonObject& entries) {
                    // sidebar is set first yet lands after "x", because it is new. last_optimized
                    // goes from 2 to 3.25 between its old neighbours.
                    entries.set_str("sidebar", "compact");
                    entries.set("last_optimized", base::pyjson::JsonValue(3.25));
                }).ok());
    EXPECT_EQ(file_text(), "{\r\n \"language\": \"en\",\r\n \"last_optimized\": 3.25,\r\n \"x\": 1,\r\n "
                           "\"sidebar\": \"compact\"\r\n}");
    EXPECT_EQ(last_optimized(load(fs, folder.path())), 3.25);
}

// Two processes changing the file at once, again and again: every key of both lands.
TEST_F(SettingsFile, TwoProcessesChangingItAtOnceLoseNoKey) {
    constexpr int kEach = 25;
    std::set<std::string> expected;
    for (int round = 0; round < 3; ++round) {
        // The writer's letter and the round are part of each key, as in "a0-" and "b2-". Without
        // them a lost key could be hidden by the same key from the other writer or an earlier
        // round.
        const std::string a = "a" + std::to_string(round) + "-", b = "b" + std::to_string(round) + "-";
        const auto runs =
            testing::run_writers_at_once({{{"settings", folder.path(), std::to_string(kEach), a},
                                           {"settings", folder.path(), std::to_string(kEach), b}}});
        // Checked before the keys, so a writer that failed shows its own errors and not just a
        // list of missing keys.
        for (const testing::WriterRun& run : runs)
            ASSERT_EQ(run.exit_code, 0) << run.errors;
        // The file is not reset between rounds and expected only grows, so the last round also
        // proves that the keys of the first two are still there.
        expected.merge(testing::keys_written({a, b}, kEach));
        std::set<std::string> keys;
        for (const auto& entry : load(fs, folder.path()).entries)
            keys.insert(entry.key.text());
        EXPECT_EQ(keys, expected) << "round " << round;
    }
}

#ifndef _WIN32
// A pipe in the file's place is not waited on: it reads as no settings at once, and an update fails at
// once, leaving it there.
TEST_F(SettingsFile, APipeInTheFilesPlaceIsNeverWaitedOn) {
    // Opening a POSIX pipe for reading normally waits until something opens the other end, so a
    // plain open would hang this test, not fail it.
    const testing::PipeAtPath pipe(folder.file("ui.json"));
    ASSERT_TRUE(pipe.made());
    EXPECT_TRUE(load(fs, folder.path()).entries.empty());
    // read reports the error that load turns into an empty result.
    EXPECT_FALSE(read(fs, folder.path()).ok());
    EXPECT_FALSE(set_str("language", "en").ok());
    EXPECT_TRUE(fs.exists(folder.file("ui.json")));
}
#endif

// A file that is there but can't be read fails the update, whatever the change, and stays as it was:
// no key it holds is lost. The error names the file.
TEST_F(SettingsFile, AFileThatCanNotBeReadFailsTheUpdate) {
    const std::string kept = R"({"language": "pt-BR", "clean_dev_caches": true})";
    struct Case {
        const char* name;
        std::optional<IoError> read_error; // none: a folder at the file's place
    };
    const Case cases[] = {{"denied", IoError::from_os(5, "Access is denied.")},
                          {"held open", testing::sharing_violation()},
                          {"a folder", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a subfolder of its own, so a file or folder left at ui.json by one can't
        // affect the next.
        const std::string place = folder.file(c.name);
        ASSERT_TRUE(fs.create_dir_all(place).ok());
        testing::FaultyFs faulty(std::make_shared<RealIds>());
        const std::string file = place + "\\ui.json";
        if (c.read_error) {
            ASSERT_TRUE(fs.write(file, kept).ok());
            // Only reads of ui.json fail. Any other read goes through, so the error must come from
            // the settings file itself.
            faulty.fail_read = [&](std::string_view path) {
                return path == file ? c.read_error : std::nullopt;
            };
        } else {
            // Something inside the folder lets the test see that the update didn't remove or
            // replace it.
            ASSERT_TRUE(fs.create_dir_all(file + "\\inside").ok());
        }
        bool changed = false;
        const auto saved = update(faulty, place, [&](JsonObject& entries) {
            changed = true;
            entries.set_str("sidebar", "compact");
        });
        ASSERT_FALSE(saved.ok());
        EXPECT_FALSE(changed);
        // update adds that nothing was changed, while read, which changes nothing anyway, leaves
        // those words out.
        EXPECT_TRUE(saved.error().text.starts_with(file + " can't be read, so nothing was changed: "))
            << saved.error().text;
        const auto read_now = read(faulty, place);
        ASSERT_FALSE(read_now.ok());
        EXPECT_TRUE(read_now.error().text.starts_with(file + " can't be read: ")) << read_now.error().text;
        if (c.read_error) {
            EXPECT_EQ(saved.error().code, c.read_error->code);
            EXPECT_EQ(fs.read(file, SIZE_MAX).value_or(""), kept);
        } else {
            EXPECT_TRUE(fs.exists(file + "\\inside"));
        }
        EXPECT_FALSE(fs.exists(file + ".tmp"));
    }
}

// A damaged file is set aside under a name of its own, bytes unchanged, and the update starts from no
// settings; a file of zero bytes holds nothing to keep.
TEST_F(SettingsFile, ADamagedFileIsSetAsideBeforeTheUpdate) {
    const auto aside = [&] {
        std::vector<std::string> names;
        for (const std::string& name : base::paths::list_dir(folder.path()).value_or({}))
            if (name.starts_with("ui.json.bad-")) names.push_back(name);
        return names;
    };
    // Two texts are valid JSON of the wrong type, one is cut short, one holds a byte that UTF-8
    // never uses, and the last is a byte order mark alone. That mark is three bytes, so it is
    // still kept, unlike the empty file below.
    for (std::string_view bytes : {"[]", "null", "{\"language\": ", "{\"a\": \"\xFF\"}", "\xEF\xBB\xBF"}) {
        SCOPED_TRACE(bytes);
        // Clears what the previous case set aside, so the count of one below belongs to this case.
        for (const std::string& name : aside())
            ASSERT_TRUE(fs.remove(folder.file(name)).ok());
        put(bytes);
        ASSERT_TRUE(set_str("sidebar", "compact").ok());
        EXPECT_EQ(file_text(), "{\r\n \"sidebar\": \"compact\"\r\n}");
        const auto names = aside();
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(fs.read(folder.file(names[0]), SIZE_MAX).value_or("<missing>"), bytes);
    }
    for (const std::string& name : aside())
        ASSERT_TRUE(fs.remove(folder.file(name)).ok());
    // Uses "wide" where the loop saved "compact", so the text compared next can't be left over
    // from the loop.
    put("");
    ASSERT_TRUE(set_str("sidebar", "wide").ok());
    EXPECT_EQ(file_text(), "{\r\n \"sidebar\": \"wide\"\r\n}");
    EXPECT_TRUE(aside().empty());
}

// Only a missing file is no settings without an error.
TEST_F(SettingsFile, AMissingFileReadsAsNoSettings) {
    // Uses read, not load, because load gives the same empty result for a damaged file and could
    // not show the difference.
    const auto entries = read(fs, folder.path());
    ASSERT_TRUE(entries.ok());
    EXPECT_TRUE(entries->entries.empty());
}

TEST_F(SettingsFile, KeepsUnknownKeysInPlaceAndDropsTheByteOrderMark) {
    put("\xEF\xBB\xBF{\r\n \"language\": \"en\",\r\n \"x\": [1, 2],\r\n \"sidebar\": \"wide\"\r\n}");
    // All three keys are found, so the mark in front doesn't spoil the parse.
    ASSERT_EQ(load(fs, folder.path()).entries.size(), 3u);
    ASSERT_TRUE(set_str("sidebar", "compact").ok());
    ASSERT_TRUE(set_str("note", "ação").ok());
    EXPECT_EQ(file_text(), "{\r\n \"language\": \"en\",\r\n \"x\": [\r\n  1,\r\n  2\r\n ],\r\n \"sidebar\": "
                           "\"compact\",\r\n \"note\": \"ação\"\r\n}");
}

TEST_F(SettingsFile, ReadsDamagedOrForeignFilesAsNoSettings) {
    for (std::string_view bytes : {"[]", "null", "{\"language\": ", "{\"a\": \"\xFF\"}", ""}) {
        put(bytes);
        EXPECT_TRUE(load(fs, folder.path()).entries.empty()) << bytes;
    }
}

TEST(SettingsLookups, FollowTheTypeOfEachKey) {
    EXPECT_EQ(language(parse(R"({"language": "pt-BR"})")), Language::Portuguese);
    EXPECT_EQ(language(parse(R"({"language": "en"})")), Language::English);
    // The match is exact: a different case or a value that isn't a string gives Unset, the same as
    // no key.
    for (auto text : {R"({"language": "pt-br"})", R"({"language": "EN"})", R"({"language": 1})", "{}"}) {
        EXPECT_EQ(language(parse(text)), Language::Unset) << text;
    }
    EXPECT_FALSE(sidebar_expanded(parse(R"({"sidebar": "compact"})")));
    // Only the exact string "compact" folds the sidebar; anything else, or no key, leaves it
    // expanded.
    for (auto text : {R"({"sidebar": "Compact"})", R"({"sidebar": false})", "{}"}) {
        EXPECT_TRUE(sidebar_expanded(parse(text))) << text;
    }
    EXPECT_TRUE(auto_free_memory(parse(R"({"auto_free_memory": true})")));
    // This lookup wants a real boolean, so 1 doesn't count as true, though truthy would accept it.
    EXPECT_FALSE(auto_free_memory(parse(R"({"auto_free_memory": 1})")));
    // The escape is half of a surrogate pair, so this key is not "sidebar". Dropping the bad half
    // would wrongly make it match.
    EXPECT_TRUE(sidebar_expanded(parse(R"({"\ud800sidebar": "compact"})")));
}

TEST(SettingsLookups, ReadsTruthiness) {
    // These follow Python's rules: zero of either sign, null, false and empty strings, lists and
    // objects are false. NaN, "no" and a list holding only 0 are true.
    const struct {
        const char* value;
        bool truthy;
    } cases[] = {
        {"0", false},   {"\"\"", false}, {"null", false}, {"false", false},    {"[]", false},
        {"{}", false},  {"0.0", false},  {"5", true},     {"\"no\"", true},    {"NaN", true},
        {"true", true}, {"[0]", true},   {"-0.0", false}, {"{\"a\":1}", true},
    };
    for (const auto& c : cases) {
        // The value goes in as raw JSON, so a string case carries its own quotes: \"no\" gives
        // {"admin_offer_answered": "no"}.
        const std::string text = std::string("{\"admin_offer_answered\": ") + c.value + "}";
        EXPECT_EQ(truthy(parse(text), "admin_offer_answered"), c.truthy) << c.value;
    }
    EXPECT_FALSE(truthy(JsonObject{}, "admin_offer_answered"));
}

TEST(SettingsLookups, ReadsTheLastOptimisationTime) {
    // A whole number and a fraction are both accepted and come back as the same kind of
    // floating-point value.
    EXPECT_EQ(last_optimized(parse(R"({"last_optimized": 1736851200})")), 1736851200.0);
    EXPECT_EQ(last_optimized(parse(R"({"last_optimized": 1736851200.5})")), 1736851200.5);
    // A number in quotes is refused, and so is a whole number too large for 64 bits. NaN does
    // parse, as the truthiness cases show, so the lookup itself has to turn it down.
    for (auto text : {R"({"last_optimized": "1736851200"})", R"({"last_optimized": 99999999999999999999})",
                      R"({"last_optimized": NaN})", R"({"last_optimized": Infinity})", "{}"}) {
        EXPECT_FALSE(last_optimized(parse(text))) << text;
    }
}

} // namespace
} // namespace kes::base::settings

/*
 * Checks how an icon is found for an installed program, from registry entry to pixels. Entries are
 * read from the Uninstall keys, a row is matched to one of them by package id and then by name,
 * the entry's icon value is parsed into a file path and an index, and an extractor turns those
 * into an image. The smaller steps, such as name normalising and number parsing, are tested alone
 * first, since matching rests on them. The fixture supplies real files in a temporary folder and
 * an in-memory registry, so results don't depend on the machine's programs.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "appicons/extract.h"
#include "appicons/installed.h"
#include "base/ui_queue.h"
#include "jobs/catalogue.h"
#include "platform/files.h"
#include "reg/memory_registry.h"
#include "support/image_fixtures.h"
#include "support/jobs.h"
#include "support/registry_values.h"
#include "support/temp_folder.h"

namespace kes::appicons {
namespace {

using reg::Hive;
using testing::text_value;

constexpr std::string_view kUninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// The UTF-8 bytes of U+2026, the one-character ellipsis. Normalising drops it from a name; at the
// end of a package id it marks a shortened key.
const std::string kEllipsis = "\xE2\x80\xA6";

// The environment belongs to the whole process, so the value outlives the test that set it; the
// fixture's next SetUp overwrites it with its own folder.
void set_env(const char* name, const std::string& value) {
#ifdef _WIN32
    _putenv_s(name, value.c_str());
#else
    ::setenv(name, value.c_str(), 1);
#endif
}

// GoogleTest builds a new fixture object for each test, so no test sees files or registry entries
// left by another.
class InstalledIcons : public ::testing::Test {
protected:
    // A fatal failure in here, also one inside make_file, keeps the test body from running.
    void SetUp() override {
        // The names are chosen for the parser: a comma, a blank, an upper-case extension, a name
        // that is all extension, and a picture type it refuses. The contents are the plain text
        // "program", so extracting an icon from app.exe gives nothing.
        for (const char* file : {"app.exe", "a,b.ico", "logo.png", ".ico", "lib.DLL", "quoted app.exe"})
            make_file(file);
        // A folder with a program's extension shows that an existing path with the right ending
        // isn't enough.
        ASSERT_TRUE(platform::create_dir_all(temp.file("folder.exe")));
        set_env("KES_ICON_TEST_DIR", temp.path());
    }
    void make_file(const std::string& name, std::string_view bytes = "program") {
        auto file = platform::open_link_itself(temp.file(name), platform::OpenFor::Write);
        ASSERT_TRUE(file.ok()) << name;
        ASSERT_TRUE(file->write_all(bytes).ok());
    }
    // An empty name or icon leaves that value unset instead of storing an empty text, which is how
    // entries without a DisplayName or DisplayIcon are made. Only the icon goes through
    // temp.expand, so "{T}" has no meaning in a name.
    void add_entry(Hive hive, const std::string& root, const std::string& key, const std::string& name,
                   const std::string& icon, std::uint32_t icon_type = reg::kRegSz) {
        const std::string path = root + "\\" + key;
        if (!name.empty()) {
            ASSERT_TRUE(registry.set_value(hive, path, "DisplayName", text_value(name)).ok());
        }
        if (!icon.empty()) {
            ASSERT_TRUE(
                registry.set_value(hive, path, "DisplayIcon", text_value(temp.expand(icon), icon_type)).ok());
        }
    }

    testing::TempFolder temp;
    reg::MemoryRegistry registry;
};

TEST_F(InstalledIcons, DisplayIconValues) {
    // An empty path means that no location may come back; the index is then not compared.
    struct Case {
        std::string value;
        std::optional<std::string> path; // relative to the folder
        std::int64_t index;
    };
    // In a quoted value the path ends at the closing quote, and a tail that is no comma and number
    // leaves index 0. Unquoted, such a tail counts as part of the path, so "app.exe,+2" names a
    // missing file. logo.png and .ico do exist and are refused for their names; relative and
    // network paths are refused too.
    const Case cases[] = {
        {"{T}\\app.exe,0", "app.exe", 0},
        {"{T}\\app.exe,-3", "app.exe", -3},
        {"{T}\\app.exe, 2 ", "app.exe", 2},
        {"  {T}\\app.exe  ", "app.exe", 0},
        {"\"{T}\\quoted app.exe\",1", "quoted app.exe", 1},
        {"\"{T}\\quoted app.exe\"  , 1_000", "quoted app.exe", 1000},
        {"\"{T}\\quoted app.exe\" -4", "quoted app.exe", 0},
        {"\"{T}\\quoted app.exe\",x", "quoted app.exe", 0},
        {"\"{T}\\quoted app.exe", std::nullopt, 0},
        {"{T}\\a,b.ico", "a,b.ico", 0},       // after the comma is no number: all of it is the path
        {"{T}\\app.exe,+2", std::nullopt, 0}, // "+2" isn't an index, so no file of that name
        {"\"\"{T}\\app.exe\"\"", std::nullopt, 0},
        {"{T}\\lib.DLL,7", "lib.DLL", 7},
        {"%KES_ICON_TEST_DIR%\\app.exe,-16769", "app.exe", -16769},
        {"${KES_ICON_TEST_DIR}\\app.exe", "app.exe", 0},
        {"%KES_NO_SUCH_VARIABLE%\\app.exe", std::nullopt, 0},
        {"{T}\\logo.png", std::nullopt, 0},
        {"{T}\\.ico", std::nullopt, 0},
        {"{T}\\folder.exe", std::nullopt, 0},
        {"{T}\\missing.exe", std::nullopt, 0},
        {"app.exe", std::nullopt, 0},
        {"\\\\server\\share\\app.exe", std::nullopt, 0},
        {"//server/share/app.exe", std::nullopt, 0},
        {"", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const auto location = parse_display_icon(temp.expand(c.value));
        // Past this check and the next line both sides have a value, so *c.path may be read.
        ASSERT_EQ(location.has_value(), c.path.has_value());
        if (!location) continue;
        EXPECT_EQ(location->path, temp.file(*c.path));
        EXPECT_EQ(location->index, c.index);
    }
}

TEST(InstalledIconNumbers, ParseInt) {
    // One underscore may stand between two digits, nowhere else. The last four cases sit on both
    // sides of the 64-bit limits: -9223372036854775808 must be read although its positive
    // counterpart doesn't fit, and one step further gives nothing instead of wrapping round.
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"0", 0},
        {" 42 ", 42},
        {"-3", -3},
        {"+7", 7},
        {"1_000", 1000},
        {"-1_2_3", -123},
        {"_1", std::nullopt},
        {"1_", std::nullopt},
        {"1__0", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"1.5", std::nullopt},
        {"x", std::nullopt},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(parse_int(text), value) << text;
}

TEST(InstalledIconNames, Normalise) {
    // Versions, bracketed parts and whole architecture words go; other punctuation and non-ASCII
    // letters become blanks, and runs of blanks shrink to one. A line break inside brackets keeps
    // their words. One literal is split before "1.2" because a hex escape would otherwise swallow
    // the digit 1.
    const std::pair<std::string, std::string> cases[] = {
        {"Example Editor 2.4.1 (64-bit)", "example editor"},
        {"Example Editor" + kEllipsis, "example editor"},
        {"Example  Tool v3.2 x64", "example tool"},
        {"Tool 3 for ARM64", "tool 3 for"}, // a single number is no version
        {"Prog(beta) (x86) 10.0.1", "prog"},
        {"Caf\xC3\xA9 Player", "caf player"},
        {"SUPER-App_Pro", "super app pro"},
        {"(x64)", ""},
        {"App 1.2.3b", "app 3b"},         // the version gives back its last part to end at a word's edge
        {"App 1.2_beta", "app 1 2 beta"}, // no edge after 1.2: no version
        {"App a1.2", "app a1 2"},
        {"Caf\xC3\xA9"
         "1.2",
         "caf 1 2"}, // a letter beyond ASCII is part of the word
        {"App x64bit", "app x64bit"},
        {"App ((x) y", "app y"}, // from the first "(" to the nearest ")"
        {"App (one\nline) z", "app one line z"},
        {"App (open", "app open"},
    };
    for (const auto& [text, normal] : cases)
        EXPECT_EQ(normalize_name(text), normal) << text;
}

std::string repeated(std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Names any program of the user can plant under its Uninstall key, found through the real job on
// a thread with the jobs' stack.
TEST_F(InstalledIcons, LongPlantedNamesAreScannedOnAJobsStack) {
    make_file("square.ico", testing::image_fixture("square.ico"));
    const std::string hkcu = std::string(kUninstall);
    // Three long shapes: a version of 5,001 parts, 8,193 opening brackets that are never closed,
    // and one bracketed part of 16,384 characters. A matcher that recurses for each character or
    // part could exhaust a small stack on them.
    add_entry(Hive::CurrentUser, hkcu, "Dots", "Evil 1" + repeated(".1", 5000), "{T}\\square.ico");
    add_entry(Hive::CurrentUser, hkcu, "Open", "(" + repeated("(a", 8192), "{T}\\square.ico");
    add_entry(Hive::CurrentUser, hkcu, "Closed", "Shut (" + repeated("x", 16384) + ")", "{T}\\square.ico");
    auto poster = std::make_shared<QueuedPoster>();
    const jobs::Tasks tasks(poster);
    std::optional<jobs::JobOutcome<std::map<std::string, RgbaIcon>>> outcome;
    // The job gets a registry object of its own, built from a snapshot, so its thread doesn't
    // share the fixture's.
    jobs::start_installed_icons(tasks, std::make_shared<reg::MemoryRegistry>(registry.snapshot()),
                                {{"Evil", "X.Evil"}, {"Shut", "X.Shut"}, {"Nobody", "X.None"}}, 32,
                                [&](auto got) { outcome = std::move(got); });
    ASSERT_TRUE(testing::drain_until(*poster, [&] { return outcome.has_value(); }));
    ASSERT_TRUE(outcome->is_ok()) << outcome->text();
    const auto& icons = outcome->value();
    // "Nobody" matches no entry and so has no key in the map at all, rather than an empty icon.
    EXPECT_EQ(icons.size(), 2u);
    EXPECT_TRUE(icons.contains("X.Evil"));
    EXPECT_TRUE(icons.contains("X.Shut"));
    // Unclosed brackets turn into blanks: "((a(a" would give "a a". With 8,192 letters that makes
    // 8,191 times "a " and a last "a" without a trailing blank.
    EXPECT_EQ(normalize_name("(" + repeated("(a", 8192)), repeated("a ", 8191) + "a");
}

TEST(InstalledIconNames, Scores) {
    // Equal normalised names score 1000. When one is the start of the other, the scores here fit
    // 500 less the difference in length: "example" has 7 characters and "example editor" 14, so
    // 500 - 7 = 493. Either side may be the longer one.
    const std::tuple<const char*, const char*, std::optional<int>> cases[] = {
        {"Example Editor", "Example Editor 2.1.0 (64-bit)", 1000},
        {"Example", "Example Editor", 493},
        {"Example Editor Pro", "Example Editor", 496},
        {"Example Editor", "Example Editorial", std::nullopt}, // a word must end where the name does
        {"7z", "7z", 1000},
        {"7z", "7z File Manager", std::nullopt}, // 2 or 3 characters match only equal names
        {"VLC", "VLC media player", std::nullopt},
        {"(x64)", "(x64)", std::nullopt}, // under 2 characters: never by name
        {"Example", "(x64)", std::nullopt},
    };
    for (const auto& [row, display, score] : cases)
        EXPECT_EQ(name_score(row, display), score) << row << " / " << display;
}

TEST_F(InstalledIcons, UninstallEntriesInReadingOrder) {
    // Entries are added in another order than they are expected, so the result shows the reading
    // order: the local machine's key, its WOW6432Node key, then the current user's. NoName has no
    // DisplayName and must be left out.
    add_entry(Hive::CurrentUser, std::string(kUninstall), "UserApp", "User App", "{T}\\app.exe");
    add_entry(Hive::LocalMachine, "Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
              "Old32", "Old App", "");
    add_entry(Hive::LocalMachine, std::string(kUninstall), "Zed", "Zed App", "{T}\\app.exe,1");
    add_entry(Hive::LocalMachine, std::string(kUninstall), "NoName", "", "{T}\\app.exe");
    // The variable is expanded while reading, and x.exe doesn't exist: the reader lists the value
    // without looking for the file.
    add_entry(Hive::LocalMachine, std::string(kUninstall), "Expanded", "Expanded App",
              "%KES_ICON_TEST_DIR%\\x.exe", reg::kRegExpandSz);
    ASSERT_TRUE(registry
                    .set_value(Hive::LocalMachine, std::string(kUninstall) + "\\Dword", "DisplayName",
                               text_value("Dword App"))
                    .ok());
    // Written directly because add_entry stores text. A DisplayIcon of a number type must read as
    // an empty one, with the entry still listed.
    ASSERT_TRUE(registry
                    .set_value(Hive::LocalMachine, std::string(kUninstall) + "\\Dword", "DisplayIcon",
                               {{1, 0, 0, 0}, reg::kRegDword})
                    .ok());

    const std::vector<InstalledApp> apps = read_uninstall(registry);
    const std::string app = temp.file("app.exe");
    const std::vector<InstalledApp> expected = {
        {"Dword", "Dword App", ""},     {"Expanded", "Expanded App", temp.file("x.exe")},
        {"Zed", "Zed App", app + ",1"}, {"Old32", "Old App", ""},
        {"UserApp", "User App", app}, // HKCU's two views are one key: listed twice
        {"UserApp", "User App", app},
    };
    EXPECT_EQ(apps, expected);
}

// Two programs' uninstall keys whose names differ only where one has an unpaired surrogate and the other
// U+FFFD are two entries, each read from its own key.
TEST_F(InstalledIcons, UninstallKeysNamedApartByAnUnpairedSurrogateAreReadApart) {
    // The bytes ED A0 80 encode the lone surrogate U+D800, which isn't valid UTF-8. A conversion
    // that replaced it with U+FFFD would make both key names equal, and one entry would be read
    // with the other's values.
    add_entry(Hive::CurrentUser, std::string(kUninstall), "Sur\xED\xA0\x80", "Lone App", "{T}\\app.exe");
    add_entry(Hive::CurrentUser, std::string(kUninstall), "Sur\uFFFD", "Other App", "");
    std::vector<InstalledApp> apps = read_uninstall(registry);
    ASSERT_EQ(apps.size(), 4u); // HKCU's two views are one key: listed twice
    // Keeps the first view's pair; the other two repeat it.
    apps.resize(2);
    const std::vector<InstalledApp> expected = {{"Sur\xED\xA0\x80", "Lone App", temp.file("app.exe")},
                                                {"Sur\uFFFD", "Other App", ""}};
    EXPECT_EQ(apps, expected);
}

TEST_F(InstalledIcons, RowsMatchByPackageIdThenByName) {
    // Each usable entry has its own index, so the index alone tells which one was chosen.
    const std::vector<InstalledApp> apps = {
        {"{1234-abcd}", "Something Else", "{T}\\app.exe,5"},
        {"Example Tool Suite", "Unrelated", "{T}\\lib.DLL,1"},
        {"First", "Example Editor 2.0", "{T}\\missing.exe"},  // best by name, but no usable icon
        {"Second", "Example Editor (x64)", "{T}\\app.exe,2"}, // same score, read later
        {"Third", "Example Editor", "{T}\\app.exe,3"},
        {"Prefix", "Example Editor Plus", "{T}\\app.exe,4"},
    };
    std::vector<InstalledApp> located;
    for (InstalledApp app : apps) {
        app.display_icon = temp.expand(app.display_icon);
        located.push_back(app);
    }
    // Ids match keys without regard to case. For "Example Editor Plus", the entry Prefix scores
    // 1000 and beats Second's 495. For "Example", Second and Third tie at 493 and the one read
    // first wins.
    const std::tuple<std::string, std::string, std::optional<std::int64_t>> cases[] = {
        {"Anything", "ARP\\Machine\\X64\\{1234-ABCD}", 5},
        {"Anything", "arp\\User\\X86\\Example Too" + kEllipsis, 1},
        {"Anything", "ARP\\Machine\\X64\\Example Too", std::nullopt}, // not shortened: the whole key
        {"Example Editor", "ARP\\Machine\\X64\\{nothing}", 2},        // key rule finds nothing: by name
        {"Example Editor", "Vendor.ExampleEditor", 2},
        {"Example Editor Plus", "Vendor.Plus", 4},
        {"Example", "Vendor.Example", 2},
        {"Unknown Program", "Vendor.Unknown", std::nullopt},
    };
    for (const auto& [name, id, index] : cases) {
        SCOPED_TRACE(name + " / " + id);
        const auto location = find_icon(located, name, id);
        ASSERT_EQ(location.has_value(), index.has_value());
        if (location) {
            EXPECT_EQ(location->index, *index);
        }
    }
}

TEST_F(InstalledIcons, ScanExtractsTheChosenIconOnly) {
    add_entry(Hive::LocalMachine, std::string(kUninstall), "A", "Alpha Editor", "{T}\\app.exe,1");
    add_entry(Hive::LocalMachine, std::string(kUninstall), "B", "Beta Player", "{T}\\app.exe,2");
    add_entry(Hive::CurrentUser, std::string(kUninstall), "B2", "Beta Player", "{T}\\lib.DLL,3");
    std::vector<std::tuple<std::string, std::int64_t, std::uint32_t>> asked;
    // Stands in for the real extractor and records each call. The path is copied, since a
    // string_view may not outlive the call.
    const IconExtract extract = [&](std::string_view path, std::int64_t index, std::uint32_t size) {
        asked.emplace_back(std::string(path), index, size);
        if (index == 2) return std::optional<RgbaIcon>(); // Beta's icon can't be had
        // The index becomes the pixel bytes, so the result shows which entry an icon came from.
        return std::optional<RgbaIcon>(RgbaIcon{std::string(4, static_cast<char>(index)), 1, 1});
    };
    // Two rows share the id X.Alpha, and "3.1" is dropped as a version, so both choose the same
    // entry. That makes three calls, Alpha, Beta and Alpha again, but one icon in the map.
    const std::vector<AppRow> rows = {{"Alpha Editor", "X.Alpha"},
                                      {"Beta Player", "X.Beta"},
                                      {"Nobody", "X.None"},
                                      {"Alpha Editor 3.1", "X.Alpha"}};
    const auto icons = scan_installed(registry, rows, 40, extract);
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons.at("X.Alpha").pixels, std::string(4, '\1'));
    // No fallback to Beta's other entry once its chosen icon fails.
    ASSERT_EQ(asked.size(), 3u);
    // Both Beta entries match equally; the local machine's is read first, so index 2 is asked for.
    // The size of 40 arrives unchanged.
    EXPECT_EQ(asked[1], std::make_tuple(temp.file("app.exe"), std::int64_t{2}, 40u));
    EXPECT_TRUE(scan_installed(registry, {}, 40, extract).empty());
}

TEST_F(InstalledIcons, IconFileExtractsInBothBuilds) {
    make_file("square.ico", testing::image_fixture("square.ico"));
    // The file holds pictures of 16, 32 and 48 pixels a side, so asking for 32 must return that
    // one at its own size.
    const auto icon = extract_icon_rgba(temp.file("square.ico"), 0, 32);
    ASSERT_TRUE(icon.has_value());
    EXPECT_EQ(icon->width, 32u);
    EXPECT_EQ(icon->height, 32u);
    EXPECT_EQ(icon->pixels.size(), 32u * 32 * 4);
    EXPECT_FALSE(extract_icon_rgba(temp.file("app.exe"), 0, 32).has_value()); // no icons in it
}

} // namespace
} // namespace kes::appicons

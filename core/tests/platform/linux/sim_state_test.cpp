// The simulated PC's state file (Linux only).
#ifndef _WIN32

#include "platform/linux/sim_state.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "helpers/writers.h"
#include "platform/services.h"
#include "support/settings_fakes.h"
#include "support/temp_folder.h"

namespace kes::platform::sim {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool animation_in(const std::string& text) {
    auto value = base::pyjson::loads(text);
    const base::pyjson::JsonObject* spi =
        value && value->as_object() ? find_section(*value->as_object(), "spi") : nullptr;
    const base::pyjson::JsonValue* on = spi ? spi->find("animation") : nullptr;
    return on && on->as_bool() && *on->as_bool();
}

TEST(SimState, SeedsAFreshRootAndWritesEveryChangeBack) {
    testing::TempFolder folder;
    auto services = make_services();
    ASSERT_TRUE(services.spi->get_animation().value_or(false));
    EXPECT_TRUE(animation_in(slurp(state_file())));
    ASSERT_TRUE(services.spi->set_animation(false).ok());
    EXPECT_FALSE(animation_in(slurp(state_file())));
    EXPECT_FALSE(fs::exists(state_file().string() + ".tmp"));
}

// Whatever stands at the state file's place and is no state (bad JSON, a link loop, a pipe, a folder)
// is set aside under a name of its own and the state reseeded, with a log record; no process fails.
TEST(SimState, SetsADamagedFileAsideAndReseeds) {
    testing::LogRecorder* recorder = testing::LogRecorder::instance();
    ASSERT_NE(recorder, nullptr);
    const struct {
        const char* name;
        std::function<void(const fs::path& file)> make;
        fs::file_type aside_type;
        std::string aside_text; // of a file set aside
    } cases[] = {
        {"bad JSON", [](const fs::path& file) { std::ofstream(file) << "{\"spi\": "; },
         fs::file_type::regular, "{\"spi\": "},
        {"no object", [](const fs::path& file) { std::ofstream(file) << "[1]"; }, fs::file_type::regular,
         "[1]"},
        {"a link loop", [](const fs::path& file) { fs::create_symlink(file.filename(), file); },
         fs::file_type::symlink, ""},
        {"a pipe", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
         fs::file_type::fifo, ""},
        {"a folder", [](const fs::path& file) { fs::create_directories(file / "x"); },
         fs::file_type::directory, ""},
    };
    for (const auto& c : cases) {
        testing::TempFolder folder;
        fs::create_directories(state_file().parent_path());
        c.make(state_file());
        recorder->take();
        EXPECT_TRUE(make_services().spi->get_animation().value_or(false)) << c.name;
        std::vector<fs::path> aside;
        for (const auto& entry : fs::directory_iterator(state_file().parent_path())) {
            if (entry.path().filename().string().starts_with("state.json.bad-"))
                aside.push_back(entry.path());
        }
        ASSERT_EQ(aside.size(), 1u) << c.name;
        EXPECT_EQ(fs::symlink_status(aside[0]).type(), c.aside_type) << c.name;
        if (c.aside_type == fs::file_type::regular) {
            EXPECT_EQ(slurp(aside[0]), c.aside_text) << c.name;
        }
        EXPECT_EQ(fs::symlink_status(state_file()).type(), fs::file_type::regular) << c.name;
        EXPECT_TRUE(animation_in(slurp(state_file()))) << c.name;
        int records = 0;
        for (const testing::LogRecorder::Line& line : recorder->take()) {
            records += line.level == base::logging::Level::Warn &&
                       line.message.find("was damaged") != std::string::npos &&
                       line.message.find(aside[0].filename().string()) != std::string::npos;
        }
        EXPECT_EQ(records, 1) << c.name;
    }
}

// Every save writes a temporary file of a name of its own; one left by a save that was killed is removed
// when the state is first loaded, and nothing else of the root is.
TEST(SimState, SavesThroughTemporaryFilesOfItsOwnAndRemovesStaleOnes) {
    testing::TempFolder folder;
    const fs::path root = state_file().parent_path();
    fs::create_directories(root);
    for (const char* name : {"state-a1B2c3.tmp", "state-a1B2c.tmp", "state-a1B2c3.tmp.x", "other-a1B2c3.tmp"})
        std::ofstream(root / name) << "{}";
    auto services = make_services();
    ASSERT_TRUE(services.spi->set_animation(false).ok());
    ASSERT_TRUE(services.spi->set_animation(true).ok());
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(root)) {
        if (entry.is_regular_file()) files.insert(entry.path().filename().string());
    }
    EXPECT_EQ(files, (std::set<std::string>{"state.json", "state.json.lock", "state-a1B2c.tmp",
                                            "state-a1B2c3.tmp.x", "other-a1B2c3.tmp"}));
    EXPECT_EQ(fs::status(state_file()).permissions() & fs::perms::others_read, fs::perms::others_read);
}

// Another process holding the state's lock, perhaps in the middle of a save: a first reading here takes
// what that process last saved and writes nothing of the root, not even a temporary file away that may
// be its save in flight. The first reading once the lock is free settles the root.
TEST(SimState, AFirstReadingWhileAnotherProcessHoldsTheLockWritesNothing) {
    testing::TempFolder folder;
    const fs::path root = state_file().parent_path();
    fs::create_directories(root);
    const std::string saved = R"({"spi": {"animation": false}})";
    std::ofstream(state_file()) << saved;
    std::ofstream(root / "state-a1B2c3.tmp") << "{}";
    // A lock of its own open file, as another process holds it.
    const int holder = ::open((state_file().string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    bool animation = true;
    read_state([&](const base::pyjson::JsonObject& state) {
        const base::pyjson::JsonObject* spi = find_section(state, "spi");
        const base::pyjson::JsonValue* on = spi ? spi->find("animation") : nullptr;
        animation = !on || !on->as_bool() || *on->as_bool();
    });
    EXPECT_FALSE(animation);
    EXPECT_EQ(slurp(state_file()), saved);
    EXPECT_TRUE(fs::exists(root / "state-a1B2c3.tmp"));
    ::close(holder);

    read_state([](const base::pyjson::JsonObject&) {});
    EXPECT_FALSE(fs::exists(root / "state-a1B2c3.tmp"));
    EXPECT_NE(slurp(state_file()).find("\"programs\""), std::string::npos) << "the profile's files placed";
    EXPECT_FALSE(animation_in(slurp(state_file())));
}

// How many descriptors of this process have the file open.
int open_count(const fs::path& file) {
    int count = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
        std::error_code unreadable;
        if (fs::read_symlink(entry.path(), unreadable) == file) ++count;
    }
    return count;
}

// A change on one thread waits for the lock another process holds; a reading on another thread meanwhile
// does not wait behind it, and the change lands once the lock is let go within its patience.
TEST(SimState, AReadingDoesNotWaitBehindAChangeWaitingForTheLock) {
    testing::TempFolder folder;
    read_state([](const base::pyjson::JsonObject&) {});
    const fs::path lock = state_file().string() + ".lock";
    const int holder = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    std::atomic<bool> saved = false;
    std::thread changer([&] {
        saved = change_state([](base::pyjson::JsonObject& state) {
            section(state, "spi").set_bool("animation", true);
            return true;
        });
    });
    // The changer has the lock file open once it waits for the lock.
    for (int i = 0; i < 1000 && open_count(lock) < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(open_count(lock), 2);
    read_state([](const base::pyjson::JsonObject&) {});
    ::close(holder);
    changer.join();
    EXPECT_TRUE(saved);
    EXPECT_TRUE(animation_in(slurp(state_file())));
}

// Two processes changing the state at once, again and again: every change of both lands.
TEST(SimState, TwoProcessesChangingItAtOnceLoseNoChange) {
    testing::TempFolder folder;
    constexpr int kEach = 25;
    std::set<std::string> expected;
    for (int round = 0; round < 3; ++round) {
        const std::string a = "a" + std::to_string(round) + "-", b = "b" + std::to_string(round) + "-";
        const auto runs = testing::run_writers_at_once(
            {{{"sim", std::to_string(kEach), a}, {"sim", std::to_string(kEach), b}}});
        for (const testing::WriterRun& run : runs)
            ASSERT_EQ(run.exit_code, 0) << run.errors;
        expected.merge(testing::keys_written({a, b}, kEach));
        std::set<std::string> keys;
        read_state([&](const base::pyjson::JsonObject& state) {
            if (const base::pyjson::JsonObject* test = find_section(state, "test")) {
                for (const auto& entry : test->entries)
                    keys.insert(entry.key.text());
            }
        });
        EXPECT_EQ(keys, expected) << "round " << round;
    }
}

TEST(SimState, AWriteByAnotherProcessIsReadBeforeTheNextChange) {
    testing::TempFolder folder;
    auto services = make_services();
    ASSERT_TRUE(services.spi->get_animation().value_or(false));
    auto value = base::pyjson::loads(slurp(state_file()));
    ASSERT_TRUE(value && value->as_object());
    section(*value->as_object(), "spi").set_bool("animation", false);
    section(*value->as_object(), "apps").set_str("version", "9.9");
    std::ofstream(state_file(), std::ios::trunc)
        << base::pyjson::dumps(*value, base::pyjson::CANONICAL_OPTIONS);
    EXPECT_FALSE(services.spi->get_animation().value_or(true));
    ASSERT_TRUE(services.spi->set_animation(true).ok());
    const std::string saved = slurp(state_file());
    EXPECT_TRUE(animation_in(saved));
    EXPECT_NE(saved.find("\"9.9\""), std::string::npos) << "the other process's change was kept";
}

TEST(SimState, AFailedChangeLeavesTheStateAsItWas) {
    testing::TempFolder folder;
    EXPECT_FALSE(change_state([](base::pyjson::JsonObject& state) {
        section(state, "spi").set_bool("animation", false);
        return false;
    }));
    bool animation = false;
    read_state([&](const base::pyjson::JsonObject& state) {
        const auto* on = find_section(state, "spi")->find("animation");
        animation = on && *on->as_bool();
    });
    EXPECT_TRUE(animation);
}

} // namespace
} // namespace kes::platform::sim

#endif

#include "base/file_system.h"

#include <filesystem>
#include <functional>
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "helpers/test_child.h"
#include "platform/files.h"
#include "support/settings_fakes.h"
#include "support/temp_folder.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include "platform/linux/sim_pc.h"
#endif

namespace kes {
namespace {

template <class T> std::optional<IoError> error_of(const Result<T>& result) {
    if (result.ok()) return std::nullopt;
    return result.error();
}

class FixedIds : public Ids {
public:
    Result<std::string> new_id() override { return std::string("0123456789abcdef0123456789abcdef"); }
};

class FileSystemTest : public ::testing::Test {
protected:
    testing::TempFolder folder;
    std::shared_ptr<Ids> ids = std::make_shared<RealIds>();
    RealFs fs{ids};

    // Each (path, what is there) is refused as a lock file, named with its path, every time it is asked
    // for, and told in the log once.
    void expect_refused_by_path(const std::vector<std::pair<std::string, std::string>>& places) {
        testing::LogRecorder* recorder = testing::LogRecorder::instance();
        ASSERT_NE(recorder, nullptr);
        recorder->take();
        for (int attempt = 0; attempt < 2; ++attempt) {
            for (const auto& [path, what] : places) {
                const auto refused = fs.lock(path);
                ASSERT_FALSE(refused.ok()) << path;
                EXPECT_EQ(refused.error().kind, IoErrorKind::PermissionDenied);
                EXPECT_EQ(refused.error().text,
                          path + " is " + what +
                              ", not a lock file of this program; changes wait until it is removed");
            }
        }
        std::vector<std::string> told;
        for (const testing::LogRecorder::Line& line : recorder->take()) {
            if (line.target == "kes_core::file_system") told.push_back(line.message);
        }
        ASSERT_EQ(told.size(), places.size());
        for (std::size_t i = 0; i < places.size(); ++i)
            EXPECT_EQ(told[i].rfind("The lock file " + places[i].first + " can't be used: ", 0), 0u)
                << told[i];
    }
};

TEST_F(FileSystemTest, WritesReplacesAndRemoves) {
    const std::string a = folder.file("a.txt"), b = folder.file("b.txt");
    ASSERT_TRUE(fs.write(a, "a long first version").ok());
    ASSERT_TRUE(fs.write(a, "short").ok());
    EXPECT_EQ(fs.read(a, SIZE_MAX).value_or(""), "short");
    ASSERT_TRUE(fs.write(b, "old").ok());
    ASSERT_TRUE(fs.replace(a, b).ok());
    EXPECT_FALSE(fs.exists(a));
    EXPECT_EQ(fs.read(b, SIZE_MAX).value_or(""), "short");
    ASSERT_TRUE(fs.remove(b).ok());
    EXPECT_FALSE(fs.exists(b));
    const auto missing = fs.remove(b);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind, IoErrorKind::NotFound);
    EXPECT_TRUE(fs.exists(folder.path()));
    ASSERT_TRUE(fs.create_dir_all(folder.file("x\\y\\z")).ok());
    EXPECT_TRUE(fs.exists(folder.file("x\\y\\z")));
    EXPECT_TRUE(fs.create_dir_all(folder.file("x\\y\\z")).ok());
}

TEST_F(FileSystemTest, CreatesTempFilesNamedByPrefixIdAndSuffix) {
    std::set<std::string> names;
    for (int i = 0; i < 3; ++i) {
        const auto path = fs.create_temp(folder.path(), "changes-", ".tmp", "bytes");
        ASSERT_TRUE(path.ok());
        const std::string name = path->substr(folder.path().size() + 1);
        EXPECT_TRUE(std::regex_match(name, std::regex("changes-[0-9a-f]{8}\\.tmp"))) << name;
        EXPECT_EQ(fs.read(*path, SIZE_MAX).value_or(""), "bytes");
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 3u);
}

TEST_F(FileSystemTest, GivesUpAfterEveryTempNameIsTaken) {
    RealFs stuck(std::make_shared<FixedIds>());
    ASSERT_TRUE(stuck.create_temp(folder.path(), "t-", ".tmp", "first").ok());
    const auto second = stuck.create_temp(folder.path(), "t-", ".tmp", "second");
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error().kind, IoErrorKind::AlreadyExists);
    EXPECT_EQ(fs.read(folder.file("t-01234567.tmp"), SIZE_MAX).value_or(""), "first");
}

TEST(Ids, AreVersionFourUuidsWithoutHyphens) {
    RealIds ids;
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        const std::string id = ids.new_id().value_or("");
        EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}"))) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 64u);
}

// A file with a second name is refused, whichever name is written, and neither name changes.
TEST_F(FileSystemTest, RefusesToWriteAFileWithASecondName) {
    const std::string target = folder.file("target.txt");
    ASSERT_TRUE(fs.write(target, "untouched").ok());
    ASSERT_TRUE(folder.hard_link("target.txt", "second.txt"));
    for (const std::string& name : {folder.file("second.txt"), target}) {
        const auto written = fs.write(name, "through the link");
        ASSERT_FALSE(written.ok()) << name;
        EXPECT_EQ(written.error().kind, IoErrorKind::PermissionDenied);
        EXPECT_EQ(written.error().text, name + " is a link; not written through it");
    }
    EXPECT_EQ(fs.read(target, SIZE_MAX).value_or(""), "untouched");
}

// A folder is checked through the handle that pins it. (That Windows then refuses to rename the folder
// away cannot be shown under Wine.)
TEST_F(FileSystemTest, APinnedFolderIsCheckedByItsHandleAndStaysInPlace) {
    ASSERT_TRUE(fs.create_dir_all(folder.file("data")).ok());
    const auto host = [&](const std::string& name) {
        const std::string path = folder.file(name);
#ifdef _WIN32
        return std::filesystem::path(std::u8string(path.begin(), path.end()));
#else
        return *platform::sim::to_host(path);
#endif
    };
    {
        auto pin = platform::pin_folder_not_link(folder.file("data"));
        ASSERT_TRUE(pin.ok()) << pin.error().text;
        EXPECT_TRUE(pin->holds());
    }
    std::error_code ec;
    std::filesystem::rename(host("data"), host("moved"), ec);
    EXPECT_FALSE(ec) << ec.message();
    EXPECT_FALSE(platform::pin_folder_not_link(folder.file("missing"))->holds());
#ifndef _WIN32
    std::filesystem::create_directory_symlink(host("moved"), host("link"));
    const auto refused = platform::pin_folder_not_link(folder.file("link"));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().text, folder.file("link") + " is a link; not written through it");
#endif
}

// The folder's absence is reported by its own cause: a file in the way is not a missing path.
TEST_F(FileSystemTest, CreateDirAllReportsTheRealError) {
    ASSERT_TRUE(fs.create_dir_all(folder.file("a\\b\\c")).ok());
    EXPECT_TRUE(fs.create_dir_all(folder.file("a\\b")).ok());
    ASSERT_TRUE(fs.write(folder.file("file"), "x").ok());
    const auto blocked = fs.create_dir_all(folder.file("file"));
    ASSERT_FALSE(blocked.ok());
    EXPECT_EQ(blocked.error().kind, IoErrorKind::AlreadyExists) << blocked.error().text;
}

// Without random bytes every id would be the same, so no id is made at all.
TEST(Ids, FailWhenTheRandomSourceFails) {
    RealIds ids([](unsigned char*, std::size_t) { return false; });
    EXPECT_FALSE(ids.new_id().ok());
    testing::TempFolder folder;
    RealFs fs(std::make_shared<RealIds>([](unsigned char*, std::size_t) { return false; }));
    EXPECT_FALSE(fs.create_temp(folder.path(), "t-", ".tmp", "x").ok());
}

TEST(Clock, ReadsWallAndMonotonicTime) {
    RealClock clock;
    EXPECT_GT(clock.wall_now(), 1.7e9);
    const auto first = clock.monotonic_now();
    clock.sleep(std::chrono::milliseconds(5));
    EXPECT_GE(clock.monotonic_now() - first, std::chrono::milliseconds(5));
    const LocalDateTime now = clock.local_now();
    EXPECT_GE(now.year, 2024);
    EXPECT_LT(now.nanosecond, 1'000'000'000u);
}

// A pipe where one of the program's files should be is refused at once by every way the program opens
// its files; reading or writing it would wait for a partner that never comes.
TEST_F(FileSystemTest, RefusesAPipeInAFilesPlaceAtOnce) {
    const testing::PipeAtPath pipe(folder.file("changes.json"));
    ASSERT_TRUE(pipe.made());
    std::vector<std::pair<std::string, std::string>> places = {{"pipe", pipe.path()}};
#ifdef _WIN32
    // A device name opens the device wherever the folder is.
    places.emplace_back("device", folder.file("NUL"));
#endif
    const struct {
        const char* name;
        std::function<std::optional<IoError>(RealFs& fs, const std::string& path)> open;
    } operations[] = {
        {"read", [](RealFs& fs, const std::string& path) { return error_of(fs.read(path, SIZE_MAX)); }},
        {"write", [](RealFs& fs, const std::string& path) { return error_of(fs.write(path, "x")); }},
        {"lock", [](RealFs& fs, const std::string& path) { return error_of(fs.lock(path)); }},
        {"append",
         [](RealFs&, const std::string& path) {
             return error_of(platform::open_link_itself(path, platform::OpenFor::Append));
         }},
        {"read a plain file",
         [](RealFs&, const std::string& path) { return error_of(platform::read_plain_file(path, 64)); }},
    };
    for (const auto& [kind, path] : places) {
        for (const auto& operation : operations) {
            const auto error = operation.open(fs, path);
            ASSERT_TRUE(error.has_value()) << operation.name << " of a " << kind;
            EXPECT_EQ(error->kind, IoErrorKind::PermissionDenied) << operation.name << " of a " << kind;
        }
    }
}

TEST_F(FileSystemTest, ALockIsHeldAgainstEveryOtherHolderUntilReleased) {
    const std::string path = folder.file("x.lock");
    auto first = fs.lock(path);
    ASSERT_TRUE(first.ok()) << first.error().text;
    EXPECT_TRUE(first->holds());
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto second = platform::lock_file(path, std::chrono::milliseconds(attempt * 20));
        ASSERT_FALSE(second.ok());
        EXPECT_EQ(second.error().code, 33u) << second.error().text;
    }
    first->release();
    EXPECT_FALSE(first->holds());
    {
        const auto again = platform::lock_file(path, std::chrono::milliseconds(0));
        ASSERT_TRUE(again.ok()) << again.error().text;
    }
    // That holder went away, and its lock with it.
    EXPECT_TRUE(platform::lock_file(path, std::chrono::milliseconds(0)).ok());
    EXPECT_EQ(fs.read(path, SIZE_MAX).value_or("<unread>"), "");
}

#ifdef _WIN32
// A folder or a device name at a lock file's place is refused at once, named with its path, and told
// once in the log.
TEST_F(FileSystemTest, OthersAtALockFilesPlaceAreRefusedByPath) {
    const std::string in_folder = folder.file("folder.lock");
    ASSERT_TRUE(fs.create_dir_all(in_folder).ok());
    const std::vector<std::pair<std::string, std::string>> places = {
        {in_folder, "a folder"}, {folder.file("NUL"), "not a plain file"}};
    expect_refused_by_path(places);
}
#endif

#ifndef _WIN32
TEST_F(FileSystemTest, RefusesToWriteThroughALinkAndLeavesItsTargetAlone) {
    const std::string target = folder.file("target.txt"), link = folder.file("link.txt");
    ASSERT_TRUE(fs.write(target, "untouched").ok());
    ASSERT_EQ(::symlink(platform::sim::to_host(target)->c_str(), platform::sim::to_host(link)->c_str()), 0);
    const auto written = fs.write(link, "through the link");
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().kind, IoErrorKind::PermissionDenied);
    EXPECT_EQ(written.error().text, link + " is a link; not written through it");
    EXPECT_EQ(fs.read(target, SIZE_MAX).value_or(""), "untouched");
    EXPECT_FALSE(fs.exists(folder.file("dangling")));
    ASSERT_EQ(::symlink("/nonexistent/x", platform::sim::to_host(folder.file("dangling"))->c_str()), 0);
    EXPECT_FALSE(fs.exists(folder.file("dangling")));
    const auto locked = fs.lock(link);
    ASSERT_FALSE(locked.ok());
    EXPECT_EQ(locked.error().text, link + " is a link; not written through it");
}

// A lock file is made private (another user who can open it can hold it); one of ours left readable
// by an older run is made private when taken. Anything else at the place (a folder, a pipe, another
// user's file, a second name of another file) is refused at once, named with its path, and told once in the
// log.
TEST_F(FileSystemTest, LockFilesArePrivateAndOthersAtTheirPlaceAreRefusedByPath) {
    const auto mode_of = [](const std::string& path) {
        struct stat st {};
        return ::stat(platform::sim::to_host(path)->c_str(), &st) == 0 ? st.st_mode & 0777 : 01000;
    };
    const std::string fresh = folder.file("fresh.lock"), stale = folder.file("stale.lock");
    EXPECT_TRUE(fs.lock(fresh).ok());
    EXPECT_EQ(mode_of(fresh), 0600u);
    ASSERT_TRUE(fs.write(stale, "").ok());
    ASSERT_EQ(::chmod(platform::sim::to_host(stale)->c_str(), 0444), 0);
    const auto recovered = fs.lock(stale);
    ASSERT_TRUE(recovered.ok()) << recovered.error().text;
    EXPECT_EQ(mode_of(stale), 0600u);

    const std::string in_folder = folder.file("folder.lock"), pipe_path = folder.file("pipe.lock"),
                      theirs = folder.file("theirs.lock"), victim = folder.file("victim.txt"),
                      linked = folder.file("linked.lock");
    ASSERT_TRUE(fs.create_dir_all(in_folder).ok());
    ASSERT_EQ(::mkfifo(platform::sim::to_host(pipe_path)->c_str(), 0600), 0);
    // A lock file that is another file's second name, readable by others like a stale lock of ours.
    ASSERT_TRUE(fs.write(victim, "kept").ok());
    ASSERT_EQ(::chmod(platform::sim::to_host(victim)->c_str(), 0644), 0);
    ASSERT_EQ(::link(platform::sim::to_host(victim)->c_str(), platform::sim::to_host(linked)->c_str()), 0);
    std::vector<std::pair<std::string, std::string>> places = {
        {in_folder, "a folder"}, {pipe_path, "a pipe"}, {linked, "a file with other names (a hard link)"}};
    // Only the superuser can hand a file to another user.
    if (::geteuid() == 0) {
        ASSERT_TRUE(fs.write(theirs, "").ok());
        ASSERT_EQ(::chown(platform::sim::to_host(theirs)->c_str(), 65534, 65534), 0);
        places.emplace_back(theirs, "another user's file");
    }
    expect_refused_by_path(places);
    EXPECT_EQ(mode_of(victim), 0644u);
}

TEST(SimulatedSystemMessages, AnUnknownCodeIsNamedByItself) {
    EXPECT_EQ(IoError::from_os(4711, platform::system_message(4711)).text, "Unknown error (os error 4711)");
    EXPECT_EQ(platform::system_message(31), "A device attached to the system is not functioning.");
    EXPECT_EQ(platform::system_message(2), "The system cannot find the file specified.");
}
#endif

} // namespace
} // namespace kes

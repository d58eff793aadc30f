/*
 * Checks how an application's icon is downloaded, cached and read back, without a network and
 * without waiting. ScriptedFetch stands in for the HTTPS client: it hands out prepared responses,
 * records each request and moves the monotonic time of SteppingClock by what the request is said
 * to take. The IconDownload fixture puts both into one IconFetchContext beside a temporary cache
 * folder, so a test sets the script and the clock, calls download or fetch_icon, then looks at the
 * requests and the cache file. Cache age is set by placing the wall clock relative to the file's
 * own write time.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>

#include "appicons/download.h"
#include "appicons/image.h"
#include "jobs/icon_batch.h"
#include "platform/files.h"
#include "platform/no_follow.h"
#include "support/image_fixtures.h"
#include "support/temp_folder.h"

#ifndef _WIN32
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "platform/linux/sim_pc.h"
#include "platform/linux/sim_state.h"
#include "platform/process.h"
#endif

namespace kes::appicons {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kKey = "Mozilla.Firefox";
// In seconds, the unit of SteppingClock::wall and of the file times it is set from.
constexpr double kDay = 86'400;

// Time moves only when a test sets it or ScriptedFetch adds to mono; sleep returns at once and
// moves nothing. The two times are independent: the age tests set wall, while request durations go
// to mono.
class SteppingClock : public Clock {
public:
    double wall = 1'800'000'000;
    std::chrono::nanoseconds mono{1s};
    LocalDateTime local_now() override { return {}; }
    double wall_now() override { return wall; }
    std::chrono::nanoseconds monotonic_now() override { return mono; }
    void sleep(std::chrono::nanoseconds) override {}
};

// A body handed out in pieces; endless ones repeat a piece for ever.
class ScriptedBody : public HttpBody {
public:
    // asked points at a counter owned by the ScriptedFetch, which must therefore outlive the body.
    ScriptedBody(std::string bytes, bool endless, std::size_t* asked)
        : bytes_(std::move(bytes)), endless_(endless), asked_(asked) {}
    Result<std::string, FetchError> read(std::size_t max) override {
        *asked_ += max;
        if (endless_) return std::string(max, 'x');
        // Once the bytes are used up this gives an empty piece, which marks the end of the body.
        std::string piece = bytes_.substr(0, max);
        bytes_.erase(0, piece.size());
        return piece;
    }

private:
    std::string bytes_;
    bool endless_;
    std::size_t* asked_;
};

// The tests fill this by position with all seven values, so a field added or moved here changes
// the meaning of each of those lists.
struct Scripted {
    std::uint32_t status = 200;
    std::optional<std::string> location;
    // Text rather than a number, so that a test can declare a malformed length or one too large
    // for an integer.
    std::optional<std::string> content_length;
    std::string body;
    bool endless = false;
    bool transport_failure = false;
    std::chrono::nanoseconds takes{0}; // monotonic time the request uses
};

// Holds the time limits beside the address, because the tests check how they shrink from one
// request to the next.
struct Request {
    std::string url;
    std::chrono::nanoseconds phase;
    std::chrono::nanoseconds overall;
};

// Answers each request with the next scripted response (the last one repeats).
class ScriptedFetch : public HttpFetch {
public:
    explicit ScriptedFetch(std::shared_ptr<SteppingClock> clock) : clock_(std::move(clock)) {}
    std::deque<Scripted> script;
    std::vector<Request> requests;
    std::size_t body_bytes_asked = 0;
    // When set, get throws before it records the request or looks at the script, so the script may
    // then be empty.
    bool throws = false;

    Result<HttpResponse, FetchError> get(std::string_view url, std::chrono::nanoseconds phase,
                                         std::chrono::nanoseconds overall) override {
        // Guards the script, the request list and the clock's step against concurrent calls. Tests
        // touch the public fields without it, so they must do so before or after the calls, not
        // during them.
        std::lock_guard lock(mutex_);
        if (throws) throw std::runtime_error("fetch fault");
        requests.push_back({std::string(url), phase, overall});
        // Copied, since pop_front destroys the front element. The script needs at least one
        // response here; one that is left alone is never popped and so answers all later requests.
        const Scripted next = script.size() > 1 ? script.front() : script.back();
        if (script.size() > 1) script.pop_front();
        // Comes before the failure check, so a failed request uses up its time as well.
        clock_->mono += next.takes;
        if (next.transport_failure) return fail(FetchError{"connection refused", false});
        HttpResponse response;
        response.status = next.status;
        response.location = next.location;
        response.content_length = next.content_length;
        // The body reports to this object's counter, which sums over all responses until a test
        // resets it.
        response.body = std::make_unique<ScriptedBody>(next.body, next.endless, &body_bytes_asked);
        return response;
    }

private:
    std::mutex mutex_;
    std::shared_ptr<SteppingClock> clock_;
};

Scripted redirect(std::string location) {
    return Scripted{302, std::move(location), std::nullopt, "", false, false, 0s};
}

Scripted icon_response(std::string body) {
    return Scripted{200, std::nullopt, std::nullopt, std::move(body), false, false, 0s};
}

// Makes a square of one opaque colour. The red byte serves as a label: tests give the cached and
// the downloaded picture different values and read pixels[0] to tell which one came back.
std::string png_of(std::uint32_t side, char red) {
    RgbaIcon icon;
    icon.width = side;
    icon.height = side;
    for (std::uint32_t i = 0; i < side * side; ++i)
        icon.pixels += std::string{red, 0, 0, '\xFF'};
    return encode_png(icon).value();
}

class IconDownload : public ::testing::Test {
protected:
    testing::TempFolder temp;
    std::shared_ptr<SteppingClock> clock = std::make_shared<SteppingClock>();
    std::shared_ptr<ScriptedFetch> fetch = std::make_shared<ScriptedFetch>(clock);
    // Built from temp, clock and fetch, so it must stay declared after them. It shares the last
    // two with the test, which is why changes to clock->wall or fetch->script reach the code under
    // test.
    IconFetchContext context{temp.file("icons"), clock, fetch};
    // The cache file of kKey. The helpers below work on whatever path this holds, so a test with
    // another key assigns it first.
    std::string cache = temp.file("icons") + "\\" + cache_file_name(kKey);

    // Tests count ages from this stamp because put_cache writes through the platform and never
    // hands it the stepping clock. A missing file gives 0 and a failed expectation.
    double cache_written_at() {
        const auto item = platform::open_no_follow(cache, false);
        EXPECT_TRUE(item.ok());
        return item ? item->facts.last_write : 0;
    }
    // Creates the folder first, as a test may call this before any fetch. A failed ASSERT leaves
    // this helper but not the test that called it.
    void put_cache(std::string_view bytes) {
        ASSERT_TRUE(platform::create_dir_all(context.folder).ok());
        auto file = platform::open_link_itself(cache, platform::OpenFor::Write);
        ASSERT_TRUE(file.ok());
        ASSERT_TRUE(file->write_all(bytes).ok());
    }
    // A missing or unreadable file gives the same empty text as an empty one.
    std::string cache_bytes() { return platform::read_file(cache).value_or(""); }
};

TEST_F(IconDownload, RedirectsUpToTenAreFollowedAndTheEleventhFails) {
    for (const int redirects : {10, 11}) {
        SCOPED_TRACE(redirects);
        // Both rounds share one fixture, so the requests and leftover responses of the first must
        // go.
        fetch->requests.clear();
        fetch->script.clear();
        for (int i = 0; i < redirects; ++i)
            fetch->script.push_back(redirect("/hop" + std::to_string(i) + ".png"));
        fetch->script.push_back(icon_response("picture"));
        const auto body = download(context, "https://icons.example/start.png");
        EXPECT_EQ(body.ok(), redirects == 10);
        // The count is the same in both rounds. Ten redirects and the picture make 11 requests;
        // with eleven redirects the 11th request brings the redirect that is refused, and the
        // picture is never asked for.
        ASSERT_EQ(fetch->requests.size(), 11u);
        EXPECT_EQ(fetch->requests[1].url, "https://icons.example/hop0.png");
        if (body) {
            EXPECT_EQ(*body, "picture");
        }
    }
}

TEST_F(IconDownload, RedirectTargetsMustStayHttps) {
    // The scheme is compared without regard to case, and a location that is missing or blank fails
    // the download instead of ending it with an empty body.
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {"http://icons.example/a.png", false},
        {"HTTPS://other.example/a.png", true},
        {"  ", false},
        {std::nullopt, false},
        {"ftp://icons.example/a.png", false},
    };
    for (const auto& [location, ok] : cases) {
        SCOPED_TRACE(location.value_or("(none)"));
        // Replaces the whole script, because a refused redirect leaves the picture response unused
        // in the queue.
        fetch->script = {Scripted{301, location, std::nullopt, "", false, false, 0s},
                         icon_response("picture")};
        EXPECT_EQ(download(context, "https://icons.example/start.png").ok(), ok);
    }
    // Clears the requests of the cases above, so that the empty list shows a plain http start
    // address is refused before anything is sent.
    fetch->requests.clear();
    EXPECT_FALSE(download(context, "http://icons.example/start.png").ok());
    EXPECT_TRUE(fetch->requests.empty());
}

TEST_F(IconDownload, NextAddressOfARedirect) {
    const char* current = "https://A.example/x/y.png?size=2#top";
    // The query and fragment of the current address are dropped, and a relative name replaces what
    // follows the last slash: "b.png" against "/x/y.png" gives "/x/b.png". ".." is kept as it
    // stands. An http target comes back unchanged, since refusing it is left to download.
    const std::pair<const char*, const char*> cases[] = {
        {"/img/a.png", "https://A.example/img/a.png"},
        {"b.png", "https://A.example/x/b.png"},
        {"//B.example/c.png", "https://B.example/c.png"},
        {"https://C.example/d.png", "https://C.example/d.png"},
        {"http://D.example/e.png", "http://D.example/e.png"},
        {"../f.png", "https://A.example/x/../f.png"},
    };
    for (const auto& [location, expected] : cases)
        EXPECT_EQ(next_address(current, location), expected) << location;
    // The result has a lower-case scheme even when the current address doesn't, and a host without
    // a path gets the slash it needs.
    EXPECT_EQ(next_address("HTTPS://host", "z.png"), "https://host/z.png");
    // An address without a scheme is taken as https.
    EXPECT_EQ(next_address("host/p", "/q"), "https://host/q");
}

TEST_F(IconDownload, ByteLimitHoldsWhileDownloading) {
    // Declared too large: refused before any body is read, however many digits the length has.
    for (const char* length : {"524289", "99999999999999999999999", "0000524289"}) {
        fetch->body_bytes_asked = 0;
        // The body itself is tiny, so the declared length alone can cause the refusal.
        fetch->script = {Scripted{200, std::nullopt, std::string(length), "tiny", false, false, 0s}};
        EXPECT_FALSE(download(context, "https://icons.example/a.png").ok()) << length;
        EXPECT_EQ(fetch->body_bytes_asked, 0u) << length;
    }
    // Lengths that aren't plain digits are ignored.
    for (const char* length : {"", "12x", "-1", "524288"}) {
        // "524288" is plain digits but belongs here as the largest declared length that passes.
        // The four-byte body also shows that the declared length need not match what arrives.
        fetch->script = {Scripted{200, std::nullopt, std::string(length), "tiny", false, false, 0s}};
        EXPECT_TRUE(download(context, "https://icons.example/a.png").ok()) << length;
    }
    // No length: exactly the limit passes, one byte more fails after the reads.
    fetch->script = {icon_response(std::string(kMaxIconBytes, 'x'))};
    const auto at_limit = download(context, "https://icons.example/a.png");
    ASSERT_TRUE(at_limit.ok());
    EXPECT_EQ(at_limit->size(), kMaxIconBytes);
    fetch->script = {icon_response(std::string(kMaxIconBytes + 1, 'x'))};
    EXPECT_FALSE(download(context, "https://icons.example/a.png").ok());
    // A body without end is never asked for more than the limit and one byte.
    fetch->body_bytes_asked = 0;
    fetch->script = {Scripted{200, std::nullopt, std::nullopt, "", true, false, 0s}};
    EXPECT_FALSE(download(context, "https://icons.example/a.png").ok());
    // The one extra byte is what tells a body over the limit from one that ends exactly at it. The
    // sum comes out exact only if the last read asks for no more than is left.
    EXPECT_EQ(fetch->body_bytes_asked, kMaxIconBytes + 1);
}

TEST_F(IconDownload, StatusesAndTransportFailures) {
    // Success isn't limited to 200, as 204 passes, while 199 lies just below the accepted range.
    // The last case has status 200 and still fails, because the transport failure comes before any
    // response.
    const std::pair<Scripted, bool> cases[] = {
        {Scripted{204, std::nullopt, std::nullopt, "x", false, false, 0s}, true},
        {Scripted{304, std::nullopt, std::nullopt, "x", false, false, 0s}, false},
        {Scripted{404, std::nullopt, std::nullopt, "x", false, false, 0s}, false},
        {Scripted{199, std::nullopt, std::nullopt, "x", false, false, 0s}, false},
        {Scripted{200, std::nullopt, std::nullopt, "x", false, true, 0s}, false},
    };
    for (const auto& [response, ok] : cases) {
        fetch->script = {response};
        EXPECT_EQ(download(context, "https://icons.example/a.png").ok(), ok) << response.status;
    }
}

TEST_F(IconDownload, EightSecondsCoverEveryRequestOfOneIcon) {
    // Each hop takes 3 s: the third request starts at 6 s with 2 s left, the fourth never starts.
    fetch->script = {Scripted{302, std::string("/b.png"), std::nullopt, "", false, false, 3s}};
    EXPECT_FALSE(download(context, "https://icons.example/a.png").ok());
    // The single response repeats, so the requests start at 0, 3 and 6 s and the next would start
    // at 9 s, past the limit of 8 s.
    ASSERT_EQ(fetch->requests.size(), 3u);
    EXPECT_EQ(fetch->requests[0].overall, 8s);
    EXPECT_EQ(fetch->requests[0].phase, 6s);
    EXPECT_EQ(fetch->requests[2].overall, 2s);
    // A phase gets the smaller of 6 s and the time left: 6 of 8 s for the first request, 2 of 2 s
    // for the third.
    EXPECT_EQ(fetch->requests[2].phase, 2s);
}

TEST_F(IconDownload, FetchWritesTheCacheThroughATemporaryFile) {
    fetch->script = {icon_response(png_of(200, '\x40'))};
    const auto icon = fetch_icon(context, kKey);
    ASSERT_TRUE(icon.has_value());
    // The 200-pixel picture comes back reduced to 96.
    EXPECT_EQ(icon->width, 96u);
    const auto cached = decode_image(cache_bytes());
    ASSERT_TRUE(cached.has_value());
    // The cache holds the reduced icon rather than the downloaded bytes; PNG loses nothing, so the
    // pixels can be compared exactly.
    EXPECT_EQ(*cached, *icon);
    EXPECT_FALSE(platform::exists(cache + ".tmp"));
    ASSERT_EQ(fetch->requests.size(), 1u);
    EXPECT_EQ(fetch->requests[0].url, icon_url_for(kKey));
}

#ifndef _WIN32
// A fetch on a fresh simulated PC whose data folder or cache folder is a link to a folder outside;
// answers 0 when the outside folder ends as expected: empty when elevated, holding the icon when not
// (the user's own link). The elevation is read once a process, so each run is a process of its own,
// which exits with the answer only once the folder is gone: std::exit skips the destructors.
int fetch_through_a_link(bool elevated, bool link_data_folder) {
    namespace fs = std::filesystem;
    const testing::TempFolder root;
    // Must come before the first call of is_user_an_admin_cached, whose answer then holds for the
    // process. Exit code 2 tells a failed setup from a wrong result, which gives 1.
    if (!platform::sim::change_state([&](base::pyjson::JsonObject& state) {
            platform::sim::section(state, "machine").set_bool("is_admin", elevated);
            return true;
        }) ||
        platform::is_user_an_admin_cached() != elevated)
        return 2;
    const std::string data = root.file("Kestrune");
    const fs::path outside = *platform::sim::to_host(root.file("outside"));
    fs::create_directories(outside);
    // Either the data folder itself is the link, or it is a real folder whose "icons" entry is the
    // link. In both cases the cache path leads into outside.
    if (link_data_folder) {
        fs::create_directory_symlink(outside, *platform::sim::to_host(data));
    } else {
        fs::create_directories(*platform::sim::to_host(data));
        fs::create_directory_symlink(outside, *platform::sim::to_host(data + "\\icons"));
    }
    const auto clock = std::make_shared<SteppingClock>();
    const auto fetch = std::make_shared<ScriptedFetch>(clock);
    fetch->script = {icon_response(png_of(16, '\x40'))};
    const bool got = fetch_icon(IconFetchContext{data + "\\icons", clock, fetch}, kKey).has_value();
    // The icon must be returned in both modes, so being unable to cache it is no reason to
    // withhold it. The comparison binds tighter than &&: elevated expects an empty folder, not
    // elevated expects a filled one.
    return got && fs::is_empty(outside) == elevated ? 0 : 1;
}

TEST(IconCacheLinks, ElevatedNothingIsWrittenThroughALinkedDataOrCacheFolder) {
    // This style starts the test binary afresh for each child instead of only forking, so no child
    // inherits an elevation already read by the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool elevated : {true, false}) {
        for (const bool link_data_folder : {true, false}) {
            SCOPED_TRACE(::testing::Message()
                         << "elevated " << elevated << ", linked data folder " << link_data_folder);
            EXPECT_EXIT(std::exit(fetch_through_a_link(elevated, link_data_folder)),
                        ::testing::ExitedWithCode(0), "");
        }
    }
}
#endif

TEST_F(IconDownload, CacheAgeDecidesWhetherToDownload) {
    put_cache(png_of(16, '\x10'));
    fetch->script = {icon_response(png_of(16, '\x20'))};
    const double written = cache_written_at();

    // At 29 days the cached picture is served without a request.
    clock->wall = written + 29 * kDay;
    const auto fresh = fetch_icon(context, kKey);
    ASSERT_TRUE(fresh.has_value());
    EXPECT_EQ(fresh->pixels[0], '\x10');
    EXPECT_TRUE(fetch->requests.empty());

    // Exactly 30 days already counts as stale, so the downloaded picture is returned and also
    // replaces the cached one.
    clock->wall = written + 30 * kDay;
    const auto refreshed = fetch_icon(context, kKey);
    ASSERT_TRUE(refreshed.has_value());
    EXPECT_EQ(refreshed->pixels[0], '\x20');
    EXPECT_EQ(fetch->requests.size(), 1u);
    EXPECT_EQ(decode_image(cache_bytes())->pixels[0], '\x20');
}

TEST_F(IconDownload, StaleCacheStandsInWhenTheDownloadFails) {
    const std::string old_png = png_of(16, '\x10');
    put_cache(old_png);
    clock->wall = cache_written_at() + 60 * kDay;
    // Timed out: the stale icon, and the file is left as it was.
    fetch->script = {Scripted{302, std::string("/b.png"), std::nullopt, "", false, false, 9s}};
    const auto stale = fetch_icon(context, kKey);
    ASSERT_TRUE(stale.has_value());
    EXPECT_EQ(stale->pixels[0], '\x10');
    EXPECT_EQ(cache_bytes(), old_png);
    // Downloaded bytes that aren't a picture: the stale icon too.
    fetch->script = {icon_response("<html>moved</html>")};
    EXPECT_TRUE(fetch_icon(context, kKey).has_value());
    // What was downloaded must be decoded before the cache is replaced, or the page's text would
    // now be in the file.
    EXPECT_EQ(cache_bytes(), old_png);
}

TEST_F(IconDownload, UndecodableCacheAndFailedDownloadGiveNothing) {
    put_cache("not a picture");
    fetch->script = {Scripted{500, std::nullopt, std::nullopt, "", false, false, 0s}};
    EXPECT_FALSE(fetch_icon(context, kKey).has_value());
    // The unreadable file is neither deleted nor emptied when there is nothing to replace it with.
    EXPECT_EQ(cache_bytes(), "not a picture");
}

TEST_F(IconDownload, KeyWithoutAnAddressUsesTheCacheAtAnyAge) {
    const std::string key = "Example.NotInTable";
    // Points put_cache and cache_written_at at this key's file instead of Firefox's.
    cache = temp.file("icons") + "\\" + cache_file_name(key);
    // With no address and no cache file there is nothing to give. The script is empty as well,
    // since no request may be made.
    EXPECT_FALSE(fetch_icon(context, key).has_value());
    put_cache(png_of(16, '\x30'));
    clock->wall = cache_written_at() + 400 * kDay;
    EXPECT_TRUE(fetch_icon(context, key).has_value());
    EXPECT_TRUE(fetch->requests.empty());
}

TEST_F(IconDownload, OnlyAPlainFileWithinTheCapIsReadFromTheCache) {
    const std::string png = png_of(16, '\x30');
    // libpng stops at the picture's end, so padding after it sets the file's length alone.
    const auto padded = [&png](std::size_t size) { return png + std::string(size - png.size(), '\0'); };
    const auto write = [](const std::string& path, const std::string& bytes) {
        auto file = platform::open_link_itself(path, platform::OpenFor::Write);
        ASSERT_TRUE(file.ok());
        ASSERT_TRUE(file->write_all(bytes).ok());
    };
    // Each case puts something different at the cache path and says whether it may be read as an
    // icon. The lambdas hold references to png, write and padded, which live until the test ends.
    struct Case {
        const char* key; // keys without an address: only the cache can give an icon
        std::function<void(const std::string& path)> put;
        bool read;
    };
    const Case cases[] = {
        {"Example.Plain", [&](const std::string& path) { write(path, png); }, true},
        {"Example.AtTheCap", [&](const std::string& path) { write(path, padded(kMaxIconBytes)); }, true},
        {"Example.OverTheCap", [&](const std::string& path) { write(path, padded(kMaxIconBytes + 1)); },
         false},
        {"Example.Folder", [](const std::string& path) { ASSERT_TRUE(platform::create_dir_all(path).ok()); },
         false},
#ifndef _WIN32
        {"Example.Link",
         [&](const std::string& path) {
             // The target is a valid picture within the limit, so being a link is the one reason
             // left to refuse it.
             const std::string target = temp.file("elsewhere.png");
             write(target, png);
             std::filesystem::create_symlink(*platform::sim::to_host(target), *platform::sim::to_host(path));
         },
         false},
        // Opened without waiting for a writer, so a pipe can't hold the reader either.
        {"Example.Pipe",
         [](const std::string& path) { ASSERT_EQ(::mkfifo(platform::sim::to_host(path)->c_str(), 0600), 0); },
         false},
#endif
    };
    // The cases write straight to their paths and don't create the folder themselves.
    ASSERT_TRUE(platform::create_dir_all(context.folder).ok());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        c.put(context.folder + "\\" + cache_file_name(c.key));
        EXPECT_EQ(fetch_icon(context, c.key).has_value(), c.read);
    }
    EXPECT_TRUE(fetch->requests.empty());
}

TEST_F(IconDownload, AWorkerGoesOnAfterAFaultyFetch) {
    // Workers run one after another on this thread, so the first one meets every key in order.
    const jobs::ThreadStarter inline_starter = [](std::size_t, std::function<void()> body) {
        body();
        return Result<void, std::string>();
    };
    put_cache(png_of(16, '\x10')); // Firefox's, fresh
    clock->wall = cache_written_at();
    fetch->throws = true;
    // The key whose fetch throws comes before the cached one, so Firefox's icon shows that the
    // worker survived the exception. Example.Other has neither an address nor a cache file, which
    // leaves one icon.
    const std::vector<std::string> keys = {"Google.Chrome", "Mozilla.Firefox", "Example.Other"};
    const auto icons = jobs::icon_batch(keys, jobs::make_worker(context), inline_starter);
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_TRUE(icons.count("Mozilla.Firefox"));
}

TEST(IconCache, FileNames) {
    // Separators, colons and spaces become "_" while dots stay, so "..\\..\\evil" turns into a
    // single name that can't leave the folder. The key is cut to 80 characters before ".png" is
    // added. A device name is recognised in any case and by the part before the first dot:
    // "lpt1.Tool" gets the leading "_", "CONSOLE" doesn't.
    const std::pair<std::string, std::string> cases[] = {
        {"Mozilla.Firefox", "Mozilla.Firefox.png"},
        {"Some App/1.0", "Some_App_1.0.png"},
        {std::string(100, 'k'), std::string(80, 'k') + ".png"},
        {"..\\..\\evil", ".._.._evil.png"},
        {"C:evil", "C_evil.png"},
        {"Caf\xC3\xA9", "Caf_.png"}, // one character, one "_"
        {"CON", "_CON.png"},         // a device name on Windows
        {"lpt1.Tool", "_lpt1.Tool.png"},
        {"CONSOLE", "CONSOLE.png"},
    };
    for (const auto& [key, name] : cases)
        EXPECT_EQ(cache_file_name(key), name) << key;
}

TEST(IconCache, AddressTable) {
    const char* keys[] = {"Mozilla.Firefox",
                          "Google.Chrome",
                          "Brave.Brave",
                          "Discord.Discord",
                          "Telegram.TelegramDesktop",
                          "Zoom.Zoom",
                          "Valve.Steam",
                          "EpicGames.EpicGamesLauncher",
                          "GOG.Galaxy",
                          "VideoLAN.VLC",
                          "Spotify.Spotify",
                          "OBSProject.OBSStudio",
                          "7zip.7zip",
                          "TheDocumentFoundation.LibreOffice",
                          "SumatraPDF.SumatraPDF"};
    for (const char* key : keys) {
        const auto url = icon_url_for(key);
        ASSERT_TRUE(url.has_value()) << key;
        // download refuses any other scheme, so an entry without https could never give an icon.
        EXPECT_TRUE(url->starts_with("https://")) << key;
    }
    EXPECT_FALSE(icon_url_for("mozilla.firefox").has_value()); // keys keep their case
    EXPECT_FALSE(icon_url_for("").has_value());
}

} // namespace
} // namespace kes::appicons

// The platform's HTTPS client: refusals in both builds, and natively a download from a server of the
// test's own on 127.0.0.1 whose certificate a test authority made by openssl signed (WinHTTP trusts
// the system store alone, so the Windows build can't be given that authority).

#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "appicons/download.h"
#include "appicons/http_fetch.h"
#include "appicons/image.h"
#include "support/image_fixtures.h"

namespace kes::appicons {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(HttpsFetch, RefusesPlainHttpAndReportsAnUnreachableServer) {
    const auto fetch = appicons::make_http_fetch();
    EXPECT_FALSE(fetch->get("http://127.0.0.1/icon.png", 6s, 8s).ok());
    EXPECT_FALSE(fetch->get("ftp://127.0.0.1/icon.png", 6s, 8s).ok());
    // Port 9 (discard) has no listener on a test machine: the connection is refused.
    const auto refused = fetch->get("https://127.0.0.1:9/icon.png", 2s, 2s);
    EXPECT_FALSE(refused.ok());
}

#ifndef _WIN32

std::string read_text(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A test authority, a certificate for 127.0.0.1 that it signed, and the server using it.
class HttpsServer {
public:
    HttpsServer() : dir_(fs::temp_directory_path() / ("kes-https-" + std::to_string(::getpid()))) {
        fs::create_directories(dir_);
        const std::string d = dir_.string();
        ok_ = run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=KesTestCA -keyout " + d +
                  "/ca.key -out " + d + "/ca.pem") &&
              run("openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout " + d +
                  "/server.key -out " + d + "/server.csr") &&
              write(dir_ / "san.ext", "subjectAltName=IP:127.0.0.1\n") &&
              run("openssl x509 -req -in " + d + "/server.csr -CA " + d + "/ca.pem -CAkey " + d +
                  "/ca.key -CAcreateserial -days 2 -extfile " + d + "/san.ext -out " + d + "/server.pem") &&
              write(dir_ / "icon.png", testing::image_fixture("disc48.png")) && start_server(d);
        // Waits for the server to listen (it writes its port then); a bound, not a timing check.
        for (int i = 0; ok_ && i < 1200 && !fs::exists(dir_ / "port"); ++i)
            std::this_thread::sleep_for(50ms);
        port_ = read_text(dir_ / "port");
        ok_ = ok_ && !port_.empty();
    }
    ~HttpsServer() {
        const std::string pid = read_text(dir_ / "pid");
        if (!pid.empty()) ::kill(std::stoi(pid), SIGTERM);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    bool ok() const { return ok_; }
    std::string url(std::string_view path) const { return "https://127.0.0.1:" + port_ + std::string(path); }
    std::string authority() const { return (dir_ / "ca.pem").string(); }

private:
    // The server gets none of the test's output streams (a test runner waits for them to close), and
    // its process id goes to a file for the destructor.
    static bool start_server(const std::string& d) {
        const std::string command = "python3 " KES_HTTPS_SERVER " " + d + "/server.pem " + d +
                                    "/server.key " + d + "/icon.png " + d +
                                    "/port </dev/null >/dev/null 2>&1 & echo $! > " + d + "/pid";
        return std::system(command.c_str()) == 0;
    }
    static bool write(const fs::path& path, std::string_view bytes) {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
        return static_cast<bool>(out.flush());
    }

    fs::path dir_;
    std::string port_;
    bool ok_ = false;
};

Result<std::string, FetchError> body_of(HttpFetch& fetch, const std::string& url) {
    auto response = fetch.get(url, 6s, 8s);
    if (!response) return fail(response.error());
    if (response->status != 200) return fail(FetchError{"status " + std::to_string(response->status), false});
    std::string body;
    while (true) {
        auto piece = response->body->read(16'384);
        if (!piece) return fail(piece.error());
        if (piece->empty()) return body;
        body += *piece;
    }
}

TEST(HttpsFetch, DownloadsWithTheTestAuthorityAndIsRefusedWithout) {
    ::setenv("no_proxy", "127.0.0.1", 1);
    const HttpsServer server;
    ASSERT_TRUE(server.ok());

    const auto trusting = appicons::make_http_fetch(server.authority());
    const auto body = body_of(*trusting, server.url("/icon.png"));
    ASSERT_TRUE(body.ok()) << body.error().text;
    EXPECT_EQ(*body, testing::image_fixture("disc48.png"));
    EXPECT_TRUE(decode_icon(*body).has_value());

    // A redirect comes back as it is, not followed.
    const auto moved = trusting->get(server.url("/moved"), 6s, 8s);
    ASSERT_TRUE(moved.ok());
    EXPECT_EQ(moved->status, 302u);
    EXPECT_EQ(moved->location, "/icon.png");

    // The system's authorities don't know the test's: the same server is refused.
    const auto by_default = appicons::make_http_fetch();
    EXPECT_FALSE(by_default->get(server.url("/icon.png"), 6s, 8s).ok());
    // Plain http is never spoken.
    EXPECT_FALSE(trusting->get("http://127.0.0.1:" + server.url("").substr(18), 6s, 8s).ok());
}

#endif

} // namespace
} // namespace kes::appicons

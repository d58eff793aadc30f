#include "appicons/http_fetch.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <type_traits>

#include "base/unicode.h"

namespace kes::appicons {

namespace {

using appicons::FetchError;
using Clock = std::chrono::steady_clock;

// What curl hands over beyond this is held back (the transfer paused) until it is read.
constexpr std::size_t kHeldBytes = 65'536;

// The functions of the HTTP library this client calls, each named without its "curl_" prefix.
#define KES_CURL_FUNCTIONS(X)                                                                                \
    X(global_init)                                                                                           \
    X(easy_init)                                                                                             \
    X(easy_cleanup)                                                                                          \
    X(easy_setopt)                                                                                           \
    X(easy_pause)                                                                                            \
    X(easy_strerror)                                                                                         \
    X(multi_init)                                                                                            \
    X(multi_cleanup)                                                                                         \
    X(multi_add_handle)                                                                                      \
    X(multi_remove_handle)                                                                                   \
    X(multi_perform)                                                                                         \
    X(multi_poll)                                                                                            \
    X(multi_info_read)

struct Curl {
#define KES_CURL_MEMBER(name) decltype(&curl_##name) name;
    KES_CURL_FUNCTIONS(KES_CURL_MEMBER)
#undef KES_CURL_MEMBER
};

// The library and the TLS libraries below it (about twenty, some 5 MB mapped) load at the first
// request, not at the program's start: most runs never fetch anything. Null when it can't be loaded.
const Curl* curl() {
    static const Curl* const loaded = []() -> const Curl* {
        void* library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!library) return nullptr;
        static Curl api{};
        bool bound = true;
        const auto bind = [library, &bound](const char* name, auto& fn) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(library, name));
            bound = bound && fn != nullptr;
        };
#define KES_CURL_BIND(name) bind("curl_" #name, api.name);
        KES_CURL_FUNCTIONS(KES_CURL_BIND)
#undef KES_CURL_BIND
        if (!bound || api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
        return &api;
    }();
    return loaded;
}

#undef KES_CURL_FUNCTIONS

std::string trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// One transfer driven step by step through a multi handle, so the body is taken in pieces and
// nothing beyond kHeldBytes is buffered.
class Transfer {
public:
    explicit Transfer(const Curl& api) : api_(api), easy_(api.easy_init()), multi_(api.multi_init()) {}
    ~Transfer() {
        if (multi_ && easy_ && added_) api_.multi_remove_handle(multi_, easy_);
        if (easy_) api_.easy_cleanup(easy_);
        if (multi_) api_.multi_cleanup(multi_);
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    bool start(const std::string& url, const std::optional<std::string>& ca_file,
               std::chrono::nanoseconds phase, std::chrono::nanoseconds overall) {
        if (!easy_ || !multi_) return false;
        phase_ = phase;
        deadline_ = Clock::now() + overall;
        const auto ms = [](std::chrono::nanoseconds d) {
            return static_cast<long>(
                std::max<std::int64_t>(1, std::chrono::ceil<std::chrono::milliseconds>(d).count()));
        };
        api_.easy_setopt(easy_, CURLOPT_URL, url.c_str());
        api_.easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "https");
        api_.easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
        api_.easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
        api_.easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
        if (ca_file) api_.easy_setopt(easy_, CURLOPT_CAINFO, ca_file->c_str());
        api_.easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, ms(std::min(phase, overall)));
        api_.easy_setopt(easy_, CURLOPT_TIMEOUT_MS, ms(overall));
        api_.easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        api_.easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
        api_.easy_setopt(easy_, CURLOPT_HEADERDATA, this);
        api_.easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
        api_.easy_setopt(easy_, CURLOPT_WRITEDATA, this);
        added_ = api_.multi_add_handle(multi_, easy_) == CURLM_OK;
        return added_;
    }

    // Drives the transfer until the headers are in.
    Result<void, FetchError> await_headers() {
        return pump([this] { return headers_done_; });
    }

    // Up to max body bytes; none at the end.
    Result<std::string, FetchError> read(std::size_t max) {
        if (held_.empty() && error_) return fail(*error_);
        if (held_.empty() && !finished_) {
            if (paused_) {
                paused_ = false;
                api_.easy_pause(easy_, CURLPAUSE_CONT);
            }
            if (auto step = pump([this] { return !held_.empty(); }); !step) return fail(step.error());
        }
        const std::size_t take = std::min(max, held_.size());
        std::string piece = held_.substr(0, take);
        held_.erase(0, take);
        return piece;
    }

    std::uint32_t status = 0;
    std::optional<std::string> location;
    std::optional<std::string> content_length;

private:
    // Drives the transfer until ready() holds or it ends: one network step, bounded by the phase limit
    // and the request's deadline.
    template <class Ready> Result<void, FetchError> pump(Ready ready) {
        const auto step_end = std::min(deadline_, Clock::now() + phase_);
        while (true) {
            int running = 0;
            if (api_.multi_perform(multi_, &running) != CURLM_OK)
                return fail(FetchError{"transfer failed", false});
            if (auto done = collect(); !done) return done;
            if (ready() || finished_) return {};
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(step_end - Clock::now());
            if (left.count() <= 0) return fail(FetchError{"timed out", true});
            int events = 0;
            api_.multi_poll(multi_, nullptr, 0, static_cast<int>(left.count()), &events);
        }
    }

    // Notes the end of the transfer; its error when it failed.
    Result<void, FetchError> collect() {
        int left = 0;
        while (CURLMsg* message = api_.multi_info_read(multi_, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            finished_ = true;
            const CURLcode code = message->data.result;
            if (code != CURLE_OK) {
                error_ = FetchError{api_.easy_strerror(code), code == CURLE_OPERATION_TIMEDOUT};
                return fail(*error_);
            }
        }
        return {};
    }

    static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self_ptr) {
        auto* self = static_cast<Transfer*>(self_ptr);
        const std::string_view line(data, size * count);
        if (line.starts_with("HTTP/")) {
            // A new status line: an interim response's headers are forgotten.
            const std::size_t space = line.find(' ');
            self->status =
                space == std::string_view::npos
                    ? 0
                    : static_cast<std::uint32_t>(std::atoi(trimmed(line.substr(space + 1)).c_str()));
            self->location.reset();
            self->content_length.reset();
        } else if (base::unicode::starts_with_ascii_lower(line, "location:")) {
            self->location = trimmed(line.substr(9));
        } else if (base::unicode::starts_with_ascii_lower(line, "content-length:")) {
            self->content_length = trimmed(line.substr(15));
        } else if (trimmed(line).empty() && self->status >= 200) {
            self->headers_done_ = true;
        }
        return size * count;
    }

    static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self_ptr) {
        auto* self = static_cast<Transfer*>(self_ptr);
        self->headers_done_ = true;
        if (self->held_.size() >= kHeldBytes) {
            self->paused_ = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        self->held_.append(data, size * count);
        return size * count;
    }

    const Curl& api_;
    CURL* easy_;
    CURLM* multi_;
    bool added_ = false;
    bool headers_done_ = false;
    bool finished_ = false;
    bool paused_ = false;
    std::optional<FetchError> error_;
    std::string held_;
    std::chrono::nanoseconds phase_{};
    Clock::time_point deadline_{};
};

class TransferBody : public appicons::HttpBody {
public:
    explicit TransferBody(std::unique_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}
    Result<std::string, FetchError> read(std::size_t max) override { return transfer_->read(max); }

private:
    std::unique_ptr<Transfer> transfer_;
};

class CurlFetch : public appicons::HttpFetch {
public:
    explicit CurlFetch(std::optional<std::string> ca_file) : ca_file_(std::move(ca_file)) {}

    Result<appicons::HttpResponse, FetchError> get(std::string_view url, std::chrono::nanoseconds phase,
                                                   std::chrono::nanoseconds overall) override {
        if (!base::unicode::starts_with_ascii_lower(url, "https://"))
            return fail(FetchError{"not an https address", false});
        const Curl* api = curl();
        if (!api) return fail(FetchError{"the HTTP library couldn't be loaded", false});
        auto transfer = std::make_unique<Transfer>(*api);
        if (!transfer->start(std::string(url), ca_file_, phase, overall))
            return fail(FetchError{"the request couldn't be made", false});
        if (auto headers = transfer->await_headers(); !headers) return fail(headers.error());
        appicons::HttpResponse response;
        response.status = transfer->status;
        response.location = transfer->location;
        response.content_length = transfer->content_length;
        response.body = std::make_unique<TransferBody>(std::move(transfer));
        return response;
    }

private:
    std::optional<std::string> ca_file_;
};

} // namespace

std::shared_ptr<appicons::HttpFetch> make_http_fetch(std::optional<std::string> ca_file) {
    return std::make_shared<CurlFetch>(std::move(ca_file));
}

} // namespace kes::appicons

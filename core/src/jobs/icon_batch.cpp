/*
 * Fetches icons for a list of ids on up to four worker threads that draw from one shared queue and
 * answer through a channel that counts its senders. The caller collects until every id is
 * answered, the batch's deadline passes or the last sender is gone. Workers are told to stop but
 * are not joined, so the queue, stop flag and channel are held by shared pointers that a late
 * worker can still use.
 */
#include "jobs/icon_batch.h"

#include <algorithm>

#include "base/panic.h"

namespace kes::jobs {

// The channel is finished when results is empty and senders is 0. receiving goes from true to
// false once and never back.
struct IconChannelState {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<IconResult> results; // guarded by mutex
    std::size_t senders = 0;        // guarded by mutex
    bool receiving = true;          // guarded by mutex
};

namespace {

constexpr std::size_t kMaxWorkers = 4;
constexpr std::size_t kWorkerStackBytes = 2 * 1024 * 1024;

// The next result, or none once the deadline passed or every sender is gone.
std::optional<IconResult> receive(IconChannelState& channel, std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(channel.mutex);
    channel.changed.wait_until(lock, deadline,
                               [&] { return !channel.results.empty() || channel.senders == 0; });
    // Empty here means timed out or closed. Results already queued are still handed out after the
    // deadline or after the last sender has gone.
    if (channel.results.empty()) return std::nullopt;
    IconResult next = std::move(channel.results.front());
    channel.results.pop_front();
    return next;
}

// Workers learn of this when their next send returns false; results still waiting are dropped.
void stop_receiving(IconChannelState& channel) {
    std::lock_guard lock(channel.mutex);
    channel.receiving = false;
    channel.results.clear();
}

} // namespace

std::optional<std::string> IdQueue::next() {
    std::lock_guard lock(mutex_);
    if (ids_.empty()) return std::nullopt;
    std::string id = std::move(ids_.front());
    ids_.pop_front();
    return id;
}

IconSender::IconSender(std::shared_ptr<IconChannelState> state) : state_(std::move(state)) {
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
}

// Delegates so that each copy is counted. A default copy would be subtracted by the destructor
// without ever having been added.
IconSender::IconSender(const IconSender& other) : IconSender(other.state_) {}

IconSender::~IconSender() {
    {
        std::lock_guard lock(state_->mutex);
        --state_->senders;
    }
    // Wakes the receiver so that it can see the count reach 0 instead of sleeping until the
    // deadline.
    state_->changed.notify_all();
}

bool IconSender::send(IconResult result) const {
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->receiving) return false;
        state_->results.push_back(std::move(result));
    }
    state_->changed.notify_all();
    return true;
}

std::chrono::seconds icon_batch_limit(std::size_t ids) {
    // Allows 8 seconds per round of four ids, rounded up, plus 2: 1 to 4 ids give 10 seconds, 5
    // give 18 and 9 give 26.
    return std::chrono::seconds(2 + 8 * ((ids + kMaxWorkers - 1) / kMaxWorkers));
}

std::map<std::string, appicons::RgbaIcon> icon_batch(const std::vector<std::string>& ids,
                                                     const IconWorker& worker,
                                                     const jobs::ThreadStarter& starter) {
    std::map<std::string, appicons::RgbaIcon> icons;
    if (ids.empty()) return icons;
    // One deadline for the whole batch, not one per id.
    const auto deadline = std::chrono::steady_clock::now() + icon_batch_limit(ids.size());
    auto queue = std::make_shared<IdQueue>(ids);
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto channel = std::make_shared<IconChannelState>();
    {
        const IconSender own(channel); // released before collecting, so the channel can close
        for (std::size_t i = 0; i < std::min(ids.size(), kMaxWorkers); ++i) {
            // Everything is captured by value, because the thread may outlive this call.
            auto started =
                starter(kWorkerStackBytes, [worker, queue, stop, own] { worker(queue, stop, own); });
            // Workers already started are told to stop and their sends are refused, since nobody
            // will collect their results.
            if (!started.ok()) {
                *stop = true;
                stop_receiving(*channel);
                base::panic::raise("An icon download worker couldn't start: " + started.error());
            }
        }
    }
    // Counts answers, not icons: an id without an icon is answered too, so the loop can end early.
    // An id listed twice is fetched and counted twice.
    for (std::size_t received = 0; received < ids.size(); ++received) {
        std::optional<IconResult> result = receive(*channel, deadline);
        // Keeps the icons received so far; the ids still open are simply absent from the map.
        if (!result) break;
        if (result->second) icons.insert_or_assign(result->first, std::move(*result->second));
    }
    *stop = true;
    stop_receiving(*channel);
    return icons;
}

void start_maker_icons(const jobs::Tasks& tasks, std::vector<std::string> ids, IconWorker worker,
                       Continuation<std::map<std::string, appicons::RgbaIcon>> continuation) {
    tasks.spawn(
        std::string(kAppsMakerIcons.name), kAppsMakerIcons.kind, std::nullopt,
        [ids = std::move(ids), worker = std::move(worker)](jobs::JobContext&) {
            return icon_batch(ids, worker, jobs::platform_thread_starter());
        },
        std::move(continuation));
}

namespace {

void worker_loop(appicons::IconFetchContext context, const std::shared_ptr<IdQueue>& queue,
                 const std::shared_ptr<const std::atomic<bool>>& stop, const IconSender& sender) {
    // Checked between fetches only, so a fetch in progress runs to its end.
    while (!*stop) {
        std::optional<std::string> key = queue->next();
        if (!key) return;
        std::optional<appicons::RgbaIcon> icon;
        try {
            icon = appicons::fetch_icon(context, *key);
        } catch (...) {
            icon.reset();
        }
        if (!sender.send({std::move(*key), std::move(icon)})) return;
    }
}

} // namespace

IconWorker make_worker(appicons::IconFetchContext context) {
    // worker_loop takes the context by value, so each worker fetches with its own copy.
    return [context = std::move(context)](std::shared_ptr<IdQueue> queue,
                                          std::shared_ptr<const std::atomic<bool>> stop,
                                          IconSender sender) { worker_loop(context, queue, stop, sender); };
}

} // namespace kes::jobs

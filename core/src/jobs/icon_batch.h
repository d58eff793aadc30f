#pragma once
// The icon batch of "apps_maker_icons": up to four download workers over one shared queue of
// package ids, whose results are collected until every id has reported or the batch's deadline.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "appicons/download.h"
#include "appicons/rgba_icon.h"
#include "jobs/catalogue.h"
#include "jobs/tasks.h"

namespace kes::jobs {

// The ids still to fetch, shared by the workers.
class IdQueue {
public:
    explicit IdQueue(std::vector<std::string> ids) : ids_(ids.begin(), ids.end()) {}
    // The next id; none when the queue is empty.
    std::optional<std::string> next();

private:
    std::mutex mutex_;
    std::deque<std::string> ids_; // guarded by mutex_
};

using IconResult = std::pair<std::string, std::optional<appicons::RgbaIcon>>;

struct IconChannelState;

// The sending end of the results channel; the channel closes when the last copy is gone.
class IconSender {
public:
    explicit IconSender(std::shared_ptr<IconChannelState> state);
    IconSender(const IconSender& other);
    IconSender& operator=(const IconSender&) = delete;
    ~IconSender();
    // False when the batch no longer receives.
    bool send(IconResult result) const;

private:
    std::shared_ptr<IconChannelState> state_;
};

// One download worker: until stop is set or the queue is empty, fetches the next id's icon and sends it.
using IconWorker = std::function<void(std::shared_ptr<IdQueue> queue,
                                      std::shared_ptr<const std::atomic<bool>> stop, IconSender sender)>;

// 2 s plus 8 s per started group of 4 ids.
std::chrono::seconds icon_batch_limit(std::size_t ids);

// The icons that arrived in time, by id (a later one replaces an earlier one for the same id). A
// worker thread that cannot be started fails the job as a panic.
std::map<std::string, appicons::RgbaIcon>
icon_batch(const std::vector<std::string>& ids, const IconWorker& worker, const jobs::ThreadStarter& starter);

// The worker of the "apps_maker_icons" batch over this context: until the stop flag is set, the queue is
// empty or the batch no longer receives, takes the next key, fetches its icon and sends the result. A
// fetch that throws counts as no icon.
IconWorker make_worker(appicons::IconFetchContext context);

// "apps_maker_icons" over the popular applications' package ids, with the Apps bridge's worker loop.
void start_maker_icons(const jobs::Tasks& tasks, std::vector<std::string> ids, IconWorker worker,
                       Continuation<std::map<std::string, appicons::RgbaIcon>> continuation);

} // namespace kes::jobs

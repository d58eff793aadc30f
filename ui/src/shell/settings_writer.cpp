#include "shell/settings_writer.h"

#include <chrono>

#include "base/logging.h"
#include "base/settings.h"

namespace kes::ui::shell {

namespace {

constexpr std::string_view kTarget = "Kestrune::window";
// Another process keeps the file's lock for one small write: a try a little later finds it free.
constexpr std::chrono::seconds kRetryAfter{2};

} // namespace

SettingsWriter::SettingsWriter(std::shared_ptr<FileSystem> fs, std::string data_dir,
                               std::shared_ptr<UiPoster> poster, Refresh refresh)
    : fs_(std::move(fs)), data_dir_(std::move(data_dir)), poster_(std::move(poster)),
      refresh_(std::move(refresh)), thread_([this](std::stop_token stop) { run(stop); }) {}

SettingsWriter::~SettingsWriter() {
    thread_.request_stop();
    thread_.join();
}

void SettingsWriter::set(std::string key, pyjson::JsonValue value, std::function<void()> written) {
    {
        const std::lock_guard lock(mutex_);
        unwritten_.push_back({std::move(key), std::move(value), std::move(written)});
    }
    wake_.notify_one();
}

void SettingsWriter::run(std::stop_token stop) {
    std::size_t tried = 0; // how many changes the last failed write held
    while (!stop.stop_requested()) {
        {
            std::unique_lock lock(mutex_);
            // After a failure, a new change or the pause brings the next try.
            if (failing_)
                wake_.wait_for(lock, stop, kRetryAfter, [&] { return unwritten_.size() != tried; });
            else
                wake_.wait(lock, stop, [&] { return !unwritten_.empty(); });
            if (stop.stop_requested() || unwritten_.empty()) continue;
            tried = unwritten_.size();
        }
        write_once();
    }
    bool left = false;
    {
        const std::lock_guard lock(mutex_);
        left = !unwritten_.empty();
    }
    if (left && !write_once())
        logging::warn(kTarget, "Settings changed just now couldn't be saved before the window closed");
}

bool SettingsWriter::write_once() {
    std::vector<Change> batch;
    {
        const std::lock_guard lock(mutex_);
        batch = unwritten_;
    }
    pyjson::JsonObject written;
    const auto saved = settings::update(*fs_, data_dir_, [&](pyjson::JsonObject& entries) {
        for (const Change& change : batch)
            entries.set(change.key, change.value);
        written = entries;
    });
    {
        const std::lock_guard lock(mutex_);
        if (!saved) {
            if (!failing_)
                logging::warn(kTarget, "The settings couldn't be saved; trying again: {}",
                              saved.error().text);
            failing_ = true;
            return false;
        }
        if (failing_) logging::info(kTarget, "The settings were saved after all");
        failing_ = false;
        unwritten_.erase(unwritten_.begin(), unwritten_.begin() + static_cast<std::ptrdiff_t>(batch.size()));
    }
    poster_->post([this, alive = std::weak_ptr<Alive>(alive_), written = std::move(written),
                   batch = std::move(batch)]() mutable {
        if (!alive.lock()) return;
        {
            const std::lock_guard lock(mutex_);
            for (const Change& change : unwritten_)
                written.set(change.key, change.value);
        }
        refresh_(std::move(written));
        for (const Change& change : batch) {
            if (change.written) change.written();
        }
    });
    return true;
}

} // namespace kes::ui::shell

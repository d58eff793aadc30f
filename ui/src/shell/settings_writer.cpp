/*
 * Reads the settings at start and saves later changes on a thread of its own, so set doesn't wait
 * for the disk. A change goes at once into a shared copy and into a queue; the thread writes the
 * queue as a batch, merges the result into the copy and posts the refresh through poster_. mutex_
 * guards the queue, the failing flag and the flush counters; the copy's own lock is taken inside
 * it. A failed write leaves its changes queued for another try.
 */
#include "shell/settings_writer.h"

#include "base/logging.h"
#include "base/paths.h"

namespace kes::ui::shell {

namespace {

constexpr std::string_view kTarget = "Kestrune::window";
// Another process keeps the file's lock for one small write: a try a little later finds it free.
constexpr std::chrono::seconds kRetryAfter{2};

} // namespace

StartSettings read_start_settings(FileSystem& fs, std::string_view data_dir) {
    auto read = base::settings::read(fs, data_dir);
    if (read) return {std::move(*read), std::nullopt};
    const std::string path = base::paths::join(data_dir, "ui.json");
    base::logging::warn(kTarget, "The settings weren't read, so the defaults are used: {}",
                        read.error().text);
    std::string_view cause = read.error().text;
    // The message names the path already, so "d/ui.json can't be read: denied" is cut to "denied".
    if (const std::string said = path + " can't be read: "; cause.starts_with(said))
        cause.remove_prefix(said.size());
    return {{},
            i18n::Msg::text("Your settings couldn't be read from {path} ({cause}), so the app is using its "
                            "defaults for now. The file was left as it is.")
                .set_str("path", path)
                .set_str("cause", cause)};
}

base::pyjson::JsonObject SettingsWriter::Copy::entries() {
    const std::lock_guard lock(mutex_);
    return entries_;
}

void SettingsWriter::Copy::set(std::string_view key, const base::pyjson::JsonValue& value) {
    const std::lock_guard lock(mutex_);
    entries_.set(key, value);
}

void SettingsWriter::Copy::replace(base::pyjson::JsonObject entries) {
    const std::lock_guard lock(mutex_);
    entries_ = std::move(entries);
}

// The thread starts inside the constructor and members are initialised in declaration order, so
// whatever run uses has to be declared before thread_.
SettingsWriter::SettingsWriter(std::shared_ptr<FileSystem> fs, std::string data_dir,
                               base::pyjson::JsonObject entries, std::shared_ptr<UiPoster> poster,
                               Refresh refresh, Failing failing)
    : fs_(std::move(fs)), data_dir_(std::move(data_dir)), copy_(std::make_shared<Copy>(std::move(entries))),
      poster_(std::move(poster)), refresh_(std::move(refresh)), failing_call_(std::move(failing)),
      thread_([this](std::stop_token stop) { run(stop); }) {}

SettingsWriter::~SettingsWriter() {
    // The stop request also wakes run from its waits, which take the stop token; joining lets its
    // last write end before the members go.
    thread_.request_stop();
    thread_.join();
}

void SettingsWriter::set(std::string key, base::pyjson::JsonValue value, std::function<void()> written) {
    {
        // One lock covers both steps: otherwise write_once could replace the copy in between and
        // lose a value not yet queued.
        const std::lock_guard lock(mutex_);
        copy_->set(key, value);
        unwritten_.push_back({std::move(key), std::move(value), std::move(written)});
    }
    wake_.notify_one();
}

bool SettingsWriter::flush() {
    std::unique_lock lock(mutex_);
    if (unwritten_.empty()) return true;
    // A write already under way carries an older number and doesn't count: with asked at 1, only a
    // try that began with flushes_asked_ at 1 or more ends the wait, unless the queue empties or
    // time runs out.
    const std::uint64_t asked = ++flushes_asked_;
    wake_.notify_one();
    tried_.wait_for(lock, kFlushWait, [&] { return unwritten_.empty() || flushes_tried_ >= asked; });
    return unwritten_.empty();
}

void SettingsWriter::run(std::stop_token stop) {
    std::size_t tried = 0; // how many changes the last failed write held
    while (!stop.stop_requested()) {
        std::uint64_t serving = 0;
        {
            std::unique_lock lock(mutex_);
            // After a failure, a new change, an exit's flush or the pause brings the next try.
            const auto due = [&] { return unwritten_.size() != tried || flushes_asked_ != flushes_tried_; };
            if (failing_)
                wake_.wait_for(lock, stop, kRetryAfter, due);
            else
                wake_.wait(lock, stop, [&] { return !unwritten_.empty(); });
            if (stop.stop_requested() || unwritten_.empty()) continue;
            // Remembered for due: after a failure with three changes, a fourth brings the next try
            // at once.
            tried = unwritten_.size();
            serving = flushes_asked_;
        }
        write_once();
        {
            const std::lock_guard lock(mutex_);
            flushes_tried_ = serving;
        }
        tried_.notify_all();
    }
    bool left = false;
    {
        const std::lock_guard lock(mutex_);
        left = !unwritten_.empty();
    }
    if (left && !write_once())
        base::logging::warn(kTarget, "Settings changed just now couldn't be saved before the window closed");
}

bool SettingsWriter::write_once() {
    std::vector<Change> batch;
    {
        const std::lock_guard lock(mutex_);
        // Copied, not moved, so a failed write leaves the queue whole.
        batch = unwritten_;
    }
    base::pyjson::JsonObject written;
    const auto saved = base::settings::update(*fs_, data_dir_, [&](base::pyjson::JsonObject& entries) {
        for (const Change& change : batch)
            entries.set(change.key, change.value);
        written = entries;
    });
    {
        const std::lock_guard lock(mutex_);
        if (!saved) {
            if (!failing_) {
                base::logging::warn(kTarget, "The settings couldn't be saved; trying again: {}",
                                    saved.error().text);
                // The writer may be gone when this runs; the expired weak pointer then keeps the
                // call from touching it.
                poster_->post([this, alive = std::weak_ptr<Alive>(alive_)] {
                    if (alive.lock() && failing_call_) failing_call_();
                });
            }
            failing_ = true;
            return false;
        }
        if (failing_) base::logging::info(kTarget, "The settings were saved after all");
        failing_ = false;
        // New changes are only added at the back, so the batch is still the front: two written and
        // one added meanwhile leave one.
        unwritten_.erase(unwritten_.begin(), unwritten_.begin() + static_cast<std::ptrdiff_t>(batch.size()));
        // Changes queued during the write are laid over the saved entries, or the copy would fall
        // back to older values.
        base::pyjson::JsonObject current = written;
        for (const Change& change : unwritten_)
            current.set(change.key, change.value);
        copy_->replace(std::move(current));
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
        // Called after the refresh, and only for changes that reached the file.
        for (const Change& change : batch) {
            if (change.written) change.written();
        }
    });
    return true;
}

} // namespace kes::ui::shell

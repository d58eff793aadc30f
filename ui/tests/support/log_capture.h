#pragma once
// The records the code under test writes, kept in memory. One sink serves the whole test program.

#include <QStringList>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/logging.h"

class LogCapture final : public kes::base::logging::Sink {
public:
    struct Record {
        kes::base::logging::Level level;
        std::string target;
        std::string message;
    };

    static LogCapture& instance() {
        static const std::shared_ptr<LogCapture> sink = [] {
            auto made = std::make_shared<LogCapture>();
            kes::base::logging::install(made);
            kes::base::logging::set_max_level(kes::base::logging::Level::Info);
            return made;
        }();
        return *sink;
    }

    bool enabled(kes::base::logging::Level) const override { return true; }
    void log(kes::base::logging::Level level, std::string_view target, std::string_view message) override {
        std::lock_guard lock(mutex_);
        records_.push_back({level, std::string(target), std::string(message)});
    }
    void flush() override {}

    std::vector<Record> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(records_, {});
    }

private:
    std::mutex mutex_;
    std::vector<Record> records_;
};

// Takes every record kept and gives the messages of the warnings written to the target.
inline QStringList take_warnings(std::string_view target) {
    QStringList found;
    for (const auto& record : LogCapture::instance().take())
        if (record.level == kes::base::logging::Level::Warn && record.target == target)
            found << QString::fromStdString(record.message);
    return found;
}

#pragma once
// The logging facade: modules log with their module path as target; one sink, installed once at
// start-up, writes the records.

#include <memory>
#include <string_view>

#include <fmt/format.h>

namespace kes::base::logging {

enum class Level { Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

class Sink {
public:
    virtual ~Sink() = default;
    virtual bool enabled(Level level) const = 0;
    virtual void log(Level level, std::string_view target, std::string_view message) = 0;
    virtual void flush() = 0;
};

// Installs the process's sink; false when one is already installed.
bool install(std::shared_ptr<Sink> sink);
// Records above this level are not passed to the sink. Off (nothing passes) until set.
void set_max_level(Level level);
void log(Level level, std::string_view target, std::string_view message);
// Whether a record of that level reaches a sink now; false before the sink is installed.
bool enabled(Level level);

template <class... Args> void error(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    log(Level::Error, target, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args> void warn(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    log(Level::Warn, target, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args> void info(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    log(Level::Info, target, fmt::format(f, std::forward<Args>(args)...));
}

} // namespace kes::base::logging

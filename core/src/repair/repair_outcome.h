#pragma once
// What a Fix-it tool hands back (its outcome lines, restart hint and tone) and the sink through which
// it reports its steps to the page while it runs.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/services.h"
#include "i18n/msg.h"

namespace kes::repair {

enum class RepairTone : std::uint8_t { Good = 0, Warn = 1, Bad = 2 };

// An argument put into its line only when the line is shown, so it follows the language of that
// moment: a byte count shown as a size, or messages joined as a translated list.
struct LateArg {
    struct Size {
        double bytes = 0;
    };
    struct List {
        std::vector<i18n::Msg> items;
    };
    std::variant<Size, List> value;

    static LateArg size(double bytes) { return {Size{bytes}}; }
    static LateArg list(std::vector<i18n::Msg> items) { return {List{std::move(items)}}; }
};

struct RepairLine {
    i18n::Msg msg;
    std::vector<std::pair<std::string, LateArg>> late_args;

    RepairLine() = default;
    RepairLine(i18n::Msg message) : msg(std::move(message)) {}
    RepairLine with(std::string name, LateArg arg) && {
        late_args.emplace_back(std::move(name), std::move(arg));
        return std::move(*this);
    }
};

// The line in the language, its late arguments put in first.
std::string render(const RepairLine& line, i18n::Lang lang);

struct RepairOutcome {
    RepairLine message;
    std::vector<RepairLine> details;
    bool restart = false;
    RepairTone tone = RepairTone::Good;
};

// "good", "warn" or "bad", as the page names the tones.
std::string_view tone_name(RepairTone tone);

// One progress event: step 0 has no percentage, else the percentage done plus one (1 to 101). An
// empty text leaves the shown text as it is.
struct RepairProgress {
    std::uint32_t step = 0;
    std::string text;
    friend bool operator==(const RepairProgress&, const RepairProgress&) = default;
};

// The sink a tool reports through: each event is posted to the UI thread, where the page's handler
// gets it; without a handler nothing is posted. Reporting never waits for the UI thread.
class Progress {
public:
    using Handler = std::function<void(std::uint32_t step, const std::string& text)>;

    Progress(std::shared_ptr<UiPoster> poster, std::shared_ptr<const Handler> handler)
        : poster_(std::move(poster)), handler_(std::move(handler)) {}

    void report(std::uint32_t step, std::string text) const;
    // Renders the message in the language current now, on the calling thread, then reports it.
    void report_msg(std::uint32_t step, const i18n::Msg& msg) const;

private:
    std::shared_ptr<UiPoster> poster_;
    std::shared_ptr<const Handler> handler_;
};

} // namespace kes::repair

/*
 * Records entries in the undo history, lists the pending ones and marks one as failed, all from
 * the command line. history_command builds the context that owns the history and passes a
 * reference to one handler, so the context has to outlive that call. Results go to stdout, while
 * errors and the log notice go to stderr, so a script can read stdout alone. Malformed arguments
 * end in the usage text, and a history operation that fails returns kFailed.
 */
#include <optional>

#include <fmt/format.h>

#include "base/ui_queue.h"
#include "commands.h"
#include "ctx.h"
#include "platform/services.h"
#include "undo/history.h"

namespace kes::driver {

namespace {

// The has_ flags record that an option was given, so an explicitly empty title, group or source is
// told apart from a missing one.
struct RecordArgs {
    undo::history::UndoEntrySpec request;
    bool has_title = false, has_group = false, has_source = false;
};

std::optional<RecordArgs> record_args(const Args& args) {
    RecordArgs out;
    // Reads flag and value in pairs from index 3. A lone last word is skipped by the loop and
    // caught by the parity test after it: with 10 args, 10 - 3 = 7 is odd, so the whole command is
    // refused.
    for (std::size_t i = 3; i + 1 < args.size(); i += 2) {
        const std::string& flag = args[i];
        const std::string& value = args[i + 1];
        // A repeated --title, --group, --source or --key overwrites the earlier value, whereas
        // each --op adds another operation.
        if (flag == "--title") {
            out.request.title = value, out.has_title = true;
        } else if (flag == "--group") {
            out.request.group = value, out.has_group = true;
        } else if (flag == "--source") {
            out.request.source = value, out.has_source = true;
        } else if (flag == "--key") {
            out.request.key = value;
        } else if (flag == "--op") {
            // An operation must parse as JSON and be an object; one bad --op rejects the command
            // before anything is recorded. Operations keep their command-line order.
            auto op = base::pyjson::loads(value);
            if (!op || !op->as_object()) return std::nullopt;
            out.request.ops.push_back(std::move(*op));
        } else {
            return std::nullopt;
        }
    }
    if ((args.size() - 3) % 2 != 0 || !out.has_title || !out.has_group || !out.has_source)
        return std::nullopt;
    return out;
}

int record_command(History& history, const Args& args) {
    const auto parsed = record_args(args);
    if (!parsed) return usage();
    const auto id = undo::history::record(history, parsed->request);
    if (!id) {
        fmt::print(stderr, "{}\n", i18n::render(id.error(), i18n::Lang::En));
        return kFailed;
    }
    // The new entry's id is the only thing on stdout, ready to be passed to `history mark-failed`.
    fmt::print("{}\n", *id);
    return kOk;
}

int pending_command(History& history, const Args& args) {
    // A filter that isn't given stays nullopt, which differs from one given as an empty string.
    std::optional<std::string> key, source;
    for (std::size_t i = 3; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return usage();
        if (args[i] == "--key") {
            key = args[i + 1];
        } else if (args[i] == "--source") {
            source = args[i + 1];
        } else {
            return usage();
        }
    }
    const auto pending = undo::history::pending_entries(history, key, source);
    if (!pending) {
        fmt::print(stderr, "{}\n", i18n::render(pending.error(), i18n::Lang::En));
        return kFailed;
    }
    for (const auto& entry : *pending) {
        fmt::print("{}\n",
                   base::pyjson::dumps(base::pyjson::JsonValue(entry), base::pyjson::CANONICAL_OPTIONS));
    }
    // Taken after the entries have been read and printed. The notice doesn't change the exit code.
    const auto notice = undo::history::take_notice(history);
    if (notice.kind != kes::UndoLogNotice::Kind::None) {
        fmt::print(stderr, "{}\n", i18n::render(undo::history::notice_message(notice), i18n::Lang::En));
    }
    return kOk;
}

int mark_failed_command(History& history, const Args& args) {
    if (args.size() != 4) return usage();
    // Both fields go into a single update_entry call, so the entry is marked undone and failed
    // together.
    const auto updated = undo::history::update_entry(
        history, args[3],
        {{"undone", base::pyjson::JsonValue(true)}, {"failed", base::pyjson::JsonValue(true)}});
    if (!updated) {
        fmt::print(stderr, "{}\n", i18n::render(updated.error(), i18n::Lang::En));
        return kFailed;
    }
    return kOk;
}

} // namespace

// history record … | history pending [--source S] [--key K] | history mark-failed ID
int history_command(const Args& args) {
    if (args.size() < 3) return usage();
    start_log(args);
    const Ctx ctx = Ctx::make(data_dir(), platform::make_services(), std::make_shared<QueuedPoster>());
    if (args[2] == "record") return record_command(*ctx.history, args);
    if (args[2] == "pending") return pending_command(*ctx.history, args);
    if (args[2] == "mark-failed") return mark_failed_command(*ctx.history, args);
    return usage();
}

} // namespace kes::driver

#pragma once
// The undo runner: puts back what entries of the undo log recorded, newest entry first and each
// entry's operations last to first. An operation is replayed only when this process recorded it or
// the caller's allowlist accepts it; a failing entry is counted and logged, and the run goes on.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/io_error.h"
#include "base/pyjson.h"
#include "base/result.h"
#include "ctx.h"
#include "i18n/msg.h"
#include "reg/codec.h"
#include "reg/registry.h"

namespace kes::undo {

// The error of one registry-shaped step of a replay or an apply.
struct UndoError {
    enum class Kind {
        Io,       // a service failed
        Message,  // a value that cannot be written
        BadField, // a stored field is missing or malformed
    };
    Kind kind = Kind::Message;
    IoError io;       // Io
    std::string text; // Message: the text; BadField: the field's name

    static UndoError from_io(IoError error);
    static UndoError from_encode(const reg::codec::EncodeError& error);
    static UndoError message(std::string text);
    static UndoError bad_field(std::string_view field);

    // Io: the service's error text; BadField: "bad registry undo op: {field}".
    std::string describe() const;
};

// How one entry's replay ended.
struct UndoOutcome {
    enum class Kind { Ok, NotAllowed, NeedsAdmin, Failed };
    Kind kind = Kind::Ok;
    std::string text; // empty for Ok

    friend bool operator==(const UndoOutcome&, const UndoOutcome&) = default;
};

// A refusal of the service for lack of rights needs administrator rights; anything else failed.
UndoOutcome outcome_of(const UndoError& error);

struct UndoSummary {
    std::uint32_t undone = 0;      // put back and marked undone
    std::uint32_t failed = 0;      // not put back, or put back but not marked
    std::uint32_t needs_admin = 0; // stopped because putting back needs administrator rights
    std::uint32_t unmarked = 0;    // of the failed, those put back that the log could not mark undone
    friend bool operator==(const UndoSummary&, const UndoSummary&) = default;
};

// Called before each entry with its index in replay order.
using UndoProgress = std::function<void(std::uint32_t step, const i18n::Msg& text)>;

// Whether a stored operation this process did not record may be replayed, given its entry's source: the
// allowlist of what the program could have recorded (tweaks::allowlist::check_op), handed in by the caller.
using ReplayCheck = bool (*)(const base::pyjson::JsonValue& op, std::optional<std::string_view> source);

// Replays the entries, given oldest first as the undo log lists them, and sends one setting-change
// broadcast when any entry was undone.
UndoSummary undo_entries(Ctx& ctx, std::vector<base::pyjson::JsonObject> entries, ReplayCheck may_replay,
                         const UndoProgress& progress);

// Puts back the registry value a "reg" operation captured (64-bit view). A value that did not exist
// is deleted, and so is its key when the key did not exist either and is empty now.
Result<void, UndoError> replay_reg_op(reg::Registry& registry, const base::pyjson::JsonValue& op);

} // namespace kes::undo

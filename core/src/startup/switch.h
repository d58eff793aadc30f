#pragma once
// The on/off switch of a startup program: only the entry's StartupApproved value is written, never
// its Run value or shortcut, and every change is first recorded in the undo log so it can be put back.

#include <cstdint>
#include <string>

#include "ctx.h"
#include "i18n/msg.h"
#include "reg/registry.h"
#include "startup/startup_entry.h"

namespace kes::startup {

struct StartupSwitchOutcome {
    enum class Kind {
        Switched,     // the entry is in the requested state now (also when it already was)
        NeedsAdmin,   // Windows refused access
        SwitchFailed, // any other failure of the snapshot or the write
        UndoLogError, // the undo log could not be written or updated; undo_error tells why
        Gone,         // the entry's Run value or file is no longer there; nothing was written
    };
    Kind kind = Kind::Switched;
    i18n::Msg undo_error;
};

// HKCU for scope 0, HKLM for scope 1.
reg::Hive entry_hive(const StartupEntry& entry);
// The StartupApproved key of the entry: the approved key, a backslash and the approved name.
std::string approved_path(const StartupEntry& entry);
// The undo log's key of the entry's switch, "startup:{hive}:{approved name}:{name}".
std::string undo_key(const StartupEntry& entry);
// The twelve bytes of a StartupApproved value: 02 and zeros when enabled; 03, three zeros and the
// time as a FILETIME (little-endian) when disabled.
reg::Bytes approved_bytes(bool enabled, double wall_seconds);

// Records the change, then writes the value; on Switched the entry's enabled field holds the new state.
// An entry whose Run value or file went since it was listed is Gone, and gets no approval value.
// A failed write leaves its undo entry marked undone and failed, so it is never replayed.
StartupSwitchOutcome set_entry_enabled(Ctx& ctx, StartupEntry& entry, bool enabled);

} // namespace kes::startup

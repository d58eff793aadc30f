#include "startup/switch.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "reg/codec.h"
#include "startup/startup.h"
#include "undo/history.h"

namespace kes::startup {

namespace {

using Kind = StartupSwitchOutcome::Kind;

constexpr std::uint8_t kEnabledByte = 0x02;
constexpr std::uint8_t kDisabledByte = 0x03;
constexpr std::size_t kApprovedSize = 12;
constexpr std::size_t kTimeOffset = 4;
constexpr double kUnixToFiletimeSeconds = 11644473600.0;
constexpr double kFiletimeTicksPerSecond = 10000000.0;

StartupSwitchOutcome outcome(Kind kind) {
    return {kind, {}};
}

StartupSwitchOutcome undo_log_error(i18n::Msg error) {
    return {Kind::UndoLogError, std::move(error)};
}

Kind io_failure(const IoError& error) {
    return error.kind == IoErrorKind::PermissionDenied ? Kind::NeedsAdmin : Kind::SwitchFailed;
}

Kind write_failure(const reg::codec::EncodeError& error) {
    const IoError* io = std::get_if<IoError>(&error);
    return io ? io_failure(*io) : Kind::SwitchFailed;
}

// 100-nanosecond ticks since 1601, truncated and kept inside 64 unsigned bits.
std::uint64_t filetime(double wall_seconds) {
    const double ticks = std::trunc((wall_seconds + kUnixToFiletimeSeconds) * kFiletimeTicksPerSecond);
    if (!(ticks > 0.0)) return 0;
    if (ticks >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(ticks);
}

// The undo title, in English whatever the UI language.
std::string undo_title(const StartupEntry& entry, bool enabled) {
    const char* key = enabled ? "Let {app} start with Windows" : "Stopped {app} from starting with Windows";
    return i18n::render(i18n::Msg::text(key).set_str("app", entry.display_name), i18n::Lang::En);
}

} // namespace

reg::Hive entry_hive(const StartupEntry& entry) {
    return entry.scope == 0 ? reg::Hive::CurrentUser : reg::Hive::LocalMachine;
}

std::string approved_path(const StartupEntry& entry) {
    return fmt::format("{}\\{}", entry.approved_key, entry.approved_name);
}

std::string undo_key(const StartupEntry& entry) {
    return fmt::format("startup:{}:{}:{}", entry.scope == 0 ? "HKCU" : "HKLM", entry.approved_name,
                       entry.name);
}

reg::Bytes approved_bytes(bool enabled, double wall_seconds) {
    reg::Bytes bytes(kApprovedSize, 0);
    bytes[0] = enabled ? kEnabledByte : kDisabledByte;
    if (enabled) return bytes;
    const std::uint64_t time = filetime(wall_seconds);
    for (std::size_t i = 0; i < 8; ++i)
        bytes[kTimeOffset + i] = static_cast<std::uint8_t>(time >> (8 * i));
    return bytes;
}

StartupSwitchOutcome set_entry_enabled(Ctx& ctx, StartupEntry& entry, bool enabled) {
    const reg::Hive hive = entry_hive(entry);
    const std::string path = approved_path(entry);
    // An approval for a name nothing starts by would switch off whatever takes that name later.
    const auto present = is_present(*ctx.registry, entry);
    if (!present) return outcome(io_failure(present.error()));
    if (!*present) return outcome(Kind::Gone);
    if (approved_enabled(read_approved(*ctx.registry, hive, path, entry.name)) == enabled) {
        entry.enabled = enabled;
        return outcome(Kind::Switched);
    }
    auto snapshot = undo::history::reg_op(*ctx.registry, hive, path, entry.name);
    if (!snapshot) return outcome(io_failure(snapshot.error()));
    const auto id = undo::history::record(
        *ctx.history,
        {{std::move(*snapshot)}, undo_title(entry, enabled), "startup", "startup", undo_key(entry)});
    if (!id) return undo_log_error(id.error());

    base::pyjson::JsonObject data;
    data.set_str("hex", reg::codec::to_hex(approved_bytes(enabled, ctx.clock->wall_now())));
    const auto written = reg::codec::encode(*ctx.registry, hive, path, entry.name,
                                            base::pyjson::JsonValue(std::move(data)), reg::kRegBinary);
    if (written) {
        entry.enabled = enabled;
        return outcome(Kind::Switched);
    }
    const auto marked = undo::history::update_entry(
        *ctx.history, *id,
        {{"undone", base::pyjson::JsonValue(true)}, {"failed", base::pyjson::JsonValue(true)}});
    if (!marked) return undo_log_error(marked.error());
    return outcome(write_failure(written.error()));
}

} // namespace kes::startup

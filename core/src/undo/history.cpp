#include "history.h"

#include <chrono>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "base/json_file.h"
#include "base/logging.h"
#include "base/paths.h"
#include "base/utf.h"
#include "reg/codec.h"

namespace kes::undo::history {

namespace {

using base::pyjson::JsonArray;
using base::pyjson::JsonInt;

constexpr std::string_view kTarget = "kes_core::history";
constexpr std::string_view kLogFile = "changes.json";
constexpr std::string_view kTempPrefix = "changes-";
constexpr std::string_view kErrorText =
    "Your undo list couldn't be opened right now, so nothing was changed. "
    "Another program may be using it. Please try again in a moment.";
constexpr int kBusyRetries = 5;
constexpr std::uint32_t kHandleDiskFull = 39; // ERROR_HANDLE_DISK_FULL
constexpr std::uint32_t kDiskFull = 112;      // ERROR_DISK_FULL

std::string log_path(const History& history) {
    return base::paths::join(history.data_dir(), kLogFile);
}

bool is_disk_full(const IoError& error) {
    return error.code == kDiskFull || error.code == kHandleDiskFull;
}

// A missing file, a full drive and something in the file's way stay as they are however long one waits.
// A refused access may be a file Windows is still deleting or scanning, so it is tried again.
bool may_clear(const IoError& error) {
    return error.kind != IoErrorKind::NotFound && !error.not_ours && !is_disk_full(error);
}

// Runs op until it succeeds, fails in a way that waiting can't clear, or has been busy six times; waits
// 50, 100, 200, 400 and 800 ms between the tries.
template <class Op> auto with_busy_retry(History& history, Op op) {
    auto result = op();
    for (int retry = 0; retry < kBusyRetries && !result && may_clear(result.error()); ++retry) {
        base::logging::info(kTarget, "Undo log busy ({}), retrying", io_error_kind_name(result.error().kind));
        history.clock().sleep(std::chrono::milliseconds(50 << retry));
        result = op();
    }
    return result;
}

void set_notice_locked(History& history, UndoLogNotice notice) {
    std::lock_guard lock(history.state_mutex());
    history.state().notice = std::move(notice);
}

// What a refusal of the lock file names: the lock file's place or a folder above it (a link on the way),
// as the refusal's text begins with it; the lock file's place when it names neither.
std::string_view refused_path(const IoError& error, std::string_view lock_path) {
    for (std::string_view path = lock_path; !path.empty();) {
        if (error.text.starts_with(fmt::format("{} is ", path))) return path;
        const std::size_t cut = path.find_last_of('\\');
        if (cut == std::string_view::npos) break;
        path = path.substr(0, cut);
    }
    return lock_path;
}

enum class Use { Read, Write };

// What the user is told of an error of the log, or of its lock file when one is given. A full drive,
// something in the way of the log or its lock file and a refused access that outlasted the tries are
// not told as a busy log.
UndoLogNotice refusal_notice(const History& history, const IoError& error, Use use,
                             std::optional<std::string_view> lock_path = std::nullopt) {
    if (is_disk_full(error))
        return {UndoLogNotice::Kind::NoSpace, {}, base::utf::to_lossy(history.data_dir())};
    const std::string refused = lock_path ? std::string(*lock_path) : log_path(history);
    if (error.not_ours)
        return {UndoLogNotice::Kind::InTheWay, base::utf::to_lossy(refused_path(error, refused)), {}};
    if (error.kind == IoErrorKind::PermissionDenied) {
        const auto kind =
            use == Use::Read ? UndoLogNotice::Kind::ReadDenied : UndoLogNotice::Kind::WriteDenied;
        return {kind, base::utf::to_lossy(refused), base::utf::to_lossy(history.data_dir())};
    }
    return {UndoLogNotice::Kind::ReadFailed, {}, {}};
}

// The log could not be read: the notice is set, and its text is the error.
i18n::Msg read_refused(History& history, const IoError& error,
                       std::optional<std::string_view> lock_path = std::nullopt) {
    UndoLogNotice notice = refusal_notice(history, error, Use::Read, lock_path);
    i18n::Msg msg = notice_message(notice);
    set_notice_locked(history, std::move(notice));
    return msg;
}

bool is_read_failure(UndoLogNotice::Kind kind) {
    return kind == UndoLogNotice::Kind::ReadFailed || kind == UndoLogNotice::Kind::NoSpace ||
           kind == UndoLogNotice::Kind::InTheWay || kind == UndoLogNotice::Kind::ReadDenied;
}

// Moves a damaged log aside; an empty log on success.
Result<std::vector<JsonObject>, i18n::Msg> set_aside(History& history, std::string_view detail) {
    base::logging::warn(kTarget, "Undo log is damaged: {}", detail);
    const std::string name = base::json_file::set_aside_name(
        kLogFile, history.clock().local_now(), [&](const std::string& candidate) {
            return history.fs().exists(base::paths::join(history.data_dir(), candidate));
        });
    const std::string target = base::paths::join(history.data_dir(), name);
    auto moved = with_busy_retry(history, [&] { return history.fs().replace(log_path(history), target); });
    if (!moved) {
        base::logging::warn(kTarget, "Damaged undo log could not be set aside: {}", moved.error().text);
        set_notice_locked(history, {UndoLogNotice::Kind::ReadFailed, {}, {}});
        return fail(error_msg());
    }
    base::logging::warn(kTarget, "Damaged undo log set aside as {}", name);
    set_notice_locked(history,
                      {UndoLogNotice::Kind::SetAside, name, base::utf::to_lossy(history.data_dir())});
    return std::vector<JsonObject>{};
}

// A save killed between its temporary file and the move leaves the file behind. Every save runs under
// the log's lock, so while it is held no other process is writing one: each such file is stale.
void remove_stale_temps(History& history) {
    {
        std::lock_guard lock(history.state_mutex());
        if (std::exchange(history.state().temps_swept, true)) return;
    }
    base::json_file::remove_stale_temps(history.fs(), history.data_dir(), kTempPrefix);
}

// Holds the log against other processes for one cycle (a read, change and write-back); the caller holds
// the folder lock. A missing data folder holds no log: nothing to lock.
Result<platform::FileLock, i18n::Msg> lock_log(History& history) {
    const std::string lock_path = base::json_file::lock_path(log_path(history));
    auto held = history.fs().lock(lock_path);
    if (!held && held.error().kind == IoErrorKind::NotFound) return platform::FileLock();
    if (!held) {
        base::logging::warn(kTarget, "Undo log can't be read: {}", held.error().text);
        return fail(read_refused(history, held.error(), lock_path));
    }
    if (held->holds()) remove_stale_temps(history);
    return std::move(*held);
}

// The name of a JSON value's type, for the record of a log that holds no list.
std::string_view type_name(const JsonValue& value) {
    if (value.as_object()) return "object";
    if (value.as_str()) return "string";
    if (value.as_bool()) return "boolean";
    return "number";
}

// Reads the log; the caller holds the folder lock and the log's lock.
Result<std::vector<JsonObject>, i18n::Msg> load(History& history) {
    auto bytes = with_busy_retry(
        history, [&] { return history.fs().read(log_path(history), base::json_file::kReadBound); });
    if (!bytes) {
        if (bytes.error().kind == IoErrorKind::NotFound) return std::vector<JsonObject>{};
        base::logging::warn(kTarget, "Undo log can't be read: {}", bytes.error().text);
        return fail(read_refused(history, bytes.error()));
    }
    {
        std::lock_guard lock(history.state_mutex());
        if (is_read_failure(history.state().notice.kind)) history.state().notice = {};
    }
    if (bytes->empty()) return std::vector<JsonObject>{};
    if (!base::json_file::within_bound(*bytes))
        return set_aside(history, fmt::format("longer than {} bytes", base::json_file::kReadBound));
    // Only a file of zero bytes is an empty log; a mark with nothing after it does not parse.
    const std::string_view text = base::json_file::without_byte_order_mark(*bytes);
    if (const auto bad = base::utf::invalid_utf8_at(text)) {
        return set_aside(history, fmt::format("not UTF-8 (invalid UTF-8 at byte {})", *bad));
    }
    auto value = base::pyjson::loads(text);
    if (!value) {
        return set_aside(history,
                         fmt::format("{} at byte {}", value.error().message, value.error().position));
    }
    JsonArray* items = value->as_array();
    if (!items) {
        // null and {} hold nothing; any other value is not what this program writes, and rewriting it
        // as a list would lose what it holds.
        const JsonObject* object = value->as_object();
        if (value->is_null() || (object && object->entries.empty())) return std::vector<JsonObject>{};
        return set_aside(history, fmt::format("not an array ({})", type_name(*value)));
    }
    std::vector<JsonObject> list;
    for (JsonValue& item : *items) {
        if (JsonObject* object = item.as_object()) list.push_back(std::move(*object));
    }
    return list;
}

// Writes the log through a temporary file; the caller holds the folder lock and the log's lock.
Result<void, i18n::Msg> save(History& history, const std::vector<JsonObject>& list) {
    (void)history.fs().create_dir_all(history.data_dir());
    JsonArray items;
    items.reserve(list.size());
    for (const JsonObject& entry : list)
        items.emplace_back(entry);
    const std::string text = base::json_file::crlf(
        base::pyjson::dumps(JsonValue(std::move(items)), base::pyjson::UNDO_LOG_OPTIONS));
    auto saved = with_busy_retry(history, [&] {
        return base::json_file::write_atomically(history.fs(), log_path(history), kTempPrefix, text);
    });
    if (!saved) {
        base::logging::warn(kTarget, "Undo log can't be saved: {}", saved.error().text);
        return fail(notice_message(refusal_notice(history, saved.error(), Use::Write)));
    }
    return {};
}

// Format version 1 or older: a non-integer or missing "v" counts as 1.
bool replayable_version(const JsonObject& entry) {
    const JsonValue* v = entry.find("v");
    const std::string* digits = v ? v->as_int() : nullptr;
    if (!digits) return true;
    if (digits->starts_with('-')) return true;
    return *digits == "0" || *digits == "1";
}

bool is_pending(const JsonObject& entry, std::optional<std::string_view> key,
                std::optional<std::string_view> source) {
    const JsonValue* undone = entry.find("undone");
    if (!undone || !undone->as_bool() || *undone->as_bool()) return false;
    if (!replayable_version(entry)) return false;
    if (key) {
        const JsonValue* own = entry.find("key");
        if (!own || !own->as_str() || own->as_str()->wtf8() != *key) return false;
    }
    if (source) {
        const auto own = entry_source(entry);
        if (!own || *own != *source) return false;
    }
    return true;
}

JsonObject new_entry(const std::string& id, const UndoEntrySpec& request, const LocalDateTime& t) {
    JsonObject entry;
    entry.set_str("id", id);
    entry.set("v", JsonValue(JsonInt{"1"}));
    entry.set_str("time", fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", t.year, t.month, t.day, t.hour,
                                      t.minute, t.second));
    entry.set_str("title", request.title);
    entry.set_str("group", request.group);
    entry.set_bool("undone", false);
    entry.set("undo", JsonValue(JsonArray(request.ops.begin(), request.ops.end())));
    if (request.key && !request.key->empty())
        entry.set("key", JsonValue(base::pyjson::JsonStr::from_wtf8(*request.key)));
    entry.set_str("source", request.source);
    return entry;
}

} // namespace

i18n::Msg notice_message(const UndoLogNotice& notice) {
    switch (notice.kind) {
    case UndoLogNotice::Kind::None:
        return i18n::Msg::raw("");
    case UndoLogNotice::Kind::ReadFailed:
        return error_msg();
    case UndoLogNotice::Kind::NoSpace:
        return i18n::Msg::text("Your undo list couldn't be saved because the drive that holds {folder} is "
                               "full, so nothing was changed. Free up some space, then try again.")
            .set_str("folder", notice.folder);
    case UndoLogNotice::Kind::InTheWay:
        return i18n::Msg::text(
                   "Your undo list couldn't be opened, so nothing was changed. Something that "
                   "isn't a file or folder of this app is in the way: {path}. Remove it, then try "
                   "again.")
            .set_str("path", notice.file);
    case UndoLogNotice::Kind::ReadDenied:
        return i18n::Msg::text("Your undo list couldn't be opened, so nothing was changed: this app isn't "
                               "allowed to read {path}. Check that file's permissions, then try again.")
            .set_str("path", notice.file);
    case UndoLogNotice::Kind::WriteDenied:
        return i18n::Msg::text("Your undo list couldn't be saved, so nothing was changed: this app isn't "
                               "allowed to change {path} or write in {folder}. Check their permissions, "
                               "then try again.")
            .set_str("path", notice.file)
            .set_str("folder", notice.folder);
    case UndoLogNotice::Kind::SetAside:
        return i18n::Msg::text(
                   "Your list of changes to undo was damaged, so a new one was started. Changes made "
                   "before now can't be undone from this app. The old list was kept as {file} in "
                   "{folder}.")
            .set_str("file", notice.file)
            .set_str("folder", notice.folder);
    }
    return i18n::Msg::raw("");
}

i18n::Msg error_msg() {
    return i18n::Msg::text(std::string(kErrorText));
}

Result<std::string, i18n::Msg> record(History& history, const UndoEntrySpec& request) {
    const auto made = history.ids().new_id();
    if (!made) return fail(error_msg());
    const std::string& id = *made;
    JsonObject entry = new_entry(id, request, history.clock().local_now());
    {
        std::lock_guard folder(history.folder_lock());
        (void)history.fs().create_dir_all(history.data_dir()); // where the lock file lies
        const auto held = lock_log(history);
        if (!held) return fail(held.error());
        auto list = load(history);
        if (!list) return fail(list.error());
        list->push_back(std::move(entry));
        if (auto saved = save(history, *list); !saved) return fail(saved.error());
    }
    remember_ops(history, request.ops);
    return id;
}

Result<void, i18n::Msg> update_entry(History& history, std::string_view id,
                                     const std::vector<std::pair<std::string, JsonValue>>& fields) {
    return update_entries(history, {std::string(id)}, fields);
}

Result<void, i18n::Msg> update_entries(History& history, const std::vector<std::string>& ids,
                                       const std::vector<std::pair<std::string, JsonValue>>& fields) {
    const std::unordered_set<std::string_view> wanted(ids.begin(), ids.end());
    std::lock_guard folder(history.folder_lock());
    (void)history.fs().create_dir_all(history.data_dir());
    const auto held = lock_log(history);
    if (!held) return fail(held.error());
    auto list = load(history);
    if (!list) return fail(list.error());
    for (JsonObject& entry : *list) {
        const std::string* own = base::json_file::plain_str(entry, "id");
        if (!own || !wanted.contains(*own)) continue;
        for (const auto& [key, value] : fields)
            set_field(entry, key, value);
    }
    return save(history, *list);
}

Result<std::vector<JsonObject>, i18n::Msg> entries(History& history) {
    std::lock_guard folder(history.folder_lock());
    const auto held = lock_log(history);
    if (!held) return fail(held.error());
    return load(history);
}

Result<std::vector<JsonObject>, i18n::Msg> pending_entries(History& history,
                                                           std::optional<std::string_view> key,
                                                           std::optional<std::string_view> source) {
    auto all = entries(history);
    if (!all) return fail(all.error());
    std::vector<JsonObject> pending;
    for (JsonObject& entry : *all) {
        if (is_pending(entry, key, source)) pending.push_back(std::move(entry));
    }
    return pending;
}

std::optional<std::string> entry_source(const JsonObject& entry) {
    const JsonValue* source = entry.find("source");
    if (source && base::pyjson::truthy(*source)) {
        const base::pyjson::JsonStr* str = source->as_str();
        if (str && !str->units()) return str->text();
        return std::nullopt;
    }
    const std::string* group = base::json_file::plain_str(entry, "group");
    return group && *group == "startup" ? "startup" : "optimize";
}

UndoLogNotice take_notice(History& history) {
    std::lock_guard lock(history.state_mutex());
    return std::exchange(history.state().notice, UndoLogNotice{});
}

bool was_recorded(History& history, const JsonValue& op) {
    const std::string text = canonical_text(op);
    std::lock_guard lock(history.state_mutex());
    return history.state().recorded.contains(text);
}

void remember_ops(History& history, const std::vector<JsonValue>& ops) {
    std::vector<std::string> texts;
    texts.reserve(ops.size());
    for (const JsonValue& op : ops)
        texts.push_back(canonical_text(op));
    std::lock_guard lock(history.state_mutex());
    for (std::string& text : texts)
        history.state().recorded.insert(std::move(text));
}

Result<JsonValue> reg_op(reg::Registry& registry, reg::Hive hive, std::string_view path,
                         std::string_view name) {
    auto key_exists = registry.key_exists(hive, path, reg::RegView::Bits64);
    if (!key_exists) return fail(key_exists.error());
    JsonObject op;
    op.set_str("op", "reg");
    op.set_str("hive", hive == reg::Hive::CurrentUser ? "HKCU" : "HKLM");
    op.set_str("path", path);
    // The exact name: with U+FFFD for an unpaired surrogate the undo would write another value.
    op.set("name", JsonValue(base::pyjson::JsonStr::from_wtf8(name)));
    op.set_bool("existed", false);
    op.set("value", JsonValue());
    op.set("type", JsonValue());
    op.set_bool("key_existed", *key_exists);
    if (*key_exists) {
        auto value = registry.read_value(hive, path, name, reg::RegView::Bits64);
        if (!value) return fail(value.error());
        if (*value) {
            op.set_bool("existed", true);
            op.set("value", reg::codec::decode(**value));
            reg::codec::set_u32(op, "type", (*value)->type);
        }
    }
    return JsonValue(std::move(op));
}

void set_field(JsonObject& object, std::string_view key, JsonValue value) {
    object.set(key, std::move(value));
}

std::string canonical_text(const JsonValue& op) {
    return base::pyjson::dumps(op, base::pyjson::CANONICAL_OPTIONS);
}

} // namespace kes::undo::history

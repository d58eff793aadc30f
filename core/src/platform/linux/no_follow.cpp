#include "platform/no_follow.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>

#include "base/unicode.h"
#include "platform/files.h"
#include "platform/linux/errno_error.h"
#include "platform/linux/sim_pc.h"

namespace kes::platform {

namespace {

namespace fs = std::filesystem;

double seconds(const struct statx_timestamp& stamp) {
    return static_cast<double>(stamp.tv_sec) + static_cast<double>(stamp.tv_nsec) / 1e9;
}

std::optional<std::string> fd_target(int fd) {
    // The kernel names an open item in at most PATH_MAX bytes, so one readlink reads it whole.
    char target[PATH_MAX];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target);
    if (n < 0 || static_cast<std::size_t>(n) == sizeof target) return std::nullopt;
    return std::string(target, static_cast<std::size_t>(n));
}

// The Windows path of a resolved host path under the simulated PC's root, even when the root itself
// is named through a link.
std::optional<std::string> windows_of_resolved(const fs::path& resolved) {
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(sim::root(), ec);
    if (ec) return std::nullopt;
    const fs::path relative = resolved.lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..") return std::nullopt;
    return sim::to_windows(sim::root() / relative);
}

// The same attributes as Windows reports them: a symbolic link is a reparse point, and a file
// without the owner's write bit is read-only.
std::uint32_t attributes_of(mode_t mode) {
    if (S_ISLNK(mode)) return kAttributeReparsePoint;
    std::uint32_t attributes = S_ISDIR(mode) ? kAttributeDirectory : 0x80;
    if ((mode & S_IWUSR) == 0) attributes |= kAttributeReadOnly;
    return attributes;
}

// Windows lets a file keep an older creation time; Linux cannot set a birth time, so the
// simulated PC's aged files take the earlier of birth and modification.
double creation_of(const struct statx& info) {
    const double written = seconds(info.stx_mtime);
    if ((info.stx_mask & STATX_BTIME) == 0) return written;
    return std::min(written, seconds(info.stx_btime));
}

std::uint64_t device_of(const struct statx& info) {
    return (static_cast<std::uint64_t>(info.stx_dev_major) << 32) | info.stx_dev_minor;
}

constexpr unsigned kFacts = STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_BTIME;

// The entry name of the folder fd, not following a link; -errno when it can't be read.
int stat_at(int fd, const char* name, struct statx& info) {
    return ::statx(fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kFacts, &info) == 0 ? 0 : -errno;
}

bool is_listable(const char* name) {
    const std::string_view text(name);
    return text != "." && text != ".." && text.find('\\') == std::string_view::npos;
}

ListedEntry entry_of(const char* name, const struct statx& info) {
    ListedEntry entry;
    entry.name = name;
    entry.attributes = attributes_of(info.stx_mode);
    entry.name_surrogate = S_ISLNK(info.stx_mode);
    entry.size = info.stx_size;
    entry.last_write = seconds(info.stx_mtime);
    entry.creation = creation_of(info);
    entry.volume = device_of(info);
    entry.file_id = info.stx_ino;
    return entry;
}

bool same_item(const struct statx& info, const ListedEntry& entry) {
    return info.stx_ino == entry.file_id && device_of(info) == entry.volume;
}

// The item at host opened itself, its facts read through the handle; -errno when either fails.
int open_itself(const fs::path& host, struct statx& info) {
    const int fd = ::open(host.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -errno;
    if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &info) == 0) {
        return fd;
    }
    const int error = errno;
    ::close(fd);
    return -error;
}

} // namespace

Result<OpenItem> open_no_follow(std::string_view path, bool /*delete_access*/) {
    auto host = sim::to_host_as_written(path);
    if (!host) return fail(errno_error(ENOENT));
    struct statx info {};
    int fd = open_itself(*host, info);
    // An item other than a link, reached as written, is where to_host maps the path; anything else is
    // mapped again with its case matched.
    if (fd < 0 || S_ISLNK(info.stx_mode)) {
        if (fd >= 0) ::close(fd);
        host = sim::to_host(path);
        fd = host ? open_itself(*host, info) : -ENOENT;
    }
    if (fd < 0) return fail(errno_error(-fd));
    OpenItem item;
    item.handle_ = fd;
    item.device_ = device_of(info);
    item.inode_ = info.stx_ino;
    item.facts.attributes = attributes_of(info.stx_mode);
    item.facts.size = info.stx_size;
    item.facts.last_write = seconds(info.stx_mtime);
    item.facts.creation = creation_of(info);
    const auto target = fd_target(fd);
    if (!target) return fail(errno_error(ENOENT));
    // Reached as mapped, the host path names the item itself and needs no resolving of the root.
    const auto windows = *target == host->native() ? sim::to_windows(*host) : windows_of_resolved(*target);
    item.facts.final_path = windows ? "\\\\?\\" + *windows : *target;
    item.host_ = *target;
    return item;
}

bool OpenItem::mark_for_deletion() {
    if (handle_ == kClosed) return false;
    const auto target = fd_target(static_cast<int>(handle_));
    if (!target) return false;
    // The item must still be where it was inspected, not moved away since.
    if (*target != host_) return false;
    const fs::path own(*target);
    const int parent = ::open(own.parent_path().c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (parent < 0) return false;
    bool removed = false;
    // The parent must be the folder the item was found in, and the name must still lead to the
    // inspected item: a swap between inspection and removal is refused.
    const auto parent_target = fd_target(parent);
    struct stat now {};
    if (parent_target && fs::path(*parent_target) == own.parent_path() &&
        ::fstatat(parent, own.filename().c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        static_cast<std::uint64_t>(now.st_ino) == inode_ &&
        ((static_cast<std::uint64_t>(major(now.st_dev)) << 32) | minor(now.st_dev)) == device_) {
        const int flags = S_ISDIR(now.st_mode) ? AT_REMOVEDIR : 0;
        removed = ::unlinkat(parent, own.filename().c_str(), flags) == 0;
    }
    ::close(parent);
    return removed;
}

void OpenItem::close() {
    if (handle_ == kClosed) return;
    ::close(static_cast<int>(std::exchange(handle_, kClosed)));
}

Result<HeldFolder> HeldFolder::reopen(const OpenItem& item) {
    if (item.handle_ == OpenItem::kClosed) return fail(errno_error(EBADF));
    // "." of the item's own handle is the item itself, wherever its name has gone.
    const int fd = ::openat(static_cast<int>(item.handle_), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fail(errno_error(errno));
    HeldFolder folder(fd, 0);
    struct statx info {};
    if (::statx(fd, "", AT_EMPTY_PATH, kFacts, &info) != 0) return fail(errno_error(errno));
    if (info.stx_ino != item.inode_ || device_of(info) != item.device_) return fail(errno_error(ESTALE));
    return folder;
}

Result<HeldFolder> HeldFolder::open(std::string_view path) {
    const auto host = sim::to_host(path);
    if (!host) return fail(errno_error(ENOENT));
    const int fd = ::open(host->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fail(errno_error(errno));
    return HeldFolder(fd, 0);
}

Result<std::vector<ListedEntry>> HeldFolder::list() const {
    const int own = static_cast<int>(handle_);
    struct statx folder {};
    if (::statx(own, "", AT_EMPTY_PATH, STATX_INO, &folder) != 0) return fail(errno_error(errno));
    // The stream gets a handle of its own; the folder's stays held for the opens relative to it.
    const int copy = ::dup(own);
    if (copy < 0) return fail(errno_error(errno));
    DIR* stream = ::fdopendir(copy);
    if (!stream) {
        const int error = errno;
        ::close(copy);
        return fail(errno_error(error));
    }
    ::rewinddir(stream);
    std::vector<ListedEntry> entries;
    for (;;) {
        errno = 0;
        const dirent* listed = ::readdir(stream);
        if (!listed) break;
        if (!is_listable(listed->d_name)) continue;
        ListedEntry entry;
        entry.name = listed->d_name;
        entry.volume = device_of(folder);
        entry.file_id = listed->d_ino;
        entries.push_back(std::move(entry));
    }
    const int error = errno;
    ::closedir(stream);
    if (error != 0) return fail(errno_error(error));
    return entries;
}

bool HeldFolder::read_facts(ListedEntry& child) const {
    struct statx info {};
    // An item mounted at the name shows another identity than the listed one, and is left alone.
    if (stat_at(static_cast<int>(handle_), child.name.c_str(), info) != 0 || !same_item(info, child))
        return false;
    child = entry_of(child.name.c_str(), info);
    return true;
}

Result<HeldFolder> HeldFolder::open_child(const ListedEntry& child) const {
    const int fd = ::openat(static_cast<int>(handle_), child.name.c_str(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return fail(errno_error(errno));
    HeldFolder folder(fd, 0);
    struct statx info {};
    if (::statx(fd, "", AT_EMPTY_PATH, kFacts, &info) != 0) return fail(errno_error(errno));
    if (!same_item(info, child)) return fail(errno_error(ESTALE));
    return folder;
}

bool HeldFolder::leads_to(const ListedEntry& child) const {
    struct statx info {};
    return stat_at(static_cast<int>(handle_), child.name.c_str(), info) == 0 && same_item(info, child);
}

bool HeldFolder::delete_child(const ListedEntry& child, double changed_before) const {
    const int own = static_cast<int>(handle_);
    if ((child.attributes & kAttributeDirectory) == 0) {
        // The facts were read at the name a moment ago; Linux has no deletion through a handle.
        const double changed = std::max(child.last_write, child.creation);
        const std::uint32_t refused = kAttributeReadOnly | kAttributeReparsePoint;
        if ((child.attributes & refused) != 0 || changed > changed_before) return false;
        return ::unlinkat(own, child.name.c_str(), 0) == 0;
    }
    // A folder's content was walked since: its name is looked at again.
    struct statx info {};
    if (stat_at(own, child.name.c_str(), info) != 0 || !same_item(info, child) || !S_ISDIR(info.stx_mode))
        return false;
    return ::unlinkat(own, child.name.c_str(), AT_REMOVEDIR) == 0;
}

void HeldFolder::close() {
    if (handle_ == kClosed) return;
    ::close(static_cast<int>(std::exchange(handle_, kClosed)));
}

std::optional<ItemMetadata> item_metadata(std::string_view path, bool follow_links) {
    const auto host = sim::to_host(path);
    if (!host) return std::nullopt;
    struct stat info {};
    const int rc = follow_links ? ::stat(host->c_str(), &info) : ::lstat(host->c_str(), &info);
    if (rc != 0) return std::nullopt;
    ItemMetadata meta;
    meta.directory = S_ISDIR(info.st_mode);
    meta.reparse_point = S_ISLNK(info.st_mode);
    meta.name_surrogate = meta.reparse_point;
    meta.size = static_cast<std::uint64_t>(info.st_size);
    return meta;
}

std::optional<std::string> long_path_name(std::string_view path) {
    // No short names here: the long name is the existing item's name as given.
    const auto host = sim::to_host(path);
    std::error_code ec;
    if (!host || !fs::exists(fs::symlink_status(*host, ec))) return std::nullopt;
    return std::string(path);
}

bool same_path_text(std::string_view a, std::string_view b) {
    // Plain ASCII, the usual path, compares letter by letter; anything else by its full lower case.
    const auto ascii = [](std::string_view text) {
        return std::all_of(text.begin(), text.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    };
    if (!ascii(a) || !ascii(b)) return base::unicode::to_lower(a) == base::unicode::to_lower(b);
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return lower(x) == lower(y); });
}

std::optional<std::string> image_path(std::uint64_t pid) {
    if (pid == 0) return std::nullopt;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    if (ec) return std::nullopt;
    if (const auto windows = windows_of_resolved(exe)) return windows;
    return std::nullopt;
}

} // namespace kes::platform

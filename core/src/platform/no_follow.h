#pragma once
// Items on disk opened as themselves, never through a link, for the junk clean-up: their facts, their
// final path and deletion through the very handle that was inspected. Paths are Windows paths (WTF-8);
// on Linux they name files of the simulated PC.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "platform/files.h"

namespace kes::platform {

inline constexpr std::uint32_t kAttributeReadOnly = 0x1;
inline constexpr std::uint32_t kAttributeDirectory = 0x10;

struct ItemFacts {
    std::uint32_t attributes = 0;
    std::uint64_t size = 0;
    double creation = 0;    // seconds since 1970
    double last_write = 0;  // seconds since 1970
    std::string final_path; // "\\?\C:\…" form
};

// An item opened without following a link; closed when destroyed.
class OpenItem {
public:
    OpenItem() = default;
    OpenItem(OpenItem&& other) noexcept { *this = std::move(other); }
    OpenItem& operator=(OpenItem&& other) noexcept {
        if (this != &other) {
            close();
            facts = std::move(other.facts);
            handle_ = std::exchange(other.handle_, kClosed);
            device_ = other.device_;
            inode_ = other.inode_;
            host_ = std::move(other.host_);
        }
        return *this;
    }
    OpenItem(const OpenItem&) = delete;
    OpenItem& operator=(const OpenItem&) = delete;
    ~OpenItem() { close(); }

    // Marks the item for deletion when it is closed (Linux: removes it now, after checking that the
    // name still leads to the inspected item). A folder goes only when it is empty.
    bool mark_for_deletion();
    void close();

    ItemFacts facts;

private:
    friend Result<OpenItem> open_no_follow(std::string_view path, bool delete_access);
    friend class HeldFolder;
    static constexpr std::intptr_t kClosed = -1;
    std::intptr_t handle_ = kClosed;
    std::uint64_t device_ = 0; // Linux: the identity checked again before removing
    std::uint64_t inode_ = 0;
    std::string host_; // Linux: where the item was when it was opened
};

// Opens the item itself (a link is not followed), with delete access when asked, shared for reading,
// writing and deleting, and reads its facts through the handle.
Result<OpenItem> open_no_follow(std::string_view path, bool delete_access);

// One entry as its folder's listing describes it. Its identity is its volume and file id (Linux: device
// and inode), which no rename or swap of names can counterfeit.
struct ListedEntry {
    std::string name;
    std::uint32_t attributes = 0; // as Windows reports them
    bool name_surrogate = false;  // a link or junction
    std::uint64_t size = 0;
    double creation = 0;   // seconds since 1970
    double last_write = 0; // seconds since 1970
    std::uint64_t volume = 0;
    std::uint64_t file_id = 0;
};

// A folder held open for listing; everything below it is reached relative to this handle, never by a
// path, so no link, rename or long path on the way can lead elsewhere. Closed when destroyed.
class HeldFolder {
public:
    HeldFolder() = default;
    HeldFolder(HeldFolder&& other) noexcept
        : handle_(std::exchange(other.handle_, kClosed)), volume_(other.volume_) {}
    HeldFolder& operator=(HeldFolder&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = std::exchange(other.handle_, kClosed);
            volume_ = other.volume_;
        }
        return *this;
    }
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    ~HeldFolder() { close(); }

    // The folder an open item is, opened again for listing: the very same folder, whatever its path
    // names by now. Refused when the item is no folder or a reparse point.
    static Result<HeldFolder> reopen(const OpenItem& item);
    // The folder at a path, a link at the path followed as a listing by path would.
    static Result<HeldFolder> open(std::string_view path);

    // Every entry once, in the system's order, with its identity and, where the system lists them
    // (Windows), its facts. Left out: "." and "..", and a host name holding a backslash or a slash
    // (which a Windows path reads as separators).
    Result<std::vector<ListedEntry>> list() const;
    // The entry's facts where the listing gave none (Linux: read at its name, which must still lead to
    // the listed item); false when they can't be had. Read just before the entry is judged.
    bool read_facts(ListedEntry& child) const;
    // The listed entry, a folder, opened relative to this one without following a link; refused
    // unless it is still the listed folder.
    Result<HeldFolder> open_child(const ListedEntry& child) const;
    // The listed entry's name still leads to the listed item.
    bool leads_to(const ListedEntry& child) const;
    // Deletes the listed entry when its name still leads to the listed item and that item is no link:
    // a folder only when it is empty; a file only when it is not read-only and neither written nor
    // created after changed_before, as its facts were just read (Windows reads them again through
    // the handle that deletes it).
    bool delete_child(const ListedEntry& child, double changed_before) const;
    void close();

private:
    static constexpr std::intptr_t kClosed = -1;
    explicit HeldFolder(std::intptr_t handle, std::uint64_t volume) : handle_(handle), volume_(volume) {}
    std::intptr_t handle_ = kClosed;
    std::uint64_t volume_ = 0; // the volume (Linux: device) every entry of the folder shares
};

struct ItemMetadata {
    bool directory = false;
    bool reparse_point = false;
    bool name_surrogate = false; // a link or junction
    std::uint64_t size = 0;
};

// The item's metadata, following links or not; none when it can't be read.
std::optional<ItemMetadata> item_metadata(std::string_view path, bool follow_links);
// GetLongPathNameW; none when the system call fails.
std::optional<std::string> long_path_name(std::string_view path);
// Equal ignoring case as the system's ordinal comparison does it.
bool same_path_text(std::string_view a, std::string_view b);

// The full path of a running process's program file; none when it can't be found.
std::optional<std::string> image_path(std::uint64_t pid);

} // namespace kes::platform

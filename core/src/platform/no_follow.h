#pragma once
// Items on disk opened as themselves, never through a link, for the junk clean-up: their facts, their
// final path and deletion through the very handle that was inspected. Paths are Windows paths (WTF-8);
// on Linux they name files of the simulated PC.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/files.h"
#include "base/result.h"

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
    static constexpr std::intptr_t kClosed = -1;
    std::intptr_t handle_ = kClosed;
    std::uint64_t device_ = 0; // Linux: the identity checked again before removing
    std::uint64_t inode_ = 0;
    std::string host_; // Linux: where the item was when it was opened
};

// Opens the item itself (a link is not followed), with delete access when asked, shared for reading,
// writing and deleting, and reads its facts through the handle.
Result<OpenItem> open_no_follow(std::string_view path, bool delete_access);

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

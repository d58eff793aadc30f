#include "shell_link.h"

#include <array>
#include <cstdint>
#include <optional>

#include "base/utf.h"
#include "system/proc.h"

namespace kes::startup::shell_link {

namespace {

constexpr std::uint32_t kHeaderSize = 0x4C;
constexpr std::array<std::uint8_t, 16> kShellLinkClass = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                          0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
// The root item of "This PC", {20D04FE0-3AEA-1069-A2D8-08002B30309D}, as stored.
constexpr std::array<std::uint8_t, 16> kComputerClass = {0xE0, 0x4F, 0xD0, 0x20, 0xEA, 0x3A, 0x69, 0x10,
                                                         0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D};

constexpr std::uint32_t kHasIdList = 0x1;
constexpr std::uint32_t kHasLinkInfo = 0x2;
constexpr std::uint32_t kForceNoLinkInfo = 0x100;
constexpr std::uint32_t kLocalBasePath = 0x1;
constexpr std::uint32_t kNetworkPath = 0x2;
constexpr std::uint32_t kLongNameBlock = 0xBEEF0004;

// Bounds-checked little-endian reads of one slice of the file.
class Bytes {
public:
    explicit Bytes(std::string_view data) : data_(data) {}

    std::size_t size() const { return data_.size(); }
    std::optional<std::uint32_t> u32(std::size_t at) const { return number(at, 4); }
    std::optional<std::uint32_t> u16(std::size_t at) const { return number(at, 2); }
    std::optional<std::uint32_t> u8(std::size_t at) const { return number(at, 1); }
    std::optional<Bytes> slice(std::size_t at, std::size_t size) const {
        if (at > data_.size() || size > data_.size() - at) return std::nullopt;
        return Bytes(data_.substr(at, size));
    }
    bool equals(std::size_t at, const std::array<std::uint8_t, 16>& expected) const {
        if (at > data_.size() || data_.size() - at < expected.size()) return false;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (static_cast<std::uint8_t>(data_[at + i]) != expected[i]) return false;
        }
        return true;
    }
    // A NUL-terminated ANSI string at the offset; none without its terminator.
    std::optional<std::string> ansi(std::size_t at) const {
        if (at >= data_.size()) return std::nullopt;
        const std::size_t end = data_.find('\0', at);
        if (end == std::string_view::npos) return std::nullopt;
        return system::proc::decode_code_page(system::proc::kAnsiCodePage, data_.substr(at, end - at));
    }
    // A NUL-terminated UTF-16 string at the offset, unpaired surrogates replaced.
    std::optional<std::string> unicode(std::size_t at) const {
        std::u16string units;
        for (std::size_t pos = at;; pos += 2) {
            const auto unit = u16(pos);
            if (!unit) return std::nullopt;
            if (*unit == 0) break;
            units.push_back(static_cast<char16_t>(*unit));
        }
        return base::utf::from_utf16_lossy(units);
    }

private:
    std::optional<std::uint32_t> number(std::size_t at, std::size_t size) const {
        if (at > data_.size() || data_.size() - at < size) return std::nullopt;
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < size; ++i)
            value |= static_cast<std::uint32_t>(static_cast<unsigned char>(data_[at + i])) << (8 * i);
        return value;
    }

    std::string_view data_;
};

// The Unicode string at the offset named at unicode_field when the header is long enough to hold it,
// else the ANSI one named at ansi_field.
std::optional<std::string> either_string(const Bytes& block, std::size_t ansi_field,
                                         std::size_t unicode_field, bool has_unicode) {
    if (has_unicode) {
        const auto offset = block.u32(unicode_field);
        if (offset && *offset != 0) return block.unicode(*offset);
    }
    const auto offset = block.u32(ansi_field);
    if (!offset || *offset == 0) return std::nullopt;
    return block.ansi(*offset);
}

std::optional<std::string> network_name(const Bytes& info, std::uint32_t offset) {
    const auto size = info.u32(offset);
    if (!size || *size < 0x14) return std::nullopt;
    const auto link = info.slice(offset, *size);
    if (!link) return std::nullopt;
    const auto net_offset = link->u32(8);
    return either_string(*link, 8, 0x14, net_offset && *net_offset > 0x14);
}

// The link information's path: the network share with the common suffix, else the local base path
// followed by it.
std::optional<std::string> link_info_path(const Bytes& info) {
    const auto header_size = info.u32(4);
    const auto flags = info.u32(8);
    if (!header_size || !flags || *header_size < 0x1C || *header_size > info.size()) return std::nullopt;
    const bool has_unicode = *header_size >= 0x24;
    const std::string suffix = either_string(info, 0x18, 0x20, has_unicode).value_or("");
    if (*flags & kNetworkPath) {
        const auto offset = info.u32(0x14);
        if (offset) {
            if (auto share = network_name(info, *offset); share && !share->empty()) {
                if (suffix.empty()) return share;
                const bool separated = share->back() == '\\' || suffix.front() == '\\';
                return *share + (separated ? "" : "\\") + suffix;
            }
        }
    }
    if (*flags & kLocalBasePath) {
        auto base = either_string(info, 0x10, 0x1C, has_unicode);
        if (base && !base->empty()) return *base + suffix;
    }
    return std::nullopt;
}

// The long name of a file item from its 0xBEEF0004 extension block, whose layout grew with its version.
std::optional<std::string> long_name(const Bytes& item, std::size_t blocks_at) {
    for (std::size_t at = blocks_at; at + 8 <= item.size();) {
        const auto size = item.u16(at);
        const auto version = item.u16(at + 2);
        const auto signature = item.u32(at + 4);
        if (!size || *size < 8 || !version || !signature) return std::nullopt;
        if (*signature == kLongNameBlock) {
            const auto block = item.slice(at, *size);
            if (!block) return std::nullopt;
            std::size_t name_at = 0x14;
            if (*version >= 7) name_at = 0x26;
            if (*version >= 8) name_at += 4;
            if (*version >= 9) name_at += 4;
            if (*version < 3) return std::nullopt;
            return block->unicode(name_at);
        }
        at += *size;
    }
    return std::nullopt;
}

// A file or folder item: its long name when it carries one, else its primary name.
std::optional<std::string> file_item_name(const Bytes& item, std::uint32_t type) {
    constexpr std::size_t kNameAt = 14;
    const bool unicode = (type & 0x04) != 0;
    const auto primary = unicode ? item.unicode(kNameAt) : item.ansi(kNameAt);
    if (!primary) return std::nullopt;
    if (unicode) return primary;
    // The primary name is padded to an even length; the extension blocks follow.
    std::size_t after = kNameAt;
    while (after < item.size() && item.u8(after) != 0u)
        ++after;
    after += 1;
    if (after % 2) ++after;
    if (auto name = long_name(item, after); name && !name->empty()) return name;
    return primary;
}

// The path of an item list "This PC" → drive → files and folders; none for any other kind of list.
std::optional<std::string> id_list_path(const Bytes& list) {
    std::string path;
    std::size_t index = 0;
    for (std::size_t at = 0;; ++index) {
        const auto size = list.u16(at);
        if (!size) return std::nullopt;
        if (*size == 0) break;
        const auto item = list.slice(at, *size);
        if (!item || *size < 3) return std::nullopt;
        at += *size;
        const std::uint32_t type = *item->u8(2);
        if (index == 0) {
            if (type != 0x1F || !item->equals(4, kComputerClass)) return std::nullopt;
        } else if (index == 1) {
            if ((type & 0x70) != 0x20) return std::nullopt;
            const auto drive = item->ansi(3);
            if (!drive || drive->size() < 2 || (*drive)[1] != ':') return std::nullopt;
            path = *drive;
        } else {
            if ((type & 0x70) != 0x30) return std::nullopt;
            const auto name = file_item_name(*item, type);
            if (!name || name->empty()) return std::nullopt;
            if (!path.empty() && path.back() != '\\') path += '\\';
            path += *name;
        }
    }
    if (index < 2 || path.empty()) return std::nullopt;
    if (path.size() == 2) path += '\\';
    return path;
}

} // namespace

std::string target_path(std::string_view data) {
    const Bytes file(data);
    if (file.u32(0) != kHeaderSize || !file.equals(4, kShellLinkClass)) return {};
    const std::uint32_t flags = file.u32(0x14).value_or(0);
    std::size_t at = kHeaderSize;
    std::optional<std::string> from_list;
    if (flags & kHasIdList) {
        const auto size = file.u16(at);
        if (!size) return {};
        const auto list = file.slice(at + 2, *size);
        if (!list) return {};
        from_list = id_list_path(*list);
        at += 2 + *size;
    }
    if ((flags & kHasLinkInfo) && !(flags & kForceNoLinkInfo)) {
        const auto size = file.u32(at);
        const auto info = size && *size >= 0x1C ? file.slice(at, *size) : std::nullopt;
        if (info) {
            if (auto path = link_info_path(*info)) return *path;
        }
    }
    return from_list.value_or("");
}

} // namespace kes::startup::shell_link

#include "version_resource.h"

#include "base/utf.h"

namespace kes::startup::version_resource {

namespace {

constexpr std::size_t kBlockHeader = 6;

std::size_t align4(std::size_t offset) {
    return (offset + 3) & ~std::size_t{3};
}

std::uint16_t u16_at(std::string_view data, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(data[at]) |
                                      static_cast<unsigned char>(data[at + 1]) << 8);
}

// One block; offsets are from the start of the resource, so alignment is kept.
struct Block {
    std::size_t start = 0;
    std::size_t end = 0; // one past its last byte
    std::size_t key_at = 0;
    std::size_t key_units = 0; // its key's UTF-16 units, read in place: a search reads many keys
    std::size_t value_at = 0;
    std::uint16_t value_length = 0;
    bool text = false;
    std::size_t children_at = 0;
};

std::optional<Block> read_block(std::string_view data, std::size_t start, std::size_t limit) {
    if (start + kBlockHeader > limit) return std::nullopt;
    const std::uint16_t length = u16_at(data, start);
    if (length < kBlockHeader || length > limit - start) return std::nullopt;
    Block block;
    block.start = start;
    block.end = start + length;
    block.value_length = u16_at(data, start + 2);
    block.text = u16_at(data, start + 4) == 1;
    std::size_t at = start + kBlockHeader;
    block.key_at = at;
    for (;; at += 2) {
        if (at + 2 > block.end) return std::nullopt;
        if (u16_at(data, at) == 0) break;
    }
    block.key_units = (at - block.key_at) / 2;
    block.value_at = std::min(align4(at + 2), block.end);
    const std::size_t value_bytes = block.text ? std::size_t{block.value_length} * 2 : block.value_length;
    block.children_at = std::min(align4(block.value_at + value_bytes), block.end);
    return block;
}

char16_t ascii_lower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool same_key(std::string_view data, const Block& block, std::u16string_view key) {
    if (block.key_units != key.size()) return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (ascii_lower(u16_at(data, block.key_at + 2 * i)) != ascii_lower(key[i])) return false;
    }
    return true;
}

std::optional<Block> find_child(std::string_view data, const Block& parent, std::u16string_view key) {
    for (std::size_t at = parent.children_at; at < parent.end;) {
        const auto child = read_block(data, at, parent.end);
        if (!child) return std::nullopt;
        if (same_key(data, *child, key)) return child;
        at = align4(child->end);
    }
    return std::nullopt;
}

void put_u16(std::string& out, std::size_t at, std::size_t value) {
    out[at] = static_cast<char>(value & 0xFF);
    out[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void append_u16(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void pad4(std::string& out) {
    while (out.size() % 4)
        out.push_back('\0');
}

// Appends one block at an aligned offset; value is its raw bytes, value_length as stored.
void append_block(std::string& out, std::string_view key, std::uint16_t value_length, bool text,
                  std::string_view value, const std::string& children) {
    pad4(out);
    const std::size_t start = out.size();
    out.append(kBlockHeader, '\0');
    for (char16_t unit : base::utf::to_utf16(key))
        append_u16(out, unit);
    append_u16(out, 0);
    pad4(out);
    out.append(value);
    if (!children.empty()) {
        pad4(out);
        // The children were laid out from an aligned offset, so they stay aligned here.
        out.append(children);
    }
    put_u16(out, start, out.size() - start);
    put_u16(out, start + 2, value_length);
    put_u16(out, start + 4, text ? 1 : 0);
}

std::string utf16_bytes(std::string_view text) {
    std::string out;
    for (char16_t unit : base::utf::to_utf16(text))
        append_u16(out, unit);
    append_u16(out, 0);
    return out;
}

} // namespace

std::optional<Value> query(std::string_view resource, std::string_view sub_block) {
    auto block = read_block(resource, 0, resource.size());
    if (!block) return std::nullopt;
    const std::u16string path = base::utf::to_utf16(sub_block);
    for (std::size_t start = 0; start < path.size();) {
        std::size_t cut = path.find(u'\\', start);
        if (cut == std::u16string::npos) cut = path.size();
        if (cut > start) {
            block = find_child(resource, *block, std::u16string_view(path).substr(start, cut - start));
            if (!block) return std::nullopt;
        }
        start = cut + 1;
    }
    Value value;
    value.data = resource.substr(block->value_at, block->end - block->value_at);
    value.length = block->value_length;
    value.text = block->text;
    return value;
}

std::string value_text(const Value& value) {
    std::u16string units;
    for (std::size_t i = 0; i < value.length && 2 * i + 1 < value.data.size(); ++i)
        units.push_back(u16_at(value.data, 2 * i));
    return base::utf::from_utf16_lossy(units);
}

std::string build(const std::vector<StringTable>& tables, const std::vector<std::uint32_t>& translations) {
    std::string string_tables;
    for (const StringTable& table : tables) {
        std::string strings;
        for (const auto& [name, text] : table.strings) {
            const std::string value = utf16_bytes(text);
            append_block(strings, name, static_cast<std::uint16_t>(value.size() / 2), true, value, "");
        }
        append_block(string_tables, table.code, 0, true, "", strings);
    }
    std::string list;
    for (std::uint32_t code : translations) {
        append_u16(list, code & 0xFFFF);
        append_u16(list, code >> 16);
    }
    std::string vars;
    append_block(vars, "Translation", static_cast<std::uint16_t>(list.size()), false, list, "");
    std::string children;
    append_block(children, "StringFileInfo", 0, true, "", string_tables);
    append_block(children, "VarFileInfo", 0, true, "", vars);
    // The fixed part: its signature and structure version, the rest left zero.
    std::string fixed(52, '\0');
    fixed[0] = static_cast<char>(0xBD);
    fixed[1] = static_cast<char>(0x04);
    fixed[2] = static_cast<char>(0xEF);
    fixed[3] = static_cast<char>(0xFE);
    fixed[6] = 1;
    std::string out;
    append_block(out, "VS_VERSION_INFO", static_cast<std::uint16_t>(fixed.size()), false, fixed, children);
    return out;
}

} // namespace kes::startup::version_resource

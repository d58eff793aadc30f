/*
 * Lists the graphics adapters of a KmtDevice with a cleaned name, memory sizes and, on request, a
 * temperature. A refresh closes the old handles, enumerates again, queries each adapter and either
 * keeps its handle in list_ or closes it at once. GpuAdapters owns the handles in its list until
 * close_all, and the temperature query relies on them being open. The hardware scheduling check
 * works apart from that list and closes the handles it enumerates.
 */
#include "monitor/kmt.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <regex>

#include "base/unicode.h"
#include "base/utf.h"

namespace kes::monitor::kmt {

namespace {

// The words must be in lower case, because the name is lowered before the search. They match
// anywhere in it.
constexpr std::array<std::string_view, 6> kFilterWords = {
    "basic display", "basic render", "remote display", "virtual", "parsec", "dummy",
};

// Copying the bytes avoids an unaligned read. The caller must make sure that offset plus the size
// of T stays within the span.
template <class T> T read_at(std::span<const std::byte> bytes, std::size_t offset) {
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

std::string registry_name(std::span<const std::byte> reply) {
    std::u16string units;
    // The name ends at the first zero unit or after 260 units, so the reply must hold at least 520
    // bytes.
    for (std::size_t i = 0; i < 260; ++i) {
        const auto unit = read_at<char16_t>(reply, i * 2);
        if (unit == 0) break;
        units.push_back(unit);
    }
    return base::utf::from_utf16_lossy(units);
}

struct Sizes {
    double dedicated = 0;
    double shared = 0;
};

Sizes segment_sizes(KmtDevice& device, std::uint32_t handle) {
    std::array<std::byte, kSegmentSizeSize> reply{};
    device.query(handle, kQuerySegmentSize, reply); // a failed query leaves both sizes at 0
    // The second size is read at offset 16, passing over the eight bytes after the first.
    return {static_cast<double>(read_at<std::uint64_t>(reply, 0)),
            static_cast<double>(read_at<std::uint64_t>(reply, 16))};
}

std::string raw_name(KmtDevice& device, std::uint32_t handle) {
    std::vector<std::byte> reply(kRegistryInfoSize);
    return device.query(handle, kQueryRegistryInfo, reply) ? registry_name(reply) : std::string();
}

// Every Unicode white-space character as a plain space, so the patterns below see white space as
// the processor name's cleaning does.
std::string plain_spaces(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        // decode_utf8 moves pos past the character, so start to pos are its original bytes, which
        // are copied unchanged if it is not white space.
        if (base::unicode::is_white_space(base::utf::decode_utf8(text, pos, true))) {
            out.push_back(' ');
        } else {
            out.append(text.substr(start, pos - start));
        }
    }
    return out;
}

std::string collapse_spaces(std::string_view text) {
    std::string joined;
    for (std::size_t at = text.find_first_not_of(' '); at != std::string_view::npos;
         at = text.find_first_not_of(' ', at)) {
        // At the last word find returns npos, which min turns into the end of the text.
        const std::size_t end = std::min(text.find(' ', at), text.size());
        if (!joined.empty()) joined += ' ';
        joined.append(text.substr(at, end - at));
        at = end;
    }
    return joined;
}

} // namespace

std::vector<EnumRecord> enumerate(KmtDevice& device) {
    return device.enumerate();
}

bool is_filtered_name(std::string_view raw_name) {
    const std::string lower = base::unicode::to_lower(raw_name);
    return std::any_of(kFilterWords.begin(), kFilterWords.end(),
                       [&](std::string_view word) { return lower.find(word) != std::string::npos; });
}

// The patterns run on names read from a reply of at most 260 UTF-16 units, which keeps the
// matcher's recursion well inside a job's stack.
std::string clean_name(std::string_view raw_name) {
    static const std::regex marks(R"(\((R|TM|r|tm)\))");
    static const std::regex memory(R"(\(\s*\d+\s*GB\s*\))", std::regex::icase);
    static const std::regex geforce(R"(\bGeForce\s+)");
    static const std::regex trailing(R"(\s+(GPU|Graphics)$)", std::regex::icase);
    // The order matters, as the last pattern only matches at the very end: "Card(TM) X GPU (8 GB)"
    // loses the mark, then the memory size, then the space left behind, and only then can " GPU"
    // go, leaving "Card X".
    std::string name = plain_spaces(raw_name);
    name = std::regex_replace(name, marks, "");
    name = std::regex_replace(name, memory, "");
    name = std::regex_replace(name, geforce, "");
    name = std::string(base::unicode::trim(name));
    name = std::regex_replace(name, trailing, "");
    // A part removed from the middle can leave two spaces, as "Card (R) X" does.
    return collapse_spaces(name);
}

i18n::Msg display_name(std::string_view raw_name) {
    if (raw_name.empty()) return i18n::Msg::text("Graphics card");
    std::string cleaned = clean_name(raw_name);
    // A name made up of marks alone, such as "(R)", is empty after cleaning.
    return cleaned.empty() ? i18n::Msg::text("Graphics") : i18n::Msg::raw(std::move(cleaned));
}

GpuAdapters::GpuAdapters(std::shared_ptr<KmtDevice> device) : device_(std::move(device)) {}

GpuAdapters::~GpuAdapters() {
    close_all();
}

GpuAdapters& GpuAdapters::operator=(GpuAdapters&& other) noexcept {
    if (this == &other) return *this;
    // The old handles must be closed while device_ is still the device they came from.
    close_all();
    device_ = std::move(other.device_);
    list_ = std::move(other.list_);
    // Leaves the source without handles, so that its destructor cannot close those that now belong
    // here.
    other.list_.clear();
    return *this;
}

void GpuAdapters::close_all() {
    if (device_) {
        for (const GpuAdapter& adapter : list_)
            device_->close(adapter.handle);
    }
    list_.clear();
}

void GpuAdapters::refresh() {
    close_all();
    if (!device_) return;
    for (const EnumRecord& record : enumerate(*device_)) {
        const std::string name = raw_name(*device_, record.handle);
        const Sizes sizes = segment_sizes(*device_, record.handle);
        // A nameless adapter with dedicated memory is kept and shown as "Graphics card". A dropped
        // one is closed here because no list entry will own its handle.
        if ((name.empty() && sizes.dedicated == 0) || is_filtered_name(name)) {
            device_->close(record.handle);
            continue;
        }
        list_.push_back({.name = display_name(name),
                         .luid_high = record.luid_high,
                         .luid_low = record.luid_low,
                         .dedicated_bytes = sizes.dedicated,
                         .shared_bytes = sizes.shared,
                         .handle = record.handle});
    }
    // Largest dedicated memory first, with equal sizes in enumeration order. The index given to
    // temperature refers to this order.
    std::stable_sort(list_.begin(), list_.end(), [](const GpuAdapter& a, const GpuAdapter& b) {
        return a.dedicated_bytes > b.dedicated_bytes;
    });
}

std::optional<double> GpuAdapters::temperature(std::size_t index) {
    if (index >= list_.size() || !list_[index].temperature_supported) return std::nullopt;
    GpuAdapter& adapter = list_[index];
    std::array<std::byte, kPerfDataSize> reply{}; // the physical adapter index, first word, stays 0
    if (!device_->query(adapter.handle, kQueryPerfData, reply)) {
        // One failed query ends the queries for this adapter until refresh builds a new entry.
        adapter.temperature_supported = false;
        return std::nullopt;
    }
    // The reply is in tenths of a degree, so 655 means 65.5. A value outside 5 to 130 gives no
    // temperature, but the adapter is asked again next time.
    const double celsius = read_at<std::uint32_t>(reply, kPerfTemperatureOffset) / 10.0;
    if (celsius < 5 || celsius > 130) return std::nullopt;
    return celsius;
}

bool hw_scheduling_supported(KmtDevice& device) {
    bool supported = false;
    for (const EnumRecord& record : enumerate(device)) {
        std::array<std::byte, kWddm27CapsSize> caps{};
        if (device.query(record.handle, kQueryWddm27Caps, caps) &&
            (read_at<std::uint32_t>(caps, 0) & 1) != 0) {
            supported = true;
        }
        // The loop runs on after a match, because each enumerated handle has to be closed.
        device.close(record.handle);
    }
    return supported;
}

bool hw_scheduling_supported() {
    return hw_scheduling_supported(*make_platform_device());
}

} // namespace kes::monitor::kmt

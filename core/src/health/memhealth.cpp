/*
 * Gathers evidence about the PC's memory from the firmware's SMBIOS table, the results of Windows'
 * memory diagnostics and its hardware error events, and condenses it into one report with a
 * verdict. The module list comes from walking the SMBIOS bytes. Both event queries run wevtutil
 * and parse its XML; the newest test result is picked from one, and the other's raw error records
 * are decoded for their severity. A log that can't be read travels as an empty optional, apart
 * from a log that holds no events, because the verdict must not take the first for good news.
 */
#include "memhealth.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include <rapidxml/rapidxml.hpp>

#include "base/paths.h"
#include "base/unicode.h"
#include "base/utf.h"
#include "i18n/numbers.h"
#include "platform/firmware.h"

namespace kes::health::memhealth {

namespace {

using Node = rapidxml::xml_node<char>;

constexpr std::size_t kRawHeaderSize = 8;
constexpr std::uint8_t kTypeMemoryDevice = 17;
constexpr std::uint8_t kTypeEndOfTable = 127;
constexpr std::uint64_t kQueryTimeLimitSeconds = 15;

constexpr std::size_t kCperHeaderSize = 128;
constexpr std::size_t kSectionDescriptorSize = 72;
// Section types in the byte order they have inside an error record, so memory_section_severities
// can compare them without swapping.
constexpr std::array<std::uint8_t, 16> kPlatformMemoryError = {
    0x14, 0x11, 0xBC, 0xA5, 0x64, 0x6F, 0xDE, 0x4E, 0xB8, 0x63, 0x3E, 0x83, 0xED, 0x7C, 0x83, 0xB1};
constexpr std::array<std::uint8_t, 16> kPlatformMemoryError2 = {
    0xFC, 0x04, 0xEC, 0x61, 0xE6, 0x48, 0x13, 0xD8, 0x25, 0xC9, 0x8D, 0xAA, 0x44, 0x75, 0x0B, 0x12};
constexpr std::uint32_t kSeverityRecoverable = 0;
constexpr std::uint32_t kSeverityFatal = 1;
constexpr std::uint32_t kSeverityCorrected = 2;
// A section severity of 4 or more is no severity, and the record's own is used instead. 3 passes
// as valid, but classify counts it as neither corrected nor uncorrected.
constexpr std::uint32_t kSeverityCount = 4;

// The caller must have checked that offset + width lies within bytes, and width may be at most 4.
// The cast to uint8_t keeps bytes from 0x80 up from being sign-extended into the higher bits.
// Bytes 34 12 give 0x1234.
std::uint32_t read_le(std::string_view bytes, std::size_t offset, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[offset + i])) << (8 * i);
    }
    return value;
}

// ---- SMBIOS

// Bytes from 0x80 up are not ASCII and stand for U+FFFD.
std::string smbios_text(std::string_view bytes) {
    std::string text;
    for (char byte : bytes) {
        if (static_cast<std::uint8_t>(byte) < 0x80)
            text += byte;
        else
            base::utf::append_utf8(text, U'\uFFFD');
    }
    return std::string(base::unicode::trim(text));
}

// formatted points into the table and must not outlive it; the strings are copies. Fields refer to
// strings by a number that starts at 1, so number 1 is strings[0].
struct Structure {
    std::string_view formatted;
    std::vector<std::string> strings;
    std::optional<std::size_t> next; // none: the walk ends after this structure
};

// The structure at offset; none when it is malformed.
std::optional<Structure> structure_at(std::string_view table, std::size_t offset) {
    // The subtraction can't wrap: the walk starts at 0, and next is never beyond the table's end.
    // At exactly the end nothing is left, and the walk stops here.
    if (table.size() - offset < 4) return std::nullopt;
    const std::size_t length = static_cast<std::uint8_t>(table[offset + 1]);
    // A length under 4 wouldn't even cover the structure's own header, and one beyond the table
    // would make the field reads run outside it.
    if (length < 4 || length > table.size() - offset) return std::nullopt;
    Structure s{table.substr(offset, length), {}, std::nullopt};
    const std::size_t strings_start = offset + length;
    // With no room for the closing pair of zeros the structure still counts, but without next
    // nothing is looked for behind it. The same holds when the pair isn't found below.
    if (table.size() - strings_start < 2) return s;
    // The explicit length is needed: built from the literal alone, the view would end at the first
    // zero and be empty.
    const std::size_t end = table.find(std::string_view("\0\0", 2), strings_start);
    if (end == std::string_view::npos) return s;
    // With a formatted part of 27 bytes at offset 0 and the strings "A" and "B", the text takes
    // bytes 27 to 29, the pair of zeros sits at 30, and the next structure begins at 32.
    s.next = end + 2;
    std::string_view rest = table.substr(strings_start, end - strings_start);
    // A structure without strings has the pair of zeros right behind its formatted part; the loop
    // would turn that into one empty string.
    if (end == strings_start) return s;
    while (true) {
        const std::size_t zero = rest.find('\0');
        s.strings.push_back(smbios_text(rest.substr(0, zero)));
        if (zero == std::string_view::npos) break;
        rest.remove_prefix(zero + 1);
    }
    return s;
}

// Compares the whole text, so a real maker whose name merely contains one of these words is kept.
bool is_placeholder_maker(std::string_view maker) {
    const std::string lowered = base::unicode::to_lower(maker);
    return lowered.empty() || lowered == "unknown" || lowered == "undefined" || lowered == "manufacturer" ||
           lowered == "not specified";
}

// A speed field, its extended field used when it holds 0xFFFF; absent when zero or not given.
std::optional<std::uint32_t> speed_at(std::string_view device, std::size_t offset, std::size_t extended) {
    if (device.size() < offset + 2) return std::nullopt;
    std::uint32_t speed = read_le(device, offset, 2);
    if (speed == 0xFFFF) {
        // Structures grow with the SMBIOS version, so a field is read when the structure is long
        // enough to hold it; otherwise the speed is absent.
        if (device.size() < extended + 4) return std::nullopt;
        speed = read_le(device, extended, 4);
    }
    if (speed == 0) return std::nullopt;
    return speed;
}

// A memory device of 14 bytes or more; none for an empty socket.
std::optional<MemoryModule> memory_device(const Structure& s) {
    const std::string_view device = s.formatted;
    // The size field ends at byte 14, which is why memory_modules passes no shorter structure.
    const std::uint32_t size = read_le(device, 0x0C, 2);
    if (size == 0) return std::nullopt;
    MemoryModule module;
    // 0x7FFF says that the size didn't fit and stands in megabytes in the 32-bit field at 0x1C,
    // whose top bit is not part of the number.
    if (size == 0x7FFF) {
        if (device.size() >= 0x1C + 4) module.size_mb = read_le(device, 0x1C, 4) & 0x7FFFFFFF;
    } else if (size != 0xFFFF) {
        // The top bit marks a size in kilobytes: 0x8400 is 1024 KB, so 1 MB, while 0x4000 is 16384
        // MB. An unknown size, 0xFFFF, takes neither branch and leaves size_mb as it was, yet the
        // module is still listed.
        module.size_mb = (size & 0x8000) != 0 ? (size & 0x7FFF) / 1024 : size;
    }
    if (device.size() >= 0x12 + 1)
        module.memory_type = memory_type_name(static_cast<std::uint8_t>(device[0x12]));
    if (device.size() >= 0x17 + 1) {
        const std::size_t number = static_cast<std::uint8_t>(device[0x17]);
        // Zero means that no maker is given. A number beyond the strings found is ignored, and so
        // is a placeholder; the manufacturer then stays as it was.
        if (number != 0 && number <= s.strings.size() && !is_placeholder_maker(s.strings[number - 1])) {
            module.manufacturer = s.strings[number - 1];
        }
    }
    module.speed = speed_at(device, 0x15, 0x54);
    module.configured_speed = speed_at(device, 0x20, 0x58);
    return module;
}

// ---- Event XML

std::string_view name_of(const rapidxml::xml_base<char>* item) {
    return {item->name(), item->name_size()};
}

const rapidxml::xml_attribute<char>* attribute(const Node* element, std::string_view name) {
    for (auto* a = element->first_attribute(); a; a = a->next_attribute()) {
        if (name_of(a) == name) return a;
    }
    return nullptr;
}

// The namespace an element's name is in, from the nearest declaration of its prefix; none when the
// prefix is not declared.
std::optional<std::string_view> namespace_of(const Node* element) {
    const std::string_view name = name_of(element);
    const std::size_t colon = name.find(':');
    const std::string declaration = colon == std::string_view::npos
                                        ? std::string("xmlns")
                                        : "xmlns:" + std::string(name.substr(0, colon));
    // Goes outward from the element itself, so the innermost declaration wins; the type test ends
    // the climb at the document node. For "e:Event" the attribute looked for is "xmlns:e".
    for (const Node* at = element; at && at->type() == rapidxml::node_element; at = at->parent()) {
        if (const auto* a = attribute(at, declaration)) return std::string_view(a->value(), a->value_size());
    }
    // An unprefixed name without a declaration is in no namespace, which is a valid answer; an
    // undeclared prefix gives none. Neither equals the event namespace.
    if (colon == std::string_view::npos) return std::string_view(); // no default namespace
    return std::nullopt;
}

// The prefix is free to vary, so the local name and the namespace decide. An element called "Data"
// from a foreign namespace is not taken.
bool is_event_element(const Node* node, std::string_view local) {
    if (node->type() != rapidxml::node_element) return false;
    const std::string_view name = name_of(node);
    const std::size_t colon = name.find(':');
    if ((colon == std::string_view::npos ? name : name.substr(colon + 1)) != local) return false;
    return namespace_of(node) == kEventNamespace;
}

const Node* first_child(const Node* parent, std::string_view local) {
    for (const Node* child = parent->first_node(); child; child = child->next_sibling()) {
        if (is_event_element(child, local)) return child;
    }
    return nullptr;
}

// Gives the first text or CDATA child alone, as a view into the parsed buffer; it has to be copied
// before the document goes away, as read_event does.
std::string_view text_of(const Node* element) {
    for (const Node* child = element->first_node(); child; child = child->next_sibling()) {
        if (child->type() == rapidxml::node_data || child->type() == rapidxml::node_cdata) {
            return {child->value(), child->value_size()};
        }
    }
    return {};
}

// The node after `node` in document order within `top`'s subtree, without recursion.
const Node* next_in(const Node* node, const Node* top) {
    if (const Node* child = node->first_node()) return child;
    // The climb stops at top before asking for its siblings. That keeps read_event from picking up
    // the data of the event that follows.
    for (const Node* at = node; at != top && at->parent(); at = at->parent()) {
        if (const Node* sibling = at->next_sibling()) return sibling;
    }
    return nullptr;
}

// An event that lacks a usable ID or time is dropped as a whole; parse_events goes on with the
// others.
std::optional<LoggedEvent> read_event(const Node* event) {
    const Node* system = first_child(event, "System");
    if (!system) return std::nullopt;
    const Node* id = first_child(system, "EventID");
    const Node* created = first_child(system, "TimeCreated");
    if (!id || !created) return std::nullopt;
    const auto event_id = parse_event_id(base::unicode::trim(text_of(id)));
    if (!event_id) return std::nullopt;
    const auto* system_time = attribute(created, "SystemTime");
    if (!system_time) return std::nullopt;
    const auto time = parse_event_time({system_time->value(), system_time->value_size()});
    if (!time) return std::nullopt;
    LoggedEvent logged{*event_id, *time, {}};
    // Searches the whole event, so the element that holds the data may have any name. Unnamed
    // values share the empty key, and of values with the same name the last one stays.
    for (const Node* node = next_in(event, event); node; node = next_in(node, event)) {
        if (!is_event_element(node, "Data")) continue;
        const auto* name = attribute(node, "Name");
        logged.data[name ? std::string(name->value(), name->value_size()) : std::string()] =
            std::string(text_of(node));
    }
    return logged;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

// ---- SMBIOS

Result<std::string, std::string> read_smbios() {
    // The first call, with no buffer, asks for the size; the second one fills a buffer of that
    // size.
    const std::uint32_t size = platform::system_firmware_table(platform::kFirmwareRawSmbios, 0, {});
    if (size == 0) return fail(std::string("no SMBIOS table"));
    std::vector<std::uint8_t> buffer(size, 0);
    // A different answer means the table changed between the calls or the second call failed; the
    // buffer is then discarded, not read in part.
    if (platform::system_firmware_table(platform::kFirmwareRawSmbios, 0, buffer) != size) {
        return fail(std::string("SMBIOS table changed size"));
    }
    return smbios_table(std::string_view(reinterpret_cast<const char*>(buffer.data()), buffer.size()));
}

Result<std::string, std::string> smbios_table(std::string_view raw) {
    if (raw.size() < kRawHeaderSize) return fail(std::string("short SMBIOS header"));
    const std::size_t length = read_le(raw, 4, 4);
    // The length in the header is cut to the bytes that are there, so a header that claims too
    // much yields a shorter table and not an error.
    return std::string(raw.substr(kRawHeaderSize, std::min(length, raw.size() - kRawHeaderSize)));
}

std::vector<MemoryModule> memory_modules(std::string_view table) {
    std::vector<MemoryModule> modules;
    std::optional<std::size_t> offset = 0;
    // next always lies beyond the current structure, so the walk comes to an end. A malformed
    // structure stops it too, but the modules found before are kept.
    while (offset) {
        const auto s = structure_at(table, *offset);
        if (!s) break;
        const auto type = static_cast<std::uint8_t>(s->formatted[0]);
        if (type == kTypeEndOfTable) break;
        if (type == kTypeMemoryDevice && s->formatted.size() >= 14) {
            if (auto module = memory_device(*s)) modules.push_back(std::move(*module));
        }
        offset = s->next;
    }
    return modules;
}

// A code not listed gives an empty name. The views refer to string literals, so they stay valid
// for good.
std::string_view memory_type_name(std::uint8_t code) {
    switch (code) {
    case 0x0F:
        return "SDRAM";
    case 0x12:
        return "DDR";
    case 0x13:
        return "DDR2";
    case 0x14:
        return "DDR2 FB-DIMM";
    case 0x18:
        return "DDR3";
    case 0x19:
        return "FBD2";
    case 0x1A:
        return "DDR4";
    case 0x1B:
        return "LPDDR";
    case 0x1C:
        return "LPDDR2";
    case 0x1D:
        return "LPDDR3";
    case 0x1E:
        return "LPDDR4";
    case 0x20:
        return "HBM";
    case 0x21:
        return "HBM2";
    case 0x22:
        return "DDR5";
    case 0x23:
        return "LPDDR5";
    case 0x24:
        return "HBM3";
    default:
        return "";
    }
}

// ---- Event log

std::optional<Events> query_events(system::proc::ProcessRunner& runner, std::string_view xpath,
                                   std::uint32_t count) {
    // Started by its full path in the system folder, so the search path has no say in which
    // program runs.
    system::proc::Cmd cmd(base::paths::join(system::proc::system32_dir_cached(), "wevtutil.exe"));
    cmd.arg("qe").arg("System").arg("/q:" + std::string(xpath)).arg("/c:" + std::to_string(count));
    // Newest first, so the count limit cuts off the oldest events and not the latest.
    cmd.arg("/rd:true").arg("/f:xml");
    cmd.timeout = system::proc::TimeLimit{kQueryTimeLimitSeconds, 0};
    const system::proc::TextResult run = system::proc::run_capture(runner, cmd);
    if (!run.success) return std::nullopt;
    return parse_events(run.text);
}

std::optional<Events> diagnostics_results(system::proc::ProcessRunner& runner) {
    return query_events(runner, kDiagnosticsQuery, kDiagnosticsCount);
}

std::optional<Events> whea_errors(system::proc::ProcessRunner& runner) {
    return query_events(runner, kWheaQuery, kWheaCount);
}

std::optional<Events> parse_events(std::string_view output) {
    // wevtutil writes the events one after another, with no element around them.
    std::string text = "<Events>" + std::string(output) + "</Events>";
    auto document = std::make_unique<rapidxml::xml_document<char>>(); // its pool is too big for a stack
    try {
        // The parser works inside text, and the nodes point into it, so text has to outlive the
        // document's use. rapidxml doesn't compare closing tags with opening ones unless told to;
        // the flag makes mismatched output a parse error.
        document->parse<rapidxml::parse_validate_closing_tags>(text.data());
    } catch (const rapidxml::parse_error&) {
        return std::nullopt; // an answer cut short or garbled says nothing about errors
    }
    Events events;
    for (const Node* node = document->first_node(); node; node = next_in(node, document.get())) {
        if (!is_event_element(node, "Event")) continue;
        if (auto event = read_event(node)) events.push_back(std::move(*event));
    }
    return events;
}

// Reads an optional sign and digits, with single underscores allowed between digits as in Python's
// int: "1_101" gives 1101, while "_1", "1_" and "1__0" give none.
std::optional<i128> parse_event_id(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // Requiring a digit at the end also guarantees that the character after an underscore exists
    // when the loop looks at it.
    if (text.empty() || !is_digit(text.front()) || !is_digit(text.back())) return std::nullopt;
    using u128 = unsigned __int128;
    // The negative range reaches one further than the positive one, down to -2^127.
    const u128 limit = (u128{1} << 127) - (negative ? 0 : 1);
    u128 magnitude = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '_') {
            if (!is_digit(text[i + 1])) return std::nullopt; // a doubled underscore; never the last
            continue;
        }
        if (!is_digit(c)) return std::nullopt;
        const auto digit = static_cast<unsigned>(c - '0');
        // Tests before multiplying, so magnitude never passes the limit. With a limit of 127 and
        // 12 read so far, a 7 passes since (127 - 7) / 10 is 12, and an 8 fails since (127 - 8) /
        // 10 is 11.
        if (magnitude > (limit - digit) / 10) return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    if (!negative) return static_cast<i128>(magnitude);
    // 2^127 has no positive i128 form, so the lowest value is reached as -(2^127 - 1) - 1.
    return magnitude == (u128{1} << 127) ? static_cast<i128>(-static_cast<i128>(magnitude - 1) - 1)
                                         : -static_cast<i128>(magnitude);
}

// Takes the first 19 characters as UTC and ignores what follows them, such as a fraction and "Z":
// "1970-01-02T00:00:30.5Z" gives 86430.
std::optional<double> parse_event_time(std::string_view text) {
    constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd";
    if (text.size() < kShape.size()) return std::nullopt;
    // A 'd' in the shape asks for a digit and any other character for itself. Once this has
    // passed, number can subtract '0' without checking.
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        if (kShape[i] == 'd' ? !is_digit(text[i]) : text[i] != kShape[i]) return std::nullopt;
    }
    const auto number = [&](std::size_t at, std::size_t digits) {
        int value = 0;
        for (std::size_t i = 0; i < digits; ++i)
            value = value * 10 + (text[at + i] - '0');
        return value;
    };
    const std::chrono::year_month_day date{std::chrono::year(number(0, 4)),
                                           std::chrono::month(static_cast<unsigned>(number(5, 2))),
                                           std::chrono::day(static_cast<unsigned>(number(8, 2)))};
    const int hour = number(11, 2);
    const int minute = number(14, 2);
    const int second = number(17, 2);
    if (!date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    const auto days = std::chrono::sys_days(date).time_since_epoch().count();
    return static_cast<double>(static_cast<std::int64_t>(days) * 86400 + hour * 3600 + minute * 60 + second);
}

LastTest last_test(const Events& diagnostics) {
    LastTest newest;
    std::optional<double> newest_time;
    for (const LoggedEvent& event : diagnostics) {
        std::uint8_t result = 0;
        if (event.event_id == 1101 || event.event_id == 1201)
            result = kTestNoErrors;
        else if (event.event_id == 1102 || event.event_id == 1202)
            result = kTestErrorsFound;
        else
            continue;
        // Compares the times and doesn't rely on the order of the events; of two at the same time
        // the one listed first stays. With no test event at all the default LastTest is returned.
        if (newest_time && !(event.time > *newest_time)) continue;
        newest_time = event.time;
        newest = {result, event.time};
    }
    return newest;
}

// ---- Hardware errors

std::optional<std::string> decode_hex(std::string_view text) {
    const auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string bytes;
    bytes.reserve(text.size() / 2);
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // Blanks may stand between pairs but not inside one: "43 50" gives "CP", while "4 3" fails
        // because the blank is no hex digit.
        if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r') {
            ++i;
            continue;
        }
        // A lone last digit makes the whole text invalid, so a truncated record is never decoded
        // in part.
        if (i + 1 >= text.size()) return std::nullopt;
        const int high = nibble(c);
        const int low = nibble(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return bytes;
}

std::vector<std::uint32_t> memory_section_severities(std::string_view record) {
    if (record.size() < kCperHeaderSize || !record.starts_with("CPER")) return {};
    // The claimed count is cut to the descriptors that fit: 300 bytes leave 172 behind the header,
    // room for two of 72, even if the header says five. All descriptor reads below therefore stay
    // within the record.
    const std::size_t count = std::min<std::size_t>(
        read_le(record, 10, 2), (record.size() - kCperHeaderSize) / kSectionDescriptorSize);
    const std::uint32_t record_severity = read_le(record, 12, 4);
    std::vector<std::uint32_t> severities;
    for (std::size_t n = 0; n < count; ++n) {
        const std::string_view descriptor = record.substr(kCperHeaderSize + n * kSectionDescriptorSize);
        const std::string_view type = descriptor.substr(16, 16);
        const auto is = [&](const std::array<std::uint8_t, 16>& guid) {
            return std::equal(guid.begin(), guid.end(), type.begin(),
                              [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
        };
        if (!is(kPlatformMemoryError) && !is(kPlatformMemoryError2)) continue;
        const std::uint32_t severity = read_le(descriptor, 48, 4);
        // Without this replacement, a section with an unusable severity would not be counted even
        // when the record as a whole has one.
        severities.push_back(severity < kSeverityCount ? severity : record_severity);
    }
    return severities;
}

ErrorKind classify(const LoggedEvent& event) {
    const auto raw = event.data.find("RawData");
    // Missing, blank or undecodable data leaves the error uncounted, since nothing then shows that
    // it concerns memory.
    if (raw == event.data.end()) return ErrorKind::NotCounted;
    const std::string_view value = base::unicode::trim(raw->second);
    if (value.empty()) return ErrorKind::NotCounted;
    const auto bytes = decode_hex(value);
    if (!bytes) return ErrorKind::NotCounted;
    bool corrected = false;
    for (std::uint32_t severity : memory_section_severities(*bytes)) {
        // One uncorrected section settles the event at once, whatever the others say. Corrected
        // has to wait for the end of the loop, because a worse section may follow. Either way the
        // event counts once.
        if (severity == kSeverityRecoverable || severity == kSeverityFatal) return ErrorKind::Uncorrected;
        if (severity == kSeverityCorrected) corrected = true;
    }
    return corrected ? ErrorKind::Corrected : ErrorKind::NotCounted;
}

// ---- The report and its texts

std::uint8_t verdict(std::uint8_t last_test, bool diagnostics_read, bool errors_read, std::uint32_t corrected,
                     std::uint32_t uncorrected) {
    // Comes first because a failed memory test is proof by itself, even if the hardware error log
    // couldn't be read.
    if (last_test == kTestErrorsFound) return kVerdictErrors;
    // Comes before the counts, because zero errors from a log that wasn't read would otherwise
    // pass as a good result.
    if (!diagnostics_read || !errors_read) return kVerdictLogUnreadable;
    if (uncorrected > 0) return kVerdictErrors;
    if (corrected > 0) return kVerdictCorrected;
    return kVerdictNoErrors;
}

MemoryHealth report(system::proc::ProcessRunner& runner) {
    return report(runner, read_smbios());
}

MemoryHealth report(system::proc::ProcessRunner& runner, const Result<std::string, std::string>& smbios) {
    MemoryHealth health;
    // A failed SMBIOS read leaves the module list empty and has no influence on the verdict.
    if (smbios) health.modules = memory_modules(*smbios);
    // The two queries run one after the other, each with its own time limit, so a caller may wait
    // for the sum of both.
    const auto diagnostics = diagnostics_results(runner);
    const auto errors = whea_errors(runner);
    if (diagnostics) {
        const LastTest test = last_test(*diagnostics);
        health.last_test = test.result;
        health.last_test_time = test.time;
    }
    if (errors) {
        for (const LoggedEvent& event : *errors) {
            const ErrorKind kind = classify(event);
            if (kind == ErrorKind::Uncorrected) ++health.uncorrected;
            if (kind == ErrorKind::Corrected) ++health.corrected;
        }
    }
    health.verdict = verdict(health.last_test, diagnostics.has_value(), errors.has_value(), health.corrected,
                             health.uncorrected);
    return health;
}

i18n::Msg verdict_text(std::uint8_t last_test, std::uint8_t verdict) {
    switch (verdict) {
    case kVerdictNoErrors:
        // The test is mentioned when there was one; without it the text speaks of the Windows log
        // alone.
        if (last_test == kTestNoErrors) {
            return i18n::Msg::text(
                       "The last full memory test found no errors, and Windows hasn't logged any in "
                       "the last {n} days.")
                .set_u32("n", kErrorWindowDays);
        }
        return i18n::Msg::text("Windows hasn't logged any memory errors in the last {n} days.")
            .set_u32("n", kErrorWindowDays);
    case kVerdictCorrected:
        return i18n::Msg::text(
            "Windows fixed some memory errors on its own. If this keeps happening, run a full "
            "memory test from Fix-it tools.");
    case kVerdictErrors:
        // This verdict has two causes, and a failed test is named first, in the same order as
        // verdict decides.
        if (last_test == kTestErrorsFound) {
            return i18n::Msg::text("The last memory test found errors. A memory module may be failing — save "
                                   "your work often and have it checked.");
        }
        return i18n::Msg::text(
            "Windows logged memory errors it couldn't fix. A memory module may be failing — "
            "save your work often and have it checked.");
    // Other verdicts, an unreadable log among them, have no text here and give an empty message.
    default:
        return i18n::Msg::raw("");
    }
}

std::string format_gb(std::uint64_t size_mb, i18n::Lang lang) {
    const double gb = static_cast<double>(size_mb) / 1024.0;
    // One decimal is shown for a fractional size below 10 GB, and none otherwise: 1536 MB gives
    // 1.5, and 16384 MB gives 16.
    const unsigned decimals = gb != std::floor(gb) && gb < 10 ? 1 : 0;
    return i18n::format_fixed(gb, decimals, lang) + " GB";
}

} // namespace kes::health::memhealth

// Memory health: the SMBIOS walk over tables built here, wevtutil's event XML, the hardware-error
// records, the report over a scripted event-log tool, and the texts.

#include "health/memhealth.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <variant>

#include <fmt/format.h>

namespace kes::health::memhealth {
namespace {

// ---- SMBIOS builders

void put(std::string& bytes, std::size_t offset, std::size_t width, std::uint64_t value) {
    if (offset + width > bytes.size()) return; // a shorter structure has no such field
    // Writes the low byte first, so the tables are little-endian on any host: 0x2000 in two bytes
    // becomes 00 20.
    for (std::size_t i = 0; i < width; ++i)
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// One structure: the formatted area, then the strings and the closing zeros.
std::string structure(std::string formatted, const std::vector<std::string>& strings = {}) {
    // Each string gets its own zero and one more closes the set, so {"Kingston"} adds 8 + 1 + 1 =
    // 10 bytes.
    std::string bytes = std::move(formatted);
    for (const std::string& s : strings)
        bytes += s + '\0';
    // A structure without strings still ends in two zeros. With one, the walk would look for the
    // second inside the next structure and lose its place.
    if (strings.empty()) bytes += '\0';
    return bytes + '\0';
}

// Type 127 with the bare 4-byte header marks the end of the table.
std::string end_of_table() {
    return structure(std::string{'\x7F', '\x04', '\0', '\0'});
}

// Field values for a memory device structure. The defaults describe one module, 8192 MB of DDR4 at
// 3200 configured to 2933, so a test sets just the fields it is about.
struct Device {
    // 0x5C is the least length that holds all the fields below: the last one starts at 0x58 and
    // takes 4 bytes. Shorter lengths make the trailing fields disappear.
    std::size_t length = 0x5C;
    std::uint16_t size = 0x2000;
    // Read when `size` is 0x7FFF. The two extended speeds work alike and count when their 16-bit
    // field is 0xFFFF.
    std::uint32_t extended_size = 0;
    std::uint8_t type = 0x1A;
    // A string number counted from 1, not text; 0 means no string.
    std::uint8_t maker = 1;
    std::uint16_t speed = 3200;
    std::uint32_t extended_speed = 0;
    std::uint16_t configured = 2933;
    std::uint32_t extended_configured = 0;
};

// The length decides which fields exist, because put() skips those that don't fit. The first two
// bytes are written directly, so the length must be at least 2.
std::string formatted(const Device& d) {
    std::string bytes(d.length, '\0');
    bytes[0] = 17;
    bytes[1] = static_cast<char>(d.length);
    put(bytes, 0x0C, 2, d.size);
    put(bytes, 0x12, 1, d.type);
    put(bytes, 0x15, 2, d.speed);
    put(bytes, 0x17, 1, d.maker);
    put(bytes, 0x1C, 4, d.extended_size);
    put(bytes, 0x20, 2, d.configured);
    put(bytes, 0x54, 4, d.extended_speed);
    put(bytes, 0x58, 4, d.extended_configured);
    return bytes;
}

std::string device(const Device& d, const std::vector<std::string>& strings = {"Kingston"}) {
    return structure(formatted(d), strings);
}

// Walks a table of this one device and an end marker, so a result of other than one module points
// at the walk itself.
std::vector<MemoryModule> walk_one(const Device& d, const std::vector<std::string>& strings = {"Kingston"}) {
    return memory_modules(device(d, strings) + end_of_table());
}

TEST(SmbiosWalk, PopulatedSocketsInTableOrderEmptyOnesSkipped) {
    // A structure of another type in front of the devices. 0x18 is 24, its 4-byte header plus 20
    // filler bytes, so the walk has to step over both the formatted area and the two strings to
    // find the first device.
    const std::string bios =
        structure(std::string{'\0', '\x18', '\0', '\0'} + std::string(20, '\x01'), {"Vendor", "1.0"});
    Device first;
    Device empty;
    // A size of zero marks a socket with nothing in it. It yields no module at all, unlike an
    // unknown size, which is kept as 0 MB.
    empty.size = 0;
    Device second;
    second.size = 0x4000;
    second.type = 0x22;
    // Picks the second string, "SK Hynix"; reading the first one regardless would give "Part".
    second.maker = 2;
    second.speed = 4800;
    second.configured = 0;
    // Empty sockets in the middle and at the end show that one doesn't stop the walk and leaves no
    // gap in the result.
    const std::string table = bios + device(first) + device(empty) + device(second, {"Part", "SK Hynix"}) +
                              device(empty) + end_of_table();
    const std::vector<MemoryModule> modules = memory_modules(table);
    ASSERT_EQ(modules.size(), 2u);
    EXPECT_EQ(modules[0], (MemoryModule{"DDR4", "Kingston", 3200, 2933, 8192}));
    EXPECT_EQ(modules[1], (MemoryModule{"DDR5", "SK Hynix", 4800, std::nullopt, 16384}));
}

TEST(SmbiosWalk, SizesWithTheKilobyteUnitAndTheExtendedSize) {
    // The size word's top bit switches the unit to kilobytes: 0x8400 is 1,024 KB, hence 1 MB.
    // 0x7FFF sends the reader to the extended size at 0x1C, which needs a length of 32, so 28
    // gives 0. There the top bit is masked off, leaving 0x4000 = 16384. 0xFFFF means unknown, and
    // the extended size is then ignored.
    struct Case {
        std::uint16_t size;
        std::size_t length;
        std::uint32_t extended;
        std::uint64_t size_mb;
    } const cases[] = {
        {0x8400, 0x5C, 0, 1},            // 1,024 KB
        {0x8200, 0x5C, 0, 0},            // 512 KB rounds down
        {0x7FFF, 28, 0x4000, 0},         // too short for the extended size
        {0x7FFF, 32, 0x80004000, 16384}, // its top bit is not part of the size
        {0x7FFF, 0x5C, 0x00020000, 131072},
        {0xFFFF, 0x5C, 0x4000, 0}, // no size given
        {0x2000, 14, 0, 8192},     // the shortest device read
    };
    for (const Case& c : cases) {
        Device d;
        d.size = c.size;
        d.length = c.length;
        d.extended_size = c.extended;
        const auto modules = walk_one(d);
        // A module whose size can't be told is still listed, so the count stays 1 in all these
        // cases.
        ASSERT_EQ(modules.size(), 1u) << std::hex << c.size;
        EXPECT_EQ(modules[0].size_mb, c.size_mb) << std::hex << c.size << " length " << std::dec << c.length;
    }
}

TEST(SmbiosWalk, SpeedsAndTheirExtendedFieldsNeedTheLength) {
    // The lengths fall on field ends. The extended speeds end at 0x58 and 0x5C. The plain speed is
    // at 0x15 and needs 23 bytes, so 22 drops it; the configured one is at 0x20 and needs 34, so
    // 33 drops it. An extended value counts only behind 0xFFFF, which is why a plain 0 stays "not
    // given" beside 8400.
    struct Case {
        std::size_t length;
        std::uint16_t speed;
        std::uint32_t extended_speed;
        std::uint16_t configured;
        std::uint32_t extended_configured;
        std::optional<std::uint32_t> want_speed;
        std::optional<std::uint32_t> want_configured;
    } const cases[] = {
        {0x54, 0xFFFF, 8400, 0xFFFF, 8000, std::nullopt, std::nullopt}, // too short for both extended
        {0x58, 0xFFFF, 8400, 0xFFFF, 8000, 8400, std::nullopt},         // extended speed only
        {0x5C, 0xFFFF, 8400, 0xFFFF, 8000, 8400, 8000},
        {0x5C, 0xFFFF, 0, 0xFFFF, 0, std::nullopt, std::nullopt}, // extended fields of zero
        {0x5C, 0, 8400, 0, 8000, std::nullopt, std::nullopt},     // zero: not given
        {33, 2400, 0, 2133, 0, 2400, std::nullopt},               // too short for the configured
        {22, 2400, 0, 2133, 0, std::nullopt, std::nullopt},       // too short for the speed
    };
    for (const Case& c : cases) {
        Device d;
        d.length = c.length;
        d.speed = c.speed;
        d.extended_speed = c.extended_speed;
        d.configured = c.configured;
        d.extended_configured = c.extended_configured;
        const auto modules = walk_one(d);
        ASSERT_EQ(modules.size(), 1u);
        EXPECT_EQ(modules[0].speed, c.want_speed) << "length " << c.length;
        EXPECT_EQ(modules[0].configured_speed, c.want_configured) << "length " << c.length;
    }
}

TEST(SmbiosWalk, MakersPlaceholdersAndStringNumbers) {
    // Placeholder names are matched after trimming and without regard to case, and they become
    // empty text. The maker's number is byte 0x17, so a length of 23 has none. In the last case
    // the string set opens with a zero byte, which must count as an empty string and not as the
    // end of the set.
    struct Case {
        std::vector<std::string> strings;
        std::uint8_t maker;
        std::size_t length;
        std::string want;
    } const cases[] = {
        {{" Not Specified "}, 1, 0x5C, ""},
        {{"UNKNOWN"}, 1, 0x5C, ""},
        {{"Undefined"}, 1, 0x5C, ""},
        {{"Manufacturer"}, 1, 0x5C, ""},
        {{"\t "}, 1, 0x5C, ""},
        {{"Serial", "Micron Technology"}, 2, 0x5C, "Micron Technology"},
        {{"Crucial"}, 0, 0x5C, ""},                                // no string
        {{"Crucial"}, 2, 0x5C, ""},                                // past the last string
        {{"Crucial"}, 1, 23, ""},                                  // too short for the maker's number
        {{"Caf\xC3\xA9"}, 1, 0x5C, "Caf\xEF\xBF\xBD\xEF\xBF\xBD"}, // bytes past ASCII
        {{"", "Samsung"}, 2, 0x5C, "Samsung"},                     // an empty first string
    };
    for (const Case& c : cases) {
        Device d;
        d.maker = c.maker;
        d.length = c.length;
        const auto modules = walk_one(d, c.strings);
        ASSERT_EQ(modules.size(), 1u);
        EXPECT_EQ(modules[0].manufacturer, c.want) << c.strings.back();
    }
}

TEST(SmbiosWalk, MemoryTypes) {
    // A code without a name in the walker gives empty text and not a number or a guess, as the
    // last three show. The neighbours 0x24 and 0x25 mark the end of the named range tested here.
    const std::pair<std::uint8_t, std::string_view> cases[] = {
        {0x0F, "SDRAM"},  {0x12, "DDR"},  {0x14, "DDR2 FB-DIMM"}, {0x18, "DDR3"}, {0x1A, "DDR4"},
        {0x1E, "LPDDR4"}, {0x22, "DDR5"}, {0x23, "LPDDR5"},       {0x24, "HBM3"}, {0x1F, ""},
        {0x02, ""},       {0x25, ""},
    };
    for (const auto& [code, name] : cases) {
        Device d;
        d.type = code;
        // at(0) throws if the walk found no module, so the test fails there instead of reading
        // past the end of the vector.
        EXPECT_EQ(walk_one(d).at(0).memory_type, name) << int(code);
    }
    Device short_one;
    // The type is byte 0x12, so a length of 18 ends just before it.
    short_one.length = 18;
    EXPECT_EQ(walk_one(short_one).at(0).memory_type, "");
}

TEST(SmbiosWalk, MalformedAndTruncatedTablesKeepWhatCameBefore) {
    // Both devices are good and alike, so in the cases below the count alone tells how far the
    // walk got.
    const std::string one = device(Device{});
    const std::string two = device(Device{});
    // A device counts once its formatted area is complete: cut at 40 of 92 bytes it is dropped,
    // but with its last string cut short it is kept. A length under 4 can't even cover the header
    // and gives no place to go on from, so the walk stops and the good device behind it isn't
    // reached. What was found before the break is returned in all cases.
    struct Case {
        std::string name;
        std::string table;
        std::size_t modules;
    } const cases[] = {
        {"cut inside the second structure", one + two.substr(0, 40), 1},
        {"cut inside the second's strings", one + two.substr(0, two.size() - 3), 2}, // no closing zeros
        {"one byte after the formatted area", one + formatted(Device{}) + '\0', 2},
        {"nothing after the formatted area", one + formatted(Device{}), 2},
        {"formatted length under 4", one + std::string{'\x11', '\x03', '\0', '\0'} + two, 1},
        {"end of table before more", one + end_of_table() + two, 1},
        {"fewer than 4 bytes left", one + std::string{'\x11', '\x5C'}, 1},
        {"empty", "", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(memory_modules(c.table).size(), c.modules) << c.name;
}

TEST(SmbiosWalk, ZeroStringsStructureStartsTheNextRightAfterItsTwoZeros) {
    // Four header bytes and two zeros make 6. If the walk took one zero too few or too many here,
    // it would read the device's header shifted by a byte and find no module.
    const std::string no_strings = structure(std::string{'\x01', '\x04', '\0', '\0'});
    ASSERT_EQ(no_strings.size(), 6u);
    EXPECT_EQ(memory_modules(no_strings + device(Device{}) + end_of_table()).size(), 1u);
}

TEST(SmbiosHeader, TheTableInsideTheRawBuffer) {
    // The raw buffer is an 8-byte header, with the table's length in its last four bytes, followed
    // by the table. The stated length is passed in separately so that it can disagree with the
    // bytes present.
    const auto raw = [](std::uint32_t length, std::string table) {
        std::string bytes{'\0', '\x03', '\x04', '\0'};
        bytes.resize(8, '\0');
        put(bytes, 4, 4, length);
        return bytes + table;
    };
    // Bytes after the stated length don't belong to the table, so "ef" is left out.
    EXPECT_EQ(smbios_table(raw(4, "abcdef")).value(), "abcd");
    EXPECT_EQ(smbios_table(raw(100, "abcdef")).value(), "abcdef"); // never past the buffer
    EXPECT_EQ(smbios_table(raw(0, "abcdef")).value(), "");
    // One byte less than the header, so the length can't be read. That is an error, unlike a
    // stated length of 0, which is a valid empty table.
    const auto short_one = smbios_table(std::string(7, '\0'));
    ASSERT_FALSE(short_one.ok());
    EXPECT_EQ(short_one.error(), "short SMBIOS header");
}

// ---- Event XML

constexpr std::string_view kDiagnostics = "Microsoft-Windows-MemoryDiagnostics-Results";
constexpr std::string_view kWhea = "Microsoft-Windows-WHEA-Logger";

// One event as wevtutil writes it.
std::string event_xml(std::string_view provider, std::string_view id, std::string_view time,
                      std::string_view event_data = "") {
    // The doubled braces around the Guid print as single ones, since fmt would otherwise take them
    // for a placeholder. `event_data` goes in as raw markup and must be well-formed for the event
    // to be readable.
    return fmt::format(
        "<Event xmlns='http://schemas.microsoft.com/win/2004/08/events/event'><System>"
        "<Provider Name='{}' Guid='{{5f92bc59-248f-4111-86a9-e393e12c6139}}'/><EventID>{}</EventID>"
        "<Version>0</Version><Level>4</Level><Task>0</Task><Opcode>0</Opcode>"
        "<Keywords>0x8000000000000000</Keywords><TimeCreated SystemTime='{}'/>"
        "<EventRecordID>4711</EventRecordID><Correlation/><Execution ProcessID='4' ThreadID='88'/>"
        "<Channel>System</Channel><Computer>DESKTOP</Computer><Security UserID='S-1-5-18'/>"
        "</System>{}</Event>",
        provider, id, time, event_data);
}

TEST(EventXml, EventsTheirIdsTimesAndData) {
    // Data elements without a name share the empty key, where the later one replaces the earlier,
    // so "second" is left. The self-closed one is kept with empty text. The half second in the
    // first time is dropped, and the line breaks between events are ignored.
    const std::string output =
        event_xml(kWhea, "47", "2024-05-01T10:20:30.5000000Z",
                  "<EventData><Data Name='ErrorSource'>3</Data><Data Name='RawData'>4350</Data>"
                  "<Data>first</Data><Data>second</Data><Data Name='Empty'/></EventData>") +
        "\r\n" + event_xml(kDiagnostics, "1201", "2024-04-01T00:00:00Z") + "\r\n";
    const Events events = parse_events(output).value();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(events[0].event_id == 47);
    EXPECT_EQ(events[0].time, 1714558830.0);
    EXPECT_EQ(events[0].data, (std::map<std::string, std::string>{
                                  {"ErrorSource", "3"}, {"RawData", "4350"}, {"", "second"}, {"Empty", ""}}));
    EXPECT_TRUE(events[1].event_id == 1201);
    EXPECT_EQ(events[1].time, 1711929600.0);
    EXPECT_TRUE(events[1].data.empty());
}

TEST(EventXml, NamesMatchByNamespaceAndLocalName) {
    constexpr std::string_view kNs = "http://schemas.microsoft.com/win/2004/08/events/event";
    // The e: prefix is bound to the event namespace, so these elements count. The bare Data named
    // B is in no namespace, because a prefix declaration sets no default, and is left out.
    const std::string prefixed = fmt::format(
        "<e:Event xmlns:e='{}'><e:System><e:EventID>1101</e:EventID><e:TimeCreated "
        "SystemTime='2024-01-01T00:00:00Z'/>"
        "</e:System><e:EventData><e:Data Name='A'>1</e:Data><Data Name='B'>2</Data></e:EventData></e:Event>",
        kNs);
    // The local names are right but the namespace isn't, so the whole event is passed over. The
    // next one, with no namespace at all, is treated the same.
    const std::string other_namespace = "<Event xmlns='urn:other'><System><EventID>1</EventID><TimeCreated "
                                        "SystemTime='2024-01-01T00:00:00Z'/>"
                                        "</System></Event>";
    const std::string no_namespace = "<Event><System><EventID>2</EventID><TimeCreated "
                                     "SystemTime='2024-01-01T00:00:00Z'/></System></Event>";
    // Data of another namespace inside the event is not the event's.
    const std::string foreign_data = event_xml(kWhea, "3", "2024-01-01T00:00:00Z",
                                               "<UserData><x:Data xmlns:x='urn:x' Name='RawData'>00</x:Data>"
                                               "<Data xmlns='urn:y' Name='Other'>1</Data></UserData>");
    const Events events = parse_events(prefixed + other_namespace + no_namespace + foreign_data).value();
    // Four events went in. The two in a wrong or missing namespace are skipped without making the
    // output unreadable.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(events[0].event_id == 1101);
    EXPECT_EQ(events[0].data, (std::map<std::string, std::string>{{"A", "1"}}));
    EXPECT_TRUE(events[1].event_id == 3);
    EXPECT_TRUE(events[1].data.empty());
}

TEST(EventXml, BrokenOutputCannotBeRead) {
    const std::string good = event_xml(kDiagnostics, "1101", "2024-01-01T00:00:00Z");
    // One flaw spoils the whole output, even behind a good event. A partial list would make a
    // cut-off answer look like a log with fewer errors. The cases cover an unclosed event, a stray
    // or crossed closing tag, a cut last tag and a lone bracket.
    const std::string cases[] = {
        good + "<Event xmlns='http://schemas.microsoft.com/win/2004/08/events/event'><System>",
        good + "</Event>",
        good.substr(0, good.size() - 3),
        "<Event><System></Event></System>",
        good + "<",
        "</Events><Event/>",
    };
    for (const std::string& output : cases)
        EXPECT_FALSE(parse_events(output).has_value()) << output;
    EXPECT_EQ(parse_events(""), Events{}); // no events at all is an answer
    EXPECT_EQ(parse_events(good + "\r\n").value().size(), 1u);
}

TEST(EventXml, EventsWithoutReadableIdOrTimeAreDropped) {
    const std::string ns = "xmlns='http://schemas.microsoft.com/win/2004/08/events/event'";
    // These are all well-formed XML, so the event is dropped and the output still counts as read.
    // The fourth holds both values directly under Event instead of System, where they aren't
    // looked for. The sixth id has a letter O in place of the zero.
    const std::string cases[] = {
        "<Event " + ns + "><System><TimeCreated SystemTime='2024-01-01T00:00:00Z'/></System></Event>",
        "<Event " + ns + "><System><EventID>1101</EventID></System></Event>",
        "<Event " + ns + "><System><EventID>1101</EventID><TimeCreated/></System></Event>",
        "<Event " + ns + "><EventID>1101</EventID><TimeCreated SystemTime='2024-01-01T00:00:00Z'/></Event>",
        event_xml(kDiagnostics, "1101", "yesterday"),
        event_xml(kDiagnostics, "11O1", "2024-01-01T00:00:00Z"),
        event_xml(kDiagnostics, "", "2024-01-01T00:00:00Z"),
    };
    const std::string kept = event_xml(kDiagnostics, "1102", "2024-01-01T00:00:00Z");
    // A good event follows each bad one, which shows that dropping one doesn't end the reading.
    for (const std::string& dropped : cases) {
        const Events events = parse_events(dropped + kept).value();
        ASSERT_EQ(events.size(), 1u) << dropped;
        EXPECT_TRUE(events[0].event_id == 1102);
    }
}

TEST(EventXml, EventIdTexts) {
    // The shift is done in the unsigned type, since 2^127 doesn't fit into a signed 128-bit
    // integer; subtracting 1 brings it back into range. The smallest value is then written as -max
    // - 1, because its positive counterpart doesn't exist.
    const i128 max = static_cast<i128>((static_cast<unsigned __int128>(1) << 127) - 1);
    // One sign may lead, and single underscores may stand between digits, but not at either end,
    // doubled or next to the sign. Leading zeros are fine. A value one past either end of the
    // 128-bit range is refused, not wrapped or clamped.
    struct Case {
        std::string text;
        std::optional<i128> want;
    } const cases[] = {
        {"1101", 1101},
        {"+1101", 1101},
        {"1_101", 1101},
        {"1_1_0_1", 1101},
        {"-7", -7},
        {"007", 7},
        {"170141183460469231731687303715884105727", max},
        {"-170141183460469231731687303715884105728", -max - 1},
        {"170141183460469231731687303715884105728", std::nullopt},
        {"-170141183460469231731687303715884105729", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"_1101", std::nullopt},
        {"1101_", std::nullopt},
        {"1__101", std::nullopt},
        {"+_1", std::nullopt},
        {"++1", std::nullopt},
        {"11 01", std::nullopt},
        {"0x44D", std::nullopt},
        {"1101.0", std::nullopt},
        {"\xD9\xA1", std::nullopt}, // an Arabic-Indic digit
    };
    for (const Case& c : cases) {
        const auto got = parse_event_id(c.text);
        EXPECT_EQ(got.has_value(), c.want.has_value()) << c.text;
        // EXPECT_EQ lets the test go on after a mismatch, so both optionals are checked before
        // they are read.
        if (got && c.want) {
            EXPECT_TRUE(*got == *c.want) << c.text;
        }
    }
    // The event's text is trimmed first.
    const Events events = parse_events(event_xml(kDiagnostics, " \n1_101\t", "2024-01-01T00:00:00Z")).value();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].event_id == 1101);
}

TEST(EventXml, EventTimes) {
    // The result is whole seconds since 1970: a fraction is ignored and the zone letter may be
    // missing. Earlier times are negative, and 0 is a valid time. Fields have fixed widths, so a
    // two-digit year or a one-digit second is refused, as are days the month doesn't have and
    // second 60. 29 February passes in 2024 but not in 2023.
    const std::pair<std::string_view, std::optional<double>> cases[] = {
        {"2024-05-01T10:20:30.5Z", 1714558830.0}, {"2024-05-01T10:20:30", 1714558830.0},
        {"1970-01-01T00:00:00.0000000Z", 0.0},    {"1969-12-31T23:59:59Z", -1.0},
        {"2024-02-29T00:00:00Z", 1709164800.0},   {"2024-02-30T10:00:00.0000000Z", std::nullopt},
        {"2023-02-29T00:00:00Z", std::nullopt},   {"2024-05-01T10:00:60Z", std::nullopt},
        {"2024-05-01T24:00:00Z", std::nullopt},   {"2024-05-01T10:60:00Z", std::nullopt},
        {"2024-13-01T10:00:00Z", std::nullopt},   {"2024-00-01T10:00:00Z", std::nullopt},
        {"2024-05-01 10:20:30Z", std::nullopt},   {"2024-05-01T10:20:3", std::nullopt},
        {"24-05-01T10:20:30.000Z", std::nullopt}, {"+024-05-01T10:20:30Z", std::nullopt},
    };
    for (const auto& [text, want] : cases)
        EXPECT_EQ(parse_event_time(text), want) << text;
}

LoggedEvent logged(i128 id, double time, std::map<std::string, std::string> data = {}) {
    return LoggedEvent{id, time, std::move(data)};
}

TEST(LastMemoryTest, NewestResultAndTheFirstListedAmongEqualTimes) {
    // The latest time wins wherever it stands in the list, and among equal times the first listed
    // wins. The tool is run with newest first, so of two results in the same second the first
    // listed is the one logged later. Ids 1101 and 1201 mean no errors, 1102 and 1202 errors
    // found; others are passed over.
    struct Case {
        std::string name;
        Events events;
        LastTest want;
    } const cases[] = {
        {"none", {}, {kTestNone, 0}},
        {"other ids only", {logged(1103, 50), logged(1001, 60)}, {kTestNone, 0}},
        {"1102 listed before 1101 at the same second",
         {logged(1102, 100), logged(1101, 100)},
         {kTestErrorsFound, 100}},
        {"1101 listed before 1102 at the same second",
         {logged(1101, 100), logged(1102, 100)},
         {kTestNoErrors, 100}},
        {"1202 at the same second as 1201", {logged(1202, 5), logged(1201, 5)}, {kTestErrorsFound, 5}},
        {"the newest wins whatever the order",
         {logged(1201, 10), logged(1202, 30), logged(1101, 20)},
         {kTestErrorsFound, 30}},
        {"an older failure does not count", {logged(1201, 30), logged(1102, 10)}, {kTestNoErrors, 30}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(last_test(c.events), c.want) << c.name;
}

// ---- Hardware-error records

constexpr std::array<std::uint8_t, 16> kMemoryGuid = {0x14, 0x11, 0xBC, 0xA5, 0x64, 0x6F, 0xDE, 0x4E,
                                                      0xB8, 0x63, 0x3E, 0x83, 0xED, 0x7C, 0x83, 0xB1};
constexpr std::array<std::uint8_t, 16> kMemory2Guid = {0xFC, 0x04, 0xEC, 0x61, 0xE6, 0x48, 0x13, 0xD8,
                                                       0x25, 0xC9, 0x8D, 0xAA, 0x44, 0x75, 0x0B, 0x12};
// The processor error section, {9876CCAD-47B4-4BDB-B65E-16F193C4F3DB}.
constexpr std::array<std::uint8_t, 16> kProcessorGuid = {0xAD, 0xCC, 0x76, 0x98, 0xB4, 0x47, 0xDB, 0x4B,
                                                         0xB6, 0x5E, 0x16, 0xF1, 0x93, 0xC4, 0xF3, 0xDB};

// What the tests vary in a section. The severities used here are 0 for recoverable, 1 for fatal, 2
// for corrected and 3 for informational; other values aren't section severities the classifier
// knows.
struct Section {
    std::array<std::uint8_t, 16> type;
    std::uint32_t severity;
};

// A record with these sections; `declared` overrides the section count the header gives.
std::string cper(std::uint32_t record_severity, const std::vector<Section>& sections,
                 std::optional<std::uint16_t> declared = std::nullopt) {
    // A 128-byte header, then one 72-byte descriptor per section with its type at byte 16 and
    // severity at byte 48. No section bodies follow, as type and severity are all the reader
    // needs.
    std::string bytes(128, '\0');
    bytes.replace(0, 4, "CPER");
    put(bytes, 4, 2, 0x0102);
    put(bytes, 6, 4, 0xFFFFFFFF);
    // Normally the true number of sections. Overriding it makes the header promise more or fewer
    // than the record holds.
    put(bytes, 10, 2, declared.value_or(static_cast<std::uint16_t>(sections.size())));
    put(bytes, 12, 4, record_severity);
    for (const Section& s : sections) {
        std::string descriptor(72, '\0');
        for (std::size_t i = 0; i < 16; ++i)
            descriptor[16 + i] = static_cast<char>(s.type[i]);
        put(descriptor, 48, 4, s.severity);
        bytes += descriptor;
    }
    // Filled in last because the record's length depends on the descriptors just added: one
    // section makes 128 + 72 = 200.
    put(bytes, 20, 4, static_cast<std::uint32_t>(bytes.size()));
    return bytes;
}

// Two uppercase digits per byte, with the separator in front of each pair except the first, when
// the text is still empty.
std::string hex(std::string_view bytes, std::string_view between = "") {
    std::string text;
    // The cast matters for bytes from 0x80 up: where char is signed they would be formatted as
    // negative numbers instead of two digits.
    for (char b : bytes)
        text += fmt::format("{}{:02X}", text.empty() ? "" : between, static_cast<std::uint8_t>(b));
    return text;
}

TEST(HardwareErrors, MemorySectionSeverities) {
    using V = std::vector<std::uint32_t>;
    // The severities come back in the order of the sections, and nothing is merged yet; classify()
    // weighs them.
    EXPECT_EQ(memory_section_severities(cper(2, {{kMemoryGuid, 2}, {kMemoryGuid, 0}})), (V{2, 0}));
    // The processor section's 0 is missing from the result, so an error elsewhere in the machine
    // isn't counted as one of memory.
    EXPECT_EQ(memory_section_severities(cper(1, {{kMemory2Guid, 1}, {kProcessorGuid, 0}})), (V{1}));
    // Neither 4 nor 0xFFFFFFFF is a known severity, so both sections take over the record's own,
    // 1.
    EXPECT_EQ(memory_section_severities(cper(1, {{kMemoryGuid, 4}, {kMemoryGuid, 0xFFFFFFFF}})), (V{1, 1}));
    // Only the sections present are looked at, and no more than the header declares.
    EXPECT_EQ(memory_section_severities(cper(2, {{kMemoryGuid, 2}}, 9)), (V{2}));
    // The second section is present but not declared, so its more serious severity isn't reported.
    EXPECT_EQ(memory_section_severities(cper(2, {{kMemoryGuid, 2}, {kMemoryGuid, 0}}, 1)), (V{2}));
    // The record is 200 bytes long. One byte less leaves its only descriptor incomplete, and 127
    // bytes don't even hold the header; both give an empty list. The signature is compared with
    // its case, so "cper" isn't a record.
    const std::string record = cper(2, {{kMemoryGuid, 0}});
    EXPECT_EQ(memory_section_severities(record.substr(0, record.size() - 1)), V{});
    EXPECT_EQ(memory_section_severities(record.substr(0, 127)), V{});
    EXPECT_EQ(memory_section_severities("cper" + record.substr(4)), V{});
}

TEST(HardwareErrors, HexadecimalRawData) {
    EXPECT_EQ(decode_hex("43504552"), "CPER");
    // Space, tab, carriage return, line feed and form feed may stand between pairs of digits.
    EXPECT_EQ(decode_hex("43 50\t45\r\n52\f"), "CPER");
    EXPECT_EQ(decode_hex("  4a4B"), "\x4A\x4B");
    EXPECT_EQ(decode_hex(""), "");
    // Blanks inside a pair, an odd number of digits and other characters make the whole text
    // unreadable, so no half-decoded record comes out. A vertical tab isn't among the blanks
    // allowed.
    for (std::string_view bad : {"4 3", "435", "4G", "43\v50", "0x43", "4\n3"}) {
        EXPECT_EQ(decode_hex(bad), std::nullopt) << bad;
    }
}

TEST(HardwareErrors, EventClassification) {
    // One corrected and one recoverable memory section under a record marked corrected. It has to
    // count as uncorrected, since the worst memory section decides and not the record's own
    // severity.
    const std::string mixed = cper(2, {{kMemoryGuid, 2}, {kMemoryGuid, 0}});
    // Severity 9 is unknown, so that section falls back on the record's 2 and counts as corrected.
    // Data that can't be decoded, isn't a record or is missing makes the event not counted, rather
    // than an error. The run of 200 'x' is as long as a record with one section, so its content
    // must rule it out, not its size.
    struct Case {
        std::string name;
        std::map<std::string, std::string> data;
        ErrorKind want;
    } const cases[] = {
        {"corrected and recoverable sections", {{"RawData", hex(mixed)}}, ErrorKind::Uncorrected},
        {"fatal", {{"RawData", hex(cper(1, {{kMemory2Guid, 1}}))}}, ErrorKind::Uncorrected},
        {"corrected", {{"RawData", hex(cper(2, {{kMemoryGuid, 2}}))}}, ErrorKind::Corrected},
        {"corrected by the record's severity",
         {{"RawData", hex(cper(2, {{kMemoryGuid, 9}}))}},
         ErrorKind::Corrected},
        {"informational only", {{"RawData", hex(cper(3, {{kMemoryGuid, 3}}))}}, ErrorKind::NotCounted},
        {"no memory section", {{"RawData", hex(cper(0, {{kProcessorGuid, 0}}))}}, ErrorKind::NotCounted},
        {"spaces between pairs", {{"RawData", "\n " + hex(mixed, " ") + " \n"}}, ErrorKind::Uncorrected},
        {"a space inside a pair", {{"RawData", hex(mixed).insert(1, " ")}}, ErrorKind::NotCounted},
        {"a lone last digit", {{"RawData", hex(mixed) + "0"}}, ErrorKind::NotCounted},
        {"not a record", {{"RawData", hex(std::string(200, 'x'))}}, ErrorKind::NotCounted},
        {"blank", {{"RawData", " \t"}}, ErrorKind::NotCounted},
        {"missing", {{"ErrorSource", "3"}}, ErrorKind::NotCounted},
    };
    for (const Case& c : cases)
        EXPECT_EQ(classify(logged(47, 0, c.data)), c.want) << c.name;
}

// ---- The report over a scripted event-log tool

struct Answer {
    // How one run of the tool is to end. The cases below fill this by position, so the order of
    // the fields matters: {"", 0, false, true} is a timeout.
    std::string output;
    std::int32_t exit_code = 0;
    bool missing = false;
    bool timed_out = false;
};

// Answers each run by its query: the diagnostics query or the hardware-error query.
class EventLogRunner final : public system::proc::ProcessRunner {
public:
    Result<system::proc::CapturedOutput, system::proc::RunError>
    run_capture(const system::proc::Cmd& cmd) override {
        // Stored before the answer is chosen, so runs that fail are counted too.
        commands.push_back(cmd);
        // The query is the third argument, and the size check comes first so that a shorter
        // command isn't read past its end. A run that isn't the diagnostics query gets the
        // hardware-error answer.
        const bool diagnostics = cmd.args.size() > 2 && cmd.args[2] == "/q:" + std::string(kDiagnosticsQuery);
        const Answer& answer = diagnostics ? diagnostics_answer : whea_answer;
        if (answer.missing) {
            return fail(system::proc::RunError{
                IoError::make(IoErrorKind::NotFound, "The system cannot find the file specified.")});
        }
        // A timeout hands over what had been printed so far, as an error and not as output.
        // `missing` is tested first and wins if both are set.
        if (answer.timed_out) return fail(system::proc::RunError{system::proc::TimedOut{answer.output, ""}});
        system::proc::CapturedOutput captured;
        captured.stdout_bytes = answer.output;
        captured.exit_code = answer.exit_code;
        return captured;
    }
    Result<system::proc::CapturedOutput, system::proc::RunError>
    run_with_timeout(const system::proc::Cmd&, const system::proc::OutputSink&) override {
        // Fails the test if report() starts the tool another way. ADD_FAILURE doesn't return, so
        // an error result still has to be given.
        ADD_FAILURE() << "not used";
        return fail(system::proc::RunError{IoError::make(IoErrorKind::Uncategorized, "not used")});
    }
    Result<void> run_simple(const system::proc::Cmd&) override {
        ADD_FAILURE() << "not used";
        return {};
    }

    Answer diagnostics_answer;
    Answer whea_answer;
    std::vector<system::proc::Cmd> commands;
};

TEST(MemoryReport, TheTwoQueriesAsTheToolIsRun) {
    // Both answers are empty with exit code 0, which reads as an event log with nothing in it. The
    // failed SMBIOS table doesn't keep the queries from being run.
    EventLogRunner runner;
    (void)report(runner, fail(std::string("no SMBIOS table")));
    ASSERT_EQ(runner.commands.size(), 2u);
    const std::string queries[] = {std::string(kDiagnosticsQuery), std::string(kWheaQuery)};
    // /rd:true lists the newest events first, so these limits keep the latest 10 and 500 and drop
    // the older ones.
    const std::string counts[] = {"/c:10", "/c:500"};
    for (std::size_t i = 0; i < 2; ++i) {
        const system::proc::Cmd& cmd = runner.commands[i];
        EXPECT_TRUE(cmd.program.ends_with("\\wevtutil.exe")) << cmd.program;
        // The full path in the system directory is given, so the search path plays no part in
        // which program runs.
        EXPECT_EQ(cmd.program, system::proc::system32_dir_cached() + "\\wevtutil.exe");
        EXPECT_EQ(cmd.args, (std::vector<std::string>{"qe", "System", "/q:" + queries[i], counts[i],
                                                      "/rd:true", "/f:xml"}));
        ASSERT_TRUE(cmd.timeout);
        EXPECT_EQ(cmd.timeout->seconds, 15u);
        EXPECT_EQ(cmd.timeout->nanoseconds, 0u);
    }
    // The limit is in milliseconds: 30 days × 86,400 seconds × 1,000 = 2,592,000,000. The
    // sentences shown to the user speak of the last 30 days, so the two have to change together.
    EXPECT_EQ(queries[1], "*[System[Provider[@Name='Microsoft-Windows-WHEA-Logger'] and "
                          "TimeCreated[timediff(@SystemTime) <= 2592000000]]]");
}

TEST(MemoryReport, VerdictsFromTheTwoQueries) {
    // One event with one corrected memory section. Listing it twice counts as two errors, since
    // events aren't compared with each other.
    const std::string corrected = event_xml(kWhea, "47", "2024-05-01T10:00:00Z",
                                            "<EventData><Data Name='RawData'>" +
                                                hex(cper(2, {{kMemoryGuid, 2}})) + "</Data></EventData>");
    const std::string uncorrected =
        event_xml(kWhea, "47", "2024-05-02T10:00:00Z",
                  "<EventData><Data Name='RawData'>" + hex(cper(2, {{kMemoryGuid, 2}, {kMemoryGuid, 0}})) +
                      "</Data></EventData>");
    const std::string passed = event_xml(kDiagnostics, "1101", "2024-05-01T10:20:30.5Z");
    // Half a second before `passed`, but both times lose their fraction and become 1714558830. The
    // order in the list then decides, and this one is placed first.
    const std::string failed_same_second = event_xml(kDiagnostics, "1102", "2024-05-01T10:20:30Z");
    // Errors outrank everything: a failed test gives kVerdictErrors even if the other query
    // failed. An unreadable log comes next and outranks corrected errors, as the timeout case
    // shows with one counted. Half an answer counts nothing, although it holds part of an
    // uncorrected error. The garbled text is split into two literals because the E of Event would
    // otherwise be read as one more digit of \xFE.
    struct Case {
        std::string name;
        Answer diagnostics;
        Answer whea;
        std::uint8_t last_test;
        double last_test_time;
        std::uint32_t corrected;
        std::uint32_t uncorrected;
        std::uint8_t verdict;
    } const cases[] = {
        {"nothing logged", {}, {}, kTestNone, 0, 0, 0, kVerdictNoErrors},
        {"a passed test", {passed}, {}, kTestNoErrors, 1714558830, 0, 0, kVerdictNoErrors},
        {"1102 listed before 1101 at the same second",
         {failed_same_second + passed},
         {},
         kTestErrorsFound,
         1714558830,
         0,
         0,
         kVerdictErrors},
        {"corrected errors",
         {passed},
         {corrected + corrected},
         kTestNoErrors,
         1714558830,
         2,
         0,
         kVerdictCorrected},
        {"errors not corrected", {}, {corrected + uncorrected}, kTestNone, 0, 1, 1, kVerdictErrors},
        {"diagnostics timed out",
         {"", 0, false, true},
         {corrected},
         kTestNone,
         0,
         1,
         0,
         kVerdictLogUnreadable},
        {"wevtutil missing", {"", 0, true}, {"", 0, true}, kTestNone, 0, 0, 0, kVerdictLogUnreadable},
        {"hardware-error query failed",
         {passed},
         {"", 15007},
         kTestNoErrors,
         1714558830,
         0,
         0,
         kVerdictLogUnreadable},
        {"a failed test outranks an unreadable log",
         {failed_same_second},
         {"", 1},
         kTestErrorsFound,
         1714558830,
         0,
         0,
         kVerdictErrors},
        {"a truncated answer cannot be read",
         {passed},
         {uncorrected.substr(0, uncorrected.size() / 2)},
         kTestNoErrors,
         1714558830,
         0,
         0,
         kVerdictLogUnreadable},
        {"a garbled answer cannot be read",
         {"\xFF\xFE"
          "Event <<System>>"},
         {},
         kTestNone,
         0,
         0,
         0,
         kVerdictLogUnreadable},
    };
    for (const Case& c : cases) {
        EventLogRunner runner;
        runner.diagnostics_answer = c.diagnostics;
        runner.whea_answer = c.whea;
        const MemoryHealth health = report(runner, fail(std::string("no SMBIOS table")));
        EXPECT_EQ(health.last_test, c.last_test) << c.name;
        EXPECT_EQ(health.last_test_time, c.last_test_time) << c.name;
        EXPECT_EQ(health.corrected, c.corrected) << c.name;
        EXPECT_EQ(health.uncorrected, c.uncorrected) << c.name;
        EXPECT_EQ(health.verdict, c.verdict) << c.name;
        // A table that couldn't be read leaves the module list empty and, as the verdicts above
        // show, has no say in them.
        EXPECT_TRUE(health.modules.empty()) << c.name;
    }
}

TEST(MemoryReport, ModulesFromTheTableWhenItWasRead) {
    EventLogRunner runner;
    // Two devices alike in all fields, as in a PC with a matched pair. Both must be listed, so
    // modules can't be merged by their content.
    const std::string table = device(Device{}) + device(Device{}) + end_of_table();
    const MemoryHealth health = report(runner, table);
    ASSERT_EQ(health.modules.size(), 2u);
    EXPECT_EQ(health.modules[1], (MemoryModule{"DDR4", "Kingston", 3200, 2933, 8192}));
}

// ---- Texts

TEST(MemoryTexts, VerdictSentencesInBothLanguages) {
    // For verdict 0 the test is mentioned only when it passed; otherwise just the 30 days are, so
    // the text doesn't claim a test that wasn't run. For verdict 2 the last test decides whether
    // the test or Windows is named as the source. Verdict 3 has no sentence of its own.
    struct Case {
        std::uint8_t verdict;
        std::uint8_t last_test;
        std::string_view en;
        std::string_view pt;
    } const cases[] = {
        {0, kTestNoErrors,
         "The last full memory test found no errors, and Windows hasn't logged any in the last 30 days.",
         "O último teste completo de memória não encontrou erros, e o Windows não registrou nenhum nos "
         "últimos 30 dias."},
        {0, kTestNone, "Windows hasn't logged any memory errors in the last 30 days.",
         "O Windows não registrou erros de memória nos últimos 30 dias."},
        {0, kTestErrorsFound, "Windows hasn't logged any memory errors in the last 30 days.",
         "O Windows não registrou erros de memória nos últimos 30 dias."},
        {1, kTestNoErrors,
         "Windows fixed some memory errors on its own. If this keeps happening, run a full memory test from "
         "Fix-it tools.",
         "O Windows corrigiu sozinho alguns erros de memória. Se isso continuar, faça um teste completo de "
         "memória "
         "em Ferramentas de reparo."},
        {2, kTestErrorsFound,
         "The last memory test found errors. A memory module may be failing — save your work often and have "
         "it "
         "checked.",
         "O último teste de memória encontrou erros. Um módulo de memória pode estar falhando — salve seu "
         "trabalho "
         "com frequência e leve o PC para avaliação."},
        {2, kTestNone,
         "Windows logged memory errors it couldn't fix. A memory module may be failing — save your work "
         "often and "
         "have it checked.",
         "O Windows registrou erros de memória que não conseguiu corrigir. Um módulo de memória pode estar "
         "falhando "
         "— salve seu trabalho com frequência e leve o PC para avaliação."},
        {3, kTestNoErrors, "", ""},
    };
    for (const Case& c : cases) {
        const i18n::Msg text = verdict_text(c.last_test, c.verdict);
        // int() is needed in the message because a std::uint8_t would be printed as a character.
        EXPECT_EQ(i18n::render(text, i18n::Lang::En), c.en) << int(c.verdict) << "/" << int(c.last_test);
        EXPECT_EQ(i18n::render(text, i18n::Lang::PtBr), c.pt) << int(c.verdict) << "/" << int(c.last_test);
    }
    // The empty text is a raw one and not an entry to translate, so it renders the same in both
    // languages.
    EXPECT_TRUE(std::holds_alternative<i18n::Msg::Raw>(verdict_text(kTestNone, 3).parts()));
}

TEST(MemoryTexts, SizesInGigabytes) {
    // Megabytes are divided by 1,024. From 10 GB up the result is rounded to a whole number: 15872
    // is 15.5 and shows as 16. Below that it has one decimal, unless it is whole, as 9216 is. The
    // choice is made before rounding: 10200 is about 9.96, so it shows as 10.0 and not 10.
    // Portuguese swaps the decimal and thousands marks.
    struct Case {
        std::uint64_t size_mb;
        std::string_view en;
        std::string_view pt;
    } const cases[] = {
        {0, "0 GB", "0 GB"},       {8192, "8 GB", "8 GB"},        {1536, "1.5 GB", "1,5 GB"},
        {15872, "16 GB", "16 GB"}, {10200, "10.0 GB", "10,0 GB"}, {11000, "11 GB", "11 GB"},
        {512, "0.5 GB", "0,5 GB"}, {9216, "9 GB", "9 GB"},        {2097152, "2,048 GB", "2.048 GB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_gb(c.size_mb, i18n::Lang::En), c.en) << c.size_mb;
        EXPECT_EQ(format_gb(c.size_mb, i18n::Lang::PtBr), c.pt) << c.size_mb;
    }
}

} // namespace
} // namespace kes::health::memhealth

// Storage queries: the request bytes, every reply walker over byte fixtures, the queries over a fake
// device service, and the PowerShell health query.

#include "health/diskhealth.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace kes::health::diskhealth {
namespace {

// Copies the value's bytes as they lie in memory, so the result is little-endian on a
// little-endian host: le32(7) gives 07 00 00 00.
std::string le32(std::uint32_t value) {
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

// Overwrites four bytes in place and checks no bounds, so the string must already hold offset + 4
// bytes. Size the reply first, then fill it.
void put32(std::string& bytes, std::size_t offset, std::uint32_t value) {
    std::memcpy(bytes.data() + offset, &value, 4);
}

// A device service answering fixed replies by (path, code), recording what it was sent.
class FakeDevices final : public DeviceService {
public:
    // The request is logged before the reply is looked up, so a query that fails still leaves its
    // arguments in `sent`. The NVMe check on drive 4 below relies on that.
    Result<std::string> device_ioctl(std::string_view path, std::uint32_t code, std::string_view input,
                                     std::size_t reply_size) override {
        sent.push_back({std::string(path), code, std::string(input), reply_size});
        const auto it = replies.find({std::string(path), code});
        if (it == replies.end())
            return fail(IoError::from_os(2, "The system cannot find the file specified."));
        // A reply longer than the caller's buffer is cut to it, while a shorter fixture passes
        // through at its own length. That lets a test feed a walker a short reply through the
        // whole query.
        return it->second.substr(0, reply_size);
    }
    std::uint32_t logical_drives() override { return mask; }
    bool is_fixed_drive(char letter) override { return fixed.find(letter) != std::string::npos; }
    // The count() check keeps a lookup from adding an entry, which operator[] would do for a
    // letter not in the map. An unlisted letter has an empty target.
    std::string dos_device(char letter) override { return dos.count(letter) ? dos[letter] : ""; }

    struct Sent {
        std::string path;
        std::uint32_t code;
        std::string input;
        std::size_t reply_size;
    };
    std::vector<Sent> sent;
    // The key leaves out the request's input. All property queries sent to one path therefore get
    // the same reply, whichever property they ask for, so a test that needs another answer must
    // replace the entry.
    std::map<std::pair<std::string, std::uint32_t>, std::string> replies;
    // Bit 0 stands for A, bit 1 for B and so on, as in the Windows drive mask.
    std::uint32_t mask = 0;
    std::string fixed;
    std::map<char, std::string> dos;
};

// Builds the 12-byte device-number reply: type, number, and a third word whose value no check here
// looks at. A smaller size cuts it from the end, so 11 leaves the third word one byte short.
std::string number_reply(std::uint32_t type, std::uint32_t number, std::size_t size = 12) {
    std::string reply = le32(type) + le32(number) + le32(1);
    reply.resize(size, '\0');
    return reply;
}

TEST(StorageRequests, PropertyQueriesAndTheHealthLogRequest) {
    // Twelve bytes: the property id, a zero query type, and four zero bytes where a property's
    // extra parameters would start.
    EXPECT_EQ(property_query(7), le32(7) + le32(0) + std::string(4, '\0'));
    const std::string nvme = property_query(50, nvme_log_request());
    // 48 bytes are the 8 bytes of id and query type plus a 40-byte request block, which here takes
    // the place of the four zero bytes.
    ASSERT_EQ(nvme.size(), 48u);
    EXPECT_EQ(nvme.substr(0, 8), le32(50) + le32(0));
    // The last two words place the answer: the log is to start 40 bytes into this block and run
    // for 512. The block itself begins at byte 8, so in the reply the log sits at 8 + 40 = 48.
    EXPECT_EQ(nvme.substr(8, 24), le32(3) + le32(2) + le32(2) + le32(0) + le32(40) + le32(512));
    EXPECT_EQ(nvme.substr(32), std::string(16, '\0'));
}

TEST(StorageReplies, DeviceNumberNeedsTwelveBytes) {
    const auto number = parse_device_number(number_reply(7, 3));
    ASSERT_TRUE(number.ok());
    EXPECT_EQ(number->device_type, 7u);
    EXPECT_EQ(number->device_number, 3u);
    // Type and number fill just the first 8 bytes and are intact here, yet the reply is refused
    // because the third word is cut.
    const auto short_one = parse_device_number(number_reply(7, 3, 11));
    ASSERT_FALSE(short_one.ok());
    EXPECT_EQ(short_one.error().text, "short reply");
}

TEST(StorageReplies, DescriptorProductBusAndRemovable) {
    // A 40-byte header with the product's offset at byte 16 and the bus type at byte 28. The tail
    // is appended right after it, so offset 40 points at the tail's first character.
    const auto make = [](std::uint32_t offset, std::string tail) {
        std::string reply(40, '\0');
        reply[10] = 1;
        put32(reply, 16, offset);
        put32(reply, 28, 17);
        return reply + tail;
    };
    // The first case passes its length, 22, because the literal holds a zero byte that would
    // otherwise end it: the product stops at that zero and is then trimmed. In the second, C3 and
    // A9 are replaced one by one, not read together as one UTF-8 character. Offsets 0 and 500 give
    // an empty product, not an error.
    const struct {
        std::string reply;
        std::string product;
    } cases[] = {
        {make(40, std::string("  Fast Disk 1TB  \0junk", 22)), "Fast Disk 1TB"},
        {make(40, "Disk\xC3\xA9"), "Disk\xEF\xBF\xBD\xEF\xBF\xBD"}, // bytes with the top bit set
        {make(0, "ignored"), ""},
        {make(500, ""), ""}, // points past the reply
    };
    for (const auto& c : cases) {
        const auto descriptor = parse_device_descriptor(c.reply);
        ASSERT_TRUE(descriptor.ok());
        EXPECT_EQ(descriptor->product, c.product);
        EXPECT_EQ(descriptor->bus_type, 17u);
    }
    // The bus type occupies bytes 28 to 31, so 32 bytes is the least that can be read.
    EXPECT_EQ(parse_device_descriptor(std::string(31, '\0')).error().text, "short reply");

    // The flag is byte 10, so 11 bytes are enough here although the full descriptor walker wants
    // 32. A reply too short to hold the flag counts as not removable.
    std::string removable(11, '\0');
    removable[10] = 1;
    EXPECT_TRUE(parse_removable(removable));
    EXPECT_FALSE(parse_removable(removable.substr(0, 10))); // 10 bytes are too few
}

TEST(StorageReplies, SeekPenalty) {
    // The flag is byte 8, after two 4-byte words. With 8 bytes the answer is Unknown and not No,
    // which lets check_disk tell a missing answer from a drive without seek penalty.
    std::string reply(9, '\0');
    EXPECT_EQ(parse_seek_penalty(reply), SeekPenalty::No);
    reply[8] = 1;
    EXPECT_EQ(parse_seek_penalty(reply), SeekPenalty::Yes);
    EXPECT_EQ(parse_seek_penalty(reply.substr(0, 8)), SeekPenalty::Unknown);
}

TEST(StorageReplies, HealthLogWindow) {
    // Offset and length sit at bytes 24 and 28. From byte 48 on, each byte holds its own index
    // modulo 128, so the first byte of the returned log tells where the window began.
    const auto reply = [](std::uint32_t offset, std::uint32_t length, std::size_t size) {
        std::string bytes(size, '\0');
        put32(bytes, 24, offset);
        put32(bytes, 28, length);
        for (std::size_t i = 48; i < size; ++i)
            bytes[i] = static_cast<char>(i & 0x7F);
        return bytes;
    };
    // The window is 8 + 40 = 48 up to 48 + 512 = 560, which ends exactly at the reply's last byte.
    const auto full = parse_health_log(reply(40, 512, 560));
    ASSERT_TRUE(full.ok());
    EXPECT_EQ(full->size(), 512u);
    // A window counted from the start of the reply instead of from byte 8 would begin at byte 40,
    // which is zero.
    EXPECT_EQ((*full)[0], static_cast<char>(48));
    EXPECT_EQ(parse_health_log(reply(40, 4096, 560))->size(), 512u); // longer lengths are cut to the log
    // A length below 512 is refused, since a partial log would lack fields that are read later.
    EXPECT_EQ(parse_health_log(reply(40, 256, 560)).error().text, "health log not returned");
    // The header promises 512 bytes from 48, but the reply ends at 400.
    EXPECT_EQ(parse_health_log(reply(40, 512, 400)).error().text, "health log not returned");
    // The sum must not be taken in 32 bits: 0xFFFFFFF0 + 8 + 512 would wrap round to 504, which
    // looks as if it fitted into 560.
    EXPECT_EQ(parse_health_log(reply(0xFFFFFFF0, 512, 560)).error().text, "health log not returned");
    EXPECT_EQ(parse_health_log(std::string(31, '\0')).error().text, "short reply");
}

TEST(StorageReplies, PowershellOutput) {
    // Status and media are the trimmed halves around the bar, and an empty half is nullopt. Text
    // without a bar gives neither. Where two lines both hold a bar, the later one is taken, so
    // warnings printed ahead of the answer do no harm.
    const struct {
        std::string output;
        PowershellHealth health;
    } cases[] = {
        {"Healthy|SSD\r\n", {"Healthy", "SSD"}},
        {"Warning|", {"Warning", std::nullopt}},
        {"no bar here", {}},
        {"", {}},
        {"WARNING: module\r\nHealthy | HDD ", {"Healthy", "HDD"}},
        {"old|x\xE2\x80\xA8Unhealthy|Unspecified", {"Unhealthy", "Unspecified"}}, // U+2028 breaks lines
        {"|SSD", {std::nullopt, "SSD"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_health_output(c.output), c.health) << c.output;
}

TEST(StorageQueries, DeviceIoctlArgumentsAndTheSystemDisk) {
    FakeDevices devices;
    devices.replies[{"\\\\.\\D:", kIoctlStorageGetDeviceNumber}] = number_reply(7, 2);
    devices.replies[{"\\\\.\\C:", kIoctlStorageGetDeviceNumber}] = number_reply(7, 0);
    // C: and D: answer with different numbers, so the result shows which volume was asked. 99
    // belongs to neither and makes a failed query show up as a mismatch.
    EXPECT_EQ(system_disk_number(devices, "D:\\Windows").value_or(99), 2u);
    EXPECT_EQ(system_disk_number(devices, "\\\\?\\D:\\Windows").value_or(99), 2u);
    EXPECT_EQ(system_disk_number(devices, "\\\\server\\share\\Windows").value_or(99), 0u); // no letter: C:
    ASSERT_FALSE(devices.sent.empty());
    EXPECT_EQ(devices.sent[0].reply_size, 12u);
    EXPECT_TRUE(devices.sent[0].input.empty());

    // Drive 4 has no reply, so the result doesn't matter here; the lines below look at the request
    // it left in `sent`.
    seek_penalty(devices, 4);
    EXPECT_EQ(devices.sent.back().path, "\\\\.\\PhysicalDrive4");
    EXPECT_EQ(devices.sent.back().code, kIoctlStorageQueryProperty);
    EXPECT_EQ(devices.sent.back().input, property_query(7));
    EXPECT_EQ(devices.sent.back().reply_size, 12u);
    EXPECT_FALSE(nvme_health_log(devices, 4).ok()); // no reply at that device
    EXPECT_EQ(devices.sent.back().input.size(), 48u);
    // 560 is the 48 bytes before the log plus the 512 of the log itself, the size parse_health_log
    // needs.
    EXPECT_EQ(devices.sent.back().reply_size, 560u);
}

TEST(StorageQueries, PhysicalDisksStopAtThirtyTwo) {
    FakeDevices devices;
    // Drive 33 would answer too, so its absence from the result shows that the scan ends after 32.
    // The gaps at 1, 2 and 4 show that a drive that fails doesn't end it.
    for (std::uint32_t n : {0u, 3u, 32u, 33u}) {
        devices.replies[{physical_drive_path(n), kIoctlStorageGetDeviceNumber}] = number_reply(7, n);
    }
    // 32 zero bytes are the shortest descriptor the walker accepts. Drive 5 has no device-number
    // reply, so its number comes from the path that was asked.
    std::string descriptor(32, '\0');
    devices.replies[{physical_drive_path(5), kIoctlStorageQueryProperty}] =
        descriptor; // numbered by its descriptor
    EXPECT_EQ(physical_disks(devices), (std::vector<std::uint32_t>{0, 3, 5, 32}));
}

TEST(StorageQueries, FixedDrivesSkipSubstitutesAndNonDisks) {
    FakeDevices devices;
    devices.mask = 0b11111; // A to E
    devices.fixed = "CDE";  // A and B are not fixed
    devices.dos = {{'C', "\\Device\\HarddiskVolume3"}, {'D', "\\??\\C:\\Folder"}, {'E', "\\Device\\CdRom0"}};
    devices.replies[{"\\\\.\\C:", kIoctlStorageGetDeviceNumber}] = number_reply(7, 1);
    devices.replies[{"\\\\.\\D:", kIoctlStorageGetDeviceNumber}] = number_reply(7, 1);
    devices.replies[{"\\\\.\\E:", kIoctlStorageGetDeviceNumber}] = number_reply(2, 0); // not a disk
    EXPECT_EQ(fixed_drive_disks(devices), (std::vector<std::pair<char, std::uint32_t>>{{'C', 1}}));
}

class ScriptedRunner final : public system::proc::ProcessRunner {
public:
    // A run that ends with a nonzero exit code is still a successful Result; only an unset
    // `output` makes the call itself fail. Callers have to check both.
    Result<system::proc::CapturedOutput, system::proc::RunError>
    run_capture(const system::proc::Cmd& cmd) override {
        commands.push_back(cmd);
        if (!output) return fail(system::proc::RunError{IoError::make(IoErrorKind::NotFound, "missing")});
        system::proc::CapturedOutput captured;
        captured.stdout_bytes = *output;
        captured.exit_code = exit_code;
        return captured;
    }
    Result<system::proc::CapturedOutput, system::proc::RunError>
    run_with_timeout(const system::proc::Cmd&, const system::proc::OutputSink&) override {
        return fail(system::proc::RunError{IoError::make(IoErrorKind::Uncategorized, "not used")});
    }
    Result<void> run_simple(const system::proc::Cmd&) override { return {}; }

    std::optional<std::string> output;
    std::int32_t exit_code = 0;
    std::vector<system::proc::Cmd> commands;
};

TEST(StorageQueries, PowershellHealthCommandAndFailures) {
    ScriptedRunner runner;
    runner.output = "Healthy|SSD\r\n";
    EXPECT_EQ(powershell_health(runner, 1), (PowershellHealth{"Healthy", "SSD"}));
    ASSERT_EQ(runner.commands.size(), 1u);
    const system::proc::Cmd& cmd = runner.commands[0];
    EXPECT_TRUE(cmd.program.ends_with("\\WindowsPowerShell\\v1.0\\powershell.exe"));
    ASSERT_EQ(cmd.args.size(), 4u);
    // If no disk has this number the script prints nothing, which parses to an empty answer. The
    // leading '' makes PowerShell join the parts as text, because the left operand decides what +
    // does.
    EXPECT_EQ(cmd.args[3], "$d = Get-PhysicalDisk | Where-Object DeviceId -eq '1' | Select-Object -First 1; "
                           "if ($d) { '' + $d.HealthStatus + '|' + $d.MediaType }");
    ASSERT_TRUE(cmd.timeout);
    EXPECT_EQ(cmd.timeout->seconds, 10u);

    // The output is still "Healthy|SSD", so the empty result can come only from the exit code.
    runner.exit_code = 1;
    EXPECT_EQ(powershell_health(runner, 1), PowershellHealth{});
    // Without an output the runner fails as if the program were missing, which gives the same
    // empty answer as a failed run.
    runner.output.reset();
    EXPECT_EQ(powershell_health(runner, 1), PowershellHealth{});
}

// Builds a 512-byte log with just the fields the verdict reads. The temperature starts at odd
// offset 1, hence memcpy. The counter at 48 is 16 bytes wide and gets its low 8 bytes here, the
// rest staying zero.
std::string health_log(std::uint8_t warning, std::uint16_t kelvin, std::uint8_t spare, std::uint8_t threshold,
                       std::uint8_t used, std::uint64_t units_written = 0, std::uint64_t media_errors = 0) {
    std::string log(512, '\0');
    log[0] = static_cast<char>(warning);
    std::memcpy(log.data() + 1, &kelvin, 2);
    log[3] = static_cast<char>(spare);
    log[4] = static_cast<char>(threshold);
    log[5] = static_cast<char>(used);
    std::memcpy(log.data() + 48, &units_written, 8);
    std::memcpy(log.data() + 160, &media_errors, 8);
    return log;
}

TEST(DriveHealth, LogReadingsAndVerdicts) {
    // Celsius is kelvin minus 273, so 318 gives 45 and 201 gives -72, while 200 and 400 count as
    // no reading. With a threshold of 5, a spare of 15 needs attention and 16 doesn't. A single
    // media error or 91 percent used also needs attention, whereas warning bit 0x04 means AtRisk.
    const struct {
        std::string log;
        DriveVerdict verdict;
        std::optional<std::int32_t> celsius;
    } cases[] = {
        {health_log(0x02, 318, 100, 10, 3), DriveVerdict::Good, 45}, // temperature warning alone
        {health_log(0, 200, 15, 5, 0), DriveVerdict::NeedsAttention, std::nullopt},
        {health_log(0, 400, 16, 5, 0), DriveVerdict::Good, std::nullopt},
        {health_log(0, 0, 100, 10, 91), DriveVerdict::NeedsAttention, std::nullopt},
        {health_log(0, 201, 100, 10, 120), DriveVerdict::NeedsAttention, -72},
        {health_log(0, 399, 100, 10, 0, 0, 1), DriveVerdict::NeedsAttention, 126},
        {health_log(0x04, 318, 100, 10, 0), DriveVerdict::AtRisk, 45},
    };
    for (const auto& c : cases) {
        const DiskHealth health = health_from_log(c.log, "Model");
        EXPECT_EQ(health.verdict, c.verdict);
        EXPECT_EQ(health.temperature_c, c.celsius);
        EXPECT_TRUE(health.has_health_log);
        EXPECT_EQ(health.media, MediaKind::Ssd);
    }
    // Wear may be reported above 100 percent. The life left stops at 0 instead of wrapping below
    // it: 100 - 120 would be a huge unsigned number.
    EXPECT_EQ(*health_from_log(health_log(0, 0, 100, 10, 120), "").life_percent, 0u);
    // The warning comes from bit 0x02 of the first byte and stands even when there is no usable
    // temperature.
    EXPECT_TRUE(health_from_log(health_log(0x02, 0, 100, 10, 0), "").temperature_warning);
    // One unit written is 1,000 blocks of 512 bytes.
    EXPECT_EQ(*health_from_log(health_log(0, 0, 0, 0, 0, 1), "").bytes_written, u128{512'000});
    std::string huge = health_log(0, 0, 0, 0, 0);
    // Fills the counter's upper half too. With the low 8 bytes alone, the product with 512,000
    // would still fit into 128 bits and nothing would saturate.
    std::memset(huge.data() + 48, 0xFF, 16);
    EXPECT_EQ(*health_from_log(huge, "").bytes_written, ~u128{0}); // saturates
}

TEST(DriveHealth, StatusVerdictsWithoutALog) {
    // Without a log the status text decides, whatever its case. A missing status and a word
    // without a verdict both end as Unknown, not as Good.
    const struct {
        std::optional<std::string> status;
        DriveVerdict verdict;
    } cases[] = {
        {"Healthy", DriveVerdict::Good},           {"Unhealthy", DriveVerdict::AtRisk},
        {"WARNING", DriveVerdict::NeedsAttention}, {"Unknown", DriveVerdict::Unknown},
        {std::nullopt, DriveVerdict::Unknown},
    };
    for (const auto& c : cases) {
        DiskHealth health;
        health.health_status = c.status;
        EXPECT_EQ(verdict(health), c.verdict) << c.status.value_or("none");
    }
}

TEST(DriveHealth, CheckFallsBackToSeekPenaltyAndPowershell) {
    ScriptedRunner runner;
    FakeDevices devices;
    runner.output = "Healthy|SSD";
    // The fake has no replies yet, so the seek-penalty query fails. Bus type 11 isn't NVMe, and
    // the status and media both come from PowerShell.
    const DiskHealth sata = check_disk(runner, devices, 0, DeviceDescriptor{11, "Disk"});
    EXPECT_EQ(sata.media, MediaKind::Ssd); // no seek-penalty answer: PowerShell's media
    EXPECT_EQ(sata.verdict, DriveVerdict::Good);
    EXPECT_EQ(sata.model, "Disk");

    runner.output = "";
    const DiskHealth nvme = check_disk(runner, devices, 0, DeviceDescriptor{kBusTypeNvme, "Fast"});
    EXPECT_EQ(nvme.media, MediaKind::Ssd); // NVMe whose log and seek penalty both fail
    EXPECT_EQ(nvme.verdict, DriveVerdict::Unknown);

    std::string log_reply(560, '\0');
    put32(log_reply, 24, 40);
    put32(log_reply, 28, 512);
    // The replacement is exactly as long as the range it replaces, which keeps the reply at the
    // 560 bytes the window needs.
    log_reply.replace(48, 512, health_log(0, 318, 100, 10, 1));
    devices.replies[{physical_drive_path(0), kIoctlStorageQueryProperty}] = log_reply;
    // Taken before the call, so an unchanged count afterwards shows that PowerShell wasn't
    // started.
    const std::size_t runs = runner.commands.size();
    const DiskHealth read = check_disk(runner, devices, 0, DeviceDescriptor{kBusTypeNvme, "Fast"});
    EXPECT_TRUE(read.has_health_log);
    EXPECT_EQ(read.life_percent, 99u);
    EXPECT_EQ(runner.commands.size(), runs); // the log answers alone

    std::string penalty(12, '\0');
    penalty[8] = 1;
    // Replaces the log reply on the same key, since the fake can hold one property reply for a
    // path.
    devices.replies[{physical_drive_path(0), kIoctlStorageQueryProperty}] = penalty;
    runner.output = "Warning|SSD";
    const DiskHealth spinning = check_disk(runner, devices, 0, std::nullopt);
    EXPECT_EQ(spinning.media, MediaKind::Hdd); // the seek penalty wins over PowerShell's media
    EXPECT_EQ(spinning.verdict, DriveVerdict::NeedsAttention);
}

TEST(DriveHealth, SortsTheDriveList) {
    // The expected order puts the system disk first, then disks with a letter, then those without:
    // disk 2 has no letter and so comes after disk 3.
    std::vector<DriveEntry> drives = {
        {.health = {}, .letters = {'D'}, .disk_number = 1, .is_system = false},
        {.health = {}, .letters = {'C'}, .disk_number = 0, .is_system = true},
        {.health = {}, .letters = {}, .disk_number = 2, .is_system = false},
        {.health = {}, .letters = {'E'}, .disk_number = 3, .is_system = false},
    };
    sort_drives(drives);
    std::vector<std::uint32_t> order;
    for (const DriveEntry& d : drives)
        order.push_back(d.disk_number);
    EXPECT_EQ(order, (std::vector<std::uint32_t>{0, 1, 3, 2}));
}

} // namespace
} // namespace kes::health::diskhealth

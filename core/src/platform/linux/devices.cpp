// This machine's own disks answered in the Windows reply layouts: "\\.\PhysicalDriveN" is the N-th
// block device that has a device behind it (loop and RAM disks are left out), and a drive of the
// simulated PC ("\\.\C:") lives on the disk that holds its folder. NVMe health logs need the raw admin
// interface and are reported as not supported.

#include "health/diskhealth.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/files.h"
#include "platform/linux/proc_read.h"
#include "platform/linux/sim_pc.h"
#include "platform/linux/sim_state.h"

namespace kes::health::diskhealth {

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kFileNotFound = 2;
constexpr std::uint32_t kNotSupported = 50;
constexpr std::uint32_t kInvalidFunction = 1;

IoError os_error(std::uint32_t code) {
    return IoError::from_os(code, platform::system_message(code));
}

std::string read_line(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// The disks of /sys/block, listed again at most every half second and filtered again only when the
// folder's entries change: the live sampler asks for 33 drives at once every second. One service may
// be asked from several threads.
class DiskList {
public:
    std::vector<std::string> names() {
        const auto now = std::chrono::steady_clock::now();
        {
            const std::lock_guard guard(lock_);
            if (listed_ && now - listed_at_ < kRelist) return disks_;
        }
        std::vector<std::string> entries;
        if (DIR* folder = ::opendir("/sys/block")) {
            while (const dirent* entry = ::readdir(folder))
                entries.emplace_back(entry->d_name);
            ::closedir(folder);
        }
        std::sort(entries.begin(), entries.end());
        const std::lock_guard guard(lock_);
        if (!listed_ || entries != entries_) {
            disks_ = platform::sim::disk_names();
            entries_ = std::move(entries);
            listed_ = true;
        }
        listed_at_ = now;
        return disks_;
    }

private:
    static constexpr std::chrono::milliseconds kRelist{500};

    std::mutex lock_;
    bool listed_ = false;
    std::chrono::steady_clock::time_point listed_at_;
    std::vector<std::string> entries_;
    std::vector<std::string> disks_;
};

std::optional<std::uint32_t> disk_index(const std::vector<std::string>& names, const std::string& name) {
    const auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) return std::nullopt;
    return static_cast<std::uint32_t>(it - names.begin());
}

// The whole disk whose partition (or itself) holds the folder.
std::optional<std::string> disk_of_folder(const fs::path& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return std::nullopt;
    const fs::path link =
        "/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    std::error_code ec;
    const fs::path device = fs::canonical(link, ec);
    if (ec) return std::nullopt;
    return fs::exists(device / "partition") ? device.parent_path().filename().string()
                                            : device.filename().string();
}

std::optional<char> drive_letter(std::string_view path) {
    constexpr std::string_view kPrefix = "\\\\.\\";
    if (path.size() != kPrefix.size() + 2 || !path.starts_with(kPrefix) || path.back() != ':')
        return std::nullopt;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(path[kPrefix.size()])));
    if (letter < 'A' || letter > 'Z') return std::nullopt;
    return letter;
}

std::optional<fs::path> drive_folder(char letter) {
    const fs::path folder = platform::sim::root() / std::string(1, letter);
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return std::nullopt;
    return folder;
}

// The block device a path names, with its number among the disks.
struct Target {
    std::string disk;
    std::uint32_t number = 0;
};

std::optional<Target> target_of(std::string_view path, DiskList& disks) {
    constexpr std::string_view kPhysical = "\\\\.\\PhysicalDrive";
    if (path.starts_with(kPhysical)) {
        const std::string digits(path.substr(kPhysical.size()));
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos ||
            digits.size() > 3) {
            return std::nullopt;
        }
        const std::vector<std::string> names = disks.names();
        const auto n = static_cast<std::size_t>(std::stoul(digits));
        if (n >= names.size()) return std::nullopt;
        return Target{names[n], static_cast<std::uint32_t>(n)};
    }
    const auto letter = drive_letter(path);
    const auto folder = letter ? drive_folder(*letter) : std::nullopt;
    const auto disk = folder ? disk_of_folder(*folder) : std::nullopt;
    const auto number = disk ? disk_index(disks.names(), *disk) : std::nullopt;
    if (!number) return std::nullopt;
    return Target{*disk, *number};
}

void put_u32(std::string& bytes, std::size_t offset, std::uint32_t value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

void put_u64(std::string& bytes, std::size_t offset, std::uint64_t value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

std::uint32_t bus_type(const std::string& disk) {
    if (disk.starts_with("nvme")) return kBusTypeNvme;
    if (disk.starts_with("sd")) return 11; // SATA
    if (disk.starts_with("vd")) return 14; // virtual
    return 0;
}

std::string descriptor(const std::string& disk) {
    const fs::path block = fs::path("/sys/block") / disk;
    const std::string model = read_line(block / "device" / "model");
    std::string reply(36, '\0');
    put_u32(reply, 0, 36);
    reply[10] = read_line(block / "removable") == "1" ? 1 : 0;
    put_u32(reply, 28, bus_type(disk));
    if (!model.empty()) {
        put_u32(reply, 16, static_cast<std::uint32_t>(reply.size()));
        reply += model;
        reply.push_back('\0');
    }
    put_u32(reply, 4, static_cast<std::uint32_t>(reply.size()));
    return reply;
}

std::string seek_penalty_reply(const std::string& disk) {
    std::string reply(12, '\0');
    put_u32(reply, 0, 12);
    put_u32(reply, 4, 12);
    reply[8] = read_line(fs::path("/sys/block") / disk / "queue" / "rotational") == "1" ? 1 : 0;
    return reply;
}

// Bytes read and written since the disk started, from its sector counts.
std::string performance_reply(const std::string& disk) {
    platform::sim::FileReader reader;
    const std::string path = "/sys/block/" + disk + "/stat";
    std::string_view text = reader.read(path.c_str()).value_or("");
    std::uint64_t fields[7] = {};
    for (auto& field : fields)
        field = platform::sim::take_number(text).value_or(0);
    std::string reply(88, '\0');
    put_u64(reply, 0, fields[2] * 512);
    put_u64(reply, 8, fields[6] * 512);
    put_u32(reply, 40, static_cast<std::uint32_t>(fields[0]));
    put_u32(reply, 44, static_cast<std::uint32_t>(fields[4]));
    return reply;
}

Result<std::string> answer(const Target& target, std::uint32_t code, std::string_view input) {
    switch (code) {
    case kIoctlStorageGetDeviceNumber: {
        std::string reply(12, '\0');
        put_u32(reply, 0, kFileDeviceDisk);
        put_u32(reply, 4, target.number);
        return reply;
    }
    case kIoctlDiskPerformance:
        return performance_reply(target.disk);
    case kIoctlStorageQueryProperty: {
        std::uint32_t property = 0;
        if (input.size() >= 4) std::memcpy(&property, input.data(), 4);
        if (property == kStorageDeviceProperty) return descriptor(target.disk);
        if (property == kStorageDeviceSeekPenaltyProperty) return seek_penalty_reply(target.disk);
        return fail(os_error(kNotSupported));
    }
    default:
        return fail(os_error(kInvalidFunction));
    }
}

class HostDevices final : public DeviceService {
public:
    // A fresh simulated PC has its drive folders only once its state is first read: read it now, so
    // that the first query already finds C:.
    HostDevices() {
        platform::sim::read_state([](const base::pyjson::JsonObject&) {});
    }

    Result<std::string> device_ioctl(std::string_view path, std::uint32_t code, std::string_view input,
                                     std::size_t reply_size) override {
        const auto target = target_of(path, disks_);
        if (!target) return fail(os_error(kFileNotFound));
        auto reply = answer(*target, code, input);
        if (reply && reply->size() > reply_size) reply->resize(reply_size);
        return reply;
    }

    std::uint32_t logical_drives() override {
        std::uint32_t mask = 0;
        for (int i = 0; i < 26; ++i) {
            if (drive_folder(static_cast<char>('A' + i))) mask |= 1u << i;
        }
        return mask;
    }

    bool is_fixed_drive(char letter) override { return drive_folder(letter).has_value(); }

    std::string dos_device(char letter) override {
        const auto folder = drive_folder(letter);
        return folder ? "\\Device\\HarddiskVolume" + std::to_string(letter - 'A' + 1) : std::string();
    }

private:
    DiskList disks_;
};

} // namespace

std::shared_ptr<DeviceService> make_platform_devices() {
    return std::make_shared<HostDevices>();
}

} // namespace kes::health::diskhealth

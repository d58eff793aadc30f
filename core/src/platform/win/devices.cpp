#include "health/diskhealth.h"

#include <windows.h>

#include <algorithm>

#include "platform/win/win_text.h"

namespace kes::health::diskhealth {

namespace {

class Device {
public:
    explicit Device(HANDLE handle) : handle_(handle) {}
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    ~Device() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

class SystemDevices final : public DeviceService {
public:
    Result<std::string> device_ioctl(std::string_view path, std::uint32_t code, std::string_view input,
                                     std::size_t reply_size) override {
        const Device device(CreateFileW(platform::win::wide(path).c_str(), 0,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                        nullptr));
        if (device.get() == INVALID_HANDLE_VALUE) return fail(platform::win::last_error());
        std::string buffer(std::max(input.size(), reply_size), '\0');
        std::copy(input.begin(), input.end(), buffer.begin());
        DWORD returned = 0;
        if (!DeviceIoControl(device.get(), code, buffer.data(), static_cast<DWORD>(input.size()),
                             buffer.data(), static_cast<DWORD>(buffer.size()), &returned, nullptr)) {
            return fail(platform::win::last_error());
        }
        buffer.resize(std::min<std::size_t>({returned, reply_size, buffer.size()}));
        return buffer;
    }

    std::uint32_t logical_drives() override { return GetLogicalDrives(); }

    bool is_fixed_drive(char letter) override {
        const wchar_t root[] = {static_cast<wchar_t>(letter), L':', L'\\', 0};
        return GetDriveTypeW(root) == DRIVE_FIXED;
    }

    std::string dos_device(char letter) override {
        const wchar_t drive[] = {static_cast<wchar_t>(letter), L':', 0};
        std::wstring target(1024, L'\0');
        if (QueryDosDeviceW(drive, target.data(), static_cast<DWORD>(target.size())) == 0) return {};
        return platform::win::narrow_lossy(target.c_str());
    }
};

} // namespace

std::shared_ptr<DeviceService> make_platform_devices() {
    return std::make_shared<SystemDevices>();
}

} // namespace kes::health::diskhealth

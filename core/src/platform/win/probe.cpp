#include "monitor/probe.h"

// The socket headers first: the interface-row types of iphlpapi.h need them, and windows.h must not
// bring in the old sockets header before them. Kept in blocks so sorting cannot reorder them.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <iphlpapi.h>
#include <pdh.h>
#include <pdhmsg.h>

#include <cstddef>
#include <map>

#include "platform/win/win_text.h"
#include "system/proc.h"

namespace kes::monitor {

namespace {

constexpr DWORD kFormat = PDH_FMT_DOUBLE | PDH_FMT_NOCAP100;
constexpr ULONG kSkipAddresses = 0x0F; // unicast, anycast, multicast and DNS-server addresses
constexpr ULONG kProcessInformationClass = 5;

// The portable walkers read these records by offset.
static_assert(offsetof(IP_ADAPTER_ADDRESSES, Next) == kAdapterNext);
static_assert(offsetof(IP_ADAPTER_ADDRESSES, FriendlyName) == kAdapterFriendlyName);
static_assert(offsetof(IP_ADAPTER_ADDRESSES, Luid) == kAdapterLuid);
static_assert(sizeof(PDH_FMT_COUNTERVALUE_ITEM_W) == kCounterItemSize);
static_assert(offsetof(PDH_FMT_COUNTERVALUE_ITEM_W, FmtValue.CStatus) == kCounterItemStatus);
static_assert(offsetof(PDH_FMT_COUNTERVALUE_ITEM_W, FmtValue.doubleValue) == kCounterItemValue);
static_assert(static_cast<std::uint32_t>(PDH_MORE_DATA) == kPdhMoreData);
static_assert(ERROR_BUFFER_OVERFLOW == kErrorBufferOverflow);

struct CounterPath {
    const char* key;
    const wchar_t* path;
};

constexpr CounterPath kCounters[] = {
    {"cpu", L"\\Processor Information(_Total)\\% Processor Utility"},
    {"eng", L"\\GPU Engine(*)\\Utilization Percentage"},
    {"ded", L"\\GPU Adapter Memory(*)\\Dedicated Usage"},
    {"shr", L"\\GPU Adapter Memory(*)\\Shared Usage"},
};

std::uint64_t filetime_value(const FILETIME& time) {
    return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

std::optional<SystemTimes> read_system_times() {
    FILETIME idle{}, kernel{}, user{};
    if (!GetSystemTimes(&idle, &kernel, &user)) return std::nullopt;
    return SystemTimes{filetime_value(idle), filetime_value(kernel) + filetime_value(user)};
}

bool valid_status(DWORD status) {
    return status == PDH_CSTATUS_VALID_DATA || status == PDH_CSTATUS_NEW_DATA;
}

using NtQuerySystemInformationFn = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);

NtQuerySystemInformationFn nt_query() {
    static const auto fn = [] {
        const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        return ntdll ? reinterpret_cast<NtQuerySystemInformationFn>(
                           reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "NtQuerySystemInformation")))
                     : nullptr;
    }();
    return fn;
}

class PdhCounters {
public:
    PdhCounters() {
        if (PdhOpenQueryW(nullptr, 0, &query_) != ERROR_SUCCESS) {
            query_ = nullptr;
            return;
        }
        for (const CounterPath& counter : kCounters) {
            PDH_HCOUNTER handle = nullptr;
            if (PdhAddEnglishCounterW(query_, counter.path, 0, &handle) == ERROR_SUCCESS)
                counters_[counter.key] = handle;
        }
        PdhCollectQueryData(query_);
    }
    PdhCounters(const PdhCounters&) = delete;
    PdhCounters& operator=(const PdhCounters&) = delete;
    ~PdhCounters() {
        if (query_) PdhCloseQuery(query_);
    }

    bool open() const { return query_ != nullptr; }
    void collect() {
        if (query_) PdhCollectQueryData(query_);
    }

    std::optional<double> value(const char* key) const {
        const auto it = counters_.find(key);
        if (it == counters_.end()) return std::nullopt;
        PDH_FMT_COUNTERVALUE value{};
        if (PdhGetFormattedCounterValue(it->second, kFormat, nullptr, &value) != ERROR_SUCCESS)
            return std::nullopt;
        if (!valid_status(value.CStatus)) return std::nullopt;
        return value.doubleValue;
    }

    std::optional<std::vector<CounterSample>> array(const char* key) const {
        const auto it = counters_.find(key);
        if (it == counters_.end()) return std::nullopt;
        return read_counter_array([&](std::span<std::uint64_t> buffer) {
            DWORD size = static_cast<DWORD>(buffer.size_bytes()), count = 0;
            auto* items =
                buffer.empty() ? nullptr : reinterpret_cast<PDH_FMT_COUNTERVALUE_ITEM_W*>(buffer.data());
            const PDH_STATUS status = PdhGetFormattedCounterArrayW(it->second, kFormat, &size, &count, items);
            return CounterArrayAnswer{static_cast<std::uint32_t>(status), size, count};
        });
    }

private:
    PDH_HQUERY query_ = nullptr;
    std::map<std::string, PDH_HCOUNTER, std::less<>> counters_;
};

QueryAnswer adapter_list(std::span<std::uint64_t> buffer) {
    ULONG size = static_cast<ULONG>(buffer.size_bytes());
    auto* first = buffer.empty() ? nullptr : reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data());
    return QueryAnswer{GetAdaptersAddresses(AF_UNSPEC, kSkipAddresses, nullptr, first, &size), size};
}

std::optional<InterfaceOctets> interface_octets(std::uint64_t luid) {
    MIB_IF_ROW2 row{};
    row.InterfaceLuid.Value = luid;
    if (GetIfEntry2(&row) != NO_ERROR) return std::nullopt;
    return InterfaceOctets{row.InOctets, row.OutOctets};
}

class WinProbe final : public SampleProbe {
public:
    explicit WinProbe(bool with_processes)
        : pdh_(std::make_unique<PdhCounters>()), adapters_(kmt::make_platform_device()),
          devices_(health::diskhealth::make_platform_devices()) {
        adapters_.refresh();
        if (with_processes) process_buffer_.assign(kProcessBufferWords, 0);
        processor_count_ = std::max<DWORD>(1, GetActiveProcessorCount(ALL_PROCESSOR_GROUPS));
        prev_times_ = read_system_times();
        const std::string nvidia = system::proc::system32_dir_cached() + "\\nvidia-smi.exe";
        nvidia_present_ = GetFileAttributesW(platform::win::wide(nvidia).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    WinProbe(const WinProbe&) = delete;
    WinProbe& operator=(const WinProbe&) = delete;
    ~WinProbe() override { pdh_.reset(); } // the query closes before the adapters

    void collect() override { pdh_->collect(); }
    std::optional<double> counter_value() override { return pdh_->value("cpu"); }
    double system_times() override { return times_percent(prev_times_, read_system_times()); }

    Result<MemoryStatus> memory_status() override {
        MEMORYSTATUSEX status{};
        status.dwLength = sizeof status;
        if (!GlobalMemoryStatusEx(&status)) return fail(platform::win::last_error());
        return MemoryStatus{status.ullTotalPhys, status.ullAvailPhys};
    }

    DiskCounters disk_counters() override { return monitor::disk_counters(*devices_); }
    std::optional<std::vector<NetCounters>> network_counters() override {
        return read_network_counters(adapter_list, interface_octets);
    }

    GpuCounterLists gpu_engines() override {
        if (!pdh_->open()) return {};
        return {pdh_->array("eng"), pdh_->array("ded"), pdh_->array("shr")};
    }

    kmt::GpuAdapters& gpu_adapters() override { return adapters_; }

    ProcessInfo& process_info() override { return platform_process_info(); }
    Result<std::vector<ProcessStats>> process_list() override {
        const NtQuerySystemInformationFn query = nt_query();
        if (!query) return fail(platform::win::os_error(ERROR_PROC_NOT_FOUND));
        return read_process_list(process_buffer_, [&](std::span<std::uint64_t> buffer) {
            ULONG needed = 0;
            const LONG status = query(kProcessInformationClass, buffer.data(),
                                      static_cast<ULONG>(buffer.size() * 8), &needed);
            return QueryAnswer{static_cast<std::uint32_t>(status), needed};
        });
    }

    std::uint32_t processor_count() override { return processor_count_; }
    bool nvidia_tool_present() override { return nvidia_present_; }

private:
    std::unique_ptr<PdhCounters> pdh_;
    kmt::GpuAdapters adapters_;
    std::shared_ptr<health::diskhealth::DeviceService> devices_;
    std::vector<std::uint64_t> process_buffer_;
    std::optional<SystemTimes> prev_times_;
    std::uint32_t processor_count_ = 1;
    bool nvidia_present_ = false;
};

} // namespace

std::unique_ptr<SampleProbe> make_sample_probe(bool with_processes) {
    return std::make_unique<WinProbe>(with_processes);
}

} // namespace kes::monitor

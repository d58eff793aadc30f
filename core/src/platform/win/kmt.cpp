#include "monitor/kmt.h"

#include <windows.h>

#include <algorithm>

namespace kes::monitor::kmt {

namespace {

// The kernel-mode graphics records the three calls take, laid out as the system defines them.
struct AdapterInfo {
    std::uint32_t adapter;
    std::uint32_t luid_low;
    std::int32_t luid_high;
    std::uint32_t sources;
    std::int32_t precise_present_regions_preferred;
};
static_assert(sizeof(AdapterInfo) == 20);

struct EnumAdapters2 {
    std::uint32_t count;
    AdapterInfo* adapters;
};

struct QueryAdapterInfo {
    std::uint32_t adapter;
    std::int32_t type;
    void* data;
    std::uint32_t data_size;
};

struct CloseAdapter {
    std::uint32_t adapter;
};

using EnumAdapters2Fn = LONG(WINAPI*)(EnumAdapters2*);
using QueryAdapterInfoFn = LONG(WINAPI*)(const QueryAdapterInfo*);
using CloseAdapterFn = LONG(WINAPI*)(const CloseAdapter*);

template <class Fn> Fn lookup(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Looked up at run time: older systems (and Wine) lack some of them, and the program must still load.
class SystemKmt final : public KmtDevice {
public:
    SystemKmt() {
        static const HMODULE gdi32 = LoadLibraryExW(L"gdi32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!gdi32) return;
        enum_ = lookup<EnumAdapters2Fn>(gdi32, "D3DKMTEnumAdapters2");
        query_ = lookup<QueryAdapterInfoFn>(gdi32, "D3DKMTQueryAdapterInfo");
        close_ = lookup<CloseAdapterFn>(gdi32, "D3DKMTCloseAdapter");
    }

    std::vector<EnumRecord> enumerate() override {
        if (!enum_ || !query_ || !close_) return {};
        EnumAdapters2 request{};
        if (enum_(&request) != 0 || request.count == 0) return {};
        std::vector<AdapterInfo> infos(request.count);
        request.adapters = infos.data();
        if (enum_(&request) != 0) return {};
        infos.resize(std::min<std::size_t>(request.count, infos.size()));
        std::vector<EnumRecord> records;
        for (const AdapterInfo& info : infos) {
            records.push_back({info.adapter, info.luid_low, static_cast<std::uint32_t>(info.luid_high)});
        }
        return records;
    }

    bool query(std::uint32_t handle, std::int32_t type, std::span<std::byte> reply) override {
        if (!query_) return false;
        const QueryAdapterInfo request{handle, type, reply.data(), static_cast<std::uint32_t>(reply.size())};
        return query_(&request) == 0;
    }

    void close(std::uint32_t handle) override {
        if (!close_) return;
        const CloseAdapter request{handle};
        close_(&request);
    }

private:
    EnumAdapters2Fn enum_ = nullptr;
    QueryAdapterInfoFn query_ = nullptr;
    CloseAdapterFn close_ = nullptr;
};

} // namespace

std::shared_ptr<KmtDevice> make_platform_device() {
    return std::make_shared<SystemKmt>();
}

} // namespace kes::monitor::kmt

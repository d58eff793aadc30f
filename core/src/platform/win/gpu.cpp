#include "platform/gpu.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kes::platform {

namespace {

// The kernel-mode graphics records the three calls take, laid out as the system defines them.
using D3dkmtHandle = std::uint32_t;

struct AdapterInfo {
    D3dkmtHandle adapter;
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
    D3dkmtHandle adapter;
    std::int32_t type;
    void* data;
    std::uint32_t data_size;
};

struct CloseAdapter {
    D3dkmtHandle adapter;
};

constexpr std::int32_t kWddm27Caps = 70; // KMTQAITYPE_WDDM_2_7_CAPS
constexpr std::uint32_t kHwSchSupported = 0x1;

using EnumAdapters2Fn = LONG(WINAPI*)(EnumAdapters2*);
using QueryAdapterInfoFn = LONG(WINAPI*)(const QueryAdapterInfo*);
using CloseAdapterFn = LONG(WINAPI*)(const CloseAdapter*);

struct Calls {
    EnumAdapters2Fn enum_adapters = nullptr;
    QueryAdapterInfoFn query_info = nullptr;
    CloseAdapterFn close_adapter = nullptr;
};

template <class Fn> Fn lookup(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Looked up at run time: older systems (and Wine) lack some of them, and the program must still load.
Calls gdi32_calls() {
    static const HMODULE gdi32 = LoadLibraryExW(L"gdi32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!gdi32) return {};
    return {lookup<EnumAdapters2Fn>(gdi32, "D3DKMTEnumAdapters2"),
            lookup<QueryAdapterInfoFn>(gdi32, "D3DKMTQueryAdapterInfo"),
            lookup<CloseAdapterFn>(gdi32, "D3DKMTCloseAdapter")};
}

std::vector<AdapterInfo> adapters(EnumAdapters2Fn enum_adapters) {
    EnumAdapters2 request{};
    if (enum_adapters(&request) != 0 || request.count == 0) return {};
    std::vector<AdapterInfo> list(request.count);
    request.adapters = list.data();
    if (enum_adapters(&request) != 0) return {};
    list.resize(std::min<std::size_t>(request.count, list.size()));
    return list;
}

bool supports_scheduling(const Calls& calls, D3dkmtHandle adapter) {
    std::uint32_t caps = 0;
    const QueryAdapterInfo query{adapter, kWddm27Caps, &caps, sizeof caps};
    return calls.query_info(&query) == 0 && (caps & kHwSchSupported) != 0;
}

} // namespace

bool gpu_supports_hw_scheduling() {
    const Calls calls = gdi32_calls();
    if (!calls.enum_adapters || !calls.query_info || !calls.close_adapter) return false;
    bool supported = false;
    for (const AdapterInfo& info : adapters(calls.enum_adapters)) {
        supported = supports_scheduling(calls, info.adapter) || supported;
        const CloseAdapter close{info.adapter};
        calls.close_adapter(&close);
    }
    return supported;
}

} // namespace kes::platform

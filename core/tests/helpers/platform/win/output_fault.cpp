#include "helpers/output_fault.h"

#include <windows.h>

namespace kes::testing {

bool disconnect_pipes() {
    bool disconnected = false;
    for (std::uintptr_t value = 4; value < 0x4000; value += 4) {
        const HANDLE handle = reinterpret_cast<HANDLE>(value);
        DWORD flags = 0;
        if (GetFileType(handle) != FILE_TYPE_PIPE ||
            !GetNamedPipeInfo(handle, &flags, nullptr, nullptr, nullptr) || (flags & PIPE_SERVER_END) == 0)
            continue;
        if (DisconnectNamedPipe(handle)) disconnected = true;
    }
    return disconnected;
}

std::uint32_t disconnected_pipe_error() {
    return ERROR_PIPE_NOT_CONNECTED;
}

} // namespace kes::testing

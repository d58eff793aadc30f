#pragma once
// A kernel handle with one owner, closed when the owner goes away.

#include <windows.h>

#include <memory>

namespace kes::platform::win {

struct HandleCloser {
    void operator()(HANDLE h) const {
        if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};

using OwnedHandle = std::unique_ptr<void, HandleCloser>;

} // namespace kes::platform::win

#pragma once
// COM on the calling thread: an apartment joined for one scope, and interface pointers released by
// their one owner.

#include <windows.h>

#include <objbase.h>

namespace kes::platform::win {

// Joins a single-threaded apartment; a thread already in another mode still gets to try, and its
// own initialisation is then left alone.
class ComApartment {
public:
    ComApartment() {
        const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        joined_ = result == S_OK || result == S_FALSE;
    }
    ~ComApartment() {
        if (joined_) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool joined_ = false;
};

// One reference to an interface, released when the owner goes away. Declare it after the apartment,
// so it is released first.
template <class Interface> class ComPtr {
public:
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() { reset(); }

    Interface* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }
    // Where a call that hands out a reference puts it; a reference held before is released.
    void** out_void() {
        reset();
        return reinterpret_cast<void**>(&pointer_);
    }
    void reset() {
        if (pointer_) pointer_->Release();
        pointer_ = nullptr;
    }

private:
    Interface* pointer_ = nullptr;
};

} // namespace kes::platform::win

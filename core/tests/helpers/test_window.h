#pragma once
// A hidden top-level window of a chosen class and title, as another copy's main window would be.

#include <cstdint>
#include <string>
#include <string_view>

namespace kes::testing {

class TestWindow {
public:
    TestWindow(std::string_view class_name, std::string_view title);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    // The window (an HWND); 0 when none could be made, with the reason in failure().
    std::uintptr_t handle() const { return handle_; }
    const std::string& failure() const { return failure_; }

private:
    std::uintptr_t handle_ = 0;
    std::string failure_;
};

} // namespace kes::testing

#include "helpers/test_window.h"

namespace kes::testing {

TestWindow::TestWindow(std::string_view, std::string_view) : failure_("the simulated PC has no windows") {}

TestWindow::~TestWindow() = default;

} // namespace kes::testing

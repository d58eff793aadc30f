#pragma once
// What the pages say when a busy rule refuses them, one text per refusal for every page that asks.

namespace kes::ui::shell::busy_texts {

// A change asked for on a page while another change is being made.
inline constexpr const char* kAnotherChange =
    "Another change is still being made. Please try again in a moment.";
// The run asked for on Home while a change is being made on another page.
inline constexpr const char* kChangeOnAnotherPage =
    "Another change is still being made on a different page. Please wait for it to finish, then try again.";
// A start refused while a job that is no read-only check is finishing.
inline constexpr const char* kAlmostDone = "Almost done — please wait a moment, then try again.";

} // namespace kes::ui::shell::busy_texts

#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "platform/desktop.h"
#include "reg/memory_registry.h"
#include "platform/process_figures.h"

namespace kes::ui::platform {

TEST(ProcessFigures, AreThisProcesssOwn) {
    const std::uint64_t since = ms_since_process_created();
    Sleep(300);
    const std::uint64_t later = ms_since_process_created();
    EXPECT_GE(later, since + 250);
    EXPECT_LT(later, 600'000u) << "this test process is not ten minutes old";

    const std::uint64_t before = working_set_bytes();
    ASSERT_GT(before, 1'000'000u);
    std::vector<char> touched(64 * 1024 * 1024, 1);
    EXPECT_GT(working_set_bytes(), before + 32 * 1024 * 1024) << "64 MB written are resident " << touched[42];
}

TEST(Desktop, AnswersTheUsersLanguageAndAcceptsTheIdentity) {
    reg::MemoryRegistry registry;
    EXPECT_NE(user_ui_language(registry), 0);
    set_app_identity("Marrowick.Kestrune");
    EXPECT_TRUE(restrict_dll_search());
    EXPECT_NE(LoadLibraryW(L"version.dll"), nullptr) << "a system library still loads";
}

} // namespace kes::ui::platform

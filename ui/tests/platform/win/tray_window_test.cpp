/*
 * Drives the notification-area icon through its real hidden window, while the calls meant for the
 * shell go to a recorder. A message to the window becomes a closure given to a posting function;
 * the fixture holds the closures until run_posted() runs them, and the handler then notes the
 * commands. That split lets a test tell what happens inside the window procedure from what happens
 * later. The recorder has to be in place before an icon is created, since creation already makes
 * calls, and it stays until the icon is gone. Further tests swap in another poster or go through
 * the tray backend.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/logging.h"
#include "base/panic.h"
#include "platform/win/tray_window.h"
#include "tray/tray.h"

namespace kes::ui::platform::tray_window {

namespace {

// Holds the structure by value, so that a test can examine it after the call that passed it has
// returned.
struct Call {
    std::uint32_t message;
    NOTIFYICONDATAW data;
};

std::wstring tip_of(const NOTIFYICONDATAW& data) {
    return std::wstring(data.szTip);
}

// The warnings of the tray, kept for the test to take; one sink serves the whole test program.
class TrayWarnings final : public base::logging::Sink {
public:
    // The static is made on the first call, so the sink is installed once however many tests ask
    // for it, and the shared pointer here keeps it alive between them.
    static TrayWarnings& instance() {
        static const std::shared_ptr<TrayWarnings> sink = [] {
            auto made = std::make_shared<TrayWarnings>();
            base::logging::install(made);
            base::logging::set_max_level(base::logging::Level::Warn);
            return made;
        }();
        return *sink;
    }
    bool enabled(base::logging::Level) const override { return true; }
    void log(base::logging::Level level, std::string_view target, std::string_view message) override {
        std::lock_guard lock(mutex_);
        // Filtering by level and target keeps messages of other parts of the program out of the
        // exact comparisons the tests make.
        if (level == base::logging::Level::Warn && target == "Kestrune::tray")
            warnings_.emplace_back(message);
    }
    void flush() override {}
    std::vector<std::string> take() {
        std::lock_guard lock(mutex_);
        // Handing the list out also empties it, so each warning is returned by a single take().
        return std::exchange(warnings_, {});
    }

private:
    std::mutex mutex_;
    std::vector<std::string> warnings_;
};

// The shell's icon calls recorded, posted closures held until run, commands as they arrive.
class TrayWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Installs the sink before the first icon exists, and throws away warnings an earlier test
        // left behind.
        TrayWarnings::instance().take();
        set_notify_call([this](std::uint32_t message, const void* data) {
            calls.push_back({message, *static_cast<const NOTIFYICONDATAW*>(data)});
            // The answer is the same for every message, so with add_succeeds false the version and
            // tooltip calls fail too, not just the add.
            return add_succeeds;
        });
        handler =
            std::make_shared<std::function<void(Command)>>([this](Command c) { commands.push_back(c); });
    }
    // The recorder captures this fixture and must not outlive it. Icons local to a test body are
    // destroyed before this runs, so their NIM_DELETE still reaches the recorder.
    void TearDown() override { set_notify_call(nullptr); }

    // An empty post is replaced by the fixture's queue, so a test that wants no posting at all has
    // to call create_icon itself.
    std::unique_ptr<IconRecord> create(Post post = {}) {
        if (!post) post = [this](std::function<void()> closure) { posted.push_back(std::move(closure)); };
        return create_icon("Kestrune.Window", "Kestrune", {"Open Kestrune", "Turn off", "Exit"}, handler,
                           post);
    }
    HWND window_of(const IconRecord& record) const { return reinterpret_cast<HWND>(record.window()); }
    // Takes the closures out before running them, so one that posts again adds to a fresh list, to
    // be run by the next call, and doesn't disturb the loop. The commands are handed over and
    // cleared as well, which lets a test call this once per case.
    std::vector<Command> run_posted() {
        for (auto& closure : std::exchange(posted, {}))
            closure();
        return std::exchange(commands, {});
    }
    std::vector<Call> calls_of(std::uint32_t message) const {
        std::vector<Call> found;
        for (const Call& call : calls)
            if (call.message == message) found.push_back(call);
        return found;
    }

    bool add_succeeds = true;
    std::vector<Call> calls;
    std::vector<std::function<void()>> posted;
    std::vector<Command> commands;
    CommandHandler handler;
};

} // namespace

TEST_F(TrayWindow, AddsAVersion4IconOnAHiddenHelperWindow) {
    const auto record = create();
    ASSERT_TRUE(record);
    const HWND window = window_of(*record);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    EXPECT_EQ(std::wstring(name), L"Kestrune.Window.Tray");
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(GetWindowLongW(window, GWL_STYLE) & WS_POPUP, WS_POPUP);
    // The add comes first because NIM_SETVERSION applies to an icon the shell already has.
    ASSERT_EQ(calls.size(), 2u);
    const NOTIFYICONDATAW& added = calls[0].data;
    EXPECT_EQ(calls[0].message, DWORD(NIM_ADD));
    EXPECT_EQ(added.cbSize, 976u);
    EXPECT_EQ(added.hWnd, window);
    EXPECT_EQ(added.uID, 1u);
    // NIF_MESSAGE 0x01, NIF_ICON 0x02, NIF_TIP 0x04 and NIF_SHOWTIP 0x80 add up to 0x87. Without
    // the last, a version 4 icon doesn't show its standard tooltip.
    EXPECT_EQ(added.uFlags, 0x87u);
    EXPECT_EQ(added.uCallbackMessage, 0x8001u);
    EXPECT_EQ(tip_of(added), L"Kestrune");
    EXPECT_EQ(calls[1].message, DWORD(NIM_SETVERSION));
    EXPECT_EQ(calls[1].data.uVersion, 4u);
    // The program's icon resource 1 at the small-icon size.
    ICONINFO info{};
    ASSERT_NE(added.hIcon, nullptr);
    // GetIconInfo makes new bitmaps that the caller has to delete; the icon itself is left alone
    // here, as the record still uses it.
    ASSERT_TRUE(GetIconInfo(added.hIcon, &info));
    BITMAP colour{};
    ASSERT_TRUE(GetObjectW(info.hbmColor, sizeof colour, &colour));
    EXPECT_EQ(colour.bmWidth, GetSystemMetrics(SM_CXSMICON));
    EXPECT_EQ(colour.bmHeight, GetSystemMetrics(SM_CYSMICON));
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
}

// Icon resource 1 loads as the window and the taskbar load it, and at each size it holds.
TEST(ProgramIcon, ResourceOneLoadsAtEverySize) {
    const HMODULE module = GetModuleHandleW(nullptr);
    // Zero sizes together with LR_DEFAULTSIZE ask for the system's standard icon size.
    const HICON standard =
        static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(1), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
    ASSERT_NE(standard, nullptr) << GetLastError();
    DestroyIcon(standard);
    for (const int size : {16, 20, 24, 32, 40, 48, 64, 256}) {
        const HICON icon =
            static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0));
        ASSERT_NE(icon, nullptr) << size;
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info)) << size;
        BITMAP colour{};
        ASSERT_TRUE(GetObjectW(info.hbmColor, sizeof colour, &colour)) << size;
        EXPECT_EQ(colour.bmWidth, size);
        EXPECT_EQ(colour.bmBitsPixel, 32) << size;
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        // Loaded without LR_SHARED, so the icon belongs to the test and is released on each turn
        // along with its two bitmaps.
        DestroyIcon(icon);
    }
}

TEST_F(TrayWindow, ClicksAndTheShowRequestPostOpenAndNothingRunsInsideTheWindowProcedure) {
    const auto record = create();
    ASSERT_TRUE(record);
    const HWND window = window_of(*record);
    struct Case {
        UINT message;
        LPARAM event;
        std::vector<Command> commands;
    };
    // A version 4 icon reports a click as NIN_SELECT beside the plain mouse messages, so acting on
    // WM_LBUTTONUP too would post Open twice for one click.
    const Case cases[] = {
        {kCallbackMessage, NIN_SELECT, {Command::Open}},
        {kCallbackMessage, NIN_KEYSELECT, {Command::Open}},
        {kCallbackMessage, WM_LBUTTONDBLCLK, {Command::Open}},
        {kCallbackMessage, MAKELPARAM(NIN_SELECT, 1), {Command::Open}}, // the icon id in the high word
        {kCallbackMessage, WM_MOUSEMOVE, {}},
        {kCallbackMessage, WM_LBUTTONUP, {}},
        {kShowRequest, 0, {Command::Open}},
    };
    for (const Case& c : cases) {
        // Sent from the thread that owns the window, the message runs the window procedure
        // directly and returns once it is done. A command present right after it would have run
        // inside.
        SendMessageW(window, c.message, 0, c.event);
        EXPECT_TRUE(commands.empty()) << "run inside the window procedure";
        EXPECT_EQ(run_posted(), c.commands) << std::hex << c.message << " " << c.event;
    }
}

TEST_F(TrayWindow, TheShowRequestArrivesPostedFromAnotherThread) {
    const auto record = create();
    ASSERT_TRUE(record);
    const HWND window = window_of(*record);
    // The join makes sure that the message is queued before the loop below looks; that loop stops
    // at the first empty queue and would otherwise miss it.
    std::thread([window] { PostMessageW(window, kShowRequest, 0, 0); }).join();
    MSG message;
    while (PeekMessageW(&message, window, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
    EXPECT_EQ(run_posted(), std::vector<Command>{Command::Open});
}

TEST_F(TrayWindow, TaskbarCreatedAddsTheIconAgainWithTheLastTooltip) {
    add_succeeds = false; // no taskbar yet
    const auto record = create();
    ASSERT_TRUE(record);
    const HWND window = window_of(*record);
    // Set while the shell has refused the icon, so the text has to be remembered by the window's
    // own state to turn up in the later add.
    set_tooltip(record->window(), "Kestrune · memory in use: 91%");
    calls.clear();
    // The same string gives the same message number throughout the session, so this is the number
    // the window knows the taskbar's broadcast by.
    const UINT taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
    ASSERT_NE(taskbar_created, 0u);
    SendMessageW(window, taskbar_created, 0, 0);
    const auto adds = calls_of(NIM_ADD);
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0].data.uFlags, 0x87u);
    EXPECT_EQ(tip_of(adds[0].data), L"Kestrune · memory in use: 91%");
    EXPECT_EQ(calls_of(NIM_SETVERSION).size(), 1u);
}

// Of the 200 letters 127 remain, the last unit being the terminator's. The second call carries the
// same text and must not reach the shell, hence one NIM_MODIFY, with 0x84 for the tip and its
// display alone.
TEST_F(TrayWindow, TheTooltipIsCutAt127UnitsAndARepeatChangesNothing) {
    const auto record = create();
    ASSERT_TRUE(record);
    calls.clear();
    set_tooltip(record->window(), std::string(200, 'x'));
    set_tooltip(record->window(), std::string(200, 'x'));
    const auto modified = calls_of(NIM_MODIFY);
    ASSERT_EQ(modified.size(), 1u);
    EXPECT_EQ(modified[0].data.uFlags, 0x84u);
    EXPECT_EQ(tip_of(modified[0].data), std::wstring(127, L'x'));
    EXPECT_EQ(calls.size(), 1u);

    std::array<wchar_t, kTipUnits> field;
    // With a filler other than zero, the terminator found at the end must have been written by the
    // copy.
    field.fill(L'?');
    copy_tip_text(field, std::string(126, 'a') + "\xF0\x9F\x98\x80"); // a character of two units at 126
    EXPECT_EQ(field[125], L'a');
    // The cut goes by UTF-16 units: the letters fill 0 to 125, the first half of the pair lands at
    // 126, and 127 is kept for the terminator.
    EXPECT_EQ(field[126], wchar_t(0xD83D));
    EXPECT_EQ(field[127], 0);
    copy_tip_text(field, "ok");
    EXPECT_EQ(std::wstring(field.data()), L"ok");
    EXPECT_EQ(field[127], 0);
}

TEST_F(TrayWindow, RemovingTheIconEndsItsWindowAndLateCommands) {
    auto record = create();
    ASSERT_TRUE(record);
    const HWND window = window_of(*record);
    // Sent before the removal, so that a closure is already waiting when the icon goes; running it
    // later must have no effect.
    SendMessageW(window, kShowRequest, 0, 0);
    record.reset();
    EXPECT_EQ(calls.back().message, DWORD(NIM_DELETE));
    EXPECT_EQ(calls.back().data.uID, 1u);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(run_posted().empty()) << "a command after the removal";
    // The handle no longer names a window, and the call has to pass without asking the shell for a
    // change.
    set_tooltip(reinterpret_cast<std::uintptr_t>(window), "late");
    EXPECT_TRUE(calls_of(NIM_MODIFY).empty());

    const auto again = create(); // the class is registered anew
    ASSERT_TRUE(again);
    SendMessageW(window_of(*again), kShowRequest, 0, 0);
    EXPECT_EQ(run_posted(), std::vector<Command>{Command::Open});
}

// Turning automatic release off from the menu removes the icon from inside its own command.
TEST_F(TrayWindow, AHandlerMayRemoveTheIcon) {
    std::unique_ptr<IconRecord> record;
    int calls_seen = 0;
    // Replaced before create(), which passes on the handler it finds at that moment. Counting
    // after the reset shows that the handler ran on to its end although the icon was destroyed
    // midway.
    handler = std::make_shared<std::function<void(Command)>>([&](Command) {
        record.reset();
        ++calls_seen;
    });
    record = create();
    ASSERT_TRUE(record);
    SendMessageW(window_of(*record), kShowRequest, 0, 0);
    run_posted();
    EXPECT_EQ(calls_seen, 1);
    EXPECT_FALSE(record);
}

// The menu closed without a choice (Escape, a click elsewhere) posts nothing. The timer runs inside
// the menu's own loop, so it also sees that our menu was open.
TEST_F(TrayWindow, ADismissedMenuPostsNothing) {
    const auto record = create();
    ASSERT_TRUE(record);
    // The timer callback is a plain function without captures, so it can reach these values only
    // because they are static.
    static bool by_escape;
    static int entries_seen;
    for (const bool escape : {true, false}) {
        by_escape = escape;
        // Stays at -1 if the callback finds no visible menu, which then fails the count below.
        entries_seen = -1;
        const UINT_PTR timer = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR id, DWORD) {
            KillTimer(nullptr, id);
            const HWND menu = FindWindowW(L"#32768", nullptr);
            if (!menu || !IsWindowVisible(menu)) {
                EndMenu(); // a menu open where the test can't see it must not keep the test waiting
                return;
            }
            // Asks the menu's window for its menu handle. The expected 4 are the three labelled
            // entries and the separator.
            entries_seen = GetMenuItemCount(reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0)));
            if (by_escape) {
                PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
            } else {
                EndMenu();
            }
        });
        // Doesn't return until the menu has closed, which is why the timer that closes it is set
        // beforehand.
        SendMessageW(window_of(*record), kCallbackMessage, MAKEWPARAM(0, 0), WM_CONTEXTMENU);
        KillTimer(nullptr, timer); // still there when the menu never opened
        EXPECT_EQ(entries_seen, 4) << "the menu was not open; by Escape: " << escape;
        EXPECT_TRUE(run_posted().empty()) << "by Escape: " << escape;
    }
}

// Down, down, Return on the open menu chooses its second entry; the separator is skipped on the way
// to the third.
TEST_F(TrayWindow, TheMenusEntriesPostTheirCommands) {
    const auto record = create();
    ASSERT_TRUE(record);
    const HWND window = window_of(*record);
    // Each Down moves the highlight one entry on from none: one press reaches Open, two the
    // turning off, three Exit, past the separator.
    struct Case {
        int downs;
        Command command;
    };
    for (const Case c :
         {Case{1, Command::Open}, Case{2, Command::TurnOffAutomaticRelease}, Case{3, Command::Exit}}) {
        static int downs;
        downs = c.downs;
        SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR id, DWORD) {
            KillTimer(nullptr, id);
            const HWND menu = FindWindowW(L"#32768", nullptr);
            for (int i = 0; i < downs; ++i)
                PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
            PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
        });
        // For a version 4 icon, wParam carries the point the menu belongs to, here x 40 and y 30.
        SendMessageW(window, kCallbackMessage, MAKEWPARAM(40, 30), WM_CONTEXTMENU);
        EXPECT_EQ(run_posted(), std::vector<Command>{c.command}) << c.downs;
    }
}

// The drop is deliberate: the call is never made, so the window procedure catches nothing.
TEST_F(TrayWindow, WithoutAPostingFacilityCommandsAreDropped) {
    // Calls create_icon directly, because the fixture's create() would put its own queue in place
    // of the empty Post.
    const auto record = create_icon("Kestrune.Window", "Kestrune", {}, handler, Post{});
    ASSERT_TRUE(record);
    const HWND window = window_of(*record);
    SendMessageW(window, kShowRequest, 0, 0);
    SendMessageW(window, kCallbackMessage, 0, NIN_SELECT);
    dispatch_command(Command::Exit); // the state and its handler are there all the same
    // Exit alone is in the list: the show request and the click before it left no Open behind.
    EXPECT_EQ(commands, std::vector<Command>{Command::Exit});
    EXPECT_EQ(TrayWarnings::instance().take(), std::vector<std::string>{});
}

TEST_F(TrayWindow, AFaultInsideTheWindowProcedureIsLoggedAndTheWindowGoesOn) {
    bool fail_once = true;
    const auto record = create([&](std::function<void()> closure) {
        // The exchange yields true for the first post alone, so the first message fails while it
        // is being posted and the second goes through.
        if (std::exchange(fail_once, false)) base::panic::raise("no queue");
        posted.push_back(std::move(closure));
    });
    ASSERT_TRUE(record);
    const HWND window = window_of(*record);
    SendMessageW(window, kShowRequest, 0, 0);
    EXPECT_EQ(TrayWarnings::instance().take(),
              std::vector<std::string>{"A notification-area message failed: no queue"});
    // The closure was lost with the failed post; it isn't kept and tried again.
    EXPECT_TRUE(run_posted().empty());
    SendMessageW(window, kShowRequest, 0, 0);
    EXPECT_EQ(run_posted(), std::vector<Command>{Command::Open});
}

// Closures held until the test runs them, as the event loop would later.
class QueuePoster final : public UiPoster {
public:
    void post(std::function<void()> closure) override { queue.push_back(std::move(closure)); }
    // Empties the queue before running it, so closures posted meanwhile wait for the next run.
    void run() {
        for (auto& closure : std::exchange(queue, {}))
            closure();
    }
    std::vector<std::function<void()>> queue;
};

TEST_F(TrayWindow, TheBackendHandsTheIconsCommandsToTheUiThread) {
    const auto poster = std::make_shared<QueuePoster>();
    std::vector<tray::TrayCommand> received;
    auto icon = tray::make_platform_backend(poster)->create(
        "Kestrune", tray::menu_labels(i18n::Lang::En), [&](tray::TrayCommand c) { received.push_back(c); });
    ASSERT_TRUE(icon);
    // The backend's icon gives no window handle, so the window is looked up by its class name.
    const HWND window = FindWindowW(L"Kestrune.Window.Tray", nullptr);
    ASSERT_NE(window, nullptr);
    SendMessageW(window, kCallbackMessage, 0, NIN_SELECT);
    SendMessageW(window, kShowRequest, 0, 0);
    EXPECT_TRUE(received.empty());
    poster->run();
    EXPECT_EQ(received, (std::vector<tray::TrayCommand>{tray::TrayCommand::Open, tray::TrayCommand::Open}));
    icon->set_tooltip("Kestrune · memory in use: 85%");
    // The tooltip reaches the shell without the poster being run; commands are what waits for the
    // UI thread.
    ASSERT_FALSE(calls_of(NIM_MODIFY).empty());
    EXPECT_EQ(tip_of(calls_of(NIM_MODIFY).back().data), L"Kestrune · memory in use: 85%");
    // Queued while the icon lives and run after it has gone, so the count has to stay at the two
    // commands received before.
    SendMessageW(window, kShowRequest, 0, 0);
    icon.reset();
    EXPECT_FALSE(IsWindow(window));
    poster->run();
    EXPECT_EQ(received.size(), 2u) << "a command queued before the icon went";
}

TEST(TrayMenu, EntriesGiveTheirCommands) {
    EXPECT_EQ(command_of_menu_id(1), Command::Open);
    EXPECT_EQ(command_of_menu_id(2), Command::TurnOffAutomaticRelease);
    EXPECT_EQ(command_of_menu_id(3), Command::Exit);
    // Ids outside 1 to 3 give no command. Zero matters because TrackPopupMenu, when asked to
    // return the choice, gives 0 for a menu closed without one.
    EXPECT_EQ(command_of_menu_id(0), std::nullopt);
    EXPECT_EQ(command_of_menu_id(4), std::nullopt);
}

} // namespace kes::ui::platform::tray_window

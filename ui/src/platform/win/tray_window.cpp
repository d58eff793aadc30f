/*
 * Runs the notification-area icon through a hidden window and turns clicks, menu choices and show
 * requests into commands. A message goes from window_proc to handle, which posts a closure through
 * the caller's Post; that closure later reaches dispatch_command and the handler. Labels, tooltip,
 * handler and icon image are kept per thread, so creating, changing, dispatching and removing all
 * have to happen on the same thread. That state describes one icon, and creating another replaces
 * it.
 */
#include "platform/win/tray_window.h"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <exception>
#include <optional>

#include "base/logging.h"
#include "base/panic.h"
#include "platform/win/win_text.h"

namespace kes::ui::platform::tray_window {

namespace {

namespace win = kes::platform::win;

constexpr std::string_view kTarget = "Kestrune::tray";
constexpr UINT kIconId = 1;
constexpr DWORD kIconDataSize = 976;
// NIF_SHOWTIP is needed because version-4 icons otherwise suppress the standard tooltip.
constexpr UINT kAddFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
constexpr UINT kTipFlags = NIF_TIP | NIF_SHOWTIP;
// TPM_RETURNCMD makes the menu call return the chosen id, and TPM_NONOTIFY keeps the window from
// being told, which is why handle has no WM_COMMAND case.
constexpr UINT kMenuFlags = TPM_RIGHTBUTTON | TPM_NONOTIFY | TPM_RETURNCMD;
constexpr UINT kMenuOpen = 1;
constexpr UINT kMenuTurnOff = 2;
constexpr UINT kMenuExit = 3;
constexpr int kIconResource = 1;

static_assert(sizeof(NOTIFYICONDATAW) == kIconDataSize);
// NIF_TIP 0x04 and NIF_SHOWTIP 0x80 give 0x84; NIF_MESSAGE 0x01 and NIF_ICON 0x02 raise that to
// 0x87.
static_assert(kTipFlags == 0x84 && kAddFlags == 0x87 && kMenuFlags == 0x182);

struct TrayState {
    Labels labels;
    std::string tooltip; // the last one handed to the shell, for re-adding and for skipping repeats
    CommandHandler handler;
    HWND window = nullptr;
    UINT taskbar_created = 0; // 0 when "TaskbarCreated" couldn't be registered
    Post post;
};

// Only the UI thread, whose message loop calls the window procedure, touches these.
thread_local std::optional<TrayState> g_state;
thread_local HICON g_icon = nullptr;

NotifyCall& notify_call() {
    // One function object for the whole process, handed out by reference so that set_notify_call
    // can replace it.
    static NotifyCall call = [](std::uint32_t message, const void* data) {
        return Shell_NotifyIconW(message, static_cast<NOTIFYICONDATAW*>(const_cast<void*>(data))) != FALSE;
    };
    return call;
}

bool notify(DWORD message, const NOTIFYICONDATAW& data) {
    return notify_call()(message, &data);
}

NOTIFYICONDATAW icon_data(HWND window) {
    NOTIFYICONDATAW data{};
    data.cbSize = kIconDataSize;
    // Window and id together identify the icon to the shell, so add, change and delete must all
    // use the same pair.
    data.hWnd = window;
    data.uID = kIconId;
    data.uCallbackMessage = kCallbackMessage;
    return data;
}

void fill_tip(NOTIFYICONDATAW& data, std::string_view text) {
    std::array<wchar_t, kTipUnits> field{};
    copy_tip_text(field, text);
    std::copy(field.begin(), field.end(), data.szTip);
}

// Adds the icon and asks for the version-4 messages, whatever the add gave.
bool add_icon(HWND window, std::string_view tooltip) {
    NOTIFYICONDATAW data = icon_data(window);
    data.uFlags = kAddFlags;
    data.hIcon = g_icon;
    fill_tip(data, tooltip);
    const bool added = notify(NIM_ADD, data);
    // The version applies to an icon that exists, so it is requested after the add, and again
    // after each re-add. handle relies on the version-4 layout: the event in the low word of
    // lParam, the anchor point in wParam.
    data.uVersion = NOTIFYICON_VERSION_4;
    notify(NIM_SETVERSION, data);
    return added;
}

void post_command(Command command) {
    if (!g_state || !g_state->post) return;
    const Post post = g_state->post;
    // The closure carries only the command. If the icon is removed before it runs,
    // dispatch_command finds no state and does nothing.
    post([command] { dispatch_command(command); });
}

void show_menu(HWND window, WPARAM anchor) {
    // The casts to short keep the sign: on a monitor left of the primary one, a low word of 0xFF38
    // means x = -200, not 65336.
    POINT at{static_cast<short>(LOWORD(anchor)), static_cast<short>(HIWORD(anchor))};
    // An anchor of 0,0 is taken as no position given, and the menu opens at the pointer instead.
    if (at.x == 0 && at.y == 0) GetCursorPos(&at);
    const Labels labels = g_state ? g_state->labels : Labels{};
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    AppendMenuW(menu, MF_STRING, kMenuOpen, win::wide(labels.open).c_str());
    AppendMenuW(menu, MF_STRING, kMenuTurnOff, win::wide(labels.turn_off).c_str());
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kMenuExit, win::wide(labels.exit).c_str());
    SetMenuDefaultItem(menu, kMenuOpen, FALSE);
    // Without the foreground the menu would not close when the user clicks elsewhere.
    SetForegroundWindow(window);
    // Blocks until the menu closes, while the thread's messages are still dispatched. Returns 0
    // when nothing was chosen, which command_of_menu_id maps to no command.
    const auto chosen = static_cast<UINT>(TrackPopupMenuEx(menu, kMenuFlags, at.x, at.y, window, nullptr));
    // An empty message after the menu, the usual step for notification-area menus, makes it close
    // properly.
    PostMessageW(window, WM_NULL, 0, 0);
    DestroyMenu(menu);
    if (const auto command = command_of_menu_id(chosen)) post_command(*command);
}

bool handle(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == kCallbackMessage) {
        switch (LOWORD(l)) {
        case NIN_SELECT:
        case NIN_KEYSELECT:
        case WM_LBUTTONDBLCLK:
            // A double-click can bring NIN_SELECT as well as WM_LBUTTONDBLCLK, so one gesture may
            // post Open more than once.
            post_command(Command::Open);
            break;
        case WM_CONTEXTMENU:
            show_menu(window, w);
            break;
        default:
            break;
        }
        return true;
    }
    if (message == kShowRequest) {
        post_command(Command::Open);
        return true;
    }
    // The taskbar started again (File Explorer restarted): the icon comes back with its last tooltip.
    if (g_state && g_state->taskbar_created != 0 && message == g_state->taskbar_created) {
        add_icon(window, g_state->tooltip);
        return true;
    }
    return false;
}

// What the window procedure caught, as a warning; a fault while logging it is dropped as well.
void log_fault(std::exception_ptr fault) noexcept {
    try {
        base::logging::warn(kTarget, "A notification-area message failed: {}",
                            base::panic::describe(fault).message.value_or("no description"));
    } catch (...) {
    }
}

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
    try {
        if (handle(window, message, w, l)) return 0;
    } catch (...) {
        // A fault here must not cross into the system's code, nor end the program: it is logged and
        // the message goes on as unhandled.
        log_fault(std::current_exception());
    }
    return DefWindowProcW(window, message, w, l);
}

HICON load_icon(HINSTANCE module) {
    // Loaded without LR_SHARED, so this module owns the image and replace_icon_image has to
    // destroy it.
    return static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                         GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                         LR_DEFAULTCOLOR));
}

void replace_icon_image(HICON image) {
    if (g_icon) DestroyIcon(g_icon);
    g_icon = image;
}

} // namespace

// The order matters. The icon is deleted while the window that identifies it still exists, and the
// class can be unregistered only once its window is gone. DestroyWindow works only on the thread
// that created the window, and it calls window_proc before returning, so the state is cleared
// after it.
IconRecord::~IconRecord() {
    const HWND window = reinterpret_cast<HWND>(window_);
    notify(NIM_DELETE, icon_data(window));
    DestroyWindow(window);
    UnregisterClassW(class_name_.c_str(), GetModuleHandleW(nullptr));
    replace_icon_image(nullptr);
    g_state.reset();
    base::logging::info(kTarget, "Notification-area icon removed");
}

std::unique_ptr<IconRecord> create_icon(std::string_view window_class, const std::string& tooltip,
                                        const Labels& labels, CommandHandler handler, Post post) {
    const HINSTANCE module = GetModuleHandleW(nullptr);
    std::wstring class_name = win::wide(std::string(window_class) + ".Tray");
    WNDCLASSEXW window_class_info{};
    window_class_info.cbSize = sizeof(window_class_info);
    window_class_info.lpfnWndProc = window_proc;
    window_class_info.hInstance = module;
    window_class_info.lpszClassName = class_name.c_str();
    RegisterClassExW(&window_class_info); // an earlier registration is fine
    // A top-level popup without WS_VISIBLE stays hidden yet receives the "TaskbarCreated"
    // broadcast, which a message-only window would not. Messages sent during creation reach
    // window_proc before g_state is filled, so handle must cope with an empty state.
    const HWND window =
        CreateWindowExW(0, class_name.c_str(), L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, module, nullptr);
    if (!window) {
        base::logging::warn(kTarget, "The notification-area icon couldn't be created (no helper window)");
        return nullptr;
    }
    const UINT taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
    // An elevated copy still hears a copy that is not, and the restarted taskbar.
    for (const UINT message : {kCallbackMessage, kShowRequest, taskbar_created})
        if (message != 0) ChangeWindowMessageFilterEx(window, message, MSGFLT_ALLOW, nullptr);
    // Comes before add_icon, which takes the image from g_icon.
    replace_icon_image(load_icon(module));
    // Stored before the add and kept if that fails, because the "TaskbarCreated" branch needs the
    // tooltip and message number to try again.
    g_state = TrayState{labels, tooltip, std::move(handler), window, taskbar_created, std::move(post)};
    if (add_icon(window, tooltip)) {
        base::logging::info(kTarget, "Notification-area icon added");
    } else {
        base::logging::info(kTarget, "The notification-area icon will be added when the taskbar is ready");
    }
    return std::make_unique<IconRecord>(std::move(class_name), reinterpret_cast<std::uintptr_t>(window));
}

void set_tooltip(std::uintptr_t window, const std::string& text) {
    if (!g_state || text == g_state->tooltip) return;
    // Stored whatever the shell answers, so an icon added again after a taskbar restart has the
    // newest text.
    g_state->tooltip = text;
    NOTIFYICONDATAW data = icon_data(reinterpret_cast<HWND>(window));
    data.uFlags = kTipFlags;
    fill_tip(data, text);
    notify(NIM_MODIFY, data);
}

void set_labels(const Labels& labels) {
    if (g_state) g_state->labels = labels;
}

void copy_tip_text(std::array<wchar_t, kTipUnits>& field, std::string_view text) {
    // Clearing first supplies the terminator: a text of 10 units leaves 118 zeros, and one of 200
    // is cut to 127 and leaves the last.
    field.fill(0);
    const std::wstring units = win::wide(text);
    // Cut at 127 units even inside a surrogate pair, so the field always ends with a zero.
    std::copy_n(units.begin(), std::min(units.size(), kTipUnits - 1), field.begin());
}

void dispatch_command(Command command) {
    if (!g_state) return;
    // The copied pointer keeps the function alive if the command itself removes the icon and
    // resets g_state.
    const CommandHandler handler = g_state->handler;
    if (handler) (*handler)(command);
}

std::optional<Command> command_of_menu_id(std::uint32_t id) {
    switch (id) {
    case kMenuOpen:
        return Command::Open;
    case kMenuTurnOff:
        return Command::TurnOffAutomaticRelease;
    case kMenuExit:
        return Command::Exit;
    default:
        return std::nullopt;
    }
}

void set_notify_call(NotifyCall call) {
    notify_call() = std::move(call);
}

} // namespace kes::ui::platform::tray_window

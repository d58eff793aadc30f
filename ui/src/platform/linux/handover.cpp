#include "platform/handover.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "platform/linux/runtime_dir.h"
#include "platform/linux/show_socket.h"

namespace kes::ui::platform {

std::optional<std::string> show_socket_path(std::string_view class_name) {
    const auto runtime = kes::platform::runtime_dir();
    if (!runtime) return std::nullopt;
    return *runtime + "/" + std::string(class_name) + ".Tray.sock";
}

// The connected socket stands for the running copy's window.
std::optional<WindowHandle> find_instance_window(std::string_view class_name) {
    const auto path = show_socket_path(class_name);
    sockaddr_un address{};
    if (!path || path->size() >= sizeof address.sun_path) return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path->c_str(), path->size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    return static_cast<WindowHandle>(fd);
}

bool activate_instance_window(bool background, std::string_view, WindowHandle window) {
    const int fd = static_cast<int>(window);
    bool sent = false;
    if (!background) {
        sent = ::send(fd, kShowWord.data(), kShowWord.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(kShowWord.size());
    }
    ::close(fd);
    return sent;
}

} // namespace kes::ui::platform

#pragma once
// The show requests of later copies, delivered to on_show on the UI thread. On Windows they arrive
// at the notification-area window instead.

#include <functional>
#include <memory>
#include <string_view>

#include <QObject>

namespace kes::ui::platform {

// Listens while the returned object lives; none when no channel could be opened (the reason is logged).
std::unique_ptr<QObject> listen_for_show_requests(std::string_view class_name, std::function<void()> on_show);

} // namespace kes::ui::platform

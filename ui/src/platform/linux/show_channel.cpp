#include "platform/show_channel.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include "base/logging.h"
#include "platform/linux/show_socket.h"

namespace kes::ui::platform {

namespace {

constexpr std::string_view kTarget = "Kestrune::window";

// A later copy sends its word at once; a connection that stays silent is closed, so idle ones can't
// pile up.
constexpr int kSilenceLimitMs = 1000;

void serve(QLocalServer& server, const std::function<void()>& on_show) {
    while (QLocalSocket* socket = server.nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(kSilenceLimitMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, on_show] {
            const QByteArray word = socket->readAll();
            if (word.startsWith(QByteArray(kShowWord.data(), static_cast<qsizetype>(kShowWord.size()))))
                on_show();
            socket->disconnectFromServer();
        });
    }
}

} // namespace

std::unique_ptr<QObject> listen_for_show_requests(std::string_view class_name,
                                                  std::function<void()> on_show) {
    const auto path = show_socket_path(class_name);
    if (!path) {
        base::logging::warn(kTarget,
                            "Later copies can't reach this one: no runtime folder of this user's own");
        return nullptr;
    }
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = QString::fromStdString(*path);
    // This copy owns the single-instance lock, so a socket left there belongs to a copy that ended.
    QLocalServer::removeServer(name);
    if (!server->listen(name)) {
        base::logging::warn(kTarget, "Later copies can't reach this one: {}",
                            server->errorString().toStdString());
        return nullptr;
    }
    QLocalServer* raw = server.get();
    QObject::connect(raw, &QLocalServer::newConnection, raw, [raw, on_show] { serve(*raw, on_show); });
    return server;
}

} // namespace kes::ui::platform

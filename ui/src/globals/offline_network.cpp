/*
 * Gives the QML engine network managers that log each request and then fail it, through one
 * factory shared by the process.
 */
#include "offline_network.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include "base/logging.h"

namespace kes::ui::globals {

namespace {

class RefusingAccessManager final : public QNetworkAccessManager {
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    // The base class still builds the reply, so the caller gets an ordinary failed one to handle;
    // the body is dropped, and path, query and user info are cut from the logged address.
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice*) override {
        base::logging::warn("Kestrune::window", "The window refused to load from {}",
                            request.url()
                                .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveUserInfo)
                                .toDisplayString()
                                .toStdString());
        // A request without an address fails at once, with no connection made.
        return QNetworkAccessManager::createRequest(operation, QNetworkRequest(), nullptr);
    }
};

} // namespace

QNetworkAccessManager* OfflineNetworkFactory::create(QObject* parent) {
    return new RefusingAccessManager(parent);
}

OfflineNetworkFactory& offline_network() {
    // Built on the first call and kept until the process exits, so engines can hold its address.
    static OfflineNetworkFactory factory;
    return factory;
}

} // namespace kes::ui::globals

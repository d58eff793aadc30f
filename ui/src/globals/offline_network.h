#pragma once
// The window's markup loads nothing from the network: a name that reaches a text as markup, or an image
// source, cannot make the program contact an address. Application icons come through the core's own
// downloader, never through the engine.

#include <QQmlNetworkAccessManagerFactory>

namespace kes::ui::globals {

// Every manager it makes refuses each request, with a warning in the log.
class OfflineNetworkFactory final : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager* create(QObject* parent) override;
};

// The one factory of the process; the engines keep a pointer to it, never its ownership.
OfflineNetworkFactory& offline_network();

} // namespace kes::ui::globals

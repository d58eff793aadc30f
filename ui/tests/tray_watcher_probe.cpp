// The desktop's side of the notification area on the session bus, for the background start test: it
// takes the watcher's name, and for each item that registers reads its tooltip and its largest icon,
// saves the icon to PNG_PATH and prints "item SERVICE: TOOLTIP". Usage: kes_ui_tray_watcher PNG_PATH.

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QImage>

#include <cstdio>

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    // Piped stdout is block buffered and the process stays in its event loop, so without the flush
    // a reader waiting for a line would not get it.
    std::fflush(stdout);
}

// The largest of the item's images (32-bit ARGB, network byte order).
QImage largest_icon(const QDBusArgument& pixmaps) {
    QImage largest;
    pixmaps.beginArray();
    while (!pixmaps.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray argb;
        pixmaps.beginStructure();
        pixmaps >> width >> height >> argb;
        pixmaps.endStructure();
        // A null image has width 0, so entries of zero or negative width drop out here, and the
        // first of equally wide ones is kept. The byte count must match exactly, as the copy below
        // trusts it: 22 by 22 needs 1936 bytes.
        if (width <= largest.width() || argb.size() != qsizetype(width) * height * 4) continue;
        largest = QImage(width, height, QImage::Format_ARGB32);
        const auto* bytes = reinterpret_cast<const uchar*>(argb.constData());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x, bytes += 4)
                largest.setPixel(x, y, qRgba(bytes[1], bytes[2], bytes[3], bytes[0]));
    }
    pixmaps.endArray();
    return largest;
}

// The title comes after an icon name and an array of images, so both are read and dropped to reach
// it.
QString tooltip_title(const QDBusArgument& tip) {
    QString icon_name;
    QString title;
    tip.beginStructure();
    tip >> icon_name;
    tip.beginArray();
    while (!tip.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray argb;
        tip.beginStructure();
        tip >> width >> height >> argb;
        tip.endStructure();
    }
    tip.endArray();
    tip >> title;
    tip.endStructure();
    return title;
}

class Watcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ host_registered)

public:
    explicit Watcher(QString png_path) : png_path_(std::move(png_path)) {}
    // Lets an item that first asks whether a tray host exists go on to register.
    bool host_registered() const { return true; }

public slots:
    void RegisterStatusNotifierItem(const QString& service) {
        auto get_all = QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("GetAll"));
        get_all << QStringLiteral("org.kde.StatusNotifierItem");
        // Asynchronous because an item still waiting for this slot's answer could not serve
        // GetAll, and a blocking call would then stall both sides.
        auto* pending = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(get_all), this);
        connect(pending, &QDBusPendingCallWatcher::finished, this,
                [this, service](QDBusPendingCallWatcher* done) {
                    done->deleteLater();
                    const QDBusMessage reply = done->reply();
                    if (reply.type() == QDBusMessage::ErrorMessage) {
                        say(QStringLiteral("item %1 unreadable: %2").arg(service, reply.errorMessage()));
                        return;
                    }
                    // A reply without arguments becomes an empty map. Compound values inside the
                    // map stay undecoded, hence the QDBusArgument casts below.
                    const auto properties = qdbus_cast<QVariantMap>(reply.arguments().value(0));
                    const QImage icon =
                        largest_icon(properties.value(QStringLiteral("IconPixmap")).value<QDBusArgument>());
                    // The icon is null when no image passed the size check; a failed save prints
                    // the same line.
                    if (icon.isNull() || !icon.save(png_path_)) {
                        say(QStringLiteral("item %1 has no icon").arg(service));
                        return;
                    }
                    say(QStringLiteral("item %1: %2")
                            .arg(service,
                                 tooltip_title(
                                     properties.value(QStringLiteral("ToolTip")).value<QDBusArgument>())));
                });
    }

private:
    QString png_path_;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) return 2;
    Watcher watcher(QString::fromLocal8Bit(argv[1]));
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object goes first, since items may call as soon as the name appears. If another process
    // holds the name, the second step fails and the exit code is 1.
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) ||
        !bus.registerService(kWatcherService)) {
        say(QStringLiteral("no watcher: %1").arg(bus.lastError().message()));
        return 1;
    }
    // Printed once the name is held, so a reader can take it as the sign to start an item.
    say(QStringLiteral("watching"));
    return QCoreApplication::exec();
}

#include "tray_watcher_probe.moc"

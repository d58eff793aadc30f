// The notification-area icon as a status notifier item on the session bus, its menu in the desktop's
// menu protocol; none when no watcher of such items is on the bus. Written over the bus alone, so the
// program needs no widgets for it.

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QImage>

#include <array>

#include "base/logging.h"
#include "shell/program_icon.h"
#include "tray/tray.h"

// The item's own types and objects; moc needs a named namespace for them.
namespace kes::ui::tray::sni {

constexpr std::string_view kTarget = "Kestrune::tray";
const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kMenuPath = QStringLiteral("/MenuBar");
// Program icon sizes above this are left out of what goes on the bus. At four bytes a pixel, a 64
// by 64 image already takes 16384 bytes.
constexpr int kLargestPixmap = 64;

// On the bus this is the structure (iiay). The streaming operators below write the fields in this
// order, and a host reads them by position, so the order is part of the protocol.
struct IconPixmap {
    int width = 0;
    int height = 0;
    QByteArray argb; // 32-bit ARGB, network byte order
};
using IconPixmaps = QList<IconPixmap>;

// Goes on the bus as (sa(iiay)ss): the icon's name, its images, the title and the text below it.
struct ToolTip {
    QString icon_name;
    IconPixmaps pixmaps;
    QString title;
    QString description;
};

// One entry of the GetGroupProperties answer, (ia{sv}) on the bus.
struct MenuItemProperties {
    int id = 0;
    QVariantMap properties;
};

// A node of the menu's layout; its children go on the bus as variants of the same structure.
struct MenuLayout {
    int id = 0;
    QVariantMap properties;
    QList<MenuLayout> children;
};

// One entry of an EventGroup call, (isvu) on the bus: the same four values a single Event call
// takes as separate arguments.
struct MenuEvent {
    int id = 0;
    QString event_id;
    QDBusVariant data;
    uint timestamp = 0;
};

} // namespace kes::ui::tray::sni

// These stand outside the namespace because the macro specialises a Qt template, and before the
// operators because the one for MenuLayout already puts a MenuLayout in a QVariant.
Q_DECLARE_METATYPE(kes::ui::tray::sni::IconPixmap)
Q_DECLARE_METATYPE(kes::ui::tray::sni::ToolTip)
Q_DECLARE_METATYPE(kes::ui::tray::sni::MenuItemProperties)
Q_DECLARE_METATYPE(kes::ui::tray::sni::MenuLayout)
Q_DECLARE_METATYPE(kes::ui::tray::sni::MenuEvent)

namespace kes::ui::tray::sni {

// This operator and the reading one below must list the same fields in the same order. Qt derives
// the type's bus signature from what is written here, so a changed order or type changes the
// protocol.
QDBusArgument& operator<<(QDBusArgument& arg, const IconPixmap& pixmap) {
    arg.beginStructure();
    arg << pixmap.width << pixmap.height << pixmap.argb;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, IconPixmap& pixmap) {
    arg.beginStructure();
    arg >> pixmap.width >> pixmap.height >> pixmap.argb;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const ToolTip& tip) {
    arg.beginStructure();
    arg << tip.icon_name << tip.pixmaps << tip.title << tip.description;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, ToolTip& tip) {
    arg.beginStructure();
    arg >> tip.icon_name >> tip.pixmaps >> tip.title >> tip.description;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const MenuItemProperties& item) {
    arg.beginStructure();
    arg << item.id << item.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, MenuItemProperties& item) {
    arg.beginStructure();
    arg >> item.id >> item.properties;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const MenuLayout& layout) {
    arg.beginStructure();
    arg << layout.id << layout.properties;
    // The array is declared as one of variants, so an entry without children still writes a
    // well-typed empty array. The structure can't name itself in a bus signature, and wrapping
    // each child in a variant ends that recursion.
    arg.beginArray(qMetaTypeId<QDBusVariant>());
    for (const MenuLayout& child : layout.children)
        arg << QDBusVariant(QVariant::fromValue(child));
    arg.endArray();
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, MenuLayout& layout) {
    arg.beginStructure();
    arg >> layout.id >> layout.properties;
    // The target may hold children from earlier use, and the loop below only appends.
    layout.children.clear();
    arg.beginArray();
    while (!arg.atEnd()) {
        QDBusVariant child;
        arg >> child;
        // The variant holds a structure not yet decoded; the cast runs this same operator on it,
        // one level down for each level of the menu.
        layout.children.append(qdbus_cast<MenuLayout>(child.variant()));
    }
    arg.endArray();
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const MenuEvent& event) {
    arg.beginStructure();
    arg << event.id << event.event_id << event.data << event.timestamp;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, MenuEvent& event) {
    arg.beginStructure();
    arg >> event.id >> event.event_id >> event.data >> event.timestamp;
    arg.endStructure();
    return arg;
}

// Tells Qt's bus code how to write and read the types above; a list needs its own registration
// beside that of its element. The static makes later calls do nothing, so create() can call this
// for each icon.
void register_bus_types() {
    static const bool registered = [] {
        qDBusRegisterMetaType<IconPixmap>();
        qDBusRegisterMetaType<IconPixmaps>();
        qDBusRegisterMetaType<ToolTip>();
        qDBusRegisterMetaType<MenuItemProperties>();
        qDBusRegisterMetaType<QList<MenuItemProperties>>();
        qDBusRegisterMetaType<MenuLayout>();
        qDBusRegisterMetaType<MenuEvent>();
        qDBusRegisterMetaType<QList<MenuEvent>>();
        return true;
    }();
    (void)registered;
}

// Renders the program icon once for each size up to the limit and lays the pixels out as the
// protocol wants them. The list is empty if no size gives an image.
IconPixmaps icon_pixmaps() {
    IconPixmaps pixmaps;
    const QIcon icon = shell::program_icon::program_icon();
    for (const int size : shell::program_icon::kSizes) {
        if (size > kLargestPixmap) continue;
        // ARGB32 holds each pixel as one QRgb, 0xAARRGGBB, with the colours not multiplied by
        // alpha. The cast of the scan line below relies on that format.
        const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
        if (image.isNull()) continue;
        // The size is taken from the image, as an icon may return a smaller pixmap than asked for,
        // and the stated size has to match the number of bytes.
        IconPixmap pixmap{image.width(), image.height(), {}};
        pixmap.argb.reserve(static_cast<qsizetype>(image.sizeInBytes()));
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = line[x];
                // Shifting from the top byte down gives network order whatever the machine's own
                // order is: 0x80FF4020 becomes the bytes 80, FF, 40, 20.
                for (const int shift : {24, 16, 8, 0})
                    pixmap.argb.append(static_cast<char>((pixel >> shift) & 0xff));
            }
        }
        pixmaps.append(pixmap);
    }
    return pixmaps;
}

// The menu's own mark for a key letter is "_"; the labels have none, so each "_" stands for itself.
QString menu_label(const std::string& text) {
    // "a_b" goes out as "a__b", which the menu shows as "a_b" with no key letter marked.
    return QString::fromStdString(text).replace(QLatin1Char('_'), QStringLiteral("__"));
}

// The menu's entries by their ids; 0 is the menu itself.
enum MenuId : int { kRoot = 0, kOpen = 1, kTurnOff = 2, kSeparator = 3, kExit = 4 };

// The adaptors hold a pointer to the item and the item creates the adaptors, so their methods that
// use it are defined after the class.
class TrayItem;

// The face of the item on the bus. Qt exports the properties, slots and signals under the names
// written here, so renaming one changes the interface that hosts call. The values that can vary
// are read from the TrayItem at each request; nothing is kept here.
class ItemAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ window_id)
    Q_PROPERTY(QString IconName READ icon_name)
    Q_PROPERTY(kes::ui::tray::sni::IconPixmaps IconPixmap READ icon_pixmap)
    Q_PROPERTY(kes::ui::tray::sni::ToolTip ToolTip READ tool_tip)
    Q_PROPERTY(bool ItemIsMenu READ item_is_menu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)

public:
    explicit ItemAdaptor(TrayItem* item);

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return QCoreApplication::applicationName(); }
    QString title() const { return QString::fromUtf8(kProductName); }
    QString status() const { return QStringLiteral("Active"); }
    int window_id() const { return 0; }
    // Left empty because the image itself is sent, through IconPixmap.
    QString icon_name() const { return {}; }
    IconPixmaps icon_pixmap() const;
    ToolTip tool_tip() const;
    // False tells the host that the item takes a plain click, which arrives at Activate, and isn't
    // just a menu.
    bool item_is_menu() const { return false; }
    // Leads the host to the menu object, so it must be the path at which publish() registers
    // menu_object_.
    QDBusObjectPath menu() const { return QDBusObjectPath(kMenuPath); }

    static constexpr char kProductName[] = "Kestrune";

public slots:
    void Activate(int x, int y);
    // This slot and the two after it do nothing, but they let a host's call get a normal reply in
    // place of an unknown-method error.
    void SecondaryActivate(int, int) {}
    void ContextMenu(int, int) {}
    void Scroll(int, const QString&) {}

signals:
    // Carries no text: a host that hears it reads the ToolTip property again.
    void NewToolTip();

private:
    // Not owned; the item is this adaptor's QObject parent and deletes it.
    TrayItem* item_;
};

// The menu's face on the bus, attached to an object apart from the item so that it has its own
// path. It answers from the TrayItem's present state, and clicks go back there as ids. As with the
// item, the member names are the protocol's.
class MenuAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ text_direction)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ icon_theme_path)

public:
    MenuAdaptor(QObject* object, TrayItem* item);

    uint version() const { return 3; }
    QString text_direction() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList icon_theme_path() const { return {}; }

public slots:
    // Qt sends the return value first and then the non-const reference, so the caller gets the
    // revision followed by the layout.
    uint GetLayout(int parent_id, int recursion_depth, const QStringList& property_names,
                   kes::ui::tray::sni::MenuLayout& layout);
    QList<kes::ui::tray::sni::MenuItemProperties> GetGroupProperties(const QList<int>& ids,
                                                                     const QStringList& property_names);
    QDBusVariant GetProperty(int id, const QString& name);
    void Event(int id, const QString& event_id, const QDBusVariant& data, uint timestamp);
    QList<int> EventGroup(const QList<kes::ui::tray::sni::MenuEvent>& events);
    // False says the menu needs no refresh before it opens: set_labels() announces a change when
    // it happens.
    bool AboutToShow(int) { return false; }
    QList<int> AboutToShowGroup(const QList<int>&, QList<int>& id_errors) {
        id_errors.clear();
        return {};
    }

signals:
    void LayoutUpdated(uint revision, int parent);

private:
    TrayItem* item_;
};

// The objects on the bus: the item and its menu, under a name of their own the watcher follows.
class TrayItem final : public QObject {
public:
    // Prepares everything but puts nothing on the bus yet; publish() does that. The service name
    // carries the process id, so process 1234 asks for "org.kde.StatusNotifierItem-1234-1" and
    // copies don't collide. The watcher is built from the member connection_, as the parameter has
    // been moved from by then; this needs connection_ to stay declared first.
    TrayItem(QDBusConnection connection, QString tooltip, const TrayLabels& labels, CommandHandler handler,
             std::shared_ptr<UiPoster> poster)
        : connection_(std::move(connection)),
          service_(QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(QCoreApplication::applicationPid())),
          handler_(std::make_shared<CommandHandler>(std::move(handler))), poster_(std::move(poster)),
          tooltip_(std::move(tooltip)), pixmaps_(icon_pixmaps()), watcher_(kWatcherService, connection_) {
        labels_ = {menu_label(labels.open), menu_label(labels.turn_off), menu_label(labels.exit)};
        // Adaptors are owned by the object they are attached to, so neither pointer is deleted
        // here. Both have to be in place before publish() exports the objects.
        item_adaptor_ = new ItemAdaptor(this);
        menu_adaptor_ = new MenuAdaptor(&menu_object_, this);
        // A watcher that starts again (the panel restarted) forgets its items: register again.
        watcher_.setWatchMode(QDBusServiceWatcher::WatchForRegistration);
        QObject::connect(&watcher_, &QDBusServiceWatcher::serviceRegistered, this,
                         [this] { register_item(); });
    }

    // The session bus connection is shared by the whole process and outlives the item, so the name
    // would stay held if it weren't released here. send() doesn't wait for an answer, so removal
    // can't stall.
    ~TrayItem() override {
        connection_.unregisterObject(kItemPath);
        connection_.unregisterObject(kMenuPath);
        connection_.send(QDBusMessage::createMethodCall(
                             QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                             QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReleaseName"))
                         << service_);
    }

    // Runs in three steps: export both objects, ask for the name, then register with the watcher.
    // The objects come first so that they can answer as soon as a host learns of the name. False
    // means an object path was taken; the later steps finish after the return, and their failures
    // are only logged.
    bool publish() {
        if (!connection_.registerObject(kItemPath, this) ||
            !connection_.registerObject(kMenuPath, &menu_object_))
            return false;
        auto request = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
        request << service_ << static_cast<uint>(4); // do not queue
        // The bus answers 1 for a name newly owned and 4 for one this connection already had. With
        // queueing off, a name held by another connection gives 3, which ends here with a warning.
        on_reply(connection_.asyncCall(request), [this](const QDBusMessage& reply) {
            constexpr uint kPrimaryOwner = 1;
            constexpr uint kAlreadyOwner = 4;
            // A reply without arguments reads as 0, which counts as a refusal.
            const uint answer = reply.arguments().value(0).toUInt();
            if (answer != kPrimaryOwner && answer != kAlreadyOwner) {
                base::logging::warn(kTarget,
                                    "The notification-area icon couldn't be registered: its name is taken");
                return;
            }
            // Waits for the name because the watcher is given that name and finds the item by it.
            register_item();
        });
        return true;
    }

    const IconPixmaps& pixmaps() const { return pixmaps_; }
    const QString& tooltip() const { return tooltip_; }

    // An unchanged text sends nothing, so callers may repeat it freely. The new text is stored
    // before the signal, since hosts answer the signal by reading it back.
    void set_tooltip(const QString& text) {
        if (text == tooltip_) return;
        tooltip_ = text;
        emit item_adaptor_->NewToolTip();
    }

    // The labels are compared in their escaped form, as they are stored. Labels and revision
    // change before the signal goes out, so a host that asks for the layout in response gets the
    // new labels with the number it was told: the first change announces revision 2.
    void set_labels(const TrayLabels& labels) {
        const std::array<QString, 3> next{menu_label(labels.open), menu_label(labels.turn_off),
                                          menu_label(labels.exit)};
        if (next == labels_) return;
        labels_ = next;
        ++revision_;
        emit menu_adaptor_->LayoutUpdated(revision_, kRoot);
    }

    uint revision() const { return revision_; }

    // The menu is one level deep: the root and its four entries, shown in the order of this list.
    MenuLayout layout() const {
        MenuLayout root{kRoot, properties_of(kRoot), {}};
        for (const int id : {kOpen, kTurnOff, kSeparator, kExit})
            root.children.append({id, properties_of(id), {}});
        return root;
    }

    // Works as a range check because the ids run from 0 to 4 without a gap; a new entry has to
    // keep that.
    bool has_item(int id) const { return id >= kRoot && id <= kExit; }

    // The one source of entry properties for the layout, group and single-property calls, so they
    // can't disagree. An unknown id gets an empty map.
    QVariantMap properties_of(int id) const {
        switch (id) {
        case kRoot:
            return {{QStringLiteral("children-display"), QStringLiteral("submenu")}};
        case kSeparator:
            return {{QStringLiteral("type"), QStringLiteral("separator")}};
        case kOpen:
            return {{QStringLiteral("label"), labels_[0]}};
        case kTurnOff:
            return {{QStringLiteral("label"), labels_[1]}};
        case kExit:
            return {{QStringLiteral("label"), labels_[2]}};
        default:
            return {};
        }
    }

    // A command queued after the icon is gone finds no handler and is dropped.
    void post(TrayCommand command) {
        // The queued call holds the handler weakly and doesn't touch the item, so it may run after
        // the item is destroyed. While the command runs, the lock keeps the handler alive, even if
        // the command itself removes the icon.
        poster_->post([handler = std::weak_ptr<CommandHandler>(handler_), command] {
            if (const auto alive = handler.lock()) (*alive)(command);
        });
    }

    // The root and the separator have no command, so a click reported for them, or for an unknown
    // id, does nothing.
    void clicked(int id) {
        if (id == kOpen) post(TrayCommand::Open);
        if (id == kTurnOff) post(TrayCommand::TurnOffAutomaticRelease);
        if (id == kExit) post(TrayCommand::Exit);
    }

private:
    // Passes a successful reply to on_success without blocking; an error reply is logged and ends
    // the chain. The pending watcher is a child of the item, so if the item goes first, the
    // callback never runs and a captured this can't dangle.
    template <typename OnSuccess> void on_reply(const QDBusPendingCall& call, OnSuccess on_success) {
        auto* pending = new QDBusPendingCallWatcher(call, this);
        QObject::connect(
            pending, &QDBusPendingCallWatcher::finished, this, [on_success](QDBusPendingCallWatcher* done) {
                // Deleted later and not at once, because this runs inside the object's own signal.
                done->deleteLater();
                const QDBusMessage reply = done->reply();
                if (reply.type() == QDBusMessage::ErrorMessage) {
                    base::logging::warn(kTarget, "The notification-area icon couldn't be registered: {}",
                                        reply.errorMessage().toStdString());
                    return;
                }
                on_success(reply);
            });
    }

    // Called once the name is owned and again whenever the watcher service appears on the bus
    // anew.
    void register_item() {
        auto call = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath, kWatcherService,
                                                   QStringLiteral("RegisterStatusNotifierItem"));
        // Only the service name is passed, so hosts look for the item at the protocol's customary
        // path, kItemPath.
        call << service_;
        on_reply(connection_.asyncCall(call),
                 [](const QDBusMessage&) { base::logging::info(kTarget, "Notification-area icon added"); });
    }

    QDBusConnection connection_;
    QString service_;
    // The one lasting strong reference: when the item goes, commands still queued find their weak
    // pointer empty.
    std::shared_ptr<CommandHandler> handler_;
    std::shared_ptr<UiPoster> poster_;
    QString tooltip_;
    // Open, turn off, exit, in that order and already escaped; properties_of() picks them by
    // index.
    std::array<QString, 3> labels_;
    IconPixmaps pixmaps_;
    // Grows with each change of labels and lets a host tell a stale layout from the present one.
    uint revision_ = 1;
    // A bare object for the menu's path to stand on. It owns the menu adaptor, which therefore
    // goes when the item's members do.
    QObject menu_object_;
    ItemAdaptor* item_adaptor_ = nullptr;
    MenuAdaptor* menu_adaptor_ = nullptr;
    QDBusServiceWatcher watcher_;
};

ItemAdaptor::ItemAdaptor(TrayItem* item) : QDBusAbstractAdaptor(item), item_(item) {}

IconPixmaps ItemAdaptor::icon_pixmap() const {
    return item_->pixmaps();
}

// Only the title is filled; the tooltip has no icon of its own and no second text.
ToolTip ItemAdaptor::tool_tip() const {
    return {{}, {}, item_->tooltip(), {}};
}

// A plain click does the same as the menu's open entry; the click's position isn't used.
void ItemAdaptor::Activate(int, int) {
    item_->post(TrayCommand::Open);
}

MenuAdaptor::MenuAdaptor(QObject* object, TrayItem* item) : QDBusAbstractAdaptor(object), item_(item) {}

// The list of wanted property names is ignored and all properties are sent. For the root, depth 0
// gives the root alone, while -1 (no limit) or 1 and above gives the whole menu, which has just
// one level. Any other parent id gives that entry without children, with no properties if the id
// is unknown.
uint MenuAdaptor::GetLayout(int parent_id, int recursion_depth, const QStringList&, MenuLayout& layout) {
    layout = item_->layout();
    if (parent_id != kRoot) {
        layout = {parent_id, item_->properties_of(parent_id), {}};
    } else if (recursion_depth == 0) {
        layout.children.clear();
    }
    return item_->revision();
}

// An empty id list asks for every entry, the root included. Unknown ids are left out of the
// answer: asked for 1 and 9, it returns entry 1 alone. The property filter is ignored here too.
QList<MenuItemProperties> MenuAdaptor::GetGroupProperties(const QList<int>& ids, const QStringList&) {
    QList<MenuItemProperties> found;
    for (const int id : ids.isEmpty() ? QList<int>{kRoot, kOpen, kTurnOff, kSeparator, kExit} : ids)
        if (item_->has_item(id)) found.append({id, item_->properties_of(id)});
    return found;
}

QDBusVariant MenuAdaptor::GetProperty(int id, const QString& name) {
    return QDBusVariant(item_->properties_of(id).value(name));
}

// Hosts also report events such as hovering or opening; those are dropped, and just a click
// becomes a command.
void MenuAdaptor::Event(int id, const QString& event_id, const QDBusVariant&, uint) {
    if (event_id == QStringLiteral("clicked")) item_->clicked(id);
}

// Returns the ids that don't exist, as the protocol asks, and still handles the rest of the batch
// in order: clicks on 1 and 9 open the window and return 9.
QList<int> MenuAdaptor::EventGroup(const QList<MenuEvent>& events) {
    QList<int> unknown;
    for (const MenuEvent& event : events) {
        if (!item_->has_item(event.id)) {
            unknown.append(event.id);
            continue;
        }
        Event(event.id, event.event_id, event.data, event.timestamp);
    }
    return unknown;
}

} // namespace kes::ui::tray::sni

namespace kes::ui::tray {

namespace {

using sni::kTarget;
using sni::kWatcherService;

// Gives the rest of the program a tray icon without bus types in its interface. Its life is the
// icon's: destroying it takes the item off the bus. The item must not be null, as the setters use
// it unchecked.
class BusTrayIcon final : public TrayIcon {
public:
    explicit BusTrayIcon(std::unique_ptr<sni::TrayItem> item) : item_(std::move(item)) {}

    ~BusTrayIcon() override {
        // Reset by hand so that the item is gone before the log says so; as a member it would
        // otherwise be destroyed after this body.
        item_.reset();
        base::logging::info(kTarget, "Notification-area icon removed");
    }

    void set_tooltip(const std::string& text) override { item_->set_tooltip(QString::fromStdString(text)); }
    void set_labels(const TrayLabels& labels) override { item_->set_labels(labels); }

private:
    std::unique_ptr<sni::TrayItem> item_;
};

// Holds the poster for the icons it creates and shares it with them, so an icon may outlive this
// backend.
class BusTrayBackend final : public TrayBackend {
public:
    explicit BusTrayBackend(std::shared_ptr<UiPoster> poster) : poster_(std::move(poster)) {}

    // Returns null when no watcher is on the bus or an object path is taken. An icon returned has
    // its objects exported, but its name and registration are still under way, so a later refusal
    // shows up in the log and not here.
    std::unique_ptr<TrayIcon> create(const std::string& tooltip, const TrayLabels& labels,
                                     CommandHandler handler) override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Asks the bus itself, which answers at once; the desktop's own processes are never waited on.
        if (!bus.isConnected() || !bus.interface()->isServiceRegistered(kWatcherService)) {
            base::logging::warn(kTarget, "The notification-area icon couldn't be created (no system tray)");
            return nullptr;
        }
        // Has to come before publish(): once the objects are exported, a host may ask for values
        // of these types.
        sni::register_bus_types();
        auto item = std::make_unique<sni::TrayItem>(bus, QString::fromStdString(tooltip), labels,
                                                    std::move(handler), poster_);
        if (!item->publish()) {
            base::logging::warn(kTarget,
                                "The notification-area icon couldn't be created (its objects are taken)");
            return nullptr;
        }
        return std::make_unique<BusTrayIcon>(std::move(item));
    }

private:
    std::shared_ptr<UiPoster> poster_;
};

} // namespace

std::shared_ptr<TrayBackend> make_platform_backend(std::shared_ptr<UiPoster> poster) {
    return std::make_shared<BusTrayBackend>(std::move(poster));
}

} // namespace kes::ui::tray

#include "tray_icon.moc"

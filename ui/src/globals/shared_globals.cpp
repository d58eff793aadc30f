#include "globals/shared_globals.h"

#include <QVariant>

#include "base/logging.h"
#include "globals/accessible/factory.h"
#include "globals/offline_network.h"

// The module's type registration is only referenced from here; without the reference the linker would
// drop it from the static library and "import Kestrune" would find no singletons.
extern void qml_register_types_Kestrune();

namespace kes::ui::globals {

namespace {

constexpr const char* kRecordProperty = "_kes_shared_globals";

} // namespace

SharedGlobals::SharedGlobals() {
    volatile auto registration = &qml_register_types_Kestrune;
    Q_UNUSED(registration);
}

void SharedGlobals::init() {
    advancedBridge.init(this);
    appsBridge.init(this);
    automemBridge.init(this);
    textTools.init(this);
    dialogBridge.init(this);
    fixitBridge.init(this);
    homeBridge.init(this);
    junkOptionsBridge.init(this);
    monitorBridge.init(this);
    motion.init(this);
    resultBridge.init(this);
    windowBridge.init(this);
    startupBridge.init(this);
    theme.init(this);
    typography.init(this);
}

void SharedGlobals::attach(QQmlEngine& engine) {
    engine.setProperty(kRecordProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    // The module's markup types are listed by its qmldir under ":/Kestrune"; without this import path a
    // file finds only its own folder's types.
    engine.addImportPath(QStringLiteral("qrc:/"));
    // The engine owns the provider; the store outlives whichever of the two goes last.
    engine.addImageProvider(QLatin1String(kImageProvider), new StoreImageProvider(images));
    engine.setNetworkAccessManagerFactory(&offline_network());
    accessible::install_factory();
}

SharedGlobals* SharedGlobals::of(QQmlEngine* engine) {
    if (!engine) return nullptr;
    return qobject_cast<SharedGlobals*>(engine->property(kRecordProperty).value<QObject*>());
}

void SharedGlobals::warn_no_record(const char* global) {
    base::logging::warn("Kestrune::globals", "The QML engine has no globals record; {} is missing", global);
}

} // namespace kes::ui::globals

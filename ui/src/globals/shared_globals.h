#pragma once
// The globals of one main window, the only meeting point of the program's code and the window. One
// record per main window: created and initialised before its QML engine loads, attached to that engine
// (each global is the engine's singleton of the module "Kestrune"), destroyed after the engine.

#include <QPointer>
#include <QQmlEngine>

#include <memory>

#include "advanced_bridge_global.h"
#include "apps_bridge_global.h"
#include "automem_bridge_global.h"
#include "dialog_bridge_global.h"
#include "fixit_bridge_global.h"
#include "home_bridge_global.h"
#include "image_store.h"
#include "junk_options_bridge_global.h"
#include "monitor_bridge_global.h"
#include "motion_global.h"
#include "result_bridge_global.h"
#include "startup_bridge_global.h"
#include "text_tools_global.h"
#include "theme_global.h"
#include "typography_global.h"
#include "window_bridge_global.h"

namespace kes::ui::globals {

class SharedGlobals final : public QObject {
    Q_OBJECT

public:
    SharedGlobals();

    // Initial values of every global, in slot order; the globals link back to this record.
    void init();

    // Makes this record the one the engine's singletons come from and its images the engine's
    // "image://kes/…"; call before the engine loads.
    void attach(QQmlEngine& engine);
    static SharedGlobals* of(QQmlEngine* engine);

    // The engine's instance of one global, kept by the record (never by the engine); none, with a
    // warning, for an engine without a record.
    template <typename Global>
    static Global* instance_for(QQmlEngine* engine, Global SharedGlobals::*member) {
        SharedGlobals* record = of(engine);
        if (!record) {
            warn_no_record(Global::staticMetaObject.className());
            return nullptr;
        }
        Global* global = &(record->*member);
        QJSEngine::setObjectOwnership(global, QJSEngine::CppOwnership);
        return global;
    }

    // Slot order. Slots 15 and 16, the style globals, are Qt Quick's own.
    AdvancedBridge advancedBridge;
    AppsBridge appsBridge;
    AutomemBridge automemBridge;
    TextTools textTools;
    DialogBridge dialogBridge;
    FixitBridge fixitBridge;
    HomeBridge homeBridge;
    JunkOptionsBridge junkOptionsBridge;
    MonitorBridge monitorBridge;
    Motion motion;
    ResultBridge resultBridge;
    WindowBridge windowBridge;
    StartupBridge startupBridge;
    Theme theme;
    Typography typography;

    // The pictures the window's markup shows; shared with the engine's image provider.
    std::shared_ptr<ImageStore> images = std::make_shared<ImageStore>();

private:
    static void warn_no_record(const char* global);
};

} // namespace kes::ui::globals

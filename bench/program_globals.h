#pragma once
// The program's globals, faces and text splitting, set up as the program sets them up for its markup,
// for benchmarks that make the program's own items. The application object must exist first.

#include <QQmlEngine>

#include "globals/shared_globals.h"
#include "shell/text_split.h"
#include "shell/window.h"

namespace kes::bench {

inline void attach_program_globals(kes::ui::globals::SharedGlobals& globals, QQmlEngine& engine) {
    globals.init();
    kes::ui::shell::window::use_default_font(globals.typography);
    kes::ui::shell::window::register_numeric_font();
    globals.textTools.installSplitChars(kes::ui::shell::split_code_points);
    globals.attach(engine);
}

} // namespace kes::bench

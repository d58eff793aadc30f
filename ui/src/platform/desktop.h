#pragma once
// The few desktop calls of the program's start-up.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "reg/registry.h"

namespace kes::ui::platform {

// Library search restricted to the system folder and the program's own folder; false on failure.
bool restrict_dll_search();
// The application user-model identity; failures are ignored.
void set_app_identity(std::string_view id);
// The user's interface language (GetUserDefaultUILanguage); on Linux the first preferred display
// language in the simulated PC's registry.
std::uint16_t user_ui_language(reg::Registry& registry);
// The dark title bar and the window colour as the caption colour; failures are ignored.
void use_dark_caption(std::uintptr_t native_window);
// The bytes of a file that ships beside the program: the file name in the program's folder. None
// when it can't be read or is no file.
std::optional<std::string> read_program_file(std::string_view folder, std::string_view name);
// The Segoe icon font families, the newer first.
inline constexpr std::string_view kSegoeIconFamilies[] = {"Segoe Fluent Icons", "Segoe MDL2 Assets"};
// Whether the icon glyphs need a stand-in font: on Linux when neither Segoe icon font is installed
// (installed answers for a family name); never on Windows, which has them.
bool icon_fonts_missing(const std::function<bool(std::string_view family)>& installed);
// The file to load the stand-in icon font from, when one form of it is better than the one the
// font library would pick: on Linux the TrueType file, as the same family also comes as WOFF2, which
// would be decompressed at every start. None on Windows, and when the file is not there.
std::optional<std::string> stand_in_icon_font_file();
// What this program put on the clipboard stays there after it ends, which it does without the
// toolkit's teardown that would otherwise hand it over: Windows renders it into the clipboard
// (OleFlushClipboard). The Linux stand-in has no clipboard manager to hand it to.
void keep_clipboard();

} // namespace kes::ui::platform

#!/usr/bin/env bash
# Where the main thread's instructions go from the start to the first frame, for the program and for its
# floors (the barest Qt Quick window, and the same with one text in the program's face), offscreen, under callgrind with threads kept apart: the main
# thread's profile is dumped as each one starts writing its first-shown record, after its first frame.
# Prints each main thread's total and the inclusive share of the start's named costs; with OUT_DIR the
# profiles stay there for callgrind_annotate. A warm-up start first seeds the simulated PC. Needs valgrind.
# With EXTRA_FONTS=N the run's home holds N more fonts (add_extra_fonts), to show what the start's cost does
# with the machine's font count.
#   usage: [EXTRA_FONTS=N] bench/start_profile.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=${1:-build/linux}
out=${2:-}
driver=$build/bin/kes-driver
make_work
out=${out:-$work}
mkdir -p "$out"
own_sim "start profile"
add_extra_fonts
export QT_QPA_PLATFORM=offscreen

count_in() { grep -c "$2" "$1" 2> /dev/null || true; }

# Runs COMMAND under callgrind, which dumps its profile on entering the function that reads the process's age
# for the first-shown record, and at any further TRIGGERS (callgrind options); ends it once that record is
# written to FILE.
#   usage: profile NAME FILE RECORD TRIGGERS COMMAND...
profile() {
    local name=$1 file=$2 record=$3 triggers=$4 before
    shift 4
    before=$(count_in "$file" "$record")
    # shellcheck disable=SC2086 # the triggers are words
    valgrind --tool=callgrind --separate-threads=yes $triggers --dump-before='*ms_since_process_created*' \
        --callgrind-out-file="$out/$name.%p" "$@" >> "$work/$name.out" 2>&1 &
    local pid=$!
    for _ in $(seq 2400); do
        [ "$(count_in "$file" "$record")" -gt "${before:-0}" ] && break
        kill -0 "$pid" 2> /dev/null || { echo "$name ended before its first frame" >&2; return 1; }
        sleep 0.05
    done
    kill "$pid" 2> /dev/null
    wait "$pid" 2> /dev/null || true
}

# The dump of the main thread (thread 1) taken at the first frame.
main_dump() {
    ls "$out/$1".*.1-01 2> /dev/null | head -1 | grep . || { echo "no first-frame profile of $1" >&2; exit 1; }
}

total() { awk '/^(summary|totals):/ { print $2; exit }' "$1"; }

# NAME DUMP, then LABEL REGEX pairs: the main thread's total and each label's inclusive share of it.
report() {
    local name=$1 dump=$2 all listing=$work/listing
    callgrind_annotate --inclusive=yes --threshold=100 "$dump" > "$listing" 2> /dev/null
    all=$(total "$dump")
    printf '%s: main thread, start to the first-shown record: %.1f M instructions\n' "$name" "$(echo "$all / 1000000" | bc -l)"
    shift 2
    while [ $# -ge 2 ]; do
        local n
        n=$(inclusive "$listing" "$2")
        printf '  %-44s %7.1f M %6.1f %%\n' "$1" "$(echo "$n / 1000000" | bc -l)" "$(echo "100 * $n / $all" | bc -l)"
        shift 2
    done
}

"$build/bin/kestrune" > /dev/null 2>&1 & seed=$!
for _ in $(seq 300); do [ "$(count_in "$log" "Window shown in")" -gt 0 ] && break; sleep 0.1; done
kill "$seed"; wait "$seed" 2> /dev/null || true

profile kestrune "$log" "Window shown in" "" "$build/bin/kestrune"
profile bare_window "$work/bare_window.out" "Window shown in" "" "$build/bin/bare_window"
profile bare_text "$work/bare_text.out" "Window shown in" "" "$build/bin/bare_window" --text
# Again in parts, cut where the main thread starts waiting for the window's types (the synchronous
# component), makes the native window, shows the window (which makes the Home page) and is back from
# showing it (after setVisible: callgrind takes one trigger per function). Nothing else before the first
# frame makes a component by that constructor, a native window or a shown window; the window's markup
# also calls setVisible while it is made, a dump that stays inside its part.
profile phases "$log" "Window shown in" \
    "--dump-before=QQmlComponent::QQmlComponent(QQmlEngine*,?QUrl?const&,?QObject*) --dump-before=QWindow::create() --dump-before=QWindow::show() --dump-after=QWindow::setVisible(bool)" \
    "$build/bin/kestrune"

common=(
    "dynamic linking before main (_dl_start)" ':_dl_start '
    "application object" ':Q(Gui)?Application::Q(Gui)?Application\('
    "QML engine (QQml[Application]Engine ctor)" ':QQml(Application)?Engine::QQml(Application)?Engine\('
    "QML type registration (qmlregister)" ':QQmlPrivate::qmlregister\('
    "window made (engine load or component create)" ':(QQmlApplicationEngine::load(Data)?\(|QQmlComponent::create\(QQmlContext)'
    "fontconfig set-up (FcInitLoadConfigAndFonts)" ':FcInitLoadConfigAndFonts '
    "font matching (QFontDatabasePrivate::findFont)" ':QFontDatabasePrivate::findFont\('
    "  of it FcFontMatch" ':FcFontMatch '
    "text layout (QQuickTextPrivate::updateSize)" ':QQuickTextPrivate::updateSize\(\)'
    "  shaping (QTextEngine::shapeText)" ':QTextEngine::shapeText\('
    "glyph rendering (QFontEngineFT::loadGlyph)" ':QFontEngineFT::loadGlyph\('
    "scene graph sync (syncSceneGraph)" ':QQuickWindowPrivate::syncSceneGraph\('
    "scene graph render (renderSceneGraph)" ':QQuickWindowPrivate::renderSceneGraph\('
    "event loop to the record (exec)" ':QGuiApplication::exec\('
)
report kestrune "$(main_dump kestrune)" "${common[@]}" \
    "Home page (QQmlComponent::createObject)" ':QQmlComponent::createObject\(' \
    "  of it Loaders (QQuickLoader::componentComplete)" 'QQuickLoader::componentComplete\(' \
    "  of it Repeaters (QQuickRepeater::regenerate)" ':QQuickRepeater::regenerate\(' \
    "Qt enum table (QQmlType::enumValue; in create)" ':QQmlType::enumValue\(QQmlEnginePrivate\*, QV4::String' \
    "our: SharedGlobals ctor + init" ':kes::ui::globals::SharedGlobals::(SharedGlobals|init)\(' \
    "our: register_numeric_font" ':kes::ui::shell::window::register_numeric_font\(' \
    "our: use_icon_family_on_screen" ':kes::ui::shell::window::use_icon_family_on_screen\(' \
    "our: base::settings::load" ':kes::base::settings::load\(' \
    "our: Ctx::make + Shell" ':kes::(Ctx::make|ui::shell::Shell::Shell)\(' \
    "our: apply_language" ':kes::ui::shell::language::apply_language\(' \
    "our: install_bridges" ':kes::ui::wiring::install_bridges\(' \
    "  of it monitor::install" ':kes::ui::bridge::monitor::install\(' \
    "  of it health::sysinfo::cpu_name" ':kes::health::sysinfo::cpu_name\(kes::reg::Registry&\)' \
    "our: FontFigures (QML calls)" ':kes::ui::globals::FontFigures::qt_static_metacall\(' \
    "our: SoftGlow::updatePaintNode" ':kes::ui::globals::SoftGlow::updatePaintNode\(' \
    "our: GaugeArcTiles::updatePaintNode" ':kes::ui::globals::GaugeArcTiles::updatePaintNode\(' \
    "our: accessibility entry_factory" 'entry_factory\('
# The font thread ends before the first frame, so its whole life is in its last dump.
font_thread=$(grep -l 'FontConfigReader::read' "$out"/kestrune.*[0-9]-[0-9][0-9] 2> /dev/null | head -1 || true)
[ -n "$font_thread" ] && printf '  %-44s %7.1f M\n' "font thread, whole life (not in the total)" \
    "$(echo "$(total "$font_thread") / 1000000" | bc -l)"
report bare_window "$(main_dump bare_window)" "${common[@]}"
report "bare_window --text" "$(main_dump bare_text)" "${common[@]}"
# Each dump names the trigger that ended it; a part ends at its own trigger's first dump in this order.
phase=("start to the wait for the window's types" "the window made from its markup" "the shell and the bridges"
    "the Home page made (show)" "the first frame")
ends=("QQmlComponent::QQmlComponent" "QWindow::create" "QWindow::show" "QWindow::setVisible" "ms_since_process_created")
sums=(0 0 0 0 0)
part=0
while read -r dump; do
    [ "$part" -lt 5 ] || break
    sums[part]=$((sums[part] + $(total "$dump")))
    grep -q "^desc: Trigger: .*${ends[part]}" "$dump" && part=$((part + 1))
done < <(ls "$out"/phases.*.*-01 | sort -V)
for part in 0 1 2 3 4; do
    printf 'kestrune, %-44s %7.1f M\n' "${phase[part]}:" "$(echo "${sums[part]} / 1000000" | bc -l)"
done

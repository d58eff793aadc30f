#!/usr/bin/env bash
# The sidebar collapsed by a click, with animations on, as the real screen shows it: the strip right
# of the collapsed sidebar, where the header mark stood, must hold nothing that a full repaint of the
# window would not draw, and the gap between the sidebar and the page area must be the window colour.
# A screenshot of the window's own scene cannot see this: it renders everything anew.
# Usage: scripts/sidebar_collapse_check.sh BIN-FOLDER; exits 77 (skipped) without Xvfb or xdotool.
source "$(dirname "$0")/../ui/tests/prelude.sh"
bin=$1
command -v Xvfb > /dev/null && command -v xdotool > /dev/null || {
    echo "Xvfb or xdotool is missing; skipped"
    exit 77
}

virtual_display 80

# A screenshot once the screen has stopped changing: two in a row, half a second apart, the same; with
# UNLIKE, only after the screen has first changed from that one. Usage settled_shot FILE [UNLIKE].
settled_shot() {
    "$bin/kes-screenshot" "$1" || return 1
    for _ in $(seq 120); do
        [ -z "${2:-}" ] || ! cmp -s "$1" "$2" && break
        sleep 0.5
        "$bin/kes-screenshot" "$1" || return 1
    done
    for _ in $(seq 120); do
        sleep 0.5
        "$bin/kes-screenshot" "$work/next.ppm" || return 1
        cmp -s "$1" "$work/next.ppm" && return 0
        mv "$work/next.ppm" "$1"
    done
    return 1
}

simulated_pc "$bin/kestrune" "sidebar collapse check"
"$bin/kestrune" > "$work/program.out" 2>&1 &
pids+=($!)
wait_for "$app_log" "Window shown in" || fail "the window was not shown [$(cat "$work/program.out")]"
window=$(xdotool search --sync --limit 1 --name '^Kestrune$')
eval "$(xdotool getwindowgeometry --shell "$window")"
settled_shot "$work/expanded.ppm" || fail "no settled screenshot before the collapse"

# The toggle button's centre, then the collapse (200 ms) and a settled frame.
xdotool mousemove --window "$window" 32 36 click 1
settled_shot "$work/collapsed.ppm" "$work/expanded.ppm" || fail "no settled screenshot after the collapse"
# A resize draws the whole window anew; back at its size it shows what the collapsed window should.
xdotool windowsize --sync "$window" $((WIDTH - 1)) "$HEIGHT"
xdotool windowsize --sync "$window" "$WIDTH" "$HEIGHT"
settled_shot "$work/repainted.ppm" || fail "no settled screenshot after the repaint"

python3 - "$work/expanded.ppm" "$work/collapsed.ppm" "$work/repainted.ppm" "$X" "$Y" << 'PY' || fail "the collapsed window"
import sys

def read_ppm(path):
    data = open(path, "rb").read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    assert fields[0] == b"P6" and fields[3] == b"255", "not an 8-bit PPM"
    return int(fields[1]), data[at + 1:]

width, expanded = read_ppm(sys.argv[1])
_, collapsed = read_ppm(sys.argv[2])
_, repainted = read_ppm(sys.argv[3])
x0, y0 = int(sys.argv[4]), int(sys.argv[5])
pixel = lambda image, x, y: image[3 * ((y0 + y) * width + x0 + x):][:3]
window_colour = bytes.fromhex("0f1419")
problems = []
# The collapsed sidebar is 56 wide and the page area starts at 60; the header mark stood at 62-86.
for y in range(0, 64):
    for x in range(56, 120):
        if pixel(collapsed, x, y) != pixel(repainted, x, y):
            problems.append(f"({x}, {y}) {pixel(collapsed, x, y).hex()}"
                            f" where a repaint draws {pixel(repainted, x, y).hex()}")
        elif x < 60 and pixel(collapsed, x, y) != window_colour:
            problems.append(f"({x}, {y}) {pixel(collapsed, x, y).hex()} in the gap")
# The click collapsed the sidebar: the mark was drawn before and a repaint no longer draws it.
mark = [(x, y) for y in range(24, 48) for x in range(62, 86)]
if all(pixel(expanded, x, y) == window_colour for x, y in mark):
    problems.append("no header mark before the collapse")
if all(pixel(expanded, x, y) == pixel(repainted, x, y) for x, y in mark):
    problems.append("the sidebar did not collapse")
for problem in problems[:10]:
    print(problem)
sys.exit(1 if problems else 0)
PY
check_eq "$(xdotool getwindowgeometry "$window" | grep -c Geometry)" 1 "the window is still there"

finish "sidebar collapse check passed"

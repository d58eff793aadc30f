#!/usr/bin/env bash
# The driver's junk measure walk over a generated tree on the simulated PC against `du -sb` of the
# same tree: wall and CPU seconds of each, the median of RUNS runs after one warm-up, their ratio and
# the walk's peak memory. Then the driver's junk clean against `rm -rf` of the same tree, made afresh
# before each of DELETE_RUNS runs (3 unless set in the environment).
# The tree is TOP x SUB folders of FILES files each (50 x 100 x 40 = 200,000 files in 5,000 folders
# by default; 100 250 40 gives 1,000,000), aged two days so that every file counts; it is removed at
# the end.
#   usage: [DELETE_RUNS=N] bench/junk_walk.sh [BUILD_DIR] [RUNS] [TOP] [SUB] [FILES]
set -euo pipefail
build=${1:-build/linux}
runs=${2:-5}
top=${3:-50}
sub=${4:-100}
files=${5:-40}
delete_runs=${DELETE_RUNS:-3}
driver=$(realpath "$build/bin/kes-driver")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KESTRUNE_SIM_ROOT=$work/sim XDG_RUNTIME_DIR=$work/run
unset LOCALAPPDATA USERPROFILE TEMP TMP
mkdir -m 700 "$XDG_RUNTIME_DIR"
host_root=$KESTRUNE_SIM_ROOT/C/Users/User/AppData/Local/Temp/bench
windows_root='C:\Users\User\AppData\Local\Temp\bench'

make_tree() {
    python3 - "$host_root" "$top" "$sub" "$files" << 'EOF'
import os, sys, time
root, top, sub, files = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
old = time.time() - 2 * 86400
for t in range(top):
    for s in range(sub):
        folder = os.path.join(root, f"t{t:02}", f"s{s:03}")
        os.makedirs(folder)
        for f in range(files):
            name = os.path.join(folder, f"f{f:02}.tmp")
            with open(name, "wb") as out:
                if f % 10 == 0:
                    out.write(b"j" * 100)  # most cache files are empty
            os.utime(name, (old, old))
for folder, _, _ in os.walk(root, topdown=False):
    os.utime(folder, (old, old))
EOF
}

make_tree

# Prints "WALL CPU KIB" of one run of the command (KIB its peak resident memory), its output thrown away.
timed() {
    /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@" > "$work/out" 2>&1
    awk '{ printf "%.3f %.3f %d\n", $1, $2 + $3, $4 }' "$work/time"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

"$driver" junk measure --root "$windows_root" | tr -d '\r'
# One warm-up of each, then the walk and du in turn, A B A B, so that a drift of the machine's speed
# reaches both alike.
timed "$driver" junk measure --root "$windows_root" > /dev/null
timed du -sb "$host_root" > /dev/null
: > "$work/walk"
: > "$work/du"
for _ in $(seq "$runs"); do
    timed "$driver" junk measure --root "$windows_root" >> "$work/walk"
    timed du -sb "$host_root" >> "$work/du"
done
walk_wall=$(cut -d' ' -f1 "$work/walk" | median)
walk_cpu=$(cut -d' ' -f2 "$work/walk" | median)
walk_kib=$(cut -d' ' -f3 "$work/walk" | median)
du_wall=$(cut -d' ' -f1 "$work/du" | median)
du_cpu=$(cut -d' ' -f2 "$work/du" | median)
awk -v ww="$walk_wall" -v wc="$walk_cpu" -v dw="$du_wall" -v dc="$du_cpu" -v n="$runs" -v kib="$walk_kib" \
    -v f="$((top * sub * files))" -v d="$((top * sub))" 'BEGIN {
    ratio_wall = dw > 0 ? sprintf("%.2f", ww / dw) : "n/a"
    ratio_cpu = dc > 0 ? sprintf("%.2f", wc / dc) : "n/a"
    printf "junk measure: wall %s s, cpu %s s, peak %.1f MiB | du -sb: wall %s s, cpu %s s | ratio wall %s, cpu %s (median of %s; %s files in %s folders)\n", ww, wc, kib / 1024, dw, dc, ratio_wall, ratio_cpu, n, f, d
}'

: > "$work/clean"
: > "$work/rm"
for _ in $(seq "$delete_runs"); do
    [ -d "$host_root" ] || make_tree
    sync # the tree's creation is not to be written out during the timed deletion
    timed "$driver" junk clean >> "$work/clean"
    [ ! -d "$host_root" ] || { echo "junk clean left the tree" >&2; exit 1; }
    make_tree
    sync
    timed rm -rf "$host_root" >> "$work/rm"
done
clean_wall=$(cut -d' ' -f1 "$work/clean" | median)
clean_kib=$(cut -d' ' -f3 "$work/clean" | median)
rm_wall=$(cut -d' ' -f1 "$work/rm" | median)
awk -v cw="$clean_wall" -v rw="$rm_wall" -v kib="$clean_kib" -v n="$delete_runs" 'BEGIN {
    ratio = rw > 0 ? sprintf("%.2f", cw / rw) : "n/a"
    printf "junk clean: wall %s s, peak %.1f MiB | rm -rf: wall %s s | ratio wall %s (median of %s, the tree made afresh each time)\n", cw, kib / 1024, rw, ratio, n
}'

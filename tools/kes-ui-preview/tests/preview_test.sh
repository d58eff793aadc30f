#!/usr/bin/env bash
# kes-ui-preview draws a component with a fixture into a PNG of the size asked for, and refuses bad
# arguments, unknown globals and properties, and components that don't exist.
set -uo pipefail
preview=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
check() { # description, then the command; the command's status must match the expected one
    local what=$1 expected=$2
    shift 2
    "$@" >"$work/out" 2>&1
    local status=$?
    if [ "$status" -ne "$expected" ]; then
        echo "FAIL: $what (exit $status, expected $expected)"; cat "$work/out"; failed=1
    else
        echo "ok: $what"
    fi
}
png_size() { # prints WIDTHxHEIGHT of a PNG from its header
    python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]) if d[:8]==b"\x89PNG\r\n\x1a\n" else "none")' "$1"
}

cat >"$work/banner.json" <<'JSON'
{"globals": {"WindowBridge": {"elevated": false, "modalOpen": true}},
 "properties": {"offerAdmin": true, "text": "Algumas correções precisam de direitos de administrador.",
                "width": 600, "height": 120}}
JSON
check "a banner in Portuguese" 0 "$preview" --component WarningBanner --fixture "$work/banner.json" \
    --size 600x120 --lang pt-BR --out "$work/banner.png"
[ "$(png_size "$work/banner.png")" = "600x120" ] || { echo "FAIL: banner.png is $(png_size "$work/banner.png")"; failed=1; }
check "a button without a fixture" 0 "$preview" --component OutlinedButton --size 200x60 --out "$work/button.png"
[ "$(png_size "$work/button.png")" = "200x60" ] || { echo "FAIL: button.png is $(png_size "$work/button.png")"; failed=1; }

echo '{"globals": {"NoSuchBridge": {"x": 1}}}' >"$work/global.json"
check "an unknown global" 1 "$preview" --component WarningBanner --fixture "$work/global.json" --out "$work/x.png"
echo '{"properties": {"noSuchProperty": 1}}' >"$work/property.json"
check "an unknown property" 1 "$preview" --component CompactChip --fixture "$work/property.json" --out "$work/x.png"
echo '{"globals": ' >"$work/broken.json"
check "a broken fixture" 1 "$preview" --component CompactChip --fixture "$work/broken.json" --out "$work/x.png"
check "an unknown component" 1 "$preview" --component NoSuchWidget --out "$work/x.png"
check "a name that is no component" 2 "$preview" --component 'Item {} Rectangle' --out "$work/x.png"
check "a bad size" 2 "$preview" --component CompactChip --size 0x10 --out "$work/x.png"
check "an unknown language" 2 "$preview" --component CompactChip --lang fr --out "$work/x.png"
check "no output file" 2 "$preview" --component CompactChip
[ -e "$work/x.png" ] && { echo "FAIL: a failed run left an image"; failed=1; }
exit $failed

#!/usr/bin/env bash
# End-to-end checks of kes-driver icons: usage DRIVER [EMULATOR]. Without an emulator the driver reads
# the simulated PC in a temporary root; under Wine it reads the prefix's programs.
source "$(dirname "$0")/prelude.sh"
fixtures=$(cd "$(dirname "$0")/../../../core/tests/fixtures/images" && pwd)

run icons > /dev/null 2>&1; check_eq $? 2 "icons: no subcommand"
run icons installed extra > /dev/null 2>&1; check_eq $? 2 "icons installed: extra argument"
run icons fetch > /dev/null 2>&1; check_eq $? 2 "icons fetch: no key"
run icons fetch A.B --link x > /dev/null 2>&1; check_eq $? 2 "icons fetch: unknown option"

# A key outside the address table with no cached icon, and an address that isn't https: no network.
out=$(run icons fetch Example.NotListed 2>&1 | tabbed); code=$?
check_eq "$code:$out" "1:no icon for Example.NotListed: no address for the key and no cached icon" "icons fetch unlisted"
out=$(run icons fetch Example.Plain --url http://127.0.0.1/a.png 2>&1 | tabbed); code=$?
check_eq "$code:$out" "1:no icon for Example.Plain: the download failed: not https" "icons fetch over http"

uninstall='Software\Microsoft\Windows\CurrentVersion\Uninstall'

if [ -n "$emulator" ]; then
    # Wine registers no programs of its own: one entry names Wine's notepad.exe, whose icon the shell
    # extracts. Every line: key, name, DisplayIcon, location or "-", extracted size or "none".
    run reg set HKCU "$uninstall\\KesIconTest" DisplayName '"Kes Notepad"' > /dev/null || fail "reg set DisplayName"
    run reg set HKCU "$uninstall\\KesIconTest" DisplayIcon '"C:\\windows\\system32\\notepad.exe"' > /dev/null ||
        fail "reg set DisplayIcon"
    out=$(run icons installed | tabbed); code=$?
    run reg delete HKCU "$uninstall\\KesIconTest" DisplayName > /dev/null
    run reg delete HKCU "$uninstall\\KesIconTest" DisplayIcon > /dev/null
    grep -qE '^KesIconTest\|Kes Notepad\|[^|]+\|C:\\windows\\system32\\notepad\.exe,0\|[0-9]+x[0-9]+$' <<< "$out" ||
        fail "icons installed under Wine: notepad's icon not extracted [$out]"
    check_eq "$code" 0 "icons installed under Wine"
    while IFS= read -r line; do
        [ -z "$line" ] && continue
        [[ "$line" =~ ^[^|]+\|[^|]+\|[^|]*\|[^|]+\|(none|[0-9]+x[0-9]+)$ ]] ||
            fail "icons installed under Wine: malformed line [$line]"
    done <<< "$out"
    finish "all icons driver checks passed"
fi

export KESTRUNE_SIM_ROOT=$work/sim
unset USERPROFILE APPDATA PROGRAMDATA LOCALAPPDATA

# The profile's programs hold no pictures; an icon file registered by the test does, in both views of HKCU.
run reg set HKCU "$uninstall\\KesIcon" DisplayName '"Kes Icon Tool"' > /dev/null || fail "reg set DisplayName"
run reg set HKCU "$uninstall\\KesIcon" DisplayIcon '"\"C:\\Users\\User\\kes.ico\",0"' > /dev/null ||
    fail "reg set DisplayIcon"
cp "$fixtures/square.ico" "$KESTRUNE_SIM_ROOT/C/Users/User/kes.ico" || fail "no simulated user folder"
expected='7-Zip|7-Zip 23.01 (x64)|C:\Program Files\7-Zip\7zFM.exe|-|none
Steam|Steam|C:\Program Files (x86)\Steam\steam.exe|C:\Program Files (x86)\Steam\steam.exe,0|none
KesIcon|Kes Icon Tool|"C:\Users\User\kes.ico",0|C:\Users\User\kes.ico,0|32x32
KesIcon|Kes Icon Tool|"C:\Users\User\kes.ico",0|C:\Users\User\kes.ico,0|32x32'
out=$(run icons installed | tabbed); code=$?
check_eq "$code:$out" "0:$expected" "icons installed of the simulated PC"

# A fresh cache file is used without any network; its picture was made at most 96 pixels a side.
icons="$KESTRUNE_SIM_ROOT/C/Users/User/AppData/Local/Kestrune/icons"
mkdir -p "$icons" && cp "$fixtures/disc48.png" "$icons/Example.Cached.png"
out=$(run icons fetch Example.Cached | tabbed); code=$?
check_eq "$code:$out" '0:Example.Cached|48x48|C:\Users\User\AppData\Local\Kestrune\icons\Example.Cached.png' \
    "icons fetch from the cache"

finish "all icons driver checks passed"
